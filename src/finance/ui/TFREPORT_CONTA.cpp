/*
 * Builds a window of three report boxes (sales, purchases, cash cut) and turns their controls into
 * arguments for AccountingExports or a printed report. Each button runs one method through
 * ui::guarded; the method reads the controls at that moment, does its work inside inTransaction
 * and then shows the returned text, except for the printed cut, which shows none. Purchases use
 * the connection opened with the window, while sales and the cash cut open a new one for every
 * run.
 */
#include "finance/ui/TFREPORT_CONTA.h"
#include "core/ui/ScreenParts.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "finance/rules/AccountingExports.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A titled box of radio buttons, the first one given checked.
QGroupBox* choices(const QString& title, const QList<QRadioButton*>& buttons, QRadioButton* checked)
{
    // Radio buttons exclude each other among siblings of one parent, so every question needs a box
    // of its own; in a shared parent, choosing an order would clear the price choice.
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    for (QRadioButton* b : buttons)
        layout->addWidget(b);
    // The caller names the starting button and it need not be the first: "ORDENAR" starts on
    // FECHA, its third button.
    checked->setChecked(true);
    return box;
}

// "INICIO" and "FIN" pickers under each other.
QGridLayout* period(QDateEdit* first, QDateEdit* last)
{
    // Created without a parent; the caller has to add it to a layout, which then takes ownership
    // of the grid and its widgets.
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("INICIO"), 0, 0);
    grid->addWidget(first, 0, 1);
    grid->addWidget(new QLabel("FIN"), 1, 0);
    grid->addWidget(last, 1, 1);
    return grid;
}

}  // namespace

TFREPORT_CONTA::TFREPORT_CONTA(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("REPORTES DE CONTABILIDAD");
    // Stays open as long as the window does; compras() works on it and the destructor closes it.
    conn_ = TDMod::current().newConnection();
    const QDate today = QDate::currentDate();
    auto* layout = new QHBoxLayout(this);

    auto* sales = new QGroupBox("VENTAS");
    auto* salesLayout = new QGridLayout(sales);
    RBEXPORTAR = new QRadioButton("EXPORTAR");
    salesLayout->addWidget(choices("TIPO", {RBEXPORTAR}, RBEXPORTAR), 0, 0);
    auto* filter = new QHBoxLayout;
    EdFILTRO = new QLineEdit;
    filter->addWidget(new QLabel("MARCA EXCLUIDA"));
    filter->addWidget(EdFILTRO);
    salesLayout->addLayout(filter, 0, 1);
    auto* parts = new QGroupBox("PARAMETROS");
    auto* partsLayout = new QVBoxLayout(parts);
    CHBDAY = new QCheckBox("DIA");
    CHBMONTH = new QCheckBox("MES");
    CHBYEAR = new QCheckBox("AÑO");
    for (QCheckBox* c : {CHBDAY, CHBMONTH, CHBYEAR}) {
        c->setChecked(true);
        partsLayout->addWidget(c);
    }
    salesLayout->addWidget(parts, 1, 0);
    RBDETALLE = new QRadioButton("DETALLE");
    RBGLOBAL = new QRadioButton("GLOBAL");
    salesLayout->addWidget(choices("PRECIOS", {RBDETALLE, RBGLOBAL}, RBDETALLE), 1, 1);
    RBNOMBRE = new QRadioButton("NOMBRE");
    RBCANTIDAD = new QRadioButton("CANTIDAD");
    RBFECHA = new QRadioButton("FECHA");
    salesLayout->addWidget(choices("ORDENAR", {RBNOMBRE, RBCANTIDAD, RBFECHA}, RBFECHA), 2, 0);
    RBNORMAL = new QRadioButton("NORMAL");
    RBTICKET = new QRadioButton("TICKET Y FECHA");
    salesLayout->addWidget(choices("FORMA REPORTE", {RBNORMAL, RBTICKET}, RBNORMAL), 2, 1);
    // Both ends start on today, so an untouched period covers a single day.
    DTINI3 = screenparts::datePicker(today);
    DTFIN3 = screenparts::datePicker(today);
    salesLayout->addLayout(period(DTINI3, DTFIN3), 3, 0, 1, 2);
    BitBtn1 = new QPushButton("GENERAR");
    salesLayout->addWidget(BitBtn1, 4, 0, 1, 2);
    // The empty row below the button takes the spare height, which keeps the controls together at
    // the top.
    salesLayout->setRowStretch(5, 1);
    layout->addWidget(sales, 2);

    auto* purchases = new QGroupBox("COMRAS");
    auto* purchasesLayout = new QVBoxLayout(purchases);
    RBCOMPRASDETALLE = new QRadioButton("DETALLE");
    RBCOMPRASGENERAL = new QRadioButton("GENERAL");
    purchasesLayout->addWidget(choices("TIPO", {RBCOMPRASDETALLE, RBCOMPRASGENERAL}, RBCOMPRASDETALLE));
    DTPINI = screenparts::datePicker(today);
    DTPFIN = screenparts::datePicker(today);
    purchasesLayout->addLayout(period(DTPINI, DTPFIN));
    BitBtn2 = new QPushButton("GENERAR");
    purchasesLayout->addWidget(BitBtn2);
    purchasesLayout->addStretch();
    layout->addWidget(purchases, 1);

    auto* cut = new QGroupBox("CORTE CAJA");
    auto* cutLayout = new QVBoxLayout(cut);
    RBIMPRIMIR = new QRadioButton("IMPRIMIR");
    RBCORTEEXPORTAR = new QRadioButton("EXPORTAR");
    cutLayout->addWidget(choices("TIPO", {RBIMPRIMIR, RBCORTEEXPORTAR}, RBIMPRIMIR));
    EdFILTRO2 = new QLineEdit;
    cutLayout->addWidget(new QLabel("MARCA EXCLUIDA"));
    cutLayout->addWidget(EdFILTRO2);
    DTPINI1 = screenparts::datePicker(today);
    DTPFIN2 = screenparts::datePicker(today);
    cutLayout->addLayout(period(DTPINI1, DTPFIN2));
    BitBtn3 = new QPushButton("GENERAR");
    cutLayout->addWidget(BitBtn3);
    cutLayout->addStretch();
    layout->addWidget(cut, 1);

    // Wraps a piece of work into a slot that runs it through ui::guarded. The work is captured by
    // copy because the slot outlives this constructor.
    const auto guarded = [this](auto work) { return [this, work] { ui::guarded(this, work); }; };
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { ventas(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guarded([this] { compras(); }));
    connect(BitBtn3, &QPushButton::clicked, this, guarded([this] { corteCaja(); }));
}

TFREPORT_CONTA::~TFREPORT_CONTA()
{
    // A destructor is noexcept by default, so an exception leaving it would end the program; that
    // is why a failed close is swallowed here.
    try {
        if (conn_->DB_)
            TCON_DB::CLOSE_CONN(conn_.get());
    } catch (...) {  // the window goes away whatever the server answers
    }
}

void TFREPORT_CONTA::ventas()
{
    AccountingExports::SalesOptions options;
    options.day = CHBDAY->isChecked();
    options.month = CHBMONTH->isChecked();
    options.year = CHBYEAR->isChecked();
    options.detail = RBDETALLE->isChecked();
    // Encodes the sort choice as a number: FECHA gives 2, NOMBRE gives 1 and CANTIDAD, the
    // remaining button, gives 0. The numbers must stay in step with what AccountingExports::sales
    // expects.
    options.order = RBFECHA->isChecked() ? 2 : (RBNOMBRE->isChecked() ? 1 : 0);
    options.byTicket = RBTICKET->isChecked();
    options.brand = EdFILTRO->text();
    // A connection for this run only, separate from conn_; it has to stay in scope until
    // inTransaction returns.
    auto conn = TDMod::current().newConnection();
    const QString message = inTransaction(
        *conn, true, [&] { return AccountingExports::sales(*conn, DTINI3->date(), DTFIN3->date(), options); });
    // Shown after inTransaction has returned, so the work does not wait for the user to close the
    // message.
    ui::info(message, this);
}

void TFREPORT_CONTA::compras()
{
    // The last argument is true for GENERAL and false for DETALLE; the two buttons exclude each
    // other, so reading one is enough.
    const QString message = inTransaction(*conn_, false, [&] {
        return AccountingExports::purchases(*conn_, TDMod::current().PARAMS, DTPINI->date(), DTPFIN->date(),
                                            RBCOMPRASGENERAL->isChecked());
    });
    ui::info(message, this);
}

void TFREPORT_CONTA::corteCaja()
{
    TDMod& dm = TDMod::current();
    TDATA_GEN datos;
    // datos keeps plain pointers to the settings, the connection and the report values, so all of
    // them must stay alive until the report call below returns.
    datos.PARAMS_S = &dm.PARAMS;
    // The one day used by both outcomes: the export receives it as its date and the printed report
    // as FECHA_CC.
    datos.FEC_INI = DTPINI1->date();
    datos.PRINT2 = TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "PRINTER2", true);
    datos.NOM_CIA = TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "NOM_SYS", true);
    // Narrowed to 16 bits, so CIA has to lie within -32768 to 32767 to arrive unchanged.
    datos.VCIA = qint16(dm.CIA);
    // Only the printed report takes the brand from here; the export below passes the typed text
    // itself.
    datos.VARGEN = AccountingExports::brandOf(EdFILTRO2->text());
    auto conn = dm.newConnection();
    datos.CONN = conn.get();
    // The export ends the method here, so a run yields either the text export or the printed
    // report, not both.
    if (RBCORTEEXPORTAR->isChecked()) {
        const QString message = inTransaction(
            *conn, true, [&] { return AccountingExports::cashCut(*conn, datos.FEC_INI, EdFILTRO2->text()); });
        ui::info(message, this);
        return;
    }
    // The printed cut of a day, not of a numbered cut.
    TMapString report{{"FECHA_CC", AccountingExports::shortDate(datos.FEC_INI)}};
    datos.PARAMS_R = &report;
    inTransaction(*conn, true, [&] { TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFCOR_CAJA_CONTA", 0, datos); });
}
