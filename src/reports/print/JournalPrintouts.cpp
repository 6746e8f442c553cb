#include "reports/print/JournalPrintouts.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "finance/data/tPolGral.h"
#include "finance/rules/TDATA_REPORT.h"
#include "platform/base/AppError.h"
#include "reports/print/PrintItems.h"
#include <algorithm>
#include <tuple>

using PrintItems::arial;
using PrintItems::itemOf;
using PrintItems::put;

namespace {

const QString kMoney = "###,###,##0.00";
constexpr double kRow = 13;

const TMapString& filterOf(const TDATA_GEN& DATOS)
{
    static const TMapString none;
    return DATOS.PARAMS_R ? *DATOS.PARAMS_R : none;
}

TCON_DB& connectionOf(const TDATA_GEN& DATOS)
{
    if (!DATOS.CONN)
        throw AppError("REPORTE SIN CONEXION A LA BASE DE DATOS");
    return *DATOS.CONN;
}

int kindOf(const TDATA_GEN& DATOS) { return TMANAGER_LIST::FIND_IN_LIST_TO_INT(filterOf(DATOS), "TIPO_GASTOS", true); }

void setCaption(const rpt::Report& report, const QString& name, const QString& caption)
{
    itemOf<rpt::Label>(report, name).caption = caption;
}

rpt::Band* pageHeader(rpt::Report& r, double height, bool subtitle)
{
    const double width = r.contentWidth();
    rpt::Band* header = r.addPageHeader("ENCABEZADO", height);
    put(*header, "QRLFECHAIMP", {0, 0, 200, 12});
    rpt::SysData* page = header->addSysData("QRSPAGINA", {width - 80, 0, 80, 12}, rpt::SysData::Kind::PageNumber);
    page->prefix = "Pag. ";
    page->alignment = Qt::AlignRight;
    put(*header, "QRLTITULO", {0, 14, width, 16}, "CONSULTA DE GASTOS", Qt::AlignHCenter)->font = arial(11, true);
    if (subtitle)
        put(*header, "QRLSUBTITULO", {0, 32, width, 14}, {}, Qt::AlignHCenter)->font = arial(9, true);
    header->addShape("QRSHENCABEZADO", {0, height - 2, width, 0}, rpt::Shape::Kind::HorizontalLine);
    return header;
}

}  // namespace

JournalPrintout::JournalPrintout(const QString& name)
{
    rpt::Report& r = addReport(name);
    r.page = rpt::PageSetup::letter();
    r.font = arial(8);
    const double width = r.contentWidth();
    rpt::Band* header = pageHeader(r, 66, true);
    for (const auto& [caption, x, w, align] :
         {std::tuple{"ID CUENTA", 0.0, 85.0, Qt::AlignLeft}, std::tuple{"NOMBRE CUENTA", 90.0, 300.0, Qt::AlignLeft},
          std::tuple{"TOTAL", width - 120, 120.0, Qt::AlignRight}})
        put(*header, QString("QRLCOL_%1").arg(caption).replace(' ', '_'), {x, 50, w, 12}, caption, align)->font =
            arial(8, true);
}

rpt::DetailBand* JournalPrintout::addDetail(const QList<Column>& columns)
{
    rpt::DetailBand* detail = report().addDetail("DETAILBAND1", kRow, &source_);
    for (const Column& c : columns) {
        rpt::DataField* f =
            detail->addDataField("QRDB" + c.field, {c.x, 0, c.width, kRow}, &source_, c.field, c.money ? kMoney : "");
        if (c.money)
            f->alignment = Qt::AlignRight;
    }
    return detail;
}

rpt::Band* JournalPrintout::addGrandTotal()
{
    rpt::Report& r = report();
    const double width = r.contentWidth();
    rpt::Band* summary = r.addSummary("SUMMARYBAND1", 20);
    summary->addShape("QRSHTOTAL", {width - 200, 1, 200, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*summary, "QRLTOTALGASTOS", {width - 330, 4, 200, 12}, "TOTAL GASTOS", Qt::AlignRight)->font = arial(8, true);
    put(*summary, "QRLVTOT", {width - 120, 4, 120, 12}, {}, Qt::AlignRight)->font = arial(8, true);
    summary->beforePrint = [this](rpt::Band&, bool&) {
        setCaption(report(), "QRLVTOT", rpt::formatMasked(VTOT, kMoney));
    };
    return summary;
}

TCON_DB& JournalPrintout::start(const TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    kind_ = kindOf(DATOS);
    setCaption(report(), "QRLTITULO", TMANAGER_LIST::FIND_IN_LIST(filterOf(DATOS), "VTIT"));
    setCaption(report(), "QRLSUBTITULO", TMANAGER_LIST::FIND_IN_LIST(filterOf(DATOS), "VSUBTIT"));
    setCaption(report(), "QRLFECHAIMP", TUTILS_DB::FECHAHORA("FECHAHORA", conn));
    return conn;
}

TQRFGASTOSGROUP::TQRFGASTOSGROUP() : JournalPrintout("QRGASTOSGROUP")
{
    const double width = report().contentWidth();
    rpt::DetailBand* detail = addDetail(
        {{"ID_CTA_MAYOR", 0, 85, false}, {"DESC_CTA_MAYOR", 90, 400, false}, {"TOTAL", width - 120, 120, true}});
    detail->afterPrint = [this](rpt::Band&) { VTOT += source_.value("TOTAL").toDouble(); };
    addGrandTotal();
    report().beforePrint = [this](rpt::Report&) { VTOT = 0; };
}

void TQRFGASTOSGROUP::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = start(DATOS);
    tPolGral().GET_DATOS_POLIZA_GROUP_BY_MAYOR(kind_, filterOf(DATOS), query_, conn);
}

TFQRGASTOS_DET::TFQRGASTOS_DET() : JournalPrintout("QRGASTOS_DET")
{
    rpt::Report& r = report();
    const double width = r.contentWidth();
    rpt::DetailBand* detail = addDetail({{"FECHAMOV", 0, 105, false},
                                         {"ID_POLIZA", 108, 40, false},
                                         {"CTRL", 150, 30, false},
                                         {"DESC_CTA_AUX", 182, 130, false},
                                         {"REFERENCIA", 315, 90, false},
                                         {"DESC_DET", 408, 210, false},
                                         {"CARGO", width - 110, 110, true}});
    detail->beforePrint = [this](rpt::Band&, bool&) {
        const double amount = source_.value("CARGO").toDouble();
        VTOT += amount;
        VTOTCTA += amount;
    };

    rpt::GroupBand* group = r.addGroup("QRGROUPBAND", 16, detail, "ID_CTA_MAYOR");
    put(*group, "QRLCUENTA", {0, 2, width, 12})->font = arial(8, true);
    group->beforePrint = [this](rpt::Band&, bool&) {
        account_ = source_.value("ID_CTA_MAYOR").toString().trimmed();
        setCaption(report(), "QRLCUENTA", account_ + "  " + source_.value("DESC_CTA_MAYOR").toString().trimmed());
    };
    rpt::Band* footer = r.addGroupFooter(group, "QRGROUPFOOTER", 18);
    footer->addShape("QRSHCTA", {width - 200, 1, 200, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*footer, "QRLTOTALCTA", {width - 330, 3, 200, 12}, {}, Qt::AlignRight)->font = arial(8, true);
    put(*footer, "QRLVTOTCTA", {width - 120, 3, 120, 12}, {}, Qt::AlignRight)->font = arial(8, true);
    footer->beforePrint = [this](rpt::Band&, bool&) {
        setCaption(report(), "QRLTOTALCTA", "TOTAL CTA: " + account_);
        setCaption(report(), "QRLVTOTCTA", rpt::formatMasked(VTOTCTA, kMoney));
    };
    footer->afterPrint = [this](rpt::Band&) { VTOTCTA = 0; };

    addGrandTotal();
    r.beforePrint = [this](rpt::Report&) { VTOT = VTOTCTA = 0; };
}

void TFQRGASTOS_DET::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = start(DATOS);
    tPolGral().GET_DATOS(kind_, ORDER_CTA, filterOf(DATOS), query_, conn);
}

namespace {

const char* const kMonths[12] = {"ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                                 "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
constexpr double kIdW = 45, kNameX = 48, kNameW = 114, kMonthX = 164, kMonthW = 63;

QString monthItem(const QString& prefix, int month) { return prefix + QString::number(month + 1); }

}  // namespace

TFQRGASTOANUAL::TFQRGASTOANUAL()
{
    rpt::Report& r = addReport("QRGASTOANUAL");
    r.page = rpt::PageSetup::letter().landscape();
    r.font = arial(7);
    const double totalX = kMonthX + 12 * kMonthW;
    const double totalW = r.contentWidth() - totalX;

    rpt::Band* header = pageHeader(r, 50, false);
    put(*header, "QRLCOL_ID", {0, 34, kIdW, 12}, "ID")->font = arial(7, true);
    put(*header, "QRLCOL_NOMBRE", {kNameX, 34, kNameW, 12}, "NOMBRE CUENTA")->font = arial(7, true);
    for (int m = 0; m < 12; ++m)
        put(*header, monthItem("QRLCOL_MES", m), {kMonthX + m * kMonthW, 34, kMonthW - 2, 12}, kMonths[m],
            Qt::AlignRight)
            ->font = arial(7, true);
    put(*header, "QRLCOL_TOTAL", {totalX, 34, totalW, 12}, "TOTAL", Qt::AlignRight)->font = arial(7, true);

    rpt::StringsBand* accounts = r.addStrings("QRSB", kRow);
    put(*accounts, "QRLID", {0, 0, kIdW, kRow});
    put(*accounts, "QRLNOMBRE", {kNameX, 0, kNameW, kRow});
    for (int m = 0; m < 12; ++m)
        put(*accounts, monthItem("QRLMES", m), {kMonthX + m * kMonthW, 0, kMonthW - 2, kRow}, {}, Qt::AlignRight);
    put(*accounts, "QRLTOTAL", {totalX, 0, totalW, kRow}, {}, Qt::AlignRight);
    accounts->beforePrint = [this](rpt::Band& band, bool&) {
        const TDATA_cTA& account = LIST_DATA.at(static_cast<rpt::StringsBand&>(band).index());
        setCaption(report(), "QRLID", account.ID_CTA);
        setCaption(report(), "QRLNOMBRE", account.NOMBRE_CTA);
        double cells[12] = {};
        bool used[12] = {};
        double row = 0;
        for (const TDETALLE& month : account.LIST_DET) {
            const int m = month.VMES - 1;
            if (m < 0 || m > 11)
                continue;
            cells[m] += month.VMONTO;
            used[m] = true;
            SUMMONTH[m] += month.VMONTO;
            row += month.VMONTO;
        }
        for (int m = 0; m < 12; ++m)
            setCaption(report(), monthItem("QRLMES", m), used[m] ? rpt::formatMasked(cells[m], kMoney) : QString());
        SUMGLOBAL += row;
        setCaption(report(), "QRLTOTAL", rpt::formatMasked(row, kMoney));
    };

    rpt::Band* summary = r.addSummary("QRBAND2", 20);
    summary->addShape("QRSHSUMA", {kMonthX, 1, totalX + totalW - kMonthX, 0}, rpt::Shape::Kind::HorizontalLine);
    for (int m = 0; m < 12; ++m)
        put(*summary, monthItem("QRLSUMA", m), {kMonthX + m * kMonthW, 4, kMonthW - 2, 12}, {}, Qt::AlignRight)->font =
            arial(7, true);
    put(*summary, "QRLSUMGLOBAL", {totalX, 4, totalW, 12}, {}, Qt::AlignRight)->font = arial(7, true);
    summary->beforePrint = [this](rpt::Band&, bool&) {
        for (int m = 0; m < 12; ++m)
            setCaption(report(), monthItem("QRLSUMA", m), rpt::formatMasked(SUMMONTH[m], kMoney));
        setCaption(report(), "QRLSUMGLOBAL", rpt::formatMasked(SUMGLOBAL, kMoney));
    };
    r.beforePrint = [this](rpt::Report&) {
        SUMGLOBAL = 0;
        std::fill(std::begin(SUMMONTH), std::end(SUMMONTH), 0.0);
    };
}

void TFQRGASTOANUAL::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    setCaption(report(), "QRLFECHAIMP", TUTILS_DB::FECHAHORA("FECHAHORA", conn));
    const int kind = kindOf(DATOS);
    setCaption(report(), "QRLTITULO", TMANAGER_LIST::FIND_IN_LIST(filterOf(DATOS), "VTIT"));
    LIST_DATA = TDATA_REPORT::LOAD_DATA(kind, filterOf(DATOS), conn);
    auto& accounts = PrintItems::bandOf<rpt::StringsBand>(report(), "QRSB");
    accounts.items = QStringList(LIST_DATA.size(), QString());
}
