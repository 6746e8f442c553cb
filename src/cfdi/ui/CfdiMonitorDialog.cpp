/*
 * Shows the monitor for one job: the document data is handed over first, then the legend and the
 * auto-close flag, since exec() starts the run and returns only once the window closes.
 */
#include "cfdi/ui/CfdiMonitorDialog.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"

void CfdiMonitorDialog::run(TCON_DB& conn, const CfdiMonitorJob& job)
{
    std::optional<TMapString> switches;  // none when the module has no parameters
    for (const auto& [key, value] : job.switches) {
        if (!switches)
            switches.emplace();
        switches->insert(key, value);
    }
    TFAC_ELEC_MONITOR_PROC monitor;
    monitor.SET_PROC_cFDI(conn, job.cia, job.tipoDoc, job.folio, job.cliente, job.folSal, job.serie, switches);
    monitor.leyendapagare = job.leyendaPagare;
    monitor.setautoCloseWindow(job.autoClose);
    monitor.exec();
}
