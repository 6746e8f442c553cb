/*
 * Runs a date search in a dialog whose derived class supplies the query and handles the pick. The
 * grid's model reads from query_, which runs on conn_, so a new search clears the model first, and
 * closing lets go of the model, then the query, then the connection.
 */
#include "sales/ui/DateRangePicker.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

DateRangePicker::DateRangePicker(QWidget* parent, const QList<TGridModel::Column>& columns) : QDialog(parent)
{
    conn_ = TDMod::current().newConnection();

    auto* layout = new QVBoxLayout(this);
    topBar_ = new QHBoxLayout;
    DTFECINI = new QDateEdit(QDate::currentDate());
    DTFECFIN = new QDateEdit(QDate::currentDate());
    for (QDateEdit* date : {DTFECINI, DTFECFIN}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat("dd/MM/yyyy");
    }
    BBUSCAR = new QPushButton("...");
    // Push buttons in a dialog are auto-default, so Enter in a date field could otherwise start a
    // search.
    BBUSCAR->setAutoDefault(false);
    topBar_->addWidget(new QLabel("FECHA INICIAL"));
    topBar_->addWidget(DTFECINI);
    topBar_->addWidget(new QLabel("FECHA FINAL"));
    topBar_->addWidget(DTFECFIN);
    topBar_->addWidget(BBUSCAR);
    topBar_->addStretch();
    layout->addLayout(topBar_);

    model_ = new TGridModel(this);
    model_->setColumns(columns);
    DBG = new QTableView;
    TGridModel::setUp(DBG, model_, false);
    layout->addWidget(DBG);

    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { LISTAR(); }); });
    // pick() is called at click time, not here, so the derived class's version runs.
    connect(DBG, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { pick(); }); });
}

DateRangePicker::~DateRangePicker()
{
    // An exception leaving a destructor would end the program.
    try {
        closeConnection();
    } catch (...) {
    }
}

void DateRangePicker::LISTAR()
{
    model_->clear();
    openRows(query_, *conn_);
    model_->setQuery(&query_);
    if (model_->rowCount() > 0)
        DBG->setCurrentIndex(model_->index(0, 0));
}

void DateRangePicker::done(int r)
{
    ui::guarded(this, [this] { closeConnection(); });
    QDialog::done(r);
    // Opened from the menu it lives in a child window of the main window, which closes with it.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
}

void DateRangePicker::closeConnection()
{
    // Both done() and the destructor come here; the second call finds no connection and does
    // nothing.
    if (!conn_)
        return;
    model_->releaseQuery();
    query_.close();
    TCON_DB::COMMIT(conn_.get(), true);
    conn_.reset();
}
