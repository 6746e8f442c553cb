#include "core/data/TCATALOGOSDAO.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include <QRegularExpression>

TCATALOGOSDAO::TCATALOGOSDAO(TCON_DB& VCONN) { VCONN.SET_PROPERTIES(IBQ); }

TLIST_DATOS_CVE TCATALOGOSDAO::list(const QString& sql, const QString& key, const QString& text)
{
    IBQ.setSQL(sql);
    IBQ.open();
    TLIST_DATOS_CVE result = TIBQ_CONV::IBQTOLIST_DATO_CLAVE(IBQ, key, text);
    IBQ.close();
    return result;
}

QString TCATALOGOSDAO::firstText(const QString& sql, const QString& param, const QVariant& value, const QString& column)
{
    IBQ.setSQL(sql);
    IBQ.bind(param, value);
    IBQ.open();
    const QString text = IBQ.eof() ? QString() : IBQ.field(column).asString().trimmed();
    IBQ.close();
    return text;
}

TLIST_DATOS_CVE TCATALOGOSDAO::GET_CAT_BY_ID(int ID_CAT)
{
    IBQ.setSQL("SELECT IDCATALOGODET,VALOR_1,VALOR_2 FROM CATALOGOS_DET WHERE IDCATALOGOSYS=:VIDCATALOGOSYS "
               "ORDER BY IDCATALOGODET");
    IBQ.bind("VIDCATALOGOSYS", ID_CAT);
    IBQ.open();
    TLIST_DATOS_CVE result = TIBQ_CONV::IBQTOLIST_DATO_CLAVE(IBQ, "IDCATALOGODET", "VALOR_1");
    IBQ.close();
    return result;
}

QString TCATALOGOSDAO::GET_DESC_CLAS_BY_ID(qint16 VID_CLAS)
{
    return firstText("SELECT DESC_CLASIFICACION FROM CLASIFICACION WHERE ID_CLASIFICACION=:VID_CLAS", "VID_CLAS",
                     VID_CLAS, "DESC_CLASIFICACION");
}

QString TCATALOGOSDAO::GET_SERIES_BY_ID(int ID)
{
    return firstText("SELECT NOM_SERIE FROM FOLIOS_FAC_SERIES WHERE ID_SERIE=:VIDSERIE", "VIDSERIE", ID, "NOM_SERIE");
}

TLIST_DATOS_CVE TCATALOGOSDAO::GET_SERIES()
{
    return list("SELECT ID_SERIE,NOM_SERIE FROM FOLIOS_FAC_SERIES ORDER BY ID_SERIE", "ID_SERIE", "NOM_SERIE");
}

TLIST_DATOS_CVE TCATALOGOSDAO::GET_SERIES_FAC()
{
    return list("SELECT ID_SERIE,NOM_SERIE FROM FOLIOS_FAC_SERIES WHERE ID_SERIE<10 ORDER BY ID_SERIE", "ID_SERIE",
                "NOM_SERIE");
}

TLIST_DATOS_CVE TCATALOGOSDAO::GET_BANCOS()
{
    return list("SELECT ID_BANCO,DESCRIPCION FROM BANCOS", "ID_BANCO", "DESCRIPCION");
}

QString TCATALOGOSDAO::GET_DESC_SAT(const QString& ID_TP)
{
    return firstText("SELECT * FROM TIPO_PAGOS WHERE ID_TP_SAT=:VIDTP", "VIDTP", ID_TP, "DESC_METODOPAGO_SAT");
}

std::optional<TListMapString> TCATALOGOSDAO::GET_TIPOS_PAGO_TO_LIST()
{
    IBQ.setSQL("SELECT ID_TIPO_PAGO,DESC_TIPO_PAGO,ID_TP_SAT,DESC_METODOPAGO_SAT FROM TIPO_PAGOS "
               "WHERE ID_TIPO_PAGO >=0");
    IBQ.open();
    const TListMapString rows = TIBQ_CONV::IBQTOLIST(IBQ);
    IBQ.close();
    if (rows.isEmpty())
        return std::nullopt;
    return rows;
}

TLIST_DATOS_CVE TCATALOGOSDAO::GET_TIPOS_PAGO()
{
    return list("SELECT TP.ID_TIPO_PAGO,TP.DESC_TIPO_PAGO FROM TIPO_PAGOS TP WHERE TP.ID_TIPO_PAGO >=0 "
                "AND TP.B_STATUS=1 ORDER BY TP.ORDERBY",
                "ID_TIPO_PAGO", "DESC_TIPO_PAGO");
}

QStringList TCATALOGOSDAO::columnsOf(const QString& table)
{
    db::Query q(IBQ.database(), IBQ.transaction());
    q.setSQL("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :VTABLA");
    q.bind("VTABLA", table.trimmed().toUpper());
    q.open();
    QStringList columns;
    for (; !q.eof(); q.next())
        columns << q.field(0).asString();
    return columns;
}

QString TCATALOGOSDAO::catalogSelect(const QString& ID_CAT, const QString& DESC, const QString& TABLA)
{
    const QStringList columns = columnsOf(TABLA);
    if (columns.isEmpty())
        throw AppError("Catálogo desconocido: " + TABLA);
    for (const QString& column : {ID_CAT, DESC})
        if (!columns.contains(column.trimmed().toUpper()))
            throw AppError("Columna desconocida en " + TABLA + ": " + column);
    return "SELECT " + ID_CAT.trimmed().toUpper() + "," + DESC.trimmed().toUpper() + " FROM "
           + TABLA.trimmed().toUpper();
}

QString TCATALOGOSDAO::orderBy(const QString& TABLA, const QString& ORDERBY)
{
    static const QRegularExpression term(R"(^\s*([A-Za-z_][A-Za-z0-9_$]*)(\s+(ASC|DESC))?\s*$)",
                                         QRegularExpression::CaseInsensitiveOption);
    const QStringList columns = columnsOf(TABLA);
    QStringList terms;
    for (const QString& part : ORDERBY.split(',')) {
        const auto m = term.match(part);
        if (!m.hasMatch() || !columns.contains(m.captured(1).toUpper()))
            throw AppError("Orden desconocido en " + TABLA + ": " + ORDERBY);
        terms << m.captured(1).toUpper() + (m.captured(3).isEmpty() ? QString() : " " + m.captured(3).toUpper());
    }
    return " ORDER BY " + terms.join(',');
}

TLIST_DATOS_CVE TCATALOGOSDAO::GET_CATALOGO(const QString& ID_CAT, const QString& DESC, const QString& TABLA,
                                            const QString& ORDERBY)
{
    return list(catalogSelect(ID_CAT, DESC, TABLA) + orderBy(TABLA, ORDERBY), ID_CAT.trimmed(), DESC.trimmed());
}

TLIST_DATOS_CVE TCATALOGOSDAO::GET_CATALOGO_BY_DESCRIPCION(const QString& BUSQUEDA, const QString& ID_CAT,
                                                           const QString& DESC, const QString& TABLA,
                                                           const QString& ORDERBY)
{
    const QString sql = catalogSelect(ID_CAT, DESC, TABLA) + " WHERE " + DESC.trimmed().toUpper() + " LIKE :VBUSQUEDA"
                        + orderBy(TABLA, ORDERBY);
    IBQ.setSQL(sql);
    IBQ.bind("VBUSQUEDA", "%" + BUSQUEDA + "%");
    IBQ.open();
    TLIST_DATOS_CVE result = TIBQ_CONV::IBQTOLIST_DATO_CLAVE(IBQ, ID_CAT.trimmed(), DESC.trimmed());
    IBQ.close();
    return result;
}

void TCATALOGOSDAO::GET_VAT_CAT_SAT_FROM_LIST_AND_ID_SYS(qint16 VID_TP_SYS, QString& VID_TP_SAT, QString& VDESC_TP_SAT,
                                                         const TListMapString& LIST_CAT)
{
    VDESC_TP_SAT = "NE";
    VID_TP_SAT.clear();
    for (const TMapString& row : LIST_CAT) {
        const QString id = row.value("ID_TIPO_PAGO");
        if (id.isEmpty())
            continue;
        bool ok = false;
        const int number = id.trimmed().toInt(&ok);
        if (!ok) {
            VDESC_TP_SAT = "NE";
            continue;
        }
        if (number != VID_TP_SYS)
            continue;
        const QString sat = row.value("ID_TP_SAT");
        if (!sat.isEmpty()) {
            VID_TP_SAT = sat.trimmed();
            VDESC_TP_SAT = row.value("DESC_METODOPAGO_SAT").trimmed();
        } else {
            VDESC_TP_SAT = "VNF";
            VID_TP_SAT.clear();
        }
        return;
    }
}
