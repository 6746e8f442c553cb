/*
 * Shows one supplier invoice as a modal window. The constructor adapts the document-detail window
 * it derives from, changing the grid columns and adding the supplier box. Each fill then runs
 * three queries through VCONN, for the supplier's name, the lines and their sum, and LOAD_FORM is
 * fill followed by exec. The grid reads from lines_, so that query stays open after fill returns,
 * while the other two are local.
 */
#include "finance/ui/TFDET_COM.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFDET_COM::TFDET_COM(QWidget* parent) : TFDETFAC({}, 0, 1, parent)
{
    setWindowTitle("DETALLE COMPRA PROVEEDOR");
    PROVEEDOR = new QLineEdit;
    PROVEEDOR->setReadOnly(true);
    // The cast is unchecked, so the base window's main layout has to be a QVBoxLayout. Position 0
    // puts the supplier above everything already in it.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, PROVEEDOR);
    GRID->setColumns({{"CTRL", "RENGLON", 40, {}},
                      {"PRODUCTO", "CLAVE PRODUCTO", 80, {}},
                      {"NOMBRE", "DESCRIPCION DEL PRODUCTO", 280, {}},
                      {"DESC_UNI", "UNIDAD", 80, {}},
                      {"N_CAJAS", "NUM. CAJAS", 60, {}},
                      {"CANTIDAD", "CANTIDAD COMPRADA", 70, {}},
                      {"PRECIO", "PRECIO UNITARIO", 90, "###,###,###.00"},
                      {"T", "$", 20, {}},
                      {"TOTAL", "IMPORTE", 100, "###,###,###.00"}});
    BETIQUETA->hide();
}

void TFDET_COM::fill(const QString& VFOL, const QString& VPROV)
{
    const int cia = TDMod::current().CIA;
    db::Query name;
    VCONN->SET_PROPERTIES(name);
    name.setSQL("select nombre from proveedor where cia=:vcia and cve_prov=:vprov");
    name.bind("vcia", cia).bind("vprov", VPROV);
    name.open();
    PROVEEDOR->setText(name.eof() ? QString() : name.field("NOMBRE").asString().trimmed());

    // The grid lets go of its query before lines_ is closed and rewritten, and gets it back once
    // the new rows are open. This order lets fill run again on the same window.
    GRID->releaseQuery();
    lines_.close();
    VCONN->SET_PROPERTIES(lines_);
    // The left join keeps a purchase line whose unit has no row in unidad. T is a constant that
    // feeds the "$" column.
    lines_.setSQL("select det.cia,det.ctrl,det.cajas as N_CAJAS ,'$' as T ,det.prod as producto, "
                  "det.cantidad,det.precio,det.total,det.NOMBRE,U.descripcion DESC_UNI,'' DESC_DET  from DET_COMPRA "
                  "DET left join unidad u on det.UNIDAD = u.CVE_UNIDAD  where det.cia=:vcia  and det.prov=:VPROV and "
                  "dET.factura=:VFAC ORDER BY det.ctrl");
    lines_.bind("vcia", cia).bind("VPROV", VPROV).bind("VFAC", VFOL);
    lines_.open();
    GRID->setQuery(&lines_);

    db::Query total;
    VCONN->SET_PROPERTIES(total);
    // A sum without GROUP BY gives one row even when the invoice has no lines, so there is no eof
    // test here, unlike for the name.
    total.setSQL("select sum(total) TOTAL from DET_COMPRA where cia=:vcia and prov=:VPROV and factura=:VFAC");
    total.bind("vcia", cia).bind("VPROV", VPROV).bind("VFAC", VFOL);
    total.open();
    TOTAL->setText(formatFloat("###,###.00", total.field("TOTAL").asDouble()));
    TITULO->setText("FACTURA No. " + VFOL);
    BETIQUETA->hide();
}

void TFDET_COM::LOAD_FORM(const QString& VFOL, const QString& VPROV)
{
    fill(VFOL, VPROV);
    exec();
}
