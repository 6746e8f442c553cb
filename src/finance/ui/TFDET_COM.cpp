#include "finance/ui/TFDET_COM.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "finance/data/TCTAXPAG.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kMoney = "###,###,###.00";
}

TFDET_COM::TFDET_COM(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("DETALLE COMPRA PROVEEDOR");
    VCONN = TDMod::current().newConnection();
    auto* layout = new QVBoxLayout(this);
    PROVEEDOR = new QLabel;
    LDOC = new QLabel;
    QFont bold = LDOC->font();
    bold.setBold(true);
    LDOC->setFont(bold);
    layout->addWidget(PROVEEDOR);
    layout->addWidget(LDOC);
    GRID = new TGridModel(this);
    GRID->setColumns({{"CTRL", "CTRL", 40, {}},
                      {"PRODUCTO", "PRODUCTO", 90, {}},
                      {"NOMBRE", "NOMBRE", 260, {}},
                      {"DESC_UNI", "DESC_UNI", 80, {}},
                      {"N_CAJAS", "N_CAJAS", 60, {}},
                      {"CANTIDAD", "CANTIDAD", 70, {}},
                      {"PRECIO", "PRECIO", 80, kMoney},
                      {"T", "$", 20, {}},
                      {"TOTAL", "TOTAL", 90, kMoney}});
    DBG = new QTableView;
    TGridModel::setUp(DBG, GRID, false);
    layout->addWidget(DBG, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(new QLabel("TOTAL"));
    LTOT = new QLabel("0");
    bottom->addWidget(LTOT);
    layout->addLayout(bottom);
    resize(900, 500);
}

TFDET_COM::~TFDET_COM()
{
    GRID->clear();
    try {
        if (VCONN->DB_)
            TCON_DB::CLOSE_CONN(VCONN.get());
    } catch (...) {  // the window goes away whatever the server answers
    }
}

void TFDET_COM::fill(const QString& VFOL, const QString& VPROV)
{
    db::Query q;
    VCONN->SET_PROPERTIES(q);
    q.setSQL("select nombre from proveedor where cia=:vcia and cve_prov=:vprov");
    q.bind("vcia", TDMod::current().CIA).bind("vprov", VPROV);
    q.open();
    PROVEEDOR->setText(q.eof() ? QString() : q.field(0).asString().trimmed());
    q.close();
    const TListMapString lines = TCTAXPAG::GET_DETAIL_COMPRA(VFOL, VPROV, *VCONN);
    GRID->setRows(lines);
    double total = 0;
    for (const TMapString& line : lines)
        total += line.value("TOTAL").toDouble();
    LTOT->setText(formatFloat("###,###.00", total));
    LDOC->setText("FACTURA No. " + VFOL);
}

void TFDET_COM::LOAD_FORM(const QString& VFOL, const QString& VPROV)
{
    fill(VFOL, VPROV);
    exec();
}
