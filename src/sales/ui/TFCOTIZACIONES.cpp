/*
 * Lets the user search quotations by date range and customer, see the lines of the current one,
 * and print, export or pick it. buscar() fills the upper grid and makes its first row current;
 * that change of row runs mostrarDetalle(), which fills the lower grid and the total. The grids
 * read from the member queries IBQGRAL and IBQDET, so a model has to let go of its query before
 * the query or the connection goes away. Closing by any route passes through done(), which
 * releases them in that order.
 */
#include "sales/ui/TFCOTIZACIONES.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TFile.h"
#include "core/data/tclientes.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TQRCOT3.h"
#include "sales/data/TCOTDAO.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Turns an absent data module into an error with a message instead of a null dereference; the
// constructor, printing and exporting go through here.
TDMod& dataModule()
{
    if (!TDMod::instance())
        throw AppError("No hay modulo de datos");
    return *TDMod::instance();
}

}  // namespace

TFCOTIZACIONES::TFCOTIZACIONES(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("COTIZACIONES");
    TDMod& dmod = dataModule();
    conn_ = dmod.newConnection();

    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    DTFECINI = new QDateEdit(QDate::currentDate());
    DTFECFIN = new QDateEdit(QDate::currentDate());
    for (QDateEdit* date : {DTFECINI, DTFECFIN}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat("dd/MM/yyyy");
    }
    // Typing is allowed so a customer can be found by name, but NoInsert keeps typed text out of
    // the list, which has to match customers_.
    CBCLI = new QComboBox;
    CBCLI->setEditable(true);
    CBCLI->setInsertPolicy(QComboBox::NoInsert);
    CBCLI->setMinimumWidth(260);
    BBUSCAR = new QPushButton("...");
    filters->addWidget(new QLabel("FECHA INICIAL"));
    filters->addWidget(DTFECINI);
    filters->addWidget(new QLabel("FECHA FINAL"));
    filters->addWidget(DTFECFIN);
    filters->addWidget(new QLabel("CLIENTE"));
    filters->addWidget(CBCLI, 1);
    filters->addWidget(BBUSCAR);
    layout->addLayout(filters);

    gral_ = new TGridModel(this);
    // ID_CLIENTE is not shown here, yet imprimir() reads it from the same model: value() looks up
    // fields of the query, not just columns of the grid.
    gral_->setColumns({{"ID_COT", "NUM. COTIZACION", 70, {}},
                       {"FECHA_MOV", "FECHA", 140, {}},
                       {"USUARIO", "CAPTURADA POR", 90, {}},
                       {"NOM_CLI", "CLIENTE", 280, {}},
                       {"FOLIO", "FOLIO PREVENTA", 70, {}},
                       {"SERIE", "SERIE PREVENTA", 60, {}}});
    DBGRAL = new QTableView;
    TGridModel::setUp(DBGRAL, gral_, false);
    DBGRAL->verticalHeader()->hide();
    layout->addWidget(DBGRAL, 1);

    LDETALLE = new QLabel("DETALLE");
    QFont bold = LDETALLE->font();
    bold.setBold(true);
    LDETALLE->setFont(bold);
    layout->addWidget(LDETALLE);
    det_ = new TGridModel(this);
    det_->setColumns({{"PRODUCTO", "ID PROD", 80, {}},
                      {"NOMBRE", "DESCRIPCION PRODUCTO", 300, {}},
                      {"DES_UNIDAD", "UNIDAD", 80, {}},
                      {"CANTIDAD", "CANTIDAD COTIZADA", 80, "###,###.00"},
                      {"PRECIOV", "PRECIO U", 90, "###,###.00"},
                      {"TOTAL", "VENTA", 100, "###,###,###.00"},
                      {"FACTURA", "FACTURADA", 70, {}}});
    DBDET = new QTableView;
    TGridModel::setUp(DBDET, det_, false);
    DBDET->verticalHeader()->hide();
    layout->addWidget(DBDET, 1);

    auto* bottom = new QHBoxLayout;
    CHB_DESGLOSAR = new QCheckBox("Desglosar iva");
    BBPRINT = new QPushButton("IMPRIMIR");
    BBEXPORTAR = new QPushButton("Exportar");
    BBELEGIR = new QPushButton("ELEGIR");
    // Appears in pick mode, through iniFrmMoodExportacion().
    BBELEGIR->setVisible(false);
    LTOTAL = new QLabel(".0");
    LTOTAL->setFont(bold);
    bottom->addWidget(CHB_DESGLOSAR);
    bottom->addWidget(BBPRINT);
    bottom->addWidget(BBEXPORTAR);
    bottom->addWidget(BBELEGIR);
    bottom->addStretch();
    bottom->addWidget(new QLabel("TOTAL"));
    bottom->addWidget(LTOTAL);
    layout->addLayout(bottom);
    resize(900, 600);

    // The customer lists are parallel, so the "all" entry goes to the front of each; leaving one
    // out would shift the keys against the names. Choosing that entry resolves to key "-1", which
    // buscar() passes on as customer -1.
    customers_ = tclientes(*conn_, dmod.LOGIN).GET_ALL_CLI_TO_LIST_DATOS(dmod.CIA);
    customers_.LIST_CVE.prepend("-1");
    customers_.LIST_DATO.prepend("TODOS LOS CLIENTES ...");
    customers_.LISTA_S.prepend("-1=TODOS LOS CLIENTES ...");
    CBCLI->addItems(customers_.LIST_DATO);
    CBCLI->setCurrentIndex(0);

    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { buscar(); }); });
    connect(DBGRAL->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { mostrarDetalle(); }); });
    connect(BBPRINT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { imprimir(); }); });
    connect(BBEXPORTAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { exportar(); }); });
    connect(BBELEGIR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { elegir(); }); });
}

TFCOTIZACIONES::~TFCOTIZACIONES()
{
    // Covers a dialog destroyed without passing through done(); an exception must not leave a
    // destructor.
    try {
        closeConnection();
    } catch (...) {
    }
}

// Has to be called by the opener before the dialog is shown for picking. Nothing here switches
// back to the consulting mode.
void TFCOTIZACIONES::iniFrmMoodExportacion()
{
    mood_ = MoodFrmCotizaciones::mood_Exportar;
    BBPRINT->setEnabled(false);
    BBEXPORTAR->setEnabled(false);
    BBELEGIR->setVisible(true);
    BBELEGIR->setEnabled(true);
}

// An empty customer box leaves the present results as they are; all customers has to be chosen
// through its own entry.
void TFCOTIZACIONES::buscar()
{
    if (CBCLI->currentText().isEmpty())
        return;
    // The customer is resolved before the grids are emptied, so an error at this point leaves the
    // earlier result on screen.
    const int customer = TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(customers_.LIST_DATO, CBCLI->currentText(),
                                                                         "CLIENTE", customers_)
                             .toInt();
    // The model is cleared before its query is closed, so it does not go on reading from a closed
    // one.
    det_->clear();
    IBQDET.close();
    gral_->clear();
    // From the day before the first date (after its midnight) to the end of the last one.
    TCOTDAO(*conn_).GET_All_COTIZA(IBQGRAL, DTFECINI->date().startOfDay().addDays(-1), DTFECFIN->date().startOfDay(),
                                   customer);
    gral_->setQuery(&IBQGRAL);
    // Reset here because a search that finds nothing selects no row, and the heading and total of
    // the previous quotation would otherwise remain.
    LDETALLE->setText("DETALLE");
    LTOTAL->setText(".0");
    // Making the first row current is what loads its lines, through currentRowChanged.
    if (gral_->rowCount() > 0)
        DBGRAL->setCurrentIndex(gral_->index(0, 0));
}

// Returns 0 for no current row, and callers treat 0 as "no quotation".
int TFCOTIZACIONES::currentQuotation() const
{
    const QModelIndex current = DBGRAL->currentIndex();
    return current.isValid() ? gral_->value(current.row(), "ID_COT").toInt() : 0;
}

// Runs on each change of row, including the one when the upper grid is emptied; the id is then 0
// and it stops there.
void TFCOTIZACIONES::mostrarDetalle()
{
    const int id = currentQuotation();
    if (id == 0)
        return;
    det_->clear();
    // One call does both jobs: it opens IBQDET with the lines and returns their total. The model
    // is emptied first because it was reading from that same query.
    const double total = TCOTDAO(*conn_).GET_DETAIL(IBQDET, id);
    det_->setQuery(&IBQDET);
    LDETALLE->setText("DETALLE COT: " + QString::number(id));
    LTOTAL->setText(formatFloat("###,###,###.0", total));
}

// Does nothing without a current row. The report reads through the dialog's own connection, so it
// has to run before done().
void TFCOTIZACIONES::imprimir()
{
    const QModelIndex current = DBGRAL->currentIndex();
    if (!current.isValid())
        return;
    TDMod& dmod = dataModule();
    TQRCOT3 form;
    TDATA_GEN datos;
    datos.CONN = conn_.get();
    datos.ID_CLI = gral_->value(current.row(), "ID_CLIENTE").toInt();
    datos.VCIA = qint16(dmod.CIA);
    datos.FOL = gral_->value(current.row(), "ID_COT").toInt();
    datos.FECHA = gral_->value(current.row(), "FECHA_MOV");
    datos.PARAMS_S = &dmod.PARAMS;
    form.PRINT_COT(datos, CHB_DESGLOSAR->isChecked());
    rpt::preview(form.report());
}

// Writes the lines held in IBQDET under a heading taken from the current row. The two belong
// together because mostrarDetalle() reopens IBQDET whenever the row changes.
void TFCOTIZACIONES::exportar()
{
    const QModelIndex current = DBGRAL->currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    // Quotation 57 gives COTIZACION_57, passed for both name arguments.
    const QString name = "COTIZACION_" + gral_->value(row, "ID_COT");
    const QStringList heading{"FECHA:" + gral_->value(row, "FECHA_MOV"), "CLIENTE:" + gral_->value(row, "NOM_CLI"),
                              "USUARIO:" + gral_->value(row, "USUARIO"), QString()};
    TFile::EXPORT_FILE(dataModule().PARAMS, name, name, IBQDET, heading);
    ui::info("Cotizacion generada", this);
}

// The id is read before accept(), since that leads to done(), which releases the grid's query.
// With no current row the dialog is still accepted and selectedId() gives 0, so the caller has to
// test for it.
void TFCOTIZACIONES::elegir()
{
    picked_ = currentQuotation();
    accept();
}

// Accepting, rejecting, Escape and the window's close button end here in a QDialog, so the
// connection is released in one place. The guard lets the dialog close even if the commit fails.
void TFCOTIZACIONES::done(int r)
{
    ui::guarded(this, [this] { closeConnection(); });
    QDialog::done(r);
    // Opened from the menu it lives in a child window of the main window, which closes with it.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
}

// Goes from the outside in: models let go of the queries, the queries close, the transaction ends,
// the connection is destroyed. The early return covers the second call, from the destructor.
void TFCOTIZACIONES::closeConnection()
{
    if (!conn_)
        return;
    gral_->releaseQuery();
    det_->releaseQuery();
    IBQGRAL.close();
    IBQDET.close();
    TCON_DB::COMMIT(conn_.get(), true);
    conn_.reset();
}
