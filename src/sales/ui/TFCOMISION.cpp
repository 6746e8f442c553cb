/*
 * Reports the commissions of a date range by user. CONSULTAR() lists the users, keeps each one's
 * commission text in commissions_ and shows the sum; choosing a user runs SELECT_USER(), which
 * loads that user's sales and takes the commission from commissions_ instead of asking again. Both
 * work through comision_, which is built on the window's own connection, so neither may run once
 * the window has closed.
 */
#include "sales/ui/TFCOMISION.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFCOMISION::TFCOMISION(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("REPORTE DE COMISIONES");
    setProperty("formClass", "TFCOMISION");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    DTPINI = new QDateEdit;
    DTPFIN = new QDateEdit;
    for (QDateEdit* date : {DTPINI, DTPFIN}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat("dd/MM/yyyy");
    }
    BCONSULTAR = new QPushButton("CONSULTAR");
    LIMPORTE = new QLabel("0");
    top->addWidget(new QLabel("INICIO"));
    top->addWidget(DTPINI);
    top->addWidget(new QLabel("FIN"));
    top->addWidget(DTPFIN);
    top->addWidget(BCONSULTAR);
    top->addStretch();
    top->addWidget(new QLabel("COMISIONES"));
    top->addWidget(LIMPORTE);
    layout->addLayout(top);

    auto* body = new QHBoxLayout;
    auto* users = new QVBoxLayout;
    users->addWidget(new QLabel("USUARIOS"));
    LB = new QListWidget;
    STUSER = new QLabel;
    COM_USER = new QLabel;
    users->addWidget(LB, 1);
    users->addWidget(STUSER);
    users->addWidget(COM_USER);
    body->addLayout(users, 1);
    GRID = new TGridModel(this);
    GRID->setColumns({{"CLIENTE", "CVE", 50, {}},
                      {"NOM_CLI", "NOMBRE DEL CLIENTE", 200, {}},
                      {"FOLIO", "FOLIO VENTA", 70, {}},
                      {"DOC", "TIPO DE DOCUMENTO", 70, {}},
                      {"FECHA", "FECHA VENTA", 140, {}},
                      {"IMPORTE", "IMPORTE VENTA", 90, "###,###,###.00"},
                      {"PAGADO", "ABONO", 90, "###,###,###.00"},
                      {"TIPO_P", "TIPO", 80, {}},
                      {"COMISION", "COMISION $", 80, {}}});
    DBG = new QTableView;
    TGridModel::setUp(DBG, GRID, false);
    body->addWidget(DBG, 3);
    layout->addLayout(body, 1);
    resize(900, 560);

    TDMod& dmod = TDMod::current();
    conn_ = dmod.newConnection();
    // The range starts at the database server's day, not the workstation's.
    const QDate today = TUTILS_DB::SERVER_DATETIME(*conn_).date();
    DTPINI->setDate(today);
    DTPFIN->setDate(today);
    // comision_ is built on the connection object itself, so it has to be created after conn_ and
    // released before it.
    comision_ = std::make_unique<TCOMISION>(*conn_, dmod.CIA);

    connect(BCONSULTAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { CONSULTAR(); }); });
    connect(LB, &QListWidget::currentTextChanged, this,
            [this](const QString& user) { ui::guarded(this, [this, user] { SELECT_USER(user); }); });
}

TFCOMISION::~TFCOMISION()
{
    // Covers a window destroyed without a close event; an exception must not leave a destructor.
    try {
        closeConnection();
    } catch (...) {
    }
}

void TFCOMISION::CONSULTAR()
{
    // Clearing the list can report an empty current text, which SELECT_USER() ignores, so the
    // detail grid keeps its rows until a user is chosen.
    LB->clear();
    commissions_.clear();
    LIMPORTE->setText("0");
    // Ends the transaction left from earlier reads before querying again. The connection stays in
    // use afterwards, unlike after the commit in closeConnection().
    TCON_DB::COMMIT(conn_.get(), false);
    const TListMapString rows = comision_->GET_COMISION_ALL(DTPINI->date(), DTPFIN->date());
    double total = 0;
    for (const TMapString& row : rows) {
        const QString user = row.value("USUARIO").trimmed();
        const QString com = row.value("COM");
        bool number = false;
        const double value = com.toDouble(&number);
        // A commission that is not a number counts as 0 in the total but keeps its text for
        // display: 12.5 and an empty value add up to 12.5.
        total += number ? value : 0;
        commissions_.insert(user, com);
        LB->addItem(user);
    }
    // Up to 15 significant digits without padding, so 1234.50 shows as 1234.5.
    LIMPORTE->setText(QString::number(total, 'g', 15));
}

void TFCOMISION::SELECT_USER(const QString& user)
{
    if (user.isEmpty())
        return;
    // The grid lets go of any query it still holds before the next user's rows replace its
    // contents.
    GRID->releaseQuery();
    GRID->setRows(TIBQ_CONV::IBQTOLIST(comision_->GET_COMISION_USER(DTPINI->date(), DTPFIN->date(), user)));
    STUSER->setText(user);
    COM_USER->setText(commissions_.value(user));
}

void TFCOMISION::closeEvent(QCloseEvent* event)
{
    Tfwingen2::closeEvent(event);
    ui::guarded(this, [this] { closeConnection(); });
}

void TFCOMISION::closeConnection()
{
    if (!conn_)
        return;
    // comision_ goes first because it works on the connection, then the commit, then the
    // connection itself. A repeated call returns at the check above.
    comision_.reset();
    TCON_DB::COMMIT(conn_.get(), true);
    conn_.reset();
}
