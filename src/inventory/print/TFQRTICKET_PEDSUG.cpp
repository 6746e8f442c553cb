#include "inventory/print/TFQRTICKET_PEDSUG.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "inventory/rules/TPED_SUG_BUSINESS.h"
#include "inventory/rules/TPedSugAdmin.h"
#include "platform/base/AppError.h"
#include "platform/report/Report.h"

namespace {

constexpr double kWidthMm = 74.3;
constexpr double kLengthMm = 297.1;
constexpr double kRow = 14;
const QString kMask = "###,###.00";

rpt::Label* line(rpt::Band* band, const QString& name, double y, double width, Qt::Alignment align = Qt::AlignLeft)
{
    rpt::Label* label = band->addLabel(name, QRectF(0, y, width, kRow));
    label->alignment = align;
    return label;
}

}  // namespace

TFQRTICKET_PEDSUG::TFQRTICKET_PEDSUG(rpt::Report& QRINVEN) : QRINVEN_(QRINVEN)
{
    QRINVEN_.page = rpt::PageSetup::custom(kWidthMm, kLengthMm);
    QRINVEN_.page.topMm = 3;
    QRINVEN_.page.rightMm = 3;
    QRINVEN_.page.leftMm = 5;
    QRINVEN_.page.bottomMm = 5;
    QRINVEN_.font = QFont("Liberation Sans", 7);
    const double w = QRINVEN_.contentWidth();

    rpt::Band* title = QRINVEN_.addTitle("TITULO", 9 * kRow + 6);
    QFont bold("Liberation Sans", 8, QFont::Bold);
    line(title, "QRLNOM_CIA", 0, w, Qt::AlignHCenter)->font = bold;
    line(title, "QRLTITULO", kRow, w, Qt::AlignHCenter)->font = bold;
    line(title, "QRLIMPRESION", 2 * kRow, w);
    line(title, "QRLALMACEN", 3 * kRow, w);
    line(title, "QRLUSUARIO", 4 * kRow, w);
    line(title, "QRLCLASIFICACION", 5 * kRow, w);
    line(title, "QRLFECHA", 6 * kRow, w / 2);
    title->addLabel("QRLDIAS", QRectF(w / 2, 6 * kRow, w / 2, kRow));
    line(title, "QRLFOLIO", 7 * kRow, w)->font = bold;
    title->addShape("QRSLINEA", QRectF(0, 8 * kRow + 4, w, 1), rpt::Shape::Kind::HorizontalLine);

    rpt::DetailBand* detail = QRINVEN_.addDetail("DETALLE", 3 * kRow + 4, &source_);
    detail->addDataField("QRDMATERIAL", QRectF(0, 0, 44, kRow), &source_, "MATERIAL");
    auto* nombre = detail->addDataField("QRDNOMBRE", QRectF(46, 0, w - 46, kRow), &source_, "NOMBRE");
    nombre->font = bold;
    detail->addDataField("QRDCANTIDAD_PED", QRectF(0, kRow, 60, kRow), &source_, "CANTIDAD_PED", kMask)->alignment =
        Qt::AlignRight;
    detail->addDataField("QRDDESC_UNIDAD", QRectF(64, kRow, w - 64, kRow), &source_, "DESC_UNIDAD");
    const double q = w / 4;
    detail->addLabel("QRLEXIS", QRectF(0, 2 * kRow, 24, kRow), "EXIS:");
    detail->addDataField("QRDCANTIDAD_INV", QRectF(24, 2 * kRow, q - 20, kRow), &source_, "CANTIDAD_INV", kMask);
    detail->addLabel("QRLVENTA", QRectF(q + 4, 2 * kRow, 32, kRow), "VENTA:");
    detail->addDataField("QRDCANTIDAD_VEN", QRectF(q + 36, 2 * kRow, q - 30, kRow), &source_, "CANTIDAD_VEN", kMask);
    detail->addLabel("QRLPESOS", QRectF(2 * q + 8, 2 * kRow, 8, kRow), "$");
    detail->addDataField("QRDIMPORTEU", QRectF(2 * q + 16, 2 * kRow, q - 16, kRow), &source_, "IMPORTEU", kMask);
    detail->addDataField("QRDIMPORTECOMPRATOT", QRectF(3 * q, 2 * kRow, q, kRow), &source_, "IMPORTECOMPRATOT",
                         kMask)
        ->alignment = Qt::AlignRight;
}

void TFQRTICKET_PEDSUG::PRINT_RPT(TDATA_GEN& DATOS)
{
    if (!DATOS.CONN)
        throw AppError("NO HAY CONEXION PARA IMPRIMIR EL PEDIDO SUGERIDO");
    TCON_DB& conn = *DATOS.CONN;
    SHOWFIELDS = TPedSugAdmin::puedeVerCampos(conn, DATOS.USUARIO);
    const auto set = [this](const QString& name, const QString& text) {
        QRINVEN_.find<rpt::Label>(name)->caption = text;
    };
    set("QRLNOM_CIA", DATOS.NOM_CIA);
    set("QRLTITULO", DATOS.NOM_RPT);
    set("QRLIMPRESION", "IMPRESIÓN: " + TUTILS_DB::FECHAHORA("FECHAHORA", conn));
    set("QRLALMACEN", DATOS.ALM_DESCRIPCION);
    set("QRLUSUARIO", "USUARIO: " + DATOS.USUARIO);
    set("QRLCLASIFICACION", "CLASIFICACION: " + DATOS.DESC_CLAS);
    set("QRLFECHA", "FECHA: " + DATOS.FEC_FIN.toString("dd/MM/yyyy"));
    set("QRLDIAS", "DIAS: " + QString::number(DATOS.FEC_INI.daysTo(DATOS.FEC_FIN)));
    set("QRLFOLIO", "FOLIO: " + QString::number(DATOS.FOL));
    QRINVEN_.find<rpt::DataField>("QRDCANTIDAD_INV")->visible = SHOWFIELDS;
    QRINVEN_.find<rpt::DataField>("QRDCANTIDAD_VEN")->visible = SHOWFIELDS;
    TPED_SUG_BUSINESS::getDetailPS(false, DATOS.FOL, "CTRL", conn, IBQprint_, SHOWFIELDS, DATOS.B_BOOLEAN);
}
