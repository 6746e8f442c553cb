/*
 * Lists the suggested orders of a date range and keeps the number and status of the chosen one for
 * the caller. buscar fills the grid through query_, and seleccionar copies the current row into
 * folio_ and status_ before it closes the dialog. The caller reads the result through folio(),
 * where 0 means no choice.
 */
#include "inventory/ui/TFPedSugFind.h"
#include "core/base/TUTILS_DB.h"
#include "core/ui/TGridModel.h"
#include "inventory/rules/TPED_SUG_BUSINESS.h"
#include "platform/ui/UiMessages.h"
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

TFPedSugFind::TFPedSugFind(TCON_DB& vconn, QWidget* parent) : QDialog(parent), vconn_(vconn)
{
    setWindowTitle("Buscar pedidos sugeridos");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    const QDate hoy = TUTILS_DB::SERVER_DATETIME(vconn_).date();
    top->addWidget(new QLabel("FECHA INICIAL"));
    DTP1 = new QDateEdit(hoy);
    top->addWidget(DTP1);
    top->addWidget(new QLabel("FECHA FINAL"));
    DTP2 = new QDateEdit(hoy);
    top->addWidget(DTP2);
    for (QDateEdit* d : {DTP1, DTP2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
    }
    SpeedButton3 = new QPushButton("BUSCAR");
    sbSelec = new QPushButton("SELECCIONAR");
    top->addWidget(SpeedButton3);
    top->addStretch();
    top->addWidget(sbSelec);
    layout->addLayout(top);
    model = new TGridModel(this);
    model->setColumns({{"ID_PEDIDO_SUG", "FOLIO", 60},
                       {"FEC_FINAL", "FECHA", 130},
                       {"NUMDIASCUBIERTOS", "DIAS", 50},
                       {"FECHACUBIERTA", "FECHA CUBIERTA", 130},
                       {"STATUS", "ESTADO", 55},
                       {"STATUSDESCRIPCION", "DESCRIPCION", 110}});
    grid = new QTableView;
    TGridModel::setUp(grid, model, false);
    grid->verticalHeader()->hide();
    layout->addWidget(grid);
    resize(640, 420);
    // Without a parent window the dialog is centred on the primary screen. For an available area
    // of 1920 x 1040 at the origin and a 640 x 420 dialog, (959, 519) minus (319, 209) gives (640,
    // 310).
    if (!parent)
        move(QGuiApplication::primaryScreen()->availableGeometry().center() - rect().center());

    connect(SpeedButton3, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { buscar(); }); });
    connect(sbSelec, &QPushButton::clicked, this, [this] { seleccionar(); });
    connect(grid, &QTableView::doubleClicked, this, [this] { seleccionar(); });
}

void TFPedSugFind::buscar()
{
    // query_ is reused for each search, so the model must drop it before it is run with new dates.
    model->releaseQuery();
    TPED_SUG_BUSINESS::getPedidosSugByFecha(DTP1->date(), DTP2->date(), vconn_, query_);
    model->setQuery(&query_);
}

void TFPedSugFind::seleccionar()
{
    // With no current row both values stay as they were, and the dialog is still accepted. The
    // fields are copied before releaseQuery, because the row cannot be read from the model
    // afterwards.
    const QModelIndex current = grid->currentIndex();
    if (current.isValid()) {
        folio_ = model->value(current.row(), "ID_PEDIDO_SUG").toInt();
        status_ = model->value(current.row(), "STATUS").toInt();
    }
    model->releaseQuery();
    accept();
}
