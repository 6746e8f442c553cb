#include "inventory/ui/TFROMANEODIALOGS.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TROMANEODAO.h"
#include "inventory/rules/PackingListCapture.h"
#include "inventory/rules/TROM_BUSS.h"
#include "platform/ui/UiMessages.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFROMANEOSUGEST::TFROMANEOSUGEST(int cbSize, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("SUGERENCIA");
    TDMod& dm = TDMod::current();
    conn_ = dm.newConnection();
    dm.ROMANEO_SUGERENCIA.clear();
    auto* layout = new QVBoxLayout(this);
    DBGrid1 = new QTableView;
    rows_ = new TGridModel(this);
    rows_->setColumns({{"DESC_MARCA", "PRODUCTOR", 200, {}},
                       {"DESC_PRODUCTO", "PRODUCTO CATÁLOGO", 220, {}},
                       {"DESC_PRODUCTO_PROD", "PRODUCTO", 220, {}}});
    TGridModel::setUp(DBGrid1, rows_, false);
    DBGrid1->verticalHeader()->hide();
    db::Query q;
    TROMANEODAO().GET_PRODUCTOS_BY_TAM_CB(cbSize, q, *conn_);
    rows_->setRows(TIBQ_CONV::IBQTOLIST(q));
    layout->addWidget(DBGrid1);
    auto* accept = new QPushButton("ACEPTAR");
    layout->addWidget(accept);
    connect(accept, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { ACEPTAR(); }); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { ACEPTAR(); }); });
    resize(700, 400);
}

TFROMANEOSUGEST::~TFROMANEOSUGEST() { TCON_DB::COMMIT(conn_.get(), true); }

void TFROMANEOSUGEST::ACEPTAR()
{
    const int row = DBGrid1->currentIndex().row();
    if (row < 0 || row >= rows_->rowCount())
        return;
    TMapString chosen;
    const TMapString& r = rows_->row(row);
    for (auto it = r.begin(); it != r.end(); ++it)
        chosen.insert(it.key().toUpper(), it.value());
    TDMod::current().ROMANEO_SUGERENCIA = chosen;
    accept();
}

TFADDBOXMANUAL::TFADDBOXMANUAL(int trx, const QString& material, const QString& name, const QString& cb,
                               QWidget* parent)
        : QDialog(parent), trx_(trx), material_(material), cb_(cb)
{
    setWindowTitle("AGREGAR CAJA MANUALMENTE");
    auto* form = new QFormLayout(this);
    auto* productRow = new QHBoxLayout;
    LPRODUCTO = new QLabel(name);
    LPRODUCTO->setMinimumWidth(260);
    auto* find = new QPushButton("...");
    productRow->addWidget(LPRODUCTO, 1);
    productRow->addWidget(find);
    form->addRow("PRODUCTO", productRow);
    EDNUMCAJAS = new QLineEdit("1");
    EDPESO = new QLineEdit("0.0");
    form->addRow("NUMERO DE CAJAS", EDNUMCAJAS);
    form->addRow("PESO", EDPESO);
    BGUARDAR = new QPushButton("GUARDAR");
    form->addRow(BGUARDAR);
    connect(find, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { pickProduct(); }); });
    connect(BGUARDAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { GUARDAR(); }); });
}

TFADDBOXMANUAL::~TFADDBOXMANUAL() = default;

void TFADDBOXMANUAL::pickProduct()
{
    TFindmaterial search(this);
    search.exec();
    const TMATERIA& pick = search.selected();
    if (pick.CVE_ALM.isEmpty())
        return;
    material_ = pick.MATERIAL.trimmed();
    cb_ = pick.COD_BAR.trimmed();
    LPRODUCTO->setText(pick.NOMBRE.trimmed());
}

void TFADDBOXMANUAL::GUARDAR()
{
    if (material_.isEmpty())
        return;
    const int boxes = sysfmt::toIntOrRaise(EDNUMCAJAS->text().trimmed());
    const double weight = sysfmt::toFloatOrRaise(EDPESO->text().trimmed());
    auto conn = TDMod::current().newConnection();
    inTransaction(*conn, true,
                  [&] { TROM_BUSS().INSERTAR_CAJAS_Y_PESOTOTAL(trx_, cb_, material_, boxes, weight, *conn); });
    BGUARDAR->setEnabled(false);
}

TFROMANEO_CHANGE_PESO::TFROMANEO_CHANGE_PESO(TCON_DB& conn, int trx, QWidget* parent)
        : QDialog(parent), conn_(conn), trx_(trx)
{
    setWindowTitle("CAMBIAR PESO");
    auto* form = new QFormLayout(this);
    LPRODUCTO = new QLabel;
    LPRODUCTO->setMinimumWidth(260);
    form->addRow("PRODUCTO", LPRODUCTO);
    auto* codeRow = new QHBoxLayout;
    EDCODBAR = new QLineEdit;
    auto* find = new QPushButton("...");
    codeRow->addWidget(EDCODBAR, 1);
    codeRow->addWidget(find);
    form->addRow("CODIGO BARRAS", codeRow);
    EDPESO_OR = new QLineEdit;
    EDPESO_OR->setReadOnly(true);
    EDPESO_NEW = new QLineEdit;
    form->addRow("CANTIDAD ORIGINAL", EDPESO_OR);
    form->addRow("CANTIDAD NUEVA", EDPESO_NEW);
    BGUARDAR = new QPushButton("GUARDAR");
    BGUARDAR->setEnabled(false);
    form->addRow(BGUARDAR);
    connect(find, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BUSCAR(); }); });
    connect(EDCODBAR, &QLineEdit::returnPressed, this, [this] { ui::guarded(this, [this] { BUSCAR(); }); });
    connect(BGUARDAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { GUARDAR(); }); });
}

void TFROMANEO_CHANGE_PESO::fill(int ctrl, double weight, const QString& product, const QString& code)
{
    ctrl_ = ctrl;
    LPRODUCTO->setText(product);
    EDCODBAR->setText(code);
    EDPESO_OR->setText(formatFloat("###,###.00", weight));
    EDPESO_NEW->setText(formatFloat("###,###.00", weight));
    BGUARDAR->setEnabled(true);
}

void TFROMANEO_CHANGE_PESO::BUSCAR()
{
    BGUARDAR->setEnabled(false);
    ctrl_ = -1;
    const QString code = EDCODBAR->text().trimmed();
    const auto box = TROM_BUSS().GET_ALL_DATA_BOX_BY_TRX_Y_CBBOX(trx_, code, conn_);
    if (!box)
        throw AppError("Error NO EXISTE CODIGO DE BARRAS EN ESTE ROMANEO:" + code);
    if (box->STATUSBOX != romaneo::BOX_ASIGNADA)
        throw AppError("Error EL CODIGO DE BARRAS NO SE HA GUARDADO EN ÉSTE ROMANEO:" + code);
    fill(box->CTRL, box->CANTIDAD, box->NOMBRE_PRODUCTO, box->CBBOX);
}

void TFROMANEO_CHANGE_PESO::GUARDAR()
{
    if (ctrl_ < 0)
        return;
    const auto weight = PackingListCapture::typedWeight(EDPESO_NEW->text());
    if (!weight)
        throw AppError(PackingListCapture::BAD_WEIGHT);
    TROM_BUSS().CHANGE_PESO_CAJA_ASIGNADA(trx_, ctrl_, *weight, conn_);
    ui::info("PESO CAMBIADO ... ", this);
}
