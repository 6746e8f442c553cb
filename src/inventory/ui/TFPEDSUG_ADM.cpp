/*
 * Runs the suggested purchase order window: it builds the widgets, passes the work on the order to
 * admin_ and shows what admin_ holds. A button click reaches its method through ui::guarded; the
 * method calls admin_ and then reloads the header with showDatosGenerales, the lines with
 * showPedidoSug, or both. The window owns one database connection, on which admin_ is built. The
 * product line filter is not kept here but in TDMod's SEL_IDS_LINEA, which generating an order and
 * adding products both read. ibqDetailPS_ feeds the grid, so the model has to release it before it
 * is run again or destroyed.
 */
#include "inventory/ui/TFPEDSUG_ADM.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TGridModel.h"
#include "inventory/rules/TPED_SUG_BUSINESS.h"
#include "inventory/ui/TFPEDSUGPARAMS.h"
#include "inventory/ui/TFPedSugFind.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kMask = "###,###.00";
// Sales, stock and suggested quantity; the constructor hides these columns unless
// admin_->showAllFields() holds. The names must match the field names given to setColumns in
// buildUi, because a name that matches no column hides nothing.
const QStringList kHiddenWithoutRight = {"CANTIDAD_VEN", "CANTIDAD_INV", "CS_X_U"};

QToolButton* toolButton(QToolBar* bar, const QString& text, const QString& tip)
{
    auto* b = new QToolButton;
    b->setText(text);
    b->setToolTip(tip);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
    return b;
}

}  // namespace

TFPEDSUG_ADM::TFPEDSUG_ADM(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("FPEDSUG_ADM");
    TDMod& dm = TDMod::current();
    // The line filter lives in TDMod and outlasts this window, so a selection left from an earlier
    // use would otherwise limit the next order generated here.
    dm.SEL_IDS_LINEA.clear();
    condb_ = dm.newConnection();
    // admin_ is built on *condb_, so the connection has to exist first. The header declares condb_
    // before admin_, which means admin_ is also destroyed first.
    admin_ = std::make_unique<TPedSugAdmin>(*condb_, TPedSugAdmin::Run{dm.LOGIN, dm.ALMACEN.GET_ALM(), dm.PARAMS});
    LIST_D_LINEA =
        TCATALOGOSDAO(*condb_).GET_CATALOGO("ID_CLASIFICACION", "DESC_CLASIFICACION", "CLASIFICACION",
                                            "DESC_CLASIFICACION");
    buildUi();
    admin_->abrir();
    // buildUi has already connected dateChanged, so setting the server's date also runs
    // mostrarDias and fills LDIAS. If there is an open order, showDatosGenerales below replaces
    // both with the order's own values.
    dtini->setDate(TUTILS_DB::SERVER_DATETIME(*condb_).date());
    // Columns are looked up by field name, not by a fixed index, so reordering the list in buildUi
    // does not hide the wrong ones.
    for (const QString& field : kHiddenWithoutRight)
        for (int i = 0; i < model_->columns().size(); ++i)
            if (model_->columns().at(i).field == field)
                DBG->setColumnHidden(i, !admin_->showAllFields());
    // With no order at hand the header labels keep their initial zeros and the grid stays empty;
    // admin_->pedido() is dereferenced by showDatosGenerales, so it must not be called in that
    // state.
    if (admin_->hayPedido()) {
        showDatosGenerales(admin_->idPedido());
        showPedidoSug(lastColumByOrder_);
    }
    REFRESH_PERMISOS();
}

TFPEDSUG_ADM::~TFPEDSUG_ADM()
{
    // The model is a child object that Qt deletes after this class's members are gone,
    // ibqDetailPS_ among them, so it has to let go of the query here. The release also comes
    // before the commit on the connection.
    model_->releaseQuery();
    TCON_DB::COMMIT(condb_.get(), true);
}

void TFPEDSUG_ADM::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar;
    SBTN_SELEC = toolButton(bar, "SELECCIONAR", "Seleccionar renglones");
    SBTN_SELEC->setCheckable(true);
    SBTN_DEL = toolButton(bar, "BORRAR", "Borrar renglones seleccionados");
    SBADDPROD = toolButton(bar, "AGREGAR", "Agregar productos");
    SBCancel = toolButton(bar, "CANCELAR", "Cancelar pedido sugerido");
    SBsave = toolButton(bar, "GUARDAR", "Guardar");
    SBUploadPS = toolButton(bar, "SUBIR", "Subir pedido sugerido al servidor");
    SBPrint = toolButton(bar, "IMPRIMIR", "Imprimir ticket");
    layout->addWidget(bar);

    auto* head = new QGridLayout;
    head->addWidget(new QLabel("FOLIO"), 0, 0);
    LFOLIO = new QLabel("0");
    head->addWidget(LFOLIO, 0, 1);
    head->addWidget(new QLabel("DIAS"), 0, 2);
    LDIAS = new QLabel("0");
    head->addWidget(LDIAS, 0, 3);
    head->addWidget(new QLabel("PRODUCTOS SUGERIDOS"), 0, 4);
    LMUMPRODSUG = new QLabel("0");
    head->addWidget(LMUMPRODSUG, 0, 5);
    lstatusDesc = new QLabel;
    lstatusDesc->setStyleSheet("font-weight: bold");
    head->addWidget(lstatusDesc, 0, 6);
    head->addWidget(new QLabel("FECHA INICIAL"), 1, 0);
    dtini = new QDateEdit;
    dtini->setCalendarPopup(true);
    dtini->setDisplayFormat("dd/MM/yyyy");
    head->addWidget(dtini, 1, 1);
    CB_CATE = new QComboBox;
    // The position in this list is the category value itself: nuevoPedido and agregarProductos
    // pass currentIndex(), so 0 stands for TODAS, 1 for 'A', 2 for 'B' and 3 for 'C'. Inserting or
    // reordering entries changes what admin_ receives.
    CB_CATE->addItems({"TODAS", "CATEGORIA 'A'", "CATEGORIA 'B'", "CATEGORIA 'C'"});
    CB_CATE->setCurrentIndex(0);
    head->addWidget(CB_CATE, 1, 2, 1, 2);
    CBdif0 = new QCheckBox("Mayor a 0");
    head->addWidget(CBdif0, 1, 4);
    chbTraspasos = new QCheckBox("Incluir Traspasos");
    head->addWidget(chbTraspasos, 1, 5);
    auto* buttons = new QHBoxLayout;
    BBADD_DET_DET = new QPushButton("NUEVO");
    SpeedButton2 = new QPushButton("LINEA");
    SBFind = new QPushButton("BUSCAR");
    sbexportfile = new QPushButton("EXPORTAR");
    for (QPushButton* b : {BBADD_DET_DET, SpeedButton2, SBFind, sbexportfile})
        buttons->addWidget(b);
    buttons->addStretch();
    head->addLayout(buttons, 2, 0, 1, 7);
    head->setColumnStretch(6, 1);
    layout->addLayout(head);

    model_ = new TGridModel(this);
    model_->setColumns({{"CTRL", "RENGLON", 40},
                        {"MATERIAL", "ID", 60},
                        {"NOMBRE", "NOMBRE DEL PRODUCTO", 180},
                        {"DESC_UNIDAD", "UNIDAD", 70},
                        {"FACTOR_CONV", "FACTOR", 55},
                        {"DESC_CLASIFICACION", "LINEA", 100},
                        {"CANTIDAD_VEN", "VENTA X PZA", 80, kMask},
                        {"CANTIDAD_INV", "INV X PZA", 80, kMask},
                        {"CS_X_U", "C SUGERIDA", 80, kMask},
                        {"CANTIDAD_PED", "C PEDIDA", 75, kMask},
                        {"IMPORTEU", "PRECIO UNITARIO", 75, kMask},
                        {"IMPORTECOMPRATOT", "IMPORTE", 85, kMask}});
    model_->setColourRule([](const TMapString&, const QString& field) {
        return field == "CANTIDAD_PED" ? TGridModel::Colours{-1, 0x00C0FFFF} : TGridModel::Colours{};
    });
    // The return value tells the model whether the edit was taken. The flag is set after
    // guardarCantidad returns, so an invalid number or a failure in admin_ leaves it false.
    model_->setEditable({"CANTIDAD_PED"}, [this](TMapString& row, const QString&, const QString& text) {
        bool taken = false;
        ui::guarded(this, [&] {
            guardarCantidad(row.value("CTRL").toInt(), text);
            taken = true;
        });
        return taken;
    });
    DBG = new QTableView;
    TGridModel::setUp(DBG, model_, false);
    // The view does not sort by itself: a click on a header stores that column's field in
    // lastColumByOrder_ and runs the query again in that order. Later reloads reuse the field, so
    // the chosen order survives edits and deletions.
    DBG->setSortingEnabled(false);
    DBG->horizontalHeader()->setSortIndicatorShown(false);
    DBG->verticalHeader()->hide();
    layout->addWidget(DBG, 1);
    resize(1000, 640);

    connect(DBG->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        ui::guarded(this, [&] {
            lastColumByOrder_ = model_->columns().at(column).field;
            if (admin_->hayPedido())
                showPedidoSug(lastColumByOrder_);
        });
    });
    // The check box is an argument of the query, not a filter on loaded rows, so a change needs a
    // new read. Without an order there is nothing to read and the state simply applies to the next
    // one.
    connect(CBdif0, &QCheckBox::toggled, this, [this] {
        ui::guarded(this, [this] {
            if (admin_->hayPedido())
                showPedidoSug(lastColumByOrder_);
        });
    });
    connect(dtini, &QDateEdit::dateChanged, this, [this] { ui::guarded(this, [this] { mostrarDias(); }); });
    connect(SBTN_SELEC, &QToolButton::toggled, this, [this](bool on) { setSeleccion(on); });
    connect(SBTN_DEL, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { borrarSeleccion(); }); });
    connect(SBADDPROD, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { agregarProductos(); }); });
    connect(SBCancel, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { cancelar(); }); });
    connect(SBsave, &QToolButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            admin_->guardar();
            showDatosGenerales(admin_->idPedido());
            showPedidoSug(lastColumByOrder_);
        });
    });
    connect(SBUploadPS, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { subir(); }); });
    connect(SBPrint, &QToolButton::clicked, this, [this] { ui::guarded(this, [this] { imprimir(); }); });
    connect(BBADD_DET_DET, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { nuevoPedido(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { filtrarLineas(); }); });
    connect(SBFind, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { buscar(); }); });
    connect(sbexportfile, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { exportar(); }); });
}

void TFPEDSUG_ADM::showDatosGenerales(int idPedido)
{
    // This call must come first: it makes idPedido the current order, and the bean read on the
    // next line belongs to it.
    admin_->showDatosGenerales(idPedido);
    const TPEDIDO_SUG_BEAN& p = *admin_->pedido();
    LDIAS->setText(QString::number(p.NUMDIASCUBIERTOS));
    // The stored day count was just put in LDIAS. If dateChanged fired here, mostrarDias would
    // overwrite it with a count up to the server's present time.
    dtini->blockSignals(true);
    dtini->setDate(p.FEC_INI.date());
    dtini->blockSignals(false);
    LFOLIO->setText(QString::number(p.ID_PEDIDO_SUG));
    lstatusDesc->setText(TPED_SUG_BUSINESS::getStatusDescripcion(p.STATUS));
    REFRESH_PERMISOS();
}

// Reloads the grid from the database in the given order. The model releases the query before
// admin_ runs it again and gets it back afterwards. fetchAll reads the rows to the end, so that
// rowCount() is the full number of products for LMUMPRODSUG and for callers that select the last
// row.
void TFPEDSUG_ADM::showPedidoSug(const QString& orderBy)
{
    model_->releaseQuery();
    admin_->showPedidoSug(ibqDetailPS_, CBdif0->isChecked(), orderBy);
    model_->setQuery(&ibqDetailPS_);
    model_->fetchAll();
    LMUMPRODSUG->setText(QString::number(model_->rowCount()));
    LFOLIO->setText(QString::number(admin_->idPedido()));
}

// Brings buttons and grid editing in line with what admin_->permisos() allows for the order. It
// has to run after a change of order, status or selection mode; showDatosGenerales and
// setSeleccion both call it.
void TFPEDSUG_ADM::REFRESH_PERMISOS()
{
    const TPedSugAdmin::Permisos p = admin_->permisos();
    for (QToolButton* b : {SBsave, SBTN_SELEC, SBADDPROD})
        b->setEnabled(p.editar);
    SBTN_DEL->setEnabled(p.editar && SBTN_SELEC->isChecked());
    SBUploadPS->setEnabled(p.subirCancelar);
    SBCancel->setEnabled(p.subirCancelar);
    SBPrint->setEnabled(p.imprimir);
    sbexportfile->setEnabled(p.imprimir);
    // Unchecking emits toggled, which runs setSeleccion and so this method once more. The nested
    // call finds the button unchecked and does not recurse again; the outer one then goes on with
    // the new state.
    if (!p.editar && SBTN_SELEC->isChecked())
        SBTN_SELEC->setChecked(false);
    // Editing and row selection exclude each other: while SBTN_SELEC is checked, clicks and keys
    // mark rows and must not open an editor on C PEDIDA.
    DBG->setEditTriggers(p.gridEditable && !SBTN_SELEC->isChecked()
                             ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed
                             : QAbstractItemView::NoEditTriggers);
}

// Switches the grid between marking whole rows, where a click toggles a row, and a single current
// cell. The old selection is cleared because it was made under the other mode and borrarSeleccion
// would read it.
void TFPEDSUG_ADM::setSeleccion(bool on)
{
    DBG->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    DBG->setSelectionMode(on ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    DBG->clearSelection();
    REFRESH_PERMISOS();
}

// Previews the days covered when the user picks another start date, counting from midnight of that
// date to the server's present time, not the workstation's. It changes the label and not the
// order.
void TFPEDSUG_ADM::mostrarDias()
{
    const QDateTime ahora = TUTILS_DB::SERVER_DATETIME(*condb_);
    LDIAS->setText(QString::number(TPED_SUG_BUSINESS::diasCubiertos(QDateTime(dtini->date(), QTime(0, 0)), ahora)));
}

void TFPEDSUG_ADM::guardarCantidad(int ctrl, const QString& text)
{
    bool ok = false;
    // The grid shows thousands separators, so commas are dropped before parsing with a point as
    // decimal sign: "1,250.50" becomes 1250.5. Empty text or letters leave ok false and end in the
    // AppError.
    const double cantidad = QLocale::c().toDouble(QString(text).remove(','), &ok);
    if (!ok)
        throw AppError("CANTIDAD NO VALIDA: " + text);
    admin_->editarCantidad(ctrl, cantidad);
    // The grid is read again once the edit has left the model.
    const int row = DBG->currentIndex().row();
    // This runs from inside the model's edit callback, where resetting the rows would pull them
    // away from the edit in progress; a zero timer waits for the event loop. The row is taken
    // beforehand and limited to the reloaded list: row 4 becomes 3 if four rows come back. With
    // this as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this, row] {
        ui::guarded(this, [&] {
            showPedidoSug(lastColumByOrder_);
            DBG->setCurrentIndex(model_->index(std::min(row, model_->rowCount() - 1), DBG->currentIndex().column()));
        });
    });
}

void TFPEDSUG_ADM::nuevoPedido()
{
    // An empty grid has no lines to close, so the question is skipped and the new order is
    // generated at once.
    if (model_->rowCount() > 0
        && !ui::confirm("¿SE CERRARA EL FOLIO ACTUAL Y SE CREARA UN NUEVO PEDIDO SUGERIDO, DESEAS CONTINUAR ...?",
                        this))
        return;
    const int folio = admin_->nuevoPedido(QDateTime(dtini->date(), QTime(0, 0)), CB_CATE->currentIndex(),
                                          chbTraspasos->isChecked(), TDMod::current().SEL_IDS_LINEA);
    // A new order starts in CTRL order again, whatever column was clicked for the previous one.
    // This must precede the reload below.
    lastColumByOrder_ = "CTRL";
    showDatosGenerales(folio);
    showPedidoSug(lastColumByOrder_);
}

void TFPEDSUG_ADM::agregarProductos()
{
    TDMod& dm = TDMod::current();
    TFindmaterial find(this);
    find.ALLOW_MULTISELECT();
    if (find.exec() != QDialog::Accepted)
        return;
    QList<TMATERIA> chosen = find.selectedList();
    // The search can end with one current product and no multiple selection; that product is then
    // taken alone. An empty CVE_ALM means that nothing was picked.
    if (chosen.isEmpty() && !find.selected().CVE_ALM.isEmpty())
        chosen << find.selected();
    admin_->agregarProductos(chosen, CB_CATE->currentIndex(), chbTraspasos->isChecked(), dm.SEL_IDS_LINEA);
    // Reads by CTRL for this one time and moves to the last row. lastColumByOrder_ is left as it
    // was, so the next reload returns to the user's order.
    showPedidoSug("CTRL");
    if (model_->rowCount() > 0)
        DBG->setCurrentIndex(model_->index(model_->rowCount() - 1, 0));
}

void TFPEDSUG_ADM::borrarSeleccion()
{
    if (!SBTN_SELEC->isChecked())
        return;
    // The CTRL numbers are collected before anything is deleted, because the selected indexes
    // refer to rows that the reload replaces.
    QList<int> ctrls;
    for (const QModelIndex& i : DBG->selectionModel()->selectedRows())
        ctrls << model_->value(i.row(), "CTRL").toInt();
    if (ctrls.isEmpty())
        return;
    admin_->borrarLineas(ctrls);
    showPedidoSug(lastColumByOrder_);
}

void TFPEDSUG_ADM::buscar()
{
    TFPedSugFind find(*condb_, this);
    find.exec();
    // The result of exec() is not needed: folio() stays 0 until the dialog's seleccionar reads a
    // row, so closing it keeps the present order on screen.
    if (find.folio() <= 0)
        return;
    showDatosGenerales(find.folio());
    showPedidoSug(lastColumByOrder_);
}

void TFPEDSUG_ADM::filtrarLineas()
{
    TDMod& dm = TDMod::current();
    TFPEDSUGPARAMS params(*condb_, this);
    params.cargar(LIST_D_LINEA, dm.SEL_IDS_LINEA);
    // Accepting with no line ticked stores an empty text, which means all lines. The lines on
    // screen are not reloaded; the filter counts from the next nuevoPedido or agregarProductos.
    if (params.exec() == QDialog::Accepted)
        dm.SEL_IDS_LINEA = params.seleccion();
}

void TFPEDSUG_ADM::cancelar()
{
    if (!ui::confirm("¿ESTAS SEGURO DE CANCELAR EL PEDIDO SUGERIDO NUM:" + QString::number(admin_->idPedido()) + " ?",
                     this))
        return;
    admin_->cancelar();
    showPedidoSug(lastColumByOrder_);
    // The header is read again after the cancellation for its new status text, and through it
    // REFRESH_PERMISOS sets the buttons for that status.
    showDatosGenerales(admin_->idPedido());
}

void TFPEDSUG_ADM::subir()
{
    if (!ui::confirm("¿ESTAS SEGURO DE SUBIR EL PEDIDO SUGERIDO AL SERVIDOR?", this))
        return;
    // The window is reloaded on failure too, since the order may have changed before the error.
    // The exception is then passed on for the ui::guarded caller to report.
    try {
        admin_->subir();
    } catch (...) {
        showPedidoSug(lastColumByOrder_);
        showDatosGenerales(admin_->idPedido());
        throw;
    }
    showPedidoSug(lastColumByOrder_);
    showDatosGenerales(admin_->idPedido());
}

// Needs a current order, since admin_->pedido() is dereferenced. PARAMS_S and CONN are plain
// pointers to TDMod's parameters and this window's connection, so the record must not be used
// after the window is gone.
TDATA_GEN TFPEDSUG_ADM::datosImpresion()
{
    TDMod& dm = TDMod::current();
    const TPEDIDO_SUG_BEAN& p = *admin_->pedido();
    TDATA_GEN datos;
    datos.PARAMS_S = &dm.PARAMS;
    datos.USUARIO = dm.LOGIN;
    datos.FOL = p.ID_PEDIDO_SUG;
    datos.VARGEN = 1;
    datos.CONN = condb_.get();
    datos.ALM = dm.ALMACEN.GET_ALM();
    datos.ALM_DESCRIPCION = dm.ALMACEN.vnom;
    datos.NOM_CIA = dm.NOM_SYS;
    datos.FEC_INI = p.FEC_INI.date();
    datos.FEC_FIN = p.FEC_FIN.date();
    datos.DESC_CLAS = CB_CATE->currentText();
    datos.B_BOOLEAN = CBdif0->isChecked();
    return datos;
}

void TFPEDSUG_ADM::imprimir()
{
    TDATA_GEN datos = datosImpresion();
    TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRTICKET_PEDSUG", 0, datos);
}

void TFPEDSUG_ADM::exportar()
{
    // showPedidoSug has already fetched this same query to its end, so it is moved back to the
    // first row before the export reads it.
    ibqDetailPS_.first();
    TFile::EXPORT_FILE(TDMod::current().PARAMS, "PEDIDO_SUG_", "PEDIDO SUGERIDO", ibqDetailPS_,
                       {" FOLIO: " + QString::number(admin_->idPedido()), " DIAS SUGERIDOS:" + LDIAS->text(),
                        " CATEGORIA:" + CB_CATE->currentText()});
    ui::info("Reporte exportado ...", this);
}
