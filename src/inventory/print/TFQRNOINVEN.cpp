#include "inventory/print/TFQRNOINVEN.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "platform/report/Report.h"

namespace {

constexpr double kWidthMm = 74.3;
constexpr double kLengthMm = 297.1;
constexpr double kRow = 14;

}  // namespace

TFQRNOINVEN::TFQRNOINVEN(rpt::Report& report) : report_(report)
{
    report_.page = rpt::PageSetup::custom(kWidthMm, kLengthMm);
    report_.page.topMm = 3;
    report_.page.rightMm = 3;
    report_.page.leftMm = 5;
    report_.page.bottomMm = 5;
    report_.font = QFont("Liberation Sans", 7);
    const double w = report_.contentWidth();

    rpt::Band* title = report_.addTitle("TITULO", 6 * kRow + 6);
    rpt::Label* titulo = title->addLabel("QRLTITULO", QRectF(0, 0, w, kRow), "INVENTARIO");
    titulo->alignment = Qt::AlignHCenter;
    titulo->font = QFont("Liberation Sans", 8, QFont::Bold);
    title->addLabel("QRLFECHA", QRectF(0, kRow, w, kRow));
    title->addLabel("QRLALMACEN", QRectF(0, 2 * kRow, w, kRow));
    title->addLabel("QRLUSUARIO", QRectF(0, 3 * kRow, w, kRow));
    title->addLabel("QRLTRX", QRectF(0, 4 * kRow, w, kRow));
    title->addShape("QRSLINEA", QRectF(0, 5 * kRow + 4, w, 1), rpt::Shape::Kind::HorizontalLine);

    rpt::DetailBand* detail = report_.addDetail("DETALLE", kRow, &rows_);
    detail->addDataField("QRDDESCPROD", QRectF(0, 0, w - 60, kRow), &rows_, "DESCPROD");
    detail->addDataField("QRDMATERIAL", QRectF(w - 58, 0, 58, kRow), &rows_, "MATERIAL")->alignment = Qt::AlignRight;
}

void TFQRNOINVEN::PRINT_RPT(TDATA_GEN& DATOS)
{
    if (!DATOS.CONN)
        throw AppError("NO HAY CONEXION PARA IMPRIMIR");
    const auto set = [this](const QString& name, const QString& text) {
        report_.find<rpt::Label>(name)->caption = text;
    };
    if (!DATOS.NOM_RPT.isEmpty())
        set("QRLTITULO", DATOS.NOM_RPT);
    set("QRLFECHA", "FECHA: " + TUTILS_DB::FECHAHORA("FECHAHORA", *DATOS.CONN));
    set("QRLALMACEN", "ALMACEN: " + DATOS.ALM_DESCRIPCION + " (" + DATOS.ALM + ")");
    set("QRLUSUARIO", "USUARIO: " + DATOS.USUARIO);
    set("QRLTRX", "TRANSACCION: " + DATOS.NUMEROS_CORTE);
    QList<QMap<QString, QVariant>> rows;
    if (!DATOS.OBJETOS_VARIOS.isEmpty())
        for (const auto& row : DATOS.OBJETOS_VARIOS.first())
            rows << QMap<QString, QVariant>{{"DESCPROD", row.value("DESCPROD")}, {"MATERIAL", row.value("MATERIAL")}};
    rows_.setRows(rows);
}
