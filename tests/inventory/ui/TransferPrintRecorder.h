#pragma once
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "reports/print/ReportForm.h"

// Stands in for the transfer printouts "TFqrtraspasoTICKET" ("TICKET") and "TFQRTRASPASO2"
// ("PAGINA") for every screen test of this program: keeps what the screen hands over, previews
// nothing. The registry keeps the first registration of a name, so the tests share this one.
namespace transfer_print {

inline QString report;
inline int folio = 0;
inline QString company;

class Recorder : public ReportForm {
public:
    explicit Recorder(const QString& name) : name_(name) { addReport("QRTRASPASO"); }
    void PRINT_RPT(TDATA_GEN& datos) override
    {
        report = name_;
        folio = datos.FOL;
        company = datos.NOM_CIA;
        throw AppError("IMPRESION REGISTRADA");
    }

private:
    QString name_;
};

inline void install()
{
    ReportClasses::registerClass("TFqrtraspasoTICKET", [] { return std::make_unique<Recorder>("TICKET"); });
    ReportClasses::registerClass("TFQRTRASPASO2", [] { return std::make_unique<Recorder>("PAGINA"); });
}

}  // namespace transfer_print
