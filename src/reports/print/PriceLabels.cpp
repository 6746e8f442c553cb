#include "reports/print/PriceLabels.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "platform/base/AppError.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/PrintItems.h"

using PrintItems::arial;
using rpt::mmToPx;

namespace {

QFont times(double points)
{
    QFont f("Times New Roman");
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

QRectF mm(double x, double y, double w, double h) { return {mmToPx(x), mmToPx(y), mmToPx(w), mmToPx(h)}; }

// Where one label prints on its band, in millimetres, and its fonts.
struct Design {
    rpt::PageSetup page;
    double headerMm;  // 0: no page header
    double bandMm;
    QList<QRectF> frames;  // one per slot, empty without frames
    QList<double> slotX;   // left edge of each slot
    double slotWidth, slotHeight;
    double nameHeight;  // 0: one line at the top
    double nameSize, priceSize, codeSize, unitSize;
    Qt::Alignment unitAlignment;
    QString emptyPrice;
};

Design designOf(PriceLabelForm::Kind kind)
{
    using Kind = PriceLabelForm::Kind;
    const auto margins = [](rpt::PageSetup p, double top, double bottom, double left, double right) {
        p.topMm = top;
        p.bottomMm = bottom;
        p.leftMm = left;
        p.rightMm = right;
        return p;
    };
    switch (kind) {
    case Kind::Medium:
        return {margins(rpt::PageSetup::letter(), 5, 5, 2, 2),
                0,
                28.6,
                {mm(2.6, 0.8, 99.7, 26.7), mm(103.5, 0.8, 99.7, 26.7)},
                {2.6, 103.5},
                99.7,
                26.7,
                0,
                14,
                48,
                9,
                9,
                Qt::AlignRight,
                ".00"};
    case Kind::Big:
        return {margins(rpt::PageSetup::letter(), 0, 0, 2, 2),
                6.6,
                65.6,
                {mm(2.6, 2.0, 100.5, 60.1), mm(105.8, 2.0, 99.5, 60.1)},
                {2.6, 105.8},
                100.0,
                60.1,
                33.3,
                26,
                58,
                9,
                16,
                Qt::AlignHCenter,
                ".0"};
    case Kind::Roll:
        return {margins(rpt::PageSetup::custom(86.52, 297.13), 5, 5, 1, 1),
                0,
                28.6,
                {mm(3.9, 0.8, 76.5, 26.7)},
                {3.9},
                76.5,
                26.7,
                0,
                10,
                26,
                8,
                8,
                Qt::AlignRight,
                ".00"};
    case Kind::Label201:
        return {rpt::PageSetup::custom(89.8, 29.0).setMargins(0),
                0.8,
                27.0,
                {},
                {1.0},
                87.8,
                27.0,
                20.4,
                10,
                26,
                9,
                10,
                Qt::AlignHCenter,
                ".00"};
    case Kind::Label202:
        return {rpt::PageSetup::custom(99.06, 60.96).setMargins(0),
                0.8,
                58.7,
                {},
                {1.0},
                97.0,
                58.7,
                50.0,
                20,
                60,
                9,
                10,
                Qt::AlignRight,
                ".00"};
    }
    throw AppError("Formato de etiqueta desconocido");
}

QString slotName(const char* item, int slot) { return QString(item) + QString::number(slot); }

}  // namespace

PriceLabelForm::PriceLabelForm(Kind kind) : kind_(kind) { build(); }

QString PriceLabelForm::priceText(double price) { return formatFloat("###,###.00", price); }

void PriceLabelForm::build()
{
    const Design d = designOf(kind_);
    rpt::Report& r = addReport(kind_ == Kind::Roll ? "QRPRECIOSTICKET8CM" : adhesive() ? "QuickRep1" : "QRPRECIOS");
    r.title = "PRECIOS";
    r.page = d.page;
    r.font = arial(9, true);
    if (d.headerMm > 0)
        r.addPageHeader("ENCABEZADO", mmToPx(d.headerMm));
    rpt::Band* master = nullptr;
    if (drivenByCompany())
        master = r.addDetail("EMPRESA", 0, &companySource_);
    band_ = r.addStrings(kind_ == Kind::Label201   ? "QRSB"
                         : kind_ == Kind::Label202 ? "QRSBHEAD"
                                                   : "QRStringsBand1",
                         mmToPx(d.bandMm), master);
    for (int s = 1; s <= slotCount(); ++s) {
        const double x = d.slotX[s - 1];
        if (!d.frames.isEmpty())
            band_->addShape(slotName("QRSHAPE", s), d.frames[s - 1], rpt::Shape::Kind::Box)->penWidth = 2;
        const double top = d.frames.isEmpty() ? 0 : 1.5;
        const double nameHeight = d.nameHeight > 0 ? d.nameHeight : 7;
        rpt::Label* name = band_->addLabel(slotName("QRLPROD", s), mm(x + 1, top, d.slotWidth - 2, nameHeight));
        name->font = arial(d.nameSize, true);
        name->alignment = Qt::AlignHCenter | Qt::AlignTop;
        name->wordWrap = d.nameHeight > 0;
        const double priceTop = top + (d.nameHeight > 0 ? nameHeight : 5);
        const double priceHeight = d.slotHeight - priceTop - 4.5;
        rpt::Label* price = band_->addLabel(slotName("QRLPREC", s), mm(x + 1, priceTop, d.slotWidth - 2, priceHeight));
        price->font = times(d.priceSize);
        price->alignment = Qt::AlignCenter;
        const double bottom = d.slotHeight - 4.5;
        rpt::Label* code = band_->addLabel(slotName("QRLCODB", s), mm(x + 2, bottom, d.slotWidth / 2 - 2, 4));
        code->font = arial(d.codeSize, true);
        rpt::Label* unit =
            band_->addLabel(slotName("QRLUNIDAD", s), mm(x + d.slotWidth / 2, bottom, d.slotWidth / 2 - 2, 4));
        unit->font = arial(d.unitSize, true);
        unit->alignment = d.unitAlignment;
    }
    band_->beforePrint = [this](rpt::Band& band, bool&) { fillBand(band); };
    r.beforePrint = [this](rpt::Report&) { running_ = 0; };
}

void PriceLabelForm::PRINT_RPT(TDATA_GEN& DATOS)
{
    list_ = DATOS.LISTA_PRECIOS;
    running_ = 0;
    const int n = int(list_.size());
    const int bands = slotCount() == 2 ? (n + 1) / 2 : n;
    band_->items = QStringList(std::max(bands, 1), QString());
    if (adhesive()) {
        const TMapString options = DATOS.PARAMS_R ? *DATOS.PARAMS_R : TMapString{};
        lProdSize = TMANAGER_LIST::FIND_IN_LIST_TO_INT(options, "QRLPROD1_SIZE");
        lPrecioSize = TMANAGER_LIST::FIND_IN_LIST_TO_INT(options, "QRLPREC1_SIZE");
        MOSTRARPrecio = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(options, "QRLPREC1_HIDE");
    }
    if (drivenByCompany()) {
        if (!DATOS.CONN)
            throw AppError("ETIQUETAS DE PRECIOS: SIN CONEXION");
        company_.close();
        DATOS.CONN->SET_PROPERTIES(company_);
        company_.setSQL("SELECT * FROM EMPRESA WHERE CIA = 1");
        company_.open();
    }
}

void PriceLabelForm::fillBand(rpt::Band& band)
{
    if (adhesive()) {
        auto* name = static_cast<rpt::Label*>(band.findItem("QRLPROD1"));
        auto* price = static_cast<rpt::Label*>(band.findItem("QRLPREC1"));
        // A size that is not a number reads 0, which no font can take: the design's size stays.
        if (lProdSize > 0)
            name->font->setPointSize(lProdSize);
        if (lPrecioSize > 0)
            price->font->setPointSize(lPrecioSize);
        price->enabled = MOSTRARPrecio;
        const bool small = kind_ == Kind::Label201;
        name->rect.setHeight(MOSTRARPrecio ? (small ? 35 : 104) : (small ? 77 : 190));
        price->rect.moveTop(name->rect.bottom());
    }
    if (slotCount() == 2) {
        for (int s = 1; s <= 2; ++s, ++running_)
            fillSlot(band, s, running_ < list_.size() ? &list_[running_] : nullptr);
        return;
    }
    const int index = static_cast<rpt::StringsBand&>(band).index();
    fillSlot(band, 1, !list_.isEmpty() && index < list_.size() ? &list_[index] : nullptr);
}

void PriceLabelForm::fillSlot(rpt::Band& band, int slot, const TPRECIOS* entry)
{
    const auto set = [&](const char* item, const QString& text) {
        static_cast<rpt::Label*>(band.findItem(slotName(item, slot)))->caption = text;
    };
    set("QRLPREC", entry ? priceText(entry->PRECIO) : designOf(kind_).emptyPrice);
    set("QRLPROD", entry ? entry->PRODUCTO.trimmed() : QString());
    set("QRLCODB", entry ? entry->CB.trimmed() : QString());
    set("QRLUNIDAD", entry ? entry->UNIDAD.trimmed() : QString());
}

void printPriceLabels(int format, const QList<TPRECIOS>& list, TMapString options, TCON_DB& conn)
{
    TDATA_GEN datos;
    datos.CONN = &conn;
    datos.PARAMS_R = &options;
    TIRPT_IMP loader;
    if (format < 3) {
        std::unique_ptr<PriceLabelForm> form;
        if (format == 0)
            form = std::make_unique<TQRPRECIOS>();
        else if (format == 1)
            form = std::make_unique<TQRPRECIOS_BIG>();
        else
            form = std::make_unique<TFQRPRECIOSTICKET8CM>();
        datos.LISTA_PRECIOS = list;
        loader.LOAD_RPT(*form, datos);
        rpt::preview(form->report());
        return;
    }
    if (list.isEmpty())
        return;
    std::unique_ptr<PriceLabelForm> form;
    if (format == 3)
        form = std::make_unique<TFQRPRECIO_201>();
    else
        form = std::make_unique<TFQRPRECIO_202>();
    for (int i = 0; i < list.size(); ++i) {
        datos.LISTA_PRECIOS = {list[i]};
        loader.LOAD_RPT(*form, datos);
        if (i == 0)
            rpt::preview(form->report());
        else
            rpt::print(form->report());
    }
}
