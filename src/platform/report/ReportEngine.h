#pragma once
#include "platform/report/ReportDocument.h"

namespace rpt {

class Report;

// Runs the report's bands from the start (report and band handlers included) and lays
// out its pages. Every output renders anew, so totals reset in the report's
// before-print come out the same each time.
Document render(Report& report);

}  // namespace rpt
