#include "inventory/ui/TFRUTAS.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TRUTADAO.h"
#include "inventory/records/RouteStates.h"
#include "inventory/rules/RouteActions.h"
#include "inventory/ui/RouteUi.h"
#include "inventory/ui/TFFINDVENTASRUTA.h"
#include "inventory/ui/TFRUTADETALLE.h"
#include "inventory/ui/TFRUTAGRAL.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/EmptyPrint.h"
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {
RouteActions routeActions()
{
    return RouteActions([] { return TDMod::current().newConnection(); });
}
const QList<TGridModel::Column> kRouteColumns = {{"ID_RUTA", "ID", 50, {}},
                                                 {"FECHA_MOV", "FEHA", 140, {}},
                                                 {"ALIAS_UNIDAD", "UNIDAD", 100, {}},
                                                 {"USUARIO_N", "USUARIO", 90, {}},
                                                 {"DESC_ESTATUS", "ESTATUS", 110, {}}};
}  // namespace

TFRUTAS::TFRUTAS(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("RUTAS");
    TDMod::current().ID_RUTA_SEL = 0;
    conn_ = TDMod::current().newConnection();

    auto* tools = new QHBoxLayout;
    SB_NEW = new QPushButton("NUEVA");
    SB_PRINT = new QPushButton("IMPRIMIR");
    SB_EDIT = new QPushButton("EDITAR");
    SB_START = new QPushButton("INICIAR");
    SB_FINISH = new QPushButton("FINALIZAR");
    sbseleccionar = new QPushButton("SELECCIONAR");
    for (QPushButton* b : {SB_NEW, SB_PRINT, SB_EDIT, SB_START, SB_FINISH, sbseleccionar})
        tools->addWidget(b);
    tools->addStretch();

    auto* find = new QHBoxLayout;
    EdIdRuta = new QLineEdit;
    EdIdRuta->setValidator(new QIntValidator(1, 999999999, EdIdRuta));
    EdIdRuta->setMaximumWidth(90);
    find->addWidget(new QLabel("FOLIO RUTA"));
    find->addWidget(EdIdRuta);
    auto* range = RouteUi::dateRange(FECHAINI, FECHAFIN);
    find->addWidget(range);
    SB_FIND = new QPushButton("BUSCAR");
    find->addWidget(SB_FIND);
    find->addStretch();

    RUTAS = new TGridModel(this);
    DBGRUTAS = RouteUi::grid(RUTAS, kRouteColumns);
    auto* summary = new QFormLayout;
    LINICIO = new QLabel;
    LFIN = new QLabel;
    LNOTAS = new QLabel("0");
    LIMPORTE = new QLabel("0.00");
    summary->addRow("INICIO RUTA", LINICIO);
    summary->addRow("FIN RUTA", LFIN);
    summary->addRow("NOTAS", LNOTAS);
    summary->addRow("IMPORTE", LIMPORTE);
    auto* top = new QWidget;
    auto* tl = new QHBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(DBGRUTAS, 1);
    tl->addLayout(summary);

    auto* docButtons = new QHBoxLayout;
    SBADDFOLIOS = new QPushButton("AGREGAR VENTAS");
    SB_BBELIMINAR = new QPushButton("QUITAR VENTA");
    BBADD_DET_DET = new QPushButton("ENTREGA POR PRODUCTO");
    for (QPushButton* b : {SBADDFOLIOS, SB_BBELIMINAR, BBADD_DET_DET})
        docButtons->addWidget(b);
    docButtons->addStretch();
    DETALLE = new TGridModel(this);
    DBGDETALLE = RouteUi::grid(DETALLE, {{"FECHA", "FECHA DOCTO", 140, {}},
                                         {"FOLIO", "FOLIO DOCTO", 70, {}},
                                         {"NOMBRE", "NOMBRE DEL CLIENTE", 260, {}},
                                         {"TOTAL", "TOTAL DOCTO", 100, "###,###,##0.00"},
                                         {"DESC_ESTATUS_RD", "ESTATUS", 110, {}}});
    auto* middle = new QWidget;
    auto* ml = new QVBoxLayout(middle);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->addLayout(docButtons);
    ml->addWidget(DBGDETALLE, 1);

    DETDET = new TGridModel(this);
    auto* detail = RouteUi::lineDetail(DETDET, DBGDETDET, REOBSERVA);

    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(top);
    split->addWidget(middle);
    split->addWidget(detail);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(find);
    layout->addWidget(split, 1);
    resize(980, 640);

    const QDate today = TUTILS_DB::SERVER_DATETIME(*conn_).date();
    FECHAINI->setDate(today);
    FECHAFIN->setDate(today);
    sbseleccionar->setEnabled(false);
    setButtons();

    auto slot = [this](void (TFRUTAS::*work)()) {
        return [this, work] { ui::guarded(this, [&] { (this->*work)(); }); };
    };
    connect(SB_FIND, &QPushButton::clicked, this, slot(&TFRUTAS::FIND));
    connect(SB_START, &QPushButton::clicked, this, slot(&TFRUTAS::START));
    connect(SB_FINISH, &QPushButton::clicked, this, slot(&TFRUTAS::FINISH));
    connect(SBADDFOLIOS, &QPushButton::clicked, this, slot(&TFRUTAS::ADD_DOCUMENTS));
    connect(SB_BBELIMINAR, &QPushButton::clicked, this, slot(&TFRUTAS::REMOVE_DOCUMENT));
    connect(BBADD_DET_DET, &QPushButton::clicked, this, slot(&TFRUTAS::LINE_RESULTS));
    connect(SB_NEW, &QPushButton::clicked, this, slot(&TFRUTAS::NEW_ROUTE));
    connect(SB_EDIT, &QPushButton::clicked, this, slot(&TFRUTAS::EDIT_ROUTE));
    connect(SB_PRINT, &QPushButton::clicked, this, slot(&TFRUTAS::PRINT));
    connect(sbseleccionar, &QPushButton::clicked, this, slot(&TFRUTAS::SELECT));
    connect(DBGRUTAS, &QTableView::doubleClicked, this, slot(&TFRUTAS::SHOW_ROUTE));
    connect(DBGDETALLE, &QTableView::doubleClicked, this, slot(&TFRUTAS::SHOW_DOCUMENT));
    connect(DBGRUTAS->selectionModel(), &QItemSelectionModel::currentRowChanged, this, slot(&TFRUTAS::moveToRoute));
    connect(DBGDETALLE->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            slot(&TFRUTAS::moveToDocument));
    connect(DBGDETDET->selectionModel(), &QItemSelectionModel::currentRowChanged, this, slot(&TFRUTAS::moveToLine));
}

TFRUTAS::~TFRUTAS() { RUTAS->releaseQuery(); }

void TFRUTAS::INI_TO_CP()
{
    onlyConsultas = true;
    for (QPushButton* b : {SB_EDIT, SB_NEW, SBADDFOLIOS, SB_BBELIMINAR, BBADD_DET_DET})
        b->setEnabled(false);
    sbseleccionar->setEnabled(true);
}

int TFRUTAS::currentRoute() const
{
    const int row = DBGRUTAS->currentIndex().row();
    return row >= 0 && row < RUTAS->rowCount() ? RUTAS->value(row, "ID_RUTA").toInt() : 0;
}

int TFRUTAS::currentDocument() const
{
    const int row = DBGDETALLE->currentIndex().row();
    return row >= 0 && row < DETALLE->rowCount() ? row : -1;
}

void TFRUTAS::FIND()
{
    RUTAS->releaseQuery();
    if (!EdIdRuta->text().trimmed().isEmpty())
        TRUTADAO::OBTENER_RUTA_ON_QRY(EdIdRuta->text().trimmed().toInt(), VIBQRUTAS, *conn_);
    else
        TRUTADAO::GET_RUTAS_BY_FECHA(QDateTime(FECHAINI->date(), QTime(0, 0)),
                                     QDateTime(FECHAFIN->date().addDays(1), QTime(0, 0)), VIBQRUTAS, *conn_);
    RUTAS->setQuery(&VIBQRUTAS);
    if (RUTAS->rowCount() > 0)
        DBGRUTAS->setCurrentIndex(RUTAS->index(0, 0));
    else
        moveToRoute();
}

void TFRUTAS::setButtons()
{
    if (onlyConsultas)
        return;
    const int row = DBGRUTAS->currentIndex().row();
    const bool listed = row >= 0 && row < RUTAS->rowCount();
    const int state = listed ? RUTAS->value(row, "STATUS_RUTA").toInt() : -1;
    for (QPushButton* b : {SBADDFOLIOS, SB_BBELIMINAR, SB_EDIT, SB_NEW})
        b->setEnabled(true);
    SB_START->setEnabled(listed && state == RouteState::Pending);
    SB_FINISH->setEnabled(listed && state == RouteState::OnRoad);
    if (!listed)
        SBADDFOLIOS->setEnabled(false);
    if (state >= RouteState::Finished)
        for (QPushButton* b : {SBADDFOLIOS, SB_BBELIMINAR, SB_EDIT, BBADD_DET_DET})
            b->setEnabled(false);
}

void TFRUTAS::moveToRoute()
{
    setButtons();
    listDocuments();
    const int row = DBGRUTAS->currentIndex().row();
    const bool listed = row >= 0 && row < RUTAS->rowCount();
    LINICIO->setText(listed ? RouteUi::dateTimeText(RUTAS->value(row, "FECHA_INI_RUTA")) : QString());
    LFIN->setText(listed ? RouteUi::dateTimeText(RUTAS->value(row, "FECHA_FIN_RUTA")) : QString());
}

void TFRUTAS::listDocuments()
{
    LNOTAS->setText("0");
    LIMPORTE->setText("0.00");
    db::Query q;
    TRUTADAO::OBTENER_RUTA_DETALLE_ON_QRY(currentRoute(), q, *conn_);
    const TListMapString docs = TIBQ_CONV::IBQTOLIST(q);
    DETALLE->setRows(docs);
    if (!docs.isEmpty()) {
        double total = 0;
        for (const TMapString& d : docs)
            total += d.value("TOTAL").toDouble();
        LIMPORTE->setText(formatFloat("###,###,###.00", total));
        LNOTAS->setText(QString::number(docs.size()));
        DBGDETALLE->setCurrentIndex(DETALLE->index(0, 0));
    } else {
        moveToDocument();
    }
}

void TFRUTAS::moveToDocument()
{
    REOBSERVA->clear();
    const int doc = currentDocument();
    TListMapString lines;
    if (doc >= 0) {
        db::Query q;
        TRUTADAO::OBTENER_RUTA_DETALLE_ALL_DET(currentRoute(), DETALLE->value(doc, "FOLIO").toInt(),
                                               DETALLE->value(doc, "TIPO_DOC").toInt(),
                                               DETALLE->value(doc, "SERIE").trimmed(), q, *conn_);
        lines = TIBQ_CONV::IBQTOLIST(q);
    }
    DETDET->setRows(lines);
    const int row = DBGRUTAS->currentIndex().row();
    const int state = row >= 0 && row < RUTAS->rowCount() ? RUTAS->value(row, "STATUS_RUTA").toInt() : 99;
    BBADD_DET_DET->setEnabled(!onlyConsultas && doc >= 0 && state < RouteState::Finished);
}

void TFRUTAS::moveToLine()
{
    REOBSERVA->clear();
    const int line = DBGDETDET->currentIndex().row();
    if (line >= 0 && line < DETDET->rowCount())
        REOBSERVA->setPlainText(DETDET->value(line, "OBSERVA").trimmed());
}

void TFRUTAS::findAndStayOn(int route)
{
    FIND();
    const int row = RUTAS->findRow("ID_RUTA", QString::number(route));
    if (row >= 0)
        DBGRUTAS->setCurrentIndex(RUTAS->index(row, 0));
}

void TFRUTAS::changeState(int state)
{
    const int route = currentRoute();
    try {
        if (state == RouteState::OnRoad)
            routeActions().start(route);
        else
            routeActions().finish(route);
    } catch (const std::exception& e) {
        ui::error(e, this, "ERROR: ");
    }
    findAndStayOn(route);
}

void TFRUTAS::START()
{
    if (currentRoute() > 0)
        changeState(RouteState::OnRoad);
}

void TFRUTAS::FINISH()
{
    const int route = currentRoute();
    if (route <= 0 || !ui::confirm(QString("¿ESTAS SEGURO DE FINALIZAR LA RUTA NO. %1 ?").arg(route), this))
        return;
    auto* odometer = new TFRUTAGRAL;
    odometer->SHOW_RUTA_BY_ID(route, TFRUTAGRAL::m_modify_km);
    RouteUi::showModal(odometer, this);
    changeState(RouteState::Finished);
}

void TFRUTAS::ADD_DOCUMENTS()
{
    const int route = currentRoute();
    if (route <= 0)
        return;
    RouteUi::showModal(new TFFINDVENTASRUTA, this);
    QList<TRUTADETBEAN>& picked = TDMod::current().LISTA_RUTA_DET;
    routeActions().addDocuments(picked, route);
    picked.clear();
    listDocuments();
}

void TFRUTAS::REMOVE_DOCUMENT()
{
    const int doc = currentDocument();
    const int route = currentRoute();
    if (doc < 0 || !ui::confirm(QString("¿BORRAR VENTA %1 DE LA RUTA?").arg(route), this))
        return;
    routeActions().removeDocument(route, DETALLE->value(doc, "FOLIO").toInt(), DETALLE->value(doc, "TIPO_DOC").toInt(),
                                  DETALLE->value(doc, "SERIE").trimmed());
    listDocuments();
}

void TFRUTAS::LINE_RESULTS()
{
    const int doc = currentDocument();
    if (doc < 0)
        return;
    auto* lines = new TFRUTADETALLE;
    lines->SET_DATA_INI(TFRUTADETALLE::b_finish2, currentRoute(), DETALLE->value(doc, "SERIE").trimmed(),
                        DETALLE->value(doc, "FOLIO").toInt(), DETALLE->value(doc, "TIPO_DOC").toInt());
    RouteUi::showModal(lines, this);
    findAndStayOn(currentRoute());
}

void TFRUTAS::NEW_ROUTE()
{
    auto* header = new TFRUTAGRAL;
    header->INI_NUEVA_RUTA();
    RouteUi::showModal(header, this);
}

void TFRUTAS::EDIT_ROUTE()
{
    if (currentRoute() <= 0)
        return;
    auto* header = new TFRUTAGRAL;
    header->SHOW_RUTA_BY_ID(currentRoute(), TFRUTAGRAL::m_read);
    header->UPDATE_RUTA(currentRoute());
    RouteUi::showModal(header, this);
}

void TFRUTAS::SHOW_ROUTE()
{
    if (currentRoute() <= 0)
        return;
    auto* header = new TFRUTAGRAL;
    header->SHOW_RUTA_BY_ID(currentRoute(), TFRUTAGRAL::m_read);
    RouteUi::showModal(header, this);
}

void TFRUTAS::SHOW_DOCUMENT()
{
    const int doc = currentDocument();
    if (doc >= 0)
        TDMod::current().INI_FORM_DET(DETALLE->value(doc, "SERIE").trimmed(), DETALLE->value(doc, "FOLIO").toInt(),
                                      DETALLE->value(doc, "TIPO_DOC").toInt(), 0);
}

void TFRUTAS::PRINT()
{
    if (currentRoute() > 0)
        RouteUi::printRouteSheet(currentRoute(), *conn_, this);
    else
        ui::info(kNoDataToPrint, this);
}

void TFRUTAS::SELECT()
{
    TDMod::current().ID_RUTA_SEL = currentRoute();
    close();
}

void TFRUTAS::closeEvent(QCloseEvent* event)
{
    RUTAS->releaseQuery();
    VIBQRUTAS.close();
    ui::guarded(this, [this] { TCON_DB::COMMIT(conn_.get(), true); });
    Tfwingen2::closeEvent(event);
}
