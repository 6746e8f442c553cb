/*
 * Shows the cash cuts of a date range and, for the current one, its breakdown, amounts, petty cash
 * and printouts. buscar() fills the list; making a row current then runs FIND_CORTE(), which
 * reloads the right-hand panel. Queries share the window's connection conn_, except for three
 * printouts that open one of their own. The selected row is the state the other actions start
 * from: they read the cut number from it and get 0 when no row is current. Closing the window
 * commits and drops conn_, so no action may run after that.
 */
#include "sales/ui/TFCCOR_CAJA.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include "sales/data/CashCutList.h"
#include "sales/data/TCOR_CAJADAO.h"
#include "sales/rules/CashCutGeneration.h"
#include "sales/ui/CashCutWidgets.h"
#include "sales/ui/TFCAJACHICA.h"
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace cashcut;

TFCCOR_CAJA::TFCCOR_CAJA(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CONSULTA CORTE DE CAJA");
    setProperty("formClass", "TFCCOR_CAJA");
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    auto* range = new QGroupBox("RANGO DE FECHA");
    auto* rangeLayout = new QHBoxLayout(range);
    DTFECINI = new QDateEdit;
    DTFECFIN = new QDateEdit;
    for (QDateEdit* date : {DTFECINI, DTFECFIN}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat("dd/MM/yyyy");
    }
    BBUSCAR = new QPushButton("BUSCAR");
    rangeLayout->addWidget(new QLabel("FECHA INICIAL"));
    rangeLayout->addWidget(DTFECINI);
    rangeLayout->addWidget(new QLabel("FECHA FINAL"));
    rangeLayout->addWidget(DTFECFIN);
    rangeLayout->addWidget(BBUSCAR);
    left->addWidget(range);
    cortes_ = new TGridModel(this);
    cortes_->setColumns({{"N_CORTE", "NO.", 70, {}},
                         {"FECHA", "FECHA DEL CORTE", 150, {}},
                         {"IMPORTE", "IMPORTE DEL CORTE", 110, MONEY},
                         {"PUNTO_VENTA", "PUNTO DE VENTA", 130, {}}});
    DBCORTES = new QTableView;
    TGridModel::setUp(DBCORTES, cortes_, false);
    DBCORTES->verticalHeader()->hide();
    left->addWidget(DBCORTES, 1);
    auto* totalRow = new QHBoxLayout;
    LTOTAL = new QLabel(".00");
    LTOTAL->setMinimumWidth(140);
    LTOTAL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalRow->addStretch();
    totalRow->addWidget(new QLabel("$"));
    totalRow->addWidget(LTOTAL);
    left->addLayout(totalRow);
    auto* printRow = new QHBoxLayout;
    CBPRINT = new QComboBox;
    CBPRINT->addItems({"CORTE CAJA GENERAL", "TODOS LOS CORTES", "CORTE CAJA", "IMPUESTOS", "DETALLE", "REPORTE Z"});
    BBPRINT = new QPushButton("IMPRIMIR");
    printRow->addWidget(CBPRINT, 1);
    printRow->addWidget(BBPRINT);
    left->addLayout(printRow);
    layout->addLayout(left, 3);

    auto* panel = new QGroupBox;
    auto* right = new QVBoxLayout(panel);
    auto* pvRow = new QFormLayout;
    EDPUNTOVENTA = new QLineEdit;
    EDPUNTOVENTA->setReadOnly(true);
    pvRow->addRow("PUNTO VENTA", EDPUNTOVENTA);
    right->addLayout(pvRow);
    auto* cash = new QGroupBox("CONTADO");
    auto* cashLayout = new QVBoxLayout(cash);
    EDCONTADO = amountField();
    LVENTAS = link("VENTAS");
    contado_ = new TGridModel(this);
    LPAGOS = link("PAGO DE VENTAS A CREDITO");
    pagos_ = new TGridModel(this);
    cashLayout->addWidget(EDCONTADO);
    cashLayout->addWidget(LVENTAS);
    cashLayout->addWidget(breakdownGrid(contado_), 1);
    cashLayout->addWidget(LPAGOS);
    cashLayout->addWidget(breakdownGrid(pagos_), 1);
    right->addWidget(cash, 2);
    auto* credit = new QGroupBox("CREDITO");
    auto* creditLayout = new QVBoxLayout(credit);
    EDCREDITO = amountField();
    LCREDITO = link("CREDITO");
    credito_ = new TGridModel(this);
    creditLayout->addWidget(EDCREDITO);
    creditLayout->addWidget(LCREDITO);
    creditLayout->addWidget(breakdownGrid(credito_), 1);
    right->addWidget(credit, 1);
    auto* totals = new QFormLayout;
    EDIMPORTE = amountField();
    totals->addRow("IMPORTE", EDIMPORTE);
    right->addLayout(totals);
    BBGASTOS = new QPushButton("GASTOS");
    right->addWidget(BBGASTOS);
    layout->addWidget(panel, 2);
    resize(960, 600);

    TDMod& dmod = TDMod::current();
    conn_ = dmod.newConnection();
    // Both dates start at the database server's day, so a workstation with a wrong clock still
    // opens on the right range.
    const QDate today = TUTILS_DB::SERVER_DATETIME(*conn_).date();
    DTFECINI->setDate(today);
    DTFECFIN->setDate(today);

    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { buscar(); }); });
    // Needs the selection model that exists once setUp() has given the view its model. It fires
    // for changes made by code too, which buscar() and imprimir() rely on or cause.
    connect(DBCORTES->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { FIND_CORTE(selectedCut()); }); });
    connect(LVENTAS, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { detalle(1); }); });
    connect(LCREDITO, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { detalle(2); }); });
    connect(LPAGOS, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { detalle(3); }); });
    connect(BBGASTOS, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { gastos(); }); });
    connect(BBPRINT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { imprimir(); }); });
}

TFCCOR_CAJA::~TFCCOR_CAJA()
{
    // closeEvent() has normally closed the connection already; this covers a window destroyed
    // without being closed, and no exception may leave a destructor.
    try {
        closeConnection();
    } catch (...) {
    }
}

// Uses the same numbers as detalle(): 1 is cash sales, 2 is credit sales, and any other value, 3
// included, gives the payments of credit sales.
TGridModel* TFCCOR_CAJA::breakdown(int selection) const
{
    return selection == 1 ? contado_ : (selection == 2 ? credito_ : pagos_);
}

// Returns empty text when no row is current. selectedCut() turns that into 0, the number
// FIND_CORTE() treats as no cut.
QString TFCCOR_CAJA::selectedValue(const QString& field) const
{
    const QModelIndex current = DBCORTES->currentIndex();
    return current.isValid() ? cortes_->value(current.row(), field) : QString();
}

int TFCCOR_CAJA::selectedCut() const { return selectedValue("N_CORTE").toInt(); }

void TFCCOR_CAJA::buscar()
{
    // The model is emptied before IBQCORTES is set up again, because setQuery() ties it to that
    // same query object.
    cortes_->clear();
    CashCutList::list(conn_->SET_PROPERTIES(IBQCORTES), DTFECINI->date(), DTFECFIN->date());
    cortes_->setQuery(&IBQCORTES);
    // The total comes from a separate call with the same two dates, not from adding up the grid's
    // rows. A change to the range has to reach both calls.
    LTOTAL->setText(formatFloat(MONEY, CashCutList::total(*conn_, DTFECINI->date(), DTFECFIN->date())));
    // Making the first row current fires currentRowChanged, which loads the panel. An empty list
    // fires nothing useful, so FIND_CORTE(0) is called directly to replace the figures of the
    // previous cut.
    if (cortes_->rowCount() > 0)
        DBCORTES->setCurrentIndex(cortes_->index(0, 0));
    else
        FIND_CORTE(0);
}

// Reloads the panel for one cut. The point of sale is taken from the current row and not looked up
// by NFOL, so a number other than 0 has to be that of the selected row.
void TFCCOR_CAJA::FIND_CORTE(int NFOL)
{
    const TDMod& dmod = TDMod::current();
    const QString warehouse = dmod.ALMACEN.GET_ALM();
    EDPUNTOVENTA->setText(NFOL == 0 ? QString() : selectedValue("PUNTO_VENTA").trimmed());
    // One query object serves the three breakdowns in turn. Each result goes into its grid as a
    // list before the next pass reuses the query.
    conn_->SET_PROPERTIES(IBQDETALLE);
    // Cut 0 is no cut: its open-payment scope names no point of sale and lists nothing.
    for (int selection : {1, 2, 3}) {
        TCOR_CAJADAO::CREATE_CC_DETAIL(IBQDETALLE, dmod.CIA, NFOL, selection, warehouse, QString(), QString());
        breakdown(selection)->setRows(TIBQ_CONV::IBQTOLIST(IBQDETALLE));
    }
    IBQDETALLE.close();
    // The amounts are read by cut number on their own, not summed from the three grids above, so a
    // change in how payments are chosen has to be made in both places.
    const auto amounts = CashCutGeneration::Amounts::read(*conn_, dmod.CIA, warehouse, NFOL, QString());
    EDCONTADO->setText(formatFloat(MONEY, amounts.CONTADO));
    EDCREDITO->setText(formatFloat(MONEY, amounts.CREDITO));
    EDIMPORTE->setText(formatFloat(MONEY, amounts.IMPORTE()));
}

void TFCCOR_CAJA::detalle(int selection)
{
    openDetail(*conn_, selectedCut(), selection, QString());
}

void TFCCOR_CAJA::gastos()
{
    // The dialog is modal and lives on the stack, so it is gone when this method returns. With no
    // row selected it is given cut 0.
    TFCAJACHICA dialog(this);
    dialog.BUSCAR_DATOS_CON_CC(selectedCut());
    dialog.exec();
}

void TFCCOR_CAJA::cutRecord(TDATA_GEN& datos, TMapString& report) const
{
    TDMod& dmod = TDMod::current();
    report = {{"NC", selectedValue("N_CORTE")},
              {"CN", selectedValue("PUNTO_VENTA")},
              {"FECHA_CC", selectedValue("FECHA")}};
    // datos keeps only the addresses of the two maps. The caller's report map therefore has to
    // outlive the printing, and it must not be a temporary.
    datos.PARAMS_R = &report;
    datos.PARAMS_S = &dmod.PARAMS;
    datos.PRINT2 = TMANAGER_LIST::FIND_IN_LIST(dmod.PARAMS, "PRINTER2", true);
    datos.NOM_CIA = TMANAGER_LIST::FIND_IN_LIST(dmod.PARAMS, "NOM_SYS", true);
}

// Turns the chosen text into a report form and the record it reads. The comparisons repeat the
// texts put into CBPRINT by the constructor, so both have to change together; a text that matches
// none of them prints as "REPORTE Z", which is the last fallback.
void TFCCOR_CAJA::imprimir()
{
    TDMod& dmod = TDMod::current();
    const QString choice = CBPRINT->currentText();
    TDATA_GEN datos;
    datos.VCIA = qint16(dmod.CIA);
    datos.NUM_CC = selectedCut();
    datos.ALM = dmod.ALMACEN.GET_ALM();
    datos.CONN = conn_.get();
    // report and own are declared out here because datos points into them. Inside the branch that
    // fills them they would be destroyed before the report runs.
    TMapString report;
    std::unique_ptr<TCON_DB> own;
    QString form;
    if (choice == "CORTE CAJA GENERAL" || choice == "TODOS LOS CORTES") {
        form = "TFQRCC_GLOBAL";
        datos.FEC_INI = DTFECINI->date();
        datos.FEC_FIN = DTFECFIN->date();
        if (choice == "TODOS LOS CORTES") {
            // All cuts are printed by number list: NUM_CC goes back to 0 and NUMEROS_CORTE carries
            // the numbers found for the range.
            datos.NUM_CC = 0;
            datos.NUMEROS_CORTE = CashCutList::numbers(*conn_, DTFECINI->date(), DTFECFIN->date());
            // This moves the selection to the last cut listed, and if that changes the row,
            // FIND_CORTE() reloads the panel, so the screen shows that cut afterwards.
            if (cortes_->rowCount() > 0)
                DBCORTES->setCurrentIndex(cortes_->index(cortes_->rowCount() - 1, 0));
        }
    } else if (choice == "CORTE CAJA") {
        form = "TFQRCC_DETAIL";
        datos.NOM_CIA = dmod.NOM_SYS;
    } else {
        form = choice == "IMPUESTOS" ? "TFCOR_CAJA_CONTA" : (choice == "DETALLE" ? "TFQRCC_DETAIL_DETAIL" : "TQRCORTEZ");
        cutRecord(datos, report);
        // These three printouts run on a separate connection, which replaces the window's in
        // datos. It is committed once the report returns, while conn_ stays open for the window.
        own = dmod.newConnection();
        datos.CONN = own.get();
    }
    TLOAD_REPORT().CHOOSE_SIMPLE_REPORT(form, 0, datos);
    if (own)
        TCON_DB::COMMIT(own.get(), true);
}

void TFCCOR_CAJA::closeEvent(QCloseEvent* event)
{
    Tfwingen2::closeEvent(event);
    ui::guarded(this, [this] { closeConnection(); });
}

void TFCCOR_CAJA::closeConnection()
{
    if (!conn_)
        return;
    // The order matters: the model lets go of the query, the query closes, the transaction
    // commits, and only then is the connection they used destroyed. A second call finds conn_
    // empty and returns.
    cortes_->releaseQuery();
    IBQCORTES.close();
    TCON_DB::COMMIT(conn_.get(), true);
    conn_.reset();
}
