/*
 * Lists the material assigned to one work order line and lets the user add to it or give it back.
 * A product search fills toInst_, which asignar() hands to asignacion_ with the typed quantity and
 * date; quitar() passes the key of the selected row instead. Both get back a message that is empty
 * on success, and the list is then read again from the database. The list is read over this
 * window's own connection VCONN, while asignacion_ works from the session values in run_.
 */
#include "inventory/ui/TFOT_ADM_MAT.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "inventory/data/TOT_MATERIA_DAO.h"
#include "platform/ui/UiMessages.h"
#include <QDateTimeEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Gathers the session's database, its first two parameters, warehouse and user, which the stock
// lookup and the assignments need.
WorkOrderMaterial::Run runOf(const TDMod& dm)
{
    return {dm.DBZUVA.databaseName, dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1), dm.ALMACEN.GET_ALM(),
            dm.ID_USER};
}

}  // namespace

// asignacion_ is built from run_, so run_ must stay declared before it. The connection and the
// grid model must both exist before cargarMaterial(), which uses them at once.
TFOT_ADM_MAT::TFOT_ADM_MAT(const Linea& linea, QWidget* parent)
        : Tfwingen2(parent), linea_(linea), run_(runOf(TDMod::current())), asignacion_(run_)
{
    setWindowTitle("FOT_ADM_MAT");
    VCONN = TDMod::current().newConnection();
    buildUi();
    cargarMaterial();

    const auto guarded = [this](auto work) { return [this, work] { ui::guarded(this, work); }; };
    connect(EDCB, &QLineEdit::returnPressed, this, guarded([this] { buscarProducto(); }));
    connect(btnAdd, &QPushButton::clicked, this, guarded([this] { asignar(); }));
    connect(btnDel, &QPushButton::clicked, this, guarded([this] { quitar(); }));
}

// The model is a child object and is destroyed only after the members, so it must let go of IBQMAT
// here. The query is closed before the commit ends the work on its connection.
TFOT_ADM_MAT::~TFOT_ADM_MAT()
{
    material_->clear();
    IBQMAT.close();
    TCON_DB::COMMIT(VCONN.get(), true);
}

void TFOT_ADM_MAT::buildUi()
{
    // The frame and minimum width keep a field visible while it has no text.
    const auto value = [](const QString& text) {
        auto* label = new QLabel(text);
        label->setFrameShape(QFrame::Panel);
        label->setMinimumWidth(80);
        return label;
    };
    LOT = value(QString::number(linea_.OT));
    LCTRL = value(QString::number(linea_.CTRL_OT));
    LPRODFINAL = value(linea_.PRODFINAL);
    LCANTIDAD = value(TCONVERS_::FLOATTOSTR_(linea_.CANTIDADPF));
    LDESCRIPCION = new QLabel(linea_.descripcion);
    auto* head = new QGridLayout;
    head->addWidget(new QLabel("NO OT"), 0, 0);
    head->addWidget(LOT, 0, 1);
    head->addWidget(new QLabel("CTRL"), 0, 2);
    head->addWidget(LCTRL, 0, 3);
    head->addWidget(new QLabel("PRODUCTO FINAL"), 1, 0);
    head->addWidget(LPRODFINAL, 1, 1);
    head->addWidget(new QLabel("CANTIDAD"), 1, 2);
    head->addWidget(LCANTIDAD, 1, 3);
    head->addWidget(LDESCRIPCION, 2, 0, 1, 4);
    head->setColumnStretch(4, 1);

    material_ = new TGridModel(this);
    material_->setColumns({{"CTRL", "ctrl", 50, {}},
                           {"NOMBRE", "nombre", 220, {}},
                           {"DESCUNIDAD", "UNIDAD", 90, {}},
                           {"CANTIDAD", "cantidad", 80, {}}});
    DBGMAT = new QTableView;
    TGridModel::setUp(DBGMAT, material_, false);

    btnAdd = new QPushButton("<<");
    btnDel = new QPushButton(">>");
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDel);
    buttons->addStretch();

    EDCB = new QLineEdit;
    // Lets eventFilter() see the double-clicks that go to the edit itself.
    EDCB->installEventFilter(this);
    LNOMBRE = new QLabel;
    LNOMBRE->setWordWrap(true);
    LCLAVE = value({});
    LUNIDAD = value({});
    LFC = value({});
    LEXISTENCIA = value({});
    EDCANTIDADASIGNAR = new QLineEdit;
    TD_FECHAASIG = new QDateTimeEdit(QDateTime::currentDateTime());
    TD_FECHAASIG->setDisplayFormat("dd/MM/yyyy HH:mm");
    TD_FECHAASIG->setCalendarPopup(true);
    auto* product = new QGridLayout;
    int row = 0;
    product->addWidget(new QLabel("CB"), row, 0);
    product->addWidget(EDCB, row++, 1);
    product->addWidget(LNOMBRE, row++, 0, 1, 2);
    // The first pair spells out its type so that the list's element type can be deduced. CB took
    // row 0 and the name row 1, so these six fields fill rows 2 to 7 and the stretch below goes to
    // row 8.
    for (const auto& [caption, widget] : {std::pair<const char*, QWidget*>{"CLAVE", LCLAVE},
                                          {"UNIDAD", LUNIDAD},
                                          {"FC", LFC},
                                          {"EXISTENCIA", LEXISTENCIA},
                                          {"CANTIDAD A ASIGNAR", EDCANTIDADASIGNAR},
                                          {"FECHA ASIGNACION:", TD_FECHAASIG}}) {
        product->addWidget(new QLabel(caption), row, 0);
        product->addWidget(widget, row++, 1);
    }
    product->setRowStretch(row, 1);

    auto* body = new QHBoxLayout;
    body->addWidget(DBGMAT, 3);
    body->addLayout(buttons);
    body->addLayout(product, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(body, 1);
}

// A double-click on the empty barcode field opens the search and is consumed. With text in the
// field the event passes on, so the usual word selection still works. Exceptions are caught here
// because they must not cross Qt's event delivery.
bool TFOT_ADM_MAT::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EDCB && event->type() == QEvent::MouseButtonDblClick && EDCB->text().isEmpty()) {
        ui::guarded(this, [this] { buscarProducto(); });
        return true;
    }
    return Tfwingen2::eventFilter(watched, event);
}

// The model is detached before the query is loaded again, so it never reads rows from a query that
// is being replaced.
void TFOT_ADM_MAT::cargarMaterial()
{
    material_->clear();
    TOT_MATERIA_DAO::LOAD_DETAIL_OT_MATERIA(linea_.OT, linea_.CTRL_OT, IBQMAT, *VCONN);
    material_->setQuery(&IBQMAT);
}

// A cancelled dialog or a pick with a blank CVE_ALM leaves the earlier product in place.
void TFOT_ADM_MAT::buscarProducto()
{
    TFindmaterial dialog(this);
    if (dialog.exec() == QDialog::Accepted && !dialog.selected().CVE_ALM.trimmed().isEmpty())
        setProducto(dialog.selected());
}

// The trimmed key in toInst_ is also the one used for the stock lookup, so it has to be set before
// that call. The stock figure is read once per pick.
void TFOT_ADM_MAT::setProducto(const TMATERIA& producto)
{
    toInst_.cb = producto.COD_BAR.trimmed();
    toInst_.material = producto.MATERIAL.trimmed();
    toInst_.factor = producto.FAC_CONV;
    toInst_.unidad = qint16(producto.CVE_UNIDAD);
    LNOMBRE->setText(producto.NOMBRE);
    LUNIDAD->setText(producto.UNIDAD);
    double unidades = 0;
    LEXISTENCIA->setText(TCONVERS_::FLOATTOSTR_(TEXISTENCIAS::GET_EXISTENCIAS(
        run_.almacen, toInst_.material, run_.database, run_.line1, run_.line2, unidades)));
    mostrarProducto();
}

// Shows what toInst_ holds; after an assignment, its emptied key and barcode blank those two
// fields.
void TFOT_ADM_MAT::mostrarProducto()
{
    EDCB->setText(toInst_.cb);
    LCLAVE->setText(toInst_.material);
    LFC->setText(TCONVERS_::FLOATTOSTR_(toInst_.factor));
}

// The product comes from toInst_, not from the text in EDCB, and the quantity is passed on as
// typed. After a failure everything stays in place for another try. After a success only the key
// and barcode are cleared, so quantity and date remain for the next product.
void TFOT_ADM_MAT::asignar()
{
    const QString failure =
        asignacion_.assign(linea_.OT, linea_.CTRL_OT, toInst_, EDCANTIDADASIGNAR->text(), TD_FECHAASIG->dateTime());
    if (!failure.isEmpty()) {
        ui::error(failure, this);
        return;
    }
    cargarMaterial();
    toInst_.material.clear();
    toInst_.cb.clear();
    mostrarProducto();
}

// The row is -1 when nothing is selected. MATERIAL is read from the row although the grid has no
// column for it. The list is reloaded even after a failure, so it shows what the database holds.
void TFOT_ADM_MAT::quitar()
{
    const int row = DBGMAT->currentIndex().row();
    if (row < 0 || row >= material_->rowCount())
        return;
    const QString failure = asignacion_.remove(linea_.OT, linea_.CTRL_OT, material_->value(row, "CTRL").toInt(),
                                               material_->value(row, "MATERIAL"));
    if (!failure.isEmpty())
        ui::error(failure, this);
    cargarMaterial();
}
