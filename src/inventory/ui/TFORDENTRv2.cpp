/*
 * Shows work orders on two pages, a search list and the detail of the order selected in it. BUSCAR
 * fills the list, moving in it passes the order to the WorkOrderAdmin in admin_, and showing the
 * detail page reads that order back from admin_ and opens its lines. The customer, status and
 * employee lists are loaded once and then serve the combo boxes, the grid's texts and the way back
 * from text to key. Work started from signals runs under ui::guarded.
 */
#include "inventory/ui/TFORDENTRv2.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/data/tclientes.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFWidgetFunctions.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include "inventory/data/TORDENT.h"
#include "platform/db/Field.h"
#include "platform/ui/UiMessages.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kMaxObservaciones = 2000;

// The captions for the coloured legend above the order list; the numbers go through the same
// statusColour as the rows, so legend and list agree.
const QList<std::pair<int, const char*>> kLeyenda{
    {0, "POR CONFIRMAR"}, {10, "EN PROCESO"}, {50, "TERMINADO"}, {60, "CANCELADO"}};

// Maps each trimmed key to its text for the grid's lookup columns. If a key comes twice, the later
// text wins.
QHash<QString, QString> lookupOf(const TLIST_DATOS_CVE& list)
{
    QHash<QString, QString> texts;
    for (int i = 0; i < list.LIST_CVE.size(); ++i)
        texts.insert(list.LIST_CVE[i].trimmed(), list.LIST_DATO.value(i));
    return texts;
}

// Position of a numeric key in the list, which is also its position in a combo box filled from
// that list. The comparison is made on text, so 7 matches " 7 " but not "07". The -1 for a key not
// found leaves the combo box without a selection.
int indexOfKey(const TLIST_DATOS_CVE& list, int key)
{
    for (int i = 0; i < list.LIST_CVE.size(); ++i)
        if (list.LIST_CVE[i].trimmed() == QString::number(key))
            return i;
    return -1;
}

// The list in the combo box with nothing selected.
void fillCombo(QComboBox* combo, const TLIST_DATOS_CVE& list)
{
    combo->clear();
    for (int i = 0; i < list.LIST_CVE.size(); ++i)
        combo->addItem(list.LIST_DATO.value(i), list.LIST_CVE[i].trimmed());
    combo->setCurrentIndex(-1);
}

// The line grid: rows in their status colour (the cell in focus keeps the default), dates as
// the screens show them, and the employee and status columns chosen from their lists.
class LineDelegate : public QStyledItemDelegate {
public:
    // lists and readOnly are keyed by column position, so they must change together with the
    // column list in buildUi.
    LineDelegate(EditGridModel* model, QHash<int, TLIST_DATOS_CVE> lists, QList<int> readOnly, QObject* parent)
            : QStyledItemDelegate(parent), model_(model), lists_(std::move(lists)), readOnly_(std::move(readOnly))
    {
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant raw = index.data(Qt::EditRole);
        // Columns with a list are skipped because their cells already show the text looked up for
        // the key.
        if (!lists_.contains(index.column())
            && (raw.typeId() == QMetaType::QDateTime || raw.typeId() == QMetaType::QDate))
            option->text = db::displayText(raw);
        // The status is read from the row whatever column is being painted, so the whole line
        // takes one colour. A null status becomes -1 and paints nothing.
        const QVariant status = model_->valueAt(index.row(), "STATUS");
        const int colour = status.isNull() ? -1 : WorkOrderAdmin::statusColour(status.toInt());
        if (colour >= 0 && !(option->state & QStyle::State_HasFocus))
            option->backgroundBrush = TGridModel::windowsColour(colour);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Without an editor Qt leaves the cell as it is, whatever triggers the view has.
        if (readOnly_.contains(index.column()))
            return nullptr;
        if (!lists_.contains(index.column()))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        fillCombo(combo, lists_.value(index.column()));
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Selects by the stored key, not by the text shown. A key that is not in the list gives -1
        // and an empty combo box.
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && lists_.contains(index.column()))
            combo->setCurrentIndex(combo->findData(index.data(Qt::EditRole).toString().trimmed()));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Writes the key as a number; the grid then finds the text for it through the column's
        // lookup.
        if (auto* combo = qobject_cast<QComboBox*>(editor); combo && lists_.contains(index.column()))
            model->setData(index, combo->currentData().toInt(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    EditGridModel* model_;
    QHash<int, TLIST_DATOS_CVE> lists_;
    QList<int> readOnly_;
};

}  // namespace

// The steps depend on each other: admin_ works on conn_, the lists come through both, buildUi
// fills the combo boxes and lookups from the lists, and the signals need the widgets and their
// selection models.
TFORDENTRv2::TFORDENTRv2(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("FORDENTRv2");
    TDMod& dm = TDMod::current();
    conn_ = dm.newConnection();
    admin_ = std::make_unique<WorkOrderAdmin>(*conn_);
    clientes_ = tclientes(*conn_, dm.LOGIN).GET_ALL_CLI_TO_LIST_DATOS(dm.CIA);
    // Only the search filter gets the entry for every customer. The order's own customer box keeps
    // the plain list, so -1 can't be chosen for an order. The entry goes into the three parallel
    // lists to keep their positions equal.
    clientesConTodos_ = clientes_;
    clientesConTodos_.LIST_CVE.prepend("-1");
    clientesConTodos_.LIST_DATO.prepend("TODOS LOS CLIENTES");
    clientesConTodos_.LISTA_S.prepend("-1=TODOS LOS CLIENTES");
    estatus_ = admin_->estatus();
    empleados_ = admin_->empleados();
    buildUi();

    // Turns a piece of work into a slot that runs under ui::guarded, so that an exception does not
    // escape into Qt's event loop.
    const auto guarded = [this](auto work) { return [this, work] { ui::guarded(this, work); }; };
    connect(BBFIND, &QPushButton::clicked, this, guarded([this] { BUSCAR(); }));
    // The current row also changes to an invalid index, for instance when the list is emptied; the
    // order selected before then stays in admin_.
    connect(DBGOT->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (i.isValid())
            ui::guarded(this, [&] { seleccionarOrden(i.row()); });
    });
    connect(DBGOT, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { abrirOrden(i.row()); }); });
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int index) { ui::guarded(this, [&] { paginaCambiada(index); }); });
    // The model and the grid each keep a current row, and this connection and the next carry a
    // change both ways. Comparing the rows first keeps the two from calling each other without
    // end.
    connect(lines_, &EditGridModel::currentRowChanged, this, [this](int row) {
        mostrarLinea();
        if (row >= 0 && DBGDET->currentIndex().row() != row)
            DBGDET->setCurrentIndex(lines_->index(row, 0));
    });
    connect(DBGDET->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (i.isValid())
            ui::guarded(this, [&] { lines_->setCurrentRow(i.row()); });
    });
    connect(lines_, &EditGridModel::errorRaised, this, [this](const QString& message) { ui::error(message, this); });
}

// IBQOT is the query the list model reads from, so the model is emptied before the query is
// closed.
TFORDENTRv2::~TFORDENTRv2()
{
    orders_->clear();
    IBQOT.close();
}

// Builds both pages. Their order matters, since the rest of the class takes page 1 to be the
// detail. lines_ gets its connection, source and columns here but is not opened until an order is
// shown.
void TFORDENTRv2::buildUi()
{
    PageControl1 = new QTabWidget;
    auto* consulta = new QWidget;
    auto* top = new QHBoxLayout;
    CB_CLIG = new QComboBox;
    CB_CLIG->setMinimumWidth(280);
    fillCombo(CB_CLIG, clientesConTodos_);
    CB_CLIG->setCurrentIndex(0);  // every customer
    BBFIND = new QPushButton("BUSCAR");
    CBRPTGRAL = new QCheckBox("REPORTE GENREAL");
    top->addWidget(new QLabel("CLIENTE"));
    top->addWidget(CB_CLIG);
    top->addWidget(BBFIND);
    top->addWidget(CBRPTGRAL);
    top->addStretch();
    auto* legend = new QHBoxLayout;
    for (const auto& [status, caption] : kLeyenda) {
        auto* panel = new QLabel(caption);
        panel->setAlignment(Qt::AlignCenter);
        panel->setMinimumWidth(110);
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, TGridModel::windowsColour(WorkOrderAdmin::statusColour(status)));
        palette.setColor(QPalette::WindowText, Qt::black);
        panel->setPalette(palette);
        panel->setFrameShape(QFrame::Panel);
        leyenda << panel;
        legend->addWidget(panel);
    }
    legend->addStretch();
    orders_ = new TGridModel(this);
    orders_->setColumns({{"NUM_ORDENT", "NUM. ORDEN DE TRABAJO", 90, {}},
                         {"CLIENTE", "NUM. CLIENTE", 70, {}},
                         {"NOMBRE", "NOMBRE DEL CLIENTE", 300, {}},
                         {"FECHA_OT", "FECHA ORDEN DE TRABAJO", 130, {}},
                         {"DESC_STATUS_OT", "ESTADO DE LA ORDEN", 130, {}},
                         {"ID_NO_CLI", "NUM. DE CLIENTE", 90, {}}});
    orders_->setColourRule([](const TMapString& row, const QString&) {
        return TGridModel::Colours{-1, WorkOrderAdmin::statusColour(row.value("STATUS_GRAL").toInt())};
    });
    DBGOT = new QTableView;
    TGridModel::setUp(DBGOT, orders_, false);
    auto* consultaLayout = new QVBoxLayout(consulta);
    consultaLayout->addLayout(top);
    consultaLayout->addLayout(legend);
    consultaLayout->addWidget(DBGOT, 1);
    PageControl1->addTab(consulta, "ORDENES");

    auto* detalle = new QWidget;
    auto* head = new QGridLayout;
    NO_ORDEN = new QLineEdit;
    NO_ORDEN->setReadOnly(true);
    NO_ORDEN->setMaximumWidth(100);
    CBCLI = new QComboBox;
    CBCLI->setMinimumWidth(260);
    fillCombo(CBCLI, clientes_);
    CBSTATUS = new QComboBox;
    fillCombo(CBSTATUS, estatus_);
    DTFECHA = new QDateEdit(QDate::currentDate());
    DTFECHA->setDisplayFormat("dd/MM/yyyy");
    DTFECHA->setCalendarPopup(true);
    ID_NO_CLI = new QLineEdit;
    ID_NO_CLI->setMaximumWidth(100);
    head->addWidget(new QLabel("NO ORDEN"), 0, 0);
    head->addWidget(NO_ORDEN, 0, 1);
    head->addWidget(new QLabel("CLIENTE"), 0, 2);
    head->addWidget(CBCLI, 0, 3);
    head->addWidget(new QLabel("STATUS"), 0, 4);
    head->addWidget(CBSTATUS, 0, 5);
    head->addWidget(new QLabel("FECHA"), 1, 0);
    head->addWidget(DTFECHA, 1, 1);
    head->addWidget(new QLabel("NO CLIENTE"), 1, 2);
    head->addWidget(ID_NO_CLI, 1, 3);
    head->setColumnStretch(6, 1);
    // Stays empty in this method; it reserves a row between the order's header and the grid.
    barraDetalle_ = new QHBoxLayout;

    lines_ = new EditGridModel(this);
    lines_->setConnection(conn_.get());
    // The statement takes the order number as the parameter VOT, which MOSTRAR_DETALLE binds
    // before opening.
    lines_->setSource({TORDENT::DETAIL_SQL(), {}, {}, {}});
    // The employee and status columns show a text but work on another field, RESPONSABLE and
    // STATUS, with the lists supplying the text for each key. The delegate below refers to these
    // columns by position.
    const QList<EditGridColumn> columns{{"CTRL", "RENGLON", {}, {}, {}},
                                        {"CB", "CODIGO DE BARRAS", {}, {}, {}},
                                        {"NOMBRE", "NOMBRE DEL PRODUCTO", {}, {}, {}},
                                        {"DESC_PROD", "DESCRIPCION DEL PRODUCTO", {}, {}, {}},
                                        {"CANTIDAD", "CANTIDAD REQUERIDA", {}, {}, {}},
                                        {"CANT_FABRICADA", "FABRICADAS", {}, {}, {}},
                                        {"DIF", "DIFERENCIA", {}, {}, {}},
                                        {"CANT_WIP", "WIP", {}, {}, {}},
                                        {"CANT_ENTREGADA", "ENT", {}, {}, {}},
                                        {"MATERIAL", "MATERIAL A USAR", {}, {}, {}},
                                        {"NUM_DIBUJO", "NUM. DE DIBUJO", {}, {}, {}},
                                        {"NOM_EMPLEADO", "EMPLEADO RESPONSABLE", "RESPONSABLE", lookupOf(empleados_), {}},
                                        {"FECHA_INICIO", "FECHA DE INICIO", {}, {}, {}},
                                        {"FECHA_ENTREGA", "FECHA DE ENTREGA", {}, {}, {}},
                                        {"DESC_STATUSOT", "ESTADO", "STATUS", lookupOf(estatus_), {}},
                                        {"DIAS", "DIAS TRANSCURRIDOS", {}, {}, {}}};
    lines_->setColumns(columns);
    DBGDET = new QTableView;
    DBGDET->setModel(lines_);
    // Counting from 0, column 11 is the employee and 14 the status, both chosen from lists; 0, 2,
    // 6 and 15 are the line number, product name, difference and days, which take no editor.
    // Moving a column means changing these numbers too.
    DBGDET->setItemDelegate(new LineDelegate(lines_, {{11, empleados_}, {14, estatus_}}, {0, 2, 6, 15}, DBGDET));
    DBGDET->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGDET->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid starts out read-only; the delegate's editors come into use only if other triggers
    // are set later.
    DBGDET->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGDET->verticalHeader()->hide();

    auto* lineInfo = new QHBoxLayout;
    LCTRL = new QLabel;
    LCTRL->setMinimumWidth(40);
    LDESC_PROD = new QLabel;
    REOBSERVACIONES = new QTextEdit;
    REOBSERVACIONES->setAcceptRichText(false);
    REOBSERVACIONES->setReadOnly(true);
    REOBSERVACIONES->setMaximumHeight(70);
    auto* labels = new QVBoxLayout;
    labels->addWidget(LCTRL);
    labels->addWidget(LDESC_PROD);
    labels->addStretch();
    lineInfo->addLayout(labels);
    lineInfo->addWidget(new QLabel("OBSERVACIONES"));
    lineInfo->addWidget(REOBSERVACIONES, 1);

    auto* detalleLayout = new QVBoxLayout(detalle);
    detalleLayout->addLayout(head);
    detalleLayout->addLayout(barraDetalle_);
    detalleLayout->addWidget(DBGDET, 1);
    detalleLayout->addLayout(lineInfo);
    PageControl1->addTab(detalle, "DETALLE");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
}

void TFORDENTRv2::BUSCAR()
{
    const int cliente =
        TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CB_CLIG, "CLIENTE", clientesConTodos_).toInt();
    // The query object is used again for each search, so the model must drop it before it is
    // refilled.
    orders_->clear();
    admin_->buscar(cliente, IBQOT);
    orders_->setQuery(&IBQOT);
    // Selecting the first row fires currentRowChanged, which also makes it the current order in
    // admin_. An empty result changes nothing there.
    if (orders_->rowCount() > 0)
        DBGOT->setCurrentIndex(orders_->index(0, 0));
}

// Hands the order to admin_ from the list row alone, without reading the database here. A number
// that can't be read becomes 0, and a date that can't be read becomes an invalid one, which
// MOSTRAR_DETALLE skips.
void TFORDENTRv2::seleccionarOrden(int row)
{
    if (row < 0 || row >= orders_->rowCount())
        return;
    const auto whole = [&](const char* field) { return sysfmt::toInt(orders_->value(row, field)).value_or(0); };
    admin_->seleccionar(whole("NUM_ORDENT"), whole("CLIENTE"),
                        sysfmt::toDateTime(orders_->value(row, "FECHA_OT")).value_or(QDateTime()), whole("STATUS_GRAL"),
                        whole("ID_NO_CLI"));
}

void TFORDENTRv2::abrirOrden(int row)
{
    seleccionarOrden(row);
    // QTabWidget signals only a real change of page. On the detail page already, the order must be
    // shown directly; from the list, changing the page does it through paginaCambiada, so it is
    // not loaded twice.
    if (PageControl1->currentIndex() == 1)
        MOSTRAR_DETALLE();
    else
        PageControl1->setCurrentIndex(1);
}

// Fills the header from the order in admin_, not from the list, then opens its lines. A customer
// or status missing from its list leaves that combo box without a selection.
void TFORDENTRv2::MOSTRAR_DETALLE()
{
    const TORDENTBEAN& orden = admin_->orden();
    NO_ORDEN->setText(QString::number(orden.NUM_ORDEN));
    ID_NO_CLI->setText(QString::number(orden.NO_ID_CLI));
    CBCLI->setCurrentIndex(indexOfKey(clientes_, orden.CLIENTE));
    CBSTATUS->setCurrentIndex(indexOfKey(estatus_, orden.STATUS_GRAL));
    // An order without a valid date leaves the field showing the date it had before.
    if (orden.FECHA_OT.isValid())
        DTFECHA->setDate(orden.FECHA_OT.date());
    // The order number has to be bound before the lines are opened, since it decides which ones
    // are read.
    lines_->bindParam("VOT", orden.NUM_ORDEN);
    lines_->open();
    mostrarLinea();
}

void TFORDENTRv2::paginaCambiada(int index)
{
    if (index == 1)
        MOSTRAR_DETALLE();
}

// Gathers the header as it stands in the widgets. The combo boxes give back keys by way of the
// lists they were filled from, the date becomes the start of that day, and ID_NO_CLI goes on as
// typed, without conversion.
WorkOrderAdmin::Header TFORDENTRv2::encabezado() const
{
    WorkOrderAdmin::Header h;
    h.cliente = TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBCLI, "CLIENTE", clientes_).toInt();
    h.fecha = DTFECHA->date().startOfDay();
    h.status = TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBSTATUS, "STATUS", estatus_).toInt();
    h.idNoCli = ID_NO_CLI->text();
    return h;
}

// Copies the model's current line to the labels and the notes. The flag is up while this method
// writes, which sets its own changes to the text apart from typing.
void TFORDENTRv2::mostrarLinea()
{
    mostrandoLinea_ = true;
    LCTRL->setText(lines_->text("CTRL"));
    LDESC_PROD->setText(lines_->text("DESC_PROD"));
    // Notes longer than the limit are cut: of 2300 characters the first 2000 are shown.
    REOBSERVACIONES->setPlainText(lines_->value("OBSERVACIONES").toString().left(kMaxObservaciones));
    mostrandoLinea_ = false;
}

// Whatever admin_ has to discard is discarded before the base class handles the closing, while the
// screen and its connection still exist.
void TFORDENTRv2::closeEvent(QCloseEvent* event)
{
    admin_->descartar();
    Tfwingen2::closeEvent(event);
}
