#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "platform/db/Query.h"
#include <optional>

class TCON_DB;

// Small lookups that fill combo boxes and lists: series, banks, payment types, generic catalogs.
class TCATALOGOSDAO {
public:
    explicit TCATALOGOSDAO(TCON_DB& VCONN);

    TLIST_DATOS_CVE GET_CAT_BY_ID(int ID_CAT);
    QString GET_DESC_CLAS_BY_ID(qint16 VID_CLAS);
    QString GET_SERIES_BY_ID(int ID);
    TLIST_DATOS_CVE GET_SERIES();
    TLIST_DATOS_CVE GET_SERIES_FAC();
    TLIST_DATOS_CVE GET_BANCOS();
    QString GET_DESC_SAT(const QString& ID_TP);
    // No payment type at all gives no list (nullopt), not an empty one.
    std::optional<TListMapString> GET_TIPOS_PAGO_TO_LIST();
    TLIST_DATOS_CVE GET_TIPOS_PAGO();

    // Id and text columns of any table. The names must be a table of the database and its
    // columns (the order may add ASC or DESC); anything else is refused.
    TLIST_DATOS_CVE GET_CATALOGO(const QString& ID_CAT, const QString& DESC, const QString& TABLA,
                                 const QString& ORDERBY);
    TLIST_DATOS_CVE GET_CATALOGO_BY_DESCRIPCION(const QString& BUSQUEDA, const QString& ID_CAT, const QString& DESC,
                                                const QString& TABLA, const QString& ORDERBY);

    // SAT payment form of a system payment type from a list read with GET_TIPOS_PAGO_TO_LIST:
    // "NE" when the type is not listed, "VNF" when it is listed without a SAT code.
    static void GET_VAT_CAT_SAT_FROM_LIST_AND_ID_SYS(qint16 VID_TP_SYS, QString& VID_TP_SAT, QString& VDESC_TP_SAT,
                                                     const TListMapString& LIST_CAT);

private:
    TLIST_DATOS_CVE list(const QString& sql, const QString& key, const QString& text);
    QString firstText(const QString& sql, const QString& param, const QVariant& value, const QString& column);
    QString catalogSelect(const QString& ID_CAT, const QString& DESC, const QString& TABLA);
    QString orderBy(const QString& TABLA, const QString& ORDERBY);
    QStringList columnsOf(const QString& table);

    db::Query IBQ;
};
