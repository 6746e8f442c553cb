/*
 * Edits the payments of one exit folio and the documents each of them pays. Four datasets form a
 * chain: the payment list picks a CTRL, which loads the payment and its list of documents, and
 * that list picks the CTRL_DET loaded for editing. Each step is started by currentRowChanged, so
 * opening the first list refreshes the rest. Writes go through CONN_P, the caller's connection,
 * and are not committed here, while CON_SAT serves catalog lookups. BBFINDClick adds documents
 * from received payments, which come back through the shared TDMod run object. setReadOnly closes
 * the ways to write.
 */
#include "einvoice_admin/ui/TFADMCOMPLEPAGOS.h"
#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/TCFDI3_3_CAT.h"
#include "core/data/tclientes.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/grid/FieldBinder.h"
#include "einvoice_admin/rules/PaymentComplementRows.h"
#include "einvoice_admin/ui/ModalScreens.h"
#include "finance/ui/TFCRECEP_PAGO.h"
#include "platform/ui/UiMessages.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The mask asks for thousands separators and three decimals; the payment amount and the documents'
// total share it so that the two can be compared by eye.
const QString kMascara = "###,###,###.000";
// Kept as constants because setReadOnly hands the same two queries to the models again, without a
// table to write to.
const QString kPaymentSelect = "SELECT * FROM FAC_ELEC_PAGO WHERE FOL_SAL=:VFOLSAL AND CTRL=:VCTRL";
const QString kDocumentSelect =
    "SELECT * FROM FAC_ELEC_PAGO_DET WHERE FOL_SAL=:VFOLSAL AND CTRL=:VCTRL AND CTRL_DET=:VCTRLDET";

// These names must match the columns of FAC_ELEC_PAGO: the model receives them together with the
// table and its keys. The next list does the same for FAC_ELEC_PAGO_DET.
const QStringList kPaymentColumns = {"CERTPAGO",        "CTABENEFICIARIO", "CTAORDENANTE",  "CTRL",
                                     "FECHA_PAGO",      "FOL_SAL",         "FORMADEPAGO",   "MONEDAP",
                                     "MONTO",           "NOMBANCOORDEXT",  "NUM_OPERACION", "RFCEMISORCTABEN",
                                     "RFCEMISORCTAORD", "SELLOPAGO",       "TIPO_CAMBIO",   "TIPOCADPAGO"};
const QStringList kDocumentColumns = {"CTRL",        "CTRL_DET",       "FECHA_PAGO",  "FOL_SAL",     "FOLIO",
                                      "IDDOCUMENTO", "IMPPAGADO",      "IMPSALDOANT", "IMPSALDOINS", "METODODEPAGODR",
                                      "MONEDADR",    "NUMPARCIALIDAD", "SERIE",       "TD",          "TIPO_PAGO",
                                      "TIPOCAMBIODR"};

// A function-local static is built on first use, so setPaymentPicker may run before any dialog
// exists. The returned reference lets that call replace the picker for the whole process.
TFADMCOMPLEPAGOS::PaymentPicker& picker()
{
    static TFADMCOMPLEPAGOS::PaymentPicker installed = &TFCRECEP_PAGO::pickForComplement;
    return installed;
}

// Builds a read-only, single-row list whose selection and the model's current row follow each
// other in both directions.
QTableView* listOver(EditGridModel* rows, QWidget* owner)
{
    auto* grid = new QTableView;
    grid->setModel(rows);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    // The row comparison stops the echo: a selection that came from the grid is already on that
    // row, so it is not set again. Row -1, an empty list, leaves the grid alone.
    QObject::connect(rows, &EditGridModel::currentRowChanged, grid, [grid, rows](int row) {
        if (row >= 0 && grid->currentIndex().row() != row)
            grid->selectionModel()->setCurrentIndex(rows->index(row, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to the earlier one would be lost.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, owner,
                     [owner, rows](const QModelIndex& i) {
                         // An invalid index, as when the selection is dropped, must not move the
                         // model's current row.
                         if (i.isValid())
                             ui::guarded(owner, [&] { rows->setCurrentRow(i.row()); });
                     });
    return grid;
}

// Makes a model owned by the dialog. Lists that are just read pass an empty table, keys and
// columns; the two editable records pass all of them.
EditGridModel* dataset(QObject* owner, const QString& select, const QString& table, const QStringList& keys,
                       const QStringList& columns)
{
    auto* rows = new EditGridModel(owner);
    // Writes stay in the transaction of the connection, so the caller can still commit or undo the
    // complement together with its document.
    rows->setCommitEachWrite(false);
    rows->setSource({select, table, keys, columns});
    return rows;
}

}  // namespace

void TFADMCOMPLEPAGOS::setPaymentPicker(PaymentPicker p)
{
    // An empty function restores the standard picker, so a caller that installed its own can undo
    // that by passing nullptr.
    picker() = p ? std::move(p) : PaymentPicker(&TFCRECEP_PAGO::pickForComplement);
}

// The order matters: the datasets come first because the grids, navigators and binders are built
// on them, then the pages, and the wiring last.
TFADMCOMPLEPAGOS::TFADMCOMPLEPAGOS(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("ADMINISTRACION DE COMPLEMENTO PAGOS");
    TDMod& run = TDMod::current();
    // A connection of the dialog's own to the database named by the DB_SAT setting. It is apart
    // from CONN_P, which arrives later through SET_CONN.
    CON_SAT = std::make_unique<TCON_DB>(TMANAGER_LIST::FIND_IN_LIST(run.PARAMS, "DB_SAT", true),
                                        run.DBZUVA.params.value(0), run.DBZUVA.params.value(1));

    IBQCTRL = dataset(this, "SELECT CTRL FROM FAC_ELEC_PAGO FEP WHERE FEP.FOL_SAL=:VFOLSAL ORDER BY CTRL", {}, {}, {});
    IBQCTRL->setColumns({{"CTRL", "RENGLON"}});
    IBQPAGOGEN = dataset(this, kPaymentSelect, "FAC_ELEC_PAGO", {"CTRL", "FOL_SAL"}, kPaymentColumns);
    IBQNUMDOCTO = dataset(this,
                          "SELECT CTRL_DET FROM FAC_ELEC_PAGO_DET WHERE FOL_SAL=:VFOLSAL and CTRL=:VCTRL "
                          "ORDER BY CTRL_DET",
                          {}, {}, {});
    IBQNUMDOCTO->setColumns({{"CTRL_DET", "DOCTO REL"}});
    IBQDOCTOREL =
        dataset(this, kDocumentSelect, "FAC_ELEC_PAGO_DET", {"CTRL", "CTRL_DET", "FOL_SAL"}, kDocumentColumns);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    stidcli = new QLabel;
    stnombre_cli = new QLabel;
    CHBALL_CLIENTES = new QCheckBox("TODOS");
    BBFIND = new QPushButton("BUSCAR PAGOS");
    top->addWidget(new QLabel("CLIENTE:"));
    top->addWidget(stidcli);
    top->addWidget(stnombre_cli, 1);
    top->addWidget(CHBALL_CLIENTES);
    top->addWidget(BBFIND);
    layout->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    GRIDCTRL = listOver(IBQCTRL, this);
    GRIDCTRL->setMaximumWidth(120);
    left->addWidget(new QLabel("CTRL"));
    left->addWidget(GRIDCTRL, 1);
    body->addLayout(left);

    PC = new QTabWidget;
    PC->addTab(buildPaymentPage(), "DATOS PAGO");
    PC->addTab(buildDocumentsPage(), "DOCUMENTOS RELACIONADOS");
    body->addWidget(PC, 1);
    layout->addLayout(body, 1);

    auto* totals = new QGridLayout;
    LNUM_PAGO = new QLabel;
    LDIF = new QLabel;
    LTOTPAGOS = new QLabel;
    totals->addWidget(new QLabel("NUM. PAGO"), 0, 0);
    totals->addWidget(LNUM_PAGO, 0, 1);
    totals->addWidget(new QLabel("CANTIDAD DEL PAGO"), 0, 2);
    totals->addWidget(LDIF, 0, 3);
    totals->addWidget(new QLabel("TOTAL DE TODOS LOS DOCUMENTOS"), 0, 4);
    totals->addWidget(LTOTPAGOS, 0, 5);
    layout->addLayout(totals);

    // Wired after both pages exist: the handlers attach to DTPAGO, the navigators and the
    // IMPPAGADO box, which are created by the page builders.
    wirePayments();
    wireDocuments();
    connect(BBFIND, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBFINDClick(); }); });
    // Documents hang from a payment, so the second tab jumps back to the first while no payment is
    // loaded. The nested signal carries index 0 and ends there.
    connect(PC, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 && IBQPAGOGEN->currentRow() < 0)
            PC->setCurrentIndex(0);
    });
    EDc_Moneda()->setText("MXN");
    resize(sizeHint());
}

// Defined here and not in the header because unique_ptr needs the complete TCON_DB to delete it,
// and the header just declares that class.
TFADMCOMPLEPAGOS::~TFADMCOMPLEPAGOS() = default;

// The field name serves three ends: binding the box to its column, the object name read by
// eventFilter, and the key used by edit(). Inserting the same key again would replace the earlier
// box, so a field may appear on one page alone.
QLineEdit* TFADMCOMPLEPAGOS::addEdit(const QString& field, FieldBinder* binder)
{
    auto* box = new QLineEdit;
    box->setObjectName(field);
    binder->bind(box, field);
    edits_.insert(field, box);
    return box;
}

QWidget* TFADMCOMPLEPAGOS::buildPaymentPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    NAVPAGO = new DbNavigator(IBQPAGOGEN,
                              DbNavigator::Insert | DbNavigator::Post | DbNavigator::Edit | DbNavigator::Refresh
                                  | DbNavigator::Delete | DbNavigator::Cancel,
                              page);
    layout->addWidget(NAVPAGO);
    auto* binder = new FieldBinder(IBQPAGOGEN, this);
    auto* form = new QGridLayout;
    LDESC_FORMAPAGO = new QLabel;
    LDESC_MONEDAP = new QLabel;
    // The date has no binder. showPaymentData fills it and the dateChanged handler in wirePayments
    // writes it back.
    DTPAGO = new QDateEdit(QDate::currentDate());
    DTPAGO->setDisplayFormat("dd/MM/yyyy");
    DTPAGO->setCalendarPopup(true);
    // Each logical column takes three grid columns: caption, box and description. For c = 1 these
    // are grid columns 3, 4 and 5.
    const auto row = [&](int r, int c, const QString& caption, QWidget* box, QWidget* beside = nullptr) {
        form->addWidget(new QLabel(caption), r, c * 3);
        form->addWidget(box, r, c * 3 + 1);
        if (beside)
            form->addWidget(beside, r, c * 3 + 2);
    };
    row(0, 0, "FORMADEPAGO", addEdit("FORMADEPAGO", binder), LDESC_FORMAPAGO);
    row(1, 0, "FECHA_PAGO", DTPAGO);
    row(2, 0, "MONEDAP", addEdit("MONEDAP", binder), LDESC_MONEDAP);
    row(3, 0, "TIPO_CAMBIO", addEdit("TIPO_CAMBIO", binder));
    row(4, 0, "MONTO", addEdit("MONTO", binder));
    row(5, 0, "NUM_OPERACION", addEdit("NUM_OPERACION", binder));
    row(6, 0, "TIPOCADPAGO", addEdit("TIPOCADPAGO", binder));
    row(0, 1, "RFCEMISORCTAORD", addEdit("RFCEMISORCTAORD", binder));
    row(1, 1, "NOMBANCOORDEXT", addEdit("NOMBANCOORDEXT", binder));
    row(2, 1, "CERTPAGO", addEdit("CERTPAGO", binder));
    row(3, 1, "CTAORDENANTE", addEdit("CTAORDENANTE", binder));
    row(4, 1, "SELLOPAGO", addEdit("SELLOPAGO", binder));
    row(5, 1, "RFCEMISORCTABEN", addEdit("RFCEMISORCTABEN", binder));
    row(6, 1, "CTABENEFICIARIO", addEdit("CTABENEFICIARIO", binder));
    layout->addLayout(form);
    layout->addStretch();
    // Enter in these boxes opens a picker; eventFilter tells them apart by object name.
    for (const char* field : {"FORMADEPAGO", "MONEDAP"})
        edit(field)->installEventFilter(this);
    return page;
}

QWidget* TFADMCOMPLEPAGOS::buildDocumentsPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* list = new QVBoxLayout;
    GRIDDOCTOS = listOver(IBQNUMDOCTO, this);
    GRIDDOCTOS->setMaximumWidth(120);
    list->addWidget(new QLabel("DOCTO REL"));
    list->addWidget(GRIDDOCTOS, 1);
    layout->addLayout(list);

    auto* right = new QVBoxLayout;
    NAVDOCTO = new DbNavigator(IBQDOCTOREL, DbNavigator::All, page);
    right->addWidget(NAVDOCTO);
    auto* binder = new FieldBinder(IBQDOCTOREL, this);
    auto* form = new QGridLayout;
    LDESC_MONEDADR = new QLabel;
    LDESC_METODO = new QLabel;
    const auto row = [&](int r, const QString& field, QWidget* beside = nullptr) {
        form->addWidget(new QLabel(field), r, 0);
        form->addWidget(addEdit(field, binder), r, 1);
        if (beside)
            form->addWidget(beside, r, 2);
    };
    row(0, "IDDOCUMENTO");
    row(1, "SERIE");
    row(2, "FOLIO");
    row(3, "TD");
    row(4, "MONEDADR", LDESC_MONEDADR);
    row(5, "TIPOCAMBIODR");
    row(6, "METODODEPAGODR", LDESC_METODO);
    row(7, "NUMPARCIALIDAD");
    row(8, "IMPSALDOANT");
    row(9, "IMPPAGADO");
    row(10, "IMPSALDOINS");
    form->setColumnStretch(1, 1);
    right->addLayout(form);
    right->addStretch();
    layout->addLayout(right, 1);
    // The fiscal identifier and document type are not typed: they can only arrive through the
    // model, as when fillFromPayment copies them from a received payment.
    edit("IDDOCUMENTO")->setReadOnly(true);
    edit("TD")->setReadOnly(true);
    for (const char* field : {"METODODEPAGODR", "MONEDADR"})
        edit(field)->installEventFilter(this);
    return page;
}

QLineEdit* TFADMCOMPLEPAGOS::EDc_Moneda() const { return edit("MONEDAP"); }

void TFADMCOMPLEPAGOS::wirePayments()
{
    // An empty list reports row -1 and loads payment 0, which empties the boxes of the previous
    // payment.
    connect(IBQCTRL, &EditGridModel::currentRowChanged, this,
            [this](int row) { ui::guarded(this, [&] { GET_PAGO(row < 0 ? 0 : IBQCTRL->value("CTRL").toInt()); }); });
    connect(IBQPAGOGEN, &EditGridModel::currentRowChanged, this, [this] { showPaymentData(); });
    connect(IBQPAGOGEN, &EditGridModel::fieldChanged, this, [this](const QString& field) {
        if (field.compare("MONTO", Qt::CaseInsensitive) == 0)
            LDIF->setText(formatFloat(kMascara, edit("MONTO")->text().toDouble()));
    });
    connect(DTPAGO, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        // Three cases must not write: a date set while loading a payment, read-only mode, and no
        // payment to receive it.
        if (loadingDate_ || readOnly_ || IBQPAGOGEN->currentRow() < 0)
            return;
        ui::guarded(this, [&] { IBQPAGOGEN->setValue("FECHA_PAGO", QDateTime(date, QTime(0, 0))); });
    });
    // The defaults go into a new payment only: an existing one keeps its date, currency and rate.
    IBQPAGOGEN->onNewRecord = [this](EditGridModel& rows) {
        // A new payment starts with the date shown in DTPAGO, which may still be that of the
        // payment viewed before.
        const QVariantMap defaults = PaymentComplementRows::newPayment(DTPAGO->date());
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
            rows.setValue(it.key(), it.value());
    };
    // Only an insert gets its keys here; an edited payment keeps its folio and number. GET_CTRL is
    // asked at the moment of posting, on the caller's connection, so cancelling an insert uses no
    // number.
    IBQPAGOGEN->beforePost = [this](EditGridModel& rows) {
        if (rows.state() != EditGridModel::State::Insert)
            return;
        rows.setValue("FOL_SAL", folSal_);
        rows.setValue("CTRL", TCOMPLEMENTOPAGODAO::GET_CTRL(folSal_, *CONN_P));
    };
    // The list of numbers is a separate query, so it is reopened to include the new payment; that
    // in turn reloads the payment and its documents.
    IBQPAGOGEN->afterPost = [this](EditGridModel&) { FIND_PAGOS(folSal_); };
    // A payment's documents are deleted with it, in the same transaction.
    IBQPAGOGEN->beforeDelete = [this](EditGridModel& rows) {
        // Runs before the payment's own delete, while the row can still give its CTRL.
        PaymentComplementRows::deletePaymentDocuments(folSal_, rows.value("CTRL").toInt(), *CONN_P);
    };
    NAVPAGO->setAfterAction([this](DbNavigator::Button b) {
        if (b == DbNavigator::Delete)
            FIND_PAGOS(folSal_);
    });
}

void TFADMCOMPLEPAGOS::wireDocuments()
{
    connect(IBQNUMDOCTO, &EditGridModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { selectDocument(); }); });
    // A return to Browse follows a post or a cancel, so the total is asked for again each time an
    // edit ends.
    connect(IBQDOCTOREL, &EditGridModel::stateChanged, this, [this](EditGridModel::State state) {
        if (state == EditGridModel::State::Browse)
            ui::guarded(this, [this] { UPDATETOTAL_PAGOS(); });
    });
    // Descriptions are not looked up when a document is loaded; they are filled by a picker or by
    // fillFromPayment. Clearing them here keeps one document's text from showing beside another.
    connect(IBQDOCTOREL, &EditGridModel::currentRowChanged, this, [this] {
        LDESC_METODO->clear();
        LDESC_MONEDADR->clear();
    });
    // The amount paid typed leaves the balance before less that amount (the binder has written it).
    connect(edit("IMPPAGADO"), &QLineEdit::textEdited, this, [this] {
        if (IBQDOCTOREL->currentRow() < 0)
            return;
        // With 1000 in IMPSALDOANT, typing 400 in IMPPAGADO leaves 600 in IMPSALDOINS. textEdited
        // fires for typing and not for setText, so loading a stored document does not recompute
        // its balance.
        const QVariant left =
            PaymentComplementRows::balanceLeft(IBQDOCTOREL->value("IMPSALDOANT"), IBQDOCTOREL->value("IMPPAGADO"));
        // An invalid result means that no balance could be worked out, and the one in the record
        // stays.
        if (left.isValid())
            ui::guarded(this, [&] { IBQDOCTOREL->setValue("IMPSALDOINS", left); });
    });
    IBQDOCTOREL->beforePost = [this](EditGridModel& rows) {
        if (rows.state() != EditGridModel::State::Insert)
            return;
        // The document joins the payment selected in the list, and its CTRL_DET is numbered within
        // that folio and payment. An edited document skips this and keeps its keys.
        const int ctrl = listedCtrl();
        rows.setValue("FOL_SAL", folSal_);
        rows.setValue("CTRL", ctrl);
        rows.setValue("CTRL_DET", TCOMPLEMENTOPAGODETDAO::GET_CTRL(folSal_, ctrl, *CONN_P));
    };
    IBQDOCTOREL->afterPost = [this](EditGridModel& rows) {
        // Read before the reload: loadDocuments reopens this same dataset through selectDocument,
        // after which the current row may be another document. The saved number then brings the
        // selection back to the one just posted.
        const QVariant posted = rows.value("CTRL_DET");
        loadDocuments();
        IBQNUMDOCTO->locate("CTRL_DET", posted);
    };
    NAVDOCTO->setAfterAction([this](DbNavigator::Button b) {
        if (b == DbNavigator::Delete)
            loadDocuments();
    });
}

// Must come before the methods that query, since they dereference CONN_P. The dialog keeps a
// pointer and does not own the connection, so the caller must keep it alive while the dialog is in
// use.
void TFADMCOMPLEPAGOS::SET_CONN(TCON_DB& conn)
{
    CONN_P = &conn;
    for (EditGridModel* rows : {IBQCTRL, IBQPAGOGEN, IBQNUMDOCTO, IBQDOCTOREL})
        rows->setConnection(&conn);
    PC->setCurrentIndex(0);
}

void TFADMCOMPLEPAGOS::FIND_PAGOS(int folSal)
{
    // Stored before the list opens, because the opening fires GET_PAGO, which reads folSal_.
    folSal_ = folSal;
    IBQCTRL->bindParam("VFOLSAL", folSal);
    IBQCTRL->open();  // its current row loads the payment, or the empty payment 0
}

// Needs SET_CONN first. A customer that is not found still shows its number, with an empty name;
// the id and name are later handed to the picker.
void TFADMCOMPLEPAGOS::set_cliente(int idCliente)
{
    idCliente_ = idCliente;
    tclientes clientes(*CONN_P, TDMod::current().LOGIN);
    const std::optional<TMapString> datos = clientes.GET_PROD_DATOS_CLI(TDMod::current().CIA, idCliente);
    stidcli->setText(QString::number(idCliente));
    stnombre_cli->setText(datos ? datos->value("NOMBRE").trimmed() + "-" + datos->value("ALIAS_CLIENTE").trimmed()
                                : QString());
}

int TFADMCOMPLEPAGOS::listedCtrl() const { return IBQCTRL->currentRow() < 0 ? 0 : IBQCTRL->value("CTRL").toInt(); }

// Loads the payment first and its documents after it. The amount label is set at the end from the
// MONTO box, where an empty box counts as 0.
void TFADMCOMPLEPAGOS::GET_PAGO(int ctrl)
{
    ctrl_ = ctrl;
    IBQPAGOGEN->bindParam("VFOLSAL", folSal_);
    IBQPAGOGEN->bindParam("VCTRL", ctrl);
    IBQPAGOGEN->open();
    loadDocuments();
    LDIF->setText(formatFloat(kMascara, edit("MONTO")->text().toDouble()));
}

void TFADMCOMPLEPAGOS::showPaymentData()
{
    // The number comes from the list, so it goes blank when the folio has no payments.
    LNUM_PAGO->setText(IBQCTRL->currentRow() < 0 ? QString() : IBQCTRL->text("CTRL"));
    LDESC_FORMAPAGO->clear();
    LDESC_MONEDAP->clear();
    if (IBQPAGOGEN->currentRow() < 0)
        return;
    // A payment without a date leaves DTPAGO as it was.
    const QVariant fecha = IBQPAGOGEN->value("FECHA_PAGO");
    if (!fecha.isNull()) {
        // setDate emits dateChanged at once; without this flag the handler would write the date
        // back and turn the mere display of a payment into an edit.
        loadingDate_ = true;
        DTPAGO->setDate(fecha.toDate());
        loadingDate_ = false;
    }
    // The form of payment is described from CON_SAT and the currency from CONN_P. They share one
    // guard, so an error in the first lookup skips the second.
    ui::guarded(this, [this] {
        const QString forma = IBQPAGOGEN->text("FORMADEPAGO");
        if (!forma.isEmpty())
            LDESC_FORMAPAGO->setText(
                TCFDI3_3_CAT::GET_DESC_FORMA_PAGO_OF_PAGOS_FROM_IDSAT(forma, *CON_SAT).DESC_CAT_SAT);
        const QString moneda = IBQPAGOGEN->text("MONEDAP");
        if (!moneda.isEmpty())
            LDESC_MONEDAP->setText(TCFDI3_3_CAT::GET_MONEDA_FROM_IDSAT(moneda, *CONN_P).DESC_CAT_SAT);
    });
}

// Opening the list moves its current row, which calls selectDocument; no direct call is needed
// here. The total is refreshed even when the payment has no documents.
void TFADMCOMPLEPAGOS::loadDocuments()
{
    IBQNUMDOCTO->bindParam("VFOLSAL", folSal_);
    IBQNUMDOCTO->bindParam("VCTRL", listedCtrl());
    IBQNUMDOCTO->open();
    UPDATETOTAL_PAGOS();
}

void TFADMCOMPLEPAGOS::selectDocument()
{
    IBQDOCTOREL->bindParam("VFOLSAL", folSal_);
    IBQDOCTOREL->bindParam("VCTRL", listedCtrl());
    // With no document listed the number is 0, so the query is still opened and the previous
    // document leaves the boxes.
    IBQDOCTOREL->bindParam("VCTRLDET", IBQNUMDOCTO->currentRow() < 0 ? 0 : IBQNUMDOCTO->value("CTRL_DET").toInt());
    IBQDOCTOREL->open();
}

// The total is asked for through the caller's connection by folio and payment, so it reflects
// posted documents and not the text being typed.
void TFADMCOMPLEPAGOS::UPDATETOTAL_PAGOS()
{
    LTOTPAGOS->setText(formatFloat(kMascara, TCOMPLEMENTOPAGODETDAO::TOTAL_PAGOS(folSal_, listedCtrl(), *CONN_P)));
}

void TFADMCOMPLEPAGOS::BBFINDClick()
{
    if (readOnly_)
        return;
    TDMod& run = TDMod::current();
    // Both results live in the shared run object. They are emptied first, or a cancelled search
    // would add the choice of an earlier one.
    run.PAGOS = TPAGOS();
    run.LISTA_PAGOS.clear();
    // The payments already in the complement go to the picker along with the customer filter.
    const QList<tcomplemento_pago> inComplement = TCOMPLEMENTOPAGODAO::GET_FILL_COMP_PAGOS(folSal_, *CONN_P);
    picker()(this, inComplement, CHBALL_CLIENTES->isChecked(), idCliente_, stnombre_cli->text());
    if (listedCtrl() == 0)
        return;  // documents belong to a payment
    if (!run.LISTA_PAGOS.isEmpty()) {
        // Works on a copy, so the handlers that run during each post cannot disturb the loop
        // through the shared list.
        const QList<TPAGOS> chosen = run.LISTA_PAGOS;
        for (const TPAGOS& pago : chosen) {
            // A record already being inserted or edited takes the first payment. Its post returns
            // the model to Browse, so each later payment gets an insert of its own.
            if (IBQDOCTOREL->state() == EditGridModel::State::Browse)
                IBQDOCTOREL->insert();
            if (pago.VFOLIO_OR != 0)
                fillFromPayment(pago);
            IBQDOCTOREL->post();
        }
    } else if (run.PAGOS.VFOLIO_OR != 0) {
        // A single choice is left unposted, so the user can complete the amounts before saving
        // with the navigator.
        if (IBQDOCTOREL->state() == EditGridModel::State::Browse)
            IBQDOCTOREL->insert();
        fillFromPayment(run.PAGOS);
    }
}

// The record must already be in insert or edit. The labels are set last because moving to a new
// row clears them.
void TFADMCOMPLEPAGOS::fillFromPayment(const TPAGOS& pago)
{
    const PaymentComplementRows::Documento d = PaymentComplementRows::fromPayment(pago, *CONN_P, *CON_SAT);
    for (auto it = d.campos.cbegin(); it != d.campos.cend(); ++it)
        IBQDOCTOREL->setValue(it.key(), it.value());
    LDESC_MONEDADR->setText(d.descMoneda);
    LDESC_METODO->setText(d.descMetodo);
}

// The switch is one-way: no method sets readOnly_ back to false. The flag also stops the search,
// the Enter pickers and the date handler.
void TFADMCOMPLEPAGOS::setReadOnly()
{
    readOnly_ = true;
    for (EditGridModel* rows : {IBQPAGOGEN, IBQDOCTOREL}) {
        // Pending edits are dropped first. The source then keeps its query but loses table, keys
        // and columns, so the data can be shown with nowhere to write it.
        rows->cancel();
        rows->setSource({rows == IBQPAGOGEN ? kPaymentSelect : kDocumentSelect, {}, {}, {}});
    }
    for (QWidget* w : std::initializer_list<QWidget*>{NAVPAGO, NAVDOCTO, BBFIND, CHBALL_CLIENTES, DTPAGO})
        w->setEnabled(false);
    // Read-only instead of disabled, so the text can still be selected and copied.
    for (QLineEdit* box : std::as_const(edits_))
        box->setReadOnly(true);
}

bool TFADMCOMPLEPAGOS::eventFilter(QObject* watched, QEvent* event)
{
    // Key_Return is the main Enter key; the one on the numeric keypad is Key_Enter and passes
    // through.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return && !readOnly_) {
        const QString field = watched->objectName();
        ui::guarded(this, [&] {
            if (field == "FORMADEPAGO")
                pickFormaPago();
            else if (field == "MONEDAP")
                pickMonedaPago();
            else if (field == "METODODEPAGODR")
                pickMetodoDocto();
            else if (field == "MONEDADR")
                pickMonedaDocto();
        });
        // The key is consumed even if the picker was cancelled, because QDialog would otherwise
        // use Enter to press its default button.
        if (edits_.contains(field))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFADMCOMPLEPAGOS::pickFormaPago()
{
    const std::optional<TFPARAM_SAT::Choice> chosen = TFPARAM_SAT::pick(this, "c_FormaPagoP");
    if (!chosen)
        return;
    IBQPAGOGEN->setValue("FORMADEPAGO", chosen->id);
    LDESC_FORMAPAGO->setText(chosen->desc);
}

void TFADMCOMPLEPAGOS::pickMonedaPago()
{
    const std::optional<PickedCurrency> chosen = pickCurrency(this);
    if (!chosen)
        return;
    IBQPAGOGEN->setValue("MONEDAP", chosen->satKey);
    LDESC_MONEDAP->setText(chosen->description);
    // The peso against itself has a rate of 1. For another currency the rate stays as it was, for
    // the user to type.
    if (chosen->satKey == "MXN")
        IBQPAGOGEN->setValue("TIPO_CAMBIO", "1");
}

void TFADMCOMPLEPAGOS::pickMetodoDocto()
{
    // The method can be chosen only while the document is being inserted or edited; in Browse the
    // user is told to start one of the two.
    if (IBQDOCTOREL->state() == EditGridModel::State::Browse) {
        ui::info("SELECCIONAR EDITAR O INSERTAR ", this);
        return;
    }
    const std::optional<TFPARAM_SAT::Choice> chosen = TFPARAM_SAT::pick(this, "c_MetodoPagoP");
    if (!chosen)
        return;
    IBQDOCTOREL->setValue("METODODEPAGODR", chosen->id);
    LDESC_METODO->setText(chosen->desc);
}

// Sets the currency and its description; the exchange rate in TIPOCAMBIODR is not touched.
void TFADMCOMPLEPAGOS::pickMonedaDocto()
{
    const std::optional<PickedCurrency> chosen = pickCurrency(this);
    if (!chosen)
        return;
    IBQDOCTOREL->setValue("MONEDADR", chosen->satKey);
    LDESC_MONEDADR->setText(chosen->description);
}
