#include "reports/print/TFQR_CFDI_3_3_TICKET.h"
#include "cfdi/records/cfdv33.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_3.h"
#include "core/base/TCONVERS_.h"
#include "core/records/TDATA_GEN.h"
#include "platform/report/Report.h"
#include "reports/print/PrintItems.h"

using PrintItems::arial;
using PrintItems::put;

TFQR_CFDI_3_3_TICKETV2::TFQR_CFDI_3_3_TICKETV2() : CfdiRollTicket({"QR_NR_GRAL", 84.9, 324.1, false, false, 0, 40})
{
    buildSections();
}

void TFQR_CFDI_3_3_TICKETV2::loadParts(TXMLDocument& document)
{
    QStringList trail;  // the roll ticket keeps no step trail
    TUTILERIAS_CFDI_3_3::LOAD_PARTES_FROM_XML_(PARTES, cfdv33::GetComprobante33(document), trail);
}

double TFQR_CFDI_3_3_TICKETV2::sealHeight(const QString& entry, const rpt::TextItem& item) const
{
    const int h = get_height_from_cad(entry, item);
    return h < 15 ? 15 : h + 10;
}

TFQR_CFDI_3_3_TICKET::TFQR_CFDI_3_3_TICKET()
        : TFQR_CFDI_3_3_TICKETV2(Layout{"QuickRep1", 82.8, 527.3, false, false, 0, 45})
{
    rpt::Report& r = startReport();
    const double w = r.contentWidth();
    buildIssuer(true);
    buildDocument();
    buildStamp();
    title(*r.addStrings("QRSBTITRECEPTOR", 12), "RECEPTOR:", {0, 0, w, 12});
    row(*r.addStrings("QRSBRECEPTOR_RFC", 12), "RFC:", 66, "QRLRECEPTOR_RFC", 0);
    put(*r.addStrings("QRSBRECEPTOR_NOMBRE", 12), "QRLRECEPTOR_NOMBRE", {0, 0, w, 12})->font = arial(7, true);
    row(*r.addStrings("QRSBRECEPTOR_USOCFDI", 12), "USO CFDI:", 66, "QRLRECEPTOR_USOCFDI", 0);
    row(*r.addStrings("QRSbmetodopago", 12), "METODO PAGO:", 66, "QRLMETODOPAGO", 0);
    row(*r.addStrings("QRSBFORMAPAGO", 12), "FORMA PAGO:", 66, "QRLFORMAPAGO", 0);
    buildRelated();
    buildRemarks();
    buildConcepts({"CANTIDAD", "P.U.", "DESC TOT", "IMPORTE"}, false);
    buildTotals(false);

    rpt::Band& taxTitles = *r.addStrings("QRSBIMPUESTOS", 12);
    title(taxTitles, "IMPUESTOS TRASLADADOS:", {0, 0, w * 0.6, 12});
    title(taxTitles, "IMPUESTOS RETENIDOS", {w * 0.6, 0, w * 0.4, 12});
    buildTaxLines();

    // Room for seals of 2048-bit keys (344 characters) and their chain.
    rpt::Band& seals = *r.addStrings("QRSBsellos", 394);
    const std::tuple<const char*, const char*, double> parts[] = {
        {"SELLO DIGITAL DEL CFDI", "QRLSD_CFDI1", 96},
        {"SELLO DEL SAT", "QRLSD_SAT", 96},
        {"CADENA ORIGINAL DEL COMPLEMENTO DE CERTIFICACION DIGITAL DEL SAT", "QRLCADOR1", 130}};
    double y = 0;
    for (const auto& [heading, name, height] : parts) {
        rpt::Label* t = put(seals, {}, {0, y, w, 24}, heading);
        t->font = arial(6, true);
        t->wordWrap = true;
        rpt::Label* lines = put(seals, name, {0, y + 24, w, height});
        lines->font = arial(6);
        lines->overflow = rpt::TextItem::Overflow::Shrink;  // counted lines: wide letters print smaller
        y += 24 + height;
    }
    buildFooter("QRSBFOOT");
}

void TFQR_CFDI_3_3_TICKET::choosePrinter(const TDATA_GEN& DATOS)
{
    // The print's outlet takes the last installed printer of that name, else the first one.
    if (!DATOS.PRINT2.trimmed().isEmpty())
        QR_NR_GRAL().printerName = DATOS.PRINT2;
}

void TFQR_CFDI_3_3_TICKET::fillSeals(const QString& selloCFD, const QString& selloSAT, const QString& chain)
{
    setText("QRLSD_CFDI1", TCONVERS_::WORD_WRAP(selloCFD, "\r\n", layout_.sealWidth, 0));
    setText("QRLSD_SAT", TCONVERS_::WORD_WRAP(selloSAT, "\r\n", layout_.sealWidth, 0));
    setText("QRLCADOR1", TCONVERS_::WORD_WRAP(chain, "\r\n", layout_.sealWidth, 0));
    show("QRSBsellos");
}

void TFQR_CFDI_3_3_TICKET::QRSBDET_TITBeforePrint(int index)
{
    const QString description = PARTES.Get_Concepto(index).Get_Descripcion();
    rpt::TextItem& name = label("QRLNOMBRE_PROD");
    setText("QRLNOMBRE_PROD", description);
    const double height = descriptionHeight(get_height_from_cad(description, name));
    name.rect.setHeight(height);
    QR_NR_GRAL().findBand("QRSBDET_TIT")->height = height;
}

QStringList TFQR_CFDI_3_3_TICKET::fixedBands() const
{
    return {"QRSBDATOS_IMP",   "QRSBNOMCIA",       "QRSBRFC",          "QRSBDOMFISCAL",       "QRSBREGIMEN",
            "QRSBFOLIOYFECHA", "QRSBDATOSTIMBRE",  "QRSBTITRECEPTOR",  "QRSBRECEPTOR_NOMBRE", "QRSBRECEPTOR_RFC",
            "QRSB_TOTAL",      "QRSBFOOT"};
}
