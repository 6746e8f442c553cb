#include "sales/ui/TFCPREVENTA.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/TPREVENTADAO.h"
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFCPREVENTA::TFCPREVENTA(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("PREVENTA");
    if (!TDMod::instance())
        throw AppError("No hay modulo de datos");
    conn_ = TDMod::instance()->newConnection();

    auto* layout = new QVBoxLayout(this);
    auto* dates = new QHBoxLayout;
    DTFECINI = new QDateEdit(QDate::currentDate());
    DTFECFIN = new QDateEdit(QDate::currentDate());
    for (QDateEdit* date : {DTFECINI, DTFECFIN}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat("dd/MM/yyyy");
    }
    BBUSCAR = new QPushButton("...");
    BBUSCAR->setAutoDefault(false);
    dates->addWidget(new QLabel("FECHA INICIAL"));
    dates->addWidget(DTFECINI);
    dates->addWidget(new QLabel("FECHA FINAL"));
    dates->addWidget(DTFECFIN);
    dates->addWidget(BBUSCAR);
    dates->addStretch();
    layout->addLayout(dates);

    model_ = new TGridModel(this);
    model_->setColumns({{"ID_PREVENTA", "ID_PREVENTA", 90, {}},
                        {"FECHA_MOV", "FECHA", 140, {}},
                        {"USUARIO", "USUARIO", 90, {}},
                        {"NOM_CLI", "CLIENTE", 260, {}},
                        {"FOLIO", "FOLIO", 70, {}},
                        {"SERIE", "SERIE", 60, {}}});
    DBG = new QTableView;
    TGridModel::setUp(DBG, model_, false);
    DBG->installEventFilter(this);
    layout->addWidget(DBG);
    resize(800, 500);

    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { LISTAR(); }); });
    connect(DBG, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { pick(); }); });
    LISTAR();
}

TFCPREVENTA::~TFCPREVENTA()
{
    try {
        closeConnection();
    } catch (...) {
    }
}

void TFCPREVENTA::LISTAR()
{
    model_->clear();
    TPREVENTADAO::GET_ALL_PREVENTA(query_, *conn_, DTFECINI->date().startOfDay(), DTFECFIN->date().startOfDay());
    model_->setQuery(&query_);
    if (model_->rowCount() > 0)
        DBG->setCurrentIndex(model_->index(0, 0));
}

void TFCPREVENTA::pick()
{
    const QModelIndex current = DBG->currentIndex();
    if (!current.isValid())
        return;
    selected_ = TPREVENTADAO::get_Preventa(model_->value(current.row(), "ID_PREVENTA").toInt(), *conn_);
    if (selected_)
        accept();
}

void TFCPREVENTA::done(int r)
{
    ui::guarded(this, [this] { closeConnection(); });
    QDialog::done(r);
}

void TFCPREVENTA::closeConnection()
{
    if (!conn_)
        return;
    model_->releaseQuery();
    query_.close();
    TCON_DB::COMMIT(conn_.get(), true);
    conn_.reset();
}

bool TFCPREVENTA::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBG && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded(this, [this] { pick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
