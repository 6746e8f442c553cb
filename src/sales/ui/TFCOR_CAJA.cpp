/*
 * Builds the cash cut window: a list of points of sale on the left, and cash and credit amounts
 * with their breakdowns on the right. Selecting a row reads the payments not yet in a cut through
 * FIND_DATOS_PARA_CC. Generating reads them again, makes the cut on a connection of its own and
 * then shows the figures of that cut. The cut number travels to printing through the text of
 * EDFOLIO. The window works on work_, while list_ serves the list of points of sale; both are
 * committed and released on closing, after which no query of the window can run.
 */
#include "sales/ui/TFCOR_CAJA.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/CashCutPrintouts.h"
#include "reports/print/TLOAD_REPORT.h"
#include "sales/data/TCOR_CAJADAO.h"
#include "sales/rules/CashCutGeneration.h"
#include "sales/ui/CashCutWidgets.h"
#include "sales/ui/TFCAJACHICA.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace cashcut;

TFCOR_CAJA::TFCOR_CAJA(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CORTES DE CAJA");
    setProperty("formClass", "TFCOR_CAJA");
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    LIMPORTE = new QLabel(".00");
    QFont big = LIMPORTE->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    LIMPORTE->setFont(big);
    EDFOLIO = new QLineEdit("0");
    EDFOLIO->setReadOnly(true);
    EDFOLIO->setMaximumWidth(120);
    top->addWidget(new QLabel("IMPORTE"));
    top->addWidget(LIMPORTE);
    top->addStretch();
    top->addWidget(new QLabel("FOLIO NO."));
    top->addWidget(EDFOLIO);
    layout->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* side = new QVBoxLayout;
    usuarios_ = new TGridModel(this);
    usuarios_->setColumns({{"PUNTO_VENTA", "PUNTO DE VENTA", 180, {}}});
    DBUSUARIOS = new QTableView;
    TGridModel::setUp(DBUSUARIOS, usuarios_, false);
    DBUSUARIOS->verticalHeader()->hide();
    DBUSUARIOS->setMaximumWidth(220);
    BBGENERAR = new QPushButton("GENERAR ...");
    CBPRINT = new QComboBox;
    CBPRINT->addItems({"CORTE CAJA", "IMPUESTOS"});
    BBPRINT = new QPushButton("IMPRIMIR");
    // Stays off until generar() has put a cut number in EDFOLIO; until then the field holds 0.
    BBPRINT->setEnabled(false);
    BBGASTOS = new QPushButton("GASTOS");
    side->addWidget(DBUSUARIOS, 1);
    side->addWidget(BBGENERAR);
    side->addWidget(CBPRINT);
    side->addWidget(BBPRINT);
    side->addWidget(BBGASTOS);
    body->addLayout(side);

    auto* tabs = new QTabWidget;
    auto* info = new QWidget;
    auto* panels = new QHBoxLayout(info);
    // The cash panel holds two breakdowns, cash sales (selection 1) and payments of credit sales
    // (selection 3); the credit panel holds selection 2.
    PANCONTADO = new QGroupBox("CONTADO");
    auto* cash = new QVBoxLayout(PANCONTADO);
    EDCONTADO = amountField();
    cash->addWidget(EDCONTADO);
    LVENTAS = link("VENTAS");
    contado_ = new TGridModel(this);
    DBCONTADO = breakdownGrid(contado_);
    LPAGOS = link("PAGO DE VENTAS A CREDITO");
    pagos_ = new TGridModel(this);
    DBPAGOS = breakdownGrid(pagos_);
    cash->addWidget(LVENTAS);
    cash->addWidget(DBCONTADO, 1);
    cash->addWidget(LPAGOS);
    cash->addWidget(DBPAGOS, 1);
    PANCREDITO = new QGroupBox("CREDITO");
    auto* credit = new QVBoxLayout(PANCREDITO);
    EDCREDITO = amountField();
    LCREDITO = link("CREDITO");
    credito_ = new TGridModel(this);
    DBCREDITO = breakdownGrid(credito_);
    credit->addWidget(EDCREDITO);
    credit->addWidget(LCREDITO);
    credit->addWidget(DBCREDITO, 1);
    panels->addWidget(PANCONTADO);
    panels->addWidget(PANCREDITO);
    tabs->addTab(info, "INFORMACION");
    body->addWidget(tabs, 1);
    layout->addLayout(body, 1);
    resize(900, 560);

    TDMod& dmod = TDMod::current();
    dmod.udpate_db();
    work_ = dmod.newConnection();
    list_ = dmod.newConnection();
    const QString warehouse = dmod.ALMACEN.GET_ALM();
    cuts_ = std::make_unique<CashCutGeneration>(*work_, dmod.CIA, warehouse);
    const QString listed = CashCutGeneration::listedPointOfSale(*work_, dmod.PARAMS, dmod.LOGIN);
    TCOR_CAJADAO::CREATE_CC_get_USUARIOS(IBQUSUARIOS, *list_, dmod.CIA, warehouse, listed);
    // The rows are copied into the model as a list, so the query can be closed straight away.
    usuarios_->setRows(TIBQ_CONV::IBQTOLIST(IBQUSUARIOS));
    IBQUSUARIOS.close();
    HIDE_IMPORTES =
        TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(*work_, "HIDE_IMPORTES_CC_", "TFCOR_CAJA", dmod.LOGIN);
    // Hides the widgets but does not stop them from being filled: showAmounts() and
    // showBreakdowns() still write to them. generar() tests the same flag to keep printing off.
    if (HIDE_IMPORTES) {
        LIMPORTE->hide();
        PANCONTADO->hide();
        PANCREDITO->hide();
    }

    // Needs the selection model that exists once setUp has run. Giving the view another model
    // later would create a new selection model and lose this connection.
    connect(DBUSUARIOS->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { FIND_DATOS_PARA_CC(selectedPointOfSale()); }); });
    connect(BBGENERAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { generar(); }); });
    connect(BBPRINT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { imprimir(); }); });
    connect(BBGASTOS, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { gastos(); }); });
    connect(LVENTAS, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { detalle(1); }); });
    connect(LCREDITO, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { detalle(2); }); });
    connect(LPAGOS, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { detalle(3); }); });
    // Must come after the connections: making row 0 current fires currentRowChanged, which loads
    // its figures. An empty list fires nothing, so the direct call is what disables BBGENERAR and
    // tells the user.
    if (usuarios_->rowCount() > 0)
        DBUSUARIOS->setCurrentIndex(usuarios_->index(0, 0));
    else
        FIND_DATOS_PARA_CC(QString());
}

TFCOR_CAJA::~TFCOR_CAJA()
{
    // closeEvent() has normally released the connections by now; this covers a window destroyed
    // without being closed. An exception leaving a destructor would end the program.
    try {
        closeConnections();
    } catch (...) {
    }
}

// Maps the selection numbers of the detail query to their models: 1 is cash, 2 is credit, and any
// other value falls to the payments.
TGridModel* TFCOR_CAJA::breakdown(int selection) const
{
    return selection == 1 ? contado_ : (selection == 2 ? credito_ : pagos_);
}

// Gives an empty string when no row is current.
QString TFCOR_CAJA::selectedPointOfSale() const
{
    const QModelIndex current = DBUSUARIOS->currentIndex();
    return current.isValid() ? usuarios_->row(current.row()).value("PUNTO_VENTA") : QString();
}

// Fills the three breakdowns for a cut. Cut 0 stands for the payments not yet cut, as
// FIND_DATOS_PARA_CC uses it; generar() passes the new number to show what went into that cut.
void TFCOR_CAJA::showBreakdowns(int cut, const QString& pv)
{
    const TDMod& dmod = TDMod::current();
    work_->SET_PROPERTIES(IBQDETALLE);
    for (int selection : {1, 2, 3}) {
        // One query object serves the three selections in turn, which works because the rows are
        // copied out before it is opened again.
        TCOR_CAJADAO::CREATE_CC_DETAIL(IBQDETALLE, dmod.CIA, cut, selection, dmod.ALMACEN.GET_ALM(), pv, QString());
        breakdown(selection)->setRows(TIBQ_CONV::IBQTOLIST(IBQDETALLE));
    }
    IBQDETALLE.close();
}

// The total comes from Amounts::IMPORTE(), so the rule for adding cash and credit stays with the
// cut rules and not in the window.
void TFCOR_CAJA::showAmounts(double contado, double credito)
{
    EDCONTADO->setText(formatFloat(MONEY, contado));
    EDCREDITO->setText(formatFloat(MONEY, credito));
    LIMPORTE->setText(formatFloat(MONEY, CashCutGeneration::Amounts{contado, credito}.IMPORTE()));
}

// Leaves EDFOLIO and BBPRINT alone, so after a cut its number can still be printed while another
// point of sale is selected.
void TFCOR_CAJA::FIND_DATOS_PARA_CC(const QString& S_PV)
{
    if (usuarios_->rowCount() == 0) {
        BBGENERAR->setEnabled(false);
        ui::info("CORTE DE CAJA SIN DATOS ", this);
        return;
    }
    BBGENERAR->setEnabled(true);
    showBreakdowns(0, S_PV);
    const CashCutGeneration::Amounts open = cuts_->amounts(S_PV);
    showAmounts(open.CONTADO, open.CREDITO);
}

// Nothing is touched until the user confirms. The point of sale is read once at the top, so the
// question, the cut and the figures shown afterwards concern the same one.
void TFCOR_CAJA::generar()
{
    const QString pv = selectedPointOfSale();
    if (!ui::confirm("¿ESTAS SEGURO DE GENERAR CORTE DE CAJA DE " + pv.trimmed(), this))
        return;
    // The cut is written on a separate connection, which is committed once generate() has
    // returned. If generate() throws, that commit and the button changes below are skipped.
    const std::unique_ptr<TCON_DB> generation = TDMod::current().newConnection();
    // Ends the transaction on work_ first, so the amounts are read again in a new one and not as
    // they stood when the window opened. The connection stays in use, unlike those committed with
    // true.
    TCON_DB::COMMIT(work_.get(), false);
    FIND_DATOS_PARA_CC(pv);
    const CashCutGeneration::Cut cut =
        cuts_->generate(pv, *generation, [this](int number) { EDFOLIO->setText(QString::number(number)); });
    TCON_DB::COMMIT(generation.get(), true);
    showBreakdowns(cut.number, pv);
    showAmounts(cut.amounts.CONTADO, cut.amounts.CREDITO);
    // A user who may not see amounts may not print them either. BBGENERAR stays off until another
    // selection runs FIND_DATOS_PARA_CC, which keeps a second click from cutting again.
    BBPRINT->setEnabled(!HIDE_IMPORTES);
    BBGENERAR->setEnabled(false);
}

// Takes the cut number from EDFOLIO and chooses the paper by the text in CBPRINT, so renaming the
// "CORTE CAJA" entry means changing the comparison too.
void TFCOR_CAJA::imprimir()
{
    TDMod& dmod = TDMod::current();
    const int number = EDFOLIO->text().toInt();
    TDATA_GEN datos;
    datos.VCIA = qint16(dmod.CIA);
    datos.NUM_CC = number;
    datos.ALM = dmod.ALMACEN.GET_ALM();
    if (CBPRINT->currentText() == "CORTE CAJA") {
        // Both days come from the database server, not the workstation clock. Adding a day to a
        // date rolls over month and year: 31/12 gives 01/01 of the next year.
        const QString today = TUTILS_DB::FECHAHORA("FECHA", *work_);
        const QString tomorrow = TUTILS_DB::SERVER_DATETIME(*work_).date().addDays(1).toString("dd/MM/yyyy");
        TQRCOR_CAJA form;
        form.PRINT_FOL(number, today, tomorrow, *work_);
        form.setPeriod(today, today);
        datos.CONN = work_.get();
        // The paper lists the cut's payments as well.
        form.PRINT_RPT(datos);
        rpt::preview(form.report());
        return;
    }
    // datos keeps plain pointers to this local map, to the shared parameters and to conn below, so
    // they have to outlive the report call.
    TMapString report{{"NC", EDFOLIO->text()}, {"FECHA_CC", "0/0/0"}};
    datos.PARAMS_R = &report;
    datos.PARAMS_S = &dmod.PARAMS;
    datos.PRINT2 = TMANAGER_LIST::FIND_IN_LIST(dmod.PARAMS, "PRINTER2", true);
    datos.NOM_CIA = TMANAGER_LIST::FIND_IN_LIST(dmod.PARAMS, "NOM_SYS", true);
    const std::unique_ptr<TCON_DB> conn = dmod.newConnection();
    datos.CONN = conn.get();
    TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFCOR_CAJA_CONTA", 0, datos);
    TCON_DB::COMMIT(conn.get(), true);
}

// Modal, and nothing is read again after it closes.
void TFCOR_CAJA::gastos()
{
    TFCAJACHICA dialog(this);
    dialog.exec();
}

// Asks for cut 0, the payments not yet in a cut, for the current row.
void TFCOR_CAJA::detalle(int selection)
{
    openDetail(*work_, 0, selection, selectedPointOfSale());
}

// Releases the connections before the base class handles the event; the guard keeps an error there
// from stopping the close.
void TFCOR_CAJA::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] { closeConnections(); });
    Tfwingen2::closeEvent(event);
}

// Runs from closeEvent() and again from the destructor; the null tests make the second run
// harmless. Should a commit throw, neither pointer has been reset yet, so the destructor tries
// again.
void TFCOR_CAJA::closeConnections()
{
    if (work_)
        TCON_DB::COMMIT(work_.get(), true);
    if (list_)
        TCON_DB::COMMIT(list_.get(), true);
    work_.reset();
    list_.reset();
}
