#include "inventory/print/TQRMOV_GEN2.h"
#include "core/base/FormatFloat.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "platform/report/Report.h"
#include <QDate>

namespace {

constexpr double kRow = 16;

}  // namespace

TQRMOV_GEN2::TQRMOV_GEN2(rpt::Report& report) : report_(report)
{
    report_.title = "CONSULTA MOVIMIENTOS DEL ALMACEN";
    report_.page = rpt::PageSetup::letter();
    report_.font = QFont("Liberation Sans", 9);
    const double w = report_.contentWidth();
    rpt::Band* title = report_.addTitle("TITULO", 4 * kRow);
    rpt::Label* titulo = title->addLabel("QRLTITULO", QRectF(0, 0, w, kRow), "CONSULTA MOVIMIENTOS DEL ALMACEN");
    titulo->alignment = Qt::AlignHCenter;
    titulo->font = QFont("Liberation Sans", 11, QFont::Bold);
    title->addLabel("QRLPRODUCTO", QRectF(0, 1.5 * kRow, w, kRow));
    title->addLabel("QRLINVINI", QRectF(0, 2.5 * kRow, w / 2, kRow));
    title->addLabel("QRLINVINI_VAL", QRectF(w / 2, 2.5 * kRow, w / 2, kRow));
    rpt::Band* detail = report_.addSummary("DETALLE", 4 * kRow);
    detail->addLabel("QRLSINMOV", QRectF(0, 0, w, kRow), "SIN MOVIMIENTOS ENTRE ESTAS FECHAS")->alignment =
        Qt::AlignHCenter;
    detail->addLabel("QRLENTRADAS", QRectF(0, 1.5 * kRow, w / 3, kRow));
    detail->addLabel("QRLSALIDAS", QRectF(w / 3, 1.5 * kRow, w / 3, kRow));
    detail->addLabel("QRLSALDO", QRectF(2 * w / 3, 1.5 * kRow, w / 3, kRow));
}

void TQRMOV_GEN2::PRINT(const QString& producto, const QString& nombre, const QString& almacen, const QDate& inicio,
                        bool conProducto, TCON_DB& conn)
{
    if (!conProducto)
        return;
    const QString saldo =
        formatFloat("###,###,###.00", TEXISTENCIAS::GET_EXISTENCIAS_PARCIAL(1, almacen, producto, inicio, conn));
    const auto set = [this](const QString& name, const QString& text) {
        report_.find<rpt::Label>(name)->caption = text;
    };
    set("QRLPRODUCTO", nombre);
    set("QRLINVINI", "INV. INICIAL: " + inicio.toString("dd/MM/yyyy"));
    set("QRLINVINI_VAL", saldo);
    set("QRLENTRADAS", "ENTRADAS: 0");
    set("QRLSALIDAS", "SALIDAS: 0");
    set("QRLSALDO", "SALDO: " + saldo);
}
