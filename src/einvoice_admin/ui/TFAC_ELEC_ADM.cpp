/*
 * Lists a company's sale documents in one tab per kind and acts on the chosen row. A search turns
 * the active tab's kind, the customer and the dates into a filter, has the single TCOMPROBANTE
 * object run its query and lets that tab's grid read the result. Because the query is shared, the
 * grids are cleared before it runs again. A change of row refreshes the folio and amount labels,
 * while payments and the SAT status start from the current row. On closing, the grids let go of
 * the query before the list object goes and the connection commits.
 */
#include "einvoice_admin/ui/TFAC_ELEC_ADM.h"
#include "core/ui/ScreenParts.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/data/tclientes.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFWidgetFunctions.h"
#include "core/ui/TGridModel.h"
#include "einvoice_admin/rules/CfdiStatusQuery.h"
#include "finance/ui/TFCRECEP_PAGO.h"
#include "platform/ui/UiMessages.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kIMPORTE = "###,###,###.0";

}  // namespace

// The payment documents show the stored CFDI's amount in place of the note's total, paid amount
// and balance.
QList<TGridModel::Column> TFAC_ELEC_ADM::listColumns(bool invoices, bool payments)
{
    const QString money = TCOMPROBANTE::kMASCARA_TOTAL;
    QList<TGridModel::Column> c{{"SERIE", "SERIE NOTA", 45, {}}, {"FOLIO", "NOTA REM", 70, {}}};
    if (invoices)
        c << TGridModel::Column{"TIPOVENTA", "TIPO DE VENTA", 75, {}};
    c << TGridModel::Column{"STAT_NOT_REM", "ESTADO NOTA", 85, {}} << TGridModel::Column{"FECHA", "FECHA NOTA", 145, {}}
      << TGridModel::Column{"CLIENTE", "CVE", 45, {}} << TGridModel::Column{"NOMBRE", "NOMBRE DEL CLIENTE", 170, {}}
      << TGridModel::Column{"ALIAS_CLIENTE", "ALIAS DEL CLIENTE", 100, {}};
    // Outside payments, the ABONO column reads PAGOSCFDI for invoices and PAGADO for the other
    // kinds.
    if (payments)
        c << TGridModel::Column{"IMPORTE_CFDI", "IMPORTE DEL PAGO", 85, money};
    else
        c << TGridModel::Column{"TOTAL", "TOTAL NOTA", 85, money}
          << TGridModel::Column{invoices ? "PAGOSCFDI" : "PAGADO", "ABONO", 85, money}
          << TGridModel::Column{"TOTAL", "SALDO", 85, money};
    c << TGridModel::Column{"SERIE_CFDI", "SERIE CFDI", 70, {}} << TGridModel::Column{"FOLIO_CFDI", "CFDI", 60, {}}
      << TGridModel::Column{"UUID", "FOLIO FISCAL (UUID)", 250, {}} << TGridModel::Column{"STAT_CFDI", "ESTADO CFDI", 80, {}}
      << TGridModel::Column{"MAIL_FACTURAS", "CORREO PARA FACTURAS", 180, {}};
    return c;
}

TFAC_ELEC_ADM::TFAC_ELEC_ADM(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("FAC_ELEC_ADM");
    FormCreate();
}

// Covers a screen deleted without being closed. The members, list_ and its query among them, are
// destroyed before Qt deletes the child models, so the models must let go of the query first.
TFAC_ELEC_ADM::~TFAC_ELEC_ADM()
{
    for (const ListTab& tab : tabs_)
        tab.model->releaseQuery();
}

void TFAC_ELEC_ADM::FormCreate()
{
    TDMod& run = TDMod::current();
    CON = run.newConnection();
    // The list works on this connection, so CON has to exist first and outlive it; declaring CON
    // before list_ in the class gives that order on destruction.
    list_ = std::make_unique<TCOMPROBANTE>(*CON);

    CBCLI = new QComboBox;
    CBCLI->setEditable(true);
    // Text typed to find a customer is never added as an entry, which keeps combo positions equal
    // to those in customers_.
    CBCLI->setInsertPolicy(QComboBox::NoInsert);
    CBCLI->setMinimumWidth(260);
    BBFIND_CLI = new QPushButton("BUSCAR FACTURAS");
    DTP1 = screenparts::datePicker(QDate::currentDate());
    DTP2 = screenparts::datePicker(QDate::currentDate());
    RBACTIVAS = new QRadioButton("ACTIVAS");
    RBCANCELADAS = new QRadioButton("CANCELADAS");
    RBACTIVAS->setChecked(true);
    CHBHIS = new QCheckBox("ELIMINAR HISTORIAL");
    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel("CLIENTE"), 0, 0);
    filters->addWidget(CBCLI, 0, 1);
    filters->addWidget(BBFIND_CLI, 0, 2);
    filters->addWidget(new QLabel("FECHA INICIAL"), 0, 3);
    filters->addWidget(DTP1, 0, 4);
    filters->addWidget(new QLabel("FECHA FINAL"), 0, 5);
    filters->addWidget(DTP2, 0, 6);
    filters->addWidget(RBACTIVAS, 1, 1);
    filters->addWidget(RBCANCELADAS, 1, 2);
    filters->addWidget(CHBHIS, 1, 3, 1, 2);
    filters->setColumnStretch(7, 1);

    PC = new QTabWidget;
    // PC must exist by now because listTab adds the page to it. The number is the document kind
    // that searches and closeLists use to find the tab, and the grid pointer is filled in by the
    // call.
    TSFACTURAS = listTab("FACTURAS", 1, DBGrid5, true, false);
    TSNC = listTab("NOTAS DE CREDITO", 3, DBGrid2, false, false);
    TSPagos = listTab("PAGOS", 10, DBGrid1, false, true);
    TSANTICIPOS = listTab("ANTICIPOS", 4, DBGrid3, false, false);
    TSNOTACARGO = listTab("NOTA DE CARGO", 7, DBGrid4, false, false);
    TSTRASLADO = listTab("TRASLADO", 6, DBGrid6, false, false);
    PAGOS = new QPushButton("PAGOS");
    // The cast holds because listTab gives its pages a QVBoxLayout.
    static_cast<QVBoxLayout*>(TSFACTURAS->layout())->insertWidget(0, PAGOS, 0, Qt::AlignLeft);

    LRESULT = new QLabel;
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(90);
    PB = new QProgressBar;
    LNOTREM = new QLabel;
    LIMPORTE = new QLabel;
    LIMPORTEFACTURAR = new QLabel;
    for (QLabel* figure : {LNOTREM, LIMPORTE, LIMPORTEFACTURAR}) {
        figure->setMinimumWidth(110);
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    BTN_STATUS = new QPushButton("ESTATUS DOC");
    resultPanel = new QWidget;
    auto* result = new QGridLayout(resultPanel);
    result->setContentsMargins(0, 0, 0, 0);
    result->addWidget(LRESULT, 0, 0, 1, 2);
    result->addWidget(Memo1, 1, 0, 3, 1);
    result->addWidget(PB, 4, 0);
    result->addWidget(new QLabel("NOTA REM"), 1, 1);
    result->addWidget(LNOTREM, 1, 2);
    result->addWidget(new QLabel("IMPORTE"), 2, 1);
    result->addWidget(LIMPORTE, 2, 2);
    result->setColumnStretch(0, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(resultPanel, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(BTN_STATUS);
    side->addWidget(LIMPORTEFACTURAR);
    side->addStretch();
    bottom->addLayout(side);

    SB = new QStatusBar;
    SB_WS = new QLabel("WS:");
    SB_HORA_FIN = new QLabel("HORA FIN:");
    SB->addWidget(SB_WS, 1);
    SB->addWidget(SB_HORA_FIN, 1);

    actionsLayout = new QVBoxLayout;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(actionsLayout);
    layout->addWidget(PC, 1);
    layout->addLayout(bottom);
    layout->addWidget(SB);

    // The two fixed entries stand before the customers: first the unstamped notes, then all.
    customers_ = tclientes(*CON, run.LOGIN).GET_ALL_CLI_TO_LIST_DATOS(run.CIA);
    // The three lists get their extra entries in the same order, so one position means the same
    // entry in each: with customers 5 and 9 the ids become -2, -1, 5, 9 and combo index 2 is
    // customer 5.
    customers_.LIST_CVE = QStringList{"-2", "-1"} + customers_.LIST_CVE;
    customers_.LIST_DATO = QStringList{kSIN_TIMBRAR, kTODAS} + customers_.LIST_DATO;
    customers_.LISTA_S = QStringList{"-2=" + kSIN_TIMBRAR, "-1=" + kTODAS} + customers_.LISTA_S;
    CBCLI->addItems(customers_.LIST_DATO);
    LRESULT->clear();

    connect(BBFIND_CLI, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBFIND_CLIClick(); }); });
    connect(CBCLI->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        BBFIND_CLI->setFocus();
        BBFIND_CLI->click();
    });
    // Connected once the tabs are in place, since adding the first page changes the current tab
    // and would call PCChange during construction.
    connect(PC, &QTabWidget::currentChanged, this, [this] { PCChange(); });
    connect(PAGOS, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { PAGOSClick(); }); });
    connect(BTN_STATUS, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BTN_STATUSClick(); }); });
    // This runs inside the constructor, where sizeHint resolves to this class's version, 1010 by
    // 660, even if a derived screen overrides it.
    resize(sizeHint());
}

// Creates a page with its grid and records them under the page in tabs_, which is how activeTab
// gets from the visible page to its kind, view and model. The view has a selection model only once
// it has a model, so the row signal is connected after setUp.
QWidget* TFAC_ELEC_ADM::listTab(const QString& caption, int tipoDoc, QTableView*& view, bool invoices, bool payments)
{
    auto* page = new QWidget;
    auto* model = new TGridModel(this);
    model->setColumns(listColumns(invoices, payments));
    view = new QTableView;
    TGridModel::setUp(view, model, false);
    view->verticalHeader()->hide();
    (new QVBoxLayout(page))->addWidget(view);
    PC->addTab(page, caption);
    tabs_.insert(page, {tipoDoc, view, model});
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { rowChanged(); });
    return page;
}

// The tab must be a page made by listTab, as its entry in tabs_ is used without a check. The view
// is set up again so that it follows the new columns.
void TFAC_ELEC_ADM::setColumns(QWidget* tab, const QList<TGridModel::Column>& columns)
{
    const ListTab& list = tabs_[tab];
    list.model->setColumns(columns);
    TGridModel::setUp(list.view, list.model, false);
}

// Null when PC has no page or the visible one was not made by listTab. The pointer leads into
// tabs_, so it holds only while that entry stays in the map.
const TFAC_ELEC_ADM::ListTab* TFAC_ELEC_ADM::activeTab() const
{
    const auto found = tabs_.constFind(PC->currentWidget());
    return found == tabs_.cend() ? nullptr : &*found;
}

int TFAC_ELEC_ADM::GET_TIPO_DOC() const
{
    const ListTab* tab = activeTab();
    return tab ? tab->tipoDoc : -1;
}

TGridModel& TFAC_ELEC_ADM::GET_IBQ_ACTIVO() const
{
    const ListTab* tab = activeTab();
    if (!tab)
        throw AppError(kOPCION_INCORRECTA);
    return *tab->model;
}

std::optional<TMapString> TFAC_ELEC_ADM::currentRow() const
{
    const ListTab* tab = activeTab();
    if (!tab)
        return std::nullopt;
    const int row = tab->view->currentIndex().row();
    // A view without a current index reports row -1. The row is returned by value, so callers can
    // keep it after the grid is cleared.
    if (row < 0 || row >= tab->model->rowCount())
        return std::nullopt;
    return tab->model->row(row);
}

// The customer is passed on as it comes, including -1 for all notes and -2 for the unstamped ones.
TCOMPROBANTE::Filtro TFAC_ELEC_ADM::filtro(int tipoDoc, int cliente, const QDate& desde, const QDate& hasta) const
{
    const TDMod& run = TDMod::current();
    TCOMPROBANTE::Filtro f;
    f.cia = run.CIA;
    f.tipoDoc = tipoDoc;
    f.cliente = cliente;
    f.desde = desde;
    f.hasta = hasta;
    f.inicioCfdi = TCOMPROBANTE::inicioCfdi(run.PARAMS.value("FECHA_INICIO_CFDI"));
    return f;
}

// The fixed entries resolve like customers do: the text of kTODAS gives -1 and that of
// kSIN_TIMBRAR gives -2.
int TFAC_ELEC_ADM::chosenCustomer() const
{
    return TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBCLI, "CLIENTE", customers_).trimmed().toInt();
}

void TFAC_ELEC_ADM::keepToCustomer(int customer)
{
    // A position in LIST_CVE serves as combo index because both came from the same lists. A
    // customer not found gives -1, which leaves the box empty, and BUSCAR_DATOS then reports that
    // no customer was chosen.
    CBCLI->setCurrentIndex(int(customers_.LIST_CVE.indexOf(QString::number(customer))));
    CBCLI->setEnabled(false);
}

bool TFAC_ELEC_ADM::BUSCAR_DATOS()
{
    if (CBCLI->currentText().isEmpty()) {
        ui::info(kNO_CLIENTE, this);
        return false;
    }
    const int cliente = chosenCustomer();
    TDMod& run = TDMod::current();
    // Kept in TDMod so that FIND_CLIClick can repeat the search. A -1 left here matches no tab,
    // and EJEC_CONSULTA then returns without searching.
    run.TIPO_DOC_ADM = GET_TIPO_DOC();
    if (run.TIPO_DOC_ADM == -1)
        throw AppError(kSIN_OPCION);
    EJEC_CONSULTA(run.TIPO_DOC_ADM, cliente, DTP1->date(), DTP2->date());
    return true;
}

void TFAC_ELEC_ADM::BBFIND_CLIClick()
{
    // The search runs first, so a missing customer or an error leaves the total untouched. Kind 1
    // is the number the invoice tab was created with, and the filter is the one just searched.
    if (BUSCAR_DATOS() && PC->currentWidget() == TSFACTURAS)
        LIMPORTEFACTURAR->setText(
            formatFloat(kIMPORTE, list_->getImporteToFac(filtro(1, chosenCustomer(), DTP1->date(), DTP2->date()))));
}

// An empty list of kinds clears every tab.
void TFAC_ELEC_ADM::closeLists(const QList<int>& kinds)
{
    for (const ListTab& tab : tabs_)
        if (kinds.isEmpty() || kinds.contains(tab.tipoDoc))
            tab.model->clear();
}

// The tab is found by kind, not by what is visible. An unknown kind returns before closeLists, so
// the grids keep their rows.
void TFAC_ELEC_ADM::EJEC_CONSULTA(int tipoDoc, int cliente, const QDate& desde, const QDate& hasta)
{
    const auto tab = std::find_if(tabs_.cbegin(), tabs_.cend(), [tipoDoc](const ListTab& t) { return t.tipoDoc == tipoDoc; });
    if (tab == tabs_.cend())
        return;
    // One query serves every tab: no grid may keep reading it while it re-opens.
    closeLists({});
    tab->model->setQuery(&list_->CONSULTA_NOTASREMXCLI(filtro(tipoDoc, cliente, desde, hasta)));
    if (tab->model->rowCount() > 0)
        tab->view->setCurrentIndex(tab->model->index(0, 0));
    // Called directly so that it also runs for an empty result, where no row is selected.
    rowChanged();
}

void TFAC_ELEC_ADM::FIND_CLIClick()
{
    if (PC->currentWidget() != TSFACTURAS && PC->currentWidget() != TSPagos)
        return;
    EJEC_CONSULTA(TDMod::current().TIPO_DOC_ADM, chosenCustomer(), DTP1->date(), DTP2->date());
}

void TFAC_ELEC_ADM::UPDATE_TITULOS_NOT_REM()
{
    // Without a current row the labels are left as they are.
    const std::optional<TMapString> row = currentRow();
    if (!row)
        return;
    LNOTREM->setText(row->value("FOLIO"));
    LIMPORTE->setText(formatFloat(kIMPORTE, row->value("TOTAL").toDouble()));
}

// Leaving or entering any tab empties the invoice and payment grids, kinds 1 and 10; the other
// kinds keep their rows.
void TFAC_ELEC_ADM::PCChange() { closeLists({1, 10}); }

void TFAC_ELEC_ADM::PAGOSClick()
{
    if (PC->currentWidget() != TSFACTURAS)
        return;
    const std::optional<TMapString> row = currentRow();
    if (!row)
        return;
    TFCRECEP_PAGO::showInvoicePayments(this, row->value("CLIENTE").toInt(), row->value("NOMBRE"),
                                       row->value("FOLIO").toInt(), row->value("SERIE").trimmed());
}

void TFAC_ELEC_ADM::BTN_STATUSClick()
{
    // The document starts without a UUID, so three cases end in the same kSIN_TIMBRE error: no
    // current row, a tab outside statusTabs, and a row whose UUID is blank.
    CfdiStatusQuery::Documento doc;
    doc.cia = TDMod::current().CIA;
    const QList<QWidget*> statusTabs{TSFACTURAS, TSPagos, TSNC};
    if (const std::optional<TMapString> row = currentRow(); row && statusTabs.contains(PC->currentWidget())) {
        doc.serie = row->value("SERIE").trimmed();
        doc.uuid = row->value("UUID").trimmed();
        doc.tipoDoc = row->value("TIPO_DOC").toInt();
        doc.folio = row->value("FOLIO").toInt();
    }
    if (doc.uuid.isEmpty())
        throw AppError(CfdiStatusQuery::kSIN_TIMBRE);
    if (!ui::confirm("¿ESTAS SEGURO OBTENER EL ESTATUS DE " + LNOTREM->text() + " ?, UUID:" + doc.uuid, this))
        return;
    const CfdiStatusQuery::Respuesta answer = CfdiStatusQuery::consultar(*CON, doc, builder_);
    Memo1->setPlainText(answer.memo);
    LRESULT->setText(answer.etiqueta);
    // Brings the beginning of a long answer into view.
    Memo1->moveCursor(QTextCursor::Start);
}

// The order matters: the grids release the query, then list_ is destroyed with it, then the
// connection commits. No search may run afterwards because list_ is null, and releaseQuery must
// bear a second call, which the destructor makes.
void TFAC_ELEC_ADM::closeEvent(QCloseEvent* event)
{
    for (const ListTab& tab : tabs_)
        tab.model->releaseQuery();
    list_.reset();
    ui::guarded(this, [this] { TCON_DB::COMMIT(CON.get(), true); });
    Tfwingen2::closeEvent(event);
}
