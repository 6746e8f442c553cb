/*
 * Holds the two replaceable services that follow a stored sale and closes the transaction around
 * their work. Both wrappers commit after success and roll back when the service fails, but
 * runMonitor passes the failure on, while sendToWeb logs it and returns it as text. The slots
 * start with defaults that raise, and the setters replace null with such a default, so monitor()
 * and webSend() can dereference without a check.
 */
#include "sales/rules/SaleFollowUps.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "sales/records/TVENTAGRAL.h"

namespace {

class UnconfiguredMonitor : public CfdiMonitor {
public:
    void run(TCON_DB&, const CfdiMonitorJob&) override { throw AppError(SaleFollowUps::kMonitorNotConfigured); }
};

class UnconfiguredWebSend : public SaleWebSend {
public:
    QStringList send(TCON_DB&, const WebSaleKey&) override { throw AppError(SaleFollowUps::kWebSendNotConfigured); }
};

// Built at first use, so the default is in place whichever of monitor() and setMonitor() is called
// first.
std::unique_ptr<CfdiMonitor>& monitorSlot()
{
    static std::unique_ptr<CfdiMonitor> slot = std::make_unique<UnconfiguredMonitor>();
    return slot;
}

std::unique_ptr<SaleWebSend>& webSendSlot()
{
    static std::unique_ptr<SaleWebSend> slot = std::make_unique<UnconfiguredWebSend>();
    return slot;
}

// What a failed service left half done on the screen's connection is dropped.
void rollbackQuietly(TCON_DB& conn)
{
    try {
        TCON_DB::ROLLBACK(&conn);
    } catch (const std::exception&) {
    }
}

}  // namespace

namespace SaleFollowUps {

CfdiMonitor& monitor() { return *monitorSlot(); }
SaleWebSend& webSend() { return *webSendSlot(); }

bool sendsToWeb(const QString& saveVentaWs, int pvWsvr) { return !saveVentaWs.isEmpty() && pvWsvr != 0; }

bool usesMonitor(int tipoDoc) { return tipoDoc == 1 || tipoDoc == 3 || tipoDoc == 7 || tipoDoc == 10; }

int printCount(bool autoPrint, int numImpresiones) { return autoPrint ? qMax(1, numImpresiones) : 0; }

CfdiMonitorJob monitorJob(const TVENTAGRAL& stored, const TMapString& switches, bool leyendaPagare)
{
    CfdiMonitorJob job;
    job.cia = stored.vcia;
    job.tipoDoc = stored.vtipo_doc;
    job.folio = stored.vfolio;
    job.cliente = stored.VCLIENTE;
    job.folSal = stored.VFOL_SAL;
    job.serie = stored.VSERIE;
    for (auto it = switches.cbegin(); it != switches.cend(); ++it)
        job.switches << qMakePair(it.key(), it.value());
    // autoClose is not set here and keeps its default, false.
    job.leyendaPagare = leyendaPagare;
    return job;
}

void runMonitor(TCON_DB& conn, const CfdiMonitorJob& job)
{
    try {
        monitor().run(conn, job);
    } catch (const std::exception&) {
        // A rollback that fails is swallowed, so the rethrow below still carries the monitor's own
        // exception.
        rollbackQuietly(conn);
        throw;
    }
    TCON_DB::COMMIT(&conn, false);
}

QString sendToWeb(TCON_DB& conn, const WebSaleKey& sale, const QString& pointOfSale, const QDateTime& when)
{
    try {
        const QStringList lines = webSend().send(conn, sale);
        // Inside the try, so a commit that fails is reported and logged like a failed send.
        TCON_DB::COMMIT(&conn, false);
        return lines.join("\n");
    } catch (const std::exception& e) {
        rollbackQuietly(conn);
        TERROR_BEAN bean;
        bean.FECHA = when;
        bean.PVENTA = pointOfSale;
        bean.MODULO = "VENTASD";
        // The log gets textOf's wording and the document's key, for example "|FOLIO:12|SERIE:A|",
        // while the returned text uses describeError's wording.
        bean.ERROR =
            kWebSendFailed + TERRORSDAO::textOf(e) + QString(" |FOLIO:%1|SERIE:%2|").arg(sale.folio).arg(sale.serie);
        const QStringList& params = conn.DB_->params;
        // value() gives an empty text when the list is shorter, where indexing would go out of
        // range.
        TERRORSDAO::INSERT_ERROR(bean, conn.DB_->databaseName, params.value(0), params.value(1));
        return kWebSendFailed + db::describeError(e);
    }
}

void setMonitor(std::unique_ptr<CfdiMonitor> monitor)
{
    // The previous service is destroyed here, so a reference obtained earlier from monitor() must
    // not be used afterwards.
    monitorSlot() = monitor ? std::move(monitor) : std::make_unique<UnconfiguredMonitor>();
}

void setWebSend(std::unique_ptr<SaleWebSend> send)
{
    webSendSlot() = send ? std::move(send) : std::make_unique<UnconfiguredWebSend>();
}

}  // namespace SaleFollowUps
