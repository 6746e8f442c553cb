#pragma once
#include "platform/report/Report.h"
#include <QString>

// Pieces of the designs of the printed CFDI on letter paper.
namespace CfdiDesign {

// The room a title keeps from the side of its box, so that the box's rule never touches it.
inline constexpr double kBoxInset = 4;

// A fixed caption (Arial 7 bold); named after its band and place unless a name is given.
rpt::Label* caption(rpt::Band& band, const QRectF& rect, const QString& text, const QString& name = {});
rpt::Label* value(rpt::Band& band, const QString& name, const QRectF& rect, Qt::Alignment alignment = Qt::AlignLeft);
// A seal or the stamp's chain in 6-point type, in lines whose characters were counted: a line of
// wide letters that would pass the item's width prints smaller instead of past the paper.
rpt::Label* sealLines(rpt::Label* label);
rpt::Label* disabled(rpt::Label* label);
// A caption with its value beside it, on one line of the band.
void captioned(rpt::Band& band, const QRectF& captionRect, const QString& text, const QString& name, double width);
// A caption at titleRect and its value beside it, width wide.
struct CaptionedField {
    const char* title;
    const char* name;
    QRectF titleRect;
    double width;
};

// Letter paper, margins 5 mm at top and bottom and 2 mm at the sides, Arial 7, the page header
// on the first page and the footer on the last.
void letterPage(rpt::Report& report);
// The promissory note's rows from the invoice and its amount down to the due date: four rows
// step apart from top, the due date at its own place.
void promissoryNoteHead(rpt::Band& note, double top = 2, double step = 14, const QRectF& dueDate = {692, 44, 105, 12});

// The emitter's block at the top left of the title band, under its title: logo, names, RFC,
// regime, address, phone and mail.
void emitterBlock(rpt::Band& title, const QString& emitterTitle);
// The document's title (returned), series and folio at the top right of the title band.
rpt::Label* titleAndFolio(rpt::Band& title);
// The stamp's fields in the right column of the title band from y down, then the place and date
// of issue.
void stampBlock(rpt::Band& title, double y);
// The band QRSBCFDI_REL of a related CFDI's fiscal folio.
void relatedBand(rpt::Report& report);

// The totals band QRSBTOTALES of that height: QR, amount in words, the tax memos and the totals.
rpt::StringsBand& totals(rpt::Report& report, double height);
// The payment band QRSBPAGOS of that height: five fixed fields on the left and ten optional pairs
// QRLTP<k>/QRLP<k> in two columns of five.
rpt::StringsBand& payments(rpt::Report& report, double height);
// The INE band and the summary with the seals and the chain.
void ineAndSeals(rpt::Report& report);
// The summary SummaryBand1 with the seals, the chain and the closing sentence.
rpt::Band& seals(rpt::Report& report);

}  // namespace CfdiDesign
