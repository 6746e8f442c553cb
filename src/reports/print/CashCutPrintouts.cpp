#include "reports/print/CashCutPrintouts.h"
#include "core/base/FormatFloat.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "platform/report/Report.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"
#include "sales/data/SaleLinesLoader.h"
#include "sales/data/TCOR_CAJADAO.h"
#include <cmath>

using namespace PrintItems;

namespace {

const QString kMoney = "###,###,###.00";
constexpr double kRow = 14;

const TMapString& settings(const TMapString* map)
{
    static const TMapString none;
    return map ? *map : none;
}

QString plain(double value) { return QString::number(value, 'g', 15); }

// Where the detail columns of the payment listings print.
struct PaymentColumn {
    const char* title;
    const char* field;
    double x, width;
    bool money;
};
const QList<PaymentColumn> kPaymentColumns{
    {"FECHA", "FECHA", 0, 110, false},        {"CLIENTE", "NOMBRE", 112, 170, false},
    {"TIPO DOC", "DOC", 284, 60, false},      {"FOLIO", "FOLIO", 346, 50, false},
    {"BANCO", "DESCRIPCION", 398, 80, false}, {"NO. CHEQUE", "NO_CHEQUE", 480, 70, false},
    {"IMPORTE", "IMPORTE", 552, 80, true},    {"FECHA COBRO", "FECHA_COB", 650, 90, false}};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The family's pieces.

CashCutForm::CashCutForm(const QString& name, const QString& title)
{
    rpt::Report& r = addReport(name);
    r.title = title;
    r.page = rpt::PageSetup::letter();
    r.font = arial(8);
}

TCON_DB& CashCutForm::connectionOf(const TDATA_GEN& DATOS)
{
    return printrun::connectionOf(DATOS, "CORTE DE CAJA SIN CONEXION A LA BASE DE DATOS");
}

rpt::Label* CashCutForm::caption(rpt::Band& band, const QString& name, const QRectF& rect, const QString& text,
                                 bool bold)
{
    rpt::Label* l = put(band, name, rect, text);
    if (bold)
        l->font = arial(8, true);
    return l;
}

rpt::Band& CashCutForm::heading(bool paged)
{
    rpt::Report& r = report();
    const double width = r.contentWidth();
    rpt::Band* title = r.addTitle("TITULO", 62);
    put(*title, "QRLTITULO", {0, 0, width, 18}, r.title, Qt::AlignHCenter)->font = arial(12, true);
    caption(*title, "QRLCORTE", {0, 22, 200, kRow}, "CORTE NO.", true);
    caption(*title, "QRLFECHACORTE", {210, 22, 260, kRow}, "FECHA CORTE:");
    caption(*title, "QRLPUNTOVENTA", {480, 22, 260, kRow}, "PUNTO VENTA:");
    put(*title, "QRLIMPRESION", {width - 200, 40, 200, kRow}, {}, Qt::AlignRight);
    if (paged) {
        rpt::Band* footer = r.addPageFooter("PIE", 16);
        rpt::SysData* page = footer->addSysData("QRSPAGINA", {width - 100, 2, 100, kRow}, rpt::SysData::Kind::PageNumber);
        page->prefix = "Pag. ";
        page->alignment = Qt::AlignRight;
    }
    return *title;
}

void CashCutForm::fillHeading(const TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    const rpt::Report& r = report();
    itemOf<rpt::Label>(r, "QRLCORTE").caption = "CORTE NO. " + QString::number(DATOS.NUM_CC);
    fillCutRow(DATOS.NUM_CC, DATOS.VCIA, conn);
    itemOf<rpt::Label>(r, "QRLIMPRESION").caption = TUTILS_DB::FECHAHORA("FECHAHORA", conn);
}

void CashCutForm::fillCutRow(int cut, int company, TCON_DB& conn)
{
    const rpt::Report& r = report();
    const TListMapString row = TCOR_CAJADAO::GET_DATOS_GLOB_CC_(cut, company, conn);
    if (row.size() != 1)
        return;
    itemOf<rpt::Label>(r, "QRLFECHACORTE").caption = "FECHA CORTE: " + row[0].value("FECHA");
    itemOf<rpt::Label>(r, "QRLPUNTOVENTA").caption = "PUNTO VENTA: " + row[0].value("PUNTO_VENTA").trimmed();
}

rpt::StringsBand& CashCutForm::itemBand(const QString& name, double height, const QList<Column>& columns)
{
    rpt::StringsBand* band = report().addStrings(name, height);
    for (int i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        // A text longer than its column is cut there, not printed over the next one.
        put(*band, name + "_" + QString::number(i), {c.x, 0, std::abs(c.width), kRow}, {},
            c.width < 0 ? Qt::AlignRight : Qt::AlignLeft)
            ->wordWrap = true;
    }
    band->beforePrint = [this, name, count = columns.size()](rpt::Band& b, bool&) {
        const QStringList& row = rows_[name].value(static_cast<rpt::StringsBand&>(b).index());
        for (int i = 0; i < count; ++i)
            static_cast<rpt::Label*>(b.findItem(name + "_" + QString::number(i)))->caption = row.value(i);
    };
    return *band;
}

void CashCutForm::setRows(const QString& band, const QList<QStringList>& rows)
{
    rows_[band] = rows;
    PrintItems::bandOf<rpt::StringsBand>(report(), band).items = QStringList(QList<QString>(rows.size()));
}

QString CashCutForm::money(double value) { return formatFloat(kMoney, value); }

QString CashCutForm::money2(double value) { return formatFloat("###,###,##0.00", roundHalfAwayFromZero(value, 2)); }

// ---------------------------------------------------------------------------------------------
// "CORTE CAJA CONTABLE"

TFCOR_CAJA_CONTA::TFCOR_CAJA_CONTA() : CashCutForm("QRCORTECONTA", "CORTE CAJA CONTABLE") { build(); }

void TFCOR_CAJA_CONTA::build()
{
    rpt::Report& r = report();
    const double width = r.contentWidth();
    rpt::Band* title = r.addTitle("TITULO", 60);
    put(*title, "QRLTITULO", {0, 0, width, 18}, "CORTE CAJA CONTABLE", Qt::AlignHCenter)->font = arial(12, true);
    put(*title, "QRLCIA", {0, 20, width, kRow}, {}, Qt::AlignHCenter);
    put(*title, "QRLFECHA", {0, 38, 240, kRow});
    put(*title, "QRLCAJA", {250, 38, 240, kRow}, "CAJA:");
    put(*title, "QRLNCORTE", {500, 38, 240, kRow}, "N CORTE:");

    const QStringList buckets{"VENTAS TASA  0.00%", "VENTAS TASA 16.00%", "I.V.A. 16%", "IEPS AL  25%",
                              "IEPS AL  30%", "IEPS AL  53%", "IEPS OTRO%", "TOTAL DE VENTAS", "DESCUENTOS"};
    rpt::StringsBand& taxes = itemBand("IMPUESTOS", buckets.size() * kRow + 6, {});
    for (int i = 0; i < buckets.size(); ++i) {
        caption(taxes, "QRLIMP" + QString::number(i), {0, i * kRow, 200, kRow}, buckets[i], true);
        put(taxes, "QRLIMPV" + QString::number(i), {210, i * kRow, 120, kRow}, {}, Qt::AlignRight);
    }

    const auto total = [&](const QString& name, const QString& text) {
        rpt::StringsBand& band = itemBand(name, kRow + 4, {{210, -120}});
        caption(band, name + "_T", {0, 0, 200, kRow}, text, true);
        return &band;
    };
    total("TOTALCONTADOPAGOS", "TOTAL CONTADO Y PAGOS");
    itemBand("TIPOSPAGO", kRow, {{20, 180}, {210, -120}});
    total("VENTASCONTADO", "VENTAS DE CONTADO");
    rpt::StringsBand* credit = total("PAGOSCREDITO", "PAGOS VENTA A CREDITO");
    credit->height = 2 * kRow + 4;
    caption(*credit, "QRLDETPAGOSCRED", {0, kRow + 2, 300, kRow}, "DETALLE PAGOS A CREDITO", true);
    itemBand("PAGOSCREDITOLINEAS", kRow, {{0, 220}, {224, 60}, {288, -50}, {342, -90}, {440, 140}, {590, 150}});
    rpt::StringsBand* creditSales = total("VENTASCREDITO", "VENTAS A CREDITO");
    creditSales->height = 2 * kRow + 4;
    caption(*creditSales, "QRLCREDITO", {0, kRow + 2, 300, kRow}, "CREDITO", true);
    itemBand("VENTASCREDITOLINEAS", kRow, {{0, 240}, {244, -90}, {340, 60}, {404, -50}});

    rpt::StringsBand& averages = itemBand("PROMEDIOS", 2 * kRow + 8, {});
    averages.addShape("QRSHPROMEDIOS", {0, 0, 340, 2 * kRow + 6}, rpt::Shape::Kind::Box);
    caption(averages, "QRLNUMVENTAS", {4, 2, 200, kRow}, "NUM. VENTAS", true);
    put(averages, "QRLNUMVENTASV", {210, 2, 120, kRow}, {}, Qt::AlignRight);
    caption(averages, "QRLTICKETPROM", {4, 2 + kRow, 200, kRow}, "TICKET PROMEDIO", true);
    put(averages, "QRLTICKETPROMV", {210, 2 + kRow, 120, kRow}, {}, Qt::AlignRight);

    rpt::StringsBand& products = itemBand("PRODUCTOS", 3 * kRow + 4, {});
    const QStringList productCaptions{"NUM. PRODUCTOS", "ARTICULOS X TICKET", "PRODUCTOS PROMEDIO"};
    for (int i = 0; i < productCaptions.size(); ++i) {
        caption(products, "QRLPROD" + QString::number(i), {0, i * kRow, 200, kRow}, productCaptions[i], true);
        put(products, "QRLPRODV" + QString::number(i), {210, i * kRow, 120, kRow}, {}, Qt::AlignRight);
    }

    caption(itemBand("DEVOLUCIONES", kRow + 4, {}), "QRLDEVOLUCIONES", {0, 0, 300, kRow}, "DEVOLUCIONES", true);
    rpt::StringsBand& returned = itemBand("DEVOLUCIONESLINEAS", kRow, {{0, 230}, {280, 50}, {340, -80}, {490, -60},
                                                                       {620, -100}});
    caption(returned, "QRLDEVFOLIO", {234, 0, 44, kRow}, "FOLIO");
    caption(returned, "QRLDEVCANTIDAD", {426, 0, 62, kRow}, "CANTIDAD");
    caption(returned, "QRLDEVPESOS", {556, 0, 14, kRow}, "$");

    rpt::StringsBand& printed = itemBand("IMPRESION", kRow + 6, {{100, 300}});
    caption(printed, "QRLIMPRESION", {0, 4, 96, kRow}, "IMPRESION", true);
    printed.findItem("IMPRESION_0")->rect.moveTop(4);
}

void TFCOR_CAJA_CONTA::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    const rpt::Report& r = report();
    const TMapString& params = settings(DATOS.PARAMS_R);
    const TMapString& system = settings(DATOS.PARAMS_S);
    itemOf<rpt::Label>(r, "QRLFECHA").caption = TMANAGER_LIST::FIND_IN_LIST(params, "FECHA_CC", true);
    itemOf<rpt::Label>(r, "QRLCIA").caption = DATOS.NOM_CIA;

    TCOR_CAJADAO cut(conn);
    const QString nc = TMANAGER_LIST::FIND_IN_LIST(params, "NC").trimmed();
    const bool byCut = !nc.isEmpty();
    const bool average = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(system, "VENTA_PROMEDIO");
    const bool quantity = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(system, "CANTIDAD_PROMEDIO");
    QString point;
    QStringList productValues;
    if (byCut) {
        const TListMapString row = TCOR_CAJADAO::GET_DATOS_GLOB_CC_(nc.toInt(), DATOS.VCIA, conn);
        if (row.size() != 1)
            throw AppError("NO SE ENCONTRO EL CORTE DE CAJA " + nc);
        point = row[0].value("PUNTO_VENTA").trimmed();
        itemOf<rpt::Label>(r, "QRLCAJA").caption = "CAJA: " + point;
        itemOf<rpt::Label>(r, "QRLFECHA").caption = row[0].value("FECHA");
        cut.GET_COR_CAJA_X_NUM_CORTE(nc.toInt());
        if (average || quantity)
            cut.get_num_ventas_y_promedio(nc.toInt());
        if (quantity) {
            db::Query lines;
            conn.SET_PROPERTIES(lines);
            TCOR_CAJADAO::GET_DETALLE_PRODUCTOS_SOLO_CARGOS(lines, DATOS.VCIA, nc.toInt());
            double units = 0;
            int count = 0;
            for (; !lines.eof(); lines.next(), ++count)
                units += lines.field("CANTIDAD").asDouble();
            const bool sales = cut.NUM_VENTAS >= 1;
            productValues = {plain(units), plain(sales ? double(count) / cut.NUM_VENTAS : 0),
                             plain(sales ? roundHalfAwayFromZero(units / cut.NUM_VENTAS, 2) : 0)};
        }
        itemOf<rpt::Label>(r, "QRLNCORTE").caption = "N CORTE: " + nc;
    } else {
        cut.GET_COR_CAJA_CONTA(DATOS.FEC_INI, DATOS.VARGEN);
        itemOf<rpt::Label>(r, "QRLNCORTE").caption = "N CORTE:";
    }

    db::Query q;
    conn.SET_PROPERTIES(q);
    QList<QStringList> rows;
    TCOR_CAJADAO::CREATE_CC_DETAIL(q, DATOS.VCIA, DATOS.NUM_CC, 4, DATOS.ALM, QString(), QString());
    for (; !q.eof(); q.next())
        rows << QStringList{q.field("TPAGO").asString().trimmed(), money2(q.field("T_IMPORTE").asDouble())};
    setRows("TIPOSPAGO", rows);
    setRows("VENTASCONTADO",
            {{money2(TCOR_CAJADAO::CREATE_CC_GLOBAL(conn, DATOS.VCIA, DATOS.NUM_CC, 3, DATOS.ALM, point, ""))}});

    const double values[] = {cut.TASA_0, cut.TASA_16, cut.T_IVA, cut.IEPS1, cut.IEPS2,
                             cut.IEPS3,  cut.IEPS4,   cut.TOTAL, cut.DESCUENTO};
    for (int i = 0; i < 9; ++i)
        itemOf<rpt::Label>(r, "QRLIMPV" + QString::number(i)).caption = money(values[i]);
    setRows("IMPUESTOS", {{}});

    for (const char* name : {"QRLNUMVENTAS", "QRLNUMVENTASV", "QRLTICKETPROM", "QRLTICKETPROMV", "QRSHPROMEDIOS"})
        r.findItem(name)->enabled = average;
    itemOf<rpt::Label>(r, "QRLNUMVENTASV").caption = formatFloat("###,###,###", cut.NUM_VENTAS);
    itemOf<rpt::Label>(r, "QRLTICKETPROMV").caption = money(cut.PROMEDIO_VENTA);
    setRows("PROMEDIOS", {{}});
    if (quantity) {
        for (int i = 0; i < productValues.size(); ++i)
            itemOf<rpt::Label>(r, "QRLPRODV" + QString::number(i)).caption = productValues[i];
        setRows("PRODUCTOS", {{}});
    }

    setRows("TOTALCONTADOPAGOS",
            {{money2(TCOR_CAJADAO::CREATE_CC_GLOBAL(conn, DATOS.VCIA, DATOS.NUM_CC, 1, DATOS.ALM, point, ""))}});

    TCOR_CAJADAO::CREATE_CC_DETAIL(q, DATOS.VCIA, DATOS.NUM_CC, 3, DATOS.ALM, point, "");
    if (!q.eof()) {
        setRows("PAGOSCREDITO", {{money2(TCOR_CAJADAO::GET_TOTAL_CREATE_CC_DETAIL(q))}});
        rows.clear();
        for (const TMapString& p : TCOR_CAJADAO::GET_CC_DETAIL_LIST(q, DATOS.VCIA, DATOS.NUM_CC, 3, DATOS.ALM, point))
            rows << QStringList{p.value("NOMBRE").trimmed(), p.value("DOC"), p.value("FOLIO"),
                                money2(p.value("IMPORTE").toDouble()), p.value("TPAGO").trimmed(),
                                p.value("FECHA_COB").left(10)};
        setRows("PAGOSCREDITOLINEAS", rows);
    }
    TCOR_CAJADAO::CREATE_CC_DETAIL(q, DATOS.VCIA, DATOS.NUM_CC, 2, DATOS.ALM, point, "");
    if (!q.eof())
        setRows("VENTASCREDITO", {{money2(TCOR_CAJADAO::GET_TOTAL_CREATE_CC_DETAIL(q))}});
    rows.clear();
    for (const TMapString& p : TCOR_CAJADAO::GET_CC_DETAIL_LIST(q, DATOS.VCIA, DATOS.NUM_CC, 2, DATOS.ALM, point))
        rows << QStringList{p.value("NOMBRE").trimmed(), money2(p.value("IMPORTE").toDouble()), p.value("DOC"),
                            p.value("FOLIO")};
    setRows("VENTASCREDITOLINEAS", rows);

    setRows("IMPRESION", {{TUTILS_DB::FECHAHORA("FECHAHORA", conn)}});

    returnedLines(DATOS);
    if (!VENTASINCCWITHDEV.isEmpty()) {
        setRows("DEVOLUCIONES", {{}});
        rows.clear();
        for (const TVENTADETAILBEAN& l : VENTASINCCWITHDEV)
            rows << QStringList{l.VDESC_PROD, QString::number(l.VFOLIO), plain(l.vPRECIOMIVA), plain(l.VDEVOLUCION),
                                plain(l.vPRECIOMIVA * l.VDEVOLUCION)};
        setRows("DEVOLUCIONESLINEAS", rows);
    }
}

void TFCOR_CAJA_CONTA::returnedLines(const TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    VENTASINCCWITHDEV.clear();
    db::Query tickets;
    TCOR_CAJADAO::GET_VENTAS_DID_TICKETS_BY_CC(DATOS.NUM_CC, tickets, conn);
    for (; !tickets.eof(); tickets.next()) {
        const int folio = tickets.field("FOLIO").asInt();
        for (TVENTADETAILBEAN& line : SaleLinesLoader::LOAD_DETAIL_VENTA(
                 folio, tickets.field("TIPO_DOC").asInt(), tickets.field("CIA").asInt(), 0, DATOS.ALM,
                 tickets.field("SERIE").asString().trimmed(), conn))
            if (line.VDEVOLUCION > 0) {
                line.VFOLIO = folio;
                VENTASINCCWITHDEV << line;
            }
    }
}

// ---------------------------------------------------------------------------------------------
// "CORTE DE CAJA" by payment type

TFQRCC_GLOBAL::TFQRCC_GLOBAL() : CashCutForm("QRCORTEGLOBAL", "CORTE DE CAJA")
{
    rpt::Band& title = heading(true);
    title.height = 130;
    caption(title, "QRLCONSULTA", {0, 40, 400, kRow}, "CONSULTA DEL");
    caption(title, "QRLCONTADO", {0, 60, 150, kRow}, "VENTAS DE CONTADO:", true);
    put(title, "QRLCONTADOV", {150, 60, 100, kRow}, {}, Qt::AlignRight);
    caption(title, "QRLCREDITO", {370, 60, 150, kRow}, "VENTAS A CREDITO:", true);
    put(title, "QRLCREDITOV", {520, 60, 100, kRow}, {}, Qt::AlignRight);
    caption(title, "QRLHCONTADO", {0, 84, 250, kRow}, "VENTAS CONTADO", true);
    caption(title, "QRLHCREDITO", {370, 84, 250, kRow}, "VENTAS", true);
    caption(title, "QRLHIMPORTE1", {0, 100, 100, kRow}, "IMPORTE", true);
    caption(title, "QRLHTIPO1", {110, 100, 140, kRow}, "TIPO PAGO", true);
    caption(title, "QRLHIMPORTE2", {370, 100, 100, kRow}, "IMPORTE", true);
    caption(title, "QRLHTIPO2", {480, 100, 140, kRow}, "TIPO PAGO", true);
    title.addShape("QRSHTITULO", {0, 116, report().contentWidth(), 0}, rpt::Shape::Kind::HorizontalLine);
    itemBand("RENGLONES", kRow, {{0, -100}, {110, 140}, {370, -100}, {480, 140}});
    rpt::StringsBand& payments = itemBand("PAGOCREDITO", 2 * kRow + 10, {});
    caption(payments, "QRLPAGOCREDITO", {0, 6, 300, kRow}, "PAGO DE VENTAS A CREDITO", true);
    caption(payments, "QRLHIMPORTE3", {0, 6 + kRow, 100, kRow}, "IMPORTE", true);
    caption(payments, "QRLHTIPO3", {110, 6 + kRow, 140, kRow}, "TIPO PAGO", true);
    itemBand("PAGOCREDITORENGLONES", kRow, {{0, -100}, {110, 140}});
}

void TFQRCC_GLOBAL::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    fillHeading(DATOS);
    const rpt::Report& r = report();
    const QString cuts = DATOS.NUMEROS_CORTE.trimmed();
    itemOf<rpt::Label>(r, "QRLCORTE").caption = "CORTES NO. " + (cuts.isEmpty() ? QString::number(DATOS.NUM_CC) : cuts);
    itemOf<rpt::Label>(r, "QRLCONSULTA").caption =
        "CONSULTA DEL " + DATOS.FEC_INI.toString("dd/MM/yyyy") + " AL " + DATOS.FEC_FIN.toString("dd/MM/yyyy");
    const TListMapString cut = TCOR_CAJADAO::GET_DATOS_GLOB_CC_(DATOS.NUM_CC, DATOS.VCIA, conn);
    const QString point = cut.isEmpty() ? QString() : cut[0].value("PUNTO_VENTA").trimmed();
    itemOf<rpt::Label>(r, "QRLPUNTOVENTA").caption = "PUNTO VENTA: " + point;

    db::Query q;
    conn.SET_PROPERTIES(q);
    const auto lines = [&](int selection) {
        QList<QStringList> rows;
        for (const TMapString& row : TCOR_CAJADAO::GET_CC_DETAIL_(q, DATOS.VCIA, DATOS.NUM_CC, selection, DATOS.ALM, cuts))
            rows << QStringList{money2(row.value("T_IMPORTE").toDouble()), row.value("TPAGO").trimmed()};
        return rows;
    };
    const QList<QStringList> cash = lines(1), creditPayments = lines(3), credit = lines(2);
    itemOf<rpt::Label>(r, "QRLCONTADOV").caption =
        money2(TCOR_CAJADAO::CREATE_CC_GLOBAL(conn, DATOS.VCIA, DATOS.NUM_CC, 1, DATOS.ALM, point, cuts));
    itemOf<rpt::Label>(r, "QRLCREDITOV").caption =
        money2(TCOR_CAJADAO::CREATE_CC_GLOBAL(conn, DATOS.VCIA, DATOS.NUM_CC, 2, DATOS.ALM, point, cuts));
    QList<QStringList> rows;
    for (int i = 0; i < std::max(cash.size(), credit.size()); ++i)
        rows << cash.value(i, {"", ""}) + credit.value(i, {"", ""});
    setRows("RENGLONES", rows);
    setRows("PAGOCREDITO", {{}});
    setRows("PAGOCREDITORENGLONES", creditPayments);
}

// ---------------------------------------------------------------------------------------------
// The cut's payments with their receivable

TFQRCC_DETAIL::TFQRCC_DETAIL() : TFQRCC_DETAIL("QRCORTEDETALLE", "CORTE DE CAJA", false) {}

TFQRCC_DETAIL::TFQRCC_DETAIL(const QString& name, const QString& title, bool byCutKind) : CashCutForm(name, title)
{
    rpt::Report& r = report();
    const double width = r.contentWidth();
    heading(true);
    rpt::Band* columns = r.addPageHeader("COLUMNAS", 20);
    for (const PaymentColumn& c : kPaymentColumns)
        caption(*columns, QString("QRLH") + c.field, {c.x, 2, c.width, kRow}, c.title, true)->alignment =
            c.money ? Qt::AlignRight : Qt::AlignLeft;
    columns->addShape("QRSHCOLUMNAS", {0, 18, width, 0}, rpt::Shape::Kind::HorizontalLine);

    rpt::DetailBand* detail = r.addDetail("DETALLE", kRow, &source_);
    for (const PaymentColumn& c : kPaymentColumns) {
        rpt::DataField* f = detail->addDataField(QString("QRDB") + c.field, {c.x, 0, c.width, kRow}, &source_,
                                                 c.field, c.money ? kMoney : QString());
        f->wordWrap = true;  // cut at its column
        if (c.money)
            f->alignment = Qt::AlignRight;
    }

    // The outer group: the sale kind, or on the cut printout the receivable's kind with its text.
    const QString outerKey = byCutKind ? "F_PAGO" : "TIPO_VENTA1";
    const QString innerKey = byCutKind ? "TPAGO" : "FORMA_PAGO";
    rpt::GroupBand* outer = r.addGroup("GRUPOVENTA", 18, detail, outerKey);
    caption(*outer, "QRLGRUPOVENTA", {0, 2, 400, kRow}, {}, true);
    outer->beforePrint = [this, byCutKind](rpt::Band& band, bool&) {
        if (byCutKind) {
            const int kind = source_.value("F_PAGO").toInt();
            const int type = source_.value("TIPO_PAGO").toInt();
            outer_ = type == 0 && kind == 1 ? "PAGO EN EFECTIVO DE FACTURAS"
                     : kind == 0            ? "VENTA DE CONTADO"
                     : kind == 1            ? "VENTA A CREDITO"
                                            : QString();
        } else {
            outer_ = source_.value("TIPO_VENTA").toString().trimmed();
        }
        static_cast<rpt::Label*>(band.findItem("QRLGRUPOVENTA"))->caption = outer_;
    };
    rpt::GroupBand* inner = r.addGroup("GRUPOPAGO", 16, detail, innerKey);
    caption(*inner, "QRLGRUPOPAGO", {20, 1, 300, kRow});
    inner->beforePrint = [this](rpt::Band& band, bool&) {
        inner_ = source_.value("TPAGO").toString().trimmed();
        static_cast<rpt::Label*>(band.findItem("QRLGRUPOPAGO"))->caption = inner_;
    };

    const auto footer = [&](rpt::GroupBand* group, const QString& name, QString* text) {
        rpt::Band* band = r.addGroupFooter(group, name, 18);
        caption(*band, name + "_T", {300, 2, 250, kRow}, {}, true);
        rpt::Sum* sum = band->addSum(name + "_SUMA", {552, 2, 80, kRow}, &source_, "IMPORTE", kMoney);
        sum->resetAfterPrint = true;
        sum->alignment = Qt::AlignRight;
        band->beforePrint = [name, text](rpt::Band& b, bool&) {
            static_cast<rpt::Label*>(b.findItem(name + "_T"))->caption = "TOTAL " + *text;
        };
    };
    footer(inner, "PIEPAGO", &inner_);
    footer(outer, "PIEVENTA", &outer_);
    if (byCutKind) {
        rpt::Band& title = PrintItems::bandOf(r, "TITULO");
        title.height = 80;
        caption(title, "QRLCONSULTA", {0, 40, 400, kRow}, "CONSULTA DEL");
        caption(title, "QRLVCONTADO", {0, 58, 200, kRow}, "VENTAS DE CONTADO:", true);
        caption(title, "QRLVCREDITO", {250, 58, 200, kRow}, "VENTAS A CREDITO:", true);
    }
}

void TFQRCC_DETAIL::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    fillHeading(DATOS);
    conn.SET_PROPERTIES(query_);
    TCOR_CAJADAO::GET_COR_CAJA_DETAIL(DATOS.VCIA, DATOS.NUM_CC, query_);
}

// ---------------------------------------------------------------------------------------------
// The cut printout of the generation screen

TQRCOR_CAJA::TQRCOR_CAJA() : TFQRCC_DETAIL("QRCORTECAJA", "CORTE DE CAJA", true) {}

void TQRCOR_CAJA::PRINT_FOL(int VFOL, const QString& FI, const QString& FF, TCON_DB& vconn)
{
    const std::optional<QDateTime> from = sysfmt::toDateTime(FI.trimmed());
    const std::optional<QDateTime> to = sysfmt::toDateTime(FF.trimmed());
    if (!from || !to)
        throw AppError("FECHAS DE CONSULTA NO VALIDAS: " + FI + " " + FF);
    db::Query q;
    vconn.SET_PROPERTIES(q);
    q.setSQL("SELECT N_CORTE FROM CORTE_CAJA WHERE FECHA>:VFECHA_INI AND FECHA<:VFECHA_FIN ORDER BY FECHA,N_CORTE");
    q.bind("VFECHA_INI", QDateTime(from->date(), QTime(0, 0))).bind("VFECHA_FIN", QDateTime(to->date().addDays(1), QTime(0, 0)));
    q.open();
    int place = 0;
    for (int i = 1; !q.eof(); q.next(), ++i)
        if (q.field("N_CORTE").asInt() == VFOL)
            place = i;
    const rpt::Report& r = report();
    itemOf<rpt::Label>(r, "QRLCORTE").caption = "CORTE NO. " + QString::number(place);
    itemOf<rpt::Label>(r, "QRLIMPRESION").caption = TUTILS_DB::FECHAHORA("FECHAHORA", vconn);
}

void TQRCOR_CAJA::setPeriod(const QString& from, const QString& to)
{
    itemOf<rpt::Label>(report(), "QRLCONSULTA").caption = "CONSULTA DEL " + from + " AL " + to;
}

void TQRCOR_CAJA::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    fillCutRow(DATOS.NUM_CC, DATOS.VCIA, conn);
    conn.SET_PROPERTIES(query_);
    TCOR_CAJADAO::GET_COR_CAJA_DETAIL(DATOS.VCIA, DATOS.NUM_CC, query_);
}

// ---------------------------------------------------------------------------------------------
// "CORTE DE CAJA DETALLE"

TFQRCC_DETAIL_DETAIL::TFQRCC_DETAIL_DETAIL() : CashCutForm("QRCORTESUBDETALLE", "CORTE DE CAJA DETALLE")
{
    rpt::Report& r = report();
    const double width = r.contentWidth();
    heading(false);
    rpt::Band* columns = r.addPageHeader("COLUMNAS", 20);
    caption(*columns, "QRLHFECHA", {0, 2, 120, kRow}, "FECHA", true);
    caption(*columns, "QRLHFOLIO", {200, 2, 80, kRow}, "FOLIO", true);
    caption(*columns, "QRLHIMPORTE", {290, 2, 90, kRow}, "IMPORTE", true);
    columns->addShape("QRSHCOLUMNAS", {0, 18, width, 0}, rpt::Shape::Kind::HorizontalLine);

    rpt::DetailBand* detail = r.addDetail("DETALLE", kRow, &source_);
    detail->addDataField("QRDBCTRL", {20, 0, 30, kRow}, &source_, "CTRL");
    detail->addDataField("QRDBNOMBRE", {54, 0, 300, kRow}, &source_, "NOMBRE");
    detail->addDataField("QRDBTOTALMIVA", {360, 0, 80, kRow}, &source_, "TOTALMIVA", kMoney)->alignment = Qt::AlignRight;
    detail->addDataField("QRDBDESCUNI", {446, 0, 70, kRow}, &source_, "DESC_UNI", kMoney)->alignment = Qt::AlignRight;
    detail->addDataField("QRDBCANTIDAD", {520, 0, 70, kRow}, &source_, "CANTIDAD")->alignment = Qt::AlignRight;
    detail->addDataField("QRDBTOTAL", {600, 0, 90, kRow}, &source_, "TOTAL", kMoney)->alignment = Qt::AlignRight;

    rpt::GroupBand* kind = r.addGroup("GRUPOVENTA", 18, detail, "TIPO_VENTA1");
    caption(*kind, "QRLGRUPOVENTA", {0, 2, 300, kRow}, {}, true);
    kind->beforePrint = [this](rpt::Band& band, bool&) {
        kind_ = source_.value("TIPO_VENTA").toString().trimmed();
        static_cast<rpt::Label*>(band.findItem("QRLGRUPOVENTA"))->caption = kind_;
    };
    rpt::GroupBand* payment = r.addGroup("GRUPOPAGO", 16, detail, "FORMA_PAGO");
    caption(*payment, "QRLGRUPOPAGO", {10, 1, 300, kRow});
    payment->beforePrint = [this](rpt::Band& band, bool&) {
        payment_ = source_.value("TPAGO").toString().trimmed();
        static_cast<rpt::Label*>(band.findItem("QRLGRUPOPAGO"))->caption = payment_;
    };
    rpt::GroupBand* document = r.addGroup("GRUPOFOLIO", 16, detail, "DOCUMENTO");
    document->addDataField("QRDBFECHA", {0, 1, 120, kRow}, &source_, "FECHA");
    document->addDataField("QRDBDOC", {124, 1, 70, kRow}, &source_, "DOC");
    document->addDataField("QRDBFOLIO", {200, 1, 80, kRow}, &source_, "FOLIO");
    document->addDataField("QRDBIMPORTE", {290, 1, 90, kRow}, &source_, "IMPORTE", kMoney)->alignment = Qt::AlignRight;

    r.addGroupFooter(document, "PIEFOLIO", 6)->addShape("QRSHFOLIO", {0, 3, width, 0}, rpt::Shape::Kind::HorizontalLine);
    const auto footer = [&](rpt::GroupBand* group, const QString& name, QString* text) {
        rpt::Band* band = r.addGroupFooter(group, name, 18);
        caption(*band, name + "_T", {300, 2, 290, kRow}, {}, true);
        rpt::Sum* sum = band->addSum(name + "_SUMA", {600, 2, 90, kRow}, &source_, "TOTAL", kMoney);
        sum->resetAfterPrint = true;
        sum->alignment = Qt::AlignRight;
        band->beforePrint = [name, text](rpt::Band& b, bool&) {
            static_cast<rpt::Label*>(b.findItem(name + "_T"))->caption = "TOTAL " + *text;
        };
    };
    footer(payment, "PIEPAGO", &payment_);
    footer(kind, "PIEVENTA", &kind_);
}

void TFQRCC_DETAIL_DETAIL::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    fillHeading(DATOS);
    conn.SET_PROPERTIES(query_);
    TCOR_CAJADAO::GET_DETALLE_PRODUCTOS(query_, DATOS.VCIA, DATOS.NUM_CC);
}

// ---------------------------------------------------------------------------------------------
// "REPORTE Z"

TQRCORTEZ::TQRCORTEZ() : CashCutForm("QRCORTEZ", "REPORTE Z")
{
    rpt::Report& r = report();
    const double width = r.contentWidth();
    heading(false);
    rpt::Band* columns = r.addPageHeader("COLUMNAS", 20);
    caption(*columns, "QRLHPRODUCTO", {0, 2, 300, kRow}, "PRODUCTO", true);
    caption(*columns, "QRLHCANTIDAD", {320, 2, 100, kRow}, "CANTIDAD", true);
    caption(*columns, "QRLHPU", {440, 2, 100, kRow}, "P.U.", true);
    caption(*columns, "QRLHTOTAL", {560, 2, 120, kRow}, "TOTAL", true);
    columns->addShape("QRSHCOLUMNAS", {0, 18, width, 0}, rpt::Shape::Kind::HorizontalLine);

    rpt::DetailBand* detail = r.addDetail("DETALLE", kRow, &source_);
    detail->addDataField("QRDBNOMBRE", {0, 0, 300, kRow}, &source_, "NOMBRE");
    detail->addDataField("QRDBCANTIDAD", {320, 0, 100, kRow}, &source_, "T_CANTIDAD")->alignment = Qt::AlignRight;
    detail->addDataField("QRDBPU", {440, 0, 100, kRow}, &source_, "PRECIO_UNI", kMoney)->alignment = Qt::AlignRight;
    detail->addDataField("QRDBTOTAL", {560, 0, 120, kRow}, &source_, "T_TOTAL", kMoney)->alignment = Qt::AlignRight;

    rpt::GroupBand* group = r.addGroup("GRUPOCLAS", 18, detail, "ID_CLASIFICACION");
    caption(*group, "QRLCLASIFICACION", {0, 2, 400, kRow}, {}, true);
    group->beforePrint = [this](rpt::Band& band, bool&) {
        class_ = source_.value("DESC_CLASIFICACION").toString().trimmed();
        static_cast<rpt::Label*>(band.findItem("QRLCLASIFICACION"))->caption = class_;
    };
    rpt::Band* footer = r.addGroupFooter(group, "PIECLAS", 18);
    caption(*footer, "QRLTOTALCLAS", {200, 2, 340, kRow}, {}, true);
    rpt::Sum* sum = footer->addSum("QRSTOTALCLAS", {560, 2, 120, kRow}, &source_, "T_TOTAL", kMoney);
    sum->resetAfterPrint = true;
    sum->alignment = Qt::AlignRight;
    footer->beforePrint = [this](rpt::Band& band, bool&) {
        static_cast<rpt::Label*>(band.findItem("QRLTOTALCLAS"))->caption = "TOTAL DE " + class_;
    };
}

void TQRCORTEZ::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    fillHeading(DATOS);
    conn.SET_PROPERTIES(query_);
    TCOR_CAJADAO::GET_CORTE_Z(query_, DATOS.NUM_CC, -1);
}
