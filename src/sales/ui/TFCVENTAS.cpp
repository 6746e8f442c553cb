/*
 * Runs the sales query screen: the filter widgets become one SalesListFilter, and searching,
 * totals, choice lists, export and bulk printing all work from such a filter. BUSCAR() fills the
 * grid and the totals first, and a zero timer then fills the user, till and attendant lists
 * through CLASIFICAR(). The buttons for a single document read their keys from the current row
 * with selected(). CONN serves parameters and catalogues, CONN_SINC the sales queries. The grid
 * reads directly from list_, so it has to release that query before it is reopened or closed.
 */
#include "sales/ui/TFCVENTAS.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/data/tclientes.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "inventory/ui/RouteUi.h"
#include "inventory/ui/TFRUTASEG.h"
#include "platform/base/AppError.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TFQRNR_GRAL.h"
#include "reports/print/TLOAD_REPORT.h"
#include "sales/rules/SalesExport.h"
#include "sales/rules/SalesQueryPrinting.h"
#include "sales/ui/TFCCANCELACIONTICKETS.h"
#include "sales/ui/TFDEVOLADMPRINT.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString MONEY = "###,###,###.00";
// These captions are the first entry of their lists. filter() recognises most of them by position,
// but ALL_WAREHOUSES by its text.
const QString ALL_CUSTOMERS = "TODOS LOS CLIENTES";
const QString ALL_USERS = "TODOS LOS USUARIOS";
const QString ALL_TILLS = "TODOS LOS PUNTOS DE VENTA";
const QString ALL_ATTENDANTS = "TODOS ATENDIERON";
const QString ALL_WAREHOUSES = "TODOS LOS ALMACENES";

QComboBox* combo(const QStringList& items)
{
    auto* box = new QComboBox;
    box->addItems(items);
    return box;
}

// The text of a list whose first entry means "all"; empty for that entry.
QString chosen(const QComboBox* box) { return box->currentIndex() > 0 ? box->currentText().trimmed() : QString(); }

}  // namespace

TFCVENTAS::TFCVENTAS(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CONSULTA DE VENTAS");
    setProperty("formClass", "TFCVENTAS");
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QGridLayout;
    DTPINI = new QDateEdit;
    DTPFIN = new QDateEdit;
    for (QDateEdit* date : {DTPINI, DTPFIN}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat("dd/MM/yyyy");
    }
    CBCLIENTE = combo({ALL_CUSTOMERS});
    CBCLIENTE->setEditable(true);
    CBCLIENTE->setInsertPolicy(QComboBox::NoInsert);
    // The order of the entries matters: filter() turns the index of payment type, status and
    // document into the value searched for. Adding or moving an entry means changing filter() as
    // well.
    CBTIPOPAGO = combo({"AMBOS", "CONTADO", "CREDITO"});
    CBSTATUS = combo({"ACTIVAS", "CANCELADAS", "TODAS"});
    CBUSUARIO = combo({ALL_USERS});
    CBPUNTOVENTA = combo({ALL_TILLS});
    CBDOCUMENTO = combo({"TODOS", "FACTURA", "TICKET O NR"});
    // Has no "all" entry; no selection means any currency.
    CBMONEDA = new QComboBox;
    CBALMACEN = combo({ALL_WAREHOUSES});
    CBALMACEN->setEditable(true);
    CBALMACEN->setInsertPolicy(QComboBox::NoInsert);
    CBATENDIO = combo({ALL_ATTENDANTS});
    const QList<std::pair<QString, QWidget*>> fields = {
        {"FECHA INICIAL", DTPINI}, {"FECHA FINAL", DTPFIN}, {"CLIENTE", CBCLIENTE},        {"TIPO DE PAGO", CBTIPOPAGO},
        {"STATUS", CBSTATUS},      {"COBRO", CBUSUARIO},    {"PUNTO VENTA", CBPUNTOVENTA}, {"DOCUMENTO", CBDOCUMENTO},
        {"MONEDA", CBMONEDA},      {"ALMACEN", CBALMACEN},  {"ATENDIÓ", CBATENDIO}};
    // Four fields to a row, captions on even grid rows and widgets on the odd row below. Field 5,
    // COBRO, gets its caption at row 2, column 1 and its list at row 3, column 1.
    for (int i = 0; i < fields.size(); ++i) {
        filters->addWidget(new QLabel(fields[i].first), (i / 4) * 2, i % 4);
        filters->addWidget(fields[i].second, (i / 4) * 2 + 1, i % 4);
    }
    CBCLIENTE->setMinimumWidth(220);
    layout->addLayout(filters);

    auto* actions = new QHBoxLayout;
    BBUSCAR = new QPushButton("BUSCAR");
    BPRINT = new QPushButton("IMPRIMIR");
    BEXPORT = new QPushButton("EXPORTAR");
    BDEVOLUCION = new QPushButton("DEVOLUCIÓN");
    BRUTA = new QPushButton("RUTA SEGUIMIENTO");
    BCANCELADAS = new QPushButton("CANCELACIONES");
    // Shown while the status list stands on CANCELADAS; see the connection at the end of the
    // constructor.
    BCANCELADAS->setVisible(false);
    auto* printing = new QGroupBox("IMPRESION");
    auto* printingLayout = new QHBoxLayout(printing);
    CHTODAS = new QCheckBox("TODAS LAS VENTAS");
    printingLayout->addWidget(CHTODAS);
    for (QWidget* w :
         std::initializer_list<QWidget*>{BBUSCAR, printing, BPRINT, BEXPORT, BDEVOLUCION, BRUTA, BCANCELADAS})
        actions->addWidget(w);
    actions->addStretch();
    layout->addLayout(actions);

    grid_ = new TGridModel(this);
    // TIPO_DOC and TIPO_FAC1 are not columns, but the buttons read them from the model through
    // selected(), so the list query has to keep returning them.
    grid_->setColumns({{"CLIENTE", "CVE", 50, {}},
                       {"NOM_CLI", "NOMBRE DEL CLIENTE", 200, {}},
                       {"ALIAS_CLIENTE", "ALIAS DEL CLIENTE", 100, {}},
                       {"MUNICIPIO", "MUNICIPIO O DELEGACION", 100, {}},
                       {"DESC_ESTATUS", "ESTATUS", 80, {}},
                       {"SERIE", "SERIE VENTA", 50, {}},
                       {"FOLIO", "FOLIO VENTA", 70, {}},
                       {"DOC", "TIPO DE DOCUMENTO", 70, {}},
                       {"FORMAPAGO", "FORMA DE PAGO", 100, {}},
                       {"FECHAPAGO", "FECHA DE PAGO", 130, {}},
                       {"TIPO_ENTREGA_DESC", "TIPO DE ENTREGA", 140, {}},
                       {"ID_RUTA", "RUTA", 50, {}},
                       {"DESC_MON", "MONEDA", 50, {}},
                       {"FECHA", "FECHA VENTA", 130, {}},
                       {"FECHA_VCTO", "FECHA DE VENCIMIENTO", 130, {}},
                       {"IMPORTE", "IMPORTE VENTA", 90, MONEY},
                       {"PAGADO", "ABONO", 90, MONEY},
                       {"SALDO", "SALDO VENTA", 90, MONEY},
                       {"TIPO_P", "TIPO", 70, {}},
                       {"FOLIO_SAL", "FOL. ALMACEN", 80, {}},
                       {"FACTURA", "NUM. FACTURA", 70, {}},
                       {"DESCUENTO", "DESCUENTO $", 80, {}},
                       {"MOT_DESC", "MOTIVO DEL DESCUENTO", 100, {}},
                       {"PUNTO_VENTA", "PUNTO DE VENTA", 100, {}},
                       {"UATENDIO", "ATENDIO", 80, {}},
                       {"USUARIO", "COBRO", 80, {}},
                       {"NOMBRE_AGENTE", "AGENTE", 100, {}},
                       {"CHOFER", "NOMBRE DEL CHOFER", 80, {}},
                       {"FAC_ALM", "ALMACEN QUE FACTURA", 60, {}},
                       {"CLIENTE_TO_FAC", "CLIENTE A FACTURAR", 150, {}},
                       {"ID_TRANS_WEB", "TRANSACCION WEB", 80, {}},
                       {"SEGMENTODESC", "SEGMENTO", 100, {}},
                       {"OBSERVACIONES_INT", "OBSERVACIONES INTERNAS", 150, {}},
                       {"UUID", "FOLIO FISCAL (UUID)", 250, {}},
                       {"FACTURADO_A", "FACTURADO A", 150, {}}});
    DBG = new QTableView;
    TGridModel::setUp(DBG, grid_, false);
    layout->addWidget(DBG, 1);

    auto* totals = new QHBoxLayout;
    totals->addStretch();
    LCARGOS = new QLabel(".00");
    LABONOS = new QLabel(".00");
    LSALDO = new QLabel(".00");
    for (const auto& [caption, label] : {std::pair{"CARGOS:", LCARGOS}, {"ABONOS", LABONOS}, {"SALDO:", LSALDO}}) {
        label->setMinimumWidth(110);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totals->addWidget(new QLabel(caption));
        totals->addWidget(label);
    }
    layout->addLayout(totals);
    resize(1000, 640);

    TDMod& dmod = TDMod::current();
    CONN = dmod.newConnection();
    CONN_SINC = dmod.newConnection();
    // The period starts as today by the server's date, so a wrong workstation clock does not
    // change it.
    const QDate today = TUTILS_DB::SERVER_DATETIME(*CONN).date();
    DTPINI->setDate(today);
    DTPFIN->setDate(today);
    // Reads a yes/no parameter of this screen for the user logged in. The keys starting with DENY_
    // or BLOCK_ take something away when set, hence the negations below.
    const auto userSwitch = [&](const char* key) {
        return TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(*CONN, key, "TFCVENTAS", dmod.LOGIN);
    };
    allowAll_ = userSwitch("ALLOW_ALL_CLIENTES_");
    denyAllV_ = userSwitch("DENY_ALLV_");
    BPRINT->setEnabled(!userSwitch("DENY_PRINT_"));
    CBSTATUS->setEnabled(!userSwitch("BLOCK_STATUS_"));
    DENY_EXPORT = userSwitch("DENY_EXPORT_");
    BEXPORT->setEnabled(!DENY_EXPORT);
    DESGLOSARIMPUESTOS = TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(*CONN, "DESGLOSAR_IMPUESTOS_VENTA", "TFVENTASGRAL");
    // Such a user sees just the sales he attended. His login becomes the sole entry, at index 0,
    // where the other lists keep "all"; filter() and CLASIFICAR() therefore test denyAllV_.
    if (denyAllV_) {
        CBATENDIO->clear();
        CBATENDIO->addItem(dmod.LOGIN);
        CBATENDIO->setEnabled(false);
    }
    // Has to follow the reading of allowAll_, which decides which customers are listed.
    loadCustomers();
    get_catalogo_MONEDA();
    LOAD_ALMACENES();

    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BUSCAR(); }); });
    connect(BEXPORT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { EXPORT_EXCEL(); }); });
    connect(BPRINT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { PRINT(); }); });
    connect(BDEVOLUCION, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { DEVOLUCION(); }); });
    connect(BRUTA, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { RUTA_SEGUIMIENTO(); }); });
    connect(BCANCELADAS, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { CANCELADAS(); }); });
    connect(DBG, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { DOBLE_CLICK(); }); });
    connect(CBSTATUS, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { BCANCELADAS->setVisible(text == "CANCELADAS"); });
}

TFCVENTAS::~TFCVENTAS()
{
    try {
        closeConnections();
    } catch (...) {
    }
}

// Fills the customer list and customers_ side by side. The combo has "all" in front, so entry n
// belongs to customers_[n - 1].
void TFCVENTAS::loadCustomers()
{
    const TDMod& dmod = TDMod::current();
    tclientes customers(*CONN, dmod.LOGIN);
    db::Query q;
    if (allowAll_) {
        customers.GET_ALL_CLI_SIN_FILTER(q, dmod.CIA);
    } else {
        // allowText_ and blockText_ are kept as members because filter() needs them again when no
        // single customer is chosen.
        customers.APPLY_FILTER(allowText_, blockText_);
        // A list that is not whole numbers leaves only "all", whose search then says why.
        try {
            customers.GET_ALL_CLI(q, dmod.CIA);
        } catch (const AppError&) {
            return;
        }
    }
    for (; !q.eof(); q.next()) {
        // The name and the key are added together; skipping one of them for some row would shift
        // every later customer.
        CBCLIENTE->addItem(q.field("ALIAS").asString().trimmed());
        customers_ << q.field("CLAVE").asInt();
    }
}

void TFCVENTAS::get_catalogo_MONEDA()
{
    LIST_MONEDA = TCATALOGOSDAO(*CONN).GET_CATALOGO("ID_MONEDA", "DESCRIPCION", "MONEDA", "ID_MONEDA");
    CBMONEDA->clear();
    CBMONEDA->addItems(LIST_MONEDA.LIST_DATO);
    // addItems selects the first entry of an empty combo, which would limit the search to that
    // currency; -1 leaves it open.
    CBMONEDA->setCurrentIndex(-1);
}

void TFCVENTAS::LOAD_ALMACENES()
{
    // This catalogue has no "all" entry, unlike the combo, so their positions differ by one and
    // filter() looks the warehouse up by name.
    LIST_D_ALMACENES = TCATALOGOSDAO(*CONN).GET_CATALOGO("CLAVE", "DESCRIPCION", "ALMACEN", "DESCRIPCION");
    CBALMACEN->clear();
    CBALMACEN->addItem(ALL_WAREHOUSES);
    CBALMACEN->addItems(LIST_D_ALMACENES.LIST_DATO);
}

// Reads the widgets anew on each call, so exporting and bulk printing follow what the filters say
// at that moment, even if the grid still shows an earlier search.
SalesListFilter TFCVENTAS::filter() const
{
    SalesListFilter f;
    f.cia = TDMod::current().CIA;
    f.from = DTPINI->date();
    f.to = DTPFIN->date();
    f.docKind = CBDOCUMENTO->currentIndex() > 0 ? CBDOCUMENTO->currentIndex() : -1;
    // The key list has the same order as the combo, without an offset.
    if (CBMONEDA->currentIndex() >= 0)
        f.currency = LIST_MONEDA.LIST_CVE.at(CBMONEDA->currentIndex()).trimmed().toInt();
    const QString warehouse = CBALMACEN->currentText().trimmed();
    if (warehouse != ALL_WAREHOUSES)
        f.warehouse = TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(LIST_D_ALMACENES.LIST_DATO, warehouse,
                                                                      "ALMACENES", LIST_D_ALMACENES)
                          .trimmed();
    f.user = chosen(CBUSUARIO);
    f.pointOfSale = chosen(CBPUNTOVENTA);
    // For a restricted user the login sits at index 0, which chosen() would read as "all" and
    // return empty, lifting the restriction.
    f.attendant = denyAllV_ ? CBATENDIO->currentText().trimmed() : chosen(CBATENDIO);
    // Looks up the text and not the current index, since the box is editable and the typed text
    // need not be the selected entry. The match ignores case. Entry 3 gives customers_[2]; 0, the
    // "all" entry, and -1, no match, both leave f.customer unset.
    const int customer = CBCLIENTE->findText(CBCLIENTE->currentText(), Qt::MatchFixedString);
    if (customer > 0) {
        f.customer = customers_.at(customer - 1);
    } else if (!allowAll_) {
        // Without a single customer the user's allowed and blocked lists limit the search. Parsing
        // them here is what reports a malformed list to the user, because loadCustomers() passes
        // over that error.
        f.allowed = tclientes::parseFilter("ALLOW_CLIENTES_", allowText_);
        f.blocked = tclientes::parseFilter("BLOCK_CLIENTES_", blockText_);
    }
    // AMBOS gives -1, CONTADO 0 and CREDITO 1.
    f.paymentKind = CBTIPOPAGO->currentIndex() - 1;
    const int status = CBSTATUS->currentIndex();
    // ACTIVAS gives 0, CANCELADAS 5 and TODAS -1.
    f.status = status == 0 ? 0 : (status == 1 ? 5 : -1);
    return f;
}

void TFCVENTAS::BUSCAR()
{
    // Built first, so a filter that can't be read throws while the former list is still on the
    // grid.
    const SalesListFilter f = filter();
    // Ends the previous transaction, so the list and the totals are read in a new one and not in
    // the one left from the last search.
    TCON_DB::COMMIT(CONN_SINC.get(), false);
    // The grid holds a pointer to list_, which is about to be opened again.
    grid_->releaseQuery();
    CONN_SINC->SET_PROPERTIES(list_);
    SalesList::list(list_, f);
    grid_->setQuery(&list_);
    // As on a grid over a data set, the first document found is the one the buttons act on.
    if (grid_->rowCount() > 0)
        DBG->setCurrentIndex(grid_->index(0, 0));
    // Calculated by a query with the same filter, not by adding up the grid's rows.
    const SalesList::Totals totals = SalesList::totals(*CONN_SINC, f);
    LCARGOS->setText(formatFloat(MONEY, totals.charges));
    LABONOS->setText(formatFloat(MONEY, totals.payments));
    LSALDO->setText(formatFloat(MONEY, totals.balance));
    // The choice lists join every document of the period; they follow once the page shows.
    QTimer::singleShot(0, this, [this, f] {
        if (!CONN_SINC)  // the screen closed before its page showed
            return;
        // The timer's lambda holds its own copy of the filter, so the lists match the search that
        // was made even if a widget has changed since.
        ui::guarded(this, [this, &f] {
            db::Query IBQG;
            CONN_SINC->SET_PROPERTIES(IBQG);
            SalesList::choices(IBQG, f);
            CLASIFICAR(IBQG);
        });
    });
}

// Rebuilds the choice lists from the documents found. A list on which the user has chosen
// something is left as it is, so the choice survives the search; the rest get "all" plus the
// distinct values.
void TFCVENTAS::CLASIFICAR(db::Query& IBQG)
{
    struct Choice {
        QComboBox* box;
        const char* field;
        QString all;
    };
    QList<Choice> lists = {{CBUSUARIO, "USUARIO", ALL_USERS}, {CBPUNTOVENTA, "PUNTO_VENTA", ALL_TILLS}};
    // The restricted user's attendant list stays at his login.
    if (!denyAllV_)
        lists.append({CBATENDIO, "UATENDIO", ALL_ATTENDANTS});
    for (const Choice& c : lists) {
        if (c.box->currentIndex() > 0)
            continue;
        c.box->clear();
        c.box->addItem(c.all);
        // Rewinds for each list, as the same result is walked once per field.
        for (IBQG.first(); !IBQG.eof(); IBQG.next()) {
            const QString value = IBQG.field(c.field).asString().trimmed();
            // Blanks are left out. The comparison covers the whole text and heeds case, so ANA and
            // Ana would be two entries.
            if (!value.isEmpty() && c.box->findText(value, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
                c.box->addItem(value);
        }
        c.box->setCurrentIndex(0);
    }
}

// Queries again with a local query, so the grid and its place in list_ are not disturbed.
void TFCVENTAS::EXPORT_EXCEL()
{
    const SalesListFilter f = filter();
    // Joined without a separator, so PATH_APP has to end with one; otherwise the last folder's
    // name would become part of the file name.
    const QString path = TMANAGER_LIST::FIND_IN_LIST(TDMod::current().PARAMS, "PATH_APP", true) + "ventas.txt";
    db::Query q;
    CONN_SINC->SET_PROPERTIES(q);
    SalesList::list(q, f);
    SalesExport::write(path, f.from, f.to, q);
    ui::info("Exportado", this);
}

// Gives an empty string without a current row, and callers that apply toInt() then get 0.
QString TFCVENTAS::selected(const QString& field) const
{
    const QModelIndex current = DBG->currentIndex();
    return current.isValid() ? grid_->value(current.row(), field).trimmed() : QString();
}

// Prints either the current document with the configured layout or, with CHTODAS ticked, one PDF
// per sale that matches the filters. Both share the datos record and a connection opened for this
// printing.
void TFCVENTAS::PRINT()
{
    TDMod& dmod = TDMod::current();
    std::unique_ptr<TCON_DB> conn = dmod.newConnection();
    TDATA_GEN datos;
    datos.FOL = selected("FOLIO").toInt();
    datos.TIPO_DOC = qint16(selected("TIPO_DOC").toInt());
    datos.SERIE = selected("SERIE");
    datos.ALM = dmod.ALMACEN.GET_ALM();
    datos.CAN_REC = "0";
    datos.CAN_CAM = "0";
    datos.CONN = conn.get();
    datos.VCIA = qint16(dmod.CIA);
    datos.FECHA = TUTILS_DB::SERVER_DATETIME(*conn).toString("dd/MM/yyyy hh:mm:ss");
    datos.PRINT2 = TMANAGER_LIST::FIND_IN_LIST(dmod.PARAMS, "PRINTER2");
    datos.PARAMS_S = &dmod.PARAMS;
    datos.ID_CLI = selected("CLIENTE").toInt();
    // Written to the shared parameters before any layout runs, since the layouts are given those
    // same parameters through PARAMS_S.
    dmod.PARAMS.insert("DESGLOSAR_IMPUESTOS_VENTA", DESGLOSARIMPUESTOS ? "S" : "N");
    if (CHTODAS->isChecked()) {
        TMANAGER_LIST::FIND_IN_LIST(dmod.PARAMS, "PATH_APP", true);
        TMANAGER_LIST::FIND_IN_LIST(dmod.PARAMS, "DIR_CFDI", true);
        const QString folder = TUTILS_DB::GET_PATH_SAVE_CFDI(dmod.PARAMS);
        db::Query rows;
        CONN_SINC->SET_PROPERTIES(rows);
        SalesList::list(rows, filter());
        for (; !rows.eof(); rows.next()) {
            // Sales without a ticket file name are passed over, and so are those whose file
            // exists. Running it again therefore adds the files still absent and leaves the others
            // untouched.
            const QString file = salesprint::rollTicketFile(
                folder, rows.field("TIPO_DOC").asInt(), rows.field("SERIE").asString(), rows.field("FOLIO").asInt());
            if (file.isEmpty() || QFile::exists(file))
                continue;
            // Replaces the document keys taken from the grid's current row; the connection, date,
            // warehouse and company stay the same for the whole run.
            datos.FOL = rows.field("FOLIO").asInt();
            datos.TIPO_DOC = qint16(rows.field("TIPO_DOC").asInt());
            datos.SERIE = rows.field("SERIE").asString().trimmed();
            datos.ID_CLI = rows.field("CLIENTE").asInt();
            TFQR_TICKET_SUPER5 ticket;
            ticket.PRINT_RPT(datos);
            rpt::exportPdf(ticket.QR_NR_GRAL(), file);
        }
    } else {
        const QString layout = TMANAGER_LIST::FIND_IN_LIST(dmod.PARAMS, "REPORT", true);
        // The answer is "OK" or else the message to show. Throwing it skips the commit below, and
        // conn is then released by its unique_ptr.
        const QString answer =
            TLOAD_REPORT().CHOOSE_REPORT(layout, salesprint::printMode(datos.TIPO_DOC, dmod.PARAMS), datos);
        if (answer != "OK")
            throw AppError(answer);
    }
    TCON_DB::COMMIT(conn.get(), true);
}

// The dialog deletes itself on closing, so the pointer must not be used after exec().
void TFCVENTAS::DEVOLUCION()
{
    auto* dialog = new TFDEVOLADMPRINT(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->LOAD_DATA_INI(selected("FOLIO").toInt(), selected("TIPO_DOC").toInt(), selected("SERIE"),
                          grid_->value(DBG->currentIndex().row(), "FECHA"));
    dialog->exec();
}

// The keys of the document go in first, as the route search and refresh depend on them; the screen
// is shown once its data is loaded. Having no parent, it relies on WA_DeleteOnClose to be freed.
void TFCVENTAS::RUTA_SEGUIMIENTO()
{
    auto* screen = new TFRUTASEG;
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->SET_INI_DATA(selected("FOLIO").toInt(), selected("TIPO_DOC").toInt(), selected("SERIE"));
    screen->FIND_RUTAS();
    screen->REFRESH_DATA();
    RouteUi::showModal(screen, this);
}

// Passes on the period now in the date fields and no other filter; the dialog runs its query
// before it appears.
void TFCVENTAS::CANCELADAS()
{
    TFCCANCELACIONTICKETS dialog(this);
    dialog.EXEC_CONSULTA(DTPINI->date(), DTPFIN->date());
    dialog.exec();
}

// The row test keeps an empty series and zero folio from being sent to the detail form.
void TFCVENTAS::DOBLE_CLICK()
{
    if (!DBG->currentIndex().isValid())
        return;
    TDMod::current().INI_FORM_DET(selected("SERIE"), selected("FOLIO").toInt(), selected("TIPO_DOC").toInt(),
                                  selected("TIPO_FAC1").toInt());
}

// Once this has run CONN_SINC is null, which is what the delayed part of BUSCAR() tests for.
void TFCVENTAS::closeEvent(QCloseEvent* event)
{
    Tfwingen2::closeEvent(event);
    ui::guarded(this, [this] { closeConnections(); });
}

// The grid lets go of list_ and the query closes before its connection is committed and destroyed.
// Null connections are passed over, so the destructor can call this again after closeEvent().
void TFCVENTAS::closeConnections()
{
    grid_->releaseQuery();
    list_.close();
    for (std::unique_ptr<TCON_DB>* conn : {&CONN, &CONN_SINC}) {
        if (*conn)
            TCON_DB::COMMIT(conn->get(), true);
        conn->reset();
    }
}
