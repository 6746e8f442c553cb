/*
 * Lays out the Comercio Exterior bands of the printed invoice once, in the constructor, and fills
 * them when a document is read. fillPayments loads the complement into CP_DTO, gives the bands
 * their rows and switches on the head, issuer and receiver labels. The labels of the goods are
 * shared by all rows, so printGood fills them just before a row prints, and CP_DTO must stay in
 * place until printing ends. Labels are found by name, a prefix plus the attribute's key, so the
 * names in the layout and the keys in the lists must agree.
 */
#include "reports/print/TFQRFAC_CFDI_CE.h"
#include "cfdi/rules/TComercioExteriorServices.h"
#include "platform/report/Report.h"
#include "reports/print/CfdiDesign.h"
#include "reports/print/PrintItems.h"
#include <cmath>

using namespace CfdiDesign;

namespace {

const char* const kHead[] = {"CertificadoOrigen", "ClaveDePedimento", "Incoterm",
                             "TipoCambioUSD",     "TipoOperacion",    "TotalUSD"};
// buildComplement pairs these keys by position with its columns table, so both need the same six
// entries in the same order. printGood uses the same keys to read a good's attributes.
const char* const kGood[] = {"NoIdentificacion", "FraccionArancelaria", "CantidadAduana",
                             "UnidadAduana",     "ValorDolares",        "ValorUnitarioAduana"};

// A caption and its value beside it, both hidden until the complement carries the attribute.
void hiddenAttribute(rpt::Band& band, const QRectF& captionRect, const QString& text, const QString& captionName,
                     const QString& valueName, double width)
{
    // The value starts 2 to the right of its caption: a caption at x 270 and 45 wide ends at 315,
    // so a value 40 wide runs from 317 to 357, short of the next caption at 365.
    disabled(caption(band, captionRect, text, captionName));
    disabled(value(band, valueName, {captionRect.right() + 2, captionRect.y(), width, 12}));
}

rpt::StringsBand& bandOf(const rpt::Report& report, const QString& name)
{
    // The band is dereferenced and cast without a check, so the name must be one that
    // buildComplement gave to addStrings.
    return static_cast<rpt::StringsBand&>(*report.findBand(name));
}

}  // namespace

TFQRFAC_CFDI_CE::TFQRFAC_CFDI_CE() : Cfdi40ComplementForm("QRFAC_CFDI4_0", "QRLVERSION")
{
    buildComplement();
    buildPromissoryNote();
    finishDesign();
}

void TFQRFAC_CFDI_CE::buildComplement()
{
    rpt::Report& r = report();
    rpt::Band& head = *r.addStrings("QRSBCE", 48);
    caption(head, {0, 2, 300, 14}, "COMPLEMENTO COMERCIO EXTERIOR")->font = PrintItems::arial(8, true);
    caption(head, {0, 18, 85, 12}, "CertificadoOrigen:", "QRLTCertificadoOrigen");
    value(head, "QRLCertificadoOrigen", {87, 18, 40, 12});
    caption(head, {135, 18, 85, 12}, "ClaveDePedimento", "QRLTClaveDePedimento");
    disabled(value(head, "QRLClaveDePedimento", {222, 18, 40, 12}));
    hiddenAttribute(head, {270, 18, 45, 12}, "Incoterm", "QRLTIncoterm", "QRLIncoterm", 40);
    hiddenAttribute(head, {365, 18, 55, 12}, "Subdivision", "QRLTSubdivision", "QRLSubdivision", 30);
    hiddenAttribute(head, {0, 32, 75, 12}, "TipoCambioUSD", "QRLTTipoCambioUSD", "QRLTipoCambioUSD", 60);
    hiddenAttribute(head, {145, 32, 70, 12}, "TipoOperacion", "QRLTTipoOperacion", "QRLTipoOperacion", 40);
    hiddenAttribute(head, {265, 32, 50, 12}, "TotalUSD", "QRLTTotalUSD", "QRLTotalUSD", 100);

    rpt::Band& parties = *r.addStrings("QRSB_CE_EMISOR_RECEPTOR", 78);
    caption(parties, {0, 2, 200, 12}, "EMISOR");
    hiddenAttribute(parties, {0, 16, 35, 12}, "Curp:", "QRLETCurp", "QRLECurp", 150);
    hiddenAttribute(parties, {195, 16, 30, 12}, "Pais:", "QRLETPais", "QRLePais", 60);
    value(parties, "QRLDOMEMISOR", {0, 30, 395, 28})->wordWrap = true;
    caption(parties, {405, 2, 200, 12}, "RECEPTOR");
    hiddenAttribute(parties, {405, 16, 75, 12}, "NumRegIdTrib:", "QRLRTNumRegIdTrib", "QRLRNumRegIdTrib", 140);
    hiddenAttribute(parties, {405, 30, 35, 12}, "Calle:", "QRLRTCalle", "QRLRCalle", 359);
    hiddenAttribute(parties, {405, 44, 75, 12}, "CodigoPostal:", "QRLRTCodigoPostal", "QRLRCodigoPostal", 60);
    hiddenAttribute(parties, {550, 44, 30, 12}, "Pais:", "QRLRTPais", "QRLRPais", 40);
    hiddenAttribute(parties, {630, 44, 40, 12}, "Estado:", "QRLRTEstado", "QRLREstado", 129);
    caption(parties, {0, 62, 200, 14}, "MERCANCIAS")->font = PrintItems::arial(8, true);

    // Each caption takes the room it prints in and its value follows it, so no caption runs
    // into its value or the next column.
    rpt::Band& goods = *r.addStrings("QRSBMERCANCIA", 16);
    const struct {
        const char* title;
        double width;
    } columns[] = {{"NoIdentificacion", 60},       {"FRACCION ARANCELARIA:", 44}, {"CantidadAduana:", 44},
                   {"UnidadAduana:", 16},          {"ValorDolares:", 48},         {"ValorUnitarioAduana:", 48}};
    double x = 0;
    for (int i = 0; i < 6; ++i) {
        const QString key = kGood[i];
        // The title is measured in the font given here, rounded up and widened by 1, so a change
        // of the caption font must be repeated in this line.
        const double titleWidth = std::ceil(rpt::textWidth(columns[i].title, PrintItems::arial(7, true))) + 1;
        hiddenAttribute(goods, {x, 2, titleWidth, 12}, columns[i].title, "QRLT" + key, "QRL" + key, columns[i].width);
        // The next column starts after the title, a gap of 2, the value and a gap of 6. A title 70
        // wide with a value of 60 moves x on by 138.
        x += titleWidth + 2 + columns[i].width + 6;
    }
    goods.beforePrint = [this](rpt::Band& band, bool&) {
        printGood(band, static_cast<rpt::StringsBand&>(band).index());
    };
}

void TFQRFAC_CFDI_CE::fillPayments(const TXMLNode& root)
{
    CP_DTO = TComercioExteriorServices::GET_CE_DTO_FROM_NODE_XML(root.FindChild("Complemento"), CONN_G);
    rpt::StringsBand& head = bandOf(report(), "QRSBCE");
    rpt::StringsBand& parties = bandOf(report(), "QRSB_CE_EMISOR_RECEPTOR");
    rpt::StringsBand& goods = bandOf(report(), "QRSBMERCANCIA");
    // Clearing comes before the test for a complement, so a document without one leaves the three
    // bands with no rows, even after an earlier document filled them.
    head.items = parties.items = goods.items = QStringList();
    if (!CP_DTO)
        return;
    // One empty string stands for one printing of the band; its text is not used. The goods get
    // one per record, so a row's index is also its place in CE_MERCANCIAS.
    head.items << QString();
    parties.items << QString();
    for (qsizetype i = 0; i < CP_DTO->CE_MERCANCIAS.size(); ++i)
        goods.items << QString();

    for (const char* key : kHead)
        habilitarLabels(key, "QRL", &CP_DTO->CE_HEAD);
    // The prefixes QRLE and QRLR keep issuer and receiver apart, since both have a "Pais".
    habilitarLabels("Curp", "QRLE", &CP_DTO->CE_EMISOR.EMISOR_HEAD);
    habilitarLabels("Pais", "QRLE", &CP_DTO->CE_EMISOR.EMISOR_DOMICILIO);
    const TCP_ATRIBUTOS& receiver = CP_DTO->CE_RECEPTOR.RECEPTOR_DOMICILIO;
    habilitarLabels("NumRegIdTrib", "QRLR", &CP_DTO->CE_RECEPTOR.RECEPTOR_HEAD);
    for (const char* key : {"Calle", "CodigoPostal", "Pais", "Estado"})
        habilitarLabels(key, "QRLR", &receiver);

    // The catalog texts are read now, on the form's catalog connection, not while the band prints.
    label("QRLDOMEMISOR").caption =
        TComercioExteriorServices::GET_DOMICILIO(&CP_DTO->CE_EMISOR.EMISOR_DOMICILIO, *CON_SAT_G);
    // This follows habilitarLabels, so the text with the catalog's description is the last one
    // set. A code the catalog lacks still prints in its brackets, with nothing after it.
    const QString state = receiver.value("Estado");
    if (!state.isEmpty()) {
        const auto found = TComercioExteriorServices::GET_VAL_CAT_FROM_ID("Estado", state, &receiver, *CON_SAT_G);
        label("QRLREstado").caption = "(" + state + ") " + (found ? found->DESC_CAT_SAT : QString());
    }
}

void TFQRFAC_CFDI_CE::printGood(rpt::Band& band, int index)
{
    const TCP_ATRIBUTOS& good = CP_DTO->CE_MERCANCIAS.at(index).MERCANCIA_HEAD;
    for (const char* key : kGood) {
        // The row reuses the labels of the row before. Both are switched off first, so a good
        // without an attribute doesn't show the previous good's value.
        band.findItem(QString("QRLT") + key)->enabled = false;
        band.findItem(QString("QRL") + key)->enabled = false;
        habilitarLabels(key, "QRL", &good);
    }
}
