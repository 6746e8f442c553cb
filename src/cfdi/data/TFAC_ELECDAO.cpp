/*
 * Reads layout definitions from the database and turns them into checked values for one sale.
 * GET_LAYOUT builds the field list, then FILL_FIELDS appends to each field's VALOR, passing every
 * value through VALIDAR_DATO. Fields with a source table take their values from QUERY, those
 * marked SIN_TABLA from LayoutComputedValues. The two name lookups share IND, so a caller must use
 * the index before the next lookup changes it.
 */
#include "cfdi/data/TFAC_ELECDAO.h"
#include "cfdi/data/LayoutComputedValues.h"
#include "cfdi/data/NumberText.h"
#include "cfdi/data/TQUERY.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TextTrim.h"
#include "core/data/DocumentLines.h"
#include "platform/base/AppError.h"
#include "sales/records/TVENTA_.h"

namespace {

const QString kNoTable = QStringLiteral("SIN_TABLA");

QString text(const db::Query& q, const char* column) { return trimBlanks(q.field(column).asString()); }

// " CAMPO:" + name + " NO:" + number + " VALOR:" + value, the tail of every value message.
QString fieldTail(const TDATOS& dato, const QString& value)
{
    return " CAMPO:" + dato.NOM_CAMPO + " NO:" + QString::number(dato.NUM_CAMPO) + " VALOR:" + value;
}

// The checked value of a non-empty value by the field's kind.
QString checkedByKind(const TDATOS& dato, const QString& value)
{
    const auto conversionError = [&](const QString& message) {
        return AppError("CONVERS:" + message + fieldTail(dato, value));
    };
    if (dato.TIPO == "D") {
        // A date is only tested here and goes on as it was typed; TUTILS_CFDI::GET_VAL_DATO later
        // writes it in the CFDI form.
        if (!sysfmt::toDateTime(value))
            throw conversionError("'" + value + "' no es una fecha y hora válida");
        return value;
    }
    if (dato.TIPO == "I") {
        const auto number = sysfmt::toInt(value);
        if (!number)
            throw conversionError("'" + value + "' no es un valor entero válido");
        return QString::number(*number);
    }
    if (dato.TIPO == "F") {
        const auto number = numbertext::parse(value);
        if (!number)
            throw conversionError("'" + value + "' no es un valor de punto flotante válido");
        // The number is written anew with six decimals, so "12.5" becomes "12.500000", and
        // VALIDAR_DATO measures that longer text.
        return numbertext::fixed(*number, 6);
    }
    // Kind R applies both limits even when they are 0, so a TAM_MAX of 0 rejects any non-empty
    // value. The other kinds treat 0 as no limit, in VALIDAR_DATO.
    if (dato.TIPO == "R" && (value.size() < dato.TAM_MIN || value.size() > dato.TAM_MAX))
        throw conversionError("CONVERS TAM INVALIDO :" + fieldTail(dato, value));
    return value;
}

// The index of the first field whose name (NOM_CAMPO or ALIAS_CAMPO) is the given one; -1 when none.
int indexOf(const TLIST_DATOS& fields, QString TDATOS::*name, const QString& wanted)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].*name == wanted)
            return i;
    return -1;
}

}  // namespace

// CONN is kept by reference and QUERY receives plain pointers to the connection's database and
// transaction, so the connection must outlive this object.
TFAC_ELECDAO::TFAC_ELECDAO(TCON_DB& VCONN) : CONN(VCONN), QUERY(VCONN.DB_.get(), VCONN.DBT_.get())
{
    CONN.SET_PROPERTIES(IBQ);
}

QList<TLAYOUT> TFAC_ELECDAO::GET_ALL_CAT_LAYOUT(int VIDCATGRAL)
{
    // A read that threw midway can leave IBQ open, so it is closed before its statement changes.
    IBQ.close();
    IBQ.setSQL("SELECT ID_LAYOUT,DESC_LAYOUT FROM CAT_LAYOUT WHERE ID_CAT_GRAL=:VID ORDER BY ID_LAYOUT");
    IBQ.bind("VID", VIDCATGRAL);
    QList<TLAYOUT> layouts;
    for (IBQ.open(); !IBQ.eof(); IBQ.next()) {
        TLAYOUT layout;
        layout.ID_LAYOUT = static_cast<qint16>(IBQ.field("ID_LAYOUT").asInt());
        layout.DESC_LAYOUT = text(IBQ, "DESC_LAYOUT");
        layouts << layout;
    }
    IBQ.close();
    return layouts;
}

TLIST_DATOS TFAC_ELECDAO::GET_LAYOUT(int ID_CAT_GRAL, int ID_LAYOUT, int NUM_DEC_MONEDA)
{
    IBQ.close();
    // The join is an inner one: a LAYOUT row whose NUM_CAMPO has no DATOS row drops out of the
    // result without an error.
    IBQ.setSQL(
        "SELECT L.POSICION,L.NUM_CAMPO,L.CAD_OR,L.ATRIB_NODE_XML,D.NOM_CAMPO,D.TABLA,D.VALOR_DEFAULT,D.TIPO,"
        "D.REQUERIDO,D.ALIAS,D.TAM_MIN,D.TAM_MAX,D.FORMATO FROM LAYOUT L JOIN DATOS D ON D.NUM_CAMPO=L.NUM_CAMPO "
        "WHERE L.ID_CAT_GRAL=:VCAT AND L.ID_LAYOUT=:VLAYOUT ORDER BY L.POSICION");
    IBQ.bind("VCAT", ID_CAT_GRAL).bind("VLAYOUT", ID_LAYOUT);
    TLIST_DATOS fields;
    for (IBQ.open(); !IBQ.eof(); IBQ.next()) {
        TDATOS d(NUM_DEC_MONEDA);
        d.POSICION = static_cast<qint16>(IBQ.field("POSICION").asInt());
        d.NUM_CAMPO = static_cast<qint16>(IBQ.field("NUM_CAMPO").asInt());
        d.CAD_OR = TCONVERS_::CHARTOBOOLEAN(text(IBQ, "CAD_OR"));
        d.NAME_ATTRIB_XML = text(IBQ, "ATRIB_NODE_XML");
        d.NOM_CAMPO = text(IBQ, "NOM_CAMPO");
        d.TABLA = text(IBQ, "TABLA");
        d.VALOR_DEF = text(IBQ, "VALOR_DEFAULT");
        d.TIPO = text(IBQ, "TIPO");
        d.REQUERIDO = TCONVERS_::CHARTOBOOLEAN(text(IBQ, "REQUERIDO"));
        d.ALIAS_CAMPO = text(IBQ, "ALIAS");
        d.TAM_MIN = IBQ.field("TAM_MIN").asInt();
        d.TAM_MAX = IBQ.field("TAM_MAX").asInt();
        d.FORMATO = text(IBQ, "FORMATO");
        fields << d;
    }
    IBQ.close();
    return fields;
}

void TFAC_ELECDAO::FILL_FIELDS(const TVENTA_& VENTA, TLIST_DATOS& DATOS, const TMapString& COND, const TMapString& VVAR)
{
    // The source tables in order of first appearance, each with its columns named once.
    QStringList tables;
    QHash<QString, QStringList> columns;
    for (const TDATOS& d : DATOS) {
        // Fields of a table without a key rule are passed over, and REQUERIDO is not tested for
        // them, because VALIDAR_DATO runs only on values that were fetched or computed.
        if (d.TABLA == kNoTable || !TQUERY::HAS_KEY_RULE(d.TABLA))
            continue;
        if (!tables.contains(d.TABLA))
            tables << d.TABLA;
        QStringList& names = columns[d.TABLA];
        if (!names.contains(d.NOM_CAMPO))
            names << d.NOM_CAMPO;
    }
    // Every table is checked before the first one is read, so a missing key or unknown column
    // throws while DATOS is still untouched. A value refused later by VALIDAR_DATO leaves the
    // fields handled before it filled.
    for (const QString& table : tables)
        QUERY.CHECK(columns.value(table), COND, table);
    // A service document keeps its lines apart; the layouts read them as the sale's lines.
    const TQUERY::SaleLines lines =
        DocumentLines::goods(VENTA.VENTAG.VTIPO_FAC) ? TQUERY::SaleLines::Goods : TQUERY::SaleLines::Services;
    for (const QString& table : tables) {
        const QStringList& names = columns[table];
        const QList<QStringList> values = QUERY.EXEC_QRY(names, COND, table, lines);
        // Two fields naming the same column share one result column, found by its place in names.
        // Each row adds one entry even when its value is empty, so the fields of a table stay in
        // step: with three sale lines, VALOR[1] of each FAC_DET field belongs to the second line.
        // Values are appended, so DATOS must come in with empty VALOR lists.
        for (TDATOS& d : DATOS)
            if (d.TABLA == table)
                for (const QString& value : values[names.indexOf(d.NOM_CAMPO)])
                    d.VALOR << VALIDAR_DATO(d, value);
    }
    const LayoutComputedValues computed(VENTA, VVAR, CONN);
    // A computed field gets exactly one value, however many lines the sale has.
    for (TDATOS& d : DATOS)
        if (d.TABLA == kNoTable)
            d.VALOR << VALIDAR_DATO(d, computed.value(d.NOM_CAMPO));
}

bool TFAC_ELECDAO::CONTAIN_VALUE(const TLIST_DATOS& DATOS, const QString& VALOR)
{
    IND = indexOf(DATOS, &TDATOS::NOM_CAMPO, VALOR);
    return IND >= 0;
}

bool TFAC_ELECDAO::CONTAIN_VALUE_ALIAS(const TLIST_DATOS& DATOS, const QString& VALOR)
{
    IND = indexOf(DATOS, &TDATOS::ALIAS_CAMPO, VALOR);
    return IND >= 0;
}

QString TFAC_ELECDAO::VALIDAR_DATO(const TDATOS& DATO, const QString& VALOR)
{
    const QString value = trimBlanks(VALOR);
    if (value.isEmpty()) {
        if (DATO.REQUERIDO && trimBlanks(DATO.VALOR_DEF).isEmpty())
            throw AppError("ERROR NO DEBE SER VACIO CAMPO:" + DATO.NOM_CAMPO
                           + " NO:" + QString::number(DATO.NUM_CAMPO));
        // The default is returned as stored, without the kind and length checks below. An optional
        // field without a default therefore yields an empty text.
        return DATO.VALOR_DEF;
    }
    const QString result = checkedByKind(DATO, value);
    // The limits apply to the converted text, and 0 or less switches a limit off. An F value of
    // "12.5" is nine characters long by now and fails a TAM_MAX of 8.
    if (DATO.TAM_MIN > 0 && result.size() < DATO.TAM_MIN)
        throw AppError("TAM MINIMO INVALIDO:" + fieldTail(DATO, value));
    if (DATO.TAM_MAX > 0 && result.size() > DATO.TAM_MAX)
        throw AppError("TAM MAX INVALIDO :" + fieldTail(DATO, value));
    return result;
}
