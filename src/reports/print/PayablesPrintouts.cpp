#include "reports/print/PayablesPrintouts.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "finance/data/TCTAXPAG.h"
#include "finance/data/TPROVEEDOR_DAO.h"
#include "platform/base/AppError.h"
#include "reports/print/LayoutParts.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"

using namespace PrintItems;

namespace {

const QString kMoney = "###,###,###.00";
const QString kWhole = "###,###,###.0";
constexpr double kRow = 14;

rpt::DataField* field(rpt::Band& band, rpt::DataSource* source, const QString& name, double x, double width,
                      bool money = false)
{
    rpt::DataField* f = band.addDataField("QRDB" + name + QString::number(int(x)), {x, 0, width, kRow}, source, name,
                                          money ? kMoney : QString());
    if (money)
        f->alignment = Qt::AlignRight;
    return f;
}

}  // namespace

PayablesReport::PayablesReport(const QString& name, const QList<Column>& columns)
{
    rpt::Report& r = addReport(name);
    r.title = "CONSULTA CUENTAS POR PAGAR";
    r.page = rpt::PageSetup::letter();
    r.font = arial(8);
    const double w = r.contentWidth();

    rpt::Band* header = r.addPageHeader("QRBENCABEZADO", 66);
    put(*header, "QRLFECHAHORA", {0, 0, 200, kRow});
    put(*header, "QRLT_CONSULTA", {0, 16, w, 16}, "CONSULTA DE CUENTAS ", Qt::AlignHCenter)->font = arial(11, true);
    put(*header, "QRLT_CXP", {0, 32, w, kRow}, "CONSULTA CUENTAS POR PAGAR", Qt::AlignHCenter)->font = arial(9, true);
    rpt::SysData* page = header->addSysData("QRSPAGINA", {w - 80, 0, 80, kRow}, rpt::SysData::Kind::PageNumber);
    page->prefix = "Pag. ";
    page->alignment = Qt::AlignRight;
    int i = 0;
    for (const Column& c : columns)
        put(*header, "QRLH" + QString::number(i++), {c.x, 48, c.width, kRow}, c.title,
            c.right ? Qt::AlignRight : Qt::AlignLeft)
            ->font = arial(8, true);
    header->addShape("QRSHENCABEZADO", {0, 64, w, 0}, rpt::Shape::Kind::HorizontalLine);

    rpt::DetailBand* detail = r.addDetail("QRBDETALLE", kRow + 1, &source_);
    rpt::GroupBand* group = r.addGroup("QRGPROVEEDOR", 18, detail, "CVE_MONEDA");
    group->addDataField("QRDBID_PROV", {0, 2, 90, kRow}, &source_, "ID_PROV")->font = arial(8, true);
    group->addDataField("QRDBNOMBRE", {94, 2, 500, kRow}, &source_, "NOMBRE")->font = arial(8, true);
    r.addGroupFooter(group, "QRBPIEGRUPO", 20);
}

void PayablesReport::PRINT_RPT(TDATA_GEN&)
{
    throw AppError("El reporte de cuentas por pagar se llena desde su consulta");
}

rpt::DetailBand& PayablesReport::detail() const { return bandOf<rpt::DetailBand>(report(), "QRBDETALLE"); }

rpt::Band& PayablesReport::groupFooter() const { return bandOf(report(), "QRBPIEGRUPO"); }

void PayablesReport::setText(const QString& name, const QString& text) const
{
    layoutparts::setCaption(report(), name, text);
}

void PayablesReport::stampDate(TCON_DB& conn) { setText("QRLFECHAHORA", TUTILS_DB::FECHAHORA("FECHAHORA", conn)); }

// ---------------------------------------------------------------------------------------------

TQRCUENTASXPAG::TQRCUENTASXPAG()
        : PayablesReport("QRCUENTASXPAG", {{"FECHA", 0, 110, false},
                                           {"FACTURA", 114, 90, false},
                                           {"IMPORTE", 208, 80, true},
                                           {"ABONO", 292, 80, true},
                                           {"SALDO", 376, 80, true},
                                           {"FECHA VCTO", 474, 108, false},
                                           {"MONEDA", 586, 60, false},
                                           {"DIAS ATRASO", 650, 90, true}})
{
    rpt::Report& r = report();
    rpt::DetailBand& d = detail();
    field(d, &source_, "FECHA_FAC", 0, 110);
    field(d, &source_, "FACTURA", 114, 90);
    field(d, &source_, "IMPORTE", 208, 80, true);
    field(d, &source_, "PAGADO", 292, 80, true);
    field(d, &source_, "SALDO", 376, 80, true);
    field(d, &source_, "FECHA_VCTO", 474, 108);
    field(d, &source_, "DESC_MONEDA", 586, 60);
    field(d, &source_, "DIAS", 650, 90)->alignment = Qt::AlignRight;
    // The balances per currency add each invoice's balance rounded to whole units (ties to even).
    d.afterPrint = [this](rpt::Band&) {
        const double whole = roundBankers(source_.value("SALDO").toDouble(), 0);
        (source_.value("MONEDA").toInt() == 0 ? wholeMx_ : wholeDl_) += whole;
    };
    r.beforePrint = [this](rpt::Report&) { wholeMx_ = wholeDl_ = 0; };

    rpt::Band& footer = groupFooter();
    put(footer, "QRLT_GSALDO", {208, 3, 80, kRow}, "TOTAL SALDO", Qt::AlignRight)->font = arial(8, true);
    rpt::Sum* sum = footer.addSum("QREXPRSALDO", {292, 3, 164, kRow}, &source_, "SALDO", kMoney);
    sum->alignment = Qt::AlignRight;
    sum->resetAfterPrint = true;
    sum->font = arial(8, true);

    rpt::Band* summary = r.addSummary("QRBRESUMEN", 40);
    summary->addShape("QRSHRESUMEN", {0, 1, r.contentWidth(), 0}, rpt::Shape::Kind::HorizontalLine);
    put(*summary, "QRLT_SALDOMX", {0, 4, 288, kRow}, "TOTAL SALDO MX", Qt::AlignRight)->font = arial(9, true);
    put(*summary, "QRLSALDOMX", {292, 4, 164, kRow}, {}, Qt::AlignRight)->font = arial(9, true);
    put(*summary, "QRLT_SALDODL", {0, 20, 288, kRow}, "TOTAL SALDO DL", Qt::AlignRight)->font = arial(9, true);
    put(*summary, "QRLSALDODL", {292, 20, 164, kRow}, {}, Qt::AlignRight)->font = arial(9, true);
    summary->beforePrint = [this](rpt::Band&, bool&) {
        setText("QRLSALDOMX", formatFloat(kWhole, wholeMx_));
        setText("QRLSALDODL", formatFloat(kWhole, wholeDl_));
    };
}

void TQRCUENTASXPAG::print(TCON_DB& VCONN_C, TMapString& PARAMS_LOCAL)
{
    PARAMS_LOCAL.insert("VORDERBY", "R");
    TCTAXPAG::GET_ALL_FAC_BY_PARAMS(VCONN_C, query_, PARAMS_LOCAL);
    stampDate(VCONN_C);
}

// ---------------------------------------------------------------------------------------------

TQRCUENTASXPAG2::TQRCUENTASXPAG2()
        : PayablesReport("QRCUENTASXPAG2", {{"FECHA", 0, 106, false},
                                            {"FACTURA", 110, 70, false},
                                            {"FECHA VCTO", 184, 106, false},
                                            {"CARGO", 294, 70, true},
                                            {"ABONO", 368, 70, true},
                                            {"SALDO", 442, 70, true},
                                            {"DOCTO", 516, 50, false},
                                            {"FECHA EXP", 570, 110, false},
                                            {"ENTRADA", 684, 56, true}})
{
    rpt::Report& r = report();
    rpt::DetailBand& d = detail();
    field(d, &source_, "FECHA_MOV", 0, 106);
    field(d, &source_, "FACTURA", 110, 70);
    field(d, &source_, "FOLIO_ENTRADA", 684, 56)->alignment = Qt::AlignRight;
    // The charge's columns and the payment's; each row shows those of its movement type.
    const QList<rpt::Item*> charge{field(d, &source_, "FECHA_VCTO", 184, 106),
                                   field(d, &source_, "IMPORTE_MOV", 294, 70, true)};
    const QList<rpt::Item*> payment{field(d, &source_, "DESC_TIPO_PAGO", 184, 106),
                                    field(d, &source_, "NO_CHEQUE", 294, 70),
                                    field(d, &source_, "IMPORTE_MOV", 368, 70, true),
                                    field(d, &source_, "NO_DOC", 516, 50), field(d, &source_, "CONCEPTO", 570, 110)};
    d.beforePrint = [this, charge, payment](rpt::Band&, bool& printBand) {
        const int kind = source_.value("TIPO_MOV").toInt();
        printBand = kind == 1 || kind == 2;
        for (rpt::Item* item : charge)
            item->enabled = kind == 1;
        for (rpt::Item* item : payment)
            item->enabled = kind == 2;
    };
    d.afterPrint = [this](rpt::Band&) {
        const double amount = source_.value("IMPORTE_MOV").toDouble();
        (source_.value("TIPO_MOV").toInt() == 1 ? groupCharges_ : groupPayments_) += amount;
    };
    bandOf(r, "QRGPROVEEDOR").beforePrint = [this](rpt::Band&, bool&) { groupCharges_ = groupPayments_ = 0; };
    r.beforePrint = [this](rpt::Report&) { total_ = 0; };

    rpt::Band& footer = groupFooter();
    put(footer, "QRLGCARGO", {294, 3, 70, kRow}, {}, Qt::AlignRight)->font = arial(8, true);
    put(footer, "QRLGABONO", {368, 3, 70, kRow}, {}, Qt::AlignRight)->font = arial(8, true);
    put(footer, "QRLGSALDO", {442, 3, 70, kRow}, {}, Qt::AlignRight)->font = arial(8, true);
    footer.beforePrint = [this](rpt::Band&, bool&) {
        setText("QRLGCARGO", formatFloat(kMoney, groupCharges_));
        setText("QRLGABONO", formatFloat(kMoney, groupPayments_));
        setText("QRLGSALDO", formatFloat(kMoney, groupCharges_ - groupPayments_));
        total_ += groupCharges_ - groupPayments_;
    };

    rpt::Band* summary = r.addSummary("QRBRESUMEN", 24);
    summary->addShape("QRSHRESUMEN", {0, 1, r.contentWidth(), 0}, rpt::Shape::Kind::HorizontalLine);
    put(*summary, "QRLT_TOTAL", {0, 4, 364, kRow}, "TOTAL SALDO", Qt::AlignRight)->font = arial(9, true);
    put(*summary, "QRLTOTAL", {368, 4, 144, kRow}, {}, Qt::AlignRight)->font = arial(9, true);
    summary->beforePrint = [this](rpt::Band&, bool&) { setText("QRLTOTAL", formatFloat(kMoney, total_)); };
}

void TQRCUENTASXPAG2::print(TMapString& params_local, TCON_DB& vconn)
{
    TCTAXPAG::GET_ALL_FAC_DETAIL_BY_PARAMS(vconn, query_, params_local);
    stampDate(vconn);
}

// ---------------------------------------------------------------------------------------------

TFQRTICKET_DET_PAGO_COMPRA::TFQRTICKET_DET_PAGO_COMPRA()
{
    rpt::Report& r = addReport("QRTICKET_DET_PAGO_COMPRA");
    r.page = rpt::PageSetup::custom(80, 297);
    r.page.setMargins(2);
    r.font = arial(8);
    const double w = r.contentWidth();
    const double c1 = w * 0.30, c2 = w * 0.30, c3 = w * 0.20, c4 = w * 0.20;

    rpt::Band* title = r.addTitle("QRBTITULO", 84);
    put(*title, "QRLFECHAHORA", {0, 0, w, kRow});
    put(*title, "QRLT_CONSULTA", {0, 16, w, 16}, "CONSULTA DE FACTURA", Qt::AlignHCenter)->font = arial(10, true);
    put(*title, "QRLFOLIO", {0, 33, w, kRow}, {}, Qt::AlignHCenter)->font = arial(9, true);
    put(*title, "QRLT_PROV", {0, 49, 36, kRow}, "PROV");
    put(*title, "QRLPROV", {38, 49, w - 38, kRow});
    const std::tuple<const char*, const char*, double, double, bool> titles[] = {
        {"QRLT_FACTURA", "FACTURA", 0, c1, false},
        {"QRLT_FECHA", "FECHA", c1, c2, false},
        {"QRLT_CARGO", "CARGO", c1 + c2, c3, true},
        {"QRLT_ABONO", "ABONO", c1 + c2 + c3, c4, true}};
    for (const auto& [name, caption, x, width, right] : titles)
        put(*title, name, {x, 66, width, kRow}, caption, right ? Qt::AlignRight : Qt::AlignLeft)->font = arial(7, true);
    title->addShape("QRSHTITULO", {0, 82, w, 0}, rpt::Shape::Kind::HorizontalLine);

    rpt::DetailBand* detail = r.addDetail("QRBDETALLE", kRow + 1, &source_);
    detail->addDataField("QRDBFACTURA", {0, 0, c1, kRow}, &source_, "FACTURA");
    detail->addDataField("QRDBFECHA", {c1, 0, c2, kRow}, &source_, "FECHA");
    detail->addDataField("QRDBCARGO", {c1 + c2, 0, c3, kRow}, &source_, "CARGO", kMoney)->alignment = Qt::AlignRight;
    detail->addDataField("QRDBABONO", {c1 + c2 + c3, 0, c4, kRow}, &source_, "ABONO", kMoney)->alignment =
        Qt::AlignRight;
    detail->afterPrint = [this](rpt::Band&) {
        const int kind = source_.value("TIPO_MOV").toInt();
        if (kind == 1)
            charges_ += source_.value("IMPORTE").toDouble();
        else if (kind == 2)
            payments_ += source_.value("IMPORTE").toDouble();
    };
    r.beforePrint = [this](rpt::Report&) { charges_ = payments_ = 0; };

    rpt::Band* summary = r.addSummary("QRBRESUMEN", 52);
    summary->addShape("QRSHRESUMEN", {0, 1, w, 0}, rpt::Shape::Kind::HorizontalLine);
    double y = 4;
    for (const auto& [titleName, caption, valueName] :
         std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"QRLT_TOTCARGO", "TOTAL CARGO", "QRLTOTCARGO"},
             {"QRLT_TOTABONO", "TOTAL ABONO", "QRLTOTABONO"},
             {"QRLT_SALDO", "SALDO", "QRLSALDO"}}) {
        put(*summary, titleName, {0, y, w * 0.55, kRow}, caption, Qt::AlignRight)->font = arial(8, true);
        put(*summary, valueName, {w * 0.55, y, w * 0.45, kRow}, {}, Qt::AlignRight)->font = arial(8, true);
        y += 16;
    }
    summary->beforePrint = [this](rpt::Band&, bool&) {
        setText("QRLTOTCARGO", formatFloat(kMoney, charges_));
        setText("QRLTOTABONO", formatFloat(kMoney, payments_));
        setText("QRLSALDO", formatFloat(kMoney, charges_ - payments_));
    };
}

void TFQRTICKET_DET_PAGO_COMPRA::setText(const QString& name, const QString& text) const
{
    layoutparts::setCaption(report(), name, text);
}

void TFQRTICKET_DET_PAGO_COMPRA::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = printrun::connectionOf(DATOS);
    const auto supplier = TPROVEEDOR_DAO(conn).GET_DATA_PROV(DATOS.ID_PROV);
    setText("QRLPROV", supplier ? supplier->value("NOMBRE") : QString());
    setText("QRLFECHAHORA", TUTILS_DB::FECHAHORA("FECHAHORA", conn));
    setText("QRLFOLIO", DATOS.FAC_COMPRA);
    TCTAXPAG(conn).GET_PAGOS(query_, DATOS.FAC_COMPRA.trimmed(), DATOS.ID_PROV.trimmed());
}
