/*
 * Adds cancellation to the document list of the base screen. The chosen row is copied into a
 * CfdiCancellation::Documento, checked, confirmed, given a reason and handed to CfdiCancellation;
 * its result fills the memo and label before the list is searched again. Another button shows the
 * cancellation receipt and writes it to a file, and double clicks open an invoice's cancellation
 * log or a payment document's complement. The slots run under ui::guarded, which is where the
 * AppError refusals thrown here end up.
 */
#include "einvoice_admin/ui/TFAC_ELEC_ADM_CANCELAR.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/rules/TraceFile.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "einvoice_admin/ui/TFADMCOMPLEPAGOS.h"
#include "einvoice_admin/ui/TFOBSERVACIONES.h"
#include "platform/base/FileOut.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/TVENTAD.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Compared strictly: an invoice dated exactly 2018-09-01 00:00 is not painted red.
const QDateTime kCorteColores(QDate(2018, 9, 1), QTime(0, 0));

// Red goes in the low byte and blue in the third, the reverse of QColor::rgb(): (247, 91, 53)
// gives 0x355BF7.
int bgr(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

}  // namespace

// The progress bar as the builders move it.
class TFAC_ELEC_ADM_CANCELAR::Progress : public TCFDIProgress {
public:
    explicit Progress(QProgressBar* bar) : bar_(bar) {}
    int Max() const override { return bar_->maximum(); }
    void SetPosition(int position) override
    {
        bar_->setValue(position);
        // Paints at once, because cancelar() runs inside the click handler and a queued update
        // could wait until it returns.
        bar_->repaint();
    }

private:
    QProgressBar* bar_;
};

TFAC_ELEC_ADM_CANCELAR::TFAC_ELEC_ADM_CANCELAR(QWidget* parent) : TFAC_ELEC_ADM(parent)
{
    setWindowTitle("FAC_ELEC_ADM_CANCELAR");
    BBCANCELAR = new QPushButton("CANCELAR");
    bbacuse = new QPushButton("Acuse de cancelacion");
    REACUSE_CAN = new QTextEdit;
    REACUSE_CAN->setAcceptRichText(false);
    REACUSE_CAN->setMaximumHeight(90);
    auto* row = new QHBoxLayout;
    row->addWidget(BBCANCELAR);
    row->addWidget(bbacuse);
    row->addWidget(REACUSE_CAN, 1);
    actionsLayout->addLayout(row);
    // BBCANCELARClick dereferences this without a test, so it must be set here. It borrows PB and
    // does not own it.
    progress_ = std::make_unique<Progress>(PB);
    list(FACTURAS)->setColourRule([](const TMapString& r, const QString&) {
        return TGridModel::Colours{-1, bgr(invoiceRowColour(r))};
    });
    connect(BBCANCELAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBCANCELARClick(); }); });
    connect(bbacuse, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { show_acuse(); }); });
    connect(DBGrid5, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { DBGrid5DblClick(); }); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { DBGrid1DblClick(); }); });
}

// Defined here, where Progress is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TFAC_ELEC_ADM_CANCELAR::~TFAC_ELEC_ADM_CANCELAR() = default;

TGridModel* TFAC_ELEC_ADM_CANCELAR::list(int tab) const { return &model(PC->widget(tab)); }

QTableView* TFAC_ELEC_ADM_CANCELAR::grid(int tab) const
{
    // Indexed by Tab, so the order is that of the pages and not of the grid numbers; tab must be 0
    // to 5.
    QTableView* const grids[] = {DBGrid5, DBGrid2, DBGrid1, DBGrid3, DBGrid4, DBGrid6};
    return grids[tab];
}

QColor TFAC_ELEC_ADM_CANCELAR::invoiceRowColour(const TMapString& row)
{
    const QString stat = row.value("STAT_CFDI_NUM");
    const std::optional<QDateTime> fecha = sysfmt::toDateTime(row.value("FECHA"));
    // The order of the tests matters: an unpaid credit invoice with status 0 is red even if its
    // UUID is empty. With FORMA_PAGO 1, TOTAL 1000, PAGOSCFDI 400 and a 2019 date it turns red; an
    // empty PAGOSCFDI counts as 0, and an unreadable date rules red out.
    if (row.value("FORMA_PAGO") == "1" && row.value("TOTAL").toDouble() > row.value("PAGOSCFDI").toDouble() && fecha
        && *fecha > kCorteColores && stat == "0")
        return {255, 0, 0};
    if (stat == "1")
        return {247, 91, 53};
    if (stat == "5" || row.value("UUID").isEmpty())
        return {128, 128, 128};
    return {243, 247, 179};
}

void TFAC_ELEC_ADM_CANCELAR::showResult(const CfdiCancellation::Resultado& r)
{
    // Leaves the text of the previous result in place.
    if (!r.mostrar)
        return;
    Memo1->setPlainText(r.memo);
    Memo1->moveCursor(QTextCursor::Start);
    LRESULT->setText(r.etiqueta);
}

void TFAC_ELEC_ADM_CANCELAR::BBCANCELARClick()
{
    TraceFile trace("logcancel.txt");
    trace.add("Inicia Proc  canceln");
    const std::optional<TMapString> row = currentRow();
    if (!row)
        throw AppError("'' no es un numero de folio valido");
    TMANAGER_LIST::FIND_IN_LIST(TDMod::current().PARAMS, "RFC_CIA", true);

    CfdiCancellation::Documento doc;
    doc.cia = 1;
    doc.tipoDoc = row->value("TIPO_DOC").toInt();
    doc.folio = row->value("FOLIO").toInt();
    doc.serie = row->value("SERIE").trimmed();
    doc.uuid = row->value("UUID").trimmed();
    // toInt gives 0 for empty or non-numeric text, so a missing status reaches the rules as 0.
    doc.statCfdi = row->value("STAT_CFDI_NUM").toInt();

    // Refusals come before the questions, so nobody confirms a cancellation that cannot go ahead.
    const QString refused = CfdiCancellation::refusal(doc);
    if (!refused.isEmpty())
        throw AppError(refused);
    // An empty text means there is nothing extra to ask; otherwise the user has to agree twice.
    const QString again = CfdiCancellation::reCancelQuestion(doc);
    if (!again.isEmpty() && !ui::confirm(again, this))
        return;
    if (!ui::confirm(CfdiCancellation::question(doc), this))
        return;

    TFOBSERVACIONES reason(QString(), this);
    reason.exec();
    trace.add("TEmina Observaciones y continuaproc");
    // The answer comes from accepted(), not from exec(), and leaving here means cancelar() is
    // never called.
    if (!reason.accepted())
        return;

    CfdiCancellation cancellation(connection(), TDMod::current().PARAMS, *progress_);
    const CfdiCancellation::Resultado r = cancellation.cancelar(doc, reason.solicitud(), trace);
    showResult(r);
    if (!r.refrescar)
        return;
    // The search replaces the rows, so the invoice is found again by the folio kept in doc. Only
    // rows loaded so far are looked at.
    FIND_CLIClick();
    if (doc.tipoDoc == 1 && PC->currentIndex() == FACTURAS)
        for (int i = 0; i < list(FACTURAS)->rowCount(); ++i)
            if (list(FACTURAS)->value(i, "FOLIO").toInt() == doc.folio) {
                grid(FACTURAS)->selectRow(i);
                break;
            }
}

void TFAC_ELEC_ADM_CANCELAR::show_acuse()
{
    int folio = 0;
    QString serie;
    const std::optional<TMapString> row = currentRow();
    if (PC->currentIndex() == FACTURAS && row) {
        folio = row->value("FOLIO").toInt();
        serie = row->value("SERIE").trimmed();
    }
    REACUSE_CAN->setPlainText(TCFDI_DAO::GET_ACUSE_CANCELACION(folio, 50, serie, connection()));
    // An empty receipt writes no file. Series A and folio 123 would give Cancelacion_A123.xml.
    if (REACUSE_CAN->toPlainText().isEmpty())
        return;
    fileout::write("Cancelacion_" + serie + QString::number(folio) + ".xml", REACUSE_CAN->toPlainText().toUtf8());
}

void TFAC_ELEC_ADM_CANCELAR::DBGrid5DblClick()
{
    const std::optional<TMapString> row = currentRow();
    // Without a row the dialog opens empty; what is entered in it is not read back.
    TFOBSERVACIONES log(row ? row->value("LOG_CANCELACION").trimmed() : QString(), this);
    log.exec();
}

void TFAC_ELEC_ADM_CANCELAR::DBGrid1DblClick()
{
    const std::optional<TMapString> row = currentRow();
    if (!row)
        return;
    const TVENTAGRAL sale = TVENTAD::LOAD_VENTA_GRAL(row->value("SERIE").trimmed(), row->value("FOLIO").toInt(),
                                                     row->value("TIPO_DOC").toInt(), 1, connection());
    TFADMCOMPLEPAGOS editor(this);
    // FIND_PAGOS is given no connection of its own, so SET_CONN goes first.
    editor.SET_CONN(connection());
    editor.FIND_PAGOS(sale.relationsExitFolio());
    editor.set_cliente(row->value("CLIENTE").toInt());
    editor.setReadOnly();
    editor.exec();
}
