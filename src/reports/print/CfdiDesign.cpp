#include "reports/print/CfdiDesign.h"
#include "reports/print/PrintItems.h"

using PrintItems::arial;

namespace CfdiDesign {

rpt::Label* caption(rpt::Band& band, const QRectF& rect, const QString& text, const QString& name)
{
    rpt::Label* l = band.addLabel(
        name.isEmpty() ? "QRLabel_" + band.name + "_" + QString::number(band.items().size()) : name, rect, text);
    l->font = arial(7, true);
    return l;
}

rpt::Label* value(rpt::Band& band, const QString& name, const QRectF& rect, Qt::Alignment alignment)
{
    return PrintItems::put(band, name, rect, {}, alignment);
}

rpt::Label* sealLines(rpt::Label* label)
{
    label->font = arial(6);
    label->overflow = rpt::TextItem::Overflow::Shrink;
    return label;
}

rpt::Label* disabled(rpt::Label* label)
{
    label->enabled = false;
    return label;
}

void captioned(rpt::Band& band, const QRectF& captionRect, const QString& text, const QString& name, double width)
{
    caption(band, captionRect, text);
    value(band, name, {captionRect.right() + 2, captionRect.y(), width, 12});
}

rpt::StringsBand& totals(rpt::Report& report, double height)
{
    rpt::StringsBand& b = *report.addStrings("QRSBTOTALES", height);
    b.addImage("QRCBB", {0, 4, 150, 150})->stretch = true;
    caption(b, {160, 4, 150, 12}, "IMPORTE CON LETRA");
    value(b, "QRLIMP_LETRA", {160, 16, 420, 24})->wordWrap = true;
    caption(b, {160, 44, 420, 12}, "IMPUESTOS TRASLADADOS:    IMPUESTO          TASA              IMPORTE");
    b.addMemo("QRM_Imptras", {160, 56, 420, 48});
    disabled(caption(b, {160, 106, 200, 12}, "IMPUESTOS RETENIDOS", "QRLTRETENCIONES"));
    b.addMemo("QRM_ImpRet", {160, 118, 420, 44})->enabled = false;

    const double titleX = 590, valueX = 705;
    caption(b, {titleX, 4, 110, 12}, "SUBTOTAL")->alignment = Qt::AlignRight;
    value(b, "QRLsubtotal", {valueX, 4, 96, 12}, Qt::AlignRight);
    disabled(caption(b, {titleX, 18, 110, 12}, "DESCUENTO", "QRLTDESCUENTO"))->alignment = Qt::AlignRight;
    disabled(value(b, "QRLDESC_GLOBAL", {valueX, 18, 96, 12}, Qt::AlignRight));
    caption(b, {titleX - 20, 32, 130, 12}, "IMPUESTOS TRASLADADOS")->alignment = Qt::AlignRight;
    value(b, "QRLIMP_TRASLADADOS", {valueX, 32, 96, 12}, Qt::AlignRight);
    disabled(caption(b, {titleX - 20, 46, 130, 12}, "IMPUESTOS RETENIDOS", "QRLT_IMPRETENIDOS_DET"))->alignment =
        Qt::AlignRight;
    disabled(value(b, "QRLTOT_IMPRET", {valueX, 46, 96, 12}, Qt::AlignRight));
    caption(b, {titleX, 62, 80, 14}, "TOTAL")->font = arial(9, true);
    value(b, "QRLTIT_SIM_TOT", {672, 62, 30, 14})->font = arial(9, true);
    value(b, "QRLTOTAL", {valueX, 62, 96, 14}, Qt::AlignRight)->font = arial(9, true);
    value(b, "QRLMONEDA", {titleX, 78, 211, 12}, Qt::AlignRight);
    return b;
}

void letterPage(rpt::Report& report)
{
    report.page = rpt::PageSetup::letter();
    report.page.topMm = report.page.bottomMm = 5;
    report.page.leftMm = report.page.rightMm = 2;
    report.font = arial(7);
    report.firstPageHeader = true;
    report.lastPageFooter = true;
}

void promissoryNoteHead(rpt::Band& note, double top, double step, const QRectF& dueDate)
{
    caption(note, {0, top, 80, 12}, "LA FACTURA NO.");
    value(note, "QRLPAG_FOLIO", {82, top, 100, 12});
    caption(note, {400, top, 70, 12}, "PAGARE POR $");
    value(note, "QRLPAG_TOTAL", {470, top, 110, 12});
    const double owed = top + step;
    caption(note, {0, owed, 250, 12}, "DEBE(MOS) Y PAGARE(MOS) INCONDICIONALMENTE A");
    value(note, "QRLPAG_NOMCIA", {252, owed, 545, 12});
    const double amount = owed + step;
    caption(note, {0, amount, 80, 12}, "LA CANTIDAD DE");
    value(note, "QRLPAG_TOTAL2", {82, amount, 90, 12});
    value(note, "QRLPAG_CANTIDAD_LETRA", {175, amount, 622, 12});
    caption(note, {0, amount + step, 690, 12},
            "LA SUMA  REFERIDA EN CASO DE MORA CAUSARA 6% SEIS PORCIENTO MENSUAL, A PARTIR DE LA FECHA DE "
            "VENCIMIENTO, MISMA QUE VENCE EL")
        ->font = arial(6, true);
    value(note, "QRLPAG_FECHA_VENC", dueDate);
}

void emitterBlock(rpt::Band& t, const QString& emitterTitle)
{
    t.addImage("QRLOGO", {0, 0, 110, 80})->stretch = true;
    value(t, "QRLNOM_SYS", {120, 0, 430, 18})->font = arial(11, true);
    caption(t, {120, 20, 120, 12}, emitterTitle);
    caption(t, {120, 34, 28, 12}, "RFC:");
    value(t, "QRLRFC_CIA", {150, 34, 140, 12});
    caption(t, {292, 34, 50, 12}, "REGIMEN:");
    value(t, "QRLREGIMEN", {342, 34, 210, 12});
    value(t, "QRLNOM_CIA", {120, 48, 430, 12});
    value(t, "QRLdir_cia", {120, 62, 430, 24})->wordWrap = true;
    value(t, "QRLTEL", {120, 88, 210, 12});
    value(t, "QRLEMAIL", {332, 88, 218, 12});
}

rpt::Label* titleAndFolio(rpt::Band& t)
{
    rpt::Label* title = caption(t, {560, 0, 88, 14}, "FACTURA:", "QRLTITDOC");
    title->font = arial(9, true);
    caption(t, {650, 0, 34, 14}, "SERIE:");
    value(t, "QRLSERIE", {684, 0, 40, 14});
    value(t, "QRLFOLIO_INT", {726, 0, 75, 14})->font = arial(9, true);
    return title;
}

void stampBlock(rpt::Band& t, double y)
{
    const std::pair<const char*, const char*> stamp[] = {{"FOLIO FISCAL", "QRLFOLSAT"},
                                                         {"FECHA-HORA CERTIFICACION", "QRLFECHATIMBRE"},
                                                         {"CERTIFICADO SAT", "QRLCERTSAT"},
                                                         {"SERIE CERTIFICADO EMISOR", "QRLCERTEMISOR"}};
    for (const auto& [title, name] : stamp) {
        caption(t, {560, y, 241, 12}, title);
        value(t, name, {560, y + 12, 241, 12});
        y += 26;
    }
    caption(t, {560, y, 241, 12}, "LUGAR Y FECHA DE EXPEDICION");
    value(t, "QRLLUGAREXPEDICION", {560, y + 12, 50, 12});
    value(t, "QRLFECHAEXP", {612, y + 12, 189, 12});
}

void relatedBand(rpt::Report& report)
{
    rpt::Band& related = *report.addStrings("QRSBCFDI_REL", 17);
    caption(related, {4, 2, 74, 12}, "FOLIO FISCAL:");
    value(related, "QRLFOL_FISCAL_REL", {80, 2, 300, 12});
}

rpt::StringsBand& payments(rpt::Report& report, double height)
{
    rpt::StringsBand& pay = *report.addStrings("QRSBPAGOS", height);
    const std::pair<const char*, const char*> fixed[] = {{"FECHA PAGO:", "QRLPFECHA_PAGO"},
                                                         {"FORMA DE PAGO:", "QRLPFORMADEPAGO"},
                                                         {"MONEDA:", "QRLPMONEDAP"},
                                                         {"TIPO CAMBIO:", "QRLPTIPO_CAMBIO"},
                                                         {"MONTO:", "QRLPMONTO"}};
    for (int i = 0; i < 5; ++i) {
        const double y = 2 + i * 14;
        const QString name = fixed[i].second;
        disabled(caption(pay, {0, y, 80, 12}, fixed[i].first, "QRLT" + name.mid(3)));
        disabled(value(pay, name, {82, y, 176, 12}));
        for (int column = 0; column < 2; ++column) {
            const QString k = QString::number(column * 5 + i + 1);
            const double left = 262 + column * 270;
            disabled(caption(pay, {left, y, 85, 12}, {}, "QRLTP" + k));
            disabled(value(pay, "QRLP" + k, {left + 87, y, 181, 12}));
        }
    }
    return pay;
}

void ineAndSeals(rpt::Report& r)
{
    rpt::Band& ine = *r.addStrings("QRSBCOMP_INE", 41);
    caption(ine, {0, 0, 200, 12}, "COMPLEMENTO INE");
    const struct {
        const char* title;
        const char* name;
        double x, titleWidth, width;
    } fields[] = {{"TIPO PROCESO:", "QRLTIPOPROCESO", 0, 70, 95},
                  {"COMITE:", "QRLTIPOCOMITE", 170, 40, 95},
                  {"CVE ENTIDAD:", "QRLCVEENTIDAD", 310, 65, 65},
                  {"AMBITO:", "QRLAMBITO", 445, 45, 85},
                  {"ID CONTABILIDAD:", "QRLIDCONTAB", 580, 85, 130}};
    for (const auto& f : fields)
        captioned(ine, {f.x, 16, f.titleWidth, 12}, f.title, f.name, f.width);
    seals(r);
}

rpt::Band& seals(rpt::Report& r)
{
    rpt::Band& summary = *r.addSummary("SummaryBand1", 195);
    caption(summary, {0, 0, 300, 12}, "SELLO DIGITAL DEL CFDI");
    sealLines(value(summary, "QRLSD_CFDI1", {0, 12, 801, 42}));
    caption(summary, {0, 56, 300, 12}, "SELLO DEL SAT");
    sealLines(value(summary, "QRLSD_SAT", {0, 68, 801, 42}));
    caption(summary, {0, 112, 500, 12}, "CADENA ORIGINAL DEL COMPLEMENTO DE CERTIFICACION DIGITAL DEL SAT");
    sealLines(value(summary, "QRLCADOR1", {0, 124, 801, 54}));
    caption(summary, {0, 180, 400, 12}, "Este documento es una representación impresa de un CFDI");
    return summary;
}

}  // namespace CfdiDesign
