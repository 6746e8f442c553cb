/*
 * Stamps, prints, saves and mails the listed sale documents. The current row decides in rowChanged
 * which buttons work; the handlers take that row, leave the rules to CfdiStampingAdmin and report
 * in the shared label, memo and progress bar. A single stamp runs on the screen's connection, a
 * batch through one monitor window per document on a second connection, and both end in
 * refreshAfterTimbrado, which searches again and returns to a folio. TDMod::current() supplies
 * company, warehouse and parameters, and printing also writes FORMATO_FACTURA into those shared
 * parameters.
 */
#include "einvoice_admin/ui/TFAC_ELEC_ADM_TIMBRAR.h"
#include "cfdi/data/TEXTRADATADAO.h"
#include "cfdi/data/TTIMBRE_LOGS_DAO.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "cfdi/ui/TFADENDA.h"
#include "cfdi/ui/TFMAIL.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "einvoice_admin/rules/CfdiStampingAdmin.h"
#include "einvoice_admin/ui/TFFIXDOCTO.h"
#include "inventory/ui/RouteUi.h"
#include "platform/report/Barcodes.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include "sales/data/SaleLoader.h"
#include "sales/records/ExitFolio.h"
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The builder moves the screen's progress bar.
class BarProgress : public TCFDIProgress {
public:
    explicit BarProgress(QProgressBar* bar) : bar_(bar) {}
    int Max() const override { return bar_->maximum(); }
    void SetPosition(int position) override
    {
        bar_->setValue(position);
        // Paints at once, because the stamp runs inside the click handler and a queued update
        // could wait until it is over.
        bar_->repaint();
    }

private:
    QProgressBar* bar_;
};

// The hourglass while a stamp runs.
struct Hourglass {
    // Qt keeps override cursors on a stack, so each set needs its own restore. The destructor
    // gives it on an exception too.
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TFAC_ELEC_ADM_TIMBRAR::TFAC_ELEC_ADM_TIMBRAR(QWidget* parent) : TFAC_ELEC_ADM(parent)
{
    setWindowTitle("FAC_ELEC_ADM_TIMBRAR");
    GEN_CFDI = new QPushButton("GENERAR CFDI");
    CHBTIMBRARALL = new QCheckBox("TIMBRAR TODAS");
    CHBVALIDARLAST = new QCheckBox("VALIDAR ULTIMA NOTA");
    BBPRINT = new QPushButton("IMPRIMIR");
    cbtopdf = new QCheckBox("Exportar a PDF");
    CHBCFDI_TICKET = new QCheckBox("FORMATO TICKET");
    CHB_LPAG = new QCheckBox("LEYENDA PAGARE");
    EDPATH = new QLineEdit;
    EDPATH->setReadOnly(true);
    BBSAVE = new QPushButton("GUARDAR XML");
    CHBADENDA = new QCheckBox;
    CHBADENDA->setToolTip("ADENDA");
    BitBtn2 = new QPushButton("ADENDA");
    Button4 = new QPushButton("TODAS");
    FSEND = new QPushButton("E&nviar");
    BBFIX = new QPushButton("CORREGIR");
    CHBEXPORT = new QCheckBox("EXPORTAR REPORTE");
    CHBSHOWTICKETS = new QCheckBox("MOSTRAR");
    RETICKETS = new QPlainTextEdit;
    RETICKETS->setReadOnly(true);
    RETICKETS->setMaximumSize(150, 40);
    auto* controls = new QGridLayout;
    controls->addWidget(GEN_CFDI, 0, 0);
    controls->addWidget(CHBTIMBRARALL, 0, 1);
    controls->addWidget(CHBVALIDARLAST, 0, 2);
    controls->addWidget(BBPRINT, 0, 3);
    controls->addWidget(cbtopdf, 0, 4);
    controls->addWidget(CHBCFDI_TICKET, 0, 5);
    controls->addWidget(CHB_LPAG, 0, 6);
    controls->addWidget(BBSAVE, 1, 0);
    controls->addWidget(CHBADENDA, 1, 1, Qt::AlignRight);
    controls->addWidget(BitBtn2, 1, 2);
    controls->addWidget(Button4, 1, 3);
    controls->addWidget(FSEND, 1, 4);
    controls->addWidget(BBFIX, 1, 5);
    controls->addWidget(CHBEXPORT, 1, 6);
    controls->addWidget(EDPATH, 2, 0, 1, 4);
    controls->addWidget(new QLabel("TICKETS"), 2, 4, Qt::AlignRight);
    controls->addWidget(CHBSHOWTICKETS, 2, 5);
    controls->addWidget(RETICKETS, 2, 6);
    actionsLayout->addLayout(controls);

    TSLOGS = new QWidget;
    btnshowerror = new QPushButton("Mostrar Log");
    memoerror = new QPlainTextEdit;
    memoXml = new QPlainTextEdit;
    for (QPlainTextEdit* memo : {memoerror, memoXml})
        memo->setReadOnly(true);
    auto* logs = new QVBoxLayout(TSLOGS);
    logs->addWidget(btnshowerror, 0, Qt::AlignLeft);
    logs->addWidget(memoerror, 1);
    logs->addWidget(memoXml, 2);
    PC->addTab(TSLOGS, "LOGS");

    // This screen's invoice grid shows the note's status before the sale type and the payment
    // type after the total; its payment grid the original fiscal folio in place of the CFDI's.
    QList<TGridModel::Column> invoices = listColumns(true, false);
    // The swap and the insert go by position and so depend on the column order listColumns
    // returns. The swap shifts no other column; the insert moves the former column 9 to 10.
    invoices.swapItemsAt(2, 3);
    invoices.insert(9, {"DESCRIP_TIPOPAGO", "TIPO DE PAGO", 110, {}});
    setColumns(TSFACTURAS, invoices);
    model(TSFACTURAS).setColourRule([](const TMapString& row, const QString&) {
        return TGridModel::Colours{-1, CfdiStampingAdmin::colour(row)};
    });
    QList<TGridModel::Column> payments;
    for (const TGridModel::Column& c : listColumns(false, true))
        if (c.field != "SERIE_CFDI" && c.field != "FOLIO_CFDI")
            payments << c;
    payments << TGridModel::Column{"FACTURA", "FOLIO FISCAL ORIGEN", 70, {}}
             << TGridModel::Column{"FACTURA_SERIE", "SERIE FOLIO FISCAL ORIGEN", 90, {}};
    setColumns(TSPagos, payments);

    // They stay off until rowChanged sees a row and sets them from its UUID.
    for (QPushButton* off : {BBPRINT, BBSAVE, FSEND, GEN_CFDI})
        off->setEnabled(false);
    // Takes the handler as a member pointer, so the wiring to ui::guarded is written once.
    // QAbstractButton covers both the push buttons and the check box.
    const auto on = [this](QAbstractButton* button, void (TFAC_ELEC_ADM_TIMBRAR::*action)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, action] { ui::guarded(this, [&] { (this->*action)(); }); });
    };
    on(GEN_CFDI, &TFAC_ELEC_ADM_TIMBRAR::launchTimbrar);
    on(BBPRINT, &TFAC_ELEC_ADM_TIMBRAR::BBPRINTClick);
    on(BBSAVE, &TFAC_ELEC_ADM_TIMBRAR::BBSAVEClick);
    on(Button4, &TFAC_ELEC_ADM_TIMBRAR::Button4Click);
    on(FSEND, &TFAC_ELEC_ADM_TIMBRAR::FSENDClick);
    on(BBFIX, &TFAC_ELEC_ADM_TIMBRAR::BBFIXClick);
    on(BitBtn2, &TFAC_ELEC_ADM_TIMBRAR::BitBtn2Click);
    on(btnshowerror, &TFAC_ELEC_ADM_TIMBRAR::btnshowerrorClick);
    // clicked arrives after the box has changed, so the handler sees the new state; a setChecked()
    // from code emits no clicked and starts no export.
    on(CHBEXPORT, &TFAC_ELEC_ADM_TIMBRAR::CHBEXPORTClick);
    resize(sizeHint());
}

TMapString TFAC_ELEC_ADM_TIMBRAR::requiredRow() const
{
    GET_IBQ_ACTIVO();
    const std::optional<TMapString> row = currentRow();
    // Callers count on this throw instead of testing for a row themselves; from a button it
    // travels up to ui::guarded.
    if (!row)
        throw AppError(CfdiStampingAdmin::kSIN_FILA);
    return *row;
}

void TFAC_ELEC_ADM_TIMBRAR::PCChange()
{
    TFAC_ELEC_ADM::PCChange();
    // Comes after the base call so that its result stands: stamping is off on a newly shown tab
    // until rowChanged runs for a row there.
    GEN_CFDI->setEnabled(false);
}

void TFAC_ELEC_ADM_TIMBRAR::rowChanged()
{
    // The advances keep the labels of the row before.
    if (PC->currentWidget() != TSANTICIPOS)
        TFAC_ELEC_ADM::rowChanged();
    const std::optional<TMapString> row = currentRow();
    // With no current row the buttons keep the state the last row gave them.
    if (!row)
        return;
    // A UUID marks the document as stamped. Saving and mailing need one, while stamping and
    // correcting are only offered without one, so the two pairs are never enabled together.
    const bool stamped = !row->value("UUID").isEmpty();
    BBSAVE->setEnabled(stamped);
    FSEND->setEnabled(stamped);
    GEN_CFDI->setEnabled(!stamped);
    BBFIX->setEnabled(!stamped);
    const QList<QWidget*> printUnstamped{TSFACTURAS, TSANTICIPOS, TSTRASLADO};
    BBPRINT->setEnabled(stamped
                        || (printUnstamped.contains(PC->currentWidget()) && row->value("STAT_NOT_REM_NUM") == "5"));
    // The remaining tabs leave RETICKETS as it is; on the advances it is only cleared.
    if (PC->currentWidget() != TSFACTURAS && PC->currentWidget() != TSANTICIPOS)
        return;
    RETICKETS->clear();
    // The tickets are queried on a change of row and only while the box is ticked, so ticking it
    // shows them from the next row change on.
    if (PC->currentWidget() == TSFACTURAS && CHBSHOWTICKETS->isChecked() && row->value("ORIGEN").trimmed() == "T") {
        QStringList folios;
        for (const TMapString& ticket : SaleLoader::GET_TICKETS_FROM_FAC(
                 TDMod::current().CIA, row->value("FOLIO").toInt(), row->value("SERIE").trimmed(), connection()))
            folios << ticket.value("FOLIO");
        RETICKETS->setPlainText(folios.join('\n'));
    }
}

void TFAC_ELEC_ADM_TIMBRAR::launchTimbrar()
{
    // The batch starts without a question; only the single stamp asks for confirmation.
    if (CHBTIMBRARALL->isChecked())
        return timbrarTodas();
    if (ui::confirm("¿ESTAS SEGURO TIMBRAR LA VENTA " + LNOTREM->text() + " ?", this))
        timbrarVenta();
}

void TFAC_ELEC_ADM_TIMBRAR::timbrarVenta()
{
    // A copy, so the folio is still at hand for the refresh after the stamp.
    const TMapString row = requiredRow();
    // Thrown outside the try block, so this refusal goes to ui::guarded and neither the memo nor
    // the list is touched.
    if (row.value("STAT_NOT_REM_NUM") == "5")
        throw AppError(CfdiStampingAdmin::kCANCELADA);
    TDMod& run = TDMod::current();
    try {
        // Lives inside the try block, so the normal cursor is back before the catch branch builds
        // its message.
        Hourglass hourglass;
        LRESULT->setText("TIMBRANDO ...");
        // BarProgress::Max() reports this maximum to the builder, so the range must be set before
        // the stamp starts.
        PB->setRange(0, 18000);
        PB->setValue(5);
        Memo1->clear();
        const bool omitirSello =
            TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(connection(), "OMITIR_SELLOCFDI", "TFAC_ELEC_ADM_TIMBRAR");
        const TWHERE where =
            CfdiStampingAdmin::jobMap(row, run.CIA, run.ALMACEN.GET_ALM(), CHBVALIDARLAST->isChecked(), omitirSello);
        BarProgress progress(PB);
        // Declared after progress and therefore destroyed before it, so a builder that keeps a
        // reference to the progress cannot outlive it.
        ICFDIPtr builder;
        const CfdiStampingAdmin::Timbrado done = CfdiStampingAdmin::timbrar(
            connection(), run.PARAMS, row, where, progress, CHBHIS->isChecked(), run.COMPLEMENTOS, builder);
        SB_WS->setText(done.servicio);
        Memo1->appendPlainText(done.memo);
        // Only a success fills the bar; after a refusal it stays where the stamp left it.
        if (done.correcto)
            PB->setValue(PB->maximum());
        LRESULT->setText(done.etiqueta);
    } catch (const std::exception& e) {
        // The failure is shown and not thrown on, so the list is refreshed below in this case as
        // well.
        LRESULT->setText("ERROR EN TIMBRADO");
        Memo1->appendPlainText("ERROR" + ui::failureText(e, this));
    }
    refreshAfterTimbrado(row.value("FOLIO").toInt());
}

void TFAC_ELEC_ADM_TIMBRAR::timbrarTodas()
{
    TDMod& run = TDMod::current();
    // Read once and handed to each monitor, so the whole batch works with the same process
    // parameters.
    const std::optional<TMapString> procesos = TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(connection(), "FAC_ELEC_PROC");
    // Called only for its throw, which stops the batch early when no row is chosen.
    requiredRow();
    TGridModel& list = GET_IBQ_ACTIVO();
    const QTableView* view = PC->currentWidget() == TSFACTURAS ? DBGrid5
                             : PC->currentWidget() == TSPagos  ? DBGrid1
                                                               : nullptr;
    // Only the invoice and payment tabs start at the chosen row; on the others view is null and
    // the batch gets 0 as its start.
    const int start = view ? view->currentIndex().row() : 0;
    // The grid loads its rows in pages. Without this the batch would see only the pages already
    // scrolled to.
    list.fetchAll();
    // The batch works on copies, so it does not depend on the model while the monitor windows are
    // open.
    TListMapString rows;
    for (int i = 0; i < list.rowCount(); ++i)
        rows << list.row(i);

    LRESULT->clear();
    Memo1->clear();
    // The commits below act on this connection and leave the one the screen reads with alone.
    std::unique_ptr<TCON_DB> batch = run.newConnection();
    int stamped = 0;
    QStringList refused;
    const int last = CfdiStampingAdmin::batch(rows, start, [&](const TMapString& row) {
        TFAC_ELEC_MONITOR_PROC monitor(this);
        // The window closes without the user, otherwise exec() would hold the batch at each
        // document.
        monitor.setautoCloseWindow(true);
        monitor.SET_PROC_cFDI(*batch, run.CIA, run.TIPO_DOC_ADM, row.value("FOLIO").toInt(),
                              row.value("CLIENTE").toInt(), row.value("FOLIO_SAL").toInt(),
                              row.value("SERIE").trimmed(), procesos);
        monitor.leyendapagare = CHB_LPAG->isChecked();
        monitor.exec();
        // Commits after each document, so the work on one does not wait for the rest of the batch.
        TCON_DB::COMMIT(batch.get(), false);
        // TIMBRADO_OK() is static and tells of the latest run, so it is read before the next
        // monitor starts.
        if (TFAC_ELEC_MONITOR_PROC::TIMBRADO_OK())
            ++stamped;
        else
            refused << CfdiStampingAdmin::refusedLine(row, monitor.stampRefusal());
        return TFAC_ELEC_MONITOR_PROC::TIMBRADO_OK();
    });
    TCON_DB::COMMIT(batch.get(), true);
    // Each monitor closed itself: what it could not stamp stays listed here.
    if (!refused.isEmpty())
        LRESULT->setText(CfdiStampingAdmin::kNO_TIMBRADAS + QString::number(refused.size()));
    else if (stamped > 0)
        LRESULT->setText("TIMBRADO EXITOSAMENTE");
    // A single refusal decides the label: with 2 stamped and 1 refused it shows the count 1 and no
    // success text. If neither happened the label stays empty. The memo gets one entry per refused
    // document.
    Memo1->setPlainText(refused.join('\n'));
    refreshAfterTimbrado(last);
}

void TFAC_ELEC_ADM_TIMBRAR::refreshAfterTimbrado(int folio)
{
    // Shows the new label and memo before the search begins.
    repaint();
    // When the search reports false, no row is looked for.
    if (BUSCAR_DATOS())
        selectFolio(folio);
}

void TFAC_ELEC_ADM_TIMBRAR::selectFolio(int folio)
{
    QTableView* view = PC->currentWidget() == TSFACTURAS ? DBGrid5 : PC->currentWidget() == TSPagos ? DBGrid1 : nullptr;
    if (!view)
        return;
    TGridModel& list = model(PC->currentWidget());
    // A negative result means the folio is not in the new list; the current row then stays as the
    // search left it.
    const int row = list.findRow("FOLIO", QString::number(folio));
    if (row >= 0)
        view->setCurrentIndex(list.index(row, 0));
}

void TFAC_ELEC_ADM_TIMBRAR::BBPRINTClick()
{
    const TMapString row = requiredRow();
    TDMod& run = TDMod::current();
    if (row.value("UUID").trimmed().isEmpty())
        throw AppError(CfdiStampingAdmin::kSIN_TIMBRE + LNOTREM->text());
    const int tipoDoc = row.value("TIPO_DOC").toInt();
    const int folio = row.value("FOLIO").toInt();
    const QString serie = row.value("SERIE").trimmed();
    TDATA_GEN data;
    data.CONN = &connection();
    data.LEYENDA_PAGARE = CHB_LPAG->isChecked();
    const QString version = TEXTRADATADAO::getDataBean(1, tipoDoc, folio, serie, connection()).version;
    TCARTAPORTEBEAN complement;
    // The bean serves as a search key: only the exit folio, worked out from FOLIO_SAL and
    // TIPO_FAC, and the complement type are filled in.
    complement.FOLIOSALIDA = exitfolio::of(row.value("FOLIO_SAL").toInt(), row.value("TIPO_FAC").toInt());
    complement.typeComple = TCartaPorteService::kCOMERCIO_EXTERIOR;
    // Only the existence of the complement matters here; its content is dropped.
    const bool comercioExterior = TCartaPorteService::FIND_CARTAPORTE(complement, connection()).has_value();
    // Goes into the shared parameters, which data points to below, so it has to be set anew for
    // each document and before the report runs.
    run.PARAMS.insert("FORMATO_FACTURA", CfdiStampingAdmin::formatoFactura(version, comercioExterior));
    data.VERSION = version;
    data.USO_CFDI = CfdiStampingAdmin::printedUse(connection(), row);
    data.TIPO_DOC = qint16(tipoDoc);
    data.SERIE = serie;
    data.ALIAS_CLI = row.value("ALIAS_CLIENTE").trimmed();
    data.ID_CLI = row.value("CLIENTE").toInt();
    data.FECHA = row.value("FECHA");
    data.FOL = folio;
    data.ALM = run.ALMACEN.GET_ALM();
    data.VCIA = qint16(run.CIA);
    // Must stay a named local: data keeps only its address, and the report reads it through that
    // pointer.
    const QImage qr =
        rpt::qrImage(TUTILERIAS_CFDI::LOAD_CAD_FOR_CBB(tipoDoc, serie, QString::number(folio), connection()));
    data.BITMAP_QR = &qr;
    data.PATH_CODBAR = TMANAGER_LIST::FIND_IN_LIST(run.PARAMS, "PATH_COMPARTIDOS") + "CBB.bmp";
    data.PARAMS_S = &run.PARAMS;
    const QString pdf = TUTILS_DB::GET_PATH_SAVE_CFDI(run.PARAMS) + CfdiStampingAdmin::baseName(row) + ".PDF";
    EDPATH->setText(pdf);
    const QString report = CfdiStampingAdmin::reportFor(tipoDoc, CHBCFDI_TICKET->isChecked(), serie);
    const QString answer = TLOAD_REPORT().CHOOSE_SIMPLE_REPORT(report, cbtopdf->isChecked() ? 2 : 0, data);
    // Any answer other than OK is itself the message shown to the user.
    if (answer != "OK")
        throw AppError(answer);
    // The report is not handed this path, so the file is looked for first. It then gets the date
    // of the document; an unreadable FECHA leaves its times alone.
    if (cbtopdf->isChecked() && QFile::exists(pdf))
        if (const auto fecha = sysfmt::toDateTime(row.value("FECHA")))
            CfdiStampingAdmin::setFileTimes(pdf, *fecha);
}

void TFAC_ELEC_ADM_TIMBRAR::BBSAVEClick()
{
    const CfdiStampingAdmin::XmlGuardado saved =
        CfdiStampingAdmin::saveXml(connection(), TDMod::current().PARAMS, requiredRow(), CHBADENDA->isChecked());
    // The stored and the written XML go to the two memos of the LOGS tab for comparison, only when
    // the addenda was asked for.
    if (CHBADENDA->isChecked()) {
        memoerror->setPlainText(saved.almacenado);
        memoXml->setPlainText(saved.escrito);
    }
    if (!saved.aviso.isEmpty())
        ui::info(saved.aviso, this);
}

void TFAC_ELEC_ADM_TIMBRAR::Button4Click()
{
    TGridModel& list = model(TSFACTURAS);
    // With no current row the index is -1 and max() starts at 0. The loop has no bound of its own,
    // since the row count grows as pages arrive.
    for (int i = std::max(0, DBGrid5->currentIndex().row());; ++i) {
        // Reaching the end of the loaded rows fetches the next page. If 50 rows are loaded and i
        // is 50, the loop goes on only when the fetch brought more.
        if (i >= list.rowCount() && list.canFetchMore({}))
            list.fetchMore({});
        if (i >= list.rowCount())
            return;
        // The print and save handlers take no row but work on the current one, so the grid has to
        // move first.
        DBGrid5->setCurrentIndex(list.index(i, 0));
        // BBPRINT can also be enabled for an unstamped row with status 5. BBPRINTClick would throw
        // on it and end the whole run, so the UUID test passes over such rows.
        if (BBPRINT->isEnabled() && !list.row(i).value("UUID").trimmed().isEmpty()) {
            BBPRINTClick();
            BBSAVEClick();
        }
    }
}

void TFAC_ELEC_ADM_TIMBRAR::FSENDClick()
{
    TFMAIL(CfdiStampingAdmin::mailOf(connection(), TDMod::current().PARAMS, requiredRow()), this).exec();
}

void TFAC_ELEC_ADM_TIMBRAR::BBFIXClick()
{
    const TMapString row = requiredRow();
    const int folio = row.value("FOLIO").toInt();
    const int kind = row.value("TIPO_DOC").toInt();
    const QString serie = row.value("SERIE").trimmed();
    TFFIXDOCTO fix(this);
    fix.SET_VAR(1, folio, kind, serie);
    fix.FIND_DOC(1, folio, kind, serie, TDMod::current().PARAMS);
    fix.exec();
}

void TFAC_ELEC_ADM_TIMBRAR::BitBtn2Click()
{
    const std::optional<TMapString> row = currentRow();
    // Addenda are for invoices; elsewhere the click does nothing, without the error requiredRow
    // would raise.
    if (!row || PC->currentWidget() != TSFACTURAS)
        return;
    auto* addenda = new TFADENDA;
    addenda->SET_VCIA(TDMod::current().CIA);
    addenda->SET_VSERIE(row->value("SERIE").trimmed());
    addenda->SET_VFOLIO(row->value("FOLIO").toInt());
    addenda->SET_VTIPODOC(row->value("TIPO_DOC").toInt());
    // Takes no arguments, so the setters above must have given the company, series, folio and type
    // before.
    addenda->find_venta();
    RouteUi::showModal(addenda, this);
}

void TFAC_ELEC_ADM_TIMBRAR::btnshowerrorClick()
{
    // The button sits on the LOGS tab, so the page in front is not a list when it is clicked. The
    // invoice grid is therefore read directly, whatever list was used before.
    const std::optional<TMapString> current = model(TSFACTURAS).rowCount() > 0 && DBGrid5->currentIndex().isValid()
                                                  ? std::optional(model(TSFACTURAS).row(DBGrid5->currentIndex().row()))
                                                  : std::nullopt;
    if (!current)
        throw AppError(CfdiStampingAdmin::kSIN_FILA);
    const TMapString& row = *current;
    TTIMBRE_LOGS_DAO logs(connection());
    const auto last = logs.FIND_LAST_NOT_REM_WITH_ERROR(row.value("SERIE").trimmed(), row.value("FOLIO").toInt(),
                                                        row.value("TIPO_DOC").toInt());
    if (!last) {
        memoerror->setPlainText(CfdiStampingAdmin::kSIN_INTENTOS);
        // Otherwise the XML of a document looked at earlier would remain beside this message.
        memoXml->clear();
        return;
    }
    memoerror->setPlainText(last->DESC_RESULTADO);
    memoXml->setPlainText(last->XML);
}

void TFAC_ELEC_ADM_TIMBRAR::CHBEXPORTClick()
{
    // Unticking exports nothing. The box stays ticked after an export, so another one takes two
    // clicks.
    if (!CHBEXPORT->isChecked())
        return;
    // A list of its own, so the grid keeps reading the one it shows.
    TCOMPROBANTE invoices(connection());
    // The filter is built from the customer and dates now on the screen, so the export can differ
    // from the rows in the grid if these were changed since the last search.
    TFile::EXPORT_FILE(TDMod::current().PARAMS, "EXPORT_FACTURACION", "EXPORT_FACTURACION",
                       invoices.CONSULTA_NOTASREMXCLI(filtro(1, chosenCustomer(), DTP1->date(), DTP2->date())));
}
