/*
 * Lays out and prints the sales ticket for roll paper. The constructor builds all the bands once
 * from a Layout, and a band prints as many times as it has items. PRINT_RPT loads the sale, its
 * lines and its payments, sets the fixed captions and calls show for the bands wanted. While the
 * report prints, the beforePrint handlers fill the product and payment rows from lines_ and
 * payments_ by row index and add up the discounts in savings_. After the total has printed, the
 * savings band, which comes later, gets its row if there is anything to show. The classes at the
 * end vary the paper and the fitting.
 */
#include "reports/print/TFQRNR_GRAL.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/TCiaDao.h"
#include "core/data/tclientes.h"
#include "core/records/TDATA_GEN.h"
#include "finance/rules/TCTAXCOB.h"
#include "inventory/data/TALMACENDAO.h"
#include "platform/report/Report.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"
#include "sales/data/SaleLinesLoader.h"
#include "sales/data/SaleLoader.h"
#include "sales/data/TPREVENTADAO.h"
#include <QImage>
#include <algorithm>
#include <cmath>

using namespace PrintItems;

namespace {

const QString kMoney = "###,###,###.00";
const QString kCancelled = "C   A   N   C   E   L   A   D   O";
const QString kPagare =
    "Debo y pagare incondicionalmente a la orden de _____________________________ la cantidad total de este "
    "documento, valor de la mercancia recibida de confirmidad. De no ser cubierto oportunamente, causara interese "
    "moratorios de acuerdo a nuestras politicas.";

// A title on the left and its value beside it, on one line: a value too long for the paper is
// cut at its end.
rpt::Label* titled(rpt::Band& band, const QString& titleName, const QString& title, double titleWidth,
                   const QString& valueName, double width, double y = 1)
{
    // The value takes what the title leaves, less a gap of 2. With a title of 50 on a width of 200
    // it starts at 52 and is 148 wide, so it ends at the paper's edge.
    put(band, titleName, {0, y, titleWidth, 14}, title);
    rpt::Label* value = put(band, valueName, {titleWidth + 2, y, width - titleWidth - 2, 14});
    value->overflow = rpt::TextItem::Overflow::Cut;
    return value;
}

// A company name centred in bold, wrapped when it is wider than the paper; a name taller than
// one line takes the band with it.
void companyName(rpt::Band& band, const QString& name, double width)
{
    rpt::Label* l = put(band, name, {0, 1, width, 15}, {}, Qt::AlignHCenter);
    l->font = arial(8, true);
    l->wordWrap = true;
    // The name is only known after the layout is built, so it is measured as the band prints. The
    // label can grow but not shrink: a text 30 high gives a label of 30 and a band of 36, while
    // one line keeps the label at 15 and the band as built.
    band.beforePrint = [l](rpt::Band& b, bool&) {
        l->rect.setHeight(std::max(l->rect.height(), std::ceil(rpt::textHeight(l->caption, *l->font, l->rect.width()))));
        if (l->rect.height() > 15)
            b.height = l->rect.height() + 6;
    };
}

// A title line and under it a value that wraps; the fill fits its height to the text.
void titledBlock(rpt::Band& band, const QString& titleName, const QString& title, const QString& valueName,
                 double width)
{
    // The value starts at 15, below the title. PRINT_RPT passes the same 15 to SET_TAM_QRDB as
    // extra band height, so the two must change together.
    put(band, titleName, {0, 0, width, 14}, title);
    put(band, valueName, {0, 15, width, 16})->wordWrap = true;
}

// Gives the characters counted per line for a font size in points, fewer as the font grows: 40 up
// to 8 points, 34 at 10, and 23 from 14 up. A font sized in pixels reports -1 point and so gets
// 40.
int charsPerLine(int points)
{
    if (points <= 8)
        return 40;
    switch (points) {
    case 9:
        return 38;
    case 10:
        return 34;
    case 11:
        return 32;
    case 12:
        return 30;
    case 13:
        return 26;
    default:
        return 23;
    }
}

// Rounds up to whole lines: at 40 per line, 80 characters give 2, 81 give 3 and an empty text
// gives 0. perLine must be above zero, as it is the divisor.
int linesOf(qsizetype length, int perLine) { return int((length + perLine - 1) / perLine); }

}  // namespace

TFQRNR_GRAL::TFQRNR_GRAL() : TFQRNR_GRAL(Layout{}) {}

TFQRNR_GRAL::TFQRNR_GRAL(const Layout& layout) { build(layout); }

rpt::TextItem& TFQRNR_GRAL::label(const QString& name) const { return itemOf<rpt::TextItem>(QR_NR_GRAL(), name); }

rpt::Band& TFQRNR_GRAL::band(const QString& name) const { return bandOf(QR_NR_GRAL(), name); }

void TFQRNR_GRAL::build(const Layout& layout)
{
    rpt::Report& r = addReport("QR_NR_GRAL");
    r.page = rpt::PageSetup::custom(layout.widthMm, layout.lengthMm);
    r.page.setMargins(1.0);
    r.font = arial(8);
    r.namedPrinterOnly = true;
    // The totals are gathered while printing, so each run starts again from zero. Without this, a
    // second run of the same report would add the discounts twice and keep the savings row of the
    // first.
    r.beforePrint = [this](rpt::Report&) {
        savings_ = 0;
        static_cast<rpt::StringsBand&>(band("QRSBAHORRO")).items.clear();
    };
    // The width is read after the page size and margins are set, because the positions below are
    // worked out from it.
    const double w = r.contentWidth();
    auto strings = [&r](const char* name, double height) { return r.addStrings(name, height); };

    // The page header never prints; its exit folio is filled all the same.
    rpt::Band* ph = r.addPageHeader("PH", 18);
    ph->enabled = false;
    put(*ph, "QRLFOLSAL", {0, 1, w, 14}, {}, Qt::AlignHCenter);

    put(*strings("QRSBHEADER", 20), "QRLHEADER", {0, 2, w, 18}, {}, Qt::AlignHCenter)->font = arial(10);

    companyName(*strings("QRSBDATOS_IMP", 17), "QRLNOMFISCAL", w);

    strings("QRSBHEADER1", 101)->addImage("QRImageLOGO", {0, 5, w, 91});

    companyName(*strings("QRSBNOMCIA", 17), "QRLNOMCIA", w);

    titled(*strings("QRSBMAIL", 16), "QRLT_MAIL", "CORREO:", 50, "QRLMAIL", w);
    titled(*strings("QRSBTELEFONO", 16), "QRLT_TELEFONO", "TELEFONO(S):", 75, "QRLTELEFONO", w);
    titled(*strings("QRSBRFC", 16), "QRLT_RFC", "RFC:", 30, "QRLRFC", w);
    titledBlock(*strings("QRSBDOMFISCAL", 32), "QRLT_DOM_FISCAL", "DOMICILIO FISCAL:", "QRLDATOSCIA", w);
    titledBlock(*strings("QRSBREGIMEN", 32), "QRLT_REGIMEN", "REGIMEN:", "QRLREGIMEN", w);
    titledBlock(*strings("QRSBLUGAREXP", 32), "QRLT_LUGAREXP", "LUGAR EXPEDICION:", "QRLLUGAREXP", w);

    // The date and the folio print whole: each follows its title (see besideTitle).
    rpt::Band* folio = strings("QRSBFOLIOYFECHA", 34);
    // titled cuts long values, so the overflow is changed here for the two values that must not
    // lose characters.
    titled(*folio, "QRLT_FECHA_EXP", layout.dateTitle, 112, "QRLFECHA", w)->overflow = rpt::TextItem::Overflow::Run;
    titled(*folio, "QRLT_TICKET", "TICKET NO.", 112, "QRLFOL", w, 17)->overflow = rpt::TextItem::Overflow::Run;
    besideTitle("QRLT_FECHA_EXP", "QRLFECHA");
    besideTitle("QRLT_TICKET", "QRLFOL");

    rpt::Band* seller = strings("QRSBATENDIO", 16);
    titled(*seller, "QRLT_ATENDIO", "ATENDIO:", 55, "QRLATENDIO", w);
    // The labels are switched off rather than left out, because PRINT_RPT still looks them up by
    // name to style and fill them.
    if (!layout.sellerAndDiscount)
        for (const auto& item : seller->items())
            item->enabled = false;

    rpt::Band* pv = strings("QRSBPV", 16);
    put(*pv, "QRLPV", {0, 1, w * 0.45, 14})->overflow = rpt::TextItem::Overflow::Cut;
    // The caption takes the room it prints in, so the user's name never runs into it.
    const double userTitle = std::max(52.0, std::ceil(rpt::textWidth("USUARIO:", r.font)) + 2);
    put(*pv, "QRLT_USUARIO", {w * 0.46, 1, userTitle, 14}, "USUARIO:");
    // The value's width is what remains up to the right edge. On a width of 200 with a caption of
    // 52, the caption starts at 92, and the value runs from 148 for 52, ending at 200.
    put(*pv, "QRLUSER", {w * 0.46 + userTitle + 4, 1, w * 0.54 - userTitle - 4, 14})->overflow =
        rpt::TextItem::Overflow::Cut;

    titled(*strings("QRSB_CLIENTE", 16), "QRLT_CLIENTE", "CLIENTE:", 52, "QRLNOMBRE", w);

    rpt::Band* remarks = strings("QRSBOBSERV", 56);
    put(*remarks, "QRLT_OBSERVA", {0, 0, w, 14}, "OBSERVACIONES:");
    put(*remarks, "QRLOBSERV", {0, 15, w, 40})->wordWrap = true;

    strings("QRSBSEPARATOR", 6)->addShape("QRShapeSEP", {0, 3, w, 0}, rpt::Shape::Kind::HorizontalLine);

    // Columns of the line: quantity, unit, unit price, discount, amount. Without the discount
    // (the narrow roll) its room goes to the others, so every title prints whole.
    struct Column {
        const char* title;
        const char* titleName;
        const char* valueName;
        // Both are fractions of the paper's width. In the two tables below the last column ends at
        // exactly 1, as with 0.73 + 0.27, so the amounts end at the right edge.
        double x, width;
    };
    const Column withDiscount[] = {{"CANTIDAD", "QRLT_CANTIDAD", "QRLCANTIDAD", 0, 0.19},
                                   {"UNIDAD", "QRLT_UNIDAD", "QRLDESC_UNI", 0.20, 0.17},
                                   {"P.U.", "QRLT_PU", "QRLPRECIO", 0.37, 0.20},
                                   {"DESC", "QRLT_DESC", "QRLDESC", 0.58, 0.14},
                                   {"IMPORTE", "QRLT_IMPORTE", "QRLIMPORTE", 0.73, 0.27}};
    // DESC keeps its row here although its labels are disabled further down, since the print
    // handler still writes to QRLDESC. Both tables also need the same number of rows, or the
    // choice between them would no longer give an array to loop over.
    const Column withoutDiscount[] = {{"CANTIDAD", "QRLT_CANTIDAD", "QRLCANTIDAD", 0, 0.255},
                                      {"UNIDAD", "QRLT_UNIDAD", "QRLDESC_UNI", 0.265, 0.20},
                                      {"P.U.", "QRLT_PU", "QRLPRECIO", 0.47, 0.22},
                                      {"DESC", "QRLT_DESC", "QRLDESC", 0.58, 0.14},
                                      {"IMPORTE", "QRLT_IMPORTE", "QRLIMPORTE", 0.72, 0.28}};
    const auto& columns = layout.sellerAndDiscount ? withDiscount : withoutDiscount;
    rpt::Band* titles = strings("QRSB_TIT_ITEMS", 18);
    for (const Column& c : columns) {
        const bool amount = QString(c.titleName) == "QRLT_IMPORTE";
        // The position decides the alignment: P.U. starts at 0.37 or 0.47 and UNIDAD at 0.20 or
        // 0.265, so 0.37 divides text from figures in both tables. A figure moved left of it would
        // turn left-aligned, here and in the value row below.
        const bool numeric = c.x >= 0.37 && !amount;
        put(*titles, c.titleName, {c.x * w, 1, c.width * w, 14}, c.title,
            numeric || (amount && layout.amountTitleRight) ? Qt::AlignRight : Qt::AlignLeft)
            ->font = arial(7, true);
    }
    titles->addShape("QRShapeTIT", {0, 16, w, 0}, rpt::Shape::Kind::HorizontalLine);

    put(*strings("QRSBCANCELADO1", 26), "QRLCANCELADO1", {0, 2, w, 22}, kCancelled, Qt::AlignHCenter)->font = arial(14);

    // One item here is one line of the sale. The detail text is a child of this band and the
    // quantity row a child of the detail, so the three belong to the same line.
    auto* product = static_cast<rpt::StringsBand*>(strings("QRSBDET_TIT", 17));
    rpt::Label* name = put(*product, "QRLNOMBRE_PROD", {0, 0, w, 17});
    name->font = arial(10);
    name->wordWrap = true;
    product->beforePrint = [this, product](rpt::Band&, bool&) { QRSBDET_TITBeforePrint(product->index()); };

    rpt::Band* detail = product->addChild("QRSBDET", 16);
    put(*detail, "QRLDET_ITEM", {0, 0, w, 16})->wordWrap = true;

    // The unit is cut at its column; quantities and amounts print whole.
    rpt::Band* quantity = detail->addChild("QRSB_DET_CANTIDAD", 16);
    for (const Column& c : columns)
        put(*quantity, c.valueName, {c.x * w, 1, c.width * w, 14}, {}, c.x >= 0.37 ? Qt::AlignRight : Qt::AlignLeft);
    label("QRLDESC_UNI").overflow = rpt::TextItem::Overflow::Cut;
    // The quantity band has no row index of its own, so the handler takes it from the product band
    // at the top of the chain.
    quantity->beforePrint = [this, product](rpt::Band&, bool&) { QRSB_DET_CANTIDADBeforePrint(product->index()); };
    if (!layout.sellerAndDiscount) {
        label("QRLT_DESC").enabled = false;
        label("QRLDESC").enabled = false;
    }

    // The line's taxes: nothing fills this band, so it never prints.
    rpt::Band* taxes = quantity->addChild("QRSB_DET_IMPUESTOS", 30);
    taxes->enabled = false;
    put(*taxes, "QRLIVA_TIT", {0, 1, 40, 14}, "IVA %");
    put(*taxes, "QRLPORC_IVA", {42, 1, 40, 14});
    put(*taxes, "QRLIVASIGNOPESO", {84, 1, 10, 14}, "$");
    put(*taxes, "QRLIVA_IMPORTE", {96, 1, 60, 14});
    put(*taxes, "QRLTIT_IEPS", {0, 15, 40, 14}, "IEPS %");
    put(*taxes, "QRLPORC_IEPS", {42, 15, 40, 14});
    put(*taxes, "QRLIEPS_SIGNO", {84, 15, 10, 14}, "$");
    put(*taxes, "QRLIEPS_IMPORTE", {96, 15, 60, 14});
    taxes->addShape("QRShapeIMP", {0, 29, w, 0}, rpt::Shape::Kind::HorizontalLine);

    put(*strings("QRSBCANCELADO2", 26), "QRLCANCELADO2", {0, 2, w, 22}, kCancelled, Qt::AlignHCenter)->font = arial(14);

    // The amounts' column holds the largest total the ticket prints, whatever the paper.
    const double valueW = std::max(w * 0.4, std::ceil(rpt::textWidth("999,999,999.99", arial(12, true))) + 2);
    // Titles end 4 before this point and values run from it to the right edge, which keeps the
    // figures of the total, savings, payment and change bands in one column.
    const double valueX = w - valueW;
    rpt::Band* total = strings("QRSB_TOTAL", 50);
    put(*total, "QRLT_TOTAL", {0, 2, valueX - 4, 20}, "TOTAL $", Qt::AlignRight)->font = arial(12, true);
    put(*total, "QRLTOTAL", {valueX, 2, valueW, 20}, {}, Qt::AlignRight)->font = arial(12, true);
    put(*total, "QRLIMP_LETRA", {0, 24, w, 25})->wordWrap = true;
    // Both total bands use the same handler, but PRINT_RPT gives a row to only one of them, so the
    // savings row is added once.
    total->afterPrint = [this](rpt::Band&) { QRSB_TOTALAfterPrint(); };

    rpt::Band* breakdown = strings("QRSB_TOTAL_ID", 100);
    const std::tuple<const char*, const char*, const char*> rows[] = {
        {"QRLT_SUBTOTAL_ID", "SUBTOTAL $", "QRLSUBTOTAL_ID"},
        {"QRLT_IEPS_ID", "IEPS $", "QRLIEPS_ID"},
        {"QRLT_IVA_ID", "IVA $", "QRLIVA_ID"},
        {"QRLT_TOT_ID", "TOTAL $", "QRLTOT_ID"}};
    double y = 2;
    for (const auto& [titleName, title, valueName] : rows) {
        put(*breakdown, titleName, {0, y, valueX - 4, 16}, title, Qt::AlignRight)->font = arial(9, true);
        put(*breakdown, valueName, {valueX, y, valueW, 16}, {}, Qt::AlignRight)->font = arial(9, true);
        y += 17;
    }
    // The four rows start at 2, 19, 36 and 53, leaving y at 70. The amount in words then runs from
    // 72 to 97, inside the band's 100.
    put(*breakdown, "QRLIMP_LETRA_ID", {0, y + 2, w, 25})->wordWrap = true;
    breakdown->afterPrint = [this](rpt::Band&) { QRSB_TOTALAfterPrint(); };

    rpt::Band* savings = strings("QRSBAHORRO", 16);
    put(*savings, "QRLT_AHORRO", {0, 1, valueX - 4, 14}, "TOTAL AHORRO:  $", Qt::AlignRight);
    put(*savings, "QRLTOTAHORRO", {valueX, 1, valueW, 14}, {}, Qt::AlignRight);

    put(*strings("QRSBT_FP", 16), "QRLT_FORMAPAGO", {0, 1, w, 14}, "FORMA DE PAGO:");
    auto* payment = static_cast<rpt::StringsBand*>(strings("QRSB_FORMAPAGO", 16));
    put(*payment, "QRLT_FP", {0, 1, valueX - 4, 14}, {}, Qt::AlignRight)->overflow = rpt::TextItem::Overflow::Cut;
    put(*payment, "QRLFP", {valueX, 1, valueW, 14}, {}, Qt::AlignRight);
    payment->beforePrint = [this, payment](rpt::Band&, bool&) { QRSB_FORMAPAGOBeforePrint(payment->index()); };

    rpt::Band* change = strings("QRSB_CAMBIO", 50);
    // The last entry is the starting caption. RESTA keeps "0.0" unless PRINT_RPT finds a credit
    // sale and writes the balance over it.
    const std::tuple<const char*, const char*, const char*, const char*> changeRows[] = {
        {"QRLT_RECIBO", "RECIBO:", "QRLRECIBO", ""},
        {"QRLT_CAMBIO", "CAMBIO:", "QRLCAMBIO", ""},
        {"QRLT_RESTA", "RESTA:", "QRLRESTA", "0.0"}};
    y = 1;
    for (const auto& [titleName, title, valueName, caption] : changeRows) {
        put(*change, titleName, {0, y, valueX - 4, 14}, title, Qt::AlignRight);
        put(*change, valueName, {valueX, y, valueW, 14}, caption, Qt::AlignRight);
        y += 16;
    }

    const QFont pagareFont = arial(11);
    // The text is fixed, so its height can be measured now, with the same font and width the label
    // gets below. A change to either must reach both places.
    const double pagareHeight = std::ceil(rpt::textHeight(kPagare, pagareFont, w));
    rpt::Label* pagare =
        put(*strings("QRSBPagare", pagareHeight + 4), "QRLPagare", {0, 2, w, pagareHeight}, kPagare, Qt::AlignHCenter);
    pagare->font = pagareFont;
    pagare->wordWrap = true;

    titled(*strings("QRSB_NUM_ITEMS", 16), "QRLT_NUM_ITEMS", "NUMERO DE PRODUCTOS:", 125, "QRLNUM_ITEMS", w);

    rpt::Band* foot = strings("QRSBPAGEFOOT", 32);
    foot->addShape("QRShapeFOOT", {0, 2, w, 0}, rpt::Shape::Kind::HorizontalLine);
    rpt::Label* message = put(*foot, "QRLMSG_PAGEFOOT", {0, 15, w, 16}, {}, Qt::AlignHCenter);
    message->font = arial(10);
    message->wordWrap = true;
}

// Narrows the title to its own text and gives the value the rest of the line. A caption measuring
// 60.3 gets a width of 63, so with the title at 0 the value starts at 65 and ends at the paper's
// edge. It measures the caption of the moment, so call it again whenever the title's text or font
// changes.
void TFQRNR_GRAL::besideTitle(const QString& titleName, const QString& valueName)
{
    rpt::TextItem& title = label(titleName);
    rpt::TextItem& value = label(valueName);
    const auto& caption = static_cast<rpt::Label&>(title).caption;
    title.rect.setWidth(std::ceil(rpt::textWidth(caption, QR_NR_GRAL().fontOf(title))) + 2);
    value.rect.setLeft(title.rect.right() + 2);
    value.rect.setRight(QR_NR_GRAL().contentWidth());
}

// Applies the user's settings for one label, read under its name followed by .FONT, .SIZE and
// .HEIGHT. A missing or empty setting leaves that property as designed, and a name the report
// doesn't have is ignored.
void TFQRNR_GRAL::SET_PROPERTIES_QRLABEL(const QString& name, const TMapString& settings)
{
    auto* item = QR_NR_GRAL().find<rpt::TextItem>(name);
    if (!item)
        return;
    // Starting from the font in effect, which may come from the report, lets a setting for the
    // family alone keep the size, and the reverse.
    QFont font = QR_NR_GRAL().fontOf(*item);
    const QString family = TMANAGER_LIST::FIND_IN_LIST(settings, name + ".FONT");
    if (!family.isEmpty()) {
        font.setFamily(family);
        item->font = font;
    }
    const QString size = TMANAGER_LIST::FIND_IN_LIST(settings, name + ".SIZE");
    if (!size.isEmpty()) {
        const auto points = sysfmt::toInt(size.trimmed());
        // A size that is not a positive whole number ends the work here: a family already applied
        // stays, and the height setting is not read.
        if (!points || *points <= 0)
            return;
        font.setPointSize(*points);
        item->font = font;
    }
    const QString height = TMANAGER_LIST::FIND_IN_LIST(settings, name + ".HEIGHT");
    if (!height.isEmpty()) {
        const auto pixels = sysfmt::toInt(height.trimmed());
        if (!pixels)
            return;
        // Labels that SET_TAM_QRDB sizes afterwards lose this height again, because it sets its
        // own from the text.
        item->rect.setHeight(*pixels);
    }
}

// Sizes a label and its band to a text, taking the larger of a count by characters and the real
// wrapping. At 8 points, 100 characters count as 3 lines; if they wrap into 4 with a line height
// of 16, the label becomes 64 high and the band, with 15 extra, 80. An empty text gives a label of
// 0 and a band of 16, which leaves room for the title. Style the label first, since its font is
// read here.
void TFQRNR_GRAL::SET_TAM_QRDB(const QString& text, int perLine, double extraBandHeight, double lineHeight,
                               rpt::TextItem& label, rpt::Band& band) const
{
    const QFont font = QR_NR_GRAL().fontOf(label);
    if (perLine == 0)
        perLine = charsPerLine(font.pointSize());
    // Lines by characters, or more where the paper is too narrow for that many (the 55 mm roll):
    // the text wraps in its whole height, never losing its last words.
    const int wrapped = text.isEmpty() ? 0 : int(rpt::wrapText(text, font, label.rect.width()).size());
    const double height = std::max(linesOf(text.size(), perLine), wrapped) * lineHeight;
    label.rect.setHeight(height);
    band.height = extraBandHeight + height + 1;
}

// Needs settings_, which PRINT_RPT sets before its first call.
void TFQRNR_GRAL::styleAll(const QStringList& names)
{
    for (const QString& name : names)
        SET_PROPERTIES_QRLABEL(name, *settings_);
}

// Adds one printing to each band named. It appends to what is there, so naming a band twice prints
// it twice, which is how the product and payment rows are made. The cast is unchecked: only bands
// made by addStrings may be named.
void TFQRNR_GRAL::show(const QStringList& bands)
{
    for (const QString& name : bands)
        static_cast<rpt::StringsBand&>(band(name)).items.append(QString());
}

void TFQRNR_GRAL::PRINT_RPT(TDATA_GEN& DATOS)
{
    settings_ = &printrun::settingsOf(DATOS);
    const TMapString& s = *settings_;
    TCON_DB& conn = printrun::connectionOf(DATOS);
    auto flag = [&s](const char* key) { return TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(s, key); };
    auto setText = [this](const QString& name, const QString& text) {
        static_cast<rpt::Label&>(label(name)).caption = text;
    };
    rpt::Report& r = QR_NR_GRAL();

    r.printerName = DATOS.PRINT2;
    savings_ = 0;
    if (DATOS.TIPO_DOC == 8) {
        setText("QRLT_TICKET", "CONSIGNACION NO. ");
        // The new title has a different width from "TICKET NO.", so the folio must be placed again
        // beside it.
        besideTitle("QRLT_TICKET", "QRLFOL");
    }
    DESGLOSAR_IMPUESTOS = flag("DESGLOSAR_IMPUESTOS_VENTA");

    const TVENTAGRAL sale = SaleLoader::LOAD_VENTA_GRAL(DATOS.SERIE, DATOS.FOL, DATOS.TIPO_DOC, DATOS.VCIA, conn);

    // Without a customer record the CLIENTE line gets no row and is left off the ticket.
    if (const auto customer = tclientes(conn, DATOS.USUARIO).GET_PROD_DATOS_CLI(DATOS.VCIA, sale.VCLIENTE)) {
        styleAll({"QRLNOMBRE", "QRLT_CLIENTE"});
        setText("QRLNOMBRE", customer->value("NOMBRE"));
        show({"QRSB_CLIENTE"});
    }
    setText("QRLFOLSAL", QString::number(sale.VFOL_SAL));

    // The rows are counted from this list and the print handlers read it again by index, so it
    // must not change between here and the end of printing.
    lines_ =
        SaleLinesLoader::LOAD_DETAIL_VENTA_OL(DATOS.FOL, DATOS.TIPO_DOC, DATOS.VCIA, 0, DATOS.ALM, DATOS.SERIE, conn);
    for (qsizetype i = 0; i < lines_.size(); ++i)
        show({"QRSBDET_TIT"});

    styleAll({"QRLHEADER"});
    setText("QRLHEADER", QString::number(sale.VFOL_SAL));
    show({"QRSBHEADER", "QRSB_TIT_ITEMS", "QRSBSEPARATOR", "QRSBFOLIOYFECHA", "QRSBPV", "QRSBPAGEFOOT"});

    hideDiscounts_ = flag("HIDE_DESCUENTOS_TICKET");

    if (!flag("HIDEN_TICKET_LOGO")) {
        QImage logo;
        TCiaDao(conn).GET_PROD_DATOS_CIA(DATOS.VCIA, &logo);
        show({"QRSBHEADER1"});
        auto* image = r.find<rpt::Image>("QRImageLOGO");
        image->stretch = flag("LOGO_IMAGE.STRETCH");
        // Text that is not a number reads as 0, which keeps the designed logo and band heights.
        const int logoHeight = TMANAGER_LIST::FIND_IN_LIST(s, "LOGO_IMAGE.HEIGHT").toInt();
        if (logoHeight > 0) {
            image->rect.setHeight(logoHeight);
            band("QRSBHEADER1").height = logoHeight + 1;
        }
        image->picture = logo;
    }
    if (!flag("HIDEN_TICKET_RFC")) {
        styleAll({"QRLRFC", "QRLT_RFC"});
        show({"QRSBRFC"});
        setText("QRLRFC", TMANAGER_LIST::FIND_IN_LIST(s, "RFC_CIA", true));
    }
    if (!flag("HIDEN_TICKET_NOMCIA")) {
        styleAll({"QRLNOMCIA"});
        show({"QRSBNOMCIA"});
        setText("QRLNOMCIA", TMANAGER_LIST::FIND_IN_LIST(s, "NOM_SYS", true));
    }
    if (!flag("HIDEN_TICKET_NOMFISCAL")) {
        styleAll({"QRLNOMFISCAL"});
        show({"QRSBDATOS_IMP"});
        setText("QRLNOMFISCAL", TMANAGER_LIST::FIND_IN_LIST(s, "NOMBRE", true));
    }
    if (flag("SHOW_TICKET_MAIL")) {
        styleAll({"QRLMAIL"});
        show({"QRSBMAIL"});
        setText("QRLMAIL", TMANAGER_LIST::FIND_IN_LIST(s, "MAIL_CIA"));
    }
    if (flag("SHOW_TICKET_PHONE")) {
        styleAll({"QRLTELEFONO"});
        show({"QRSBTELEFONO"});
        setText("QRLTELEFONO", TMANAGER_LIST::FIND_IN_LIST(s, "TEL_CIA"));
    }
    // Styling comes before sizing, because the line count depends on the font the settings may
    // have changed. The 15 is the title's line and 16 the height of one line of text.
    auto block = [&](const QString& labelName, const QString& titleName, const QString& bandName, const QString& text) {
        styleAll({labelName, titleName});
        show({bandName});
        setText(labelName, text);
        SET_TAM_QRDB(text, 0, 15, 16, label(labelName), band(bandName));
    };
    if (!flag("HIDEN_TICKET_DOM_FISCAL"))
        block("QRLDATOSCIA", "QRLT_DOM_FISCAL", "QRSBDOMFISCAL", TMANAGER_LIST::FIND_IN_LIST(s, "DOM_FISCAL"));
    if (!flag("HIDEN_TICKET_REGIMEN"))
        block("QRLREGIMEN", "QRLT_REGIMEN", "QRSBREGIMEN", TMANAGER_LIST::FIND_IN_LIST(s, "REGIMEN_FISCAL"));
    if (!flag("HIDEN_TICKET_LUGAR_EXPEDICION")) {
        const QString address = TALMACENDAO(conn).CAD_DIRECCION(DATOS.VCIA);
        if (!address.isEmpty())
            block("QRLLUGAREXP", "QRLT_LUGAREXP", "QRSBLUGAREXP", address);
    }
    if (!flag("SHOW_ATENDIO")) {
        setText("QRLATENDIO", QString());
        if (const auto preventa = TPREVENTADAO::ofSale(sale, conn)) {
            styleAll({"QRLATENDIO"});
            setText("QRLATENDIO", preventa->USUARIO);
        }
        styleAll({"QRLT_ATENDIO"});
        show({"QRSBATENDIO"});
    }
    if (!sale.VOBSERV.isEmpty()) {
        styleAll({"QRLT_OBSERVA", "QRLOBSERV"});
        show({"QRSBOBSERV"});
        setText("QRLOBSERV", sale.VOBSERV);
    }
    // A sale with status 5 carries the cancelled text twice, above and below its product lines.
    if (sale.VSTATUS == 5)
        show({"QRSBCANCELADO1", "QRSBCANCELADO2"});

    double paid = 0;
    payments_.clear();
    if (!flag("HIDEN_TICKET_FORMA_PAGOS")) {
        payments_ = TCTAXCOB(conn, DATOS.VCIA)
                        .GET_ONLY_PAGOSXFECHA(DATOS.TIPO_DOC, DATOS.FOL, DATOS.ALM, DATOS.SERIE, sale.VFEHAMOV);
        show({"QRSBT_FP"});
        for (const TMapString& row : payments_) {
            show({"QRSB_FORMAPAGO"});
            // The sum is needed below for the balance of a credit sale: with a total of 500 and
            // payments of 200 and 100, RESTA reads 200.00.
            paid += TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(row, "IMPORTE", true);
        }
        styleAll({"QRLT_FP", "QRLFP"});
    }
    if (!flag("HIDEN_TICKET_CAMBIO")) {
        show({"QRSB_CAMBIO"});
        styleAll({"QRLT_RECIBO", "QRLT_CAMBIO", "QRLRECIBO", "QRLCAMBIO"});
        setText("QRLRECIBO", formatFloat(kMoney, sale.VRECIBO));
        setText("QRLCAMBIO", formatFloat(kMoney, sale.VCAMBIO));
    }
    // This condition governs both the promissory note and the balance. The balance sits in the
    // change band, so it is seen only when that band has a row too.
    if (sale.VID_CRED_O_CONTADO == 1) {
        show({"QRSBPagare"});
        setText("QRLRESTA", formatFloat(kMoney, sale.vtotal - paid));
    }
    // The setting reaches only the plain total; the amount in words under the broken-down total
    // has its own label and isn't affected.
    label("QRLIMP_LETRA").enabled = flag("SHOW_TICKET_IMPORTELETRA");
    styleAll({"QRLFECHA", "QRLFOL", "QRLNOMBRE_PROD", "QRLDET_ITEM", "QRLCANTIDAD", "QRLDESC_UNI", "QRLPRECIO",
              "QRLIMPORTE", "QRLMSG_PAGEFOOT", "QRLTOTAL"});
    if (flag("SHOW_TICKET_NUM_ITEMS")) {
        show({"QRSB_NUM_ITEMS"});
        styleAll({"QRLT_NUM_ITEMS", "QRLNUM_ITEMS"});
        // This counts the lines of the sale, not the units: one line with a quantity of 3 counts
        // as 1.
        setText("QRLNUM_ITEMS", QString::number(lines_.size()));
    }
    const QString message = TMANAGER_LIST::FIND_IN_LIST(s, "MSG_TICKET_PAGEFOOT");
    setText("QRLMSG_PAGEFOOT", message);
    // This must follow the styling above, which may change the message's font. An empty message
    // shrinks the band to 16, leaving the rule at its top.
    SET_TAM_QRDB(message, 0, 15, 16, label("QRLMSG_PAGEFOOT"), band("QRSBPAGEFOOT"));

    setText("QRLFECHA", sysfmt::fromDateTime(sale.VFEHAMOV));
    setText("QRLFOL", QString::number(sale.vfolio));
    setText("QRLUSER", sale.VUSUARIO);
    setText("QRLPV", sale.VPUNTO_VENTA);

    bool isNumber = false;
    const int copies = TMANAGER_LIST::FIND_IN_LIST(s, "NUM_IMPRESIONES").trimmed().toInt(&isNumber);
    // Only a positive whole number changes the copies; an empty or unreadable setting keeps the
    // report's own count.
    if (isNumber && copies > 0)
        r.copies = copies;

    // The words follow the total as printed: rounded to cents and written with two decimals,
    // so 10.999 reads as eleven with 00/100 like the "11.00" above it, and a total of millions
    // keeps its cents (a longer text of the double would read 1234567.89 as ...88999).
    const QString words =
        TFFunctions::cantidad_letra(QString::number(roundHalfAwayFromZero(sale.vtotal, 2), 'f', 2), " pesos", "M.N.");
    // Just one of the two total bands gets a row. Both print the sale's stored total, not a sum of
    // the lines.
    if (DESGLOSAR_IMPUESTOS) {
        setText("QRLTOT_ID", formatFloat(kMoney, sale.vtotal));
        setText("QRLIMP_LETRA_ID", words);
        show({"QRSB_TOTAL_ID"});
        CONFIGURAR_TOTAL_CON_IMPUESTOS_DESGLOSADOS();
    } else {
        setText("QRLTOTAL", formatFloat(kMoney, sale.vtotal));
        setText("QRLIMP_LETRA", words);
        show({"QRSB_TOTAL"});
    }
}

// Adds up the per-unit subtotal, IEPS and IVA of the lines, each times its quantity: 2 units with
// 50, 4 and 8.64 add 100, 8 and 17.28. The sums are formatted only at the end, so no line is
// rounded by itself. lines_ must be loaded first.
void TFQRNR_GRAL::CONFIGURAR_TOTAL_CON_IMPUESTOS_DESGLOSADOS()
{
    double subtotal = 0, ieps = 0, iva = 0;
    for (const TVENTADETAILBEAN& line : lines_) {
        subtotal += line.VSUBTOTAL_ITEM * line.vcantidad;
        ieps += line.VPRECIOIEPS * line.vcantidad;
        iva += line.VIVA * line.vcantidad;
    }
    static_cast<rpt::Label&>(label("QRLSUBTOTAL_ID")).caption = formatFloat(kMoney, subtotal);
    static_cast<rpt::Label&>(label("QRLIEPS_ID")).caption = formatFloat(kMoney, ieps);
    static_cast<rpt::Label&>(label("QRLIVA_ID")).caption = formatFloat(kMoney, iva);
}

// Fits the name by lines of 17 with no title above it. At the designed 10 points, 50 characters
// count as 2 lines of 34, so if they wrap into no more, the label is 34 high and the band 35.
void TFQRNR_GRAL::fitProductName(const TVENTADETAILBEAN& line)
{
    SET_TAM_QRDB(line.VDESC_PROD, 0, 0, 17, label("QRLNOMBRE_PROD"), band("QRSBDET_TIT"));
}

// Fills the name and the detail text of one line. It also sizes the detail band, so it has to run
// before that child band prints.
void TFQRNR_GRAL::QRSBDET_TITBeforePrint(int index)
{
    const TVENTADETAILBEAN& line = lines_.at(index);
    auto& name = static_cast<rpt::Label&>(label("QRLNOMBRE_PROD"));
    name.caption = line.VDESC_PROD;
    fitProductName(line);

    rpt::Band& detail = band("QRSBDET");
    auto& text = static_cast<rpt::Label&>(label("QRLDET_ITEM"));
    detail.enabled = true;
    if (line.VDETALLE_PROD.isEmpty()) {
        // With no detail text the band shrinks to nothing but stays enabled, because the quantity
        // row is its child. The caption is cleared so the previous line's text doesn't remain.
        detail.height = 0;
        text.caption.clear();
        return;
    }
    // Counts 27 characters to a row and keeps the result between 1 and 7: 60 characters give 3
    // rows, 48 high, and 300 would give 12 but stop at 7. With fitDetail_ off it is one row
    // whatever the length.
    const int rows = fitDetail_ ? std::clamp(linesOf(line.VDETALLE_PROD.trimmed().size(), 27), 1, 7) : 1;
    detail.height = 16 * rows;
    text.rect.setHeight(16 * rows);
    text.caption = "[" + line.VDETALLE_PROD + "]";
}

// Writes the figures of one line and adds its discount to the savings. For 3 units at 90 after a
// discount of 10, the ticket shows a price of 100.00, a discount of 10.0 and an amount of 270.00,
// and savings_ grows by 30. With discounts hidden the price reads 90.00, the discount 0.0, and the
// savings stay at zero, so no savings band appears.
void TFQRNR_GRAL::QRSB_DET_CANTIDADBeforePrint(int index)
{
    const TVENTADETAILBEAN& line = lines_.at(index);
    auto setText = [this](const char* name, const QString& text) {
        static_cast<rpt::Label&>(label(name)).caption = text;
    };
    setText("QRLCANTIDAD", formatFloat("###,###,###.000", line.vcantidad));
    setText("QRLDESC_UNI", line.VDESC_UNIDAD);
    setText("QRLIMPORTE", formatFloat(kMoney, line.vPRECIOMIVA * line.vcantidad));
    if (hideDiscounts_) {
        setText("QRLPRECIO", formatFloat(kMoney, line.vPRECIOMIVA));
        setText("QRLDESC", "0.0");
        savings_ = 0;
    } else {
        setText("QRLPRECIO", formatFloat(kMoney, line.vPRECIOMIVA + line.VIMPORTE_DESC));
        setText("QRLDESC", formatFloat("###,###,###.0", line.VIMPORTE_DESC));
        savings_ += line.VIMPORTE_DESC * line.vcantidad;
    }
}

// The index is the payment's place in payments_, since PRINT_RPT added one row for each entry.
void TFQRNR_GRAL::QRSB_FORMAPAGOBeforePrint(int index)
{
    const TMapString& row = payments_.at(index);
    static_cast<rpt::Label&>(label("QRLFP")).caption =
        formatFloat(kMoney, TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(row, "IMPORTE", true));
    static_cast<rpt::Label&>(label("QRLT_FP")).caption = TMANAGER_LIST::FIND_IN_LIST(row, "PAGO", true);
}

// Runs once the total has printed, when the product lines have already added their discounts. The
// savings band is laid out after the totals, so a row added now is still in time to print; with no
// savings it gets none.
void TFQRNR_GRAL::QRSB_TOTALAfterPrint()
{
    if (savings_ <= 0)
        return;
    static_cast<rpt::StringsBand&>(band("QRSBAHORRO")).items.append(QString());
    static_cast<rpt::Label&>(label("QRLTOTAHORRO")).caption = formatFloat(kMoney, savings_);
}

// fitDetail_ is off for this paper, so a product's detail text gets a single row of 16, however
// long it is.
TFQR_TICKET_SUPER::TFQR_TICKET_SUPER() : TFQRNR_GRAL(Layout{75.41, 279.40}) { fitDetail_ = false; }

// Measures a text wrapped at vWidth in the product name's current font, settings included, and
// rounds up so that the last line isn't clipped.
int TFQR_TICKET_SUPER::get_height_from_cad(const QString& vcad, double vWidth) const
{
    return int(std::ceil(rpt::textHeight(vcad, QR_NR_GRAL().fontOf(label("QRLNOMBRE_PROD")), vWidth)));
}

// Sizes the name by its measured height instead of by a count of characters. Below 20 it gets 20;
// from 20 up it gets 40 more than measured, so 16 becomes 20 and 34 becomes 74. Label and band
// take the same height.
void TFQR_TICKET_SUPER::fitProductName(const TVENTADETAILBEAN& line)
{
    rpt::TextItem& name = label("QRLNOMBRE_PROD");
    const int h = get_height_from_cad(line.VDESC_PROD, name.rect.width());
    const double height = h < 20 ? 20 : h + 40;
    name.rect.setHeight(height);
    band("QRSBDET_TIT").height = height;
}

// Columns are fractions of the paper's width, so a wider roll needs no tables of its own.
TFQR_TICKET_SUPER5::TFQR_TICKET_SUPER5() : TFQRNR_GRAL(Layout{81.49, 277.28, true}) {}

// On this narrow roll the seller's labels and the DESC column are off, and the remaining columns
// take the wider shares. The shorter date title leaves more of the line to the date, since
// besideTitle measures it.
TFQR_TICKET_SUPER6::TFQR_TICKET_SUPER6() : TFQRNR_GRAL(Layout{55.30, 268.82, false, false, "FECHA EXP:"}) {}
