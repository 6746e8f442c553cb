#include "reports/print/StockPrintouts.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/data/TTRASPASODAO.h"
#include "inventory/records/MovementCodes.h"
#include "platform/db/Field.h"
#include "reports/print/LayoutParts.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"
#include <algorithm>
#include <cmath>

using namespace PrintItems;
using printrun::connectionOf;

namespace {

constexpr double kRow = 14;
const QString kTransferTotal = "##,###,###.00";

// An optional setting of the run: empty when the run has no settings or lacks the key.
QString optionalSetting(const TDATA_GEN& DATOS, const QString& key)
{
    return TMANAGER_LIST::FIND_IN_LIST(printrun::settingsOf(DATOS), key);
}

struct Column {
    const char* title;
    const char* field;
    double x, width;
    bool right;
};

// Column titles on a band and the matching data fields on the detail band.
void putColumns(rpt::Band& titles, double y, rpt::Band& detail, double detailY, rpt::DataSource* source,
                const QList<Column>& columns, const QMap<QString, QString>& masks = {})
{
    int i = 0;
    for (const Column& c : columns) {
        const Qt::Alignment align = c.right ? Qt::AlignRight : Qt::AlignLeft;
        put(titles, "QRLH" + QString::number(++i), {c.x, y, c.width, kRow}, c.title, align)->font = arial(8, true);
        if (!*c.field)
            continue;
        rpt::DataField* f = detail.addDataField(QString("QRDB") + c.field, {c.x, detailY, c.width, kRow}, source,
                                                c.field, masks.value(c.field));
        f->alignment = align;
        f->wordWrap = !c.right;  // a long text is cut at its column, not printed into the next one
    }
}

void signatures(rpt::Band& band, double y, double width)
{
    const double half = width / 2;
    band.addShape("QRSHELABORO", {20, y, half - 40, 0}, rpt::Shape::Kind::HorizontalLine);
    band.addShape("QRSHRECIBIO", {half + 20, y, half - 40, 0}, rpt::Shape::Kind::HorizontalLine);
    put(band, "QRLFIRMAELABORO", {20, y + 2, half - 40, kRow}, "FIRMA ELABORO", Qt::AlignHCenter);
    put(band, "QRLFIRMARECIBIO", {half + 20, y + 2, half - 40, kRow}, "FIRMA RECIBIO", Qt::AlignHCenter);
}

// A caption and the label holding its value, side by side; the value moves right when the
// caption needs more room than its column.
void captioned(rpt::Band& band, const QString& name, const QString& caption, double x, double y, double captionWidth,
               double valueWidth)
{
    const QFont font = arial(8, true);
    const double width = std::max(captionWidth, std::ceil(rpt::textWidth(caption, font)) + 2);
    put(band, name + "_T", {x, y, width, kRow}, caption)->font = font;
    put(band, name, {x + width + 4, y, valueWidth - (width - captionWidth), kRow});
}

}  // namespace

void StockQueryForm::setText(const QString& name, const QString& text) const
{
    layoutparts::setCaption(report_, name, text);
}

// --- Transfers ---------------------------------------------------------------------------

void TransferPrintout::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    TTRASPASODAO::GET_DETAIL_TRASPASO(DATOS.FOL, conn, IBQprint);
    VTOT = 0;
    for (; !IBQprint.eof(); IBQprint.next())
        VTOT += IBQprint.field("TOTAL").asDouble();
    IBQprint.first();

    if (showsUser())
        setText("QRLUSUARIO", optionalSetting(DATOS, "NOMBRE_USER"));
    setText("QRLSISTEMA", optionalSetting(DATOS, "NOM_SYS"));

    db::Query head;
    TTRASPASODAO::GET_HEAD_TRASPASO(DATOS.FOL, conn, head);
    const auto headText = [&](const QString& column) {
        return head.eof() ? QString() : db::displayText(head.field(column).value());
    };
    setText("QRLDESTINO", headText("ALMACEN_DESTINO"));
    setText("QRLORIGEN", headText("ALMACEN_ORIGEN"));
    setText("QRLFECHATRAS", headText("FECHA"));
    if (showsUser())
        setText("QRLOBSERVA", headText("OBSERVA"));

    setText("QRLFECHAIMPR", TUTILS_DB::FECHAHORA("FECHAHORA", conn));
    setText("QRLFOLIO", QString::number(DATOS.FOL));
}

TFqrtraspaso2::TFqrtraspaso2() : TransferPrintout("QRTRASPASO")
{
    rpt::Report& r = report_;
    r.page = rpt::PageSetup::letter();
    r.font = arial(8);
    const double w = r.contentWidth();

    rpt::Band* title = r.addTitle("QRBTITLE", 150);
    put(*title, "QRLFOLIO_T", {w - 260, 0, 140, 22}, "TRASPASO NO:", Qt::AlignRight)->font = arial(14, true);
    put(*title, "QRLFOLIO", {w - 110, 0, 110, 22})->font = arial(14, true);
    captioned(*title, "QRLFECHAIMPR", "FECHA IMPRESION:", 0, 0, 100, 200);
    captioned(*title, "QRLSISTEMA", "SISTEMA:", 0, 18, 100, 300);
    captioned(*title, "QRLUSUARIO", "USUARIO:", 0, 36, 100, 300);
    captioned(*title, "QRLORIGEN", "ALMACEN ORIGEN:", 0, 54, 100, 260);
    captioned(*title, "QRLDESTINO", "ALMACEN DESTINO:", w / 2, 54, 110, w / 2 - 114);
    captioned(*title, "QRLFECHATRAS", "FECHA TRASPASO:", 0, 72, 100, 200);
    captioned(*title, "QRLOBSERVA", "OBSERVACIONES:", 0, 90, 100, w - 104);
    title->addShape("QRSHTITLE", {0, 130, w, 0}, rpt::Shape::Kind::HorizontalLine);

    rpt::DetailBand* detail = r.addDetail("QRBDETAIL", kRow + 2, &source_);
    putColumns(*title, 134, *detail, 0, &source_,
               {{"ID PROD", "ID_MATERIAL", 0, 70, false},
                {"PRODUCTO", "NOMBRE", 72, 250, false},
                {"CAJAS", "N_CAJAS", 324, 46, true},
                {"UNIDAD", "DESC_UNIDAD", 374, 80, false},
                {"F.C.", "FACTOR_CONV", 456, 44, true},
                {"$", "PVENTA", 502, 70, true},
                {"CANTIDAD", "KGS", 574, 76, true},
                {"TOTAL", "TOTAL", 652, w - 652, true}});

    rpt::Band* footer = r.addPageFooter("QRBPAGEFOOTER", 80);
    put(*footer, "QRLTOTAL_T", {w - 260, 2, 100, kRow}, "TOTAL $", Qt::AlignRight)->font = arial(9, true);
    put(*footer, "QRLTOTAL", {w - 156, 2, 156, kRow}, {}, Qt::AlignRight)->font = arial(9, true);
    footer->beforePrint = [this](rpt::Band&, bool&) { setText("QRLTOTAL", formatFloat(kTransferTotal, VTOT)); };
    signatures(*footer, 56, w);
}

TFqrtraspasoTICKET::TFqrtraspasoTICKET() : TransferPrintout("QRTRASPASO_TICKET")
{
    rpt::Report& r = report_;
    r.page = rpt::PageSetup::custom(81.49, 279.40);
    r.page.setMargins(2);
    r.font = arial(7);
    const double w = r.contentWidth();

    rpt::Band* title = r.addTitle("QRBTITLE", 150);
    captioned(*title, "QRLFECHAIMPR", "FECHA IMPRESION:", 0, 0, 90, w - 94);
    put(*title, "QRLFOLIO_T", {0, 16, 110, 18}, "TRASPASO NO:")->font = arial(11, true);
    put(*title, "QRLFOLIO", {124, 16, w - 124, 18})->font = arial(11, true);
    captioned(*title, "QRLSISTEMA", "SISTEMA:", 0, 36, 60, w - 64);
    captioned(*title, "QRLORIGEN", "ORIGEN:", 0, 52, 60, w - 64);
    captioned(*title, "QRLDESTINO", "DESTINO:", 0, 68, 60, w - 64);
    captioned(*title, "QRLFECHATRAS", "FECHA TRASPASO:", 0, 84, 90, w - 94);
    title->addShape("QRSHTITLE", {0, 102, w, 0}, rpt::Shape::Kind::HorizontalLine);
    const double c = w / 5;
    int i = 0;
    const auto heading = [&](const char* caption, double x, double y, double width, bool right) {
        put(*title, "QRLH" + QString::number(++i), {x, y, width, kRow}, caption, right ? Qt::AlignRight : Qt::AlignLeft)
            ->font = arial(7, true);
    };
    heading("PRODUCTO", 0, 104, w, false);
    heading("UNIDAD", 0, 118, c, false);
    heading("F. C,", c, 118, c, true);
    heading("CANTIDAD", 2 * c, 118, c, true);
    heading("$", 3 * c, 118, c, true);
    heading("ID PROD", 0, 132, w, false);

    // Three rows a line: the name; unit, factor, quantity, price and total; key and barcode.
    rpt::DetailBand* detail = r.addDetail("QRBDETAIL", 3 * kRow + 4, &source_);
    detail->addDataField("QRDBNOMBRE", {0, 0, w, kRow}, &source_, "NOMBRE");
    const struct {
        const char* field;
        int col;
    } middle[] = {{"DESC_UNIDAD", 0}, {"FACTOR_CONV", 1}, {"KGS", 2}, {"PVENTA", 3}, {"TOTAL", 4}};
    for (const auto& m : middle)
        detail->addDataField(QString("QRDB") + m.field, {m.col * c, kRow, c, kRow}, &source_, m.field)->alignment =
            m.col ? Qt::AlignRight : Qt::AlignLeft;
    detail->addDataField("QRDBID_MATERIAL", {0, 2 * kRow, c * 2, kRow}, &source_, "ID_MATERIAL");
    detail->addDataField("QRDBCB", {c * 2, 2 * kRow, c * 3, kRow}, &source_, "CB");

    rpt::Band* summary = r.addSummary("QRBSUMMARY", 104);
    summary->addShape("QRSHSUMMARY", {0, 1, w, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*summary, "QRLTOTAL_T", {0, 4, w / 2, kRow}, "TOTAL: $", Qt::AlignRight)->font = arial(9, true);
    put(*summary, "QRLTOTAL", {w / 2 + 4, 4, w / 2 - 4, kRow}, {}, Qt::AlignRight)->font = arial(9, true);
    summary->beforePrint = [this](rpt::Band&, bool&) { setText("QRLTOTAL", formatFloat(kTransferTotal, VTOT)); };
    summary->addShape("QRSHELABORO", {0, 50, w, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*summary, "QRLFIRMAELABORO", {0, 52, w, kRow}, "FIRMA ELABORO", Qt::AlignHCenter);
    summary->addShape("QRSHRECIBIO", {0, 84, w, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*summary, "QRLFIRMARECIBIO", {0, 86, w, kRow}, "FIRMA RECIBIO", Qt::AlignHCenter);
}

// --- Direct movements --------------------------------------------------------------------

TFQRMOV_DIRECTOS::TFQRMOV_DIRECTOS() : StockQueryForm("QRMOV_DIRECTOS")
{
    rpt::Report& r = report_;
    r.page = rpt::PageSetup::letter();
    r.font = arial(7);
    const double w = r.contentWidth();

    rpt::Band* header = r.addPageHeader("QRBPAGEHEADER", 96);
    captioned(*header, "QRLFECHAIMPR", "FECHA IMPRESION:", 0, 0, 90, 160);
    put(*header, "QRLTITULO", {0, 18, w, 18}, "REPORTE DE MOVIMIENTOS DIRECTOS", Qt::AlignHCenter)->font =
        arial(11, true);
    captioned(*header, "QRLFOLIO", "FOLIO:", 0, 40, 70, 120);
    captioned(*header, "QRLTRANSACCION", "TRANSACCION:", 200, 40, 80, 120);
    captioned(*header, "QRLSISTEMA", "SISTEMA:", 0, 58, 70, w - 74);
    header->addShape("QRSHHEADER", {0, 94, w, 0}, rpt::Shape::Kind::HorizontalLine);

    rpt::DetailBand* detail = r.addDetail("QRBDETAIL", kRow + 1, &source_);
    putColumns(*header, 78, *detail, 0, &source_,
               {{"CLAVE", "PRODUCTO", 0, 60, false},
                {"ALM", "ALM", 62, 34, false},
                {"PRODUCTO", "DESC_PROD", 98, 200, false},
                {"FECHA", "FECHA_MOV", 300, 100, false},
                {"FISICO", "CANTIDAD_FISICA", 402, 56, true},
                {"MOVIMIENTO", "DESCRIPCION_MOV", 462, 62, false},
                {"CANT", "CANTIDAD", 526, 50, true},
                {"IMPORTE U", "PRECIO_COMPRA1", 578, 70, true},
                {"TOTAL", "IMPORTE_TOT", 650, w - 650, true}});

    rpt::Band* summary = r.addSummary("QRBSUMMARY", 56);
    summary->addShape("QRSHSUMMARY", {0, 1, w, 0}, rpt::Shape::Kind::HorizontalLine);
    double y = 4;
    for (const auto& [name, caption] : {std::pair{"QRLTOTENT", "TOTAL ENTRADAS"},
                                        std::pair{"QRLTOTSAL", "TOTAL SALIDAS"}, std::pair{"QRLSALDO", "SALDO"}}) {
        const bool bold = QString(name) == "QRLSALDO";
        put(*summary, QString(name) + "_T", {w - 300, y, 140, kRow}, caption, Qt::AlignRight)->font = arial(8, bold);
        put(*summary, name, {w - 156, y, 156, kRow}, {}, Qt::AlignRight)->font = arial(8, bold);
        y += 16;
    }
}

void TFQRMOV_DIRECTOS::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    setText("QRLFECHAIMPR", TUTILS_DB::FECHAHORA("FECHAHORA", conn));
    setText("QRLSISTEMA", DATOS.NOM_CIA);
    TMOV_DIRECTOS::GET_DATA_FROM_mov_directos(DATOS.B_BOOLEAN, TMOV_DIRECTOS::SOLO_PROCESADOS, DATOS.ALM,
                                              TMOV_DIRECTOS::BUSQ_X_TRANS, DATOS.FOL, {}, IBQprint, conn);
    setText("QRLFOLIO", IBQprint.eof() ? QString() : IBQprint.field("ID_MOV").asString());
    setText("QRLTRANSACCION", QString::number(DATOS.FOL));
    const TTOT_MOV totals = TMOV_DIRECTOS::GET_TOTALES_FROM_mov_directos(TMOV_DIRECTOS::SOLO_PROCESADOS, DATOS.ALM,
                                                                         TMOV_DIRECTOS::BUSQ_X_TRANS, DATOS.FOL, conn);
    setText("QRLTOTENT", totals.GET_TOT_IN());
    setText("QRLTOTSAL", totals.GET_TOT_OUT());
    setText("QRLSALDO", totals.GET_TOT_SALDO());
}

// --- Transfers between processes ---------------------------------------------------------

TFQRTraspasosVerifi::TFQRTraspasosVerifi() : StockQueryForm("QRTRASPASOSVERIFI")
{
    rpt::Report& r = report_;
    r.page = rpt::PageSetup::letter().landscape();
    r.font = arial(8);
    const double w = r.contentWidth();

    rpt::Band* title = r.addTitle("QRBTITLE", 40);
    put(*title, "QRLTITULO", {0, 0, w, 20}, "TRASPASO ENTRE PROCESOS", Qt::AlignHCenter)->font = arial(12, true);
    captioned(*title, "QRLFECHAIMPR", "FECHA IMPRESION:", 0, 22, 100, 200);

    rpt::DetailBand* detail = r.addDetail("QRBDETAIL", kRow + 2, &source_);
    rpt::GroupBand* group = r.addGroup("QRGFOLIO", 108, detail, "FOLIO");
    const auto field = [&](const char* name, const char* caption, double x, double y, double captionWidth,
                           double valueWidth) {
        put(*group, QString("QRLT_") + name, {x, y, captionWidth, kRow}, caption)->font = arial(8, true);
        group->addDataField(QString("QRDB") + name, {x + captionWidth + 4, y, valueWidth, kRow}, &source_, name);
    };
    field("FOLIO", "FOLIO:", 0, 2, 50, 80);
    field("CAM_OR", "PROCESO ORIGEN:", 0, 18, 112, 40);
    group->addDataField("QRDBALMACEN_ORIGEN", {160, 18, 230, kRow}, &source_, "ALMACEN_ORIGEN");
    field("CAM_DEST", "PROCESO DESTINO:", 400, 18, 124, 40);
    group->addDataField("QRDBALMACEN_DESTINO", {572, 18, w - 572, kRow}, &source_, "ALMACEN_DESTINO");
    field("FECHA", "FECHA TRASPASO:", 0, 34, 112, 200);
    field("FECHA_VER", "FECHA VERIFICACION:", 400, 34, 124, 200);
    field("NUSER_MOD", "REALIZO:", 0, 50, 112, 200);
    field("NUSER_VER", "VERIFICO:", 400, 50, 124, 200);
    field("OBSERVA", "OBSERVACIONES:", 0, 66, 112, 280);
    field("OBSERV_VER", "OBSERVACIONES:", 400, 66, 124, w - 528);
    putColumns(*group, 88, *detail, 0, &source_,
               {{"CLAVE", "PRODUCTO", 0, 90, false},
                {"PRODUCTO", "NOMBRE", 94, 380, false},
                {"UNIDAD", "", 478, 90, false},
                {"PZAS ENVIADAS", "KGS", 572, 110, true},
                {"PZAS RECIBIDAS", "KGS_VER", 686, 110, true},
                {"DIFERENCIA", "DIFERENCIA", 800, w - 800, true}});
    group->addShape("QRSHGROUP", {0, 104, w, 0}, rpt::Shape::Kind::HorizontalLine);
    rpt::Band* groupFooter = r.addGroupFooter(group, "QRBGROUPFOOTER", 6);
    groupFooter->addShape("QRSHGROUPFOOTER", {0, 3, w, 0}, rpt::Shape::Kind::HorizontalLine);
    rpt::Band* footer = r.addPageFooter("QRBPAGEFOOTER", 8);
    footer->addShape("QRSHPAGEFOOTER", {0, 2, w, 0}, rpt::Shape::Kind::HorizontalLine);
}

void TFQRTraspasosVerifi::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& VCONN = connectionOf(DATOS);
    setText("QRLFECHAIMPR", TUTILS_DB::FECHAHORA("FECHAHORA", VCONN));
    TTRASPASODAO::GET_HEAD_DETAIL_ALL_TRASPASOS_FROM_PROD(DATOS.FEC_INI, DATOS.FEC_FIN, DATOS.PRODUCTO, VCONN,
                                                          IBQprint);
}

// --- Movement card -----------------------------------------------------------------------

TFQRMOV_ALM3::TFQRMOV_ALM3()
{
    rpt::Report& r = addReport("QRMOV_ALM3");
    r.page = rpt::PageSetup::letter();
    r.font = arial(7);
    const double w = r.contentWidth();

    rpt::Band* header = r.addPageHeader("QRBPAGEHEADER", 74);
    put(*header, "QRLTITULO", {0, 0, w, 18}, "CONSULTA MOVIMIENTOS ALMACEN", Qt::AlignHCenter)->font = arial(11, true);
    put(*header, "QRLDEL_T", {0, 22, 240, kRow}, "CONSULTA MOVIMIENTOS DEL ALMACEN DEL")->font = arial(8, true);
    put(*header, "QRLFECINI", {264, 22, 66, kRow});
    put(*header, "QRLAL_T", {332, 22, 20, kRow}, "AL")->font = arial(8, true);
    put(*header, "QRLFECFIN", {356, 22, 70, kRow});
    put(*header, "QRLPAG_T", {w - 70, 0, 30, kRow}, "Pag.");
    header->addSysData("QRSPAGINA", {w - 38, 0, 38, kRow}, rpt::SysData::Kind::PageNumber);
    const struct {
        const char* title;
        double x, width;
        bool right;
    } columns[] = {{"FECHA", 0, 86, false},      {"ALMACEN", 88, 92, false}, {"CLIENTE", 182, 52, false},
                   {"DOC", 236, 126, false},     {"FOLIO", 364, 40, false},  {"TIPO MOV", 406, 58, false},
                   {"UNIDADES", 466, 80, false}, {"ENT", 548, 56, true},     {"SAL", 606, 56, true},
                   {"TOTAL", 666, w - 666, true}};
    int i = 0;
    for (const auto& c : columns)
        put(*header, "QRLH" + QString::number(++i), {c.x, 56, c.width, kRow}, c.title,
            c.right ? Qt::AlignRight : Qt::AlignLeft)
            ->font = arial(8, true);
    header->addShape("QRSHHEADER", {0, 72, w, 0}, rpt::Shape::Kind::HorizontalLine);

    rpt::StringsBand* opening = r.addStrings("QRSBINICIAL", kRow + 4);
    put(*opening, "QRLINVINI_T", {0, 2, 90, kRow}, "INV. INICIAL:")->font = arial(8, true);
    put(*opening, "QRLINVINI", {94, 2, 100, kRow});
    put(*opening, "QRLINIAL_T", {198, 2, 20, kRow}, "AL")->font = arial(8, true);
    put(*opening, "QRLINIFECHA", {222, 2, 100, kRow});

    rpt::StringsBand* products = r.addStrings("QRSBPROD", kRow + 1);
    put(*products, "QRLCB", {0, 0, 120, kRow})->font = arial(8, true);
    put(*products, "QRLNOMBRE", {124, 0, w - 124, kRow})->font = arial(8, true);
    products->beforePrint = [this](rpt::Band& band, bool&) {
        const TMapString& row = movalmDAO->LIST_PROD->at(static_cast<rpt::StringsBand&>(band).index());
        setText("QRLCB", row.value("CB"));
        setText("QRLNOMBRE", row.value("NOMBRE"));
    };

    rpt::StringsBand* movements = r.addStrings("QRSBMOV", kRow + 1);
    for (const auto& [name, x, width, right] :
         {std::tuple{"QRLFECHA", 0.0, 86.0, false}, std::tuple{"QRLNOM_ALM", 88.0, 92.0, false},
          std::tuple{"QRLTMOV", 236.0, 126.0, false}, std::tuple{"QRLFOLIOMOV", 364.0, 40.0, false},
          std::tuple{"QRLMOV", 406.0, 58.0, false}, std::tuple{"QRLUNIDADES", 466.0, 80.0, false},
          std::tuple{"QRLCAN_ENT", 548.0, 56.0, true}, std::tuple{"QRLCAN_SAL", 606.0, 56.0, true},
          std::tuple{"QRLSALDO", 666.0, w - 666, true}})
        put(*movements, name, {x, 0, width, kRow}, {}, right ? Qt::AlignRight : Qt::AlignLeft);
    layoutparts::labelOf(r, "QRLSALDO").font = arial(7, true);
    movements->beforePrint = [this](rpt::Band& band, bool&) {
        printMovement(static_cast<rpt::StringsBand&>(band).index());
    };

    rpt::StringsBand* closing = r.addStrings("QRSBFINAL", kRow + 6);
    closing->addShape("QRSHFINAL", {0, 1, w, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*closing, "QRLEXIS_T", {w - 260, 4, 100, kRow}, "EXISTENCIAS:", Qt::AlignRight)->font = arial(8, true);
    put(*closing, "QRLEXIS", {w - 156, 4, 156, kRow}, {}, Qt::AlignRight)->font = arial(8, true);
    closing->beforePrint = [this](rpt::Band&, bool&) { setText("QRLEXIS", formatFloat("###,###,###.0", contador)); };

    // Every pass (the preview, then a print from it) starts again from the opening stock.
    r.beforePrint = [this](rpt::Report&) { contador = movalmDAO ? movalmDAO->INV_INI : 0; };
}

void TFQRMOV_ALM3::setText(const QString& name, const QString& text) const
{
    layoutparts::setCaption(report(), name, text);
}

void TFQRMOV_ALM3::printMovement(int index)
{
    const TMapString& row = movalmDAO->LIST_MOVALM->at(index);
    const int status = row.value("STATUS").toInt();
    setText("QRLFECHA", row.value("FECHA"));
    setText("QRLNOM_ALM", row.value("NOM_ALM"));
    setText("QRLFOLIOMOV", row.value(status == MovCode::SALIDA_VENTA ? "ORDEN" : "VALE"));
    setText("QRLTMOV", row.value("TMOV"));
    setText("QRLMOV", row.value("MOV"));
    setText("QRLUNIDADES", row.value("UNIDADES"));
    setText("QRLCAN_ENT", row.value("CAN_ENT"));
    setText("QRLCAN_SAL", row.value("CAN_SAL"));
    // The same split as the ledger's entry and exit columns.
    const double quantity = layoutparts::numberOrZero(row.value("CANTIDAD"));
    contador += MovCode::isEntry(status) ? quantity : -quantity;
    setText("QRLSALDO", formatFloat("###,###,###.00", contador));
}

void TFQRMOV_ALM3::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = connectionOf(DATOS);
    const QString first = DATOS.FEC_INI.toString("dd/MM/yyyy");
    setText("QRLFECINI", first);
    setText("QRLFECFIN", DATOS.FEC_FIN.toString("dd/MM/yyyy"));
    movalmDAO = std::make_unique<TMOV_ALMDAO>();
    // The last day is read whole.
    movalmDAO->GET_ALL_DATA_MOVALM_FROM_PROD(DATOS.FEC_INI, DATOS.FEC_FIN.addDays(1), DATOS.PRODUCTO, DATOS.ALM, conn);
    contador = movalmDAO->INV_INI;
    rpt::Report& r = report();
    bandOf<rpt::StringsBand>(r, "QRSBINICIAL").items = {QString()};
    setText("QRLINVINI", layoutparts::general(movalmDAO->INV_INI));
    setText("QRLINIFECHA", first);
    const auto fill = [&](const QString& band, qsizetype count) {
        QStringList& items = bandOf<rpt::StringsBand>(r, band).items;
        items.clear();
        for (qsizetype i = 0; i < count; ++i)
            items << QString();
    };
    fill("QRSBPROD", movalmDAO->LIST_PROD ? movalmDAO->LIST_PROD->size() : 0);
    fill("QRSBMOV", movalmDAO->LIST_MOVALM ? movalmDAO->LIST_MOVALM->size() : 0);
    fill("QRSBFINAL", 1);
}
