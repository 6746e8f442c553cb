/*
 * Runs the screen on which a warehouse count is captured, corrected and posted. Each button or
 * Enter key calls one method, which passes the widgets' text to the StockCount in count_ and then
 * reloads. CONTINUAR comes first: until it gives the count a transaction number, reload and EXPORT
 * do nothing and the capture controls stay disabled. The grid model reads from the query held in
 * query_, so the model must let go of a query before that query is destroyed. Product searches
 * return their picks through the shared TDMod, which is cleared before each search.
 */
#include "inventory/ui/TFMOV_DIR.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TGridModel.h"
#include "inventory/rules/StockCount.h"
#include "inventory/ui/TFMOV_DIR_MATCH_CLA.h"
#include "inventory/ui/TFROMANEOFIND.h"
#include "platform/ui/UiMessages.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Copies the session's connection data, company, user, warehouse and IVA into the value StockCount
// is built from. It is called once, in the constructor, so nothing here passes on a later change
// in TDMod.
StockCount::Run runOf(const TDMod& dm, bool showExist)
{
    return {dm.DBZUVA.databaseName, dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1), dm.CIA, dm.ID_USER,
            dm.ALMACEN.GET_ALM().trimmed(), dm.PARAMS.value("IVA"), showExist};
}

// Columns whose title does not reorder the lines.
const QStringList FIXED_ORDER = {"CANTIDAD_FISICA", "CANTIDAD", "FACTOR_CONV", "TIPO_MOV"};

}  // namespace

// The order matters: count_ must exist before the warehouse list is read through its connection,
// and the widgets and lines_ must exist before setEditable touches them on the last line.
TFMOV_DIR::TFMOV_DIR(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("MOVIMIENTOS DIRECTOS");
    setProperty("formClass", "TFMOV_DIR");
    TDMod& dm = TDMod::current();
    bool showExist = false;
    {
        // The SHOW_EXISTENCIAS_ setting is part of what StockCount is built with, so it is read
        // over a connection of its own that lives just for this block, before count_ and its
        // connection exist.
        TCON_DB conn(dm.DBZUVA.databaseName, dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1));
        showExist = TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(conn, "SHOW_EXISTENCIAS_", "TFINDMATERIAL",
                                                                            dm.LOGIN);
        TCON_DB::COMMIT(&conn, true);
    }
    count_ = std::make_unique<StockCount>(runOf(dm, showExist));

    CBALMACEN = new QComboBox;
    const TLIST_DATOS_CVE almacenes =
        TCATALOGOSDAO(count_->conn()).GET_CATALOGO("CLAVE", "DESCRIPCION", "ALMACEN", "DESCRIPCION");
    // The item shows key and description, but its data is the trimmed key alone, which is what
    // CONTINUAR hands to the count. A description list shorter than the key list gives an empty
    // description, not an error.
    for (int i = 0; i < almacenes.LIST_CVE.size(); ++i)
        CBALMACEN->addItem(almacenes.LIST_CVE[i].trimmed() + " - " + almacenes.LIST_DATO.value(i),
                           almacenes.LIST_CVE[i].trimmed());
    // Qt selects the first item added to an empty combo box. Clearing that makes the user choose a
    // warehouse; with none chosen CONTINUAR passes an empty key.
    CBALMACEN->setCurrentIndex(-1);
    Edit2 = new QLineEdit("INVENTARIO INICIAL");
    Edit2->setEnabled(false);
    edfol = new QLineEdit;
    EDFOL_TRANS = new QLineEdit;
    CHB_BUSCAR_X_TRANS = new QCheckBox("BUSCAR X TRANSACCION");
    Button1 = new QPushButton("CONTINUAR");
    EDALMAC = new QLineEdit;
    EDALMAC->setEnabled(false);
    EDCB = new QLineEdit;
    EDCAN_FIS = new QLineEdit("0");
    STTOT_IN = new QLabel("0.00");
    ST_TOT_OUT = new QLabel("0.00");
    ST_TOT_SALDOS = new QLabel("0.00");
    CBDIFERIENCIAS = new QCheckBox("DIFERIENCIAS");
    bbsaveparcial = new QPushButton("GUARDADO PARCIAL");
    BTNPROCESAR = new QPushButton("PROCESAR");
    Button3 = new QPushButton("CARGAR INVENTARIO");
    Button3->setEnabled(false);
    Button2 = new QPushButton("Carga desde Temporal");
    DT = new QDateEdit(QDate::currentDate());
    DT->setDisplayFormat("dd/MM/yyyy");
    DT->setCalendarPopup(true);
    RE = new QPlainTextEdit;
    RE->setReadOnly(true);
    RE->setMaximumHeight(60);
    FINDPROD = new QPushButton("BUSCAR PRODUCTO");
    BitBtn1 = new QPushButton("...");
    chbexport = new QCheckBox("Export");
    SpeedButton1 = new QPushButton("Export");
    BDELETE = new QToolButton;
    BDELETE->setText("ELIMINAR");

    lines_ = new TGridModel(this);
    lines_->setColumns({{"CTRL", "RENGLON", 45, {}},
                        {"PRODUCTO", "CLAVE", 80, {}},
                        {"DESC_PROD", "DESCRIPCION DEL PRODUCTO", 220, {}},
                        {"DESC_UNIDAD", "UNIDAD", 80, {}},
                        {"EXIS_SYS", "SISTEMA", 75, {}},
                        {"CANTIDAD_FISICA", "FISICO", 75, "###,###.000"},
                        {"CANTIDAD", "CANTIDAD AJUSTE", 70, {}},
                        {"FACTOR_CONV", "FACTOR", 60, {}},
                        {"TIPO_MOV", "TIPO MOV.", 45, {}},
                        {"DESCRIPCION_MOV", "MOVIMIENTO", 75, {}},
                        {"TOTAL", "EXISTENCIA RESULTANTE", 75, {}},
                        {"PRECIO_COMPRA", "$ VENTA", 70, {}},
                        {"IMPORTE_TOT", "IMPORTE", 80, "###,###.000"},
                        {"UNIDADES_FISICA", "U.F.", 50, {}},
                        {"UNIDADES", "UNIDADES_SYS", 60, {}}});
    // The typed text goes into the row first, because saveLine builds the stored line from the
    // whole row and not from the edited field alone. saved starts as false, so an edit whose save
    // throws is reported to the model as refused.
    lines_->setEditable({"CANTIDAD_FISICA", "PRECIO_COMPRA", "UNIDADES_FISICA"},
                        [this](TMapString& row, const QString& field, const QString& text) {
                            row.insert(field, text);
                            bool saved = false;
                            ui::guarded(this, [&] { saved = saveLine(row); });
                            return saved;
                        });
    // The background follows STATUS_TRANS: 5 and 4 have their own colours and every other value,
    // an empty one included, takes the third. The text colour changes apart from that, on lines
    // whose TIPO_MOV is 1.
    lines_->setColourRule([](const TMapString& row, const QString&) {
        TGridModel::Colours colours;
        const int status = row.value("STATUS_TRANS").toInt();
        colours.back = status == 5 ? 0xDDF4E0 : status == 4 ? 0x6986FA : 0xB3F7F3;
        if (row.value("TIPO_MOV").toInt() == 1)
            colours.text = 0x0000FF;
        return colours;
    });
    DBGrid1 = new QTableView;
    TGridModel::setUp(DBGrid1, lines_, false);
    // The view must not sort by itself: a header click goes to sortBy, which has the lines read
    // again in the new order.
    DBGrid1->setSortingEnabled(false);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel("ALMACEN"), 0, 0);
    top->addWidget(CBALMACEN, 0, 1);
    top->addWidget(new QLabel("PROVEEDOR"), 0, 2);
    top->addWidget(Edit2, 0, 3);
    top->addWidget(new QLabel("FOLIO TICKET"), 1, 0);
    top->addWidget(edfol, 1, 1);
    top->addWidget(new QLabel("TRANSACCION"), 1, 2);
    top->addWidget(EDFOL_TRANS, 1, 3);
    top->addWidget(CHB_BUSCAR_X_TRANS, 1, 4);
    top->addWidget(Button1, 1, 5);
    top->addWidget(EDALMAC, 0, 4);
    top->addWidget(new QLabel("CB"), 2, 0);
    top->addWidget(EDCB, 2, 1);
    top->addWidget(new QLabel("CANTIDAD FISICA"), 2, 2);
    top->addWidget(EDCAN_FIS, 2, 3);
    top->addWidget(FINDPROD, 2, 4);
    top->addWidget(BitBtn1, 2, 5);

    auto* tools = new QHBoxLayout;
    tools->addWidget(BDELETE);
    tools->addWidget(CBDIFERIENCIAS);
    tools->addStretch();
    tools->addWidget(chbexport);
    tools->addWidget(SpeedButton1);

    auto* totals = new QGridLayout;
    totals->addWidget(new QLabel("ENTRADAS"), 0, 0);
    totals->addWidget(STTOT_IN, 0, 1);
    totals->addWidget(new QLabel("SALIDAS"), 0, 2);
    totals->addWidget(ST_TOT_OUT, 0, 3);
    totals->addWidget(new QLabel("SALDO"), 0, 4);
    totals->addWidget(ST_TOT_SALDOS, 0, 5);
    totals->addWidget(bbsaveparcial, 0, 6);
    totals->addWidget(BTNPROCESAR, 0, 7);
    totals->addWidget(Button3, 1, 0, 1, 2);
    totals->addWidget(Button2, 1, 2, 1, 2);
    totals->addWidget(DT, 1, 4, 1, 2);
    totals->addWidget(RE, 1, 6, 1, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(tools);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(totals);

    // Wraps a method as a slot. WorkLost is noted and thrown again so that ui::guarded still
    // handles it like other errors; the reload comes after that, in a guard of its own, so a
    // failure while reading again is handled too.
    const auto act = [this](auto* sender, auto signal, void (TFMOV_DIR::*action)()) {
        connect(sender, signal, this, [this, action] {
            bool lost = false;
            ui::guarded(this, [&] {
                try {
                    (this->*action)();
                } catch (const WorkLost&) {
                    lost = true;
                    throw;
                }
            });
            if (lost)  // the grid shows lines the server no longer holds
                ui::guarded(this, [this] { reload(); });
        });
    };
    act(Button1, &QPushButton::clicked, &TFMOV_DIR::CONTINUAR);
    act(EDCB, &QLineEdit::returnPressed, &TFMOV_DIR::scan);
    act(Button3, &QPushButton::clicked, &TFMOV_DIR::CARGAR_INVENTARIO);
    act(Button2, &QPushButton::clicked, &TFMOV_DIR::CARGA_TEMPORAL);
    act(bbsaveparcial, &QPushButton::clicked, &TFMOV_DIR::GUARDADO_PARCIAL);
    act(BTNPROCESAR, &QPushButton::clicked, &TFMOV_DIR::PROCESAR);
    act(FINDPROD, &QPushButton::clicked, &TFMOV_DIR::BUSCAR_PRODUCTO);
    act(BitBtn1, &QPushButton::clicked, &TFMOV_DIR::MATCH);
    act(SpeedButton1, &QPushButton::clicked, &TFMOV_DIR::EXPORT);
    act(BDELETE, &QToolButton::clicked, &TFMOV_DIR::deleteLine);
    act(CBDIFERIENCIAS, &QCheckBox::toggled, &TFMOV_DIR::reload);
    // editingFinished comes both on Enter and when the field loses focus, so after a quantity the
    // cursor goes back to the barcode field, ready for the next scan.
    connect(EDCAN_FIS, &QLineEdit::editingFinished, EDCB, [this] { EDCB->setFocus(); });
    DBGrid1->installEventFilter(this);
    // QList::value gives a default column for a section out of range; its field name is empty, and
    // sortBy ignores that.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        ui::guarded(this, [this, section] { sortBy(lines_->columns().value(section).field); });
    });
    setEditable(false);
}

// query_ is destroyed as a member right after this body, while the model, a child object, lives
// until the QObject base is destroyed. Releasing here keeps the model from holding a pointer to a
// dead query in between.
TFMOV_DIR::~TFMOV_DIR()
{
    lines_->releaseQuery();
}

// Returning true consumes the Enter key, so the table does not act on it as well. Other keys and
// other objects go on to the base class.
bool TFMOV_DIR::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded(this, [this] { reload(); });
            EDCB->setFocus();
            return true;
        }
    }
    return Tfwingen2::eventFilter(watched, event);
}

// A count that can't be edited keeps its grid enabled while it has lines, so they can still be
// scrolled and selected, with the edit triggers taken away. This looks at the row count, so
// callers that load lines must reload first.
void TFMOV_DIR::setEditable(bool editable)
{
    DBGrid1->setEnabled(editable || lines_->rowCount() > 0);
    DBGrid1->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                            QAbstractItemView::AnyKeyPressed
                                      : QAbstractItemView::NoEditTriggers);
    bbsaveparcial->setEnabled(editable);
    BDELETE->setEnabled(editable);
    EDCB->setEnabled(editable);
    BTNPROCESAR->setEnabled(editable);
}

// The new query is filled while the old one is still alive, and query_ is replaced only once the
// model points to the new one. If reading the lines throws, the model is left without a query but
// never with a destroyed one.
void TFMOV_DIR::reload()
{
    if (!count_->trans())
        return;
    // The position must be taken before the model lets go of its rows. With no current cell both
    // numbers are -1; the row then fails the test at the end and the column is raised to 0.
    const int row = DBGrid1->currentIndex().row();
    const int column = std::max(0, DBGrid1->currentIndex().column());
    lines_->releaseQuery();
    auto query = std::make_unique<db::Query>();
    count_->lines(*query, CBDIFERIENCIAS->isChecked(), orderby);
    lines_->setQuery(query.get());
    query_ = std::move(query);
    const TTOT_MOV totals = count_->totals();
    STTOT_IN->setText(totals.GET_TOT_IN());
    ST_TOT_OUT->setText(totals.GET_TOT_OUT());
    ST_TOT_SALDOS->setText(totals.GET_TOT_SALDO());
    // The position is kept by row number, not by CTRL. After deleting the last of 7 lines, row 6
    // is no longer below the new count of 6, so nothing is selected again.
    if (row >= 0 && row < lines_->rowCount())
        DBGrid1->setCurrentIndex(lines_->index(row, column));
}

// The chosen column stays in orderby, so later reloads, the export and the posting use the same
// order. A column in FIXED_ORDER leaves the present order as it is.
void TFMOV_DIR::sortBy(const QString& column)
{
    if (column.isEmpty() || FIXED_ORDER.contains(column))
        return;
    orderby = column;
    reload();
}

// Looks the line up by its CTRL, since its row depends on the order and the filter. A line that is
// not in the grid, for instance one hidden by the differences filter, leaves the selection alone.
void TFMOV_DIR::moveToLine(int ctrl)
{
    const int row = lines_->findRow("CTRL", QString::number(ctrl));
    if (row >= 0)
        DBGrid1->setCurrentIndex(lines_->index(row, 0));
}

// Opens or resumes a capture. If the count throws, nothing below runs and the key fields stay open
// for another try. Once it succeeds they show the numbers the count settled on and are locked, so
// the screen can't drift from the count it holds.
void TFMOV_DIR::CONTINUAR()
{
    count_->continuar(CBALMACEN->currentData().toString(), CHB_BUSCAR_X_TRANS->isChecked(), EDFOL_TRANS->text(),
                      edfol->text());
    EDALMAC->setText(count_->almacen());
    EDFOL_TRANS->setText(QString::number(count_->trans()));
    edfol->setText(QString::number(count_->folio()));
    // Has to come before setEditable, which enables the grid of a read-only count according to the
    // rows loaded here.
    reload();
    setEditable(count_->editable());
    EDCB->setFocus();
    EDFOL_TRANS->setEnabled(false);
    edfol->setEnabled(false);
    CBALMACEN->setEnabled(false);
    Button3->setEnabled(true);
}

void TFMOV_DIR::scan()
{
    StockCount::Added added;
    if (!EDCB->text().trimmed().isEmpty()) {
        added = count_->addScan(EDCB->text(), EDCAN_FIS->text());
    } else {
        // The search dialog hands its picks back through TDMod. Both holders are emptied first, or
        // cancelling the dialog would add the products of an earlier search again.
        TDMod& dm = TDMod::current();
        dm.MATERIA_SEL = TMATERIA();
        dm.LISTA_MATERIA_SEL.clear();
        {
            TFindmaterial search(this);
            search.ALMACEN_BUSQ = count_->almacen();
            search.ALLOW_MULTISELECT();
            search.exec();
        }
        // A multiple selection fills the list; if that is empty, the single product is used,
        // provided it has a CVE_ALM. When nothing was picked the list goes on empty.
        QList<TMATERIA> picked = dm.LISTA_MATERIA_SEL;
        if (picked.isEmpty() && !dm.MATERIA_SEL.CVE_ALM.trimmed().isEmpty())
            picked << dm.MATERIA_SEL;
        added = count_->addProducts(picked, EDCAN_FIS->text());
    }
    // On a message the barcode and quantity stay in their fields, so the user can correct them
    // instead of typing them again.
    if (added.message.isEmpty()) {
        EDCB->clear();
        EDCAN_FIS->setText("0");
    }
    reload();
    // The reload above must come first: the line the message refers to can be selected only once
    // it is in the grid.
    if (!added.message.isEmpty()) {
        ui::info(added.message, this);
        moveToLine(added.ctrl);
    }
}

void TFMOV_DIR::CARGAR_INVENTARIO()
{
    {
        TFROMANEOFIND find(this);
        find.setWindowTitle("BUSCAR INVENTARIO");
        find.SETIDALMCEN(count_->almacen());
        find.exec();
    }
    const QString ids = TDMod::current().ROMANEOS_SELECCIONADOS;
    if (ids.isEmpty())
        return ui::info("SIN SELECCION...", this);
    QString unknown;
    // A failed load also reads the lines again, so the grid shows what the count holds at that
    // point; the error then goes on to the caller's guard.
    try {
        unknown = count_->loadPackingLists(ids);
    } catch (...) {
        reload();
        throw;
    }
    reload();
    EDCB->clear();
    EDCAN_FIS->setText("0");
    if (!unknown.isEmpty())
        ui::info(unknown, this);
}

// The list of unknown entries is emptied before loading, so a load that fails does not leave the
// previous one on screen. Afterwards it shows one entry per row.
void TFMOV_DIR::CARGA_TEMPORAL()
{
    RE->clear();
    const QStringList unknown = count_->loadTemporal(DT->date());
    RE->setPlainText(unknown.join("\n"));
    reload();
}

void TFMOV_DIR::GUARDADO_PARCIAL()
{
    count_->partialSave();
    reload();
}

// Posts the count. The differences filter is taken off first so that the closing reload shows the
// full count; its signals are blocked because toggling it would start a reload of its own before
// the posting.
void TFMOV_DIR::PROCESAR()
{
    CBDIFERIENCIAS->blockSignals(true);
    CBDIFERIENCIAS->setChecked(false);
    CBDIFERIENCIAS->blockSignals(false);
    // Disabled before the work starts so that it can't be pressed twice. On failure the controls
    // go back to what the count itself says is editable; on success they end up read-only.
    BTNPROCESAR->setEnabled(false);
    QStringList messages;
    try {
        messages = count_->process(orderby);
    } catch (...) {
        setEditable(count_->editable());
        throw;
    }
    edfol->setText(QString::number(count_->folio()));
    reload();
    setEditable(false);
    for (const QString& message : messages)
        ui::info(message, this);
}

// Finds a product among the lines already captured, without adding it. A search closed without a
// choice leaves CVE_ALM empty and ends silently; a product that is not in the grid gets a message.
void TFMOV_DIR::BUSCAR_PRODUCTO()
{
    TDMod& dm = TDMod::current();
    dm.MATERIA_SEL = TMATERIA();
    {
        TFindmaterial search(this);
        search.exec();
    }
    const QString key = dm.MATERIA_SEL.MATERIAL.trimmed();
    if (dm.MATERIA_SEL.CVE_ALM.trimmed().isEmpty())
        return;
    const int row = lines_->findRow("PRODUCTO", key);
    if (row < 0)
        return ui::info("Valor no encontrado en :" + key, this);
    DBGrid1->setCurrentIndex(lines_->index(row, 1));
}

// The dialog borrows the count's connection. It is modal and local to this method, so it is gone
// before count_ can be.
void TFMOV_DIR::MATCH()
{
    TFMOV_DIR_MATCH_CLA dialog(this);
    dialog.INIDATA(EDFOL_TRANS->text().toInt(), &count_->conn());
    dialog.exec();
}

// Without the tick in the Export box, or before a capture is open, the button does nothing. The
// lines are read into a query of their own with the grid's filter and order, which leaves the
// cursor behind the grid untouched.
void TFMOV_DIR::EXPORT()
{
    if (!chbexport->isChecked() || !count_->trans())
        return;
    db::Query q;
    count_->lines(q, CBDIFERIENCIAS->isChecked(), orderby);
    TFile::EXPORT_FILE(TDMod::current().PARAMS, "MOV_DIR", "MOVIMIENTOS DE AJUSTES", q);
}

void TFMOV_DIR::deleteLine()
{
    const int row = DBGrid1->currentIndex().row();
    // The tests run from left to right, so the question is asked only when a line is really
    // selected.
    if (row < 0 || row >= lines_->rowCount() || !ui::confirm("¿ELIMINAR EL REGISTRO?", this))
        return;
    count_->deleteLine(lines_->value(row, "CTRL").toInt());
    reload();
}

// Rebuilds the stored line from the grid row, whose values are text; the quantities and the price
// go through unformatfloat because columns such as CANTIDAD_FISICA carry a display format with
// thousands separators. A false from the count becomes the model's answer to the edit.
bool TFMOV_DIR::saveLine(const TMapString& row)
{
    const auto number = [&](const QString& name) { return TCONVERS_::unformatfloat(row.value(name)); };
    StockCount::Line line;
    line.ctrl = row.value("CTRL").toInt();
    line.exisSys = number("EXIS_SYS");
    line.fisico = number("CANTIDAD_FISICA");
    line.observ = row.value("OBSERV");
    line.precioCompra = number("PRECIO_COMPRA");
    line.unidadesFisica = number("UNIDADES_FISICA");
    if (!count_->editLine(line))
        return false;
    // This runs inside the model's own edit callback, where a reload would take the query away
    // from under it. The zero timer puts the reload off until control is back in the event loop,
    // and having the screen as context drops it if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { ui::guarded(this, [this] { reload(); }); });
    return true;
}
