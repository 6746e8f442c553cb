/*
 * Builds a window that looks up received payments, shows them in a grid with their total, and
 * hands picked rows to shared state in TDMod. FormCreate makes the connection, the rules object
 * and the widgets; a search or a title click then has query_ fill IBQPAGOS, and showRows attaches
 * that query to GRID. GRID reads IBQPAGOS by pointer, so it is released before IBQPAGOS is run
 * again, closed or destroyed. The two static entry points prepare a screen before it is shown and
 * return once it is gone.
 */
#include "finance/ui/TFCRECEP_PAGO.h"
#include "core/ui/ScreenParts.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/SaleLoader.h"
#include <QCloseEvent>
#include <QDateEdit>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString AMOUNT = "###,###,###.00";
constexpr int COVERED_COLOUR = 0xDDF4E0;  // RGB E0F4DD as a Windows colour number

// Buttons go into the caller's array in caption order, so the array needs room for as many entries
// as there are captions, and index i stays tied to caption i. Sharing the box as parent makes them
// exclusive; none is checked here, which leaves the default to the caller.
QGroupBox* choices(const QString& title, const QStringList& captions, QRadioButton** buttons)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < captions.size(); ++i) {
        buttons[i] = new QRadioButton(captions[i]);
        layout->addWidget(buttons[i]);
    }
    return box;
}

// Shows the screen as a modal window until it is closed (it is freed then).
void showModal(QWidget* screen, QWidget* owner)
{
    screen->setParent(owner, Qt::Dialog);
    screen->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // The loop ends on destruction, not on closing: a screen that was closed but not deleted would
    // leave exec() waiting. Once it returns the screen pointer is dead, so results travel through
    // TDMod.
    QObject::connect(screen, &QObject::destroyed, &loop, &QEventLoop::quit);
    screen->show();
    loop.exec();
}

}  // namespace

TFCRECEP_PAGO::TFCRECEP_PAGO(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CONSULTA RECEPCION DE PAGOS VENTA A CREDITO");
    FormCreate();
}

void TFCRECEP_PAGO::FormCreate()
{
    TDMod& run = TDMod::current();
    // query_ works on this connection by reference, so CON must exist first, and a later
    // replacement goes through SET_CON, which passes the new one on.
    CON = run.newConnection();
    query_ = std::make_unique<ReceivedPayments>(*CON, run.CIA, run.ALMACEN.GET_ALM());
    const QDate today = TUTILS_DB::SERVER_DATETIME(*CON).date();

    DTP1 = screenparts::datePicker(today);
    DTP2 = screenparts::datePicker(today);
    auto* dates = new QGroupBox("FECHAS");
    auto* datesLayout = new QGridLayout(dates);
    datesLayout->addWidget(new QLabel("FECHA INICIAL"), 0, 0);
    datesLayout->addWidget(DTP1, 0, 1);
    datesLayout->addWidget(new QLabel("FECHA FINAL"), 1, 0);
    datesLayout->addWidget(DTP2, 1, 1);

    QGroupBox* documents = choices("DOCUMENTO", {"TODOS", "FACTURAS", "TICKET"}, RGDOC);
    RGDOC[0]->setChecked(true);
    QGroupBox* saleType = choices("TIPO VENTA", {"CREDITO", "CONTADO"}, RGTV);
    RGTV[0]->setChecked(true);

    EDFOL = new QLineEdit;
    EDSERIE = new QLineEdit;
    auto* documentPage = new QWidget;
    auto* documentLayout = new QGridLayout(documentPage);
    documentLayout->addWidget(new QLabel("FOLIO"), 0, 0);
    documentLayout->addWidget(EDFOL, 0, 1);
    documentLayout->addWidget(new QLabel("SERIE"), 1, 0);
    documentLayout->addWidget(EDSERIE, 1, 1);
    PAGES = new QTabWidget;
    PAGES->addTab(documentPage, "DOCUMENTO");
    PAGES->addTab(new QWidget, "RELACION");
    PAGES->setMaximumHeight(120);

    stidcli = new QLabel;
    stnombre_cli = new QLabel;
    BBCONSULTAR = new QPushButton("CONSULTAR");
    BitBtn2 = new QPushButton("DETALLE");
    Button1 = new QPushButton("EXPORTAR");
    Button2 = new QPushButton("SELECCIONAR");
    auto* actions = new QGridLayout;
    actions->addWidget(BBCONSULTAR, 0, 0);
    actions->addWidget(BitBtn2, 0, 1);
    actions->addWidget(Button1, 1, 0);
    actions->addWidget(Button2, 1, 1);
    actions->addWidget(stidcli, 2, 0);
    actions->addWidget(stnombre_cli, 2, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(dates);
    top->addWidget(documents);
    top->addWidget(saleType);
    top->addWidget(PAGES);
    top->addLayout(actions);

    GRID = new TGridModel(this);
    GRID->setColumns({{"FECHA_COB", "FECHA", 130, {}},
                      {"CLIENTE", "CVE", 45, {}},
                      {"NOMBRE", "CLIENTE", 160, {}},
                      {"DOC", "DOCUMENTO", 75, {}},
                      {"FOLIO", "FOLIO DOCTO", 55, {}},
                      {"TOTAL", "TOTAL DOCTO", 80, AMOUNT},
                      {"TPAGO", "TIPO DE PAGO", 75, {}},
                      {"DESCRIPCION", "NOMBRE BANCO", 100, {}},
                      {"IMPORTE", "IMPORTE PAGADO", 80, AMOUNT},
                      {"UUID", "FOLIO FISCAL (UUID)", 120, {}},
                      {"FOLIO_PAGO", "FOLIO DEL PAGO", 70, {}},
                      {"FAC_REL", "FACTURA RELACIONADA", 60, {}}});
    GRID->setColourRule([this](const TMapString& row, const QString&) {
        return query_->marked(row) ? TGridModel::Colours{-1, COVERED_COLOUR} : TGridModel::Colours{};
    });
    DBGPAGOS = new QTableView;
    TGridModel::setUp(DBGPAGOS, GRID, false);
    // A title click runs the statement again in that order, never sorting what was read so far.
    DBGPAGOS->setSortingEnabled(false);
    // sectionClicked is raised only for clickable sections, and DBGPAGOSTitleClick depends on it.
    DBGPAGOS->horizontalHeader()->setSectionsClickable(true);

    LIMPORTE = new QLabel;
    LIMPORTE->setMinimumWidth(140);
    LIMPORTE->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* total = new QHBoxLayout;
    total->addStretch();
    total->addWidget(new QLabel("IMPORTE"));
    total->addWidget(LIMPORTE);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGPAGOS, 1);
    layout->addLayout(total);
    set_off_idcliente();

    connect(BBCONSULTAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBCONSULTARClick(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SELECCIONAR_MULTI(); }); });
    connect(DBGPAGOS, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { SELECCIONAR_MULTI(); }); });
    connect(DBGPAGOS->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { ui::guarded(this, [this, column] { DBGPAGOSTitleClick(column); }); });
    resize(sizeHint());
}

// GRID is a child object, deleted by the base destructor after the members are gone, so it has to
// let go of IBQPAGOS here while that query still exists.
TFCRECEP_PAGO::~TFCRECEP_PAGO() { GRID->releaseQuery(); }

// The search runs before the window is shown, so it opens already filled. The sale type keeps its
// CREDITO default from FormCreate.
void TFCRECEP_PAGO::showInvoicePayments(QWidget* owner, int cliente, const QString& nombre, int folio,
                                        const QString& serie)
{
    auto* screen = new TFCRECEP_PAGO;
    screen->set_idcliente(cliente, nombre);
    // The enum value serves as the button index, so it must keep matching the caption order given
    // to choices(), where FACTURAS is 1.
    screen->RGDOC[ReceivedPayments::FACTURAS]->setChecked(true);
    screen->EDFOL->setText(QString::number(folio));
    screen->EDSERIE->setText(serie);
    screen->BBCONSULTARClick();
    showModal(screen, owner);
}

void TFCRECEP_PAGO::pickForComplement(QWidget* owner, const QList<tcomplemento_pago>& pagos, bool allCustomers,
                                      int cliente, const QString& nombre)
{
    TDMod& run = TDMod::current();
    // Cleared up front so that closing the window without a pick leaves a zero folio and an empty
    // list, not the result of an earlier pick.
    run.PAGOS.VFOLIO_OR = 0;
    run.LISTA_PAGOS.clear();
    auto* screen = new TFCRECEP_PAGO;
    // Unlike showInvoicePayments, no search is run here: mode, covered payments and customer are
    // set first, and the user starts it with CONSULTAR.
    screen->query_->forComplement();
    screen->FILL_LISTDETPAGOS(pagos);
    if (allCustomers)
        screen->set_off_idcliente();
    else
        screen->set_idcliente(cliente, nombre);
    screen->RGDOC[ReceivedPayments::FACTURAS]->setChecked(true);
    screen->setMultiSelect(true);
    showModal(screen, owner);
}

void TFCRECEP_PAGO::set_idcliente(int vcli, const QString& vnombre)
{
    query_->set_idcliente(vcli);
    stidcli->setText(QString::number(vcli));
    stnombre_cli->setText(vnombre);
    stidcli->show();
    stnombre_cli->show();
}

void TFCRECEP_PAGO::set_off_idcliente()
{
    query_->set_off_idcliente();
    stidcli->clear();
    stnombre_cli->clear();
    stidcli->hide();
    stnombre_cli->hide();
}

void TFCRECEP_PAGO::FILL_LISTDETPAGOS(const QList<tcomplemento_pago>& LIST_PAG_GEN)
{
    query_->FILL_LISTDETPAGOS(LIST_PAG_GEN);
}

void TFCRECEP_PAGO::setMultiSelect(bool on)
{
    DBGPAGOS->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TFCRECEP_PAGO::showRows(double total)
{
    GRID->setQuery(&IBQPAGOS);
    LIMPORTE->setText(formatFloat(AMOUNT, total));
}

void TFCRECEP_PAGO::BBCONSULTARClick()
{
    ReceivedPayments::Filter filter;
    filter.from = DTP1->date();
    filter.to = DTP2->date();
    filter.documents = RGDOC[1]->isChecked()   ? ReceivedPayments::FACTURAS
                       : RGDOC[2]->isChecked() ? ReceivedPayments::TICKET
                                               : ReceivedPayments::TODOS;
    filter.credit = RGTV[0]->isChecked();
    filter.folio = EDFOL->text();
    filter.serie = EDSERIE->text();
    GRID->releaseQuery();
    showRows(query_->BBCONSULTARClick(filter, IBQPAGOS));
}

// Does nothing until a search has run. The header reports the logical column, which is also the
// position in columns(): a click on index 5 reorders by TOTAL. The total is shown again from what
// reorder() returns.
void TFCRECEP_PAGO::DBGPAGOSTitleClick(int column)
{
    if (!IBQPAGOS.active())
        return;
    GRID->releaseQuery();
    showRows(query_->reorder(GRID->columns().at(column).field, IBQPAGOS));
}

// Two or more selected rows replace LISTA_PAGOS; with one or none selected, the current row goes
// to pickOne together with PAGOS. A double click comes here too, so it picks the same way as
// SELECCIONAR.
void TFCRECEP_PAGO::SELECCIONAR_MULTI()
{
    TDMod& run = TDMod::current();
    const QModelIndexList selected = DBGPAGOS->selectionModel()->selectedRows();
    if (selected.size() >= 2) {
        TListMapString rows;
        for (const QModelIndex& index : selected)
            rows << GRID->row(index.row());
        run.LISTA_PAGOS = query_->FILL_PAGOS_SELEC(rows);
        close();
        return;
    }
    const int row = DBGPAGOS->currentIndex().row();
    if (row < 0)
        return;
    // An empty text means the payment was accepted; otherwise the reason is shown and the window
    // stays open for another choice.
    const QString refusal = query_->pickOne(GRID->row(row), run.PAGOS);
    if (!refusal.isEmpty()) {
        ui::info(refusal, this);
        return;
    }
    close();
}

void TFCRECEP_PAGO::BitBtn2Click()
{
    const int row = DBGPAGOS->currentIndex().row();
    if (row < 0)
        return;
    const TMapString& r = GRID->row(row);
    TDMod& run = TDMod::current();
    const TVENTAGRAL sale = SaleLoader::LOAD_VENTA_HEAD(r.value("SERIE").trimmed(), r.value("FOLIO").toInt(),
                                                        r.value("TIPO_DOC").toInt(), run.CIA, *CON);
    run.INI_FORM_DET(r.value("SERIE").trimmed(), r.value("FOLIO").toInt(), r.value("TIPO_DOC").toInt(), sale.VTIPO_FAC);
}

void TFCRECEP_PAGO::Button1Click()
{
    if (IBQPAGOS.active())
        query_->exportRows(TDMod::current().PARAMS);
}

TCON_DB& TFCRECEP_PAGO::GET_CON()
{
    if (!CON)
        SET_CON(TDMod::current().newConnection());
    return *CON;
}

// Takes ownership of VCON, which must not be null since it is dereferenced. Grid and query let go
// first because the assignment destroys the old connection; query_ is then pointed at the new one,
// or it would keep referring to a freed object.
void TFCRECEP_PAGO::SET_CON(std::unique_ptr<TCON_DB> VCON)
{
    GRID->releaseQuery();
    IBQPAGOS.close();
    CON = std::move(VCON);
    query_->setConnection(*CON);
}

void TFCRECEP_PAGO::closeEvent(QCloseEvent* event)
{
    // The rows are let go and the query closed before the commit, so this screen's read is no
    // longer open when the transaction ends.
    GRID->releaseQuery();
    IBQPAGOS.close();
    ui::guarded(this, [this] { TCON_DB::COMMIT(CON.get(), true); });
    Tfwingen2::closeEvent(event);
}
