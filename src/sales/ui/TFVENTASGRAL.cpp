/*
 * Runs a till's sale screen from header and customer to line entry, totals, save and print.
 * buildLayout creates the widgets; FormCreate opens the connections, reads settings, fills the
 * lists and connects the handlers last. GENERAR_VENTA opens a sale on an exit folio, barcodeEnter
 * and the other entries add lines, and ACTULIZAR_VENTAS reads lines and totals again after a
 * change. BBSAVEClick gathers the header into gathered, which IMPRIMIR reads. The chosen product
 * and the change given travel through the shared TDMod, while flags holds what the open sale
 * allows.
 */
#include "sales/ui/TFVENTASGRAL.h"
#include "cfdi/rules/CfdiSatRefusals.h"
#include "cfdi/rules/CfdiSaveCheck.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/data/TCFDI3_3_CAT.h"
#include "core/data/TCiaDao.h"
#include "core/data/TprodDao.h"
#include "core/data/tclientes.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFCLIENTES2.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/TFindClientes.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TFlogin.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/ui/RouteUi.h"
#include "inventory/ui/TFROMANEOADM.h"
#include "platform/db/EngineErrors.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/TCLIEXDESCDAO.h"
#include "sales/records/TITEM_DET_BEAN.h"
#include "sales/rules/CashCutWarning.h"
#include "sales/rules/SaleExitFolio.h"
#include "sales/rules/SaleHeaderRules.h"
#include "sales/rules/SaleLineEntry.h"
#include "sales/rules/SaleTillPermission.h"
#include "sales/rules/TVENTAD.h"
#include "sales/ui/ElidedLabel.h"
#include "sales/ui/GlobalInformationPrompt.h"
#include "sales/ui/SalePrint.h"
#include "sales/ui/TFALLOWDELPROD.h"
#include "sales/ui/TFCAJACHICA.h"
#include "sales/ui/TFCALC.h"
#include "sales/ui/TFCPREVENTA.h"
#include "sales/ui/TFDET_ITEM.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <array>

namespace {

// Throws instead of handing back null, so callers use the reference without a test. closeEvent
// asks TDMod::instance() itself because closing must work without a data module.
TDMod& dataModule()
{
    if (!TDMod::instance())
        throw AppError("No hay modulo de datos");
    return *TDMod::instance();
}

// The buttons are created in the order of the captions and become children of the box through its
// layout. checkedIndex and focusGroup depend on both: they find the buttons among the children and
// use their order.
QGroupBox* radioGroup(const QString& title, const QStringList& captions, QList<QRadioButton*>& buttons)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QHBoxLayout(box);
    for (const QString& caption : captions) {
        buttons << new QRadioButton(caption);
        layout->addWidget(buttons.last());
    }
    return box;
}

// Gives the position of the checked button, or -1 when none is checked. For RGTIPO_IMP that is 0
// for FACTURA and 1 for TICKET; for RGventa 0 for CONTADO and 1 for CREDITO.
int checkedIndex(const QGroupBox* box)
{
    const QList<QRadioButton*> buttons = box->findChildren<QRadioButton*>();
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked())
            return i;
    return -1;
}

// With no button checked the first one takes the focus, so the shortcut still leads into the
// group.
void focusGroup(QGroupBox* box)
{
    const QList<QRadioButton*> buttons = box->findChildren<QRadioButton*>();
    for (QRadioButton* b : buttons)
        if (b->isChecked())
            return b->setFocus();
    if (!buttons.isEmpty())
        buttons.first()->setFocus();
}

// A combo box that gives up width to its neighbours: a text too long for it is cut, and read whole
// in its tooltip.
void letShrink(QComboBox* box)
{
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
    QObject::connect(box, &QComboBox::currentTextChanged, box, &QWidget::setToolTip);
}

QLabel* boldLabel(const QString& text)
{
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

// Only widgets are made here. FormCreate needs the data module and the database and is called
// separately, once the object of the concrete screen exists.
TFVENTASGRAL::TFVENTASGRAL(const QString& className, QWidget* parent) : Tfwingen2(parent), className_(className)
{
    setObjectName(className);
    setProperty("formClass", className);
    setWindowTitle("VENTAS");
    buildLayout();
    // Must follow buildLayout, since findChildren returns the widgets that exist at this moment.
    // Among them is the line edit inside CBCLI, which eventFilter compares against; a widget
    // created later gets no filter from here.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

TFVENTASGRAL::~TFVENTASGRAL() = default;

// No data is read and no handler is connected yet, so the first checks and texts set below start
// no work. Values that depend on settings are put on the controls later by applySettings.
void TFVENTASGRAL::buildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll, 1);
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* main = new QVBoxLayout(page);

    // Folio, sale kind and print kind.
    auto* top = new QHBoxLayout;
    EDFOLSAL = new QLineEdit;
    EDFOLSAL->setMaximumWidth(90);
    CHBCOPIA = new QCheckBox("HACER COPIA");
    BBGENERAR = new QPushButton("GENERAR (F6)");
    QList<QRadioButton*> kinds, prints, prices;
    // The order of the captions is part of the logic: checkedIndex turns it into the numbers that
    // the document kind, the pre-sale and the line prices are worked out from. Reordering them
    // changes what is stored.
    RGventa = radioGroup("TIPO VENTA", {"CONTADO", "CREDITO"}, kinds);
    RB_CONTADO = kinds[0];
    RB_CREDITO = kinds[1];
    RGTIPO_IMP = radioGroup("TIPO IMPRESION", {"FACTURA", "TICKET"}, prints);
    RB_FACTURA = prints[0];
    RB_TICKET = prints[1];
    L_TIT_FOLIO = boldLabel("FOLIO");
    LFOLIO = boldLabel("");
    LSERIE = new QLabel;
    CBSERIES = new QComboBox;
    top->addWidget(new QLabel("FOLIO SALIDA"));
    top->addWidget(EDFOLSAL);
    top->addWidget(CHBCOPIA);
    top->addWidget(BBGENERAR);
    top->addWidget(RGventa);
    top->addWidget(RGTIPO_IMP);
    Panel7 = new QWidget;
    auto* folioPanel = new QHBoxLayout(Panel7);
    folioPanel->setContentsMargins(0, 0, 0, 0);
    auto* folio = new QVBoxLayout;
    folio->addWidget(L_TIT_FOLIO);
    auto* folioLine = new QHBoxLayout;
    folioLine->addWidget(LSERIE);
    folioLine->addWidget(LFOLIO);
    folio->addLayout(folioLine);
    folioPanel->addLayout(folio);
    folioPanel->addWidget(CBSERIES);
    top->addWidget(Panel7);
    top->addStretch();
    main->addLayout(top);

    // Customer.
    auto* cust = new QHBoxLayout;
    CBCLI = new QComboBox;
    CBCLI->setEditable(true);
    // Typed text must not become an item of the combo: its positions have to stay equal to those
    // in customers_, from which keys are read by index.
    CBCLI->setInsertPolicy(QComboBox::NoInsert);
    CBCLI->setMinimumWidth(300);
    BBCLI = new QPushButton("...");
    SBFINDCLIENTES = new QPushButton("BUSCAR");
    CBCLIDESCU = new QComboBox;
    CBCLIDESCU->setMinimumWidth(200);
    cust->addWidget(new QLabel("CLIENTE"));
    cust->addWidget(CBCLI, 1);
    cust->addWidget(BBCLI);
    cust->addWidget(SBFINDCLIENTES);
    cust->addWidget(CBCLIDESCU);
    main->addLayout(cust);

    // General parameters.
    CPTop = new TCategoryPanel("PARAMETROS GENERALES");
    auto* general = new QGridLayout(CPTop->body());
    RGPRECIOS = radioGroup("PRECIOS", {"PRECIO 1", "PRECIO 2", "PRECIO 3"}, prices);
    prices[0]->setChecked(true);
    CHBPROMO = new QCheckBox("APLICAR PROMO");
    CB_ALMACENES = new QComboBox;
    CBTIPOENTREGA = new QComboBox;
    CBTIPOENTREGA->addItems({"ENTREGA EN SUCURSAL", "ENTREGA A DOMICILIO"});
    CHB_FAC_DESC = new QCheckBox("FACTURA CON DESCUENTOS");
    CHB_DESGLOSAR_IVA = new QCheckBox("DESGLOSAR IVA COTIZACION");
    CHB_TICEKT_COT = new QCheckBox("FORMATO TICKET COTIZACION");
    CHBDESG_IVA_TICKETS = new QCheckBox("DESGLOSAR IVA EN TICKETS");
    ChBdesglosarIEPS = new QCheckBox("DESGLOSAR IEPS");
    CHB_ETIQ = new QCheckBox("IMPRIMIR ETIQUETAS DETALLE");
    CHB_CFDI_TICKET = new QCheckBox("IMPRIMIR CFDI TICKET");
    CHB_LPAG = new QCheckBox("LEYENDA PAGARE");
    CHB_LPAG->setChecked(true);
    CHB_COT = new QCheckBox("COTIZACION");
    general->addWidget(RGPRECIOS, 0, 0, 2, 1);
    general->addWidget(CHBPROMO, 0, 1);
    general->addWidget(new QLabel("ALMACEN"), 0, 2);
    general->addWidget(CB_ALMACENES, 0, 3);
    general->addWidget(CBTIPOENTREGA, 1, 3);
    const QList<QCheckBox*> checks{CHB_FAC_DESC,        CHB_DESGLOSAR_IVA, CHB_TICEKT_COT,
                                   CHBDESG_IVA_TICKETS, ChBdesglosarIEPS,  CHB_ETIQ,
                                   CHB_CFDI_TICKET,     CHB_LPAG,          CHB_COT};
    // The nine boxes fill rows 2 to 4, three to a row, below the two rows already used. Box 4, for
    // example, goes to row 2 + 4 / 3 = 3 and column 4 % 3 = 1.
    for (int i = 0; i < checks.size(); ++i)
        general->addWidget(checks[i], 2 + i / 3, i % 3);
    main->addWidget(CPTop);

    // Customer data, invoice data, remarks, discounts.
    auto* panels = new QHBoxLayout;
    CPDATOS_CLI = new TCategoryPanel("DATOS CLIENTE");
    auto* cli = new QFormLayout(CPDATOS_CLI->body());
    LDIR = new QLabel;
    LDIR->setWordWrap(true);
    LRFC = new QLabel;
    LCOND_CRED = new QLabel;
    LLIMCRED = new QLabel;
    EDNUM_ORDEN = new QLineEdit;
    EDCONTACTO_CLIENTE = new QLineEdit;
    EDTELEFONO = new QLineEdit;
    cli->addRow("DIRECCION", LDIR);
    cli->addRow("RFC", LRFC);
    cli->addRow("CON-CRED", LCOND_CRED);
    cli->addRow("LIMITE CREDITO", LLIMCRED);
    cli->addRow("ORDEN COMPRA", EDNUM_ORDEN);
    cli->addRow("CONTACTO", EDCONTACTO_CLIENTE);
    cli->addRow("TELEFONO", EDTELEFONO);
    panels->addWidget(CPDATOS_CLI, 2);

    CPDATOS_FP = new TCategoryPanel("DATOS FACTURA");
    auto* fp = new QGridLayout(CPDATOS_FP->body());
    cbformaPago = new QComboBox;
    cbformaPago->addItems({"Pago en una sola exhibición", "Pago en parcialidades o diferido"});
    edDesc_cond_pag = new QLineEdit;
    edDesc_cond_pag->setMaxLength(60);
    CBTIPO_PAGO = new QComboBox;
    EDTP = new QLineEdit;
    EDTP->setMaximumWidth(50);
    ST_DeScTP = new ElidedLabel;
    CHB_CAT_SAT = new QCheckBox("CAT - SAT");
    CBBANCO = new QComboBox(CPDATOS_FP->body());  // kept hidden, out of the layout
    CBBANCO->setVisible(false);
    EDID_USOCFDI = new QLineEdit(SaleHeaderRules::kUsoCfdiPorDefinir);
    EDID_USOCFDI->setMaximumWidth(60);
    LDESC_USOCFDI = new ElidedLabel;
    CB_MONEDA = new QComboBox;
    EDTCAMBIO = new QLineEdit;
    EDTCAMBIO->setMaximumWidth(80);
    EDRELCFDI = new QLineEdit;
    EDRELCFDI->setMaximumWidth(60);
    for (QComboBox* box : {cbformaPago, CBTIPO_PAGO, CB_MONEDA})
        letShrink(box);
    ST_DESC_REL_CFDI = new ElidedLabel;
    EdExportacion = new QLineEdit("01");
    EdExportacion->setMaximumWidth(60);
    ED_DESC_c_Exportacion = new QLineEdit;
    ED_DESC_c_Exportacion->setReadOnly(true);
    // The row number moves on with the last widget of a row, through the r++ in its argument; a
    // widget added after that one lands on the next row.
    int r = 0;
    fp->addWidget(new QLabel("METODO PAGO"), r, 0);
    fp->addWidget(cbformaPago, r++, 1, 1, 2);
    fp->addWidget(new QLabel("CONDICIONES"), r, 0);
    fp->addWidget(edDesc_cond_pag, r++, 1, 1, 2);
    fp->addWidget(new QLabel("TIPO PAGO"), r, 0);
    fp->addWidget(CBTIPO_PAGO, r, 1);
    fp->addWidget(CHB_CAT_SAT, r++, 2);
    fp->addWidget(EDTP, r, 1);
    fp->addWidget(ST_DeScTP, r++, 2);
    fp->addWidget(new QLabel("USO CFDI"), r, 0);
    fp->addWidget(EDID_USOCFDI, r, 1);
    fp->addWidget(LDESC_USOCFDI, r++, 2);
    fp->addWidget(new QLabel("MONEDA"), r, 0);
    fp->addWidget(CB_MONEDA, r, 1);
    fp->addWidget(EDTCAMBIO, r++, 2);
    fp->addWidget(new QLabel("RELACION CFDI"), r, 0);
    fp->addWidget(EDRELCFDI, r, 1);
    fp->addWidget(ST_DESC_REL_CFDI, r++, 2);
    fp->addWidget(new QLabel("EXPORTACION"), r, 0);
    fp->addWidget(EdExportacion, r, 1);
    fp->addWidget(ED_DESC_c_Exportacion, r++, 2);
    fp->setColumnStretch(1, 1);
    fp->setColumnStretch(2, 1);
    panels->addWidget(CPDATOS_FP, 3);

    auto* right = new QVBoxLayout;
    CPOBS = new TCategoryPanel("OBSERVACIONES");
    auto* obs = new QVBoxLayout(CPOBS->body());
    ED_OBSERV = new QLineEdit;
    ED_OBSERV->setMaxLength(120);
    obs->addWidget(ED_OBSERV);
    right->addWidget(CPOBS);
    DESCUENTOS = new TCategoryPanel("DESCUENTOS");
    right->addWidget(DESCUENTOS);
    auto* links = new QGridLayout;
    Label5 = new QPushButton("Complementos");
    StaticText13 = new QPushButton("<<MOSTRAR RELACION DE DOCUMENTOS>>");
    ST_EXTRADATA = new QPushButton("<<EXTRA DATOS>>");
    Button1 = new QPushButton("COMERCIO EXTERIOR");
    F = new QPushButton("ROMANEO");
    // Two to a row, the widest alone on its row, so the column stays narrow.
    links->addWidget(Label5, 0, 0);
    links->addWidget(ST_EXTRADATA, 0, 1);
    links->addWidget(Button1, 1, 0);
    links->addWidget(F, 1, 1);
    links->addWidget(StaticText13, 2, 0, 1, 2);
    right->addLayout(links);
    right->addStretch();
    panels->addLayout(right, 2);
    main->addLayout(panels);

    // Line entry, grids and totals.
    PAN_FIND = new QWidget;
    auto* find = new QHBoxLayout(PAN_FIND);
    EDCAN = new QLineEdit("1");
    EDCAN->setMaximumWidth(80);
    ED_COD_BAR = new QLineEdit;
    find->addWidget(new QLabel("CANTIDAD"));
    find->addWidget(EDCAN);
    find->addWidget(new QLabel("CODIGO"));
    find->addWidget(ED_COD_BAR, 1);
    main->addWidget(PAN_FIND);

    auto* split = new QSplitter;
    PCDETALLEVENTA = new QTabWidget;
    DBGDET = new QTableView;
    DBGGEN = new QTableView;
    PCDETALLEVENTA->addTab(DBGDET, "DETALLE");
    PCDETALLEVENTA->addTab(DBGGEN, "GENERAL");
    PCDETALLEVENTA->setMinimumHeight(160);
    split->addWidget(PCDETALLEVENTA);
    ImagepROD = new QLabel;
    ImagepROD->setMinimumWidth(120);
    ImagepROD->setAlignment(Qt::AlignCenter);
    split->addWidget(ImagepROD);
    // The tabs take the extra width when the window grows, and the picture keeps its own.
    split->setStretchFactor(0, 1);
    main->addWidget(split, 1);

    auto* bottom = new QHBoxLayout;
    BBSAVE = new QPushButton("GUARDAR (F12)");
    BBDET = new QPushButton("DETALLE  (F9)");
    BBDEL = new QPushButton("ELIMINAR  (F10)");
    BBPRINT = new QPushButton("(F11)");
    // Nothing can be saved, detailed or deleted before a sale has lines; DETALLE switches the
    // first three buttons according to that. Printing is switched on by the quotation box.
    for (QPushButton* b : {BBSAVE, BBDET, BBDEL, BBPRINT}) {
        b->setEnabled(false);
        bottom->addWidget(b);
    }
    SpeedButton2 = new QPushButton("VISTA");
    // Without focus of its own, a click on it leaves the keyboard where the cashier was typing.
    SpeedButton2->setFocusPolicy(Qt::NoFocus);
    bottom->addWidget(SpeedButton2);
    LMSG = new QLabel;
    LMSG->setStyleSheet("color: red; font-weight: bold;");
    LNUM_PROD = new QLabel;
    bottom->addWidget(LMSG, 1);
    bottom->addWidget(LNUM_PROD);
    PCTOTALES = new QTabWidget;
    auto* totals = new QWidget;
    auto* tl = new QFormLayout(totals);
    LTOT = boldLabel("0.00");
    LTOT_SD = new QLabel;
    LTOT_SD->setVisible(false);
    ST_SUBTOTAL = new QLabel("0.00");
    ST_IVA = new QLabel("0.00");
    ET_MONEDA_DESC = new QLabel;
    tl->addRow("SUBTOTAL", ST_SUBTOTAL);
    tl->addRow("IVA", ST_IVA);
    tl->addRow("TOTAL", LTOT);
    tl->addRow(LTOT_SD, ET_MONEDA_DESC);
    auto* taxes = new QWidget;
    auto* tx = new QGridLayout(taxes);
    CHBIMPUESTOSRET = new QCheckBox("APLICAR IMPUESTOS RETENIDOS");
    CHBISR = new QCheckBox("ISR");
    CHBIVARET = new QCheckBox("IVA RETENIDO");
    ED_PORC_ISR = new QLineEdit("10");
    ED_PORC_ISR->setMaximumWidth(60);
    STTOTISR = new QLabel;
    STIVARETTOT = new QLabel;
    tx->addWidget(CHBIMPUESTOSRET, 0, 0, 1, 3);
    tx->addWidget(CHBISR, 1, 0);
    tx->addWidget(ED_PORC_ISR, 1, 1);
    tx->addWidget(STTOTISR, 1, 2);
    tx->addWidget(CHBIVARET, 2, 0);
    tx->addWidget(STIVARETTOT, 2, 2);
    PCTOTALES->addTab(totals, "TOTAL");
    PCTOTALES->addTab(taxes, "IMPUESTOS");
    bottom->addWidget(PCTOTALES);
    // Below the scrolled part, so the totals and the save button stay in view whatever panels are open.
    outer->addLayout(bottom);
}

// The order follows what each step needs: settings are read through conn_, lists and grids use the
// settings, and the first folio needs the series list and the checked print kind. Handlers are
// connected at the very end, so setting the controls here does not start them.
void TFVENTASGRAL::FormCreate()
{
    TDMod& dm = dataModule();
    // Panels folded, a cash sale, the first payment form; the customers button as the menu allows.
    CPTop->setExpanded(false);
    BBCLI->setEnabled(false);
    // The customers button follows the menu: it is enabled when the main window has an action of
    // that name and the action is enabled. Without a main window or the action it stays off.
    if (TFMAIN* mainWindow = TFMAIN::instance())
        if (auto* item = mainWindow->findChild<QAction*>("TFCLIENTES2"))
            BBCLI->setEnabled(item->isEnabled());
    dm.MATERIA_SEL = TMATERIA();
    cbformaPago->setCurrentIndex(0);
    PCTOTALES->setCurrentIndex(0);
    RB_CONTADO->setChecked(true);
    for (TCategoryPanel* p : {CPDATOS_CLI, CPDATOS_FP, CPOBS})
        p->setExpanded(false);

    // The screen's own connection, its settings and the connection to the SAT catalogs.
    const QString cad1 = dm.DBZUVA.params.value(0), cad2 = dm.DBZUVA.params.value(1);
    // A connection of its own keeps this screen's commits and rollbacks apart from the
    // transactions of other windows.
    conn_ = std::make_unique<TCON_DB>(dm.DBZUVA.databaseName, cad1, cad2);
    settings = SaleScreenSettings::read(dm.PARAMS, *conn_, className_, dm.LOGIN, dm.PARAMS.value("CN"));
    conSat_ = std::make_unique<TCON_DB>(settings.DB_SAT, cad1, cad2);

    // The tax regime, the warning of sales of an earlier day not cut, the opening time, the company picture.
    regime_ = settings.IDREGIMEN_FISCAL;
    if (settings.VALIDAR_FECHA_CORTE)
        SHOW_MSJ_WARNING(CashCutWarning::message(*conn_, dm.PARAMS.value("CN")));
    // The server's clock counts, not the till's. This moment later gives the day for the exchange
    // rate and for the check of an old pre-sale.
    DATETIME_OPENMODUL = TUTILS_DB::SERVER_DATETIME(*conn_);
    try {
        QImage logo;
        TCiaDao(*conn_).GET_PROD_DATOS_CIA(dm.CIA, &logo);
        // Scaled to fit within 120 by 120 without distortion: a picture of 240 by 120 becomes 120
        // by 60. The result is kept for products that have no picture.
        if (!logo.isNull())
            companyPicture_ = QPixmap::fromImage(logo).scaled(120, 120, Qt::KeepAspectRatio);
        ImagepROD->setPixmap(companyPicture_);
    } catch (const std::exception&) {
        // The picture is only decoration.
    }
    TCON_DB::COMMIT(conn_.get(), false);

    // The settings on the controls; currencies, warehouses, customers, payment types, banks and series.
    applySettings();
    loadLists();
    TCON_DB::COMMIT(conn_.get(), false);

    // A new sale and its grids.
    venta_ = std::make_unique<TVENTAD>();
    venta_->INIT_VENTA(conn_->DB_.get(), conn_->DBT_.get());
    // Tag 1 with the grey field means that the next GENERAR_VENTA takes a new folio; Tag 0 with
    // the white field means that it opens the folio typed. newFolioMode reads this property, and
    // CAMBIAR_STATUS_EDFOL_SAL flips it together with the colour.
    EDFOLSAL->setProperty("Tag", 1);
    EDFOLSAL->setStyleSheet("background-color: #e5e5e5;");
    flags = SaleLineFlags();
    setUpGrids();
    PAN_FIND->setVisible(false);
    CHBCOPIA->setChecked(false);
    CHBCOPIA->setVisible(!settings.HIDE_DOCOPY);
    // Checked before set_tipo_doc and LOAD_FOLIO below, because the document kind and with it the
    // first folio shown depend on the print kind.
    RB_TICKET->setChecked(true);
    LSERIE->setVisible(false);

    // The warehouse choice and the SAT payment form.
    CB_ALMACENES->setEnabled(settings.ALLOW_CHANGE_ALM);
    CHB_CAT_SAT->setChecked(true);
    EDTP->setReadOnly(true);
    GET_VAL_CAT_SAT();

    // The document kind with its folio, and the export key.
    PCDETALLEVENTA->setCurrentIndex(settings.VISTA_VENTA_DETALLE ? 0 : 1);
    set_tipo_doc();
    LOAD_FOLIO();
    EdExportacion->setText("01");
    showCatalogDescription("c_Exportacion", EdExportacion, ED_DESC_c_Exportacion);
    SET_DESC_USOCFDI();

    // The direct sales may be held to remission notes or to cash.
    if (className_ == "TFVENTADIRECTA" || className_ == "TFVENTADIR_MOD_PRE") {
        // The kind and the folio are loaded again by hand, since the handlers of the radio buttons
        // are not connected yet.
        if (settings.ALLOW_ONLY_NOTAREM) {
            RB_TICKET->setChecked(true);
            RGTIPO_IMP->setEnabled(false);
            set_tipo_doc();
            LOAD_FOLIO();
        }
        if (settings.ALLOW_ONLY_CONTADO) {
            RB_CONTADO->setChecked(true);
            RGventa->setEnabled(false);
        }
    }

    // The product search shares one connection among the screens.
    if (!dm.CONN_BUSQ) {
        conBusq_ = std::make_unique<TCON_DB>(dm.DBZUVA.databaseName, cad1, cad2);
        dm.CONN_BUSQ = conBusq_.get();
    }
    TCON_DB::COMMIT(conn_.get(), false);
    connectHandlers();
}

void TFVENTASGRAL::applySettings()
{
    NUM_PROD = settings.NUM_PROD;
    TIPO_VENTA_PRECIOS = settings.TIPO_VENTA_PRECIOS;
    // The label stays in place with no width, so the code that sets pictures on it needs no
    // special case.
    if (settings.BORRAR_IMAGEN_VENTA)
        ImagepROD->setMaximumWidth(0);
    // In price mode 1 the group shows when its setting asks for it; in the other modes it shows
    // regardless of the setting.
    RGPRECIOS->setVisible(settings.RGPRECIOS_VISIBLE || TIPO_VENTA_PRECIOS != 1);
    CHB_FAC_DESC->setChecked(settings.SHOW_DESC_VENTA);
    CHBDESG_IVA_TICKETS->setChecked(settings.DESG_IVA_TICKETS);
    CHB_ETIQ->setChecked(settings.IMP_ETIQ_DET);
    LTOT_SD->setVisible(settings.SHOW_TOT_SIN_DESC);
    CBSERIES->setEnabled(settings.ENABLE_SERIE_VENTA);
    CHBPROMO->setEnabled(settings.ENABLE_APPLY_PROMO);
    CHBPROMO->setChecked(settings.VALUE_APPLY_PROMO_DEF);
    CHB_TICEKT_COT->setEnabled(settings.PRINT_COT_TICKET);
    CHB_CFDI_TICKET->setChecked(settings.PRINT_CFDI_TICKET);
    ChBdesglosarIEPS->setChecked(settings.GENERA_IEPS_FACTURA);
    CHB_COT->setVisible(!settings.HIDE_COT_VGRL);
    CHB_COT->setChecked(false);
    CBCLIDESCU->setEnabled(!settings.DISABLE_DESCUXCLI);
}

void TFVENTASGRAL::fill(QComboBox* box, const TLIST_DATOS_CVE& list, const QString& id, bool firstWhenMissing)
{
    // Signals are blocked so that refilling a list does not look like a choice of the cashier. A
    // caller that needs the dependent fields updated does that itself afterwards.
    QSignalBlocker block(box);
    box->clear();
    box->addItems(list.LIST_DATO);
    // Keys and texts share their positions, so the index of the key is the index in the box. With
    // keys 0, 1, 2 and id 5 the box is left without a choice (-1), or on its first entry when
    // firstWhenMissing is set.
    int index = int(list.LIST_CVE.indexOf(id));
    if (index < 0 && firstWhenMissing && box->count() > 0)
        index = 0;
    box->setCurrentIndex(index);
}

void TFVENTASGRAL::loadLists()
{
    TDMod& dm = dataModule();
    TCATALOGOSDAO catalogs(*conn_);
    currencies_ = catalogs.GET_CATALOGO("ID_MONEDA", "DESCRIPCION", "MONEDA", "ID_MONEDA");
    fill(CB_MONEDA, currencies_, "0");
    // fill blocks the signal that would lead to CB_MONEDAChange, so the rate field is switched off
    // here for the starting currency.
    EDTCAMBIO->setEnabled(false);
    warehouses_ = SaleHeaderRules::warehouses(*conn_, dm.CIA);
    fill(CB_ALMACENES, warehouses_, dm.ALMACEN.valm, true);  // a sale always has its warehouse
    customers_ = tclientes(*conn_, dm.LOGIN).GET_ALL_CLI_TO_LIST_DATOS(dm.CIA);
    fill(CBCLI, customers_, "1");
    // Needs the customer list filled just before: it looks up the selected customer's key in it
    // and then loads that customer's discount profiles.
    SET_DATOS_CLI();
    paymentTypes_ = catalogs.GET_TIPOS_PAGO();
    fill(CBTIPO_PAGO, paymentTypes_, "0");
    // The SAT list may be missing: the cashier is told, satPaymentTypes_ stays empty and the
    // screen still opens.
    if (auto sat = catalogs.GET_TIPOS_PAGO_TO_LIST())
        satPaymentTypes_ = *sat;
    else
        ui::error("NO SE CARGO CATALOGO DEL SAT PARA FACTURACION ELECTRONICA ", this);
    banks_ = catalogs.GET_BANCOS();
    fill(CBBANCO, banks_, "0");
    LOAD_SERIES();
}

void TFVENTASGRAL::connectHandlers()
{
    // A field left as the window closes finds the connections closed: a closed screen does nothing.
    const auto on = [this](auto* sender, auto signal, void (TFVENTASGRAL::*handler)()) {
        connect(sender, signal, this, [this, handler] {
            if (!closed_)
                ui::guarded(this, [&] { (this->*handler)(); });
        });
    };
    on(CBSERIES, &QComboBox::currentIndexChanged, &TFVENTASGRAL::LOAD_FOLIO);
    // Slots run in the order of their connection, so the document kind is set before the folio is
    // loaded. toggled is also sent when the button goes off, so this single button covers the
    // change to TICKET too.
    on(RB_FACTURA, &QRadioButton::toggled, &TFVENTASGRAL::set_tipo_doc);
    connect(RB_FACTURA, &QRadioButton::toggled, this, [this] {
        ui::guarded(this, [this] {
            LOAD_FOLIO();
            applyResicoRetention();
        });
    });
    // The stored sale and its lines are brought up to date first, then the payment conditions, and
    // the credit check comes last. That check may put the sale back to cash, which unchecks this
    // button and runs the same steps once more for cash.
    connect(RB_CREDITO, &QRadioButton::toggled, this, [this] {
        ui::guarded(this, [this] {
            update_preventa_cliente(false);
            UPDATE_CONDICIONES_PAGO();
            VALIDATE_ALLOW_CONDITIONS_CREDIT();
        });
    });
    // activated is sent for a choice made by the user and not for setCurrentIndex, so code that
    // selects a customer must run the follow-up steps itself.
    on(CBCLI, &QComboBox::activated, &TFVENTASGRAL::CBCLIExit);
    on(CBTIPO_PAGO, &QComboBox::currentIndexChanged, &TFVENTASGRAL::GET_VAL_CAT_SAT);
    connect(CHB_CAT_SAT, &QCheckBox::toggled, this, [this](bool on) {
        EDTP->setReadOnly(on);
        ui::guarded(this, [this] { GET_VAL_CAT_SAT(); });
    });
    on(CB_MONEDA, &QComboBox::currentIndexChanged, &TFVENTASGRAL::CB_MONEDAChange);
    on(EDID_USOCFDI, &QLineEdit::editingFinished, &TFVENTASGRAL::SET_DESC_USOCFDI);
    on(SBFINDCLIENTES, &QPushButton::clicked, &TFVENTASGRAL::SBFINDCLIENTESClick);
    on(BBCLI, &QPushButton::clicked, &TFVENTASGRAL::BBCLIClick);
    connect(Label5, &QPushButton::clicked, this, [this] {
        // GENERAR_VENTA shows PAN_FIND and DES_HABILITAR_VENTA hides it, so a hidden panel stands
        // for no open sale. isHidden is asked rather than isVisible because the latter also turns
        // false when a parent is not shown.
        if (PAN_FIND->isHidden())
            return ui::info("INICIA LA VENTA PARA PODER HACER UN COMPLEMENTO", this);
        if (!cfdiEditors().complements)
            return notYet(Label5->text());
        ui::guarded(this, [this] { cfdiEditors().complements(get_folio_salida(), this); });
    });
    connect(F, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { ROMANEO(); }); });
    connect(StaticText13, &QPushButton::clicked, this, [this] {
        if (!cfdiEditors().relatedCfdi)
            return notYet(StaticText13->text());
        ui::guarded(this, [this] {
            cfdiEditors().relatedCfdi(get_folio_salida(), EDRELCFDI->text(), ST_DESC_REL_CFDI->text(), this);
            relatedCfdiEdited();
        });
    });
    connect(ST_EXTRADATA, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { EXTRADATOSClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { Button1Click(); }); });

    on(BBGENERAR, &QPushButton::clicked, &TFVENTASGRAL::GENERAR_VENTAYFOCUSONCB);
    on(BBDEL, &QPushButton::clicked, &TFVENTASGRAL::DEL_ITEM);
    on(BBDET, &QPushButton::clicked, &TFVENTASGRAL::LOAD_DET_ITEM);
    connect(BBSAVE, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBSAVEClick(); }); });
    on(BBPRINT, &QPushButton::clicked, &TFVENTASGRAL::BBPRINTClick);
    // Unticking the quotation gives back the save button that IMPRIMIR switched off when it
    // printed one, provided the sale has lines.
    connect(CHB_COT, &QCheckBox::clicked, this, [this](bool checked) {
        BBPRINT->setEnabled(checked);
        if (!checked && !detail_->isEmpty())
            BBSAVE->setEnabled(true);
    });
    // Retentions change the totals and not the lines, so GLOBAL is enough and the detail is not
    // queried again. While the detail is inactive no sale has been read and there is nothing to
    // add up.
    const auto recompute = [this] {
        if (detail_->isActive())
            GLOBAL(get_folio_salida(), selectedCustomer());
    };
    // setChecked sends no clicked signal, so ticking both boxes here leads to a single
    // recalculation.
    connect(CHBIMPUESTOSRET, &QCheckBox::clicked, this, [this, recompute](bool checked) {
        CHBISR->setChecked(checked);
        CHBIVARET->setChecked(checked);
        ui::guarded(this, recompute);
    });
    for (QCheckBox* box : {CHBISR, CHBIVARET})
        connect(box, &QCheckBox::clicked, this, [this, recompute] { ui::guarded(this, recompute); });
    // The promotion mark is part of the stored pre-sale, so it is saved there before the lines are
    // read again.
    connect(CHBPROMO, &QCheckBox::clicked, this,
            [this] { ui::guarded(this, [this] { update_preventa_cliente(false); }); });
    connect(CBCLIDESCU, &QComboBox::activated, this,
            [this] { ui::guarded(this, [this] { update_preventa_cliente(false); }); });
    // Shows the page that is not the default: GENERAR_VENTA opens page 0 when VISTA_VENTA_DETALLE
    // is set, and this button then goes to page 1.
    connect(SpeedButton2, &QPushButton::clicked, this,
            [this] { PCDETALLEVENTA->setCurrentIndex(settings.VISTA_VENTA_DETALLE ? 1 : 0); });
}

void TFVENTASGRAL::SHOW_MSJ_WARNING(const QString& warning)
{
    if (!warning.isEmpty())
        ui::show(ui::Kind::Warning, warning, this);
}

// One hook shared by the sale screens of the program, empty until setComercioExteriorScreen fills
// it, so callers test it before use. Being a local static it is built on first use and does not
// depend on the order in which other statics are initialised.
TFVENTASGRAL::ComercioExteriorScreen& TFVENTASGRAL::comercioExteriorScreen()
{
    static ComercioExteriorScreen screen;
    return screen;
}

void TFVENTASGRAL::setComercioExteriorScreen(ComercioExteriorScreen screen)
{
    comercioExteriorScreen() = std::move(screen);
}

// Held like the hook above. Its members are set or empty one by one, so the buttons test the
// editor they need and otherwise tell that it is not available.
TFVENTASGRAL::CfdiEditors& TFVENTASGRAL::cfdiEditors()
{
    static CfdiEditors editors;
    return editors;
}

void TFVENTASGRAL::setCfdiEditors(CfdiEditors editors) { cfdiEditors() = std::move(editors); }

void TFVENTASGRAL::notYet(const QString& caption) { ui::info("NO DISPONIBLE TODAVIA: " + caption, this); }

// The lookup goes by the text shown and not by the index, so a customer's name typed in the
// editable box counts as well. A key that is no number gives 0.
int TFVENTASGRAL::selectedId(const QComboBox* box, const TLIST_DATOS_CVE& list, const QString& name)
{
    return TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(list.LIST_DATO, box->currentText(), name, list)
        .trimmed()
        .toInt();
}

int TFVENTASGRAL::selectedCustomer() const { return selectedId(CBCLI, customers_, "CLIENTE"); }
bool TFVENTASGRAL::customerChosen() const { return !CBCLI->currentText().trimmed().isEmpty(); }
int TFVENTASGRAL::selectedSeries() const { return selectedId(CBSERIES, series_, "SERIE"); }

int TFVENTASGRAL::seriesToSave() const
{
    // An invoice is numbered by its series: without one it is refused, never numbered by series 1.
    const bool invoice = checkedIndex(RGTIPO_IMP) == 0;
    // The condition reads as (invoice or a series chosen). A ticket without a series gives 1; an
    // invoice without one goes on to selectedSeries, where the empty text is looked up.
    return invoice || CBSERIES->currentIndex() >= 0 ? selectedSeries() : 1;
}

int TFVENTASGRAL::selectedPaymentType() const { return selectedId(CBTIPO_PAGO, paymentTypes_, "TIPO PAGO"); }
int TFVENTASGRAL::selectedCurrency() const { return selectedId(CB_MONEDA, currencies_, "MONEDA"); }
int TFVENTASGRAL::documentCurrency() const
{
    // Without a choice the currency is 0, unless chooseCurrency has fixed one. Then the lookup is
    // made even with an empty box, so that a currency missing from the list is not quietly
    // replaced by 0.
    return CB_MONEDA->currentIndex() >= 0 || currencyFixed_ ? selectedCurrency() : 0;
}

int TFVENTASGRAL::selectedProfile() const
{
    const int profile = CBCLIDESCU->currentIndex();
    // The first entry has key 0 and stands for no profile; an index without a key reads as empty
    // text and also gives 0.
    return profile >= 0 ? profiles_.LIST_CVE.value(profile).trimmed().toInt() : 0;
}

int TFVENTASGRAL::get_folio_salida() const
{
    bool ok = false;
    const int folio = EDFOLSAL->text().trimmed().toInt(&ok);
    // An empty field fails here as well as one with letters. Callers that may run before a folio
    // exists therefore test the text first, as update_preventa_cliente does.
    if (!ok)
        throw AppError("Error en folios salida" + EDFOLSAL->text());
    return folio;
}

void TFVENTASGRAL::set_tipo_doc()
{
    // Without a series the kind is worked out with series 1, for an invoice too, because this
    // serves the display. Saving uses seriesToSave instead.
    const int series = CBSERIES->currentIndex() >= 0 ? selectedSeries() : 1;
    kind = SaleDocumentKind::of(className_, checkedIndex(RGTIPO_IMP), series);
    TIPO_DOC = kind.TIPO_DOC;
    // The print kind is also left in the data module, where code outside this screen can read it.
    dataModule().TIPO_ACTUAL = checkedIndex(RGTIPO_IMP);
}

void TFVENTASGRAL::LOAD_FOLIO()
{
    // The kind is derived again first: the title, the visibility of the series and the next folio
    // below come from it.
    set_tipo_doc();
    L_TIT_FOLIO->setText(kind.title);
    LSERIE->setText(CBSERIES->currentText());
    LSERIE->setVisible(kind.showSeries);
    LFOLIO->setText(QString::number(kind.nextFolio(*conn_)));
    TCON_DB::COMMIT(conn_.get(), false);
    // The index is tested before the lookup, which would otherwise be made with no customer
    // selected. The message is only a notice: the folio is already shown and the print kind stays.
    if (RB_FACTURA->isChecked() && CBCLI->currentIndex() >= 0 && selectedCustomer() == 0)
        ui::info("¿ESTAS SEGURA DE HACER UNA FACTURA A NOMBRE DE \"VENTA MOSTRADOR\"?", this);
}

void TFVENTASGRAL::LOAD_SERIES()
{
    TCATALOGOSDAO catalogs(*conn_);
    series_ = SaleDocumentKind::listsInvoiceSeriesOnly(className_) ? catalogs.GET_SERIES_FAC() : catalogs.GET_SERIES();
    // The starting series is chosen for the class with print index 1 and series 1, whatever the
    // controls show at that time.
    const SaleDocumentKind byClass = SaleDocumentKind::of(className_, 1, 1);
    const int index = byClass.seriesIndex(series_, settings.SERIE_FOLIO);
    // A change of this box loads a folio, so its signal is held back while it is emptied and
    // filled. That is why the series label is set by hand at the end.
    QSignalBlocker block(CBSERIES);
    CBSERIES->clear();
    CBSERIES->addItems(series_.LIST_DATO);
    CBSERIES->setCurrentIndex(index);
    LSERIE->setText(CBSERIES->currentText());
}

void TFVENTASGRAL::SET_DATOS_CLI()
{
    // The credit notice belongs to the customer shown before, so it goes first. A caller that
    // wants to keep another message has to save and restore it, as inicilializar_conf_venta does.
    LMSG->clear();
    if (CBCLI->currentText().isEmpty()) {
        LDIR->clear();
        return;
    }
    TDMod& dm = dataModule();
    // The sale kind and the current total go along because the credit limit is judged with them;
    // overLimit comes back in the same data.
    const auto data =
        SaleHeaderRules::customer(*conn_, dm.CIA, dm.LOGIN, selectedCustomer(), RB_CREDITO->isChecked(), totals.total);
    TCON_DB::COMMIT(conn_.get(), false);
    if (!data)
        return;
    LDIR->setText(data->address);
    LRFC->setText(data->rfc);
    EDCONTACTO_CLIENTE->setText(data->contact);
    EDTELEFONO->setText(data->phone);
    LCOND_CRED->setText(data->creditDays);
    CLIENTE_ESP = data->specialCustomer;
    const QString version = dm.PARAMS.value("VERSION");
    if (SaleHeaderRules::takesCustomerUse(className_, version)) {
        // A use the version's catalog lacks is left to be defined, as a customer without one.
        const bool usable = cfdiheader::useInCatalog(version, data->usoCfdi);
        EDID_USOCFDI->setText(usable ? data->usoCfdi : SaleHeaderRules::kUsoCfdiPorDefinir);
        // A customer without a use gets a fixed text and no query. Otherwise the description is
        // looked up for what now stands in the field, which may be the replacement value and not
        // the customer's own.
        if (data->usoCfdi.isEmpty())
            LDESC_USOCFDI->setText("POR DEFINIR");
        else
            SET_DESC_USOCFDI();
    }
    LLIMCRED->setText(data->creditLimitText);
    if (data->overLimit)
        LMSG->setText("LIMITE DE CREDITO");
    // The discount profiles belong to the customer, so the list is reloaded and the choice falls
    // back to no profile.
    LOAD_CLIENTES_DESCU();
}

void TFVENTASGRAL::LOAD_CLIENTES_DESCU()
{
    TDMod& dm = dataModule();
    profiles_ = {};
    if (settings.ALLOW_DESCU_X_CLI_IND && customerChosen())
        profiles_ = TCLIEXDESCDAO::GET_ALL_CLI_WITH_DESC_TO_LIST_DATOS(dm.CIA, *conn_, selectedCustomer());
    // The entry for no profile goes to the front of the three lists alike, so their positions
    // still match: the first real profile moves from 0 to 1 in each. When the setting is off or no
    // customer is chosen it is the only entry.
    profiles_.LIST_CVE.prepend("0");
    profiles_.LIST_DATO.prepend("ELEGIR PERFIL DE DESCUENTO ");
    profiles_.LISTA_S.prepend("0=ELEGIR PERFIL DE DESCUENTO ");
    fill(CBCLIDESCU, profiles_, "0");
}

void TFVENTASGRAL::update_preventa_cliente(bool VDroppedDown)
{
    // Nothing is stored without a customer, a folio, an open sale or the right to edit. The blank
    // folio has to be caught here because get_folio_salida throws on it.
    if (CBCLI->currentIndex() < 0 || VDroppedDown || EDFOLSAL->text().trimmed().isEmpty() || !flags.canEdit()
        || PAN_FIND->isHidden())
        return;
    // The new customer, profile, sale kind and promotion are stored before the lines are updated
    // and read again, so the stored sale matches what the screen shows.
    save_preventa();
    if (settings.FORZARUPDATEITMES) {
        const int cia = dataModule().CIA;
        ExitFolioLines::UPDATE_ALL_ITEMS_SALIDA_VENTA(cia, get_folio_salida(), cia, *conn_);
    }
    TCON_DB::COMMIT(conn_.get(), false);
    ACTULIZAR_VENTAS();
}

void TFVENTASGRAL::VALIDATE_ALLOW_CONDITIONS_CREDIT()
{
    if (!RB_CREDITO->isChecked() || !customerChosen())
        return;
    const QString refusal = SaleHeaderRules::creditRefusal(selectedCustomer(), CBCLI->currentText());
    if (!refusal.isEmpty()) {
        // Checking cash unchecks credit, which sends this handler chain round again; that inner
        // run ends at the first test above because credit is no longer checked.
        RB_CONTADO->setChecked(true);
        UPDATE_CONDICIONES_PAGO();
        ui::info(refusal, this);
        return;
    }
    const int index = int(paymentTypes_.LIST_CVE.indexOf(SaleHeaderRules::kCreditPaymentType));
    if (index >= 0)
        CBTIPO_PAGO->setCurrentIndex(index);
    // Called directly as well: when the credit payment type was already selected the box sends no
    // change, and the SAT code would keep its old value.
    GET_VAL_CAT_SAT();
}

void TFVENTASGRAL::UPDATE_CONDICIONES_PAGO()
{
    const bool credit = RB_CREDITO->isChecked();
    // Index 1 is the deferred payment, index 0 the single one. BBSAVEClick and headerInput read
    // the same index back to tell whether payment is deferred. The text depends on the credit
    // days, so SET_DATOS_CLI has to run before this.
    cbformaPago->setCurrentIndex(credit ? 1 : 0);
    edDesc_cond_pag->setText(SaleHeaderRules::paymentConditions(credit, LCOND_CRED->text()));
}

void TFVENTASGRAL::PROCESS_P_RESICO()
{
    // For another tax regime the retention boxes are left as the cashier set them.
    if (regime_ != "626")
        return;
    const bool invoice = RB_FACTURA->isChecked();
    // The customer is queried only for an invoice with a customer chosen; the and operators stop
    // before that for a ticket.
    const bool legal =
        invoice && customerChosen() && tclientes(*conn_, dataModule().LOGIN).IS_MORALPERSON(selectedCustomer());
    TCON_DB::COMMIT(conn_.get(), false);
    const bool retains = SaleHeaderRules::retainsResicoIsr(regime_, invoice, legal);
    PCTOTALES->setCurrentIndex(retains ? 1 : 0);
    if (retains)
        ED_PORC_ISR->setText(SaleHeaderRules::kResicoIsr);
    // setChecked sends no clicked signal, so the totals are not recalculated here.
    // applyResicoRetention does that when it is needed.
    CHBIMPUESTOSRET->setChecked(retains);
    CHBISR->setChecked(retains);
    CHBIVARET->setChecked(false);
}

void TFVENTASGRAL::applyResicoRetention()
{
    const auto boxes = [this] {
        return std::array{CHBIMPUESTOSRET->isChecked(), CHBISR->isChecked(), CHBIVARET->isChecked()};
    };
    // The three boxes are compared as a whole before and after, so an unchanged state costs no new
    // calculation of the totals.
    const auto before = boxes();
    PROCESS_P_RESICO();
    // A box ticked or cleared here counts at once, as when it is clicked.
    if (boxes() != before && detail_->isActive() && !detail_->isEmpty())
        GLOBAL(get_folio_salida(), selectedCustomer());
}

void TFVENTASGRAL::GET_VAL_CAT_SAT()
{
    // With the box off the cashier types the SAT code himself, so the field is emptied instead of
    // derived. EDTP is read only exactly while the box is on.
    if (!CHB_CAT_SAT->isChecked() || CBTIPO_PAGO->currentIndex() < 0) {
        EDTP->clear();
        ST_DeScTP->clear();
        return;
    }
    const auto form = SaleHeaderRules::satPaymentForm(qint16(selectedPaymentType()), satPaymentTypes_);
    if (!form.message.isEmpty())
        ui::info(form.message, this);
    EDTP->setText(form.code);
    ST_DeScTP->setText(form.description);
}

void TFVENTASGRAL::CB_MONEDAChange()
{
    // No choice (-1) and the first currency (0) need no exchange rate, so the rate is emptied and
    // locked for both.
    if (CB_MONEDA->currentIndex() <= 0) {
        EDTCAMBIO->setEnabled(false);
        EDTCAMBIO->clear();
        ET_MONEDA_DESC->clear();
        return;
    }
    EDTCAMBIO->setEnabled(true);
    // The rate is that of the day the screen was opened, by the server's clock, even if the sale
    // is made after midnight.
    EDTCAMBIO->setText(SaleHeaderRules::exchangeRate(selectedCurrency(), DATETIME_OPENMODUL.date(), *conn_));
    TCON_DB::COMMIT(conn_.get(), false);
    ET_MONEDA_DESC->setText(CB_MONEDA->currentText());
}

void TFVENTASGRAL::SET_DESC_USOCFDI()
{
    // The SAT catalogs have their own connection, so ending the read below leaves a transaction of
    // the sale on conn_ alone.
    LDESC_USOCFDI->setText(TCFDI3_3_CAT::GET_USO_CFDI(EDID_USOCFDI->text().trimmed(), *conSat_).DESC_CAT_SAT);
    TCON_DB::COMMIT(conSat_.get(), false);
}

void TFVENTASGRAL::showCatalogDescription(const QString& catalog, QLineEdit* key, QLineEdit* description)
{
    // The red text for a missing key is set before the lookup, so it stands as well when the query
    // throws. A key that is found turns it navy.
    description->setStyleSheet("color: red;");
    description->setText(SaleHeaderRules::kValueNotFound);
    const auto found = SaleHeaderRules::catalogDescription(catalog, key->text().trimmed(), *conSat_);
    TCON_DB::COMMIT(conSat_.get(), false);
    if (found) {
        description->setStyleSheet("color: navy;");
        description->setText(*found);
    }
}

void TFVENTASGRAL::EdExportacionEnter()
{
    // A key already typed is only described; Enter on an empty field opens the list to choose
    // from.
    if (!EdExportacion->text().trimmed().isEmpty())
        return showCatalogDescription("c_Exportacion", EdExportacion, ED_DESC_c_Exportacion);
    if (const auto choice = TFPARAM_SAT::pick(this, "c_Exportacion")) {
        EdExportacion->setText(choice->id);
        ED_DESC_c_Exportacion->setText(choice->desc);
    }
}

void TFVENTASGRAL::EDRELCFDIEnter()
{
    if (const auto choice = TFPARAM_SAT::pick(this, "c_TipoRelacion")) {
        EDRELCFDI->setText(choice->id);
        ST_DESC_REL_CFDI->setText(choice->desc);
    }
}

void TFVENTASGRAL::EDID_USOCFDIEnter()
{
    const QString version = dataModule().PARAMS.value("VERSION");
    // The list offers the uses that belong to the configured version, the same version by which
    // SET_DATOS_CLI judges the customer's own use.
    if (const auto choice = TFPARAM_SAT::pick(this, "c_UsoCFDI", {}, cfdiheader::usesOf(version))) {
        EDID_USOCFDI->setText(choice->id);
        LDESC_USOCFDI->setText(choice->desc);
    }
}

// The order matters: the open sale is stored first, then the customer's data are loaded, because
// the payment conditions read the credit days from them. The credit check may turn the sale to
// cash, and the retention comes last. Leaving the warehouse or the currency box runs the same
// steps.
void TFVENTASGRAL::CBCLIExit()
{
    update_preventa_cliente(false);
    SET_DATOS_CLI();
    UPDATE_CONDICIONES_PAGO();
    VALIDATE_ALLOW_CONDITIONS_CREDIT();
    applyResicoRetention();
}

void TFVENTASGRAL::SBFINDCLIENTESClick()
{
    TFindClientes search(*conn_, this);
    search.exec();
    TCON_DB::COMMIT(conn_.get(), false);
    if (search.CLAVE_SEL <= 0)
        return;
    // The search can return a customer who is not in this login's list; then the selection stays
    // as it was and the cashier is told.
    const int index = int(customers_.LIST_CVE.indexOf(QString::number(search.CLAVE_SEL)));
    if (index < 0)
        return ui::info("CLIENTE NO ENCONTRADO ...", this);
    CBCLI->setCurrentIndex(index);
    SET_DATOS_CLI();
}

void TFVENTASGRAL::BBCLIClick()
{
    TFCLIENTES2 catalog(this);
    catalog.setWindowModality(Qt::ApplicationModal);
    catalog.show();
    // The catalog is a window and not a dialog with exec, so this loop holds the method until it
    // is closed. Waiting for events keeps it from using the processor while idle.
    while (catalog.isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    TDMod& dm = dataModule();
    // The key is taken before the list is replaced, because a customer added in the catalog may
    // shift the positions. If the customer is gone the box is left without a choice.
    const QString current = customers_.LIST_CVE.value(CBCLI->currentIndex());
    customers_ = tclientes(*conn_, dm.LOGIN).GET_ALL_CLI_TO_LIST_DATOS(dm.CIA);
    fill(CBCLI, customers_, current);
}

// A key press is offered to the barcode field, the folio field, the catalog keys and the customer
// box, and last to the screen's shortcuts. Returning true ends the way of the key; returning false
// lets the widget have it.
bool TFVENTASGRAL::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == ImagepROD) {
        ui::guarded(this, [this] { saveProductPicture(); });
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        if (watched == ED_COD_BAR) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                ui::guarded(this, [this] { barcodeEnter(); });
                return true;
            }
            // An asterisk turns what was typed before it into the quantity: after 3 and the
            // asterisk, the 3 goes to EDCAN through quantityText and the field is free for the
            // code. The asterisk itself is not typed.
            if (key->text() == "*") {
                EDCAN->setText(SaleLineEntry::quantityText(ED_COD_BAR->text()));
                ED_COD_BAR->clear();
                return true;
            }
        }
        if (watched == EDFOLSAL) {
            // folioKey may have closed the view and still return false, so that the character
            // reaches the field and starts the new folio.
            ui::guarded(this, [&] { handled = folioKey(key); });
            if (handled)
                return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == EdExportacion || watched == EDRELCFDI || watched == EDID_USOCFDI) {
                ui::guarded(this, [&] {
                    if (watched == EdExportacion)
                        EdExportacionEnter();
                    else if (watched == EDRELCFDI)
                        EDRELCFDIEnter();
                    else
                        EDID_USOCFDIEnter();
                });
                return true;
            }
            if (watched == CBCLI->lineEdit() || watched == CBCLI) {
                ui::guarded(this, [&] { update_preventa_cliente(false); });
                // The sale is updated, yet the key goes on, so the combo box can still do its own
                // work on Enter.
                return false;
            }
        }
        // In a text field, or a list the cashier types in, Delete edits the text.
        const auto* list = qobject_cast<QComboBox*>(watched);
        const bool textDelete =
            key->key() == Qt::Key_Delete && (qobject_cast<QLineEdit*>(watched) || (list && list->isEditable()));
        if (!textDelete) {
            // A key whose work failed is still the screen's: it goes no further up.
            try {
                handled = FormShortCut(key->key(), key->modifiers());
            } catch (const std::exception& e) {
                handled = true;
                ui::error(e, this);
            }
        }
        if (handled)
            return true;
    }
    if (event->type() == QEvent::FocusOut && !closed_) {
        // The event is not consumed: the steps run and the base class below still sees the focus
        // leave. The closed_ test above matters because the connections are finished by then.
        if (watched == CB_ALMACENES || watched == CB_MONEDA || watched == CBCLI)
            ui::guarded(this, [this] { CBCLIExit(); });
        if (watched == CBTIPO_PAGO)
            ui::guarded(this, [this] { GET_VAL_CAT_SAT(); });
    }
    return Tfwingen2::eventFilter(watched, event);
}

// Returns whether the key was used. Several keys return true even when their button is disabled,
// so that the focused widget does not act on them instead.
bool TFVENTASGRAL::FormShortCut(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier) {
        // With Ctrl held only Ctrl+F1 belongs to the screen; other combinations such as copy and
        // paste go to the widget.
        if (key != Qt::Key_F1)
            return false;
        TFCAJACHICA pettyCash(this);
        pettyCash.exec();
        return true;
    }
    switch (key) {
    case Qt::Key_F1:
        // During a sale F1 moves back and forth between the barcode field and the grid shown;
        // before one it leads to the button that starts it.
        if (!PAN_FIND->isHidden())
            ED_COD_BAR->hasFocus() ? PCDETALLEVENTA->currentWidget()->setFocus() : ED_COD_BAR->setFocus();
        else
            BBGENERAR->setFocus();
        return true;
    case Qt::Key_F2:
        focusGroup(RGventa);
        return true;
    case Qt::Key_F3:
        // The search for a pre-sale works from the folio field and in the mode for typed folios,
        // because the folio found is opened as if it had been typed.
        if (settings.DISABLE_FIND_PV || focusWidget() != EDFOLSAL || newFolioMode())
            return false;
        FIND_PREVENTA();
        return true;
    case Qt::Key_F6:
        if (BBGENERAR->isEnabled())
            GENERAR_VENTAYFOCUSONCB();
        return true;
    case Qt::Key_F7:
        if (flags.canInsert())
            SHOW_CALC();
        return true;
    case Qt::Key_F9:
        if (BBDET->isEnabled())
            LOAD_DET_ITEM();
        return true;
    case Qt::Key_F11:
        if (BBPRINT->isEnabled())
            BBPRINTClick();
        return true;
    case Qt::Key_F10:
        if (BBDEL->isEnabled())
            DEL_ITEM();
        return true;
    case Qt::Key_Delete:
        // Unlike F10, Delete is passed on when nothing can be deleted, since the focused widget
        // may have a use for it.
        if (!BBDEL->isEnabled())
            return false;
        DEL_ITEM();
        return true;
    case Qt::Key_F4:
        CPDATOS_CLI->setExpanded(false);
        CPDATOS_FP->setExpanded(false);
        CPOBS->setExpanded(true);
        ED_OBSERV->setFocus();
        return true;
    case Qt::Key_F5:
        focusGroup(RGTIPO_IMP);
        return true;
    case Qt::Key_F8:
        // F8 walks through the panels: from the customer box it opens the customer's data, then
        // the invoice data, then the remarks, and from there it closes them and returns to the
        // customer box. The two middle steps return early because the focus goes elsewhere.
        if (CBCLI->hasFocus() || CBCLI->isAncestorOf(focusWidget())) {
            CPDATOS_CLI->setExpanded(true);
        } else if (CPDATOS_CLI->isExpanded()) {
            CPDATOS_CLI->setExpanded(false);
            CPDATOS_FP->setExpanded(true);
            CBTIPO_PAGO->setFocus();
            return true;
        } else if (CPDATOS_FP->isExpanded()) {
            CPDATOS_FP->setExpanded(false);
            CPOBS->setExpanded(true);
            ED_OBSERV->setFocus();
            return true;
        } else if (CPOBS->isExpanded()) {
            CPOBS->setExpanded(false);
        }
        CBCLI->setFocus();
        return true;
    default:
        return false;
    }
}

void TFVENTASGRAL::closeEvent(QCloseEvent* event)
{
    // An enabled save button means that there are lines not yet saved. With the setting on, the
    // window stays open until they are saved or removed.
    if (settings.VALIDAR_CANCEL_VENTA && BBSAVE->isEnabled()) {
        ui::info(SaleTillPermission::kCancelRefused, this);
        event->ignore();
        return;
    }
    // Set before the connections are ended: closing moves the focus and can still send signals,
    // whose handlers check this mark.
    closed_ = true;
    TDMod* dm = TDMod::instance();
    ui::guarded(this, [&] {
        if (conBusq_) {
            // The shared pointer is cleared only if it is this screen's connection, and before
            // that connection is destroyed, so the data module is not left with a dangling
            // pointer.
            if (dm && dm->CONN_BUSQ == conBusq_.get())
                dm->CONN_BUSQ = nullptr;
            TCON_DB::COMMIT(conBusq_.get(), true);
            conBusq_.reset();
        }
        // The object itself is kept, unlike conBusq_, because the detail grid still holds a
        // pointer to it until the screen is destroyed.
        if (conn_)
            TCON_DB::COMMIT(conn_.get(), true);
        if (conSat_)
            TCON_DB::CLOSE_CONN(conSat_.get());
    });
    Tfwingen2::closeEvent(event);
}

void TFVENTASGRAL::setUpGrids()
{
    const QString amounts = settings.IBQDETALLE_IMPORTES, quantities = settings.IBQDETALLE_CANTIDAD;
    detail_ = new EditGridModel(this);
    detail_->setConnection(conn_.get());
    detail_->setColumns({{"KGS", "CANTIDAD", {}, {}, quantities},
                         {"PRODUCTO", "CLAVE", {}, {}, {}},
                         {"NOMBRE", "PRODUCTO", {}, {}, {}},
                         {"DES_UNIDAD", "UNIDAD", {}, {}, {}},
                         {"PRECIOV", "PRECIO", {}, {}, amounts},
                         {"TOTAL", "IMPORTE", {}, {}, amounts}});
    // Throwing is how an edit is refused. editRefused_ tells the errorRaised handler below that
    // this message is already in LMSG, so no dialog is shown for it.
    detail_->beforeEdit = [this](EditGridModel&) {
        if (flags.canEdit())
            return;
        LMSG->setText("SIN MODIFICAR");
        LMSG->show();
        editRefused_ = true;
        throw AppError("SIN MODIFICAR");
    };
    // A posted line can change the grouped rows and the totals, so the whole view is read again
    // and not just the line.
    detail_->afterPost = [this](EditGridModel&) { ACTULIZAR_VENTAS(); };
    // A changed line is written once the grid has taken the change; the fields set while it is
    // written (the line's recomputed values) ask for no second write.
    connect(detail_, &EditGridModel::fieldChanged, this, [this] {
        // exchange gives the former value: the first change finds false and queues a write, later
        // ones find true and leave. The mark is lowered after the write, so the fields set during
        // it are covered. With this as context the queued call is dropped if the screen is
        // destroyed first.
        if (std::exchange(linePostQueued_, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                ui::guarded(this, [this] { ACTUALIZAR_REGISTRO(); });
                linePostQueued_ = false;
            },
            Qt::QueuedConnection);
    });
    connect(detail_, &EditGridModel::errorRaised, this, [this](const QString& message) {
        // A refused edit is told in LMSG only.
        if (std::exchange(editRefused_, false))
            return;
        ui::error(message, this);
    });
    DBGDET->setModel(detail_);
    DBGDET->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGDET->setSelectionMode(QAbstractItemView::SingleSelection);
    // The selection model comes into being with setModel, so this must come after it.
    connect(DBGDET->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    ui::guarded(this, [&] { detail_->setCurrentRow(current.row()); });
            });
    connect(detail_, &EditGridModel::currentRowChanged, this, [this](int row) {
        // View and grid tell each other the current row; comparing first stops the two handlers
        // from calling one another in a circle.
        if (row >= 0 && DBGDET->currentIndex().row() != row)
            DBGDET->setCurrentIndex(detail_->index(row, 0));
        ui::guarded(this, [this] { showProductPicture(); });
    });

    grouped_ = new TGridModel(this);
    grouped_->setColumns({{"CANTIDAD", "CANTIDAD TOTAL", 80, "###,###.00"},
                          {"PRODUCTO", "CLAVE", 90, {}},
                          {"NOMBRE", "PRODUCTO", 260, {}},
                          {"DES_UNIDAD", "UNIDAD", 80, {}},
                          {"PRECIOV_CD", "PRECIO", 90, "###,###.00"},
                          {"TOTAL", "IMPORTE", 100, "###,###,###.00"}});
    TGridModel::setUp(DBGGEN, grouped_, false);
}

bool TFVENTASGRAL::newFolioMode() const { return EDFOLSAL->property("Tag").toInt() == 1; }

// The class name decides and not inheritance, so a screen derived from these two with another name
// is not a direct sale here.
bool TFVENTASGRAL::directSale() const { return className_ == "TFVENTADIRECTA" || className_ == "TFVENTADIR_MOD_PRE"; }

void TFVENTASGRAL::CAMBIAR_STATUS_EDFOL_SAL()
{
    const bool toNew = !newFolioMode();
    EDFOLSAL->setProperty("Tag", toNew ? 1 : 0);
    EDFOLSAL->setStyleSheet(toNew ? "background-color: #e5e5e5;" : "background-color: white;");
}

// Holds a folio for the next opening: the mode is turned to an existing folio, the field is
// locked, and the copy box is cleared so that GENERAR_VENTA opens this very folio. keptFolio_ also
// lets it open without lines and without the question about giving up a sale.
void TFVENTASGRAL::keepExitFolio(int folSal)
{
    keptFolio_ = folSal;
    if (newFolioMode())
        CAMBIAR_STATUS_EDFOL_SAL();
    EDFOLSAL->setText(QString::number(folSal));
    EDFOLSAL->setEnabled(false);
    CHBCOPIA->setChecked(false);
    CHBCOPIA->setEnabled(false);
}

void TFVENTASGRAL::releaseExitFolio()
{
    keptFolio_ = 0;
    // The field is unlocked only on the screens where folios are typed. The folio mode itself is
    // left as it is.
    EDFOLSAL->setEnabled(typesExitFolio());
    CHBCOPIA->setEnabled(typesExitFolio());
}

bool TFVENTASGRAL::folioKey(QKeyEvent* key)
{
    // Enter switches between a new and a typed folio and is not passed on.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        CAMBIAR_STATUS_EDFOL_SAL();
        return true;
    }
    // Keys without a printable character, such as arrows, Backspace or F3, do not start another
    // folio here and go on their way.
    if (key->text().isEmpty() || !key->text().at(0).isPrint())
        return false;
    if (!GET_PERMISO_CANCEL_VENTA()) {
        ui::info("Existe una venta activa, elimna todas sus partidas e intenta de nuevo ", this);
        ED_COD_BAR->setFocus();
        return true;
    }
    // A typed character means another folio, so the open view is closed first. False then lets the
    // character reach the field.
    DES_HABILITAR_VENTA();
    return false;
}

void TFVENTASGRAL::GENERAR_VENTAYFOCUSONCB()
{
    GENERAR_VENTA();
    if (ED_COD_BAR->isEnabled())
        ED_COD_BAR->setFocus();
}

void TFVENTASGRAL::GENERAR_VENTA()
{
    TDMod& dm = dataModule();
    // The folio is read again at each start, since another till may have used the one shown.
    LOAD_FOLIO();
    // A kept folio is opened again, not given up.
    if (!keptFolio_ && !GET_PERMISO_CANCEL_VENTA())
        return;
    // All rights of a fresh sale are given first; openExistingFolio then hands the flags to
    // limitReuse, so the order must not be turned round.
    flags.openSale();
    // Work left uncommitted by an abandoned sale must not be committed along with the new one.
    TCON_DB::ROLLBACK(conn_.get());
    PCDETALLEVENTA->show();
    // headerInput and IMPRIMIR take the amounts received and returned from here, so those of the
    // previous customer are set back.
    dm.CAMBIO.VCAMBIO = "0";
    dm.CAMBIO.VRECIBO = "0";
    PCDETALLEVENTA->setCurrentIndex(settings.VISTA_VENTA_DETALLE ? 0 : 1);
    // A screen on which folios are not typed takes a new one in either mode. The number must stand
    // in the field before save_preventa, which reads it from there.
    if (newFolioMode() || !typesExitFolio()) {
        FOL_SAL_TO_SERVICE = SaleExitFolio::takeNew(*conn_);
        EDFOLSAL->setText(QString::number(FOL_SAL_TO_SERVICE));
        save_preventa();
    } else if (!openExistingFolio()) {
        return;
    }
    // Both ways meet here: the lines are read first, and the entry panel, by which other handlers
    // recognise an open sale, is shown afterwards.
    ACTULIZAR_VENTAS();
    if (!EDFOLSAL->text().trimmed().isEmpty())
        dm.FOLIO_SAL_PREVENTA = get_folio_salida();
    PAN_FIND->show();
    BBPRINT->setEnabled(false);
    CHB_COT->setVisible(!settings.HIDE_COT_VGRL);
    CHB_COT->setChecked(false);
    ED_COD_BAR->setEnabled(true);
}

bool TFVENTASGRAL::openExistingFolio()
{
    TDMod& dm = dataModule();
    QString text = EDFOLSAL->text().trimmed();
    // An empty field is accepted when a folio was taken earlier in this window: with 1520
    // remembered, 1520 is written into the field and opened. With none remembered the view is
    // closed.
    if (text.isEmpty() && FOL_SAL_TO_SERVICE == 0) {
        ui::info(SaleExitFolio::kNoFolio, this);
        DES_HABILITAR_VENTA();
        return false;
    }
    if (text.isEmpty())
        EDFOLSAL->setText(text = QString::number(FOL_SAL_TO_SERVICE));
    const int folio = get_folio_salida();
    const TPREVENTABEAN pre =
        SaleExitFolio::find(folio, text, settings.VALIDAR_NUM_DIAS_COT, DATETIME_OPENMODUL.date(), *conn_);
    // The customer comes before the profile, because the list of profiles is loaded for the
    // customer; the other way round the choice of profile would be lost.
    const int customer = int(customers_.LIST_CVE.indexOf(QString::number(pre.ID_CLIENTE)));
    if (customer >= 0) {
        CBCLI->setCurrentIndex(customer);
        LOAD_CLIENTES_DESCU();
    }
    const int profile = int(profiles_.LIST_CVE.indexOf(QString::number(pre.ID_CLI_DESCU)));
    if (profile >= 0)
        CBCLIDESCU->setCurrentIndex(profile);
    if (CHBCOPIA->isChecked()) {
        try {
            // The copy's folio replaces the typed one in the field first, so that save_preventa
            // and the steps after it work on the copy. A failure puts the typed text back and
            // passes the error on.
            EDFOLSAL->setText(QString::number(SaleExitFolio::copy(dm.CIA, folio, *conn_)));
            save_preventa();
        } catch (...) {
            // The copied lines go only with their pre-sale.
            TCON_DB::ROLLBACK(conn_.get());
            EDFOLSAL->setText(text);
            throw;
        }
    } else {
        SaleExitFolio::limitReuse(pre, settings.ALLOW_MODIFY_COT, flags, *conn_);
    }
    // A folio without lines closes the view before the refresh would refuse it; a kept one
    // opens to take its first lines.
    if (folio != keptFolio_ && ExitFolioLines::GET_MAX_CTRL_SAL_VENTA(dm.CIA, get_folio_salida(), *conn_) == 0) {
        ui::info(SaleExitFolio::kNoLines, this);
        DES_HABILITAR_VENTA();
        return false;
    }
    TCON_DB::COMMIT(conn_.get(), false);
    return true;
}

void TFVENTASGRAL::save_preventa()
{
    TDMod& dm = dataModule();
    SaleExitFolio::PreSale pre;
    pre.folio = get_folio_salida();
    // Text that is not in the list, such as a half-typed name, is not looked up; the pre-sale then
    // keeps the default customer of the record.
    if (customers_.LIST_DATO.contains(CBCLI->currentText()))
        pre.customer = selectedCustomer();
    pre.profile = selectedProfile();
    pre.login = dm.LOGIN;
    pre.saleKind = qint16(checkedIndex(RGventa));
    pre.promo = CHBPROMO->isChecked();
    SaleExitFolio::savePreventa(pre, TUTILS_DB::SERVER_DATETIME(*conn_), *conn_);
    // This also commits what the caller left pending on the connection, such as the lines copied
    // by openExistingFolio or SHOW_CALC, so lines and pre-sale are stored together.
    TCON_DB::COMMIT(conn_.get(), false);
}

bool TFVENTASGRAL::GET_PERMISO_CANCEL_VENTA()
{
    // Without lines waiting to be saved there is nothing to give up, and no question is asked.
    if (!BBSAVE->isEnabled() || detail_->isEmpty())
        return true;
    std::unique_ptr<SaleTillPermission> permission;
    if (settings.VALIDAR_CANCEL_VENTA) {
        const TDMod& dm = dataModule();
        permission = std::make_unique<SaleTillPermission>(SaleTillPermission::kCancelSale, dm.DBZUVA.databaseName,
                                                          dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1),
                                                          dm.PARAMS.value("CN"));
        if (!permission->granted()) {
            ui::info(SaleTillPermission::kCancelRefused, this);
            return false;
        }
    }
    if (!ui::confirm(SaleTillPermission::kCancelQuestion, this))
        return false;
    // The permission is used up after the cashier has confirmed, so answering no leaves it
    // available.
    if (permission)
        permission->spend();
    return true;
}

void TFVENTASGRAL::relatedCfdiEdited()
{
    if (!PAN_FIND->isHidden())
        ACTULIZAR_VENTAS();
}

// Closes the view only: the lines of the folio are not deleted here and can be opened again by the
// same number. Hiding PAN_FIND is what makes the other handlers treat the sale as closed.
void TFVENTASGRAL::DES_HABILITAR_VENTA()
{
    BBSAVE->setEnabled(false);
    BBDET->setEnabled(false);
    ED_COD_BAR->setEnabled(false);
    flags.closeView();
    PCDETALLEVENTA->hide();
    TCON_DB::COMMIT(conn_.get(), false);
    PAN_FIND->hide();
    BBDEL->setEnabled(false);
}

void TFVENTASGRAL::NUEVA_VENTA() { TCON_DB::ROLLBACK(conn_.get()); }

double TFVENTASGRAL::GET_CANTIDAD(const QString& CAN) { return SaleLineEntry::quantity(CAN); }

// With a code typed the product is looked up; with an empty field the search window opens. Either
// way the choice is left in the data module, and INS_SALIDA inserts what it finds there.
void TFVENTASGRAL::barcodeEnter()
{
    TDMod& dm = dataModule();
    if (!ED_COD_BAR->text().trimmed().isEmpty()) {
        dm.MATERIA_SEL.CLEAR_MATERIA();
        find_producto();
    } else {
        TIPBOOT();
    }
    INS_SALIDA();
    EDCAN->setText("1");
    // Nothing was chosen, so the refresh is skipped and the code stays in the field for
    // correction. The quantity has already gone back to 1.
    if (dm.MATERIA_SEL.CVE_ALM.isEmpty() && dm.LISTA_MATERIA_SEL.isEmpty())
        return;
    ACTULIZAR_VENTAS();
    // The choice is cleared once it is inserted; left behind, it could be inserted again by the
    // next entry.
    dm.MATERIA_SEL.CLEAR_MATERIA();
    dm.LISTA_MATERIA_SEL.clear();
    ED_COD_BAR->clear();
}

void TFVENTASGRAL::Button1Click()
{
    if (!comercioExteriorScreen())
        return notYet(Button1->text());
    comercioExteriorScreen()(get_folio_salida(), selectedCustomer(), *conn_, this);
}

void TFVENTASGRAL::addProductByCode(const QString& code)
{
    ED_COD_BAR->setText(code);
    // The qualified name runs this class's steps even where a subclass has its own. The field is
    // cleared afterwards as well, since a code that is not found would stay in it.
    TFVENTASGRAL::barcodeEnter();
    ED_COD_BAR->clear();
}

void TFVENTASGRAL::chooseCurrency(const QString& id)
{
    currencyFixed_ = true;
    int index = -1;
    for (int i = 0; i < currencies_.LIST_CVE.size() && index < 0; ++i)
        if (currencies_.LIST_CVE[i].trimmed() == id)
            index = i;
    // A missing id gives -1 and leaves the box empty. currencyFixed_, set above, then keeps
    // documentCurrency from falling back to 0.
    CB_MONEDA->setCurrentIndex(index);
}

void TFVENTASGRAL::find_producto()
{
    TDMod& dm = dataModule();
    dm.MATERIA_SEL = SaleLineEntry::findByBarcode(ED_COD_BAR->text().trimmed(), productLookup(), *conn_);
    TCON_DB::COMMIT(conn_.get(), false);
    // An empty MATERIAL is the sign that the lookup found nothing; the cleared record stays in the
    // data module, so no product of an earlier entry is left there.
    if (!dm.MATERIA_SEL.MATERIAL.isEmpty())
        return;
    // The platform's beep: its pitch and length ("SONIDO_PROD_NO_ENCONTRADO", "SONIDO_TIEMPO") cannot be set.
    QApplication::beep();
    ui::info(SaleLineEntry::kNotFound, this);
}

void TFVENTASGRAL::TIPBOOT()
{
    TFindmaterial search(this);
    search.ALLOW_MULTISELECT();
    search.exec();
}

void TFVENTASGRAL::INS_SALIDA()
{
    TDMod& dm = dataModule();
    // Takes the list from the search and the single product alike. The price goes along as the
    // position in RGPRECIOS, 0 to 2, and the time is the server's, so that tills with different
    // clocks agree.
    SaleLineEntry::insertTaken(dm.LISTA_MATERIA_SEL, dm.MATERIA_SEL, CHBPROMO->isChecked(), flags, dm.CIA,
                               get_folio_salida(), GET_CANTIDAD(EDCAN->text()), checkedIndex(RGPRECIOS),
                               TUTILS_DB::SERVER_DATETIME(*conn_), *conn_);
    TCON_DB::COMMIT(conn_.get(), false);
}

void TFVENTASGRAL::ROMANEO()
{
    TDMod& dm = dataModule();
    // Emptied beforehand, so that an empty text after the window closes means that nothing was
    // chosen this time.
    dm.ROMANEOS_SELECCIONADOS.clear();
    auto* list = new TFROMANEOADM;
    list->RBSALIDA->setChecked(true);
    list->setmovAlm(21);
    list->NUEVO_ROMANEO(dm.ALMACEN.GET_ALM());
    RouteUi::showModal(list, this);
    const QString ids = dm.ROMANEOS_SELECCIONADOS;
    if (ids.isEmpty())
        return ui::info("SIN SELECCION...", this);
    const TMOV_DIRECTOS::Romaneos loaded =
        TMOV_DIRECTOS::LOAD_DATA_FROM_IDS_ROMANEO(TMOV_DIRECTOS::AGRUPA_X_CB, dm.ALMACEN.GET_ALM(), ids, *conn_);
    QMap<QString, SaleLineEntry::Packed> productos;
    for (auto it = loaded.productos.cbegin(); it != loaded.productos.cend(); ++it)
        productos.insert(it.key(), {it.value(), it.value().EXISTENCIA_FISICA});
    SaleLineEntry::insProductsFromRomaneo(productos, flags, dm.CIA, get_folio_salida(), checkedIndex(RGPRECIOS),
                                          TUTILS_DB::SERVER_DATETIME(*conn_), *conn_);
    TCON_DB::COMMIT(conn_.get(), false);
    ACTULIZAR_VENTAS();
    // Told at the end: codes without a product do not hold back the lines of the others, which are
    // already stored.
    if (!loaded.sinProducto.isEmpty())
        ui::info("CODIGOS SIN PRODUCTO: " + loaded.sinProducto.join(", "), this);
}

void TFVENTASGRAL::DEL_ITEM()
{
    const TDMod& dm = dataModule();
    // A row of the grouped page can stand for several lines, so a list is worked out before
    // permission is asked. Its size decides how many deletions need permission.
    const QList<ExitFolioLines::Line> lines = pickedLines();
    if (lines.isEmpty()) {
        // The lines picked may have been sold or deleted at another till since the page was shown.
        if (flags.canDelete())
            ACTULIZAR_VENTAS();
        return;
    }
    const int count = int(lines.size());
    std::unique_ptr<SaleTillPermission> permission;
    if (settings.VALIDAR_DEL_ITEM)
        permission = std::make_unique<SaleTillPermission>(SaleTillPermission::kDeleteLine, dm.DBZUVA.databaseName,
                                                          dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1),
                                                          dm.PARAMS.value("CN"));
    // The supervisor's code allows the deletion the cashier asked for, whatever its lines.
    if (settings.VALIDARDELPROD) {
        // The supervisor's dialog takes the place of the stored permission check when both
        // settings are on.
        TFALLOWDELPROD dialog(this);
        dialog.setConn(conn_.get());
        dialog.exec();
        if (!dialog.allowed())
            return ui::info(SaleTillPermission::kDeleteRefused, this);
    } else if (permission && !permission->granted(count)) {
        return ui::info(SaleLineDeletion::refused(count), this);
    }
    if (!flags.canDelete())
        return;
    SaleLineDeletion::remove(lines, *conn_);
    // Used up after the lines are gone; if the deletion throws, the permission is not spent.
    if (permission)
        permission->spend(count);
    ACTULIZAR_VENTAS();
    if (detail_->isEmpty())
        ED_COD_BAR->setFocus();
}

QList<ExitFolioLines::Line> TFVENTASGRAL::pickedLines() const
{
    using Page = SaleLineDeletion::Page;
    const QWidget* shown = PCDETALLEVENTA->currentWidget();
    // The page in view decides which selection counts, since both grids keep a current row at the
    // same time. An invalid value stands for no row.
    const Page page = shown == DBGDET ? Page::Detail : shown == DBGGEN ? Page::Grouped : Page::Other;
    const QVariant detailLine = detail_->currentRow() >= 0 ? detail_->value("ID_SAL_PROD") : QVariant();
    const QModelIndex grouped = DBGGEN->currentIndex();
    return SaleLineDeletion::picked(dataModule().CIA, get_folio_salida(), page, detailLine,
                                    grouped.isValid() ? grouped_->row(grouped.row()) : TMapString(), *conn_);
}

void TFVENTASGRAL::LOAD_DET_ITEM()
{
    if (detail_->currentRow() < 0)
        return;
    TITEM_DET_BEAN line;
    line.VCIA = dataModule().CIA;
    line.VFOL_SAL_ALM = get_folio_salida();
    line.VID_CAJA = detail_->value("ID_CAJA").toInt();
    TFDET_ITEM dialog(*conn_, line, detail_->text("NOMBRE"), this);
    dialog.LOAD_DETALLE();
    dialog.exec();
    // The dialog works on the box of the current line and may have changed it, so lines and totals
    // are read again whatever its result.
    ACTULIZAR_VENTAS();
}

void TFVENTASGRAL::SHOW_CALC()
{
    TDMod& dm = dataModule();
    dm.MATERIA_SEL.DET_DESC.clear();
    dm.MATERIA_SEL.NOMBRE.clear();
    const int folio = get_folio_salida();
    TFCALC calculator(*conn_, ExitFolioLines::GET_MAX_CTRL_SAL_VENTA(dm.CIA, folio, *conn_), this);
    calculator.exec();
    // Folio 0 means that the calculator was left without accepting. An accepted one names a folio
    // of its own, whose lines are copied into the open sale.
    if (calculator.folioAceptado() == 0) {
        TCON_DB::COMMIT(conn_.get(), false);
        return;
    }
    SaleExitFolio::copyLines(dm.CIA, calculator.folioAceptado(), folio, *conn_);
    // Also commits the copied lines; the refresh after it would roll them back on an error if they
    // were still pending.
    save_preventa();
    ACTULIZAR_VENTAS();
}

void TFVENTASGRAL::FIND_PREVENTA()
{
    TFCPREVENTA search(this);
    search.exec();
    if (!search.selected())
        return;
    EDFOLSAL->setText(QString::number(search.selected()->ID_PREVENTA));
    // F3 leads here in the mode for typed folios, so the number just set is opened and no new one
    // is taken.
    GENERAR_VENTAYFOCUSONCB();
}

// Puts the state of the controls into one record, so that the detail, the grouped rows and the
// totals are worked out from the same conditions. A new control that affects prices has to be
// added here to reach them.
SaleLinesView::Sale TFVENTASGRAL::currentSale(int folio, int customer) const
{
    SaleLinesView::Sale sale;
    sale.cia = dataModule().CIA;
    sale.folio = folio;
    sale.customer = customer;
    sale.priceMode = TIPO_VENTA_PRECIOS;
    sale.saleKind = checkedIndex(RGventa);
    sale.specialCustomer = CLIENTE_ESP == 1;
    sale.savedByDetail = settings.SAVE_VENTA_X_DETAIL;
    sale.quantityFormat = settings.IBQDETALLE_CANTIDAD;
    sale.unitPriceWithoutTaxes = settings.USAR_PU_SI;
    sale.creditNote = TIPO_DOC == 3;
    // As the save takes it: a ticket shows its IEPS apart with its VAT.
    sale.iepsApart = TIPO_DOC == 2 ? CHBDESG_IVA_TICKETS->isChecked() : ChBdesglosarIEPS->isChecked();
    return sale;
}

void TFVENTASGRAL::ACTULIZAR_VENTAS()
{
    if (!customers_.LIST_DATO.contains(CBCLI->currentText()) || EDFOLSAL->text().trimmed() == "0")
        return ui::info("ERROR: NO SE HA ELEGIDO EL CLIENTE O EL FOLIO DE SALIDA DEL ALMACEN", this);
    const int folio = get_folio_salida(), customer = selectedCustomer();
    try {
        // DETALLE goes first: it enables the save button when there are lines, and GLOBAL may then
        // disable it for a line without a price. The other way round that refusal would be undone.
        DETALLE(folio, customer);
        GLOBAL(folio, customer);
    } catch (const std::exception& e) {
        // The failed read is rolled back so the connection is usable for the next try, and the
        // error is passed on with a text saying where it arose.
        TCON_DB::ROLLBACK(conn_.get());
        throw db::retold(e, "Error ACTUALIZAR_DETALLE_VENTA:ERROR AL CONSULTAR");
    }
    TCON_DB::COMMIT(conn_.get(), false);
}

void TFVENTASGRAL::DETALLE(int VFOL, int VCLI)
{
    const SaleLinesView::Sale sale = currentSale(VFOL, VCLI);
    const SaleLinesView::Statement statement = SaleLinesView::detail(sale);
    // A screen without editable fields gives no table name, so its grid has nothing to write to. A
    // subclass that names fields gets SAL_PROD, with ID_SAL_PROD identifying the row.
    EditGridSource source{
        statement.sql, detailEditable_.isEmpty() ? QString() : "SAL_PROD", {"ID_SAL_PROD"}, detailEditable_};
    // The parameters are bound before either branch, because a refresh runs the same statement
    // with the new values.
    for (auto it = statement.params.cbegin(); it != statement.params.cend(); ++it)
        detail_->bindParam(it.key(), it.value());
    // The same statement needs a refresh only; a different one, for instance after a change of the
    // sale's conditions, has to be set and opened anew. detailSql_ remembers the one in use.
    if (detail_->isActive() && source.selectSql == detailSql_) {
        detail_->refresh();
    } else {
        detail_->setSource(source);
        detailSql_ = source.selectSql;
        detail_->open();
    }
    DBGDET->setEditTriggers(detailEditable_.isEmpty()
                                ? QAbstractItemView::NoEditTriggers
                                : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                      | QAbstractItemView::AnyKeyPressed);
    // In price mode 1 the grouped page is filled by GENERAL, called from GLOBAL, so here it is
    // left out to avoid a second query.
    if (sale.priceMode != 1)
        showGrouped(SaleLinesView::grouped(sale, 0, *conn_));
    const bool lines = !detail_->isEmpty();
    BBDEL->setEnabled(lines);
    BBSAVE->setEnabled(lines);
    BBDET->setEnabled(lines);
    // An opened folio must have lines. A new folio and a kept one are exempt, as both start empty.
    if (!lines && !newFolioMode() && VFOL != keptFolio_)
        throw AppError("Error NO SE ENCONTRO UNA VENTA CON EL FOLIOS DE SALIDA:" + QString::number(VFOL));
}

void TFVENTASGRAL::GENERAL(int VFOL, int VCLI)
{
    SaleLinesView::Sale sale = currentSale(VFOL, VCLI);
    // Outside price mode 1 the rows are grouped without a particular customer. GLOBAL calls this
    // in mode 1, where the customer stays.
    if (sale.priceMode != 1)
        sale.customer = 0;
    showGrouped(SaleLinesView::grouped(sale, ExitFolioPricing::ANY_STATUS, *conn_));
}

void TFVENTASGRAL::showGrouped(const TListMapString& rows)
{
    using Page = SaleLineDeletion::Page;
    int row = DBGGEN->currentIndex().row();
    // The ids of the selected row are noted before the rows are replaced, because afterwards its
    // position may belong to another product.
    const QList<int> picked =
        row >= 0 ? SaleLineDeletion::pickedIds(Page::Grouped, {}, grouped_->row(row)) : QList<int>();
    grouped_->setRows(rows);
    // New rows keep the order the cashier chose by a title, which the title still shows.
    const QHeaderView* titles = DBGGEN->horizontalHeader();
    if (titles->sortIndicatorSection() >= 0)
        grouped_->sort(titles->sortIndicatorSection(), titles->sortIndicatorOrder());
    // The row picked stays picked wherever it now shows; once gone, the row in its place is.
    for (int i = 0; i < grouped_->rowCount(); ++i)
        for (const int line : SaleLineDeletion::pickedIds(Page::Grouped, {}, grouped_->row(i)))
            if (picked.contains(line))
                row = i;
    // The position is held within the new rows: row 4 with three rows left becomes 2, and -1, when
    // nothing was selected, becomes 0. An empty grid selects nothing.
    if (grouped_->rowCount() > 0)
        DBGGEN->setCurrentIndex(grouped_->index(std::clamp(row, 0, grouped_->rowCount() - 1), 0));
}

void TFVENTASGRAL::GLOBAL(int VFOL, int VCLI)
{
    const SaleLinesView::Sale sale = currentSale(VFOL, VCLI);
    if (sale.priceMode == 1) {
        // In price mode 1 the totals are added up from the grouped rows, so these are read first
        // and then handed over. The other modes pass no rows.
        GENERAL(VFOL, VCLI);
        QList<TMapString> rows;
        for (int i = 0; i < grouped_->rowCount(); ++i)
            rows << grouped_->row(i);
        totals = SaleLinesView::totals(sale, rows, *conn_);
    } else {
        totals = SaleLinesView::totals(sale, {}, *conn_);
        TOT_GLOBAL = totals.total;
    }
    SaleTotals::Retentions retentions;
    retentions.apply = CHBIMPUESTOSRET->isChecked();
    retentions.isr = CHBISR->isChecked();
    retentions.retainedVat = CHBIVARET->isChecked();
    // Emptied first, so that a retention switched off leaves no rate from an earlier calculation
    // for headerInput to save.
    isrRateText.clear();
    retainedVatRateText.clear();
    if (retentions.apply && retentions.isr) {
        // The field holds a percentage and the rate is a fraction: 10 becomes 10 / 100 = 0.1.
        retentions.isrRate = TCONVERS_::STRTOFLOAT_(ED_PORC_ISR->text()) / 100;
        isrRateText = TCONVERS_::FLOATTOSTR_(retentions.isrRate);
    }
    // Retentions go in after the sums and before the labels are written, as the texts below are
    // taken from the finished totals.
    totals.retain(retentions);
    if (totals.retainedVatShown && totals.retainedVatAmount > 0)
        retainedVatRateText = SaleTotals::kRetainedVatRateText;
    LTOT->setText(totals.totalText());
    LTOT_SD->setText(totals.totalBeforeDiscountsText());
    ST_SUBTOTAL->setText(totals.subtotalText());
    ST_IVA->setText(totals.vatText());
    STTOTISR->setText(totals.isrText());
    STIVARETTOT->setText(totals.retainedVatText());
    LNUM_PROD->setText(QString::number(totals.lines));
    // In a direct sale in price mode 1 a row without a price blocks saving. The next refresh
    // enables the button again through DETALLE and repeats this test.
    if (sale.priceMode == 1 && directSale() && totals.rowWithoutPrice) {
        ui::info(SaleTotals::kNoPrice, this);
        BBSAVE->setEnabled(false);
    }
    // The limit is checked with the fresh number of lines, so the notice disappears when lines are
    // deleted. With no sale open the label is left alone, since it may show another message.
    if (flags.applyLimit(totals.lines, NUM_PROD)) {
        LMSG->setText(SaleLineEntry::kLimitReached);
        LMSG->show();
    } else if (flags.open) {
        LMSG->hide();
    }
}

void TFVENTASGRAL::showProductPicture()
{
    if (!settings.IMAGEN_EN_VENTA || detail_->currentRow() < 0)
        return;
    const QString product = detail_->text("PRODUCTO");
    // Moving between lines of the same product does not read the picture again. The name is
    // remembered before the query, so a product without a picture is not asked for each time
    // either.
    if (product == pictureProduct_)
        return;
    pictureProduct_ = product;
    QImage picture;
    const bool found = TprodDao().GET_IMAGE_PROD(*conn_, dataModule().CIA, product, picture) != "NIL";
    TCON_DB::COMMIT(conn_.get(), false);
    ImagepROD->setPixmap(found ? QPixmap::fromImage(picture).scaled(120, 120, Qt::KeepAspectRatio) : companyPicture_);
}

void TFVENTASGRAL::saveProductPicture()
{
    const QPixmap picture = ImagepROD->pixmap();
    // The file name is joined directly to PATH_APP, which therefore has to end with a separator.
    // An existing file of that name is overwritten.
    if (!picture.isNull())
        picture.save(dataModule().PATH_APP + "imagenprod.jpg", "JPG");
}

void TFVENTASGRAL::ACTUALIZAR_REGISTRO()
{
    if (!detail_->isEditing())
        return;
    // The row is remembered because posting reads the grid again through afterPost, which may move
    // the current row. It is restored only if the grid still has that many rows.
    const int row = detail_->currentRow();
    detail_->post();  // refreshes once written
    if (row >= 0 && row < detail_->rowCount())
        detail_->setCurrentRow(row);
}

// Collects the controls as they stand. The retention figures come from totals and the two rate
// texts, so ACTULIZAR_VENTAS must have run before; BBSAVEClick sees to that.
SaleHeaderInput TFVENTASGRAL::headerInput() const
{
    const TDMod& dm = dataModule();
    SaleHeaderInput in;
    in.cia = dm.CIA;
    in.className = className_;
    in.printIndex = checkedIndex(RGTIPO_IMP);
    in.seriesId = seriesToSave();
    in.seriesText = CBSERIES->currentText();
    in.customer = selectedCustomer();
    in.specialCustomer = CLIENTE_ESP;
    in.saleKind = checkedIndex(RGventa);
    in.folSal = get_folio_salida();
    in.login = dm.LOGIN;
    in.computerName = dm.PARAMS.value("CN");
    in.commission = TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "COMISION", true);
    in.pepsOnSale = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(dm.PARAMS, "EJEC_INV_PEPS_EN_VENTAS");
    in.version = dm.PARAMS.value("VERSION");
    in.totIsr = totals.isrAmount;
    in.totIvaRet = totals.retainedVatAmount;
    in.isrBase = totals.isrBase;
    in.ivaRetBase = totals.retainedVatBase;
    in.isrRate = isrRateText;
    in.ivaRetRate = retainedVatRateText;
    in.creditDays = LCOND_CRED->text();
    in.remarks = ED_OBSERV->text();
    // The box counts only where the warehouse may be changed; otherwise the sale leaves from the
    // till's own warehouse, whatever the box shows.
    in.warehouse = CB_ALMACENES->isEnabled() ? warehouses_.LIST_CVE.value(CB_ALMACENES->currentIndex()).trimmed()
                                             : dm.ALMACEN.GET_ALM();
    in.satPaymentForm = EDTP->text().trimmed();
    in.paymentTypeText = CBTIPO_PAGO->currentText();
    in.conditions = edDesc_cond_pag->text();
    in.paymentType = selectedPaymentType();
    in.deferredPayment = cbformaPago->currentIndex() == 1;
    // The bank box is hidden and may be without a choice; the default then gives bank 0.
    in.bank = banks_.LIST_CVE.value(CBBANCO->currentIndex(), "0").trimmed().toInt();
    in.invoiceWithDiscounts = CHB_FAC_DESC->isChecked();
    in.ivaOnTickets = CHBDESG_IVA_TICKETS->isChecked();
    in.ieps = ChBdesglosarIEPS->isChecked();
    in.contact = EDCONTACTO_CLIENTE->text();
    in.purchaseOrder = EDNUM_ORDEN->text();
    in.received = dm.CAMBIO.VRECIBO;
    in.change = dm.CAMBIO.VCAMBIO;
    in.currency = documentCurrency();
    in.exchangeRate = EDTCAMBIO->text();
    in.relation = EDRELCFDI->text().trimmed();
    in.usoCfdi = EDID_USOCFDI->text().trimmed();
    in.exportKey = EdExportacion->text().trimmed();
    in.unitPriceWithoutTaxes = settings.USAR_PU_SI;
    in.deliveryKind = CBTIPOENTREGA->currentIndex();
    in.globalReceiver = globalReceiver_;
    in.periodicity = dm.FAC_GLOBAL.periodicidad;
    in.months = dm.FAC_GLOBAL.meses;
    in.year = dm.FAC_GLOBAL.anio;
    return in;
}

void TFVENTASGRAL::BBSAVEClick()
{
    TDMod& dm = dataModule();
    // Worked out with seriesToSave and not taken from TIPO_DOC, so an invoice without a series is
    // stopped before anything is prepared.
    const int kind = SaleDocumentKind::of(className_, checkedIndex(RGTIPO_IMP), seriesToSave()).TIPO_DOC;
    SaleHeaderRules::checkUsoCfdi(kind, dm.PARAMS.value("VERSION"), EDID_USOCFDI->text());
    const bool deferred = cbformaPago->currentIndex() == 1;
    const QString paymentForm = SaleHeaderGathering::paymentForm(EDTP->text().trimmed(), CBTIPO_PAGO->currentText());
    cfdisave::checkDeferredPaymentForm(kind, dm.PARAMS.value("VERSION"), deferred, paymentForm,
                                       paymentTypes_.LIST_CVE.contains(SaleHeaderRules::kCreditPaymentType));
    cfdisave::checkImmediatePaymentForm(kind, dm.PARAMS.value("VERSION"), !deferred, paymentForm);
    const int folSal = get_folio_salida();
    // One time is fixed for the whole save: the global-invoice question, the gathered header and a
    // refusal all use it, so they cannot fall on different days.
    saleTime = SaleHeaderGathering::prepare(dm.CIA, folSal, *conn_);
    // Asked before the refresh and the gathering, because headerInput takes the answer from
    // globalReceiver_ and the global-invoice data from the data module.
    askGlobalInformation(kind);
    // The inner block turns an unexpected error into a HeaderRefused through refuse, and lets one
    // that already is a HeaderRefused pass unchanged. The outer block can then treat both in the
    // same way.
    try {
        try {
            // Lines and totals are read once more, since another till may have changed the folio;
            // the header has to be built on the sums as they are now.
            ACTULIZAR_VENTAS();
            set_tipo_doc();
            // Emptied before the call, so a refused save does not leave the previous sale's data
            // for IMPRIMIR.
            gathered = GatheredSale();
            gathered = SaleHeaderGathering::gather(headerInput(), totals.total, saleTime, *conn_);
        } catch (const HeaderRefused&) {
            throw;
        } catch (const std::exception& e) {
            throw SaleHeaderGathering::refuse(db::describeError(e), folSal, dm.PARAMS.value("CN"), saleTime, *conn_,
                                              TERRORSDAO::textOf(e));
        }
    } catch (const HeaderRefused& refused) {
        // The view is refreshed under guard, so that a second failure there does not hide the
        // reason of the refusal, which is thrown next.
        ui::guarded(this, [this] { ACTULIZAR_VENTAS(); });
        throw AppError(refusalText(refused.reason(), "Error al guardar : "));
    }
}

void TFVENTASGRAL::askGlobalInformation(int kind)
{
    // Reset before asking, so that an exception in the question leaves no answer from the sale
    // before.
    globalReceiver_ = false;
    globalReceiver_ = globalinformation::ask(this, kind, selectedCustomer(), saleTime.date(), *conn_);
}

void TFVENTASGRAL::EXTRADATOSClick()
{
    // Held by a unique_ptr although it has a parent: deleting it takes it out of the parent's
    // children, so it is not deleted twice. A null or non-dialog result fails the cast and nothing
    // is run.
    std::unique_ptr<QWidget> dialog(TFormRegistry::create("TFFAC_ELEC_EXTRADATA", this));
    if (auto* modal = qobject_cast<QDialog*>(dialog.get()))
        modal->exec();
}

void TFVENTASGRAL::IMPRIMIR()
{
    TDMod& dm = dataModule();
    const QString now = TUTILS_DB::SERVER_DATETIME(*conn_).toString("dd/MM/yyyy hh:mm:ss");
    // A quotation is printed from the folio and the controls, as it has no saved header. The sale
    // document further down is printed from gathered, so it needs a completed BBSAVEClick.
    if (CHB_COT->isChecked()) {
        BBSAVE->setEnabled(false);
        SalePrint::Quotation q;
        q.cia = dm.CIA;
        q.folSal = get_folio_salida();
        q.customer = selectedCustomer();
        q.dateTime = now;
        q.paymentType = CBTIPO_PAGO->currentText();
        q.remarks = ED_OBSERV->text();
        q.warehouse = dm.ALMACEN.GET_ALM();
        q.ticketLayout = CHB_TICEKT_COT->isChecked();
        q.vatApart = CHB_DESGLOSAR_IVA->isChecked();
        SalePrint::printQuotation(q, dm.PARAMS, *conn_);
        TCON_DB::COMMIT(conn_.get(), false);
        if (!settings.ALLOW_MODIFY_COT)
            flags = SaleLineFlags();
        return;
    }
    const TVENTAGRAL& v = gathered.venta;
    SalePrint::Document doc;
    doc.cia = dm.CIA;
    doc.tipoDoc = v.vtipo_doc;
    doc.folio = v.vfolio;
    doc.serie = v.VSERIE;
    doc.warehouse = dm.ALMACEN.GET_ALM();
    doc.received = dm.CAMBIO.VRECIBO;
    doc.change = dm.CAMBIO.VCAMBIO;
    doc.dateTime = now;
    doc.leyendaPagare = CHB_LPAG->isChecked();
    SalePrint::Switches sw;
    sw.previewInvoice = settings.PREVISUALIZAR_VENTA;
    sw.printTicket = settings.IMP_TICKET;
    sw.taxesApart = settings.DESGLOSARIMPUESTOS;
    sw.exitSheets = settings.IMP_SALXCLAS_VENTAS;
    sw.labels = CHB_ETIQ->isChecked();
    const QStringList answers = SalePrint::printDocument(doc, sw, dm.PARAMS, *conn_, this);
    TCON_DB::COMMIT(conn_.get(), false);
    // The answers are shown after the commit, so no transaction stays open while a message waits
    // for the cashier.
    for (const QString& answer : answers)
        ui::info(answer, this);
}

void TFVENTASGRAL::inicilializar_conf_venta()
{
    TDMod& dm = dataModule();
    dm.FAC_GLOBAL.clear();  // a new sale starts without the last one's global-invoice data
    // fill sends no signals, so the fields that depend on customer and payment type are brought up
    // to date by the explicit calls that follow.
    fill(CBCLI, customers_, "1");
    fill(CBTIPO_PAGO, paymentTypes_, "0");
    CHB_CAT_SAT->setChecked(true);
    EDTP->setReadOnly(true);
    GET_VAL_CAT_SAT();
    fill(CBBANCO, banks_, "0");
    RB_CONTADO->setChecked(true);
    if (invoicePrintKindKept_) {
        // The next document's folio and the retention of the customer it starts with, as a
        // new window shows them.
        LOAD_FOLIO();
        PROCESS_P_RESICO();
    } else {
        RB_TICKET->setChecked(true);
    }
    edDesc_cond_pag->clear();
    const QString told = LMSG->text();  // what the web send said stays in view
    // Clears the message label at its start, which is why the text was set aside just before. It
    // also reloads the credit days that the payment conditions on the next line are made from.
    SET_DATOS_CLI();
    LMSG->setText(told);
    UPDATE_CONDICIONES_PAGO();
    ChBdesglosarIEPS->setChecked(settings.GENERA_IEPS_FACTURA);
    STTOTISR->clear();
    STIVARETTOT->clear();
    EDRELCFDI->clear();
    ST_DESC_REL_CFDI->clear();
    if (settings.LOADLOGINAFTERV) {
        TFlogin login(dm, TFMAIN::instance(), this);
        login.exec();
    }
}

void TFVENTASGRAL::keepInvoicePrintKind()
{
    // The button is checked before the mark is set; from then on inicilializar_conf_venta leaves
    // the print kind alone instead of going back to TICKET.
    RB_FACTURA->setChecked(true);
    invoicePrintKindKept_ = true;
}

SaleLineEntry::Lookup TFVENTASGRAL::productLookup() const
{
    const TDMod& dm = dataModule();
    SaleLineEntry::Lookup lookup;
    lookup.cia = dm.CIA;
    lookup.vatRate = dm.PARAMS.value("IVA");
    lookup.warehouse = dm.ALMACEN.GET_ALM();
    lookup.classFilter = dm.PARAMS.value("TIPO_CAT_PROD");
    lookup.validatePromo = settings.VALIDAR_PROMO;
    // The date is parsed only when promotions are checked, so a missing or malformed FECHA_IN does
    // not matter to other shops.
    if (settings.VALIDAR_PROMO)
        lookup.promoDate = TCONVERS_::STRTODATETIME_(dm.PARAMS.value("FECHA_IN")).date();
    lookup.refuseZeroPrice = settings.DISABLE_IMPORT_0;
    return lookup;
}

int TFVENTASGRAL::saleKindIndex() const { return checkedIndex(RGventa); }

int TFVENTASGRAL::priceIndex() const { return checkedIndex(RGPRECIOS); }

void TFVENTASGRAL::showCompanyPicture()
{
    // Forgetting the product makes showProductPicture load the picture again when the same product
    // is selected next; otherwise the company picture would remain.
    pictureProduct_.clear();
    ImagepROD->setPixmap(companyPicture_);
}
