#include "reports/print/TQRTICKET_VTA_QZOV2.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/data/TMONEDADAO.h"
#include "core/data/tclientes.h"
#include "core/records/TDATA_GEN.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/base/AppError.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/LayoutParts.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"
#include "sales/data/SaleLinesLoader.h"
#include "sales/data/SaleLoader.h"
#include "sales/data/TPREVENTADAO.h"
#include <QImage>

using namespace PrintItems;

namespace {

const QString kMoney = "###,###,###.00";
const QString kCancelled = "CANCELADA         CANCELADA          CANCELADA";

// The ticket printer kept by the last fill that was allowed to set it, for the whole run.
QString& keptPrinter()
{
    static QString name;
    return name;
}

struct Fit {
    int perLine;
    double lineHeight;
};

Fit fitFor(int points)
{
    if (points <= 8)
        return {47, 14};
    switch (points) {
    case 9:
        return {42, 15};
    case 10:
        return {34, 17};
    case 11:
        return {32, 19};
    case 12:
        return {30, 20};
    case 13:
        return {26, 22};
    default:
        return {23, 23};
    }
}

// Columns of the lines: x and width in pixels of the letter page's content.
struct Col {
    double x, w;
};
constexpr Col kQty{0, 60}, kUnit{64, 78}, kDesc{146, 252}, kPrice{402, 88}, kPorc{494, 46}, kPuCd{544, 90},
    kAmount{638, 102};

rpt::Label* cell(rpt::Band& band, const QString& name, Col c, Qt::Alignment align = Qt::AlignRight,
                 const QString& caption = {})
{
    return put(band, name, {c.x, 0, c.w, 14}, caption, align);
}

// A line band's classification child: "CLASIFICACION:" and the classification's name.
rpt::Band* classificationChild(rpt::Band& line, const QString& suffix)
{
    rpt::Band* child = line.addChild("QRChildB", 25);
    child->enabled = false;
    put(*child, "QRLT_CLAS" + suffix, {0, 4, 100, 16}, "CLASIFICACION:")->font = PrintItems::arial(9, true);
    put(*child, "QRLCLAS" + suffix, {104, 4, 400, 16})->font = PrintItems::arial(9, true);
    return child;
}

rpt::Label& inBand(const rpt::Band& band, const QString& name)
{
    auto* l = dynamic_cast<rpt::Label*>(band.findItem(name));
    if (!l)
        throw AppError("El reporte no tiene el componente " + name);
    return *l;
}

}  // namespace

TQRTICKET_VTA_QZOV2::TQRTICKET_VTA_QZOV2() { build(); }

void TQRTICKET_VTA_QZOV2::build()
{
    rpt::Report& r = addReport("QRTICKET_VTA_QZOV2");
    r.page = rpt::PageSetup::letter();
    r.font = arial(8);
    r.beforePrint = [this](rpt::Report& rep) {
        if (!keptPrinter().isEmpty())
            rep.printerName =
                rpt::installedPrinters().value(rpt::printerIndex(keptPrinter(), rpt::installedPrinters(), false));
        VTOTCANTIDAD = 0;
    };
    const double w = r.contentWidth();

    rpt::Band* title = r.addTitle("QRBTITULO", 124);
    title->addImage("QRLOGO", {0, 0, 150, 84});
    put(*title, "QRLCIA", {160, 0, 400, 18})->font = arial(12, true);
    put(*title, "QRLDATOSCIA", {160, 20, 400, 14});
    put(*title, "QRLTEL", {160, 36, 190, 14});
    put(*title, "QRLmail", {354, 36, 206, 14});
    put(*title, "QRLT_RFC", {160, 52, 30, 14}, "RFC:")->enabled = false;
    put(*title, "QRLRFC", {192, 52, 200, 14});
    put(*title, "QRLNOMBREFIS", {160, 68, 400, 14});
    put(*title, "QRLT_FOL", {570, 0, 90, 16}, "REMISION NO:")->font = arial(9, true);
    put(*title, "QRLFOL", {660, 0, w - 660, 16}, {}, Qt::AlignRight)->font = arial(9, true);
    put(*title, "QRLT_FECHA", {570, 18, 45, 14}, "FECHA:");
    put(*title, "QRLFECHA", {615, 18, w - 615, 14}, {}, Qt::AlignRight);
    put(*title, "QRLT_CLIENTE", {0, 90, 60, 14}, "CLIENTE:");
    put(*title, "QRLCLIENTE", {62, 90, 500, 14});
    put(*title, "QRLT_ATEN", {0, 106, 60, 14}, "ATENDIO:");
    put(*title, "QRLATEN", {62, 106, 200, 14});
    put(*title, "QRLFECHAATEN", {270, 106, 150, 14});

    rpt::Band* cancelled = r.addStrings("QRSBCANCELADA", 36);
    put(*cancelled, "QRLCANCELADA", {0, 2, w, 32}, kCancelled, Qt::AlignHCenter)->font = arial(22, true);

    rpt::Band* remarks = r.addStrings("QRSBOBS", 32);
    put(*remarks, "QRLT_OBS", {0, 1, 90, 14}, "OBSERVACION:");
    put(*remarks, "QRLOBS", {92, 1, w - 92, 30})->wordWrap = true;

    rpt::Band* customer = r.addStrings("QRSBCLIE_DET", 32);
    put(*customer, "QRLT_DIRCLI", {0, 1, 70, 14}, "DIRECCION:");
    put(*customer, "QRLDIRCLI", {72, 1, w - 72, 14});
    put(*customer, "QRLT_TELCLI", {0, 16, 70, 14}, "TELEFONO:");
    put(*customer, "QRLTELCLI", {72, 16, 300, 14});

    rpt::Band* titles = r.addStrings("QRSBTIT_DET", 20);
    for (const auto& [name, caption, col, align] :
         std::initializer_list<std::tuple<const char*, const char*, Col, Qt::Alignment>>{
             {"QRLT_CANTIDAD", "CANTIDAD", kQty, Qt::AlignRight},
             {"QRLT_UM", "UM", kUnit, Qt::AlignLeft},
             {"QRLT_DESCRIPCION", "DESCRIPCION", kDesc, Qt::AlignLeft},
             {"QRLT_PRECIO", "PRECIO UNITARIO", kPrice, Qt::AlignRight},
             {"QRLT_PORCDESC", "% DESC", kPorc, Qt::AlignRight},
             {"QRLT_PUCD", "PU CON DESC", kPuCd, Qt::AlignRight},
             {"QRLT_IMPORTE", "IMPORTE", kAmount, Qt::AlignRight}})
        cell(*titles, name, col, align, caption)->font = arial(7, true);
    titles->addShape("QRSHAPETIT", {0, 17, w, 0}, rpt::Shape::Kind::HorizontalLine);

    auto* simple = r.addStrings("qrsb", 15);
    cell(*simple, "QRLCANT", kQty);
    cell(*simple, "QRLUM", kUnit, Qt::AlignLeft)->wordWrap = true;  // cut before the description
    cell(*simple, "QRLDESC", kDesc, Qt::AlignLeft)->wordWrap = true;
    cell(*simple, "QRLPRECIO", kPuCd);
    cell(*simple, "QRLIMPORTE", kAmount);
    classificationChild(*simple, {});
    simple->beforePrint = [this, simple](rpt::Band&, bool&) { qrsbBeforePrint(simple->index()); };

    auto* discount = r.addStrings("QRSB_DET_CD", 15);
    cell(*discount, "QRLCANT_CD", kQty);
    cell(*discount, "QRLUM_CD", kUnit, Qt::AlignLeft)->wordWrap = true;
    cell(*discount, "QRLDESC_CD", kDesc, Qt::AlignLeft)->wordWrap = true;
    cell(*discount, "QRLPU_CD", kPrice);
    cell(*discount, "QRLPORC_CD", kPorc);
    cell(*discount, "QRLPUCD_CD", kPuCd);
    cell(*discount, "QRLIMPORTE_CD", kAmount);
    classificationChild(*discount, "_CD");
    discount->beforePrint = [this, discount](rpt::Band&, bool&) { QRSB_DET_CDBeforePrint(discount->index()); };

    rpt::Band* summary = r.addSummary("SummaryBand1", 90);
    summary->addShape("QRSHAPESUM", {0, 1, w, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*summary, "QRLT_IMPLETRA", {0, 4, 120, 14}, "IMPORTE LETRA");
    put(*summary, "QRLIMPLETRA", {0, 20, 480, 42})->wordWrap = true;
    double y = 4;
    for (const auto& [titleName, caption, valueName] :
         std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"QRLT_SUB", "SUBTOTAL $", "QRLSUB"},
             {"QRLT_IVA", "IVA $", "QRLIVA"},
             {"QRLT_TOTAL", "TOTAL $", "QRLTOTAL"},
             {"QRLT_ACTA", "A CTA $", "QRLACTA"},
             {"QRLT_RESTA", "RESTA $", "QRLRESTA"}}) {
        put(*summary, titleName, {500, y, 130, 14}, caption, Qt::AlignRight)->font = arial(9, true);
        put(*summary, valueName, {634, y, w - 634, 14}, {}, Qt::AlignRight)->font = arial(9, true);
        y += 16;
    }
    for (const char* name : {"QRLT_ACTA", "QRLACTA", "QRLT_RESTA", "QRLRESTA"})
        layoutparts::labelOf(r, name).enabled = false;

    rpt::StringsBand* pagare = r.addStrings("QRSB_PAGARE", 250, summary);
    const double half = w / 2;
    put(*pagare, "QRLT_PAG_FOLIO", {0, 10, 150, 14}, "LA FACTURA O NOTA NO.");
    put(*pagare, "QRLPAG_FOLIO", {152, 10, 150, 14});
    put(*pagare, "QRLT_PAG_TOTAL", {half, 10, 100, 14}, "PAGARE POR $", Qt::AlignRight);
    put(*pagare, "QRLPAG_TOTAL", {half + 104, 10, 120, 14});
    put(*pagare, "QRLT_PAG_DEBE", {0, 30, 300, 14}, "DEBE(MOS) Y PAGARE(MOS) INCONDICIONALMENTE A");
    put(*pagare, "QRLPAG_NOMCIA", {304, 30, w - 304, 14});
    put(*pagare, "QRLT_PAG_CANTIDAD", {0, 46, 100, 14}, "LA CANTIDAD DE");
    put(*pagare, "QRLPAG_TOTAL2", {104, 46, 100, 14});
    put(*pagare, "QRLPAG_CANTIDAD_LETRA", {208, 46, w - 208, 28})->wordWrap = true;
    put(*pagare, "QRLT_PAG_MORA", {0, 78, w, 28},
        "LA SUMA  REFERIDA EN CASO DE MORA CAUSARA 10% DIEZ PORCIENTO MENSUAL, A PARTIR DE LA FECHA DE VENCIMIENTO, "
        "MISMA QUE VENCE EL")
        ->wordWrap = true;
    put(*pagare, "QRLPAG_FECHA_VENC", {0, 108, 120, 14});
    put(*pagare, "QRLT_PAG_PRORROGA", {0, 126, w, 28},
        "SIN QUE POR ESTO SE ENTIENDA PRORROGADO EL PLAZO. ESTE DOCUMENTO FORMA PARTE DE UNA SERIE DE DOCUMENTOS")
        ->wordWrap = true;
    put(*pagare, "QRLT_PAG_ART", {0, 156, w, 28},
        "POR LO QUE LA FALTA DE PAGO, DE UNO FACULTA APLICAR EL ART. 79 Y 174 DE LA LEY DE TITULOS Y OPERACIONES DE "
        "CREDITO. ")
        ->wordWrap = true;
    pagare->addShape("QRSHAPEFIRMA", {half - 120, 220, 240, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*pagare, "QRLT_PAG_FIRMA", {half - 120, 224, 240, 14}, "NOMBRE Y FIRMA", Qt::AlignHCenter);

    rpt::Band* footer = r.addPageFooter("QRBPIE", 44);
    put(*footer, "QRLT_TOTCANT", {0, 2, 120, 14}, "TOTAL CANTIDADES:");
    put(*footer, "QRLTOTCANT", {122, 2, 120, 14});
    put(*footer, "QRLMSG_PAGEFOOT", {0, 20, w, 22}, {}, Qt::AlignHCenter)->font = arial(14, true);
    footer->beforePrint = [this](rpt::Band&, bool&) { setText("QRLTOTCANT", layoutparts::general(VTOTCANTIDAD)); };
}

void TQRTICKET_VTA_QZOV2::setText(const QString& name, const QString& text) const
{
    layoutparts::setCaption(report(), name, text);
}

void TQRTICKET_VTA_QZOV2::SET_TAM_QRDB(const QString& text, rpt::TextItem& label, rpt::Band& band) const
{
    const Fit fit = fitFor(report().fontOf(label).pointSize());
    const double height = double((text.size() + fit.perLine - 1) / fit.perLine) * fit.lineHeight;
    label.rect.setHeight(height);
    band.height = height + 1;
}

void TQRTICKET_VTA_QZOV2::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = printrun::connectionOf(DATOS);
    const TMapString& s = printrun::settingsOf(DATOS);
    rpt::Report& r = report();
    auto show = [&r](const QString& band) { bandOf<rpt::StringsBand>(r, band).items = QStringList{QString()}; };

    VTOTCANTIDAD = 0;
    conn_ = &conn;
    if (TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(s, "IMP_TICKET"))
        keptPrinter() = DATOS.PRINT2;
    byClass_ = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(s, "CLAS_ITEMS_TICKET");

    sale_ = SaleLoader::LOAD_VENTA_GRAL(DATOS.SERIE, DATOS.FOL, DATOS.TIPO_DOC, DATOS.VCIA, conn);
    lines_ = SaleLinesLoader::LOAD_DETAIL_VENTA(DATOS.FOL, DATOS.TIPO_DOC, DATOS.VCIA, 0, DATOS.ALM, DATOS.SERIE, conn);

    if (sale_.VSTATUS == 5)
        show("QRSBCANCELADA");

    const auto preventa = TPREVENTADAO::ofSale(sale_, conn);
    setText("QRLATEN", preventa ? preventa->USUARIO : QString());
    setText("QRLFECHAATEN", preventa ? sysfmt::fromDateTime(preventa->FECHA_MOV) : QString());

    if (!sale_.VOBSERV.isEmpty()) {
        show("QRSBOBS");
        setText("QRLOBS", sale_.VOBSERV);
    }

    if (const auto customer = tclientes(conn, DATOS.USUARIO).GET_PROD_DATOS_CLI(DATOS.VCIA, sale_.VCLIENTE)) {
        const QString address = customer->value("DATOS_DIR");
        if (!address.isEmpty()) {
            show("QRSBCLIE_DET");
            setText("QRLDIRCLI", address);
            const QString phone = customer->value("TELEFONO");
            layoutparts::labelOf(r, "QRLT_TELCLI").enabled = !phone.isEmpty();
            setText("QRLTELCLI", phone);
        }
        setText("QRLCLIENTE", customer->value("NOMBRE"));
    }

    if (byClass_) {
        SaleLinesLoader::ADD_CLASIFICACIN_TO_DETAILBEAN(DATOS.VCIA, lines_, conn);
        lines_ = SaleLinesLoader::ORDENA_DETAIL_VENTA_BY_CLASS(lines_);
    }
    show("QRSBTIT_DET");

    withoutTaxes_ = sale_.VDESGLOSAR_IEPS;
    for (const char* name : {"QRLT_SUB", "QRLSUB", "QRLT_IVA", "QRLIVA"})
        layoutparts::labelOf(r, name).enabled = withoutTaxes_;

    const bool discountLayout = sale_.VTIPO_FAC == 2;
    layoutparts::labelOf(r, "QRLT_PRECIO").enabled = discountLayout;
    layoutparts::labelOf(r, "QRLT_PORCDESC").enabled = discountLayout;
    setText("QRLT_PUCD", discountLayout ? "PU CON DESC" : "PRECIO UNITARIO");
    QStringList entries;
    for (qsizetype i = 0; i < lines_.size(); ++i)
        entries << QString();
    bandOf<rpt::StringsBand>(r, discountLayout ? "QRSB_DET_CD" : "qrsb").items = entries;
    bandOf<rpt::StringsBand>(r, discountLayout ? "qrsb" : "QRSB_DET_CD").items.clear();

    setText("QRLFOL", QString::number(DATOS.FOL));
    setText("QRLFECHA", sysfmt::fromDateTime(sale_.VFEHAMOV));

    QImage logo;
    const TMapVariant company = layoutparts::companyRow(conn, DATOS.VCIA, &logo);
    r.find<rpt::Image>("QRLOGO")->picture = logo;
    setText("QRLmail", "MAIL: " + TMANAGER_LIST::FIND_IN_LISTVARIANT_TO_STRING(company, "MAIL1"));
    setText("QRLTEL", "TEL:" + TMANAGER_LIST::FIND_IN_LISTVARIANT_TO_STRING(company, "TELEFONOS"));
    const bool showRfc = !TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(s, "HIDEN_TICKET_RFC");
    setText("QRLRFC", showRfc ? TMANAGER_LIST::FIND_IN_LIST(s, "RFC_CIA", true) : QString());
    layoutparts::labelOf(r, "QRLT_RFC").enabled = showRfc;
    setText("QRLNOMBREFIS", QString());
    setText("QRLCIA", TMANAGER_LIST::FIND_IN_LIST(s, "NOM_SYS", true));
    setText("QRLDATOSCIA",
            TMANAGER_LIST::FIND_IN_LIST(s, "CALLE_CIA") + " #" + TMANAGER_LIST::FIND_IN_LIST(s, "NUMERO_CIA") + " COL. "
                + TMANAGER_LIST::FIND_IN_LIST(s, "COL_CIA") + " " + TMANAGER_LIST::FIND_IN_LIST(s, "CIUDAD_CIA"));
    setText("QRLMSG_PAGEFOOT", TMANAGER_LIST::FIND_IN_LIST(s, "MSG_TICKET_PAGEFOOT"));

    setText("QRLSUB", formatFloat(kMoney, sale_.vSUBTOTAL));
    setText("QRLIVA", formatFloat(kMoney, sale_.VTOT_IVA));
    setText("QRLTOTAL", formatFloat(kMoney, sale_.vtotal));
    TMONEDADAO currency;
    currency.GET_DATOS_MONEDA(sale_.VMONEDA, conn);
    const QString words = layoutparts::amountInWords(sale_.vtotal, currency.VDESC1, currency.VDESC2);
    setText("QRLIMPLETRA", words);

    fillCredit(DATOS, words);
}

void TQRTICKET_VTA_QZOV2::fillCredit(const TDATA_GEN& DATOS, const QString& words)
{
    rpt::Report& r = report();
    auto& pagare = bandOf<rpt::StringsBand>(r, "QRSB_PAGARE");
    pagare.items.clear();
    if (sale_.VID_CRED_O_CONTADO != 1)
        return;
    for (const char* name : {"QRLT_ACTA", "QRLACTA", "QRLT_RESTA", "QRLRESTA"})
        layoutparts::labelOf(r, name).enabled = true;
    double paid = 0;
    const TListMapString payments =
        TCTAXCOB(*conn_, DATOS.VCIA)
            .GET_ONLY_PAGOSXFECHA(DATOS.TIPO_DOC, DATOS.FOL, DATOS.ALM, DATOS.SERIE, sale_.VFEHAMOV);
    for (const TMapString& payment : payments)
        paid += TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(payment, "IMPORTE");
    setText("QRLACTA", formatFloat(kMoney, paid));
    setText("QRLRESTA", formatFloat(kMoney, sale_.vtotal - paid));
    if (!DATOS.LEYENDA_PAGARE)
        return;

    const TMapString& s = printrun::settingsOf(DATOS);
    pagare.items << QString();
    const QString total = formatFloat(kMoney, sale_.vtotal);
    setText("QRLPAG_FOLIO", sale_.VSERIE + "-" + QString::number(DATOS.FOL));
    setText("QRLPAG_TOTAL", total);
    setText("QRLPAG_TOTAL2", total);
    setText("QRLPAG_NOMCIA", TMANAGER_LIST::FIND_IN_LIST(s, "NOMBRE", true));
    setText("QRLPAG_CANTIDAD_LETRA", words);
    setText("QRLPAG_FECHA_VENC", sale_.VFEHAMOV.date().addDays(sale_.VDIAS_CRED).toString("dd/MM/yyyy"));
}

double TQRTICKET_VTA_QZOV2::linePrice(const TVENTADETAILBEAN& line) const
{
    return withoutTaxes_ ? line.VPRECIOSINIVA : line.vPRECIOMIVA;
}

void TQRTICKET_VTA_QZOV2::fillLine(const TVENTADETAILBEAN& line, int index, rpt::Band& lineBand, rpt::Band& classBand)
{
    const QString suffix = lineBand.name == "qrsb" ? QString() : QString("_CD");
    const bool closesGroup = byClass_ && (index == lines_.size() - 1 || lines_.at(index + 1).VID_CLAS != line.VID_CLAS);
    classBand.enabled = closesGroup;
    if (closesGroup)
        inBand(classBand, "QRLCLAS" + suffix).caption = TCATALOGOSDAO(*conn_).GET_DESC_CLAS_BY_ID(line.VID_CLAS);

    rpt::Label& description = inBand(lineBand, "QRLDESC" + suffix);
    description.caption = line.VDESC_PROD + " " + line.VDETALLE_PROD;
    SET_TAM_QRDB(description.caption, description, lineBand);

    inBand(lineBand, "QRLCANT" + suffix).caption = formatFloat(kMoney, line.vcantidad);
    VTOTCANTIDAD += line.vcantidad;
    inBand(lineBand, "QRLUM" + suffix).caption = line.VDESC_UNIDAD;
    inBand(lineBand, "QRLIMPORTE" + suffix).caption = formatFloat(kMoney, linePrice(line) * line.vcantidad);
}

void TQRTICKET_VTA_QZOV2::qrsbBeforePrint(int index)
{
    rpt::Band& band = bandOf(report(), "qrsb");
    fillLine(lines_.at(index), index, band, *band.child());
    inBand(band, "QRLPRECIO").caption = formatFloat(kMoney, linePrice(lines_.at(index)));
}

void TQRTICKET_VTA_QZOV2::QRSB_DET_CDBeforePrint(int index)
{
    const TVENTADETAILBEAN& line = lines_.at(index);
    rpt::Band& band = bandOf(report(), "QRSB_DET_CD");
    fillLine(line, index, band, *band.child());
    inBand(band, "QRLPORC_CD").caption = formatFloat("###.0", line.VPORC_DESC);
    const double listPrice = withoutTaxes_ || line.VIVA <= 0 ? line.VPU_SD : line.VPU_SD * (1 + line.VPORC_IVA / 100);
    inBand(band, "QRLPU_CD").caption = formatFloat(kMoney, listPrice);
    inBand(band, "QRLPUCD_CD").caption = formatFloat(kMoney, linePrice(line));
}
