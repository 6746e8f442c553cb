#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TCON_DB;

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
// Plugs in the real service (or a test's double); nullptr puts the default back.
void setMonitor(std::unique_ptr<CfdiMonitor> monitor);
void setWebSend(std::unique_ptr<SaleWebSend> send);
}  // namespace SaleFollowUps
