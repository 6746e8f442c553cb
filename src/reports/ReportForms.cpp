#include "reports/ReportForm.h"
#include "reports/TFQRUSERQR.h"

// The printouts register here as they are written, one line each:
//   ReportClasses::registerClass("TFQRETI", [] { return std::make_unique<TFQRETI>(); });
void registerReportForms()
{
    ReportClasses::registerClass("TFQRUSERQR", [] { return std::make_unique<TFQRUSERQR>(); });
}
