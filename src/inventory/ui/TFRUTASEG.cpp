#include "inventory/ui/TFRUTASEG.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/rules/TDMod.h"
#include "inventory/data/TRUTADAO.h"
#include "inventory/ui/RouteUi.h"
#include "platform/ui/UiMessages.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFRUTASEG::TFRUTASEG(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("SEGUIMIENTO");
    conn_ = TDMod::current().newConnection();

    auto* head = new QHBoxLayout;
    LFOLIO = new QLabel;
    LDOCUMENTO = new QLabel;
    LSERIE = new QLabel;
    const std::pair<const char*, QLabel*> labels[] = {{"FOLIO", LFOLIO}, {"DOCUMENTO", LDOCUMENTO}, {"SERIE", LSERIE}};
    for (const auto& [caption, label] : labels) {
        head->addWidget(new QLabel(caption));
        label->setStyleSheet("font-weight: bold");
        head->addWidget(label);
    }
    SB_FIND = new QPushButton("BUSCAR");
    SB_PRINT = new QPushButton("IMPRIMIR");
    head->addStretch();
    head->addWidget(SB_FIND);
    head->addWidget(SB_PRINT);

    RUTAS = new TGridModel(this);
    DBGRUTAS = RouteUi::grid(RUTAS, {{"ID_RUTA", "ID", 50, {}},
                                     {"FECHA_MOV", "FEHA", 140, {}},
                                     {"ALIAS_UNIDAD", "UNIDAD", 100, {}},
                                     {"USUARIO_N", "USUARIO", 90, {}},
                                     {"DESC_ESTATUS", "ESTATUS", 110, {}}});
    DETALLE = new TGridModel(this);
    DBGDETALLE = RouteUi::grid(DETALLE, {{"FECHA", "FECHA DOCTO", 140, {}},
                                         {"FOLIO", "FOLIO DOCTO", 70, {}},
                                         {"NOMBRE", "NOMBRE DEL CLIENTE", 260, {}},
                                         {"TOTAL", "TOTAL DOCTO", 100, "###,###,##0.00"},
                                         {"DESC_ESTATUS_RD", "ESTATUS", 110, {}}});
    DETDET = new TGridModel(this);
    auto* detail = RouteUi::lineDetail(DETDET, DBGDETDET, REOBSERVA);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(DBGRUTAS, 1);
    layout->addWidget(DBGDETALLE, 1);
    layout->addWidget(detail, 1);
    resize(900, 600);

    connect(SB_FIND, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            FIND_RUTAS();
            REFRESH_DATA();
        });
    });
    connect(SB_PRINT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { PRINT(); }); });
    connect(DBGRUTAS->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { moveToRoute(); }); });
    connect(DBGDETALLE->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { moveToDocument(); }); });
    connect(DBGDETDET->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { moveToLine(); }); });
}

TFRUTASEG::~TFRUTASEG() = default;

void TFRUTASEG::SET_INI_DATA(int folio, int td, const QString& serie)
{
    VFOL = folio;
    VTD = td;
    VSERIE = serie;
}

int TFRUTASEG::currentRoute() const
{
    const int row = DBGRUTAS->currentIndex().row();
    return row >= 0 && row < RUTAS->rowCount() ? RUTAS->value(row, "ID_RUTA").toInt() : 0;
}

void TFRUTASEG::FIND_RUTAS()
{
    db::Query q;
    TRUTADAO::OBTENER_RUTA_BY_VENTA(VFOL, VTD, VSERIE, q, *conn_);
    RUTAS->setRows(TIBQ_CONV::IBQTOLIST(q));
    if (RUTAS->rowCount() > 0)
        DBGRUTAS->setCurrentIndex(RUTAS->index(0, 0));
    else
        moveToRoute();
}

void TFRUTASEG::REFRESH_DATA()
{
    LFOLIO->setText(QString::number(VFOL));
    LSERIE->setText(VSERIE);
    LDOCUMENTO->setText(QString::number(VTD));
}

void TFRUTASEG::moveToRoute()
{
    TListMapString docs;
    if (currentRoute() > 0) {
        db::Query q;
        TRUTADAO::OBTENER_RUTA_DETALLE_ON_QRY(currentRoute(), q, *conn_);
        docs = TIBQ_CONV::IBQTOLIST(q);
    }
    DETALLE->setRows(docs);
    if (!docs.isEmpty())
        DBGDETALLE->setCurrentIndex(DETALLE->index(0, 0));
    else
        moveToDocument();
}

void TFRUTASEG::moveToDocument()
{
    const int doc = DBGDETALLE->currentIndex().row();
    TListMapString lines;
    if (doc >= 0 && doc < DETALLE->rowCount()) {
        db::Query q;
        TRUTADAO::OBTENER_RUTA_DETALLE_ALL_DET(currentRoute(), DETALLE->value(doc, "FOLIO").toInt(),
                                               DETALLE->value(doc, "TIPO_DOC").toInt(),
                                               DETALLE->value(doc, "SERIE").trimmed(), q, *conn_);
        lines = TIBQ_CONV::IBQTOLIST(q);
    }
    DETDET->setRows(lines);
    moveToLine();
}

void TFRUTASEG::moveToLine()
{
    REOBSERVA->clear();
    const int line = DBGDETDET->currentIndex().row();
    if (line >= 0 && line < DETDET->rowCount())
        REOBSERVA->setPlainText(DETDET->value(line, "OBSERVA").trimmed());
}

void TFRUTASEG::PRINT()
{
    if (currentRoute() > 0)
        RouteUi::printRouteSheet(currentRoute(), *conn_, this);
}

void TFRUTASEG::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] { TCON_DB::COMMIT(conn_.get(), true); });
    Tfwingen2::closeEvent(event);
}
