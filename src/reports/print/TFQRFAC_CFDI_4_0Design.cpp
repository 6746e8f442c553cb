// The design of the printed CFDI 4.0: bands in print order with their design heights, and
// every label with its fixed caption. Labels that print only when they apply start disabled.
#include "platform/report/Report.h"
#include "reports/print/CfdiDesign.h"
#include "reports/print/PrintItems.h"
#include "reports/print/TFQRFAC_CFDI_4_0.h"

using PrintItems::arial;

using namespace CfdiDesign;

namespace {

// The amounts of one kind of tax, one per rate, hidden until the document carries them.
void rateAmounts(rpt::Band& band, const QString& prefix, int rates, double y)
{
    for (int k = 1; k <= rates; ++k)
        disabled(value(band, prefix + QString::number(k), {92 + (k - 1) * 176.0, y, 174, 12}));
}

}  // namespace

rpt::Report& TFQRFAC_CFDI_4_0::startReport(const QString& name)
{
    rpt::Report& r = addReport(name);
    letterPage(r);
    return r;
}

void TFQRFAC_CFDI_4_0::build()
{
    rpt::Report& r = startReport("QRFAC_CFDI4_0");
    buildHeader();
    buildConcepts();
    buildTotals();
    buildPayments();
    buildPromissoryNote();
    ineAndSeals(r);
    r.addPageFooter("PageFooterBand1", 18);
}

void TFQRFAC_CFDI_4_0::buildHeader(const QString& versionLabel)
{
    rpt::Report& r = report();
    rpt::Band& t = *r.addTitle("PageHeaderBand1", 346);
    emitterBlock(t, "DATOS EMISOR:");
    titleAndFolio(t);
    caption(t, {560, 16, 50, 12}, "VERSION:");
    value(t, versionLabel, {610, 16, 50, 12});
    caption(t, {664, 16, 70, 12}, "EXPORTACION:");
    value(t, "QRLEXP", {738, 16, 63, 12});
    stampBlock(t, 30);

    t.addShape("QRShapeReceptor", {0, 166, 801, 178}, rpt::Shape::Kind::Box);
    caption(t, {4, 170, 120, 12}, "DATOS RECEPTOR:");
    caption(t, {4, 184, 64, 12}, "RFC");
    value(t, "QRLRFC_RECEPTOR", {70, 184, 200, 12});
    caption(t, {4, 198, 64, 12}, "NOMBRE");
    value(t, "QRLNOMCLI", {70, 198, 725, 12});
    caption(t, {4, 212, 64, 12}, "DOMICILIO:");
    value(t, "QRLCPRECEPTOR", {70, 212, 200, 12});
    caption(t, {4, 226, 64, 12}, "USO CFDI");
    value(t, "QRLUSOCFDI", {70, 226, 330, 12});
    caption(t, {410, 226, 60, 12}, "REGIMEN");
    value(t, "QRLREGIMENRECEPTOR", {470, 226, 325, 12});
    caption(t, {4, 240, 70, 12}, "METODO PAGO:");
    value(t, "QRLTP", {80, 240, 320, 12});
    caption(t, {410, 240, 80, 12}, "FORMA DE PAGO:");
    value(t, "QRLFORMADEPAGO", {494, 240, 301, 12});
    disabled(caption(t, {4, 254, 96, 12}, "CONDICIONES PAGO:", "QRLT_cond_pago"));
    value(t, "QRLCON_PAGO", {102, 254, 298, 12});
    caption(t, {410, 254, 80, 12}, "ORDEN COMPRA:");
    value(t, "QRLOC", {494, 254, 301, 12});
    caption(t, {4, 268, 64, 12}, "AGENTE");
    value(t, "QRLAGENTE", {70, 268, 330, 12});
    caption(t, {4, 282, 84, 12}, "OBSERVACIONES:");
    value(t, "QRLOBSERVACIONES", {90, 282, 705, 26})->wordWrap = true;
    disabled(caption(t, {4, 312, 84, 12}, "TIPO RELACION:", "QRLTIT_TIPO_REL"));
    disabled(value(t, "QRLDESC_TIPO_REL", {90, 312, 705, 12}));

    relatedBand(r);

    rpt::Band& global = *r.addStrings("QRSBDATOSGLOBALES", 31);
    caption(global, {4, 0, 120, 12}, "DATOS GLOBALES");
    caption(global, {4, 15, 70, 12}, "PERIODICIDAD:");
    value(global, "QRLPERIODICIDAD", {76, 15, 210, 12});
    caption(global, {292, 15, 38, 12}, "MESES:");
    value(global, "QRLMESES", {330, 15, 210, 12});
    caption(global, {550, 15, 30, 12}, "AÑO:");
    value(global, "QRLANIO", {580, 15, 80, 12});
}

rpt::StringsBand& TFQRFAC_CFDI_4_0::conceptBands(double lineHeight, const QString& priceTitle,
                                                 const QString& discountTitle)
{
    rpt::Report& r = report();
    rpt::Band& titles = *r.addStrings("QRSBTIT_CONCEPTOS", 19);
    titles.addShape("QRShapeTitulos", {0, 0, 801, 18}, rpt::Shape::Kind::Box);
    caption(titles, {kBoxInset, 3, 40 - kBoxInset, 12}, "CANT");
    caption(titles, {44, 3, 58, 12}, "UM");
    caption(titles, {104, 3, 50, 12}, "ID");
    caption(titles, {156, 3, 415, 12}, "DESCRIPCION");
    caption(titles, {573, 3, 50, 12}, "CODIGO");
    disabled(caption(titles, {625, 3, 55, 12}, "$ PU", priceTitle))->alignment = Qt::AlignRight;
    disabled(caption(titles, {682, 3, 55, 12}, "DESC", discountTitle))->alignment = Qt::AlignRight;
    caption(titles, {739, 3, 62 - kBoxInset, 12}, "IMPORTE")->alignment = Qt::AlignRight;

    rpt::StringsBand& line = *r.addStrings("QRSB_DET_CD", lineHeight);
    value(line, "QRLCANT_", {0, 0, 38, lineHeight}, Qt::AlignRight);
    value(line, "QRLUNI_", {44, 0, 58, lineHeight});
    value(line, "QRLID", {104, 0, 50, lineHeight});
    value(line, "QRLDESC_", {156, 0, 415, lineHeight})->wordWrap = true;
    value(line, "QRLCODIGO", {573, 0, 50, lineHeight});
    value(line, "QRLPRECIO_", {625, 0, 55, lineHeight}, Qt::AlignRight);
    value(line, "QRLIMPORTE_DESC", {682, 0, 55, lineHeight}, Qt::AlignRight);
    value(line, "QRLTOT_", {739, 0, 62, lineHeight}, Qt::AlignRight);
    return line;
}

void TFQRFAC_CFDI_4_0::buildConcepts()
{
    rpt::StringsBand& line = conceptBands(16, "QRLT_PU", "QRLT_DESC");
    line.beforePrint = [this](rpt::Band& band, bool&) { printConcept(static_cast<rpt::StringsBand&>(band).index()); };

    rpt::Band& taxes = *line.addChild("QRCB_IMPUESTOSPROD", 14);
    disabled(caption(taxes, {104, 0, 30, 12}, "TRAS.", "QRLTIMPTRA"));
    for (int k = 1; k <= 4; ++k) {
        const double x = 136 + (k - 1) * 94;
        disabled(value(taxes, "QRLIMP" + QString::number(k), {x, 0, 44, 12}));
        disabled(value(taxes, "QRLIMPIMP" + QString::number(k), {x + 44, 0, 48, 12}));
    }
    // The retained taxes, one a row (the second pair under the first): a rate such as
    // "%10.67-IVA" and its amount take the room of both.
    disabled(caption(taxes, {514, 0, 42, 12}, "IMP. RET.", "QRLTIMPRET"));
    for (int k = 5; k <= 6; ++k) {
        const double y = (k - 5) * 12;
        disabled(value(taxes, "QRLIMP" + QString::number(k), {558, y, 62, 12}));
        disabled(value(taxes, "QRLIMPIMP" + QString::number(k), {622, y, 70, 12}));
    }
    disabled(value(taxes, "QRLIMP7", {694, 0, 55, 12}));
    disabled(value(taxes, "QRLIMPIMP7", {749, 0, 52, 12}));
}

void TFQRFAC_CFDI_4_0::buildTotals() { totals(report(), 165); }

void TFQRFAC_CFDI_4_0::buildPayments()
{
    rpt::Report& r = report();
    rpt::Band& head = *r.addStrings("QRSBTITCOMP_PAGOS", 67);
    caption(head, {0, 0, 300, 12}, "DATOS DEL COMPLEMENTO DE PAGO");
    caption(head, {0, 16, 70, 12}, "TOTAL PAGOS:");
    value(head, "QRLTOTALPAGOS", {72, 16, 100, 12});
    caption(head, {0, 32, 70, 12}, "TRASLADOS");
    const std::pair<const char*, const char*> rates[] = {{"16", "IVA 16%"}, {"8", "IVA 8%"}, {"0", "IVA 0%"}};
    double x = 72;
    for (const auto& [rate, title] : rates) {
        const QString n = QString("QRLTIVA") + rate;
        disabled(caption(head, {x, 32, 40, 12}, title, n));
        disabled(value(head, n + "IMPORTE", {x + 40, 32, 70, 12}));
        disabled(caption(head, {x + 112, 32, 28, 12}, "BASE", n + "B"));
        disabled(value(head, n + "BASE", {x + 140, 32, 70, 12}));
        x += 240;
    }
    disabled(caption(head, {0, 51, 70, 12}, "RETENCION", "QRLTRETENCION"));
    disabled(caption(head, {72, 51, 25, 12}, "IVA", "QRLTRETIVA"));
    disabled(value(head, "QRLRETENCIONGLOBALIVA", {97, 51, 80, 12}));
    disabled(caption(head, {184, 51, 25, 12}, "ISR", "QRLTRETISR"));
    disabled(value(head, "QRLRETENCIONGLOBALISR", {209, 51, 80, 12}));

    rpt::StringsBand& pay = payments(r, 121);
    caption(pay, {0, 92, 85, 12}, "IMP TRASLADADOS:", "QRLTIMP_ALLPAGO");
    rateAmounts(pay, "QRLIMP_ALLPAGO_TASAIMP_", 4, 92);
    disabled(caption(pay, {0, 108, 85, 12}, "IMP RETENIDOS:", "QRLTIMP_RET_ALLPAGO"));
    rateAmounts(pay, "QRLIMP_RET_ALLPAGO_TASAIMP_", 3, 108);
    pay.beforePrint = [this](rpt::Band& band, bool&) { printPayment(static_cast<rpt::StringsBand&>(band).index()); };

    rpt::LoopBand& docs =
        relatedDocuments(pay, 98,
                         {{"ID DOCUMENTO", "QRLDPIDDOCUMENTO", {0, 2, 70, 12}, 235},
                          {"SERIE:", "QRLDPSERIE", {310, 2, 35, 12}, 60},
                          {"FOLIO:", "QRLDPFOLIO", {410, 2, 35, 12}, 70},
                          {"MONEDA:", "QRLDPMONEDA", {520, 2, 45, 12}, 40},
                          {"EQUIVALENCIA:", "QRLDPTCAMBIO", {610, 2, 70, 12}, 90},
                          {"NUM PARCIALIDAD:", "QRLDPNUMPAR", {0, 18, 85, 12}, 40},
                          {"OBJETO IMP:", "QRLDPOBJETOIMP", {130, 18, 60, 12}, 32},
                          {"IMPORTE SALDO ANT:", "QRLDPIMPSALANT", {225, 18, 95, 12}, 80},
                          {"IMPORTE PAGADO:", "QRLDPIMPPAGADO", {405, 18, 85, 12}, 80},
                          {"IMPORTE SALDO INS:", "QRLDPIMPSALINS", {575, 18, 95, 12}, 100}},
                         [this](int payment, int document) { printRelatedDocument(payment, document); });
    caption(docs, {0, 60, 85, 12}, "IMP TRASLADADOS:", "QRLTIMP_DP");
    rateAmounts(docs, "QRLIMP_DP_TASAIMP_", 4, 60);
    disabled(caption(docs, {0, 82, 85, 12}, "IMP RETENIDOS:", "QRLTIMP_DP_RET"));
    rateAmounts(docs, "QRLIMP_DP_RET_TASAIMP_", 3, 82);
    docs.addShape("QRSlinefinal", {0, 95, 801, 0}, rpt::Shape::Kind::HorizontalLine);

    r.addStrings("QRSBFOOTCOMP_PAGOS", 18);
}

void TFQRFAC_CFDI_4_0::buildPromissoryNote()
{
    rpt::Band& note = *report().addStrings("QRSB_PAGARE", 98);
    promissoryNoteHead(note);
    caption(note, {0, 58, 801, 12},
            "SIN QUE POR ESTO SE ENTIENDA PRORROGADO EL PLAZO. ESTE DOCUMENTO FORMA PARTE DE UNA SERIE DE "
            "DOCUMENTOS ENTIENDA ")
        ->font = arial(5.5);
    caption(note, {0, 70, 801, 12},
            "PRORROGADO EL PLAZO. ESTE DOCUMENTO FORMA PARTE DE UNA SERIE DE DOCUMENTOS POR LO QUE LA FALTA DE "
            "PAGO, DE UNO FACULTA APLICAR EL ART. 79 Y 174 DE LA LEY DE TITULOS Y OPERACIONES DE CREDITO. ")
        ->font = arial(5.5);
    note.addShape("QRShapeFirma", {560, 85, 200, 0}, rpt::Shape::Kind::HorizontalLine);
    caption(note, {560, 86, 200, 12}, "NOMBRE Y FIRMA")->alignment = Qt::AlignHCenter;
}
