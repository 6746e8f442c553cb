#pragma once
#include "core/base/RowTypes.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TCON_DB;
class TVENTAGRAL;

// The work that follows a stored sale and that other parts of the system provide: the e-invoice
// monitor and the web send. Until one is plugged in, its default raises its not-configured text,
// so the screen says so instead of reporting work that was never done.

// The monitor's job: build, stamp, file, mail and print the CFDI of one stored document.
struct CfdiMonitorJob {
    int cia = 0;
    int tipoDoc = 0;
    int folio = 0;
    int cliente = 0;
    int folSal = 0;
    QString serie;
    QList<QPair<QString, QString>> switches;  // the "FAC_ELEC_PROC" parameters
    bool leyendaPagare = false;
    bool autoClose = false;  // the monitor closes itself when done
};

class CfdiMonitor {
public:
    virtual ~CfdiMonitor() = default;
    // Hands the monitor its job and shows it modally until it ends.
    virtual void run(TCON_DB& conn, const CfdiMonitorJob& job) = 0;
};

// The stored document sent to the central web service.
struct WebSaleKey {
    int folio = 0;
    QString serie;
    int tipoDoc = 0;
};

class SaleWebSend {
public:
    virtual ~SaleWebSend() = default;
    // Sends the sale and returns the service's progress lines; raises when it was not inserted.
    virtual QStringList send(TCON_DB& conn, const WebSaleKey& sale) = 0;
};

namespace SaleFollowUps {
inline const QString kMonitorNotConfigured = "MONITOR DE FACTURACION ELECTRONICA NO CONFIGURADO";
inline const QString kWebSendNotConfigured = "ENVIO DE VENTA WEB NO CONFIGURADO";

CfdiMonitor& monitor();
SaleWebSend& webSend();
inline const QString kWebSendFailed = "NO SE INSERTÓ VENTA WEB ";

// A stored sale goes to the central web service when the workstation's "SAVE_VENTA_WS" is set
// and its "PV_WSVR" is not 0.
bool sendsToWeb(const QString& saveVentaWs, int pvWsvr);
// Invoices, credit and charge notes and payment documents go through the e-invoice monitor.
bool usesMonitor(int tipoDoc);
// How many printouts a stored sale gets at once: none without "IMP_AUTO_TICKET_AL_SALVAR", else
// "NUM_IMPRESIONES" and at least one.
int printCount(bool autoPrint, int numImpresiones);

// The monitor's job of a stored document.
CfdiMonitorJob monitorJob(const TVENTAGRAL& stored, const TMapString& switches, bool leyendaPagare);

// Runs the monitor's job of a stored document on the screen's connection: what it did is
// committed; when it fails, what it left half done is rolled back and the failure raised.
void runMonitor(TCON_DB& conn, const CfdiMonitorJob& job);

// Sends a stored sale on the screen's connection and commits what the send recorded there. Returns
// what the screen shows of it: the service's progress lines, or, when the send failed (what it
// left half done rolled back), kWebSendFailed + the reason, which is also written to LOGS_ERRORS
// (module "VENTASD"). Never raises: the sale is stored whatever the send does.
QString sendToWeb(TCON_DB& conn, const WebSaleKey& sale, const QString& pointOfSale, const QDateTime& when);

// Plugs in the real service (or a test's double); nullptr puts the default back.
void setMonitor(std::unique_ptr<CfdiMonitor> monitor);
void setWebSend(std::unique_ptr<SaleWebSend> send);
}  // namespace SaleFollowUps
