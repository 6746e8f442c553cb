#pragma once

class QPrinter;

namespace rpt {

class Report;

// Prints the report's pages on a printer the caller has set up.
void printTo(Report& report, QPrinter& printer);
// Puts the preview dialog and the installed printers behind rpt::preview() and rpt::print().
void installWidgetPrinting();

}  // namespace rpt
