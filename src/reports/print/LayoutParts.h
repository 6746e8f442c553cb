#pragma once
#include "core/base/RowTypes.h"
#include "platform/report/Report.h"
#include <QString>

class QImage;
class TCON_DB;

// What the customer ticket and invoice layouts share.
namespace layoutparts {

// The amount in words of a total as it prints: rounded to cents and written with two decimals,
// so 10.999 reads as eleven with "00/100" like the "11.00" beside it.
QString amountInWords(double total, const QString& words1, const QString& words2);
// A number in the general form: "3.5", "126.5", "2".
QString general(double value);
// A typed amount read as a number; 0 when it is none.
double numberOrZero(const QString& text);
// The company row with its one-line address "DATOS_DIR"; an empty row when there is none.
TMapVariant companyRow(TCON_DB& conn, int cia, QImage* logo = nullptr);
// The caption of the report's label of that name (raises when the design has none).
void setCaption(const rpt::Report& report, const QString& name, const QString& text);
rpt::Label& labelOf(const rpt::Report& report, const QString& name);

}  // namespace layoutparts
