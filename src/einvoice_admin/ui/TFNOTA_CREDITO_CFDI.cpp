/*
 * Turns the direct-sale screen into two screens, one for credit notes and one for charge notes,
 * which share their creation and differ in the relation type they keep. The credit note adds a
 * balance panel driven by REFRESH_SALDO: starting a note, entering a barcode, posting a line and
 * editing the relations all end there. That method looks up the first related document, copies its
 * lines into an empty note and shows what can still be credited. Saving brings the totals up to
 * date, lets the related document refuse the note, and then goes on to the inherited save. The
 * charge note has neither panel nor balance check.
 */
#include "einvoice_admin/ui/TFNOTA_CREDITO_CFDI.h"
#include "cfdi/rules/CfdiHeaderRefusals.h"
#include "core/base/DisplayMasks.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/rules/TDMod.h"
#include "einvoice_admin/rules/RelatedDocumentBalance.h"
#include "einvoice_admin/ui/CfdiSaleScreen.h"
#include "einvoice_admin/ui/TFREL_CFDI.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/SaleLinesBuilder.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kMascara = "###,###,###.0";
const QString kSinPartidas = "Error: LA NOTA DE CREDITO NO TIENE PARTIDAS: ";
const QString kSinRelacion = "RELACIONE EN \"DOC. REL.\" EL CFDI QUE ACREDITA PARA COPIAR SUS PARTIDAS, O AGREGUE UNA "
                             "PARTIDA TECLEADA";
const QString kCreditRelation = "01";
const QString kChargeRelation = "02";

// The creation both notes share: the sale choices hidden but the payment form, the folio, the
// relation type.
void createNote(TFVENTASGRAL& screen, const QString& relation)
{
    // The hiding comes first, so the payment form shown on the next line stays visible whichever
    // choices hideSaleChoices covers.
    hideSaleChoices(screen);
    screen.cbformaPago->show();
    screen.cbformaPago->setCurrentIndex(0);
    screen.LOAD_FOLIO();
    screen.EDRELCFDI->setText(relation);
}

}  // namespace

TFNOTA_CREDITO_CFDI::TFNOTA_CREDITO_CFDI(QWidget* parent) : TFVENTADIR_MOD_PRE("TFNOTA_CREDITO_CFDI", parent)
{
    setWindowTitle("NOTA DE CREDITO CFDI");
    // A virtual call made in a constructor stops at this class, so a further subclass's FormCreate
    // would not run from here.
    FormCreate();
}

void TFNOTA_CREDITO_CFDI::FormCreate()
{
    // Runs first because everything below adjusts widgets inherited from the base screen.
    TFVENTADIR_MOD_PRE::FormCreate();
    createNote(*this, kCreditRelation);
    // The use key depends on the CFDI version in PARAMS; SET_DESC_USOCFDI follows the setText so
    // that the description matches the new key.
    EDID_USOCFDI->setText(cfdiheader::useWithoutEffect(TDMod::current().PARAMS.value("VERSION")));
    SET_DESC_USOCFDI();

    auto* box = new QGroupBox("SALDO DOC. REL.");
    auto* grid = new QGridLayout(box);
    LCARGO = new QLabel("0.0");
    LABONO = new QLabel("0.0");
    LSALDO = new QLabel("0.0");
    LPORACREDITAR = new QLabel(formatFloat(masks::MONEY, 0));
    LFACORIGINAL = new QPushButton("DOC. REL.");
    const QList<std::pair<QString, QLabel*>> labels{
        {"CARGO", LCARGO}, {"ABONO", LABONO}, {"SALDO", LSALDO}, {"POR ACREDITAR", LPORACREDITAR}};
    // Column i holds a caption in row 0 and its amount in row 1. With four pairs they fill columns
    // 0 to 3, and the button goes to column 4 across both rows.
    for (int i = 0; i < labels.size(); ++i) {
        grid->addWidget(new QLabel(labels[i].first), 0, i);
        grid->addWidget(labels[i].second, 1, i);
    }
    grid->addWidget(LFACORIGINAL, 0, int(labels.size()), 2, 1);
    // The cast is unchecked, so Panel7 must keep a horizontal box layout for this to hold.
    static_cast<QHBoxLayout*>(Panel7->layout())->addWidget(box);
    // "DOC. REL.": the related-CFDI editor of the note's exit folio, offering the note's customer's
    // documents.
    connect(LFACORIGINAL, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            // The customer and the folio are set before FIND_DATOS, which lists the relations of
            // that folio. exec() blocks, and its result is ignored: relatedCfdiEdited runs however
            // the editor was closed, as its additions and removals are made while it is open.
            TFREL_CFDI editor(this);
            editor.onlyOfCustomer(selectedCustomer());
            editor.SET_FOL_SAL(get_folio_salida());
            editor.FIND_DATOS(0, 0, 0, QString());
            editor.exec();
            relatedCfdiEdited();
        });
    });
    // The sale is brought up to date before the balance, because REFRESH_SALDO passes totals.total
    // as the amount of the note.
    detailLines()->afterPost = [this](EditGridModel&) {
        ACTULIZAR_VENTAS();
        ui::guarded(this, [this] { REFRESH_SALDO(); });
    };
}

void TFNOTA_CREDITO_CFDI::GENERAR_VENTAYFOCUSONCB()
{
    TFVENTADIR_MOD_PRE::GENERAR_VENTAYFOCUSONCB();
    ED_COD_BAR->clear();
    REFRESH_SALDO();
}

void TFNOTA_CREDITO_CFDI::barcodeEnter()
{
    TFVENTADIR_MOD_PRE::barcodeEnter();
    REFRESH_SALDO();
}

// Without a related document the panel goes back to zeros and the IEPS box is freed. With one, the
// box is set from that document and locked, the lines are copied if the note has none, and the
// balance is computed last. A note left without lines is therefore filled again at the next
// refresh.
void TFNOTA_CREDITO_CFDI::REFRESH_SALDO()
{
    TCON_DB& conn = *connection();
    const int folSal = get_folio_salida();
    const std::optional<RelatedDocumentBalance::Documento> related = RelatedDocumentBalance::firstRelated(folSal, conn);
    // The lookup result is already held in a local, so the read can end here instead of staying
    // open while the screen waits for the user.
    TCON_DB::COMMIT(&conn, false);
    if (!related) {
        for (QLabel* l : {LCARGO, LABONO, LSALDO})
            l->setText("0.0");
        LPORACREDITAR->setText(formatFloat(masks::MONEY, 0));
        ChBdesglosarIEPS->setEnabled(true);
        return;
    }
    // The note declares the IEPS as the document it relates did: its copied lines carry that
    // document's taxes as they were declared.
    ChBdesglosarIEPS->setChecked(RelatedDocumentBalance::iepsApart(*related, conn));
    TCON_DB::COMMIT(&conn, false);
    ChBdesglosarIEPS->setEnabled(false);
    // Only an empty note is filled, which keeps repeated refreshes from copying the same lines
    // twice or mixing them with typed ones.
    if (detailLines()->isEmpty()) {
        try {
            inTransaction(conn, false, [&] { RelatedDocumentBalance::copyLines(*related, folSal, conn); });
            save_preventa();
            ACTULIZAR_VENTAS();
            // Still empty after the copy means the document had no lines to give, and
            // nothingToCopy words the reason.
            if (detailLines()->isEmpty())
                ui::info(
                    inTransaction(conn, false, [&] { return RelatedDocumentBalance::nothingToCopy(*related, conn); }),
                    this);
        } catch (const std::exception& e) {
            // A failed copy is reported but does not end the refresh: the balance below is still
            // computed and shown.
            ui::info(RelatedDocumentBalance::kSIN_DATOS + ui::failureText(e, this), this);
        }
    }
    // Taken after the copy, so that totals.total already counts the lines just copied; earlier,
    // the balance would be that of an empty note.
    const RelatedDocumentBalance::Saldo s = RelatedDocumentBalance::balance(*related, totals.total, conn);
    TCON_DB::COMMIT(&conn, false);
    LCARGO->setText(formatFloat(kMascara, s.cargo));
    LABONO->setText(formatFloat(kMascara, s.abono));
    LSALDO->setText(formatFloat(kMascara, s.saldo));
    LPORACREDITAR->setText(formatFloat(masks::MONEY, s.porAcreditar));
}

bool TFNOTA_CREDITO_CFDI::FormShortCut(int key, Qt::KeyboardModifiers modifiers)
{
    // A note without lines has its save off: F12 says why and what its document still takes.
    if (key == Qt::Key_F12 && !(modifiers & Qt::ControlModifier) && !BBSAVE->isEnabled() && detailLines()->isEmpty()) {
        TCON_DB& conn = *connection();
        const std::optional<RelatedDocumentBalance::Documento> related =
            inTransaction(conn, false, [&] { return RelatedDocumentBalance::firstRelated(get_folio_salida(), conn); });
        // The throw replaces the inherited handling of the key. The text after the prefix is the
        // related document's own reason or, with no relation, the instruction to relate one or
        // type a line. Ctrl+F12 and every other key go on to the base.
        throw AppError(kSinPartidas
                       + (related ? inTransaction(conn, false,
                                                  [&] { return RelatedDocumentBalance::nothingToCopy(*related, conn); })
                                  : kSinRelacion));
    }
    return TFVENTADIR_MOD_PRE::FormShortCut(key, modifiers);
}

void TFNOTA_CREDITO_CFDI::relatedCfdiEdited()
{
    TFVENTADIR_MOD_PRE::relatedCfdiEdited();
    REFRESH_SALDO();
}

// The common reset empties the relation type; every note of the screen relates with its own.
void TFNOTA_CREDITO_CFDI::inicilializar_conf_venta()
{
    TFVENTADIR_MOD_PRE::inicilializar_conf_venta();
    EDRELCFDI->setText(kCreditRelation);
}

void TFNOTA_CREDITO_CFDI::BBSAVEClick()
{
    // Both calls come before the check below, which weighs the current lines and totals.total
    // against the related document.
    APPLY_UPDATE();
    ACTULIZAR_VENTAS();
    TMANAGER_LIST::FIND_IN_LIST(TDMod::current().PARAMS, "CN", true);
    // What the related document refuses of the note is said before anything is asked or taken.
    TCON_DB& conn = *connection();
    // A refusal leaves as an exception, so neither the notice nor the inherited save is reached.
    // The transaction covers only the check and has ended before a message can wait for the user.
    inTransaction(conn, false, [&] {
        const int folSal = get_folio_salida(), customer = selectedCustomer();
        const SaleLinesView::Sale sale = currentSale(folSal, customer);
        RelatedDocumentBalance::requireRoom(folSal, SaleLinesBuilder::read(sale, linesOptions(sale), conn),
                                            totals.total, documentCurrency(), customer, conn);
    });
    // What copied lines leave of their invoice lines without quantity stays with the invoice.
    if (!totals.copiedLinesNotice.isEmpty())
        ui::info(totals.copiedLinesNotice, this);
    TFVENTADIR_MOD_PRE::BBSAVEClick();
}

TFNOTA_CARGO_CFDI::TFNOTA_CARGO_CFDI(QWidget* parent) : TFVENTADIR_MOD_PRE("TFNOTA_CARGO_CFDI", parent)
{
    setWindowTitle("NOTA DE CARGO CFDI");
    FormCreate();
}

void TFNOTA_CARGO_CFDI::FormCreate()
{
    TFVENTADIR_MOD_PRE::FormCreate();
    createNote(*this, kChargeRelation);
    // Shown after createNote, which hides the sale choices; the other way round it could end up
    // hidden.
    RGventa->show();
}

void TFNOTA_CARGO_CFDI::inicilializar_conf_venta()
{
    TFVENTADIR_MOD_PRE::inicilializar_conf_venta();
    EDRELCFDI->setText(kChargeRelation);
}
