#include "einvoice_admin/ui/TFFAC_TICKETS.h"
#include "cfdi/rules/CfdiHeaderRefusals.h"
#include "cfdi/rules/CfdiSatRefusals.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/data/TCATALOGOS_SAT.h"
#include "core/data/tclientes.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/TFindClientes.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "einvoice_admin/data/TTICKETSFACDAO.h"
#include "einvoice_admin/rules/TFAC_TICKETS_SERVICES.h"
#include "einvoice_admin/rules/TicketInvoicePreview.h"
#include "einvoice_admin/ui/TFPagosDiferentes.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include "sales/data/SaleLoader.h"
#include "sales/records/TVENTAGRAL.h"
#include "sales/rules/SaleFollowUps.h"
#include "sales/rules/SaleHeaderRules.h"
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kModule = "TFFAC_TICKETS";
const QString kAmount = "###,###,###.00";
const QString kUso = "c_UsoCFDI";
const QString kExportacion = "c_Exportacion";

QList<TGridModel::Column> ticketColumns()
{
    return {{"FECHA", "FECHA TICKET", 130, {}},        {"CLIENTE", "CVE", 50, {}},  {"NOMBRE", "CLIENTE", 200, {}},
            {"ALIAS_CLIENTE", "ALIAS DEL CLIENTE", 110, {}}, {"DOC", "DOCUMENTO", 80, {}}, {"FOLIO", "FOLIO TICKET", 70, {}},
            {"IMPORTE", "IMPORTE TICKET", 90, kAmount},  {"AFACTURAR", "FACTURAR A", 160, {}}};
}

QLineEdit* description(const QString& catalog)
{
    auto* edit = new QLineEdit;
    edit->setObjectName("ED_DESC_" + catalog);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}
}  // namespace

TFFAC_TICKETS::TFFAC_TICKETS(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("FACTURACIÓN DE TICKETS");
    pages = new QTabWidget;
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(pages);

    // Tab "FACTURACIÓN": the invoice's data scrolls above the ticket search.
    auto* invoicingTab = new QWidget;
    auto* tabLayout = new QVBoxLayout(invoicingTab);
    auto* invoicing = new QWidget;
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(invoicing);
    scroll->setMinimumHeight(260);
    tabLayout->addWidget(scroll, 3);
    pages->addTab(invoicingTab, "FACTURACIÓN");
    auto* page = new QVBoxLayout(invoicing);
    auto* top = new QGridLayout;
    page->addLayout(top);
    CBSERIES = new QComboBox;
    LFOL = new QLabel;
    CBCLI = new QComboBox;
    CBCLI->setEditable(true);
    CBCLI->setInsertPolicy(QComboBox::NoInsert);
    CBCLI->setMinimumWidth(200);
    SBFINDCLIENTES = new QPushButton("...");
    CBTIPO_PAGO = new QComboBox;
    ED_IDTP = new QLineEdit;
    ED_IDTP->setReadOnly(true);
    ST_DeScTP = new QLabel;
    cbformaPago = new QComboBox;
    EDID_USOCFDI = new QLineEdit("G03");
    EDID_USOCFDI->setObjectName("EDID_USOCFDI");
    ED_DESC_c_UsoCFDI = description(kUso);
    EDID_USOCFDI->setMaximumWidth(70);
    ED_DESC_c_UsoCFDI->setText("GASTOS EN GENERAL");
    EdExportacion = new QLineEdit("01");
    EdExportacion->setObjectName("EdExportacion");
    ED_DESC_c_Exportacion = description(kExportacion);
    EdExportacion->setMaximumWidth(70);
    ChBdesglosarIEPS = new QCheckBox("DESGLOSAR IEPS");
    EDOBS = new QLineEdit;
    EDOBS->setMaxLength(60);
    EDREF = new QLineEdit;
    EDREF->setVisible(false);
    ST_EXTRADATA = new QPushButton("<<EXTRA DATOS>>");
    ST_EXTRADATA->setFlat(true);
    CHBGLOBAL = new QCheckBox("GLOBAL");
    CHk = new QCheckBox("AGRUPADO");
    EDSERIE_TICKETS = new QLineEdit("0");
    Chblimitdate = new QCheckBox("FECHA LIMITE");
    DTPFECHALIMITE = new QDateEdit(QDate::currentDate());
    DTPFECHALIMITE->setCalendarPopup(true);
    DTPFECHALIMITE->setDisplayFormat("dd/MM/yyyy");

    const auto row = [&](int r, int c, const QString& caption, QWidget* a, QWidget* b = nullptr) {
        top->addWidget(new QLabel(caption), r, c * 3);
        top->addWidget(a, r, c * 3 + 1, 1, b ? 1 : 2);
        if (b)
            top->addWidget(b, r, c * 3 + 2);
    };
    row(0, 0, "SERIE", CBSERIES, LFOL);
    row(1, 0, "CLIENTE", CBCLI, SBFINDCLIENTES);
    row(2, 0, "TIPO PAGO", CBTIPO_PAGO, ED_IDTP);
    top->addWidget(ST_DeScTP, 3, 1, 1, 2);
    row(4, 0, "METODO DE PAGO", cbformaPago);
    row(0, 1, "USO CFDI", EDID_USOCFDI, ED_DESC_c_UsoCFDI);
    row(1, 1, "EXPORTACION", EdExportacion, ED_DESC_c_Exportacion);
    row(2, 1, "OBSERVACIONES", EDOBS);
    row(3, 1, "SERIE TICKETS", EDSERIE_TICKETS, ST_EXTRADATA);
    auto* checks = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{ChBdesglosarIEPS, CHBGLOBAL, CHk, Chblimitdate, DTPFECHALIMITE})
        checks->addWidget(w);
    checks->addStretch();
    top->addLayout(checks, 4, 3, 1, 3);

    auto* middle = new QHBoxLayout;
    page->addLayout(middle);
    pctickets = new QTabWidget;
    pctickets->setMaximumHeight(180);
    auto* range = new QWidget;
    auto* rangeForm = new QFormLayout(range);
    Ed_ticket1 = new QLineEdit;
    Ed_ticket2 = new QLineEdit;
    BCONTINUAR = new QPushButton("CONTINUAR >>");
    rangeForm->addRow("DEL TICKET", Ed_ticket1);
    rangeForm->addRow("AL TICKET", Ed_ticket2);
    rangeForm->addRow(QString(), BCONTINUAR);
    pctickets->addTab(range, "Rango");
    auto* single = new QWidget;
    auto* singleLayout = new QGridLayout(single);
    EdTICKET = new QLineEdit;
    BADDTICKET = new QPushButton(">>");
    LBtickets = new QListWidget;
    singleLayout->addWidget(EdTICKET, 0, 0);
    singleLayout->addWidget(BADDTICKET, 0, 1);
    singleLayout->addWidget(LBtickets, 1, 0, 1, 2);
    pctickets->addTab(single, "Individuales");
    middle->addWidget(pctickets, 1);
    auto* moves = new QVBoxLayout;
    Button1 = new QPushButton(">>");
    Button2 = new QPushButton("<<");
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    moves->addWidget(Button1);
    moves->addWidget(Button2);
    moves->addStretch();
    middle->addLayout(moves);
    auto* totals = new QVBoxLayout;
    LIMPORTE = new QLabel("0.00");
    QFont big = LIMPORTE->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    LIMPORTE->setFont(big);
    BBGEN = new QPushButton("GENERAR ...");
    BBGEN->setEnabled(false);
    BBPRINT = new QPushButton("IMPRIMIR");
    BBPRINT->setEnabled(false);
    totals->addWidget(new QLabel("IMPORTE"));
    totals->addWidget(LIMPORTE);
    totals->addWidget(BBGEN);
    totals->addWidget(BBPRINT);
    totals->addStretch();
    middle->addLayout(totals);

    auto* search = new QHBoxLayout;
    ED_TICKETFINDINI = new QLineEdit;
    ED_TICKETFINDFIN = new QLineEdit;
    BBUSCAR = new QPushButton("BUSCAR");
    search->addWidget(new QLabel("TICKETS DEL"));
    search->addWidget(ED_TICKETFINDINI);
    search->addWidget(new QLabel("AL"));
    search->addWidget(ED_TICKETFINDFIN);
    search->addWidget(BBUSCAR);
    search->addStretch();
    tabLayout->addLayout(search);
    tickets = new TGridModel(this);
    tickets->setColumns(ticketColumns());
    DBGrid1 = new QTableView;
    DBGrid1->setObjectName("DBGrid1");
    TGridModel::setUp(DBGrid1, tickets, false);
    DBGrid1->setSortingEnabled(false);
    tabLayout->addWidget(DBGrid1, 2);

    // Tab "CONSULTA": its search fills the first tab's grid.
    auto* consulta = new QWidget;
    auto* consultaLayout = new QVBoxLayout(consulta);
    auto* consultaSearch = new QHBoxLayout;
    ED_CONSULTAINI = new QLineEdit;
    ED_CONSULTAFIN = new QLineEdit;
    BBUSCAR2 = new QPushButton("BUSCAR");
    BBPRINT2 = new QPushButton("IMPRIMIR");
    BBPRINT2->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{ED_CONSULTAINI, ED_CONSULTAFIN, BBUSCAR2, BBPRINT2})
        consultaSearch->addWidget(w);
    consultaLayout->addLayout(consultaSearch);
    DBGrid2 = new QTableView;
    DBGrid2->setObjectName("DBGrid2");
    consultaLayout->addWidget(DBGrid2, 1);
    pages->addTab(consulta, "CONSULTA");

    const auto slot = [this](auto work) { return [this, work] { ui::guarded(this, [this, work] { (this->*work)(); }); }; };
    connect(BBUSCAR, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] { LOCATE_TIKETS(ED_TICKETFINDINI->text(), ED_TICKETFINDFIN->text(), orderby); });
    });
    connect(BBUSCAR2, &QPushButton::clicked, BBUSCAR, &QPushButton::click);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        ui::guarded(this, [this, section] {
            orderby = tickets->columns().at(section).field;
            LOCATE_TIKETS(ED_TICKETFINDINI->text(), ED_TICKETFINDFIN->text(), orderby);
        });
    });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        ui::guarded(this, [this, index] {
            const TMapString& r = tickets->row(index.row());
            TDMod::current().INI_FORM_DET(r.value("SERIE").trimmed(), r.value("FOLIO").toInt(),
                                          r.value("TIPO_DOC").toInt(), r.value("TIPO_FAC").toInt());
        });
    });
    connect(BCONTINUAR, &QPushButton::clicked, this, slot(&TFFAC_TICKETS::continuarRango));
    connect(BADDTICKET, &QPushButton::clicked, this, slot(&TFFAC_TICKETS::agregarTicket));
    connect(Button1, &QPushButton::clicked, this, slot(&TFFAC_TICKETS::agregarDelGrid));
    connect(Button2, &QPushButton::clicked, this, slot(&TFFAC_TICKETS::quitarTicket));
    connect(BBGEN, &QPushButton::clicked, this, slot(&TFFAC_TICKETS::BBGENClick));
    connect(BBPRINT, &QPushButton::clicked, this, slot(&TFFAC_TICKETS::BBPRINTClick));
    connect(ST_EXTRADATA, &QPushButton::clicked, this, slot(&TFFAC_TICKETS::SHOW_XTRADATA));
    connect(SBFINDCLIENTES, &QPushButton::clicked, this, slot(&TFFAC_TICKETS::SBFINDCLIENTESClick));
    connect(CBSERIES, &QComboBox::currentIndexChanged, this, [this] { ui::guarded(this, [this] { LOAD_FOLIO(0); }); });
    connect(CBTIPO_PAGO, &QComboBox::currentIndexChanged, this, slot(&TFFAC_TICKETS::GET_VAL_CAT_SAT));
    connect(CBCLI, &QComboBox::activated, this, slot(&TFFAC_TICKETS::VALIDATE_CHANGE_CUSTOMER));
    connect(pctickets, &QTabWidget::currentChanged, this, [this](int tab) {
        Button1->setEnabled(tab == 1);
        Button2->setEnabled(tab == 1);
    });
    // The general public's invoice takes its use with its customer, as choosing customer 1 does;
    // ticked while the screen opens, before the SAT catalog is, the use follows at the end of it.
    connect(CHBGLOBAL, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        CBCLI->setCurrentIndex(int(customers_.LIST_CVE.indexOf("1")));
        if (CON_SAT)
            ui::guarded(this, [this] { VALIDATE_CHANGE_CUSTOMER(); });
    });
    connect(CHk, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CHBGLOBAL->setChecked(true);
    });
    // A long customer name reads from its first letter, not from its end.
    connect(CBCLI, &QComboBox::currentIndexChanged, this, [this] { CBCLI->lineEdit()->setCursorPosition(0); });
    CBCLI->installEventFilter(this);
    EDID_USOCFDI->installEventFilter(this);
    EdExportacion->installEventFilter(this);
    FormCreate();
    resize(sizeHint());
}

TFFAC_TICKETS::~TFFAC_TICKETS() { tickets->releaseQuery(); }

void TFFAC_TICKETS::FormCreate()
{
    TDMod& dm = TDMod::current();
    conn_ = dm.newConnection();
    customers_ = tclientes(*conn_, dm.LOGIN).GET_ALL_CLI_TO_LIST_DATOS(dm.CIA);
    CBCLI->addItems(customers_.LIST_DATO);
    // The list is as wide as its longest name, wider than the box when it must.
    CBCLI->view()->setMinimumWidth(CBCLI->view()->sizeHintForColumn(0)
                                   + CBCLI->view()->verticalScrollBar()->sizeHint().width());
    CBCLI->setCurrentIndex(customers_.LIST_DATO.isEmpty() ? -1 : 0);
    CHk->setChecked(dm.PARAMS.value("TICKET_A_FACTURA_RESUMEN") == "S");
    TCATALOGOSDAO catalogs(*conn_);
    series_ = catalogs.GET_SERIES();
    {
        const QSignalBlocker quiet(CBSERIES);
        CBSERIES->addItems(series_.LIST_DATO);
        const int wanted = std::max(1, TMANAGER_LIST::FIND_IN_LIST_TO_INT(dm.PARAMS, "SERIE_FOLIO"));
        CBSERIES->setCurrentIndex(std::max(0, int(series_.LIST_CVE.indexOf(QString::number(wanted)))));
    }
    LOAD_FOLIO(0);
    TCON_DB::COMMIT(conn_.get(), false);
    CON_SAT = std::make_unique<TCON_DB>(TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "DB_SAT", true),
                                        dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1));
    cbformaPago->addItems({"Pago en una sola exhibición", "Pago en parcialidades o diferido"});
    cbformaPago->setCurrentIndex(0);
    paymentTypes_ = catalogs.GET_TIPOS_PAGO();
    {
        const QSignalBlocker quiet(CBTIPO_PAGO);
        CBTIPO_PAGO->addItems(paymentTypes_.LIST_DATO);
        CBTIPO_PAGO->setCurrentIndex(int(paymentTypes_.LIST_CVE.indexOf("0")));
    }
    const std::optional<TListMapString> sat = catalogs.GET_TIPOS_PAGO_TO_LIST();
    if (sat)
        paymentTypesSat_ = *sat;
    else
        ui::info("NO SE CARGO CATALOGO DEL SAT PARA FACTURACION ELECTRONICA ", this);
    CBSERIES->setEnabled(TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(*conn_, "ENABLE_SERIE_FAC_TICKET", kModule));
    ChBdesglosarIEPS->setChecked(TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(*conn_, "GENERA_IEPS_FACTURA", "TFVENTASGRAL"));
    BAN_TIMBRAR_AFTER_SAVE = TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(*conn_, "TIMBRAR_AFTER_SAVE", kModule);
    NUM_MAX_DIAS_X_FAC = TicketDayLimit::read(*conn_, kModule, dm.LOGIN);
    GET_VAL_CAT_SAT();
    orderby = "folio";
    LOAD_CATALOGOS(kExportacion, EdExportacion->text());
    if (CHBGLOBAL->isChecked())
        VALIDATE_CHANGE_CUSTOMER();
}

int TFFAC_TICKETS::selectedCustomer() const
{
    return TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(customers_.LIST_DATO, CBCLI->currentText(), "CLIENTE",
                                                           customers_)
        .trimmed()
        .toInt();
}

TicketDayLimit TFFAC_TICKETS::dayLimit() const
{
    return TicketDayLimit(NUM_MAX_DIAS_X_FAC, QDateTime::currentDateTime());
}

void TFFAC_TICKETS::LOAD_FOLIO(int take)
{
    if (CBSERIES->currentIndex() < 0)
        return;
    const int id = series_.LIST_CVE.value(CBSERIES->currentIndex()).trimmed().toInt();
    const int folio = TUTILS_DB::GET_FOLIO_FAC(id, take, *conn_);
    LFOL->setText(QString::number(take == 0 ? folio + 1 : folio));
}

void TFFAC_TICKETS::LOCATE_TIKETS(const QString& ini, const QString& fin, const QString& order)
{
    TDMod& dm = TDMod::current();
    tickets->releaseQuery();
    TTICKETSFACDAO::LOCATE_TIKETS(rows_, *conn_, dm.CIA, dm.ALMACEN.GET_ALM(), ini.trimmed().toInt(),
                                  fin.trimmed().toInt(), order);
    tickets->setQuery(&rows_);
}

bool TFFAC_TICKETS::VALIDAR_MAXIMO_DIAS_PARA_FACTURAR(const QString&, int folio)
{
    return dayLimit().passes(TDMod::current().CIA, folio, *conn_);
}

TicketInvoiceOrder TFFAC_TICKETS::order() const
{
    TDMod& dm = TDMod::current();
    TicketInvoiceOrder o;
    o.cia = dm.CIA;
    o.almacen = dm.ALMACEN.GET_ALM();
    o.login = dm.LOGIN;
    o.puntoVenta = dm.PARAMS.value("CN");
    o.usoCfdi = EDID_USOCFDI->text().trimmed();
    o.serieId = series_.LIST_CVE.value(CBSERIES->currentIndex(), "1").trimmed().toInt();
    o.serie = CBSERIES->currentText().trimmed();
    o.descTipoPago = ED_IDTP->text().isEmpty() ? CBTIPO_PAGO->currentText() : ED_IDTP->text();
    o.creditTypeListed = paymentTypes_.LIST_CVE.contains(SaleHeaderRules::kCreditPaymentType);
    o.referencia = EDREF->text();
    o.observaciones = EDOBS->text();
    o.serieTickets = EDSERIE_TICKETS->text().trimmed();
    o.metodoPago = cbformaPago->currentIndex();
    o.global = CHBGLOBAL->isChecked();
    o.agrupado = CHk->isChecked();
    o.desglosarIeps = ChBdesglosarIEPS->isChecked();
    o.conFechaLimite = Chblimitdate->isChecked();
    o.fechaLimite = DTPFECHALIMITE->date();
    o.seleccion.typeSelec = pctickets->currentIndex() == 0 ? selec_rango : selec_list;
    o.seleccion.TICK_INI = Ed_ticket1->text().trimmed().toInt();
    o.seleccion.TICK_FIN = Ed_ticket2->text().trimmed().toInt();
    for (int i = 0; i < LBtickets->count(); ++i)
        o.seleccion.LISTA_S << LBtickets->item(i)->text();
    o.exportacion = EdExportacion->text().trimmed();
    o.valoresGlobales = dm.FAC_GLOBAL;
    o.versionCfdi = dm.PARAMS.value("VERSION_CFDI");
    return o;
}

void TFFAC_TICKETS::validarDosPagosEnTicket(const QList<int>& folios)
{
    QList<TDocBean> docs;
    for (int folio : folios)
        docs << TDocBean{2, folio, "0", TDMod::current().ALMACEN.GET_ALM()};
    TFPagosDiferentes::validarDosPagosEnTicket(docs, *conn_, this);
}

void TFFAC_TICKETS::UPDATE_IMPORTETOTAL()
{
    const TicketInvoiceSave::Total t = TicketInvoiceSave::runningTotal(order(), dayLimit(), *conn_);
    if (!t.excluded.isEmpty())
        ui::info("TICKETS NO INCLUIDOS:" + t.excluded, this);
    if (!t.overLimit.isEmpty())
        ui::info(TicketDayLimit::kLeftOut + t.overLimit, this);
    validarDosPagosEnTicket(t.folios);
    LIMPORTE->setText(formatFloat(kAmount, t.importe));
    BBGEN->setEnabled(true);
    // The tickets of the next invoice: the box shows again the folio it will take, no longer the
    // one the last save took.
    LOAD_FOLIO(0);
}

void TFFAC_TICKETS::continuarRango()
{
    UPDATE_IMPORTETOTAL();
}

void TFFAC_TICKETS::agregarTicket()
{
    const QString typed = EdTICKET->text().trimmed();
    if (typed.isEmpty())
        return;
    const int folio = typed.toInt();
    if (!VALIDAR_MAXIMO_DIAS_PARA_FACTURAR("0", folio))
        return ui::info(dayLimit().exceeded(), this);
    const TVENTAGRAL ticket = SaleLoader::LOAD_VENTA_GRAL("0", folio, 2, TDMod::current().CIA, *conn_);
    if (ticket.VSTATUS != 0 || !ticket.VFACTURA.trimmed().isEmpty())
        return ui::info("TICKET CANCELADO O CON FACTURA ASIGNADA ", this);
    const QString withoutMoney = TFAC_TICKETS_SERVICES::ticketWithoutMoney(folio, ticket.vtotal);
    if (!withoutMoney.isEmpty())
        return ui::info(withoutMoney, this);
    LBtickets->addItem(QString::number(folio));
    UPDATE_IMPORTETOTAL();
}

void TFFAC_TICKETS::agregarDelGrid()
{
    const int row = DBGrid1->currentIndex().row();
    if (row < 0)
        return;
    const int folio = tickets->value(row, "FOLIO").toInt();
    if (!VALIDAR_MAXIMO_DIAS_PARA_FACTURAR("0", folio))
        return ui::info("Excede el límite de días para facturar ...", this);
    const QString withoutMoney =
        TFAC_TICKETS_SERVICES::ticketWithoutMoney(folio, tickets->value(row, "IMPORTE").toDouble());
    if (!withoutMoney.isEmpty())
        return ui::info(withoutMoney, this);
    LBtickets->addItem(QString::number(folio));
    UPDATE_IMPORTETOTAL();
}

void TFFAC_TICKETS::quitarTicket()
{
    delete LBtickets->takeItem(LBtickets->currentRow());
    UPDATE_IMPORTETOTAL();
}

void TFFAC_TICKETS::VALIDATE_CHANGE_CUSTOMER()
{
    const int customer = selectedCustomer();
    const QString publicUse = cfdirefusal::generalPublicUse(TDMod::current().PARAMS.value("VERSION_CFDI"));
    if (customer == 1) {
        EDID_USOCFDI->setText(publicUse);
    } else {
        const TListMapString data = tclientes(*conn_, TDMod::current().LOGIN).GET_DATOS_CLI(TDMod::current().CIA,
                                                                                            customer);
        const QString uso = data.isEmpty() ? QString() : data.first().value("USO_CFDI_DEFAULT").trimmed();
        if (!uso.isEmpty())
            EDID_USOCFDI->setText(uso);
        else if (EDID_USOCFDI->text() == publicUse)
            EDID_USOCFDI->setText("G03");
    }
    LOAD_CATALOGOS(kUso, EDID_USOCFDI->text());
}

void TFFAC_TICKETS::SBFINDCLIENTESClick()
{
    TFindClientes search(*conn_, this);
    search.exec();
    if (search.CLAVE_SEL <= 0)
        return;
    const int index = int(customers_.LIST_CVE.indexOf(QString::number(search.CLAVE_SEL)));
    if (index < 0)
        return ui::info("CLIENTE NO ENCONTRADO ...", this);
    CBCLI->setCurrentIndex(index);
}

void TFFAC_TICKETS::LOAD_CATALOGOS(const QString& catalog, const QString& value)
{
    controls_.showDescription("ED_DESC_" + catalog, TCATALOGOS_SAT::getDatafromID(catalog, value, {}, *CON_SAT));
}

void TFFAC_TICKETS::GET_VAL_CAT_SAT()
{
    if (CBTIPO_PAGO->currentIndex() < 0)
        return;
    QString id, desc;
    TCATALOGOSDAO::GET_VAT_CAT_SAT_FROM_LIST_AND_ID_SYS(
        qint16(paymentTypes_.LIST_CVE.value(CBTIPO_PAGO->currentIndex()).trimmed().toInt()), id, desc,
        paymentTypesSat_);
    if (id == "NE" || id == "VNF") {
        ui::info(id == "NE" ? "NO SE ENCONTRO UN REGISTRO DE EQUIVALENCIA EN CATALOGO DEL SAT"
                            : "NO SE ENCONTRO EL VALOR DE EQUIVALENCIA EN CATALOGO DEL SAT",
                 this);
        id.clear();
        desc = "SIN VALOR ENCONTRADO";
    }
    ED_IDTP->setText(id);
    ST_DeScTP->setText(desc);
}

void TFFAC_TICKETS::SHOW_XTRADATA()
{
    std::unique_ptr<QWidget> dialog(TFormRegistry::create("TFFAC_ELEC_EXTRADATA", this));
    if (auto* modal = qobject_cast<QDialog*>(dialog.get()))
        modal->exec();
}

void TFFAC_TICKETS::BBGENClick()
{
    TDMod& dm = TDMod::current();
    const int customer = selectedCustomer();
    if (customer == 1)
        SHOW_XTRADATA();
    const TicketDayLimit limit = dayLimit();
    if (pctickets->currentIndex() == 1 && LBtickets->count() == 0)
        throw AppError("Error NO EXISTEN TICKETS A FACTURAR ...");
    if (pctickets->currentIndex() == 0) {
        bool first = false, last = false;
        const int from = Ed_ticket1->text().trimmed().toInt(&first);
        Ed_ticket2->text().trimmed().toInt(&last);
        if (!first || !last)
            throw AppError("Error EN DATOS DE RANGO DE LOS TICKETS VERIFICAR ...");
        if (!limit.passes(dm.CIA, from, *conn_))
            throw AppError(limit.exceeded());
    }
    if (CBCLI->currentText().isEmpty())
        throw AppError("Error: Debes elegir un cliente");
    if (CBSERIES->currentIndex() < 0)
        throw AppError("No existe SERIE seleccionado");
    if (!ui::confirm("¿Estas seguro de guardar la factura con estos datos?", this))
        return;
    try {
        TicketInvoiceOrder o = order();
        o.cliente = customer;
        if (o.puntoVenta.isEmpty())
            throw AppError("NO SE ENCONTRO PARAMETRO DEL SISTEMA:CN");
        o.tipoPago = TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(paymentTypes_.LIST_DATO, CBTIPO_PAGO->currentText(),
                                                                     "TIPO PAGO", paymentTypes_)
                         .trimmed()
                         .toInt();
        std::unique_ptr<TCON_DB> saveConn = dm.newConnection();
        TicketInvoiceSave saving(*conn_, limit, [this](const QString& m) { ui::info(m, this); },
                                 [this](int folio) { LFOL->setText(QString::number(folio)); });
        const int folio = saving.save(o, *saveConn);
        if (BAN_TIMBRAR_AFTER_SAVE) {
            CfdiMonitorJob job;
            job.cia = dm.CIA;
            job.tipoDoc = 1;
            job.folio = folio;
            job.cliente = customer;
            job.folSal = -1;
            job.serie = o.serie;
            if (const auto switches = TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(*saveConn, "FAC_ELEC_PROC"))
                for (auto it = switches->cbegin(); it != switches->cend(); ++it)
                    job.switches.append({it.key(), it.value()});
            SaleFollowUps::runMonitor(*saveConn, job);
        }
        ui::info("Proceso terminado ", this);
        TCON_DB::COMMIT(saveConn.get(), true);
        TCON_DB::COMMIT(conn_.get(), false);
        saved_ = {o.serie, folio};
        BBPRINT->setEnabled(true);
        LBtickets->clear();
        LIMPORTE->setText("0.00");
        dm.FAC_GLOBAL.clear();
    } catch (const std::exception& e) {
        ui::error(e, this, "Se ha generado un error los datos no han sido guardados. ");
    }
}

void TFFAC_TICKETS::BBPRINTClick()
{
    TDMod& dm = TDMod::current();
    TMapString settings = dm.PARAMS;
    std::unique_ptr<TCON_DB> print = dm.newConnection();
    TDATA_GEN d = TicketInvoicePreview::record(saved_.first, saved_.second, dm.CIA, dm.ALMACEN.GET_ALM(), settings,
                                               *print);
    const QString answer = TLOAD_REPORT().CHOOSE_REPORT(TMANAGER_LIST::FIND_IN_LIST(settings, "REPORT", true), 0, d);
    TCON_DB::COMMIT(print.get(), true);
    if (answer != "OK")
        ui::info(answer, this);
}

bool TFFAC_TICKETS::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CBCLI && event->type() == QEvent::FocusOut)
        ui::guarded(this, [this] { VALIDATE_CHANGE_CUSTOMER(); });
    for (auto [edit, catalog] : {std::pair{EDID_USOCFDI, kUso}, std::pair{EdExportacion, kExportacion}}) {
        if (watched != edit)
            continue;
        if (event->type() == QEvent::FocusOut)
            ui::guarded(this, [&] { LOAD_CATALOGOS(catalog, edit->text()); });
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ui::guarded(this, [&] {
                    // Only the uses of the version in force.
                    const QStringList keys = edit == EDID_USOCFDI
                                                 ? cfdiheader::usesOf(TDMod::current().PARAMS.value("VERSION_CFDI"))
                                                 : QStringList();
                    if (const auto choice = TFPARAM_SAT::pick(this, catalog, {}, keys);
                        choice && !choice->id.isEmpty()) {
                        edit->setText(choice->id);
                        LOAD_CATALOGOS(catalog, choice->id);
                    }
                });
                return true;
            }
        }
    }
    return Tfwingen2::eventFilter(watched, event);
}

void TFFAC_TICKETS::closeEvent(QCloseEvent* event)
{
    tickets->releaseQuery();
    rows_.close();
    for (std::unique_ptr<TCON_DB>* conn : {&conn_, &CON_SAT})
        ui::guarded(this, [conn] { TCON_DB::COMMIT(conn->get(), true); });
    Tfwingen2::closeEvent(event);
}
