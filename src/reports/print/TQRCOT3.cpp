/*
 * Builds the layout of a quotation at construction, for letter or roll paper, and later fills it
 * with one quotation's data. Items get their names while the layout is built and are found again
 * by those names, so both sides must agree on the strings. PRINT_COT fills the heading, loads the
 * lines into lines_ and decides which amounts show, so it has to run before the report is output.
 * The report then reads the lines through source_ and calls the hooks set in build(), which clear
 * the running totals, add each line and write the sums at the end.
 */
#include "reports/print/TQRCOT3.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/data/TCiaDao.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "inventory/data/TALMACENDAO.h"
#include "platform/base/AppError.h"
#include "platform/report/Report.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"
#include "sales/data/TCOTDAO.h"
#include <cmath>

using namespace PrintItems;

namespace {

const QString kMoney = "###,###,###.00";

// Where a column of the lines prints, on the band's width; a width of 0 leaves it out.
struct Columns {
    double productX, productW, quantityX, quantityW, descX, descW, unitX, unitW, priceX, priceW, amountX, amountW;
};
// On letter each column starts a few units after the previous one ends: the quantity ends at 84 +
// 70 = 154 and the description starts at 160. The roll gives the product key no width and puts the
// quantity at 0 in its place.
constexpr Columns kLetterColumns{0, 80, 84, 70, 160, 300, 464, 70, 538, 95, 637, 100};
constexpr Columns kRollColumns{0, 0, 0, 38, 42, 110, 154, 36, 192, 42, 236, 44};

}  // namespace

TQRCOT3::TQRCOT3() : TQRCOT3(Paper::Letter, "TQRCOT3") {}

// className also keys the hide switch read in PRINT_COT, so the letter and roll printouts are
// configured apart. The detail band is given the address of source_ and the hooks capture this, so
// the object must outlive any use of its report.
TQRCOT3::TQRCOT3(Paper paper, const QString& className) : paper_(paper), className_(className) { build(); }

void TQRCOT3::build()
{
    const bool roll = paper_ == Paper::Roll;
    rpt::Report& r = addReport("QRCOTIZACION");
    r.title = "COTIZACION";
    if (roll) {
        r.page = rpt::PageSetup::custom(80, 200);
        r.page.setMargins(3);
        r.font = arial(7);
    } else {
        r.page = rpt::PageSetup::letter();
        r.font = arial(8);
    }
    const double width = r.contentWidth();
    const Columns& c = roll ? kRollColumns : kLetterColumns;

    rpt::Band* title = r.addTitle("TITULO", roll ? 168 : 164);
    buildHeading(*title, width);

    rpt::Band* heads = title->addChild("COLUMNAS", 18);
    const QList<std::tuple<const char*, const char*, double, double, Qt::Alignment>> headings{
        {"QRLHPRODUCTO", "PRODUCTO", c.productX, c.productW, Qt::AlignLeft},
        {"QRLHCANTIDAD", "CANTIDAD", c.quantityX, c.quantityW, Qt::AlignRight},
        {"QRLHDESCRIPCION", "DESCRIPCION", c.descX, c.descW, Qt::AlignLeft},
        {"QRLHUNIDAD", "UNIDAD", c.unitX, c.unitW, Qt::AlignLeft},
        {"QRLHPRECIO", roll ? "PRECIO" : "PRECIO UNITARIO", c.priceX, c.priceW, Qt::AlignRight},
        {"QRLHIMPORTE", "IMPORTE", c.amountX, c.amountW, Qt::AlignRight}};
    // A width of 0 skips the heading here and a matching check skips the data field below, so the
    // roll has neither QRLHPRODUCTO nor QRDBPRODUCTO to look up.
    for (const auto& [name, caption, x, w, alignment] : headings)
        if (w > 0)
            put(*heads, name, {x, 2, w, 14}, caption, alignment)->font = arial(roll ? 7 : 8, true);
    heads->addShape("QRSHCOLUMNAS", {0, 16, width, 0}, rpt::Shape::Kind::HorizontalLine);

    rpt::DetailBand* detail = r.addDetail("DETALLE", 15, &source_);
    if (c.productW > 0)
        detail->addDataField("QRDBPRODUCTO", {c.productX, 0, c.productW, 14}, &source_, "PRODUCTO");
    detail->addDataField("QRDBCANTIDAD", {c.quantityX, 0, c.quantityW, 14}, &source_, "CANTIDAD", "###,###.00")
        ->alignment = Qt::AlignRight;
    rpt::DataField* desc = detail->addDataField("QRDBDESCRIPCION", {c.descX, 0, c.descW, 14}, &source_, "NOMBREYDESC");
    desc->wordWrap = true;
    detail->addDataField("QRDBUNIDAD", {c.unitX, 0, c.unitW, 14}, &source_, "DES_UNIDAD");
    detail->addDataField("QRDBPRECIO", {c.priceX, 0, c.priceW, 14}, &source_, "PRECIOV_CD", kMoney)->alignment =
        Qt::AlignRight;
    detail->addDataField("QRDBIMPORTE", {c.amountX, 0, c.amountW, 14}, &source_, "TOTAL", kMoney)->alignment =
        Qt::AlignRight;
    // Only letter lines grow with their description. Roll lines stay at 15 because PRINT_COT
    // multiplies that fixed height by the number of lines to size the paper.
    if (!roll)
        detail->beforePrint = [this](rpt::Band& band, bool&) { fitLine(band); };
    detail->afterPrint = [this](rpt::Band&) { addLineAmounts(); };

    rpt::Band* summary = r.addSummary("RESUMEN", 130);
    const double valueW = roll ? 80 : 110;
    const double valueX = width - valueW;
    const double captionX = valueX - (roll ? 70 : 100);
    for (const auto& [name, caption, y] :
         {std::tuple{"QRLSUBTOTAL", "SUBTOTAL $", 4.0}, {"QRLIVA", "IVA $", 20.0}, {"QRLTOTAL", "TOTAL $", 36.0}}) {
        put(*summary, name, {captionX, y, valueX - captionX - 4, 14}, caption, Qt::AlignRight)->font =
            arial(roll ? 7 : 8, true);
        put(*summary, QString(name) + "V", {valueX, y, valueW, 14}, {}, Qt::AlignRight);
    }
    // On letter this text can share the height of the TOTAL row, whose caption and value stay on
    // the right. The roll is too narrow for that, so it goes at 54, just under the row's end at
    // 50.
    put(*summary, "QRLINCLUYEIVA", {0, roll ? 54.0 : 36.0, roll ? width : 300, 14}, "LOS PRECIOS INCLUYEN IVA");
    summary->addMemo("QRMLETRA", {0, roll ? 68.0 : 56.0, roll ? width : 500, 28});
    rpt::Memo* notice = summary->addMemo("QRMAVISO", {0, roll ? 98.0 : 86.0, width, 14});
    notice->lines = QStringList{"***PRECIOS SUJETOS A CAMBIOS SIN PREVIO AVISO ***"};
    notice->alignment = Qt::AlignHCenter;
    if (!roll) {
        summary->addShape("QRSHFIRMA", {width / 2 - 100, 112, 200, 0}, rpt::Shape::Kind::HorizontalLine);
        put(*summary, "QRLFIRMA", {width / 2 - 100, 114, 200, 14}, "NOMBRE Y FIRMA", Qt::AlignHCenter);
    }

    rpt::Band* footer = r.addPageFooter("PIE", 16);
    rpt::SysData* page = footer->addSysData("QRSPAGINA", {width - 120, 2, 120, 14}, rpt::SysData::Kind::PageNumber);
    page->prefix = "PAGINA ";
    page->alignment = Qt::AlignRight;

    // The sums restart with each run of the report, so a preview followed by a print from the same
    // object doesn't add the lines twice.
    r.beforePrint = [this](rpt::Report&) { subtotal_ = total_ = 0; };
    summary->beforePrint = [this](rpt::Band&, bool&) { fillSummary(); };
}

// Both papers must create the items that PRINT_COT fills without a paper check, such as QRILOGO,
// QRMDIRECCION and QRLFECHA. The customer is a label on letter and a memo on the roll, and GET_CLI
// handles both. Any other item that exists on one paper only needs a check on paper_ where it is
// filled.
void TQRCOT3::buildHeading(rpt::Band& title, double width)
{
    if (paper_ == Paper::Roll) {
        title.addImage("QRILOGO", {width / 2 - 40, 0, 80, 40})->stretch = true;
        put(title, "QRLNOMSYS", {0, 42, width, 16}, {}, Qt::AlignHCenter)->font = arial(9, true);
        rpt::Memo* address = title.addMemo("QRMDIRECCION", {0, 60, width, 24});
        address->alignment = Qt::AlignHCenter;
        put(title, "QRLMAIL", {0, 84, width, 12}, {}, Qt::AlignHCenter);
        put(title, "QRLTELEFONOS", {0, 96, width, 12}, {}, Qt::AlignHCenter);
        put(title, "QRLCOTIZACION", {0, 112, width, 14}, {}, Qt::AlignHCenter)->font = arial(8, true);
        put(title, "QRLFECHA", {0, 126, width, 12});
        title.addMemo("QRMCLIENTE", {0, 140, width, 24});
        return;
    }
    title.addImage("QRILOGO", {0, 0, 110, 70})->stretch = true;
    put(title, "QRLNOMSYS", {120, 0, 470, 20})->font = arial(12, true);
    put(title, "QRLRAZONSOCIAL", {120, 22, 470, 14});
    put(title, "QRLRFC", {120, 36, 470, 14});
    title.addMemo("QRMDIRECCION", {120, 50, 470, 28});
    put(title, "QRLMAIL", {120, 80, 240, 14});
    put(title, "QRLTELEFONOS", {360, 80, 230, 14});
    put(title, "QRLCOTIZACION", {width - 150, 0, 150, 20}, {}, Qt::AlignRight)->font = arial(12, true);
    put(title, "QRLFECHA", {width - 150, 24, 150, 14}, {}, Qt::AlignRight);
    put(title, "QRLCLIENTE", {0, 102, width, 14})->font = arial(8, true);
    put(title, "QRLFORMAPAGO", {0, 118, width, 14});
    title.addMemo("QRMOBSERVACIONES", {0, 134, width, 28});
}

void TQRCOT3::PRINT_RPT(TDATA_GEN& DATOS) { PRINT_COT(DATOS, DATOS.B_BOOLEAN); }

void TQRCOT3::PRINT_COT(TDATA_GEN& DATOS, bool VDESGLOSAR_IVA)
{
    if (!DATOS.CONN)
        throw AppError("COTIZACION SIN CONEXION A LA BASE DE DATOS");
    TCON_DB& conn = *DATOS.CONN;
    const TMapString& settings = printrun::settingsOf(DATOS);
    const rpt::Report& r = report();

    QImage logo;
    const TListMapVariant company = TCiaDao(conn).GET_PROD_DATOS_CIA(DATOS.VCIA, &logo);
    // first() must not be called on an empty Qt list, so a company without data gives an empty row
    // for the lookups below.
    const TMapVariant row = company.isEmpty() ? TMapVariant() : company.first();
    QString address = TALMACENDAO(conn).CAD_DIRECCION(DATOS.VCIA);
    if (address.isEmpty())
        address = TMANAGER_LIST::FIND_IN_LISTVARIANT_TO_STRING(row, "DATOS_DIR", true);
    itemOf<rpt::Image>(r, "QRILOGO").picture = logo;
    itemOf<rpt::Memo>(r, "QRMDIRECCION").lines = QStringList{address};
    itemOf<rpt::Label>(r, "QRLNOMSYS").caption = TMANAGER_LIST::FIND_IN_LIST(settings, "NOM_SYS", true);
    itemOf<rpt::Label>(r, "QRLMAIL").caption =
        "MAIL: " + TMANAGER_LIST::FIND_IN_LISTVARIANT_TO_STRING(row, "MAIL1").trimmed();
    itemOf<rpt::Label>(r, "QRLTELEFONOS").caption =
        "TELEFONOS: " + TMANAGER_LIST::FIND_IN_LISTVARIANT_TO_STRING(row, "TELEFONOS").trimmed();
    itemOf<rpt::Label>(r, "QRLCOTIZACION").caption = "COTIZACION " + QString::number(DATOS.FOL);
    itemOf<rpt::Label>(r, "QRLFECHA").caption = "FECHA: " + DATOS.FECHA;
    if (paper_ == Paper::Letter) {
        itemOf<rpt::Label>(r, "QRLRFC").caption = "RFC: " + TMANAGER_LIST::FIND_IN_LIST(settings, "RFC_CIA");
        itemOf<rpt::Label>(r, "QRLRAZONSOCIAL").caption =
            "RAZON SOCIAL: " + TMANAGER_LIST::FIND_IN_LIST(settings, "NOMBRE");
        itemOf<rpt::Label>(r, "QRLFORMAPAGO").caption = "FORMA DE PAGO: " + DATOS.FORMA_PAGO;
        itemOf<rpt::Memo>(r, "QRMOBSERVACIONES").lines = QStringList{"OBSERVACIONES: " + DATOS.OBSERVACIONES};
    }

    TCOTDAO(conn).GET_DETAIL(lines_, DATOS.FOL);
    GET_CLI(DATOS.ID_CLI, DATOS.VCIA, conn);

    hide_ = TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(conn, "HIDE_IMPORTS_", className_,
                                                                      TMANAGER_LIST::FIND_IN_LIST(settings, "LOGIN"));
    // Hiding wins over the breakdown: with hide_ set, desglosar_ is false even if VDESGLOSAR_IVA
    // is true, so the subtotal and VAT labels go off along with the prices.
    desglosar_ = !hide_ && VDESGLOSAR_IVA;
    // Fields and enabled flags are set in both directions on each call, so a second quotation
    // filled into the same object doesn't keep the choices of the first.
    itemOf<rpt::DataField>(r, "QRDBPRECIO").field = desglosar_ ? "PRECIOU_SIN_IVA" : "PRECIOV_CD";
    itemOf<rpt::DataField>(r, "QRDBIMPORTE").field = desglosar_ ? "TOTAL_SIN_IVA" : "TOTAL";
    for (const char* name : {"QRLHPRECIO", "QRLHIMPORTE", "QRDBPRECIO", "QRDBIMPORTE", "QRLTOTAL", "QRLTOTALV"})
        r.findItem(name)->enabled = !hide_;
    for (const char* name : {"QRLSUBTOTAL", "QRLSUBTOTALV", "QRLIVA", "QRLIVAV"})
        r.findItem(name)->enabled = desglosar_;
    r.findItem("QRLINCLUYEIVA")->enabled = !desglosar_;

    if (paper_ == Paper::Roll) {
        // The roll is as long as what it prints.
        lines_.last();
        double height = 0;
        // Counts the detail band once per line and the other bands once, following child() to
        // reach the column headings. With 10 lines that is 168 + 18 + 10 * 15 + 130 + 16 = 482
        // design units.
        for (const auto& band : r.bands())
            for (rpt::Band* b = band.get(); b; b = b->child())
                height += b->type == rpt::BandType::Detail ? b->height * lines_.recordCount() : b->height;
        constexpr double kSlackMm = 2;
        // Converts design units to millimetres at 25.4 per inch, then adds the top and bottom
        // margins and the slack. This replaces the length of 200 set in build().
        report().page.lengthMm =
            height * 25.4 / rpt::kDesignDpi + report().page.topMm + report().page.bottomMm + kSlackMm;
    }
    lines_.first();
}

// Looks the customer up by key and company together. Without a match the heading shows the
// CLIENTE: prefix with no name, and the printout goes on.
void TQRCOT3::GET_CLI(int VCLI, int VCIA, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT * FROM CLIENTES WHERE CLAVE=:VCLI AND CIA=:VCIA");
    q.bind("VCLI", VCLI).bind("VCIA", VCIA);
    q.open();
    const QString name = "CLIENTE: " + (q.eof() ? QString() : q.field("NOMBRE").asString().trimmed());
    if (auto* single = report().find<rpt::Label>("QRLCLIENTE"))
        single->caption = name;
    else
        itemOf<rpt::Memo>(report(), "QRMCLIENTE").lines = QStringList{name};
}

int TQRCOT3::get_height_from_cad(const QString& vcad, double vWidth) const
{
    return int(
        std::ceil(rpt::textHeight(vcad, report().fontOf(itemOf<rpt::DataField>(report(), "QRDBDESCRIPCION")), vWidth)));
}

// A text up to 14 high keeps the standard line of 15; a taller one gets its own height plus 30, so
// 28 makes a band of 58. The field is shared by all lines, so its height is set again for each
// one, or a short line would keep the height of a long one before it.
void TQRCOT3::fitLine(rpt::Band& band) const
{
    auto& desc = itemOf<rpt::DataField>(report(), "QRDBDESCRIPCION");
    const int height = get_height_from_cad(source_.value("NOMBREYDESC").toString().trimmed(), desc.rect.width());
    band.height = height > 14 ? height + 30 : 15;
    desc.rect.setHeight(band.height);
}

// Each amount is rounded to cents before it is added, so the total matches the rounded lines: two
// lines of 10.004 give 20.00, while adding first would give 20.008 and print 20.01. With amounts
// hidden the sum is taken from TOTAL_SD.
void TQRCOT3::addLineAmounts()
{
    if (desglosar_)
        subtotal_ += roundBankers(source_.value("TOTAL_SIN_IVA").toDouble(), 2);
    total_ += roundBankers(source_.value(hide_ ? "TOTAL_SD" : "TOTAL").toDouble(), 2);
}

void TQRCOT3::fillSummary()
{
    const rpt::Report& r = report();
    itemOf<rpt::Label>(r, "QRLSUBTOTALV").caption = rpt::formatMasked(subtotal_, kMoney);
    itemOf<rpt::Label>(r, "QRLIVAV").caption = rpt::formatMasked(total_ - subtotal_, kMoney);
    itemOf<rpt::Label>(r, "QRLTOTALV").caption = rpt::formatMasked(total_, kMoney);
    itemOf<rpt::Memo>(r, "QRMLETRA").lines = QStringList{TDMod::cantidad_letra(total_)};
}

TQRCOT_TICKET::TQRCOT_TICKET() : TQRCOT3(Paper::Roll, "TQRCOT_TICKET") {}
