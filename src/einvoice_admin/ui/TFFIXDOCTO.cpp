/*
 * Shows one document's header and product lines and writes corrections back through
 * DocumentCorrection. FIND_DOC loads the screen for the key that SET_VAR stores, and
 * reloadDocument repeats that load after a save. Return in a watched box or in the grid opens a
 * picker, which fills in the value and enables its save button. Header values and some linked
 * editors work on CONN, while lines, product keys and taxes use a second connection. A commit on
 * CONN would also take payment rows still pending there, so storePaymentRows runs before it.
 * done() settles both connections on closing.
 */
#include "einvoice_admin/ui/TFFIXDOCTO.h"
#include "cfdi/rules/CfdiHeaderRefusals.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/TCFDI3_3_CAT.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/TGridModel.h"
#include "einvoice_admin/ui/ModalScreens.h"
#include "einvoice_admin/ui/TFADMCOMPLEPAGOS.h"
#include "einvoice_admin/ui/TFCARTAPORTE_ADM.h"
#include "einvoice_admin/ui/TFCOMERCIO_EXT.h"
#include "einvoice_admin/ui/TFCOMPLEMENTOS.h"
#include "einvoice_admin/ui/TFFAC_ELEC_EXTRADATA.h"
#include "einvoice_admin/ui/TFREL_CFDI.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/TVENTAD.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

namespace {

// The value of NDOC for which FIND_DOC enables the payment complements button; for other kinds the
// button stays disabled.
constexpr int PAYMENT_DOCUMENT = 10;

// The box is created without a parent; it gets one when the layout it is added to belongs to a
// widget, which then owns it.
QLineEdit* shownOnly()
{
    auto* box = new QLineEdit;
    box->setReadOnly(true);
    return box;
}

}  // namespace

// The order matters: CONN must exist before the KeptWork built on it, and the header, grid and
// links must be built before their buttons are connected below.
TFFIXDOCTO::TFFIXDOCTO(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("FFIXDOCTO");
    CONN = TDMod::current().newConnection();
    paymentRows_ = std::make_unique<KeptWork>(*CONN);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildHeader());
    lines_ = new TGridModel(this);
    lines_->setColumns({{"CTRL", "RENGLON"},
                        {"ID_PRODSERV_SAT", "CLAVE PROD/SERV SAT"},
                        {"DESC_PROD_SERV_SAT", "DESCRIPCION PROD/SERV SAT", 200},
                        {"PORC_IVA", "% IVA"},
                        {"PORC_IEPS", "% IEPS"},
                        {"CANTIDAD", "CANTIDAD"},
                        {"PRODUCTO", "CLAVE PRODUCTO"},
                        {"NOMBRE", "PRODUCTO", 200},
                        {"ID_UNIDAD_SAT", "CLAVE UNIDAD SAT"},
                        {"DESC_UNIDAD", "UNIDAD"}});
    DBGDET = new QTableView;
    TGridModel::setUp(DBGDET, lines_, false);
    DBGDET->verticalHeader()->hide();
    // Return on a grid row reaches eventFilter, which opens the product key picker for the current
    // line.
    DBGDET->installEventFilter(this);
    auto* box = new QGroupBox("PRODUCTOS");
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(DBGDET, 1);
    auto* lineButtons = new QHBoxLayout;
    BBSAVEDET = new QPushButton("GUARDAR CLAVES");
    FIXIMPUESTOS = new QPushButton("IMPUESTOS");
    lineButtons->addWidget(BBSAVEDET);
    lineButtons->addWidget(FIXIMPUESTOS);
    lineButtons->addStretch();
    boxLayout->addLayout(lineButtons);
    layout->addWidget(box, 1);
    layout->addWidget(buildLinks());
    BBSAVEDET->setEnabled(false);
    FIXIMPUESTOS->setEnabled(false);

    // Connects a button to a member function and runs it inside ui::guarded, so the save methods
    // can simply throw when a correction is refused.
    const auto on = [this](QPushButton* button, void (TFFIXDOCTO::*action)()) {
        connect(button, &QPushButton::clicked, this, [this, action] { ui::guarded(this, [&] { (this->*action)(); }); });
    };
    on(BBc_FormaPago, &TFFIXDOCTO::BBc_FormaPagoClick);
    on(BBc_MetodoPago, &TFFIXDOCTO::BBc_MetodoPagoClick);
    on(BBc_Moneda, &TFFIXDOCTO::BBc_MonedaClick);
    on(BBc_UsoCFDI, &TFFIXDOCTO::BBc_UsoCFDIClick);
    on(BBc_TipoRelacion, &TFFIXDOCTO::BBc_TipoRelacionClick);
    on(BBSAVEDET, &TFFIXDOCTO::BBSAVEDETClick);
    on(FIXIMPUESTOS, &TFFIXDOCTO::FIXIMPUESTOSClick);
    on(SBBUSCAR, &TFFIXDOCTO::reloadDocument);
    // textEdited fires for typing only, not for setText, so filling the box in showHeader does not
    // enable the save button.
    connect(EDCONDPAGO, &QLineEdit::textEdited, this, [this] { BBc_FormaPago->setEnabled(true); });
    resize(sizeHint());
}

TFFIXDOCTO::~TFFIXDOCTO() = default;

QWidget* TFFIXDOCTO::buildHeader()
{
    auto* header = new QWidget;
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(0, 0, 0, 0);
    EDFOLIO = shownOnly();
    EDSERIE = shownOnly();
    EDDOCTO = shownOnly();
    SBBUSCAR = new QPushButton("BUSCAR");
    auto* key = new QHBoxLayout;
    for (const auto& [caption, box] :
         {std::pair{"FOLIO", EDFOLIO}, std::pair{"SERIE", EDSERIE}, std::pair{"DOCTO", EDDOCTO}}) {
        key->addWidget(new QLabel(caption));
        key->addWidget(box);
    }
    key->addWidget(SBBUSCAR);
    grid->addLayout(key, 0, 0, 1, 4);

    int row = 1;
    // Adds one grid row and moves on to the next, since row is captured by reference. Description
    // and button may be null, which leaves their cells empty; a button given here starts disabled
    // until its value is changed.
    const auto line = [&](const QString& caption, QLineEdit* edit, QLabel* description, QPushButton* button) {
        grid->addWidget(new QLabel(caption), row, 0);
        grid->addWidget(edit, row, 1);
        if (description)
            grid->addWidget(description, row, 2);
        if (button) {
            button->setEnabled(false);
            grid->addWidget(button, row, 3);
        }
        ++row;
    };
    EDIDREGIMEN = shownOnly();
    STEDIDREGIMEN = new QLabel;
    line("REGIMEN", EDIDREGIMEN, STEDIDREGIMEN, nullptr);
    EDc_FormaPago = shownOnly();
    EDc_FormaPago->setEnabled(false);
    STc_FormaPago = new QLabel;
    line("FORMA PAGO", EDc_FormaPago, STc_FormaPago, nullptr);
    EDCONDPAGO = new QLineEdit("30 DIAS");
    BBc_FormaPago = new QPushButton("GUARDAR");
    line("CONDICIONES PAGO", EDCONDPAGO, nullptr, BBc_FormaPago);
    EDc_MetodoPago = new QLineEdit;
    STc_MetodoPago = new QLabel;
    BBc_MetodoPago = new QPushButton("GUARDAR");
    line("METODO DE PAGO", EDc_MetodoPago, STc_MetodoPago, BBc_MetodoPago);
    EDc_Moneda = new QLineEdit;
    STc_Moneda = new QLabel;
    BBc_Moneda = new QPushButton("GUARDAR");
    line("MONEDA", EDc_Moneda, STc_Moneda, BBc_Moneda);
    EDTCAMBIO = shownOnly();
    line("T CAMBIO", EDTCAMBIO, nullptr, nullptr);
    EDc_UsoCFDI = new QLineEdit;
    STc_UsoCFDI = new QLabel;
    BBc_UsoCFDI = new QPushButton("GUARDAR");
    line("USO DE CFDI", EDc_UsoCFDI, STc_UsoCFDI, BBc_UsoCFDI);
    EDc_TipoRelacion = new QLineEdit;
    STc_TipoRelacion = new QLabel;
    BBc_TipoRelacion = new QPushButton("GUARDAR");
    line("RELACION CFDI", EDc_TipoRelacion, STc_TipoRelacion, BBc_TipoRelacion);
    grid->setColumnStretch(2, 1);
    // The names are functional: pickSat cuts off the first two characters to get the catalog, so
    // "EDc_MetodoPago" asks for "c_MetodoPago". EDc_Moneda needs no name because pickMoneda uses
    // another picker.
    EDc_MetodoPago->setObjectName("EDc_MetodoPago");
    EDc_UsoCFDI->setObjectName("EDc_UsoCFDI");
    EDc_TipoRelacion->setObjectName("EDc_TipoRelacion");
    for (QLineEdit* edit : {EDc_MetodoPago, EDc_Moneda, EDc_UsoCFDI, EDc_TipoRelacion})
        edit->installEventFilter(this);
    return header;
}

QWidget* TFFIXDOCTO::buildLinks()
{
    auto* links = new QWidget;
    auto* row = new QHBoxLayout(links);
    row->setContentsMargins(0, 0, 0, 0);
    LRELACION = new QPushButton("<<RELACION DE CFDI>>");
    LCOMPLEMENTOSPAGO = new QPushButton("<<ADMON COMPLEMENTOS DE PAGO>>");
    LCOMPLEMENTOS = new QPushButton("<<COMPLEMENTOS>>");
    LDATOSGLOBALES = new QPushButton("<<DATOS GLOBALES>>");
    BCARTAPORTE = new QPushButton("CARTA PORTE");
    BCOMERCIOEXT = new QPushButton("COMERCIO EXTERIOR");
    for (QPushButton* b : {LRELACION, LCOMPLEMENTOSPAGO, LCOMPLEMENTOS, LDATOSGLOBALES, BCARTAPORTE, BCOMERCIOEXT})
        row->addWidget(b);
    row->addStretch();
    // Stays off until FIND_DOC has loaded a document and knows its kind.
    LCOMPLEMENTOSPAGO->setEnabled(false);

    connect(LRELACION, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            TFREL_CFDI editor(this);
            editor.FIND_DATOS(1, NDOC, IDVENTA, SERIE);
            editor.SET_FOL_SALIDA_VENTA(VENTAGRAL.relationsExitFolio());
            // The relation type is copied from this screen's boxes, so a type picked but not yet
            // saved is shown too, and it cannot be changed in the editor.
            editor.EDRELCFDI_->setText(EDc_TipoRelacion->text());
            editor.ST_DESC_REL_CFDI_->setText(STc_TipoRelacion->text());
            editor.EDRELCFDI_->setEnabled(false);
            editor.exec();
        });
    });
    connect(LCOMPLEMENTOS, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            TFCOMPLEMENTOS editor(this);
            editor.SETFOLSAL(FOL_SAL);
            editor.INI_SET_DATA(FOL_SAL);
            editor.exec();
        });
    });
    connect(LCOMPLEMENTOSPAGO, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            // A loss of earlier kept rows must be raised before begin() starts keeping again. The
            // flag is set before the editor opens, so even if the editor fails halfway, the next
            // storePaymentRows still settles whatever it posted.
            paymentRows_->refuseIfLost();
            paymentRows_->begin();
            paymentRowsPosted_ = true;
            TFADMCOMPLEPAGOS editor(this);
            editor.SET_CONN(*CONN);
            editor.FIND_PAGOS(FOL_SAL);
            editor.set_cliente(IDCLI);
            editor.exec();
        });
    });
    connect(LDATOSGLOBALES, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            TFFAC_ELEC_EXTRADATA dialog(this);
            dialog.SET_DATA_INI(1, NDOC, IDVENTA, SERIE, m_factura);
            dialog.exec();
        });
    });
    // Both editors commit CONN when they make their complement's row.
    connect(BCARTAPORTE, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            // Pending payment rows are linked and committed first; otherwise the editor's own
            // commit would store them without their payments being linked. If they are refused,
            // the exception keeps the editor from opening.
            storePaymentRows();
            auto* editor = new TFCARTAPORTE_ADM;
            editor->SET_DATA_CFDI(NDOC, IDVENTA, VENTAGRAL.relationsExitFolio(), SERIE);
            editor->INI_CARTAPORTE(VENTAGRAL.relationsExitFolio(), *CONN);
            showModal(editor, this);
        });
    });
    connect(BCOMERCIOEXT, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            storePaymentRows();
            TFCOMERCIO_EXT editor(this);
            editor.INI_COMERCIOEXT(VENTAGRAL.relationsExitFolio(), IDCLI, *CONN);
            editor.exec();
        });
    });
    return links;
}

// Opens the lines' connection on first use and returns the same one afterwards. Its transaction is
// separate from CONN's, so a header commit does not store product keys that still wait for
// BBSAVEDET.
TCON_DB& TFFIXDOCTO::GET_CONN_UPDATE_DET()
{
    if (!conn_update_det)
        conn_update_det = TDMod::current().newConnection();
    return *conn_update_det;
}

DocumentCorrection::Documento TFFIXDOCTO::document() const { return {cia_, NDOC, IDVENTA, SERIE}; }

// Settles the payment rows pending on CONN, and does nothing more when the payment editor was not
// opened since the last call. Callers rely on the exception to stop before their own commit.
void TFFIXDOCTO::storePaymentRows()
{
    // The flag is cleared before anything can throw, so after a loss or a refusal the next call
    // does not try to link rows that are already gone.
    const bool posted = std::exchange(paymentRowsPosted_, false);  // a loss rolls them back too
    paymentRows_->refuseIfLost();
    if (!posted)
        return;
    try {
        DocumentCorrection::linkPayments(document(), FOL_SAL, *CONN);
        TCON_DB::COMMIT(CONN.get(), false);
    } catch (...) {
        // Linking and commit fail as one: the rows are rolled back and no longer kept, and the
        // error goes on to the caller.
        TCON_DB::ROLLBACK(CONN.get());
        paymentRows_->end();
        throw;
    }
    paymentRows_->end();
}

// Sets the key that document() hands to every correction. The series is trimmed here, so the reads
// and saves that follow use the trimmed form.
void TFFIXDOCTO::SET_VAR(int cia, int folio, int kind, const QString& serie)
{
    cia_ = cia;
    IDVENTA = folio;
    NDOC = kind;
    SERIE = serie.trimmed();
    EDFOLIO->setText(QString::number(folio));
    EDSERIE->setText(SERIE);
    EDDOCTO->setText(QString::number(kind));
}

void TFFIXDOCTO::loadLines()
{
    // The model reads from IBQDET, so it must let go of the query before the query is filled
    // again, and gets it back afterwards. Reading through the lines' connection makes product keys
    // picked but not yet saved visible in the grid.
    lines_->releaseQuery();
    TVENTAD::LOAD_VENTA_DETALLE_PRODGRAL_ON_QRY(IBQDET, IDVENTA, NDOC, cia_, SERIE, GET_CONN_UPDATE_DET());
    lines_->setQuery(&IBQDET);
}

// Loads lines, header and permissions for one document, and can be called again for the same one.
// VENTAGRAL has to be read before the steps after it, which take the exit folio, customer and
// header values from it.
void TFFIXDOCTO::FIND_DOC(int cia, int folio, int kind, const QString& serie, const TMapString& params)
{
    SET_VAR(cia, folio, kind, serie);
    params_ = params;
    loadLines();
    VENTAGRAL = TVENTAD::LOAD_VENTA_GRAL(SERIE, IDVENTA, NDOC, cia_, *CONN);
    const TDMod& run = TDMod::current();
    // The SAT catalogs are in a database of their own, named by the DB_SAT parameter; this
    // connection serves only the descriptions in showHeader and is closed at the end of the load.
    TCON_DB sat(TMANAGER_LIST::FIND_IN_LIST(params_, "DB_SAT", true), run.DBZUVA.params.value(0),
                run.DBZUVA.params.value(1));
    LCOMPLEMENTOSPAGO->setEnabled(NDOC == PAYMENT_DOCUMENT);
    FOL_SAL = VENTAGRAL.VFOL_SAL;
    // Complements are kept by the exit folio, which a service document has not.
    BCARTAPORTE->setEnabled(VENTAGRAL.relationsExitFolio() > 0);
    BCOMERCIOEXT->setEnabled(VENTAGRAL.relationsExitFolio() > 0);
    IDCLI = VENTAGRAL.VCLIENTE;
    showHeader(sat);
    // Asked at every load: a document stamped meanwhile is no longer offered for changes.
    ALLOW_UPDATE = !DocumentCorrection::stamped(document(), *CONN);
    FIXIMPUESTOS->setEnabled(ALLOW_UPDATE);
    TCON_DB::CLOSE_CONN(&sat);
}

// Fills the header from VENTAGRAL. The regime comes from the parameters, payment form and currency
// are translated through CONN, and the descriptions of method, use and relation are looked up in
// the SAT database.
void TFFIXDOCTO::showHeader(TCON_DB& sat)
{
    const TPROD_SATBEAN regimen = TCFDI3_3_CAT::GET_DESC_REGIMEN(params_);
    EDIDREGIMEN->setText(regimen.ID_CAT_SAT);
    STEDIDREGIMEN->setText(regimen.DESC_CAT_SAT);
    const TPROD_SATBEAN forma = TCFDI3_3_CAT::GET_DESC_FORMA_PAGO_FROM_IDSAT(VENTAGRAL.VDESC_TIPO_PAGO, *CONN);
    EDc_FormaPago->setText(forma.ID_CAT_SAT);
    STc_FormaPago->setText(forma.DESC_CAT_SAT);
    EDCONDPAGO->setText(VENTAGRAL.VDESC_LIM_CRED);
    EDc_MetodoPago->setText(VENTAGRAL.VFORMA_PAGO);
    STc_MetodoPago->setText(TCFDI3_3_CAT::GET_MetodoPago_FROM_ID(VENTAGRAL.VFORMA_PAGO, sat).DESC_CAT_SAT);
    const TPROD_SATBEAN moneda = TCFDI3_3_CAT::GET_MONEDA_FROM_IDSYS(VENTAGRAL.VMONEDA, *CONN);
    EDc_Moneda->setText(moneda.ID_CAT_SAT);
    STc_Moneda->setText(moneda.DESC_CAT_SAT);
    // Currency 0 leaves the rate blank; for another currency the rate is the one for the
    // document's own date, not today's.
    EDTCAMBIO->setText(VENTAGRAL.VMONEDA == 0
                           ? QString()
                           : TCFDI3_3_CAT::get_tcambio(VENTAGRAL.VMONEDA, VENTAGRAL.VFEHAMOV.date(), *CONN));
    EDc_UsoCFDI->setText(VENTAGRAL.VUSOCFDI);
    STc_UsoCFDI->setText(TCFDI3_3_CAT::GET_USO_CFDI(VENTAGRAL.VUSOCFDI, sat).DESC_CAT_SAT);
    EDc_TipoRelacion->setText(VENTAGRAL.VID_RELACION);
    STc_TipoRelacion->setText(TCFDI3_3_CAT::GET_RELACION_CFDI(VENTAGRAL.VID_RELACION, sat).DESC_CAT_SAT);
}

void TFFIXDOCTO::reloadDocument() { FIND_DOC(cia_, IDVENTA, NDOC, SERIE, params_); }

// The path shared by the header buttons. If the payment rows or the header are refused, the
// exception skips the rest, so the button stays enabled and the value stays in its box for another
// try.
void TFFIXDOCTO::save(DocumentCorrection::Campo campo, const QVariant& value, QPushButton* button, bool reload)
{
    storePaymentRows();  // the header's commit would store the payment rows left
    DocumentCorrection::saveHeader(document(), campo, value, *CONN);
    // The header's commit has ended the transaction on CONN, so there is nothing left to keep.
    paymentRows_->end();
    button->setEnabled(false);
    if (reload)
        reloadDocument();
}

// Despite its name, this button saves the payment conditions typed in EDCONDPAGO; the payment form
// itself is display only.
void TFFIXDOCTO::BBc_FormaPagoClick()
{
    save(DocumentCorrection::Campo::Condiciones, EDCONDPAGO->text(), BBc_FormaPago, true);
}

void TFFIXDOCTO::BBc_MetodoPagoClick()
{
    save(DocumentCorrection::Campo::MetodoPago, EDc_MetodoPago->text().trimmed(), BBc_MetodoPago, true);
}

// Saves the system's currency id from pickMoneda, not the SAT key shown in the box. The reload
// then also refreshes the exchange rate.
void TFFIXDOCTO::BBc_MonedaClick() { save(DocumentCorrection::Campo::Moneda, ID_MONEDA_SYS, BBc_Moneda, true); }

// No reload is needed, because the picker has already put both the key and its description on the
// screen.
void TFFIXDOCTO::BBc_UsoCFDIClick()
{
    save(DocumentCorrection::Campo::UsoCfdi, EDc_UsoCFDI->text().trimmed(), BBc_UsoCFDI, false);
}

void TFFIXDOCTO::BBc_TipoRelacionClick()
{
    save(DocumentCorrection::Campo::Relacion, EDc_TipoRelacion->text().trimmed(), BBc_TipoRelacion, false);
}

// Saves the picked keys on the connection where they wait. The button is disabled last, so a
// failed save or reload leaves it enabled.
void TFFIXDOCTO::BBSAVEDETClick()
{
    DocumentCorrection::saveProductKeys(document(), GET_CONN_UPDATE_DET());
    reloadDocument();
    BBSAVEDET->setEnabled(false);
}

// Works on the lines' connection, the one that also holds unsaved product keys, and reloads only
// when recomputeTaxes reports true.
void TFFIXDOCTO::FIXIMPUESTOSClick()
{
    if (DocumentCorrection::recomputeTaxes(document(), GET_CONN_UPDATE_DET()))
        reloadDocument();
}

// Sets the SAT key by company and product, without naming a line or document. Nothing happens when
// changes are not allowed, when the grid has no current row (row is -1) or when the picker is
// cancelled.
void TFFIXDOCTO::pickProductKey()
{
    const int row = DBGDET->currentIndex().row();
    if (!ALLOW_UPDATE || row < 0)
        return;
    const QString producto = lines_->value(row, "PRODUCTO");
    const std::optional<TFPARAM_SAT::Choice> chosen = TFPARAM_SAT::pick(this, "c_ClaveProdServ");
    if (!chosen)
        return;
    BBSAVEDET->setEnabled(true);
    DocumentCorrection::setProductKey(cia_, producto, {chosen->id, chosen->desc, chosen->desc2, {}},
                                      GET_CONN_UPDATE_DET());
    // Reads the lines again so that the grid shows the new key before it is saved.
    loadLines();
}

// Lets the user choose from a SAT catalog and fills box and description together; cancelling
// leaves both, and the button, as they were. Only the CFDI use passes a list of keys; the other
// boxes pass an empty one.
void TFFIXDOCTO::pickSat(QLineEdit* edit, QLabel* description, QPushButton* saveButton)
{
    // The catalog is the edit's name without "ED"; the uses are those of the version in force.
    const QStringList keys =
        edit == EDc_UsoCFDI ? cfdiheader::usesOf(TDMod::current().PARAMS.value("VERSION_CFDI")) : QStringList();
    const std::optional<TFPARAM_SAT::Choice> chosen = TFPARAM_SAT::pick(this, edit->objectName().mid(2), {}, keys);
    if (!chosen)
        return;
    edit->setText(chosen->id);
    description->setText(chosen->desc);
    saveButton->setEnabled(true);
}

// Box, description and system id must change together, since the box shows the SAT key while
// BBc_MonedaClick saves the id. The button is enabled only here, so a click on it follows a pick.
void TFFIXDOCTO::pickMoneda()
{
    const std::optional<PickedCurrency> chosen = pickCurrency(this);
    if (!chosen)
        return;
    EDc_Moneda->setText(chosen->satKey);
    STc_Moneda->setText(chosen->description);
    BBc_Moneda->setEnabled(true);
    ID_MONEDA_SYS = chosen->systemId;
}

// Handles Return in the watched widgets; other events, including the keypad's Enter
// (Qt::Key_Enter), go to QDialog. The type is tested first because the cast is valid only for key
// events.
bool TFFIXDOCTO::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Return)
        return QDialog::eventFilter(watched, event);
    ui::guarded(this, [&] {
        if (watched == DBGDET)
            pickProductKey();
        else if (watched == EDc_Moneda)
            pickMoneda();
        else if (watched == EDc_MetodoPago)
            pickSat(EDc_MetodoPago, STc_MetodoPago, BBc_MetodoPago);
        else if (watched == EDc_UsoCFDI)
            pickSat(EDc_UsoCFDI, STc_UsoCFDI, BBc_UsoCFDI);
        else if (watched == EDc_TipoRelacion)
            pickSat(EDc_TipoRelacion, STc_TipoRelacion, BBc_TipoRelacion);
    });
    // Consuming the key keeps it from reaching the dialog, where Return could press a default
    // button.
    return true;
}

// QDialog's accept and reject both end here, so the connections are settled however the dialog is
// closed. Errors are shown, and closing still goes on.
void TFFIXDOCTO::done(int result)
{
    if (!CONN->DB_)
        return QDialog::done(result);  // closed before
    // Model and query let go of the lines' connection before it is closed below.
    lines_->releaseQuery();
    IBQDET.close();
    try {
        if (conn_update_det) {
            // The rollback must come before the close, because closing a connection commits.
            TCON_DB::ROLLBACK(conn_update_det.get());  // line keys not saved are given up
            TCON_DB::CLOSE_CONN(conn_update_det.get());
        }
        // Has its own try so that refused payment rows, already rolled back, are reported without
        // skipping the close of CONN.
        try {
            storePaymentRows();
        } catch (const std::exception& e) {
            ui::error(e, this);
        }
        TCON_DB::CLOSE_CONN(CONN.get());  // commits what the linked editors posted
    } catch (const std::exception& e) {
        ui::error(e, this);
    }
    QDialog::done(result);
}
