/*
 * Reads customers from CLIENTES for lists, single lookups and text searches. The list queries
 * leave the caller's query open, while the lookups use a local query and return the rows or a
 * value. The user's allow and block lists restrict only GET_ALL_CLI and GET_ALL_CLI_TO_LIST_DATOS,
 * which is built on it; a lookup by key or RFC and the searches ignore them.
 */
#include "core/data/tclientes.h"
#include "core/base/TCON_DB.h"
#include "core/base/TPARAMS_DAO.h"
#include "platform/base/AppError.h"

namespace {

// The cases are needed because || with a null operand gives null in SQL. NOMBRE "ANA" with
// ALIAS_CLIENTE "LA 5" gives "ANA - LA 5"; with only one of them set, that one is shown. The text
// ends in a comma, so more columns must follow it.
const QString kAlias = " case    when ALIAS_CLIENTE is null then NOMBRE   when NOMBRE IS NULL THEN ALIAS_CLIENTE "
                       "  WHEN ALIAS_CLIENTE is NOT null THEN NOMBRE||' - '||ALIAS_CLIENTE  END ALIAS, ";

// Takes integers and not text, so only digits, signs and commas reach the SQL: 4 and 7 give "4,7".
// No keys give an empty text, and "in ()" is not valid SQL, so callers test for an empty list
// first.
QString inList(const QList<int>& keys)
{
    QStringList parts;
    for (int k : keys)
        parts << QString::number(k);
    return parts.join(',');
}

}  // namespace

tclientes::tclientes(TCON_DB& VCONN, const QString& VUSER) : conn_(VCONN), user_(VUSER) { APPLY_FILTER(allow_, deny_); }

void tclientes::APPLY_FILTER(QString& ALLOW_CLI, QString& DENY_CLI)
{
    ALLOW_CLI =
        TPARAMS_DAO::GET_PARAM_TO_STRING_MAYOR_A_MENOR_JERARQUIA(conn_, "ALLOW_CLIENTES_", "CLIENTES_DAO", user_);
    DENY_CLI =
        TPARAMS_DAO::GET_PARAM_TO_STRING_MAYOR_A_MENOR_JERARQUIA(conn_, "BLOCK_CLIENTES_", "CLIENTES_DAO", user_);
}

QList<int> tclientes::parseFilter(const QString& parameter, const QString& text)
{
    QList<int> keys;
    // Blank parts are skipped, so "3, ,7" gives 3 and 7, and an empty text gives no keys; "3;7" is
    // not a number and raises.
    for (const QString& part : text.split(',')) {
        const QString token = part.trimmed();
        if (token.isEmpty())
            continue;
        bool ok = false;
        const int key = token.toInt(&ok);
        if (!ok)
            throw AppError("LISTA DE CLIENTES NO VALIDA EN " + parameter + ": " + text);
        keys << key;
    }
    return keys;
}

void tclientes::GET_ALL_CLI(db::Query& VIBQ, int VCIA)
{
    // The parameters are read again for each list, so a changed filter applies without creating a
    // new object. Both texts are parsed before VIBQ is touched: a malformed one raises while the
    // caller's query is still as it was.
    APPLY_FILTER(allow_, deny_);
    const QList<int> allow = parseFilter("ALLOW_CLIENTES_", allow_);
    const QList<int> deny = parseFilter("BLOCK_CLIENTES_", deny_);
    QString sql = " SELECT " + kAlias
                  + " CLAVE,NOMBRE,DIRECCION,Localidad,COLONIA,CP,RFC,CLIENTE_ESP, LIM_CRED,CONTACTO,CONTACTO_CLIENTE,"
                    "USO_CFDI_DEFAULT FROM CLIENTES WHERE CIA=:VCIA ";
    // An empty list means no restriction, not an empty result. When both are set both conditions
    // apply: allowing 3 and 7 while blocking 7 leaves only 3.
    if (!allow.isEmpty())
        sql += " and CLAVE in (" + inList(allow) + ") ";
    if (!deny.isEmpty())
        sql += " and CLAVE not in (" + inList(deny) + ") ";
    sql += " ORDER BY NOMBRE";
    VIBQ.close();
    conn_.SET_PROPERTIES(VIBQ);
    VIBQ.setSQL(sql);
    VIBQ.bind("VCIA", VCIA);
    VIBQ.open();
}

void tclientes::GET_ALL_CLI_SIN_FILTER(db::Query& VIBQ, int VCIA)
{
    VIBQ.close();
    conn_.SET_PROPERTIES(VIBQ);
    VIBQ.setSQL(" SELECT " + kAlias
                + " CLAVE,NOMBRE,DIRECCION,Localidad,COLONIA,CP,RFC,CLIENTE_ESP, LIM_CRED,CONTACTO,CONTACTO_CLIENTE "
                  "FROM CLIENTES WHERE CIA=:VCIA  ORDER BY NOMBRE");
    VIBQ.bind("VCIA", VCIA);
    VIBQ.open();
}

TLIST_DATOS_CVE tclientes::GET_ALL_CLI_TO_LIST_DATOS(int VCIA)
{
    db::Query q;
    GET_ALL_CLI(q, VCIA);
    // The rows are copied out as CLAVE and ALIAS pairs before the local query goes away; the order
    // by NOMBRE comes from GET_ALL_CLI.
    return TIBQ_CONV::IBQTOLIST_DATO_CLAVE(q, "CLAVE", "ALIAS");
}

TListMapString tclientes::GET_DATOS_CLI(int VCIA, int VCVE)
{
    db::Query q;
    conn_.SET_PROPERTIES(q);
    q.setSQL("SELECT  case    when ALIAS_CLIENTE is null then NOMBRE   WHEN ALIAS_CLIENTE is NOT null THEN "
             "NOMBRE||' - '||ALIAS_CLIENTE  END ALIAS,  NOMBRE,DIRECCION,COLONIA, CIUDAD,CLIENTE_ESP,RFC,LIM_CRED,"
             "CONTACTO,CONTACTO_CLIENTE,LIM_IMPORTE_CREDITO,USO_CFDI_DEFAULT,  IDCOLONIA,IDMUNICIPIO,IDLOCALIDAD,"
             "IDESTADO,NO_EXTERIOR,CP,NUMREGIDTRIB,CP_EXTRANJERO,RESIDENCIAFISCAL  FROM CLIENTES "
             "WHERE CLAVE=:VCLI AND CIA=:VCIA");
    q.bind("VCLI", VCVE);
    q.bind("VCIA", VCIA);
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

QString tclientes::GET_NOMBRE_CLIENTE(int VCIA, int VCVE)
{
    const TListMapString rows = GET_DATOS_CLI(VCIA, VCVE);
    if (rows.isEmpty())
        throw AppError("Indice de lista fuera de rango (0)");
    return rows.first().value("ALIAS");
}

std::optional<TMapString> tclientes::GET_PROD_DATOS_CLI(int VCIA, int VID_CLI)
{
    db::Query q;
    conn_.SET_PROPERTIES(q);
    q.setSQL("SELECT  C.*,  case    when  C.ALIAS_CLIENTE is null then C.NOMBRE   WHEN C.ALIAS_CLIENTE is NOT null "
             "THEN C.NOMBRE||' - '||C.ALIAS_CLIENTE  END ALIAS  FROM CLIENTES C  WHERE CIA=:VCIA AND CLAVE=:VCLI");
    q.bind("VCIA", VCIA);
    q.bind("VCLI", VID_CLI);
    q.open();
    const TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    if (rows.isEmpty())
        return std::nullopt;
    TMapString row = rows.first();
    QString address = row.value("DIRECCION");
    // Parts are appended in this order, and an empty one is left out together with its label.
    // DIRECCION "HIDALGO", NO_EXTERIOR "5" and CP "06000" with the rest empty give "HIDALGO No. 5
    // CP:  06000".
    const std::pair<const char*, const char*> parts[] = {
        {"NO_EXTERIOR", " No. "}, {"COLONIA", " COL. "},   {"MUNICIPIO", " MUNICIPIO  "},   {"CIUDAD", " CIUDAD  "},
        {"CP", " CP:  "},         {"ESTADO", " ESTADO  "}, {"REFERENCIA", " REFERENCIA:  "}};
    for (const auto& [column, label] : parts)
        if (!row.value(column).isEmpty())
            address += label + row.value(column);
    row.insert("DATOS_DIR", address);
    return row;
}

bool tclientes::IS_MORALPERSON(int VCVE)
{
    const TListMapString rows = GET_DATOS_CLI(1, VCVE);
    if (rows.isEmpty())
        throw AppError("Indice de lista fuera de rango (0)");
    // Trimmed first, since padding would change the length; a 13-character RFC gives false.
    return rows.first().value("RFC").trimmed().size() == 12;
}

int tclientes::GET_IDCLIENTE_FROM_RFC(int VCIA, const QString& RFC)
{
    db::Query q;
    conn_.SET_PROPERTIES(q);
    q.setSQL("SELECT FIRST 1 CLAVE FROM CLIENTES WHERE RFC = :VRFC AND CIA = :VCIA");
    q.bind("VRFC", RFC);
    q.bind("VCIA", VCIA);
    q.open();
    return q.eof() ? -1 : q.field("CLAVE").asInt();
}

namespace {

// The customers whose column (a fixed name) contains the text, without regard to letter case.
TListMapString findContaining(TCON_DB& conn, const char* column, const QString& text)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    // A column name cannot be bound as a parameter, so it is placed in the text and must be a
    // constant from this code; the searched text is bound. Searching "lop" binds "%LOP%", and an
    // empty text binds "%%", which matches every row whose column is not null.
    q.setSQL(QString("SELECT CLAVE, NOMBRE, TELEFONO, ALIAS_CLIENTE FROM CLIENTES WHERE UPPER(%1) LIKE :VPATRON "
                     "ORDER BY NOMBRE")
                 .arg(column));
    q.bind("VPATRON", "%" + text.toUpper() + "%");
    q.open();
    return TIBQ_CONV::IBQTOLIST(q);
}

}  // namespace

TListMapString tclientes::FIND_BY_NAME(TCON_DB& VCONN, const QString& text)
{
    return findContaining(VCONN, "NOMBRE", text);
}

TListMapString tclientes::FIND_BY_RFC(TCON_DB& VCONN, const QString& text)
{
    return findContaining(VCONN, "RFC", text);
}
