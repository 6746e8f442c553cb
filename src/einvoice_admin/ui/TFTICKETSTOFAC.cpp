/*
 * Runs the screen that turns marked tickets into invoices. The current tab says which tickets to
 * look for, findTickets loads them into the grid, and the buttons then work on the grid's rows.
 * Creating, stamping and unmarking each end in a new findTickets, so the grid follows what the
 * database holds after the change. CONN serves the screen's own reads and marks, while the batch
 * calls also receive a factory for further connections. FormCreate opens CONN and CON_SAT, so it
 * must run before a handler can work.
 */
#include "einvoice_admin/ui/TFTICKETSTOFAC.h"
#include "cfdi/rules/CfdiHeaderRefusals.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/data/TCATALOGOS_SAT.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "einvoice_admin/data/TTICKETSFACDAO.h"
#include "einvoice_admin/rules/TFAC_TICKETS_SERVICES.h"
#include "einvoice_admin/ui/TFPagosDiferentes.h"
#include "platform/ui/UiMessages.h"
#include "sales/records/TVENTAGRAL.h"
#include "sales/ui/TFVENTA_EXTRADATA.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Parameters of this screen are read under this name: the switch for the series box and the day
// limit of automatic().
const QString kModule = "TFTICKETSTOFAC";
// Serves both as the SAT catalog to search and as the end of the description edit's object name.
const QString kUso = "c_UsoCFDI";
const QString kAmount = "###,###.00";
}  // namespace

TFTICKETSTOFAC::TFTICKETSTOFAC(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("TICKETS A FACTURAR");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    CBSERIES = new QComboBox;
    EDID_USOCFDI = new QLineEdit("G03");
    EDID_USOCFDI->setMaximumWidth(60);
    ED_DESC_c_UsoCFDI = new QLineEdit("GASTOS EN GENERAL");
    // LOAD_CATALOGOS finds this edit by its object name; under another name the description would
    // silently stay unchanged.
    ED_DESC_c_UsoCFDI->setObjectName("ED_DESC_" + kUso);
    ED_DESC_c_UsoCFDI->setReadOnly(true);
    ED_DESC_c_UsoCFDI->setFocusPolicy(Qt::NoFocus);
    chbShowall = new QCheckBox("Mostrar todos");
    ST_EXTRADATA = new QPushButton("<<EXTRA DATOS>>");
    ST_EXTRADATA->setFlat(true);
    LIMPORTEFACTURAR = new QLabel("0.0");
    QFont bold = LIMPORTEFACTURAR->font();
    bold.setBold(true);
    LIMPORTEFACTURAR->setFont(bold);
    top->addWidget(new QLabel("SERIE"));
    top->addWidget(CBSERIES);
    top->addWidget(new QLabel("USO CFDI"));
    top->addWidget(EDID_USOCFDI);
    top->addWidget(ED_DESC_c_UsoCFDI, 1);
    top->addWidget(chbShowall);
    top->addWidget(ST_EXTRADATA);
    top->addWidget(new QLabel("IMPORTE A FACTURAR:"));
    top->addWidget(LIMPORTEFACTURAR);

    auto* middle = new QHBoxLayout;
    layout->addLayout(middle);
    pctickets = new QTabWidget;
    pctickets->setMaximumHeight(150);
    auto* range = new QWidget;
    auto* rangeLayout = new QHBoxLayout(range);
    ED_TICKETFINDINI = new QLineEdit;
    ED_TICKETFINDFIN = new QLineEdit;
    rangeLayout->addWidget(new QLabel("DEL"));
    rangeLayout->addWidget(ED_TICKETFINDINI);
    rangeLayout->addWidget(new QLabel("AL"));
    rangeLayout->addWidget(ED_TICKETFINDFIN);
    // findTickets tells the tabs apart by index: 0 is the range, 1 the single folios, and anything
    // else the pasted set. The tabs must therefore be added in this order.
    pctickets->addTab(range, "Rango");
    auto* single = new QWidget;
    auto* singleLayout = new QGridLayout(single);
    EdTICKET = new QLineEdit;
    BADDTICKET = new QPushButton(">>");
    LBtickets = new QListWidget;
    BREMOVETICKET = new QPushButton("<<");
    singleLayout->addWidget(EdTICKET, 0, 0);
    singleLayout->addWidget(BADDTICKET, 0, 1);
    singleLayout->addWidget(LBtickets, 0, 2, 2, 1);
    singleLayout->addWidget(BREMOVETICKET, 1, 1);
    pctickets->addTab(single, "Individuales");
    auto* pasted = new QWidget;
    auto* pastedLayout = new QHBoxLayout(pasted);
    RETICKETS = new QPlainTextEdit;
    BCLEARTICKETS = new QPushButton("LIMPIAR");
    pastedLayout->addWidget(RETICKETS, 1);
    pastedLayout->addWidget(BCLEARTICKETS);
    pctickets->addTab(pasted, "Conjunto");
    middle->addWidget(pctickets, 2);
    auto* actions = new QGridLayout;
    sbfind = new QPushButton("BUSCAR");
    SBCreate = new QPushButton("GENERAR");
    SBTIMBRAR = new QPushButton("TIMBRAR");
    SBFIX = new QPushButton("FIX");
    SBDISABLE = new QPushButton("DESHABILITAR");
    actions->addWidget(sbfind, 0, 0);
    actions->addWidget(SBCreate, 0, 1);
    actions->addWidget(SBTIMBRAR, 1, 0);
    actions->addWidget(SBFIX, 1, 1);
    actions->addWidget(SBDISABLE, 2, 0, 1, 2);
    middle->addLayout(actions);
    relogs = new QPlainTextEdit;
    relogs->setReadOnly(true);
    relogs->setMaximumHeight(150);
    middle->addWidget(relogs, 1);

    tickets = new TGridModel(this);
    // The handlers also read fields that have no column here, such as BAN_FACTURA, TIPO_DOC,
    // SERIE, FOLIO_SAL and ID_CLIENTE_FACTURA. They come from the loaded rows by name, so the
    // query must go on returning them.
    tickets->setColumns({{"FECHA", "FECHA TICKET", 120, {}},
                         {"CLIENTE", "CVE", 45, {}},
                         {"NOMBRE", "CLIENTE", 160, {}},
                         {"ALIAS_CLIENTE", "ALIAS DEL CLIENTE", 90, {}},
                         {"DOC", "DOCUMENTO", 75, {}},
                         {"FOLIO", "FOLIO TICKET", 60, {}},
                         {"IMPORTE", "IMPORTE TICKET", 80, kAmount},
                         {"FORMAPAGO", "FORMA DE PAGO", 80, {}},
                         {"AFACTURAR", "FACTURAR A", 140, {}},
                         {"FACTURAR", "POR FACTURAR", 65, {}},
                         {"FACTURA", "NUM FACTURA", 80, {}},
                         {"UUID", "FOLIO FISCAL (UUID)", 200, {}},
                         {"SALDO", "SALDO TICKET", 80, kAmount},
                         {"USO_CFDI_DEFAULT", "USO CFDI PREDETERMINADO", 70, {}}});
    DBG = new QTableView;
    DBG->setObjectName("DBG");
    TGridModel::setUp(DBG, tickets, true);
    // The handlers use the view's row number directly as the row of the model, so the grid keeps
    // the order in which the rows were loaded.
    DBG->setSortingEnabled(false);
    layout->addWidget(DBG, 1);
    PBGEN = new QProgressBar;
    layout->addWidget(PBGEN);

    // Turns a member function into a click handler that runs through ui::guarded. The pointers are
    // captured by value because the handlers outlive this constructor.
    const auto slot = [this](auto work) { return [this, work] { ui::guarded(this, [this, work] { (this->*work)(); }); }; };
    connect(sbfind, &QPushButton::clicked, this, slot(&TFTICKETSTOFAC::findTickets));
    connect(BADDTICKET, &QPushButton::clicked, this, slot(&TFTICKETSTOFAC::agregarTicket));
    connect(BREMOVETICKET, &QPushButton::clicked, this, slot(&TFTICKETSTOFAC::quitarTicket));
    connect(BCLEARTICKETS, &QPushButton::clicked, RETICKETS, &QPlainTextEdit::clear);
    connect(SBCreate, &QPushButton::clicked, this, slot(&TFTICKETSTOFAC::SBCreateClick));
    connect(SBTIMBRAR, &QPushButton::clicked, this, slot(&TFTICKETSTOFAC::SBTIMBRARClick));
    connect(SBDISABLE, &QPushButton::clicked, this, slot(&TFTICKETSTOFAC::desHabilitarFacturarA));
    connect(SBFIX, &QPushButton::clicked, this, slot(&TFTICKETSTOFAC::showExtraData));
    connect(ST_EXTRADATA, &QPushButton::clicked, this, slot(&TFTICKETSTOFAC::showGlobalData));
    // The selection model comes with the model set on the view, so this must follow setUp. Giving
    // DBG another model later would leave this connection on the old selection model.
    connect(DBG->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { DSTICKETSDataChange(); });
    // A model reset clears the current index without emitting currentRowChanged, so the buttons
    // are brought up to date on the reset itself.
    connect(tickets, &QAbstractItemModel::modelReset, this, [this] { DSTICKETSDataChange(); });
    EDID_USOCFDI->installEventFilter(this);
    // Needs the widgets above, since it fills CBSERIES.
    FormCreate();
    DSTICKETSDataChange();
    resize(sizeHint());
}

// Defined here because the header only forward-declares TCON_DB, and unique_ptr needs the complete
// type to delete it.
TFTICKETSTOFAC::~TFTICKETSTOFAC() = default;

std::unique_ptr<TCON_DB> TFTICKETSTOFAC::newConnection() const { return TDMod::current().newConnection(); }

void TFTICKETSTOFAC::FormCreate()
{
    TDMod& dm = TDMod::current();
    // The SAT catalogs are read over a connection of their own, to the database named by DB_SAT,
    // opened with the first two parameters of DBZUVA.
    CON_SAT = std::make_unique<TCON_DB>(TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "DB_SAT", true),
                                        dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1));
    CONN = dm.newConnection();
    CBSERIES->setEnabled(TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(*CONN, "ENABLE_SERIE_FAC_TICKET", kModule));
    TCATALOGOSDAO catalogs(*CONN);
    LIST_D_SERIES = catalogs.GET_SERIES();
    CBSERIES->addItems(LIST_D_SERIES.LIST_DATO);
    // A missing, zero or negative SERIE_FOLIO counts as series key 1. With the keys "3" and "5", a
    // setting of 5 selects index 1, while 0 looks for "1", gets -1 from indexOf and ends at index
    // 0. This relies on LIST_CVE and LIST_DATO having the same order.
    const int wanted = std::max(1, TMANAGER_LIST::FIND_IN_LIST_TO_INT(dm.PARAMS, "SERIE_FOLIO"));
    CBSERIES->setCurrentIndex(std::max(0, int(LIST_D_SERIES.LIST_CVE.indexOf(QString::number(wanted)))));
    // Without the payment types the screen still opens; LIST_TP_SAT stays empty and is passed that
    // way to generarFacturas.
    if (const auto sat = catalogs.GET_TIPOS_PAGO_TO_LIST())
        LIST_TP_SAT = *sat;
    else
        ui::info("NO SE CARGO CATALOGO DEL SAT PARA FACTURACION ELECTRONICA ", this);
}

// Built anew at each use, so the day limit is read again for the user logged in and is measured
// from the present moment, even when the screen stays open for long.
AutomaticTicketInvoicing TFTICKETSTOFAC::automatic() const
{
    TDMod& dm = TDMod::current();
    return AutomaticTicketInvoicing(
        dm.CIA, dm.ALMACEN.GET_ALM(),
        TicketDayLimit(TicketDayLimit::read(*CONN, kModule, dm.LOGIN), QDateTime::currentDateTime()));
}

void TFTICKETSTOFAC::log(const QString& line) { relogs->appendPlainText(line); }

// Describes each folio as a ticket, which is kind 2 with series "0", in the current warehouse, and
// hands the whole list to the payment check at once.
void TFTICKETSTOFAC::validarDosPagosEnTicket(const QList<int>& folios)
{
    QList<TDocBean> docs;
    for (int folio : folios)
        docs << TDocBean{2, folio, "0", TDMod::current().ALMACEN.GET_ALM()};
    TFPagosDiferentes::validarDosPagosEnTicket(docs, *CONN, this);
}

// Builds the selection from the current tab, loads the matching rows, and then refreshes the total
// and the current row. The payment check runs here for the range and pasted tabs; for single
// tickets agregarTicket runs it.
void TFTICKETSTOFAC::findTickets()
{
    TTIPO_SELECCION sel;
    const int tab = pctickets->currentIndex();
    if (tab == 0) {
        sel.typeSelec = selec_rango;
        // A blank or non-numeric bound becomes 0.
        sel.TICK_INI = ED_TICKETFINDINI->text().trimmed().toInt();
        sel.TICK_FIN = ED_TICKETFINDFIN->text().trimmed().toInt();
    } else if (tab == 1) {
        sel.typeSelec = selec_list;
        for (int i = 0; i < LBtickets->count(); ++i)
            sel.LISTA_S << LBtickets->item(i)->text();
    } else {
        sel.typeSelec = selec_conjunto;
        // Empty lines are dropped: "120", a blank line and "121" give two entries.
        sel.LISTA_S = RETICKETS->toPlainText().split('\n', Qt::SkipEmptyParts);
        // The folios returned replace the pasted text as the selection, so a line that yields no
        // folio here takes no part in the search. Messages about the lines go to the log box.
        const QList<int> processed =
            automatic().validarlistaTicketsParaFacturar(sel.LISTA_S, *CONN, [this](const QString& m) { log(m); });
        validarDosPagosEnTicket(processed);
        sel.LISTA_S.clear();
        for (int folio : processed)
            sel.LISTA_S << QString::number(folio);
    }
    // Ends the transaction open on CONN before the list is read, so that marks made through it are
    // stored first.
    TCON_DB::COMMIT(CONN.get(), false);
    db::Query q;
    TTICKETSFACDAO::LOCATE_TIKETS_TO_FAC(chbShowall->isChecked(), TDMod::current().ALMACEN.GET_ALM(), *CONN, q,
                                         "FOLIO", sel);
    tickets->setRows(TIBQ_CONV::IBQTOLIST(q));
    LIMPORTEFACTURAR->setText(formatFloat("###,###,###.0", getImporteToFac()));
    // Makes the first row current, so the buttons that work on one row have one to start from.
    if (tickets->rowCount() > 0)
        DBG->setCurrentIndex(tickets->index(0, 0));
    // The tickets within a range are known only once the rows are loaded, so their payment check
    // comes after the search, unlike that of the pasted folios.
    if (tab == 0) {
        QList<int> folios;
        for (int i = 0; i < tickets->rowCount(); ++i)
            folios << tickets->value(i, "FOLIO").toInt();
        validarDosPagosEnTicket(folios);
    }
}

// Adds up the tickets that are marked and have no invoice yet. With a marked ticket of 100, a
// marked one of 50 that already has an invoice and an unmarked one of 30, the total is 100.
double TFTICKETSTOFAC::getImporteToFac() const
{
    double total = 0;
    for (int i = 0; i < tickets->rowCount(); ++i)
        if (tickets->value(i, "BAN_FACTURA").trimmed() == "1" && tickets->value(i, "FACTURA").trimmed().isEmpty())
            total += tickets->row(i).value("IMPORTE").toDouble();
    return total;
}

void TFTICKETSTOFAC::agregarTicket()
{
    const QString typed = EdTICKET->text().trimmed();
    if (typed.isEmpty())
        return;
    const int folio = typed.toInt();
    // Any answer other than "OK" is the reason for a refusal; it goes to the log and the ticket
    // stays out of the list. Text that is not a number is sent as folio 0.
    const QString result = automatic().pasarTicketParaFacturar(folio, *CONN);
    if (result != "OK") {
        log(result);
    } else {
        LBtickets->addItem(QString::number(folio));
        findTickets();
    }
    validarDosPagosEnTicket({folio});
}

// takeItem hands over ownership, hence the delete; with no current row it returns null, which
// delete accepts. Only the list changes: the ticket's mark and the grid stay as they are.
void TFTICKETSTOFAC::quitarTicket() { delete LBtickets->takeItem(LBtickets->currentRow()); }

void TFTICKETSTOFAC::SBCreateClick()
{
    TDMod& dm = TDMod::current();
    // Turns the series text shown in the box back into its numeric key through the list that
    // filled the box.
    const int serieId = TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(LIST_D_SERIES.LIST_DATO,
                                                                        CBSERIES->currentText(), "SERIES",
                                                                        LIST_D_SERIES)
                            .trimmed()
                            .toInt();
    // Every loaded row is copied, whatever its mark or invoice. The number of rows is also the
    // range of the progress bar, which moves with the rows walked.
    TListMapString rows;
    for (int i = 0; i < tickets->rowCount(); ++i)
        rows << tickets->row(i);
    PBGEN->setRange(0, int(rows.size()));
    PBGEN->setValue(0);
    // Returns the invoices made, and just these are passed on for stamping, so creation has to
    // come first.
    const QList<int> made = AutomaticTicketInvoicing::generarFacturas(
        rows, serieId, LIST_TP_SAT, dm.PARAMS, dm.FAC_GLOBAL, dm.CIA, [this] { return newConnection(); },
        [this](const QString& m) { log(m); }, [this](int walked) { PBGEN->setValue(walked); });
    AutomaticTicketInvoicing::timbrarfac(made, CBSERIES->currentText(), *CONN, dm.CIA,
                                         [this] { return newConnection(); });
    findTickets();
}

// Stamps the invoice of the current row. Only the presence of a row is tested here; that it has an
// invoice and no UUID is ensured by DSTICKETSDataChange, which enables the button.
void TFTICKETSTOFAC::SBTIMBRARClick()
{
    const int row = DBG->currentIndex().row();
    if (row < 0)
        return;
    AutomaticTicketInvoicing::timbrarfac({tickets->value(row, "FACTURA").trimmed().toInt()}, CBSERIES->currentText(),
                                         *CONN, TDMod::current().CIA, [this] { return newConnection(); });
    findTickets();
}

void TFTICKETSTOFAC::desHabilitarFacturarA()
{
    QList<int> rows;
    for (const QModelIndex& index : DBG->selectionModel()->selectedRows())
        rows << index.row();
    // With nothing selected, the current row is taken instead.
    if (rows.isEmpty() && DBG->currentIndex().isValid())
        rows << DBG->currentIndex().row();
    QList<TVENTAGRAL> headers;
    for (int row : rows) {
        // A ticket that already has an invoice is passed over and keeps its mark.
        if (!tickets->value(row, "FACTURA").trimmed().isEmpty())
            continue;
        TVENTAGRAL h;
        h.vcia = 1;
        h.vtipo_doc = tickets->value(row, "TIPO_DOC").toInt();
        h.VSERIE = tickets->value(row, "SERIE").trimmed();
        h.vfolio = tickets->value(row, "FOLIO").toInt();
        h.VFOL_SAL = tickets->value(row, "FOLIO_SAL").toInt();
        // This is the customer to be invoiced, which the row holds apart from the ticket's own
        // CLIENTE.
        h.VCLIENTE = tickets->value(row, "ID_CLIENTE_FACTURA").toInt();
        headers << h;
    }
    if (headers.isEmpty())
        return;
    TFAC_TICKETS_SERVICES::deshabilitarTicketsToFac(headers, *CONN);
    findTickets();
}

void TFTICKETSTOFAC::showExtraData()
{
    const int row = DBG->currentIndex().row();
    // A service ticket keeps no extra data (its list row names no exit folio).
    if (row < 0 || !tickets->value(row, "FACTURA").trimmed().isEmpty() || tickets->value(row, "FOLIO_SAL").toInt() < 0)
        return;
    TFVENTA_EXTRADATA dialog(this);
    dialog.setTypeMov(1);
    dialog.showData(1);
    dialog.setDataIni(tickets->value(row, "FOLIO_SAL").toInt(), tickets->value(row, "CLIENTE").toInt(), *CONN, 2);
    dialog.setDataTicketOnBean(tickets->value(row, "SERIE").trimmed(), tickets->value(row, "FOLIO").toInt(), 2);
    dialog.exec();
    // The dialog was given CONN, so its work is committed here before the list is read again.
    TCON_DB::COMMIT(CONN.get(), false);
    findTickets();
    // The search has moved to the first row, so this returns to the earlier position, not to a
    // given ticket. After row 4, a list that now has four rows (0 to 3) stays on the first.
    if (row < tickets->rowCount())
        DBG->setCurrentIndex(tickets->index(row, 0));
}

void TFTICKETSTOFAC::showGlobalData()
{
    // The dialog is made by its registered name, so its class need not be included. If the result
    // is null or not a QDialog, the cast gives null and nothing opens; unique_ptr deletes the
    // widget even though it has a parent.
    std::unique_ptr<QWidget> dialog(TFormRegistry::create("TFFAC_ELEC_EXTRADATA", this));
    if (auto* modal = qobject_cast<QDialog*>(dialog.get()))
        modal->exec();
}

// Sets the buttons for an empty grid first and then adjusts them. Creating needs at least one row,
// stamping an invoice without UUID, and FIX a row without invoice. With FACTURA "812" and no UUID,
// stamping is on and FIX off; with both empty it is the other way round.
void TFTICKETSTOFAC::DSTICKETSDataChange()
{
    SBTIMBRAR->setEnabled(false);
    SBCreate->setEnabled(false);
    SBFIX->setEnabled(true);
    if (tickets->rowCount() > 0)
        SBCreate->setEnabled(true);
    const int row = DBG->currentIndex().row();
    if (row < 0)
        return;
    const QString factura = tickets->value(row, "FACTURA").trimmed();
    if (!factura.isEmpty() && tickets->value(row, "UUID").trimmed().isEmpty())
        SBTIMBRAR->setEnabled(true);
    if (!factura.isEmpty())
        SBFIX->setEnabled(false);
}

void TFTICKETSTOFAC::LOAD_CATALOGOS(const QString& value)
{
    controls_.showDescription("ED_DESC_" + kUso, TCATALOGOS_SAT::getDatafromID(kUso, value, {}, *CON_SAT));
}

bool TFTICKETSTOFAC::eventFilter(QObject* watched, QEvent* event)
{
    // The event is still passed on below, since the edit needs it for its own focus handling.
    if (watched == EDID_USOCFDI && event->type() == QEvent::FocusOut)
        ui::guarded(this, [this] { LOAD_CATALOGOS(EDID_USOCFDI->text()); });
    if (watched == EDID_USOCFDI && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded(this, [this] {
                // The CFDI version in use limits which uses the picker offers.
                const QStringList uses = cfdiheader::usesOf(TDMod::current().PARAMS.value("VERSION_CFDI"));
                if (const auto choice = TFPARAM_SAT::pick(this, kUso, {}, uses); choice && !choice->id.isEmpty()) {
                    EDID_USOCFDI->setText(choice->id);
                    // Setting the text from code raises no FocusOut, so the description is looked
                    // up here.
                    LOAD_CATALOGOS(choice->id);
                }
            });
            // Consumes the key, so Enter only opens the picker and goes no further.
            return true;
        }
    }
    return Tfwingen2::eventFilter(watched, event);
}

void TFTICKETSTOFAC::closeEvent(QCloseEvent* event)
{
    // Each connection is guarded by itself, so a failure on the first does not keep the second
    // from being committed.
    for (std::unique_ptr<TCON_DB>* conn : {&CONN, &CON_SAT})
        ui::guarded(this, [conn] { TCON_DB::COMMIT(conn->get(), true); });
    Tfwingen2::closeEvent(event);
}
