/*
 * Saves the lines of an exit folio as a pre-sale and prints them as an exit ticket or a quotation.
 * BBSAVEClick brings the lines up to date, commits them and stores the request; afterSave then
 * locks the form, prints and prepares it for the next sale. Printing reads the folio from the
 * form, so it has to come before that reset.
 */
#include "sales/ui/TFPREVENTA.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include "sales/data/ExitFolioLines.h"
#include "sales/rules/PreSaleSave.h"
#include "sales/rules/SaleFollowUps.h"
#include "sales/rules/TCOD_BAR.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kTicketModule = "TFQRFOL_SAL";
// The barcode picture of the exit ticket, in the program's folder ("PATH_APP"), without ".bmp".
const QString kBarcodeFile = "cb_folsal.1";

// Turns a missing data module into an error message instead of a null dereference.
TDMod& dataModule()
{
    if (!TDMod::instance())
        throw AppError("No hay modulo de datos");
    return *TDMod::instance();
}

}  // namespace

TFPREVENTA::TFPREVENTA(QWidget* parent) : TFVENTADIR_MOD_PRE("TFPREVENTA", parent)
{
    setWindowTitle("PREVENTA");
    FormCreate();
}

void TFPREVENTA::FormCreate()
{
    TFVENTADIR_MOD_PRE::FormCreate();
    for (QWidget* w :
         {static_cast<QWidget*>(RGventa), static_cast<QWidget*>(RGTIPO_IMP), Panel7, static_cast<QWidget*>(RGPRECIOS)})
        w->hide();
    TCON_DB& conn = *connection();
    for (const char* key : {"MSG_FOOT_PREV", "MSG_HEADER_PREV"})
        PARAMS_R.insert(key, TPARAMS_DAO::GET_PARAM_TO_STRING(conn, key, kTicketModule));
    // A setting stored for this screen wins, even when it says no; the general one in PARAMS
    // counts only if the screen has none.
    imprimirPV = TPARAMS_DAO::EXIST_PARAM(conn, "IMP_PREVENTA", className())
                     ? TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(conn, "IMP_PREVENTA", className())
                     : TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(dataModule().PARAMS, "IMP_PREVENTA");
    TCON_DB::COMMIT(&conn, false);
}

bool TFPREVENTA::FormShortCut(int key, Qt::KeyboardModifiers modifiers)
{
    // Ctrl+Enter (the login again) is the main window's, on every screen.
    if (modifiers & Qt::ControlModifier)
        return false;
    switch (key) {
    case Qt::Key_F2:
    case Qt::Key_F5:
        return true;  // the sale-kind and document-kind choices are hidden here
    case Qt::Key_F12:
        if (BBSAVE->isEnabled())
            BBSAVEClick();
        return true;
    default:
        // Goes straight to TFVENTASGRAL, passing over the direct base class's own shortcuts.
        return TFVENTASGRAL::FormShortCut(key, modifiers);
    }
}

void TFPREVENTA::BBSAVEClick()
{
    TDMod& dm = dataModule();
    // Pending edits are applied before the folio and lines are read. The lines are refreshed again
    // after the voucher commissions are deleted, so that the form matches what is stored.
    APPLY_UPDATE();
    const int folio = get_folio_salida();
    ACTULIZAR_VENTAS();
    ExitFolioLines::DEL_COM_VALES(dm.CIA, folio, SaleHeaderGathering::kVoucherCommission, *connection());
    // PreSaleSave::save gets database settings and not this connection, so the line changes are
    // committed before it runs.
    TCON_DB::COMMIT(connection(), false);
    ACTULIZAR_VENTAS();

    PreSaleSave::Request request;
    request.folio = folio;
    request.customer = selectedCustomer();
    request.profile = selectedProfile();
    request.login = dm.LOGIN;
    request.computerName = dm.PARAMS.value("CN");
    if (settings.SHOW_VENTAEXTRADATA)
        request.extra = askExtraData(folio, request.customer);
    try {
        PreSaleSave::save(request, {dm.DBZUVA.databaseName, dm.DBZUVA.params});
    } catch (const std::exception& e) {
        ui::error(e, this);
        // A failed save skips afterSave, so the form stays open with its lines and can be saved
        // again.
        return;
    }
    afterSave(request.customer);
}

void TFPREVENTA::afterSave(int customer)
{
    TDMod& dm = dataModule();
    BBSAVE->setEnabled(false);
    BBDEL->setEnabled(false);
    flags = SaleLineFlags();
    DES_HABILITAR_VENTA();
    BBPRINT->setEnabled(true);

    const QString creditMessage = TPARAMS_DAO::GET_PARAM_TO_STRING(*connection(), "SHOW_MSG_VENTACREDITO", className());
    // An empty message setting turns the balance notice off, and a balance of 0 or less shows
    // none.
    if (!creditMessage.isEmpty()) {
        double charges = 0, payments = 0, balance = 0;
        TCTAXCOB(*connection(), dm.CIA).GET_SALDO_CLI(dm.CIA, customer, charges, payments, balance);
        if (balance > 0)
            ui::info(creditMessage + " " + TCONVERS_::FLOATTOSTR_(balance), this);
    }
    TCON_DB::COMMIT(connection(), false);
    const int prints = SaleFollowUps::printCount(
        TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(dm.PARAMS, "IMP_AUTO_TICKET_AL_SALVAR"), settings.NUM_IMPRESIONES);
    // Each print is guarded separately, so an error in one does not keep the next print or the
    // reset below from running.
    for (int i = 0; i < prints; ++i)
        ui::guarded(this, [this] { BBPRINTClick(); });
    if (settings.AUTO_ABRIR_VENTA)
        ui::guarded(this, [this] { GENERAR_VENTAYFOCUSONCB(); });
    ui::guarded(this, [this] { inicilializar_conf_venta(); });
}

void TFPREVENTA::BBPRINTClick()
{
    if (CHB_COT->isChecked())
        return IMPRIMIR();
    printExitTicket();
}

void TFPREVENTA::printExitTicket()
{
    TDMod& dm = dataModule();
    const int folio = get_folio_salida();
    const QString barcode = dm.PATH_APP + kBarcodeFile;
    // The picture must be written before the report runs, since the report is only given its path.
    TCOD_BAR::GEN_COD_BAR(barcode, QString::number(folio));
    // The report data holds plain pointers to this copy and to PARAMS_R, so both must outlive the
    // report call below.
    TMapString settingsCopy = dm.PARAMS;
    TDATA_GEN d;
    d.FECHA = TUTILS_DB::SERVER_DATETIME(*connection()).toString("dd/MM/yyyy hh:mm:ss");
    d.PATH_CODBAR = barcode;
    d.PARAMS_S = &settingsCopy;
    d.CONN = connection();
    d.VCIA = qint16(dm.CIA);
    d.FOL = folio;
    d.PRINT2 = dm.PARAMS.value("PRINTER2");
    d.PARAMS_R = &PARAMS_R;
    const QString answer = TLOAD_REPORT().CHOOSE_SIMPLE_REPORT(kTicketModule, imprimirPV ? 1 : 0, d);
    TCON_DB::COMMIT(connection(), false);
    if (answer != "OK")
        ui::info(answer, this);
}
