#include "sales/ui/TFCCONSIGNACION.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/TCONSIGDAO.h"
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFCCONSIGNACION::TFCCONSIGNACION(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("FCVCONSIG");
    TDMod& dm = TDMod::current();
    conn_ = dm.newConnection();
    dm.CONSIGNACION = TCONSIGBEAN();
    dm.CONSIGNACION.TIPO_DOC_CON = 0;
    dm.CONSIGNACION.FOLIO_CON = -1;

    auto* layout = new QVBoxLayout(this);
    auto* dates = new QHBoxLayout;
    DTFECINI = new QDateEdit(QDate::currentDate());
    DTFECFIN = new QDateEdit(QDate::currentDate());
    for (QDateEdit* date : {DTFECINI, DTFECFIN}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat("dd/MM/yyyy");
    }
    BBUSCAR = new QPushButton("...");
    BBSELECCIONAR = new QPushButton("SELECCIONAR");
    BBDETALLE = new QPushButton("DETALLE");
    for (QPushButton* b : {BBUSCAR, BBSELECCIONAR, BBDETALLE})
        b->setAutoDefault(false);
    dates->addWidget(new QLabel("FECHA INICIAL"));
    dates->addWidget(DTFECINI);
    dates->addWidget(new QLabel("FECHA FINAL"));
    dates->addWidget(DTFECFIN);
    dates->addWidget(BBUSCAR);
    dates->addStretch();
    dates->addWidget(BBDETALLE);
    dates->addWidget(BBSELECCIONAR);
    layout->addLayout(dates);

    model_ = new TGridModel(this);
    model_->setColumns({{"FOLIO_CON", "FOLIO_CON", 80, {}},
                        {"FECHA_CON", "FECHA", 140, {}},
                        {"TOTAL_CONSIGDET", "IMPORTE", 100, "###,###,##0.00"},
                        {"USUARIO", "USUARIO", 90, {}},
                        {"NOM_CLI", "CLIENTE", 240, {}},
                        {"FOLIO_V", "FOLIO_V", 70, {}},
                        {"SERIE_V", "SERIE_V", 60, {}},
                        {"FECHA_V", "FECHA_V", 140, {}}});
    DBG = new QTableView;
    TGridModel::setUp(DBG, model_, false);
    layout->addWidget(DBG);
    resize(900, 500);

    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { LISTAR(); }); });
    connect(BBSELECCIONAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { pick(); }); });
    connect(DBG, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { pick(); }); });
    connect(BBDETALLE, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { showDetail(); }); });
}

TFCCONSIGNACION::~TFCCONSIGNACION()
{
    try {
        closeConnection();
    } catch (...) {
    }
}

void TFCCONSIGNACION::LISTAR()
{
    model_->clear();
    TCONSIGDAO::CONSULTAR_CONSIGNACIONES(TDMod::current().CIA, query_, *conn_, DTFECFIN->date(), DTFECINI->date());
    model_->setQuery(&query_);
    if (model_->rowCount() > 0)
        DBG->setCurrentIndex(model_->index(0, 0));
}

void TFCCONSIGNACION::pick()
{
    const QModelIndex current = DBG->currentIndex();
    if (current.isValid()) {
        const int row = current.row();
        TCONSIGBEAN& c = TDMod::current().CONSIGNACION;
        c.TIPO_DOC_CON = qint16(model_->value(row, "TIPO_DOC_CON").toInt());
        c.FOLIO_CON = model_->value(row, "FOLIO_CON").toInt();
        c.SERIE_CON = model_->value(row, "SERIE_CON").trimmed();
        c.FECHA_CON = TCONVERS_::STRTODATETIME_(model_->value(row, "FECHA_CON"));
        c.ESTATUS = qint16(model_->value(row, "ESTATUS").toInt());
        c.IDCLIENTE = model_->value(row, "ID_CLIENTE").toInt();
    }
    accept();
}

void TFCCONSIGNACION::showDetail()
{
    const QModelIndex current = DBG->currentIndex();
    if (!current.isValid())
        return;
    TDMod::current().INI_FORM_DET(model_->value(current.row(), "SERIE_CON").trimmed(),
                                  model_->value(current.row(), "FOLIO_CON").toInt(), 8, 0);
}

void TFCCONSIGNACION::done(int r)
{
    ui::guarded(this, [this] { closeConnection(); });
    QDialog::done(r);
    // Opened from the menu it lives in a window of the main window.
    if (auto* window = qobject_cast<QMdiSubWindow*>(parentWidget()))
        window->close();
}

void TFCCONSIGNACION::closeConnection()
{
    if (!conn_)
        return;
    model_->releaseQuery();
    query_.close();
    TCON_DB::COMMIT(conn_.get(), true);
    conn_.reset();
}
