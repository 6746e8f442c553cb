#pragma once
#include "core/base/RowTypes.h"
#include "finance/records/PurchaseRecords.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class TCON_DB;

// A purchase header whose series and entry folio stay taken by other purchases after every
// folio the series' counter gave it.
class EntryFolioTaken : public AppError {
public:
    using AppError::AppError;
};

// The payables data access: purchase headers and their payables, entry folios, exchange rates,
// purchase lines and the payables lists. Writes join the caller's transaction; nothing here
// commits or rolls back.
class TCTAXPAG {
public:
    explicit TCTAXPAG(TCON_DB& VCONN);
    TCTAXPAG(const TCTAXPAG&) = delete;
    TCTAXPAG& operator=(const TCTAXPAG&) = delete;

    db::Query IBQ;

    // The header through INS_DEUDA, which replaces a partially captured purchase and refuses
    // any other stored one.
    static void INSERTAR_DEUDA(const TCUENTABEAN& VBEAN, TCON_DB& VCONN);
    // The values of INS_DEUDA that its two callers take from different fields of the record.
    struct DeudaCall {
        QString factura;
        double importe = 0;
        QVariant fechaUpdateWeb;  // null: none
        int idUser = 0;
    };
    // Runs INS_DEUDA for the record with those values.
    static void EXEC_INS_DEUDA(const TCUENTABEAN& VBEAN, const DeudaCall& call, TCON_DB& VCONN);
    void INSERTAR_CARTERA(const TCUENTABEAN& VBEAN);
    // Sets the payable an imported purchase already has to the record (paid amount kept);
    // returns the number of payables changed, 0 when the invoice has none.
    int ACTUALIZAR_CARTERA(const TCUENTABEAN& VBEAN);

    // The rate of a day and currency; -1 when none above 0 is stored.
    double GET_TC(const QDate& VFECHA, int IDMONEDA);
    void SET_TC(const QDate& VFECHA, int VIDMONEDA, double VTIPOC);

    // The highest entry folio stored in the series (any company or supplier); 0 when none.
    static int FIND_LAST_ID(TCON_DB& VCONN, const QString& VSERIE);
    // The next entry folio of the series, taken from a counter outside the caller's
    // transaction: never handed out twice, even when the capture that took it rolls back.
    static int NEXT_FOLIO_ENTRADA(TCON_DB& VCONN, const QString& VSERIE);
    // Stores a purchase header with `write`, in the caller's transaction, under VBEAN.VFOLIO_IN,
    // or the counter's next folio of its series when that is 0; VFOLIO_IN ends as the folio
    // stored. A folio a purchase numbered some other way holds (a workstation of an earlier
    // build) undoes that statement alone, and the header is written again under the counter's
    // next folio, a few times; then EntryFolioTaken says so, the caller's transaction as it was.
    static void STORE_UNDER_ENTRY_FOLIO(TCUENTABEAN& VBEAN, TCON_DB& VCONN,
                                        const std::function<void(const TCUENTABEAN&)>& write);

    void FIND_FAC_BY_FOLIOIN(db::Query& VIBQ, int VFOL_IN, const QString& VSERIE);
    std::optional<TListMapString> FIND_FAC_BY_FOLIOIN_(int VFOL_IN, const QString& VSERIE);
    void FIND_FAC(db::Query& VIBQ, const QString& VCLI, const QString& VFAC);
    // Open payables of the supplier (balance above 0.01).
    db::Query& FIND_FACS(const QString& VCLI);
    db::Query& FIND_ALL_FACS_BY_CLI(const QString& VCLI);

    static TListMapString GET_DETAIL_COMPRA(const QString& VFOL, const QString& VPROV, TCON_DB& VCONN);
    // One record per row of a query over DET_COMPRA; none when it is empty.
    static std::optional<QList<TDETALLE_COMPRA>> FILL_LIST_BEAN_DETAIL(db::Query& VIBQ);

    // Payables of company VCIA received from VFINI to VFFIN (whole days), of status VSTAT
    // unless it is -1, whose invoice number contains VFAC when given.
    static void GET_ALL_FAC(TCON_DB& VCONN, db::Query& VIBQ, int VSTAT, int VCIA, const QDate& VFINI,
                            const QDate& VFFIN, const QString& VFAC);
    // Payables listed by the options VCIA, VSTATUS, VPAGADAS, VPROV, VFECHAINI, VFECHAFIN,
    // VVENCIDAS, VPORVENCER, VDIAS and VORDERBY; the detail form gives a row per movement.
    static void GET_ALL_FAC_BY_PARAMS(TCON_DB& VCONN, db::Query& VIBQ, const TMapString& PARAMS_LOCAL);
    static void GET_ALL_FAC_DETAIL_BY_PARAMS(TCON_DB& VCONN, db::Query& VIBQ, const TMapString& PARAMS_LOCAL);
    // One row of the balances the same options list: MX (national currency) and DL (the others).
    static void GET_SALDOS_BY_PARAMS(TCON_DB& VCONN, db::Query& VIBQ, const TMapString& PARAMS_LOCAL);
    void GET_PAGOS(db::Query& VIBQ, const QString& VFOL, const QString& VPROV);

    // Purchases whose physical status waits to be sent to the central service.
    static std::unique_ptr<db::Query> findUpdatedStatusToWeb(TCON_DB& VCONN);
    // Both return the number of purchases changed.
    static int UPDATE_STATUS_FISICO(const TCOMPRABEAN& CTABEAN, int STATUS, TCON_DB& VCONN);
    static int UPDATE_BANDERA_ENVIO_WEB(const TCOMPRABEAN& CTABEAN, int STATUS, TCON_DB& VCONN);

private:
    static void listByParams(TCON_DB& VCONN, db::Query& VIBQ, const TMapString& PARAMS_LOCAL, bool detail);
    static QString whereByParams(const TMapString& PARAMS_LOCAL);
    static void bindByParams(db::Query& VIBQ, const TMapString& PARAMS_LOCAL);
};
