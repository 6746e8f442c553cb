#include "cfdi/data/TQUERY.h"
#include "core/base/TERRORSDAO.h"
#include "platform/base/AppError.h"
#include <vector>

namespace {

struct Condition {
    QString column;
    QString key;  // of the job map; empty: the column must be 1
};

// How the rows of one source table are found: the conditions, the tables joined to it (whose
// columns a layout may name too) and, when it has joins, the statement's FROM text.
struct KeyRule {
    QString table;
    std::vector<Condition> conditions;
    QStringList joined;
    QString from;
};

// What a sale's line is joined with: its unit, its general product and its detail text.
const QString kLineJoins =
    " LEFT join unidad U ON FAC_DET.cve_unidad=U.cve_unidad  LEFT join producto_gral PG ON "
    "FAC_DET.CIA=PG.CIA AND FAC_DET.producto=PG.material  LEFT JOIN FAC_DET_DESC FDD ON FAC_DET.CIA= FDD.CIA AND "
    "FAC_DET.TIPO_DOC=FDD.TIPO_DOC AND FAC_DET.SERIE=FDD.SERIE AND FAC_DET.FOLIO=FDD.FOLIO AND "
    "FAC_DET.CTRL=FDD.CTRL  ";
const std::vector<Condition> kLineConditions = {
    {"FOLIO", "FOLIO"}, {"SERIE", "SERIE"}, {"TIPO_DOC", "TIPO_DOC"}, {"CIA", "CIA"}};
const QStringList kLineJoined = {"UNIDAD", "PRODUCTO_GRAL", "FAC_DET_DESC"};

// The lines of a service document as FAC_DET holds a sale's: every column of FAC_DET, the
// description as the name, the price without taxes as the price before discount (a service line
// has no discount), and the VAT flag from its VAT.
const QString kServiceLines =
    "(SELECT S.CIA,S.TIPO_DOC,S.SERIE,S.FOLIO,S.CTRL,S.PRODUCTO,S.DESC_PROD AS NOMBRE,S.CANTIDAD,0 AS N_CAJAS,"
    "S.PRECIO,S.IVA,S.IEPS,S.PORC_IVA,S.PORC_IEPS,S.TOTALMIVA,S.PRECIO AS PU_SD,0 AS IMPORTE_DESC_UNI,"
    "0 AS PORC_DESC_UNI,0 AS TIPO_PRE,S.FAC_ALM,S.CVE_UNIDAD,S.DESC_UNIDAD,CAST(NULL AS VARCHAR(35)) AS CB,"
    "1 AS FACTOR_CONV,IIF(S.IVA>0,'1','0') AS B_IVA,IIF(S.IEPS>0,'1','0') AS B_IEPS,0 AS DEVOLUCION,"
    "CAST(NULL AS CHAR(1)) AS B_IMP_RET,0 AS IMP_RET FROM FAC_DET_SERVICIOS S) FAC_DET";

const KeyRule& serviceLinesRule()
{
    static const KeyRule rule{"FAC_DET", kLineConditions, kLineJoined, kServiceLines + kLineJoins};
    return rule;
}

const KeyRule* keyRuleOf(const QString& table)
{
    static const std::vector<KeyRule> rules = {
        {"PROVEEDOR", {{"CVE_PROV", "CVE_PROV"}}, {}, {}},
        {"FAC_DET", kLineConditions, kLineJoined, "FAC_DET" + kLineJoins},
        {"CLIENTES", {{"CLAVE", "CLAVE"}}, {}, {}},
        {"VENTA", {{"FOLIO", "FOLIO"}, {"TIPO_DOC", "TIPO_DOC"}, {"SERIE", "SERIE"}, {"CIA", "CIA"}}, {}, {}},
        {"FAC_ELEC", {{"ID", {}}}, {}, {}},
        {"EMPRESA", {{"CIA", "CIA"}}, {}, {}},
        {"ALMACEN", {{"CLAVE", "ID_CLAVE"}}, {}, {}},
        {"FAC_DET_SERVICIOS",
         {{"FOLIO", "FOLIO"}, {"TIPO_DOC", "TIPO_DOC"}, {"SERIE", "SERIE"}, {"CIA", "CIA"}},
         {},
         {}},
        {"FAC_ELEC_CFDI_REL",
         {{"FOLIO", "FOLIO"}, {"TIPO_DOC", "TIPO_DOC"}, {"SERIE", "SERIE"}, {"CIA", "CIA"}},
         {"FAC_ELEC_DATOS"},
         "FAC_ELEC_CFDI_REL LEFT JOIN  FAC_ELEC_DATOS FE ON FAC_ELEC_CFDI_REL.UUID_REL=FE.UUID  "},
        {"FAC_ELEC_EXTRADATA",
         {{"FOLIO", "FOLIO"}, {"TIPO_DOC", "TIPO_DOC"}, {"SERIE", "SERIE"}, {"CIA", "CIA"}},
         {},
         {}},
    };
    for (const KeyRule& rule : rules)
        if (rule.table == table)
            return &rule;
    return nullptr;
}

}  // namespace

TQUERY::TQUERY(db::Database* DB, db::Transaction* TR) : IBQ(DB, TR), catalogueQuery_(DB, TR) {}

bool TQUERY::HAS_KEY_RULE(const QString& TABLA) { return keyRuleOf(TABLA) != nullptr; }

// A table's columns are read once per build, by a statement of their own that stays prepared.
const QSet<QString>& TQUERY::columnsOf(const QString& table)
{
    auto known = catalogue_.find(table);
    if (known != catalogue_.end())
        return *known;
    catalogueQuery_.setSQL(
        "SELECT TRIM(RDB$FIELD_NAME) AS COLUMN_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME=:VTABLA");
    catalogueQuery_.bind("VTABLA", table);
    QSet<QString> columns;
    for (catalogueQuery_.open(); !catalogueQuery_.eof(); catalogueQuery_.next())
        columns.insert(catalogueQuery_.field("COLUMN_NAME").asString());
    catalogueQuery_.close();
    return *catalogue_.insert(table, columns);
}

void TQUERY::CHECK(const QStringList& LIST_CAMPOS, const TMapString& WHERE, const QString& TABLA)
{
    const KeyRule* rule = keyRuleOf(TABLA);
    if (!rule)
        return;
    for (const Condition& c : rule->conditions)
        if (!c.key.isEmpty() && !WHERE.contains(c.key))
            throw AppError("Error: FALTA LA CONDICION " + c.key + " PARA LA TABLA " + TABLA);
    QSet<QString> known = columnsOf(TABLA);
    for (const QString& joined : rule->joined)
        known.unite(columnsOf(joined));
    for (const QString& name : LIST_CAMPOS)
        if (!known.contains(name))
            throw AppError("Error: CAMPO " + name + " NO EXISTE EN " + TABLA);
}

QList<QStringList> TQUERY::EXEC_QRY(const QStringList& LIST_CAMPOS, const TMapString& WHERE, const QString& TABLA,
                                    SaleLines lines)
{
    if (!HAS_KEY_RULE(TABLA))
        return {};
    CHECK(LIST_CAMPOS, WHERE, TABLA);
    const KeyRule& rule = TABLA == "FAC_DET" && lines == SaleLines::Services ? serviceLinesRule() : *keyRuleOf(TABLA);
    // With joined tables, the table's own columns (and its conditions) are named with the table,
    // so that a name the joined tables share is not ambiguous.
    const QString prefix = rule.joined.isEmpty() ? QString() : TABLA + ".";
    const QSet<QString>& own = columnsOf(TABLA);
    QStringList columns;
    for (const QString& name : LIST_CAMPOS)
        columns << (own.contains(name) ? prefix + name : name);
    QStringList conditions;
    for (const Condition& c : rule.conditions)
        conditions << prefix + c.column + (c.key.isEmpty() ? " = 1" : " = :V" + c.key);
    QString sql = "SELECT " + columns.join(",") + " FROM " + (rule.from.isEmpty() ? TABLA : rule.from) + " WHERE "
                  + conditions.join(" AND ");
    if (TABLA == "FAC_DET")
        sql += " ORDER BY FAC_DET.CTRL";
    try {
        IBQ.close();
        IBQ.setSQL(sql);
        for (const Condition& c : rule.conditions)
            if (!c.key.isEmpty())
                IBQ.bind("V" + c.key, WHERE.value(c.key));
        QList<QStringList> values(LIST_CAMPOS.size());
        for (IBQ.open(); !IBQ.eof(); IBQ.next())
            for (int i = 0; i < values.size(); ++i)
                values[i] << IBQ.field(i).asString().trimmed();
        IBQ.close();
        return values;
    } catch (const std::exception& e) {
        // The user reads the statement alone; the failure's own words are for the error log.
        throw AppError("SQL:" + sql, TERRORSDAO::textOf(e));
    }
}
