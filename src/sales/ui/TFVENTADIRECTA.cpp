#include "sales/ui/TFVENTADIRECTA.h"
#include "cfdi/rules/CfdiSaveCheck.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/EditGridModel.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/CashCollection.h"
#include "sales/rules/DirectSaleSave.h"
#include "sales/rules/SaleFollowUps.h"
#include "sales/rules/SalePayments.h"
#include "sales/ui/TFCAMBIO.h"
#include "sales/ui/TFCOBROVENTA.h"
#include "sales/ui/TFVENTA_EXTRADATA.h"
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

TDMod& dataModule()
{
    if (!TDMod::instance())
        throw AppError("No hay modulo de datos");
    return *TDMod::instance();
}

bool setting(const char* key) { return TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(dataModule().PARAMS, key); }

}  // namespace

TFVENTADIRECTA::TFVENTADIRECTA(QWidget* parent) : TFVENTADIRECTA("TFVENTADIRECTA", parent)
{
    setWindowTitle("VENTA  DIRECTA");
    FormCreate();
}

TFVENTADIRECTA::TFVENTADIRECTA(const QString& className, QWidget* parent) : TFVENTASGRAL(className, parent) {}

void TFVENTADIRECTA::FormCreate()
{
    TFVENTASGRAL::FormCreate();
    VMOV_ALM = 1;
    // The cashier may change a line's quantity in the detail grid only when allowed.
    if (TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(*connection(), "EDIT_CANTIDAD_", "TFVENTADIRECTA",
                                                                  TDMod::instance()->LOGIN))
        setDetailEditable({"KGS"});
    if (settings.SHOW_VENTAEXTRADATA) {
        TCATALOGOSDAO catalogs(*connection());
        segments_ = catalogs.GET_CAT_BY_ID(1);
        saleModes_ = catalogs.GET_CAT_BY_ID(2);
    }
    TCON_DB::COMMIT(connection(), false);
}

bool TFVENTADIRECTA::FormShortCut(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_F12 && !(modifiers & Qt::ControlModifier)) {
        if (BBSAVE->isEnabled())
            BBSAVEClick();
        return true;
    }
    return TFVENTASGRAL::FormShortCut(key, modifiers);
}

void TFVENTADIRECTA::BBSAVEClick()
{
    TDMod& dm = dataModule();
    TFVENTASGRAL::BBSAVEClick();
    TVENTAGRAL& v = gathered.linked();
    // Before it is collected and its folio taken: what stamping would refuse of the receiver, of an
    // export without its Comercio Exterior and of the header.
    cfdisave::refuseReceiver(v, *connection());
    cfdisave::refuseExportWithoutComplement(v, *connection());
    cfdisave::refuseUnstampable(v, *connection());
    TCON_DB::COMMIT(connection(), false);
    const QList<cfdisave::ShownLine> shown = shownLines();
    cfdisave::refuseLines(v.vtipo_doc, shown);
    cfdisave::refuseWorthless(v.vtipo_doc, v.VTIPO_FAC == 2, totals.total, shown);
    if (settings.SHOW_VENTAEXTRADATA) {
        if (auto extra = askExtraData(v.VFOL_SAL, v.VCLIENTE))
            saleExtra_ = extra;
    }

    QString creditMessage;
    double balance = 0;
    if (v.VID_CRED_O_CONTADO == 1) {
        creditMessage = TPARAMS_DAO::GET_PARAM_TO_STRING(*connection(), "SHOW_MSG_VENTACREDITO", className());
        double charges = 0, payments = 0;
        TCTAXCOB(*connection(), dm.CIA).GET_SALDO_CLI(dm.CIA, v.VCLIENTE, charges, payments, balance);
        TCON_DB::COMMIT(connection(), false);
    }

    // What the save would refuse of the sale as it stands is said before any money is taken.
    if (refusedBeforeCollection())
        return;
    const CollectionResult collected = collect();
    if (!collected.goAhead)
        return;
    bool stored = false;
    try {
        if (collected.voucherCommission > 0) {
            INSERTAR_COMISION_VALES(collected.voucherCommission);
            TCON_DB::COMMIT(connection(), false);
            ACTULIZAR_VENTAS();
        }
        if (collected.cardCommission > 0)
            INSERTAR_PRODCUTO_MANUAL(SaleHeaderGathering::kCardCommission, collected.cardCommission);
        stored = SALVAR();
    } catch (const std::exception&) {
        forgetCollection();
        throw;
    }
    if (stored)
        afterStore(creditMessage, balance);
    else
        forgetCollection();
}

void TFVENTADIRECTA::forgetCollection()
{
    TDMod& dm = dataModule();
    dm.CAMBIO = TCAMBIO();
    dm.CAMBIO.VRECIBO = "0";
    dm.CAMBIO.VCAMBIO = "0";
}

QList<cfdisave::ShownLine> TFVENTADIRECTA::shownLines() const
{
    QList<cfdisave::ShownLine> lines;
    const EditGridModel& grid = *detailLines();
    for (int row = 0; row < grid.recordCount(); ++row) {
        const double quantity = grid.valueAt(row, "KGS").toDouble();
        lines << cfdisave::ShownLine{QString::number(row + 1), grid.valueAt(row, "NOMBRE").toString().trimmed(),
                                     quantity, grid.valueAt(row, "TOTAL").toDouble(),
                                     grid.valueAt(row, "PRECIOV").toDouble() * quantity};
    }
    return lines;
}

std::optional<TVENTAEXTRADATABEAN> TFVENTADIRECTA::askExtraData(int folSal, int customer)
{
    TFVENTA_EXTRADATA dialog(this);
    dialog.setSegmentos(segments_);
    dialog.setDataIni(folSal, customer, *connection(), RB_FACTURA->isChecked() ? 0 : 1);
    dialog.setModoVenta(saleModes_);
    dialog.exec();
    TCON_DB::COMMIT(connection(), false);
    return dialog.dataBean();
}

bool TFVENTADIRECTA::cashCollection() const
{
    return setting("COBRO_EFECTIVO") && SalePayments::collects(gathered.venta.vtipo_doc);
}

SalePayments::Dialog TFVENTADIRECTA::collectionDialog() const
{
    const TVENTAGRAL& v = gathered.venta;
    return SalePayments::dialogFor(cashCollection(), v.VID_CRED_O_CONTADO, v.VTIPO_PAGO, v.vtipo_doc);
}

CollectionResult TFVENTADIRECTA::collect()
{
    TDMod& dm = dataModule();
    TVENTAGRAL& v = gathered.venta;
    const bool cobroEfectivo = cashCollection();
    const double amount = SalePayments::amountToCollect(totals.total);
    CollectionResult result;
    switch (collectionDialog()) {
    case SalePayments::Dialog::None:
        SalePayments::withoutDialog(cobroEfectivo, v.VID_CRED_O_CONTADO, v.VTIPO_PAGO, totals.total,
                                    gathered.exchangeRate, v);
        result.goAhead = true;
        return result;
    case SalePayments::Dialog::Cash: {
        TCON_DB::COMMIT(connection(), false);
        ACTULIZAR_VENTAS();
        TFCAMBIO dialog(this);
        dialog.setImporte(CashCollection::format(amount));
        dialog.exec();
        result = dialog.result();
        if (!result.goAhead)
            return result;
        TDATA_PAGO cash;
        cash.CTRL = 1;
        cash.ID_PAGO = 0;
        cash.DESC_PAGO = "EFECTIVO";
        cash.importe = cash.IMPORTE_REAL = amount;
        dm.CAMBIO.DATA_PAGOS = {cash};
        SalePayments::fromCashDialog(result, gathered.exchangeRate, v);
        v.VRECIBO = TCONVERS_::unformatfloat(dm.CAMBIO.VRECIBO);
        v.VCAMBIO = TCONVERS_::unformatfloat(dm.CAMBIO.VCAMBIO);
        return result;
    }
    case SalePayments::Dialog::PaymentLines: {
        TCON_DB::COMMIT(connection(), false);
        ACTULIZAR_VENTAS();
        try {
            TFCOBROVENTA dialog(this);
            dialog.LIST_D_TP = paymentTypes();
            dialog.CBTIPO_PAGO->addItems(paymentTypes().LIST_DATO);
            dialog.SET_TIPOVENTA(v.VID_CRED_O_CONTADO);
            dialog.setDeudaOr(amount);
            dialog.SET_DEUDA(amount);
            const QString type = QString::number(v.VTIPO_PAGO);
            dialog.ACTION_INI_dATA(type == "99" ? "0" : type);
            dialog.exec();
            result = dialog.result();
        } catch (const std::exception& e) {
            throw ui::retold(e, "Error EN COBRO ");
        }
        if (!result.goAhead)
            return result;
        SalePayments::fromPaymentLines(dm.CAMBIO.DATA_PAGOS, gathered.exchangeRate, v);
        v.VRECIBO = dm.CAMBIO.R_RECIBO;
        v.VCAMBIO = dm.CAMBIO.R_CAMBIO;
        return result;
    }
    }
    return result;
}

SaleLinesBuilder::Options TFVENTADIRECTA::linesOptions(const SaleLinesView::Sale& sale) const
{
    SaleLinesBuilder::Options options;
    options.byDetail = sale.savedByDetail;
    options.descriptionSize = settings.TAM_DESCRIPCION_MATERIA;
    options.quantityFormat = sale.quantityFormat;
    return options;
}

DirectSaleSave::Request TFVENTADIRECTA::saveRequest()
{
    const TVENTAGRAL& v = gathered.venta;
    DirectSaleSave::Request request;
    request.lines = currentSale(v.VFOL_SAL, v.VCLIENTE);
    request.options = linesOptions(request.lines);
    request.options.warehouse = v.VALM_MOV;
    request.options.consignment = v.vtipo_doc == 8;
    request.counter = kind.counter;
    request.movAlm = VMOV_ALM;
    request.extra = saleExtra_;
    request.documentRows = documentRows();
    TCON_DB::COMMIT(connection(), false);
    return request;
}

bool TFVENTADIRECTA::refusedBeforeCollection()
{
    if (collectionDialog() == SalePayments::Dialog::None)
        return false;
    TDMod& dm = dataModule();
    TCON_DB::COMMIT(connection(), false);
    try {
        DirectSaleSave::tryOut(gathered, saveRequest(), {dm.DBZUVA.databaseName, dm.DBZUVA.params});
    } catch (const std::exception& e) {
        ui::error(e, this);
        return true;
    }
    return false;
}

bool TFVENTADIRECTA::SALVAR()
{
    TDMod& dm = dataModule();
    if (setting("AFIRMAR_SALVAR_VENTA") && !ui::confirm(DirectSaleSave::kConfirm, this))
        return false;
    TCON_DB::COMMIT(connection(), false);
    TVENTAGRAL& v = gathered.venta;
    const DirectSaleSave::Request request = saveRequest();
    QString warning;
    try {
        warning = DirectSaleSave::store(gathered, request, {dm.DBZUVA.databaseName, dm.DBZUVA.params});
    } catch (const std::exception& e) {
        ui::error(e, this);
        return false;
    }
    LFOLIO->setText(QString::number(v.vfolio));
    ED_OBSERV->clear();  // kept through any refusal until the document that takes them is stored
    // The collection record starts empty for the next sale; the stored header keeps what was
    // received for the reprint.
    dm.CAMBIO = TCAMBIO();
    dm.CAMBIO.VRECIBO = CashCollection::format(v.VRECIBO);
    dm.CAMBIO.VCAMBIO = CashCollection::format(v.VCAMBIO);

    BBPRINT->setEnabled(true);
    CHB_COT->setVisible(RB_FACTURA->isChecked() && !settings.HIDE_COT_VGRL);
    BBSAVE->setEnabled(false);
    BBDEL->setEnabled(false);
    flags = SaleLineFlags();
    DES_HABILITAR_VENTA();
    CHBCOPIA->setChecked(false);
    releaseExitFolio();
    if (!newFolioMode())
        CAMBIAR_STATUS_EDFOL_SAL();
    showCompanyPicture();
    if (!warning.isEmpty())
        ui::show(ui::Kind::Warning, warning, this);
    return true;
}

void TFVENTADIRECTA::followUp(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        ui::error(e, this);
    }
}

void TFVENTADIRECTA::afterStore(const QString& creditMessage, double balance)
{
    const TVENTAGRAL& v = gathered.venta;
    if (SaleFollowUps::sendsToWeb(settings.SAVE_VENTA_WS, settings.PV_WSVR)) {
        followUp([&] {
            LMSG->setText(
                SaleFollowUps::sendToWeb(*connection(), {v.vfolio, v.VSERIE, v.vtipo_doc}, v.VPUNTO_VENTA, v.VFEHAMOV));
            LMSG->show();
        });
    }
    if (SaleFollowUps::usesMonitor(v.vtipo_doc)) {
        followUp([&] {
            SaleFollowUps::runMonitor(*connection(),
                                      SaleFollowUps::monitorJob(v, settings.FAC_ELEC_PROC, CHB_LPAG->isChecked()));
        });
    }
    if (!creditMessage.isEmpty() && balance > 0)
        ui::info(creditMessage + " " + TCONVERS_::FLOATTOSTR_(balance), this);
    const int prints = SaleFollowUps::printCount(setting("IMP_AUTO_TICKET_AL_SALVAR"), settings.NUM_IMPRESIONES);
    for (int i = 0; i < prints; ++i)
        followUp([this] { BBPRINTClick(); });
    if (settings.AUTO_ABRIR_VENTA)
        followUp([this] { GENERAR_VENTAYFOCUSONCB(); });
    saleExtra_.reset();
    followUp([this] { inicilializar_conf_venta(); });
}

void TFVENTADIRECTA::INSERTAR_PRODCUTO_MANUAL(const QString& VCB, double IMPORTE)
{
    TDMod& dm = dataModule();
    bool inserted = false;
    try {
        inserted = SaleLineEntry::insertManual(VCB, IMPORTE, productLookup(), flags, get_folio_salida(),
                                               GET_CANTIDAD(EDCAN->text()), priceIndex(),
                                               TUTILS_DB::SERVER_DATETIME(*connection()), *connection());
    } catch (const std::exception&) {
        dm.MATERIA_SEL.CLEAR_MATERIA();
        EDCAN->setText("1");
        throw;
    }
    TCON_DB::COMMIT(connection(), false);
    EDCAN->setText("1");
    if (!inserted)
        return;
    ACTULIZAR_VENTAS();
    dm.MATERIA_SEL.CLEAR_MATERIA();
    ED_COD_BAR->clear();
}

void TFVENTADIRECTA::INSERTAR_COMISION_VALES(double commission)
{
    INSERTAR_PRODCUTO_MANUAL(SaleHeaderGathering::kVoucherCommission, commission);
}
