#pragma once
#include "core/base/RowTypes.h"
#include "platform/db/Query.h"
#include <QDate>
#include <QString>
#include <memory>
#include <optional>

class TCON_DB;

// Suppliers and the purchase lines the accounting exports list.
class TPROVEEDOR_DAO {
public:
    explicit TPROVEEDOR_DAO(TCON_DB& VCONN);
    TPROVEEDOR_DAO(const TPROVEEDOR_DAO&) = delete;
    TPROVEEDOR_DAO& operator=(const TPROVEEDOR_DAO&) = delete;

    db::Query IBQ;

    // The supplier's row (any company); none when it does not exist.
    std::optional<TMapString> GET_DATA_PROV(const QString& CVE_PROV);
    // The lines of the purchases of status VSTATUS invoiced from FEC_INI to FEC_FIN (whole
    // days), with the supplier's NOMBRE_PROV and RFC_PROV.
    TListMapString GET_COMPRAS(const QDate& FEC_INI, const QDate& FEC_FIN, int VSTATUS);
    // The same lines summed per supplier, invoice, product and price, opened on a new query.
    static void GET_COMPRAS_GRAL(std::unique_ptr<db::Query>& VIBQ, const QDate& FEC_INI, const QDate& FEC_FIN,
                                 int VSTATUS, TCON_DB& VCON);
    // Writes the rows of GET_COMPRAS as a tab-separated file beside the program.
    static void EXPORT_DATA(const QString& NAME_FILE, const QDate& FEC_INI, const QDate& FEC_FIN,
                            const TListMapString& LISTAD);
    // The accounting class of alcohol degrees: "000" when not a number, "001" up to 14, "002"
    // up to 20, "003" up to 100, otherwise the text itself.
    static QString claseGrados(const QString& grados);
};
