#include "sales/ui/TFVentaServicios.h"
#include "cfdi/rules/CfdiSaveCheck.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/data/tclientes.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFWidgetFunctions.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TGridModel.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/base/AppError.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include "reports/print/TQRCOT3.h"
#include "sales/data/SalesQueries.h"
#include "sales/rules/SaleLineEntry.h"
#include "sales/ui/GlobalInformationPrompt.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kOnePayment = "Pago en una sola exhibición";
const QString kInstalments = "Pago en parcialidades";
const QString kNoDescription = "NO SE ENCONTRO UNA DESCRIPCION DE EQUIVALENCIA EN CATALOGO DEL SAT";
const QString kNoKey = "NO SE ENCONTRO EL VALOR DE EQUIVALENCIA EN CATALOGO DEL SAT";
const QString kNoValue = "SIN VALOR ENCONTRADO";

TDMod& dataModule() { return TDMod::current(); }

int idOf(const TLIST_DATOS_CVE& list, int index) { return list.LIST_CVE.value(index).trimmed().toInt(); }

}  // namespace

TFVentaServicios::TFVentaServicios(QWidget* parent) : TFVentaServicios("TFVentaServicios", parent)
{
    setWindowTitle("VENTA DE SERVICIOS");
    FormCreate();
}

TFVentaServicios::TFVentaServicios(const QString& className, QWidget* parent) : Tfwingen2(parent), className_(className)
{
    buildLayout();
}

TFVentaServicios::~TFVentaServicios()
{
    try {
        if (conn_)
            TCON_DB::COMMIT(conn_.get(), true);
    } catch (...) {
    }
}

void TFVentaServicios::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;

    auto* customer = new QGroupBox("CLIENTE");
    auto* cf = customerRows_ = new QFormLayout(customer);
    CBCLI = new QComboBox;
    CBCLI->setMinimumWidth(260);
    LRFC = new QLabel;
    LDIR = new QLabel;
    LDIR->setWordWrap(true);
    EDCONTACTO = new QLineEdit;
    EDCONTACTO_CLIENTE = new QLineEdit;
    LCOND_CRED = new QLabel;
    cf->addRow("CLIENTE", CBCLI);
    cf->addRow("RFC", LRFC);
    cf->addRow("DIRECCION", LDIR);
    cf->addRow("CONTACTO", EDCONTACTO);
    cf->addRow("CONTACTO CLIENTE", EDCONTACTO_CLIENTE);
    cf->addRow("DIAS CREDITO", LCOND_CRED);
    top->addWidget(customer, 3);

    // The choices are stacked and the boxes below are as wide as a few characters whatever their
    // entries (a long customer name included), so the screen fits a 1024-pixel display.
    auto* kinds = new QVBoxLayout;
    RGventa = new QGroupBox("TIPO VENTA");
    auto* rv = new QVBoxLayout(RGventa);
    RB_CONTADO = new QRadioButton("CONTADO");
    RB_CREDITO = new QRadioButton("CREDITO");
    rv->addWidget(RB_CONTADO);
    rv->addWidget(RB_CREDITO);
    RGTIPO_IMP = new QGroupBox("TIPO IMPRESION");
    auto* ri = new QVBoxLayout(RGTIPO_IMP);
    RB_FACTURA = new QRadioButton("FACTURA");
    RB_TICKET = new QRadioButton("TICKET");
    ri->addWidget(RB_FACTURA);
    ri->addWidget(RB_TICKET);
    auto* folio = new QHBoxLayout;
    L_TIT_FOLIO = new QLabel;
    LSERIE = new QLabel;
    LFOLIO = new QLabel;
    folio->addWidget(L_TIT_FOLIO);
    folio->addWidget(LSERIE);
    folio->addWidget(LFOLIO);
    folio->addStretch();
    kinds->addWidget(RGventa);
    kinds->addWidget(RGTIPO_IMP);
    kinds->addLayout(folio);
    top->addLayout(kinds, 2);

    auto* payment = new QGroupBox("FORMA DE PAGO");
    auto* pg = new QGridLayout(payment);
    CBTIPO_PAGO = new QComboBox;
    CBBANCO = new QComboBox;
    CB_MONEDA = new QComboBox;
    EDREFERENCIA = new QLineEdit;
    EDMETODO_PAGO = new QLineEdit;
    ST_DESC_SAT = new QLabel;
    ST_DESC_SAT->setWordWrap(true);
    CHB_CAT_SAT = new QCheckBox("CAT - SAT");
    BBAGREGAR = new QPushButton("Agregar");
    CBFORMA_PAGO = new QComboBox;
    CBFORMA_PAGO->addItems({kOnePayment, kInstalments});
    edDesc_cond_pag = new QLineEdit;
    EDNUM_ORDEN = new QLineEdit;
    ED_OBSERV = new QLineEdit;
    pg->addWidget(new QLabel("TIPO PAGO"), 0, 0);
    pg->addWidget(CBTIPO_PAGO, 0, 1);
    pg->addWidget(BBAGREGAR, 0, 2);
    pg->addWidget(new QLabel("BANCO"), 1, 0);
    pg->addWidget(CBBANCO, 1, 1);
    pg->addWidget(CB_MONEDA, 1, 2);
    pg->addWidget(new QLabel("REFERENCIA"), 2, 0);
    pg->addWidget(EDREFERENCIA, 2, 1, 1, 2);
    pg->addWidget(CHB_CAT_SAT, 3, 0);
    pg->addWidget(EDMETODO_PAGO, 3, 1);
    pg->addWidget(ST_DESC_SAT, 3, 2);
    pg->addWidget(CBFORMA_PAGO, 4, 0, 1, 2);
    pg->addWidget(edDesc_cond_pag, 4, 2);
    pg->addWidget(new QLabel("NO. ORDEN"), 5, 0);
    pg->addWidget(EDNUM_ORDEN, 5, 1);
    pg->addWidget(ED_OBSERV, 5, 2);
    top->addWidget(payment, 3);
    for (QComboBox* box : {CBCLI, CBTIPO_PAGO, CBBANCO, CB_MONEDA, CBFORMA_PAGO}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(10);
    }
    layout->addLayout(top);

    auto* bar = new QHBoxLayout;
    BBGENERAR = new QPushButton("GENERAR");
    LORDEN = new QLabel;
    ED_COD_BAR = new QLineEdit;
    ED_COD_BAR->setEnabled(false);
    BBADD = new QPushButton("+");
    BBADD->setEnabled(false);
    BBSAVE = new QPushButton("GUARDAR");
    BBSAVE->setEnabled(false);
    BBPRINT = new QPushButton("IMPRIMIR");
    bar->addWidget(BBGENERAR);
    bar->addWidget(new QLabel("ORDEN SERVICIO"));
    bar->addWidget(LORDEN);
    bar->addWidget(new QLabel("CODIGO"));
    bar->addWidget(ED_COD_BAR);
    bar->addWidget(BBADD);
    bar->addStretch();
    bar->addWidget(BBSAVE);
    bar->addWidget(BBPRINT);
    layout->addLayout(bar);

    model_ = new TGridModel(this);
    model_->setColumns({{"CTRL", "RENGLON", 40, {}},
                        {"PRODUCTO", "CLAVE PRODUCTO", 90, {}},
                        {"DESC_PROD", "DESCRIPCION", 300, {}},
                        {"DESC_UNIDAD", "UNIDAD", 80, {}},
                        {"CANTIDAD", "CANTIDAD VENDIDA", 80, {}},
                        {"PRECIO", "PRECIO UNITARIO", 90, {}},
                        {"TOTALMIVA", "P. C/IVA", 110, "###,###,###.000000"},
                        {"TOTALSINIVA", "IMPORTE S/IVA", 110, "###,###.000000"},
                        {"TOTAL", "IMPORTE", 110, "###,###.000000"}});
    DBG = new QTableView;
    TGridModel::setUp(DBG, model_, false);
    DBG->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                         | QAbstractItemView::AnyKeyPressed);
    model_->setEditable(
        {"PRODUCTO", "DESC_PROD", "CANTIDAD", "PRECIO"},
        [this](TMapString& row, const QString& field, const QString& text) { return postLine(row, field, text); });
    layout->addWidget(DBG, 1);
    LTOT = new QLabel("0.00");
    LTOT->setAlignment(Qt::AlignRight);
    QFont big = LTOT->font();
    big.setPointSize(big.pointSize() + 6);
    LTOT->setFont(big);
    layout->addWidget(LTOT);
}

void TFVentaServicios::FormCreate()
{
    TDMod& dm = dataModule();
    conn_ = dm.newConnection();
    TCATALOGOSDAO catalogs(*conn_);
    paymentTypes_ = ServiceSale::paymentTypes(*conn_);
    for (const TMapString& type : paymentTypes_)
        CBTIPO_PAGO->addItem(type.value("DESC_TIPO_PAGO").trimmed());
    banks_ = catalogs.GET_BANCOS();
    CBBANCO->addItems(banks_.LIST_DATO);
    CBBANCO->setCurrentIndex(-1);  // a payment with no bank chosen keeps bank 0
    currencies_ = catalogs.GET_CATALOGO("ID_MONEDA", "DESCRIPCION", "MONEDA", "ID_MONEDA");
    CB_MONEDA->addItems(currencies_.LIST_DATO);
    CB_MONEDA->setCurrentIndex(-1);
    units_ = catalogs.GET_CATALOGO("CVE_UNIDAD", "DESCRIPCION", "UNIDAD", "CVE_UNIDAD");

    // The series: the credit note's of id 11, else that of setting "SERIE_FOLIO".
    const bool creditNote = className_ == "TFNOTASCRED_SERV";
    const int setting = TMANAGER_LIST::FIND_IN_LIST_TO_INT(dm.PARAMS, "SERIE_FOLIO");
    seriesId_ = creditNote ? 11 : (setting <= 0 ? 1 : setting);
    const QString serie = catalogs.GET_SERIES_BY_ID(seriesId_).trimmed();
    if (serie.isEmpty())
        throw AppError(creditNote ? "Error no se encontro SERIE DE NOTA DE CREDITO DE CFDI=11"
                                  : "Error no se encontro SERIE DE FOLIOS ");
    LSERIE->setText(serie);
    RB_TICKET->setChecked(true);
    RB_CONTADO->setChecked(true);
    LOAD_FOLIO();

    customers_ = tclientes(*conn_, dm.LOGIN).GET_ALL_CLI_TO_LIST_DATOS(dm.CIA);
    CBCLI->addItems(customers_.LIST_DATO);
    CBCLI->setCurrentIndex(int(customers_.LIST_CVE.indexOf("1")));
    SET_DATOS_CLI();
    UPDATE_CONDICIONES_PAGO();

    // The SAT payment method applies from the date-time of parameter "METODOPAGOSAT" on.
    const std::optional<QDateTime> since =
        sysfmt::toDateTime(TPARAMS_DAO::GET_PARAM_TO_STRING(*conn_, "METODOPAGOSAT", "SAT"));
    CHB_CAT_SAT->setChecked(since && TUTILS_DB::SERVER_DATETIME(*conn_) > *since);
    GET_VAL_CAT_SAT();
    TCON_DB::COMMIT(conn_.get(), false);

    const auto on = [this](auto* sender, auto signal, void (TFVentaServicios::*handler)()) {
        connect(sender, signal, this, [this, handler] { ui::guarded(this, [&] { (this->*handler)(); }); });
    };
    on(RB_FACTURA, &QRadioButton::toggled, &TFVentaServicios::LOAD_FOLIO);
    connect(RB_CREDITO, &QRadioButton::toggled, this, [this] {
        CBFORMA_PAGO->setCurrentIndex(-1);
        ui::guarded(this, [this] { UPDATE_CONDICIONES_PAGO(); });
    });
    on(CBCLI, &QComboBox::activated, &TFVentaServicios::SET_DATOS_CLI);
    on(CBTIPO_PAGO, &QComboBox::currentIndexChanged, &TFVentaServicios::GET_VAL_CAT_SAT);
    on(CHB_CAT_SAT, &QCheckBox::toggled, &TFVentaServicios::GET_VAL_CAT_SAT);
    on(BBAGREGAR, &QPushButton::clicked, &TFVentaServicios::AGREGARClick);
    on(BBGENERAR, &QPushButton::clicked, &TFVentaServicios::GENERARClick);
    on(ED_COD_BAR, &QLineEdit::returnPressed, &TFVentaServicios::ED_COD_BARKeyEnter);
    on(BBADD, &QPushButton::clicked, &TFVentaServicios::ADD_LINE);
    on(BBSAVE, &QPushButton::clicked, &TFVentaServicios::GUARDARClick);
    on(BBPRINT, &QPushButton::clicked, &TFVentaServicios::IMPRIMIRClick);
}

void TFVentaServicios::addCustomerRow(const QString& label, QWidget* field) { customerRows_->addRow(label, field); }

void TFVentaServicios::addDocumentRow(const QString& label, QWidget* field)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label));
    row->addWidget(field);
    row->addStretch();
    constexpr int kUnderTheBoxes = 1;
    static_cast<QVBoxLayout*>(layout())->insertLayout(kUnderTheBoxes, row);
}

int TFVentaServicios::chosenCustomer() const { return idOf(customers_, CBCLI->currentIndex()); }

void TFVentaServicios::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] {
        if (conn_)
            TCON_DB::COMMIT(conn_.get(), true);
        conn_.reset();
    });
    Tfwingen2::closeEvent(event);
}

ServiceSale::Document TFVentaServicios::document() const
{
    return ServiceSale::documentOf(className_, RB_FACTURA->isChecked() ? 0 : 1);
}

void TFVentaServicios::LOAD_FOLIO()
{
    const ServiceSale::Document doc = document();
    L_TIT_FOLIO->setText(doc.tipoDoc == 1 ? "FOLIO FACTURA" : doc.tipoDoc == 3 ? "NOTA DE CREDITO" : "FOLIO TICKET");
    LSERIE->setVisible(doc.showSeries);
    LFOLIO->setText(QString::number(ServiceSale::previewFolio(doc, seriesId_, *conn_)));
    TCON_DB::COMMIT(conn_.get(), false);
}

void TFVentaServicios::SET_DATOS_CLI()
{
    const TDMod& dm = dataModule();
    const int customer = idOf(customers_, CBCLI->currentIndex());
    const TListMapString data = TCTAXCOB(*conn_, dm.CIA).GET_DATOS_CLI(dm.CIA, customer);
    TCON_DB::COMMIT(conn_.get(), false);
    const TMapString row = data.value(0);
    LRFC->setText(row.value("RFC").trimmed());
    LDIR->setText(row.value("DIRECCION").trimmed());
    EDCONTACTO->setText(row.value("CONTACTO").trimmed());
    EDCONTACTO_CLIENTE->setText(row.value("CONTACTO_CLIENTE").trimmed());
    LCOND_CRED->setText(row.value("LIM_CRED").trimmed());
    UPDATE_CONDICIONES_PAGO();
}

void TFVentaServicios::UPDATE_CONDICIONES_PAGO()
{
    edDesc_cond_pag->setText(RB_CREDITO->isChecked() ? "CREDITO " + LCOND_CRED->text() + " DIAS" : "CONTADO");
}

void TFVentaServicios::GET_VAL_CAT_SAT()
{
    EDMETODO_PAGO->setReadOnly(CHB_CAT_SAT->isChecked());
    if (!CHB_CAT_SAT->isChecked()) {
        EDMETODO_PAGO->clear();
        ST_DESC_SAT->clear();
        return;
    }
    const TMapString type = paymentTypes_.value(CBTIPO_PAGO->currentIndex());
    const QString key = type.value("ID_TP_SAT").trimmed(), description = type.value("DESC_METODOPAGO_SAT").trimmed();
    EDMETODO_PAGO->setText(key);
    ST_DESC_SAT->setText(description.isEmpty() || key.isEmpty() ? kNoValue : description);
    if (description.isEmpty())
        ui::info(kNoDescription, this);
    else if (key.isEmpty())
        ui::info(kNoKey, this);
}

void TFVentaServicios::AGREGARClick()
{
    const QString reference = EDREFERENCIA->text().trimmed();
    EDMETODO_PAGO->setText(EDMETODO_PAGO->text() + (reference.isEmpty() ? QString() : reference + ",")
                           + CBTIPO_PAGO->currentText());
}

void TFVentaServicios::GENERARClick()
{
    order_ = ServiceSale::newOrder(*conn_);
    TCON_DB::COMMIT(conn_.get(), false);
    LORDEN->setText(QString::number(order_));
    RGventa->setEnabled(false);
    RGTIPO_IMP->setEnabled(false);
    BBPRINT->setEnabled(false);
    ED_COD_BAR->setEnabled(true);
    BBADD->setEnabled(true);
    refreshLines();
}

void TFVentaServicios::refreshLines()
{
    TListMapString rows = ServiceSale::orderLines(order_, dataModule().PARAMS.value("IVA"), *conn_);
    for (TMapString& row : rows)
        row.insert("DESC_UNIDAD",
                   units_.LIST_DATO.value(int(units_.LIST_CVE.indexOf(row.value("CVE_UNIDAD").trimmed()))));
    model_->setRows(rows);
    LTOT->setText(formatFloat("###,###,##0.00", SalesQueries::TOTAL_VENTA_SERV(*conn_, order_)));
    TCON_DB::COMMIT(conn_.get(), false);
}

void TFVentaServicios::ED_COD_BARKeyEnter()
{
    TDMod& dm = dataModule();
    const QString barcode = ED_COD_BAR->text().trimmed();
    std::optional<ServiceSale::Product> product;
    if (barcode.isEmpty()) {
        dm.MATERIA_SEL.CLEAR_MATERIA();
        TFindmaterial search(this);
        search.exec();
        if (dm.MATERIA_SEL.MATERIAL.isEmpty())
            return;
        product = ServiceSale::Product{dm.MATERIA_SEL.MATERIAL, dm.MATERIA_SEL.NOMBRE, dm.MATERIA_SEL.CVE_UNIDAD};
    } else {
        SaleLineEntry::Lookup lookup;
        lookup.cia = dm.CIA;
        lookup.vatRate = dm.PARAMS.value("IVA");
        lookup.warehouse = dm.ALMACEN.GET_ALM();
        const TMATERIA m = SaleLineEntry::findByBarcode(barcode, lookup, *conn_);
        if (!m.MATERIAL.isEmpty())
            product = ServiceSale::Product{m.MATERIAL, m.NOMBRE, m.CVE_UNIDAD};
    }
    dm.MATERIA_SEL.CLEAR_MATERIA();
    ServiceSale::addLine(order_, product, *conn_);
    TCON_DB::COMMIT(conn_.get(), false);
    ED_COD_BAR->clear();
    BBSAVE->setEnabled(true);
    refreshLines();
}

void TFVentaServicios::ADD_LINE()
{
    ServiceSale::addLine(order_, std::nullopt, *conn_);
    TCON_DB::COMMIT(conn_.get(), false);
    BBSAVE->setEnabled(true);
    refreshLines();
}

bool TFVentaServicios::postLine(TMapString& row, const QString& field, const QString& text)
{
    bool posted = false;
    ui::guarded(this, [&] {
        TMapString edited = row;
        edited.insert(field, text);
        ServiceSale::Line line;
        line.ctrl = edited.value("CTRL").toInt();
        line.product = edited.value("PRODUCTO");
        line.description = edited.value("DESC_PROD");
        line.unit = edited.value("CVE_UNIDAD").toInt();
        line.cantidad = TCONVERS_::unformatfloat(edited.value("CANTIDAD"));
        line.precio = TCONVERS_::unformatfloat(edited.value("PRECIO"));
        ServiceSale::postLine(order_, line, dataModule().PARAMS.value("IVA"), *conn_);
        TCON_DB::COMMIT(conn_.get(), false);
        const ServiceSale::LineAmounts a =
            ServiceSale::amounts(line.precio, line.cantidad, dataModule().PARAMS.value("IVA"));
        row.insert("TOTALMIVA", QString::number(a.totalMiva, 'f', 6));
        row.insert("IVA", QString::number(a.iva, 'f', 6));
        row.insert("TOTAL", QString::number(a.total, 'f', 6));
        row.insert("TOTALSINIVA", QString::number(a.totalSinIva, 'f', 6));
        LTOT->setText(formatFloat("###,###,##0.00", SalesQueries::TOTAL_VENTA_SERV(*conn_, order_)));
        TCON_DB::COMMIT(conn_.get(), false);
        posted = true;
    });
    return posted;
}

ServiceSale::Request TFVentaServicios::request() const
{
    const TDMod& dm = dataModule();
    ServiceSale::Request r;
    r.cia = dm.CIA;
    r.className = className_;
    r.document = document();
    r.seriesId = seriesId_;
    r.serie = r.document.showSeries ? LSERIE->text().trimmed() : "0";
    r.order = order_;
    r.customer = TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBCLI, "CLIENTE", customers_).toInt();
    r.creditDays = LCOND_CRED->text().trimmed().toInt();
    r.saleKind = RB_CREDITO->isChecked() ? 1 : 0;
    r.reference = EDREFERENCIA->text().trimmed();
    r.bank = idOf(banks_, CBBANCO->currentIndex());
    r.paymentDescription =
        EDMETODO_PAGO->text().trimmed().isEmpty() ? CBTIPO_PAGO->currentText() : EDMETODO_PAGO->text().trimmed();
    r.pointOfSale = dm.PARAMS.value("CN");
    r.currency = CB_MONEDA->currentIndex() >= 0 ? idOf(currencies_, CB_MONEDA->currentIndex()) : 0;
    r.satPaymentForm = ServiceSale::paymentMethod(CBFORMA_PAGO->currentIndex(), r.saleKind);
    r.warehouse = dm.ALMACEN.GET_ALM();
    r.login = dm.LOGIN;
    r.commission = TMANAGER_LIST::FIND_IN_LIST_TO_FLOAT(dm.PARAMS, "COMISION");
    r.contact = EDCONTACTO->text().trimmed();
    r.customerContact = EDCONTACTO_CLIENTE->text().trimmed();
    r.purchaseOrder = EDNUM_ORDEN->text().trimmed();
    r.conditions = edDesc_cond_pag->text().trimmed();
    r.remarks = ED_OBSERV->text().trimmed();
    r.ivaSetting = dm.PARAMS.value("IVA");
    r.maxLines = TMANAGER_LIST::FIND_IN_LIST_TO_INT(dm.PARAMS, "NUM_PROD");
    r.payment = PAGOS;
    r.version = dm.PARAMS.value("VERSION");
    // The customer's use as it is stored now: one mended on "CLIENTES" after the pick goes too.
    r.usoCfdi = cfdisave::customerUse(r.version, r.cia, r.customer, *conn_);
    return r;
}

void TFVentaServicios::GUARDARClick()
{
    ServiceSale::Request r = request();
    const QString tooMany = ServiceSale::tooManyLines(order_, r.maxLines, *conn_);
    TCON_DB::COMMIT(conn_.get(), false);
    if (!tooMany.isEmpty()) {
        ui::error(tooMany, this);
        return;
    }
    // A credit note names the invoice it credits before anything is asked.
    inTransaction(*conn_, false, [&] { ServiceSale::requireCreditedInvoice(r, *conn_); });
    if (!ui::confirm(ServiceSale::kConfirm, this))
        return;
    const TDMod& dm = dataModule();
    const QDate today = TUTILS_DB::SERVER_DATETIME(*conn_).date();
    TCON_DB::COMMIT(conn_.get(), false);
    if (globalinformation::ask(this, r.document.tipoDoc, r.customer, today, *conn_)) {
        TEXTRADATABEAN global;
        global.periodicidad = dm.FAC_GLOBAL.periodicidad;
        global.meses = dm.FAC_GLOBAL.meses;
        global.anio = dm.FAC_GLOBAL.anio;
        r.globalInformation = global;
    }
    // What the build would refuse of an invoice's or credit note's header and receiver is refused
    // before its folio.
    stored_ = ServiceSale::save(r, {dm.DBZUVA.databaseName, dm.DBZUVA.params}, [](const TVENTAGRAL& v, TCON_DB& c) {
        cfdisave::refuseUnstampable(v, c);
        cfdisave::refuseReceiver(v, c, cfdisave::UseOf::Customer);
        cfdisave::refuseOrderLines(v, c);
    });
    LFOLIO->setText(QString::number(stored_.folio));
    BBSAVE->setEnabled(false);
    BBPRINT->setEnabled(true);
}

void TFVentaServicios::IMPRIMIRClick()
{
    TDMod& dm = dataModule();
    if (BBSAVE->isEnabled() || stored_.folio == 0) {
        // Lines added after a save: the page quotation printout, without data.
        TQRCOT3 quotation;
        rpt::preview(quotation.report());
        return;
    }
    TMapString settings = dm.PARAMS;
    TDATA_GEN d;
    const ServiceSale::Document doc = document();
    d.TIPO_DOC = qint16(doc.tipoDoc);
    d.FOL = stored_.folio;
    d.SERIE = doc.showSeries ? LSERIE->text().trimmed() : "0";
    d.ALM = dm.ALMACEN.GET_ALM();
    d.CAN_REC = d.CAN_CAM = "0";
    d.CONN = conn_.get();
    d.VCIA = qint16(dm.CIA);
    d.FECHA = TUTILS_DB::SERVER_DATETIME(*conn_).toString("dd/MM/yyyy hh:mm:ss");
    d.PRINT2 = settings.value("PRINTER2");
    d.PARAMS_S = &settings;
    const int mode = doc.tipoDoc == 2 && TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(settings, "IMP_TICKET") ? 1 : 0;
    const QString answer = TLOAD_REPORT().CHOOSE_REPORT(TMANAGER_LIST::FIND_IN_LIST(settings, "REPORT", true), mode, d);
    TCON_DB::COMMIT(conn_.get(), false);
    if (answer != "OK")
        ui::info(answer, this);
}
