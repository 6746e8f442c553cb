#include "inventory/ui/TFRUTAGRAL.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/rules/TDMod.h"
#include "inventory/data/TRUTADAO.h"
#include "inventory/rules/RouteActions.h"
#include "inventory/rules/TRUTASERVICE.h"
#include "inventory/ui/RouteUi.h"
#include "platform/ui/UiMessages.h"
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
RouteActions routeActions()
{
    return RouteActions([] { return TDMod::current().newConnection(); });
}
}  // namespace

TFRUTAGRAL::TFRUTAGRAL(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("ADM RUTA");
    conn_ = TDMod::current().newConnection();

    auto* form = new QFormLayout;
    LFOLIO = new QLabel("0");
    LFECHAMOV = new QLabel;
    EDDESCRIPCION_RUTA = new QLineEdit;
    EDDESCRIPCION_RUTA->setMaxLength(20);
    REOBSERVRUTA = new QPlainTextEdit;
    REOBSERVRUTA->setMaximumHeight(60);
    CBCHOFER = new QComboBox;
    CBAYUDANTE = new QComboBox;
    CB_VEHICULO = new QComboBox;
    DTINI = new QDateTimeEdit;
    DTFIN = new QDateTimeEdit;
    for (QDateTimeEdit* d : {DTINI, DTFIN}) {
        d->setDisplayFormat("dd/MM/yyyy HH:mm");
        d->setCalendarPopup(true);
    }
    EDKMINI = new QLineEdit;
    EDKMFIN = new QLineEdit;
    for (QLineEdit* km : {EDKMINI, EDKMFIN})
        km->setValidator(new QIntValidator(0, 99999999, km));
    ST_DESC_STATUS = new QLabel;
    form->addRow("FOLIO RUTA", LFOLIO);
    form->addRow("FECHA", LFECHAMOV);
    form->addRow("DESCRIPCION", EDDESCRIPCION_RUTA);
    form->addRow("VEHICULO", CB_VEHICULO);
    form->addRow("CHOFER", CBCHOFER);
    form->addRow("AYUDANTE", CBAYUDANTE);
    form->addRow("INI RUTA", DTINI);
    form->addRow("FIN RUTA", DTFIN);
    form->addRow("KM INICIO", EDKMINI);
    form->addRow("KM FINAL", EDKMFIN);
    form->addRow("ESTATUS", ST_DESC_STATUS);
    form->addRow("OBSERVACIONES", REOBSERVRUTA);
    auto* buttons = new QHBoxLayout;
    BGUARDAR = new QPushButton("GUARDAR");
    BCANCELAR = new QPushButton("CANCELAR");
    buttons->addStretch();
    buttons->addWidget(BGUARDAR);
    buttons->addWidget(BCANCELAR);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    const QDateTime now = TUTILS_DB::SERVER_DATETIME(*conn_);
    DTINI->setDateTime(now);
    DTFIN->setDateTime(now);
    TCATALOGOSDAO catalogs(*conn_);
    LIST_D_VEHICULO = catalogs.GET_CATALOGO("ID_VEHICULO", "ALIAS_UNIDAD", "VEHICULO", "ALIAS_UNIDAD");
    LIST_D_CHOFER = catalogs.GET_CATALOGO("ID_EMPLEADO", "ALIAS_EMP", "EMPLEADO", "ALIAS_EMP");
    LIST_D_AYUDANTE = LIST_D_CHOFER;
    RouteUi::fill(CB_VEHICULO, LIST_D_VEHICULO);
    RouteUi::fill(CBCHOFER, LIST_D_CHOFER);
    RouteUi::fill(CBAYUDANTE, LIST_D_AYUDANTE);

    connect(CB_VEHICULO, &QComboBox::activated, this, [this] { ui::guarded(this, [this] { vehicleChosen(); }); });
    connect(BGUARDAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { GUARDAR(); }); });
    connect(BCANCELAR, &QPushButton::clicked, this, &QWidget::close);
    applyMode(m_alta);
}

TFRUTAGRAL::~TFRUTAGRAL() = default;

void TFRUTAGRAL::applyMode(TypeMov mode)
{
    mode_ = mode;
    const bool writable = mode == m_alta || mode == m_modify;
    for (QWidget* w : std::initializer_list<QWidget*>{BGUARDAR, CB_VEHICULO, EDDESCRIPCION_RUTA})
        w->setEnabled(writable);
    if (mode == m_modify_km) {
        for (QWidget* w : std::initializer_list<QWidget*>{EDKMINI, EDKMFIN, CBCHOFER, CBAYUDANTE, DTINI, DTFIN})
            w->setEnabled(false);
        EDKMFIN->setEnabled(true);
        BGUARDAR->setEnabled(true);
    }
}

void TFRUTAGRAL::INI_NUEVA_RUTA()
{
    RUTA_ID = TRUTADAO::GET_MAX_ID_RUTA(*conn_) + 1;
    LFOLIO->setText(QString::number(RUTA_ID));
    applyMode(m_alta);
}

void TFRUTAGRAL::select(QComboBox* combo, const TLIST_DATOS_CVE& list, int id)
{
    int index = -1;
    for (int i = 0; i < list.LIST_CVE.size(); ++i)
        if (list.LIST_CVE.at(i).trimmed().toInt() == id)
            index = i;
    combo->setCurrentIndex(index);
}

void TFRUTAGRAL::SHOW_RUTA_BY_ID(int id, TypeMov mode)
{
    mode_ = mode;
    RUTA_ID = id;
    TRUTABEAN route;
    route.ID_RUTA = id;
    TRUTADAO::OBTENER_RUTA_ON_BEAN(route, *conn_);
    EDDESCRIPCION_RUTA->setText(route.DESCRIPCION_RUTA);
    LFOLIO->setText(QString::number(id));
    LFECHAMOV->setText(route.FECHA_MOV.toString("dd/MM/yyyy hh:mm:ss"));
    select(CB_VEHICULO, LIST_D_VEHICULO, route.ID_VEHICULO);
    select(CBCHOFER, LIST_D_CHOFER, route.ID_CHOFER);
    select(CBAYUDANTE, LIST_D_AYUDANTE, route.ID_AYUDANTE);
    ST_DESC_STATUS->setText(route.STATUS_DESC);
    EDKMINI->setText(QString::number(route.KM_INI_RUTA));
    EDKMFIN->setText(route.KM_FIN_RUTA ? QString::number(route.KM_FIN_RUTA) : QString());
    REOBSERVRUTA->setPlainText(route.OBSERVACIONES);
    BGUARDAR->setEnabled(false);
    applyMode(mode);
}

void TFRUTAGRAL::UPDATE_RUTA(int id)
{
    RUTA_ID = id;
    applyMode(m_modify);
}

void TFRUTAGRAL::vehicleChosen()
{
    const int vehicle = RouteUi::chosenId(CB_VEHICULO, "VEHICULO", LIST_D_VEHICULO);
    const TListMapString last = TRUTASERVICE::OBTENER_LAST_RUTA_BY_UNIDAD_ON_QRY(vehicle, *conn_);
    EDKMINI->setText(last.isEmpty() ? QString() : last.first().value("KM_FIN_RUTA"));
}

void TFRUTAGRAL::GUARDAR()
{
    TRUTABEAN route;
    route.ID_RUTA = RUTA_ID;
    route.DESCRIPCION_RUTA = EDDESCRIPCION_RUTA->text().trimmed();
    // The crew is stored by a new route and an edit, never as 0 for a box left empty; the final
    // odometer stores only the kilometres.
    if (mode_ == m_alta || mode_ == m_modify) {
        route.ID_CHOFER = qint16(RouteUi::requiredId(CBCHOFER, "CHOFER", LIST_D_CHOFER));
        route.ID_AYUDANTE = qint16(RouteUi::requiredId(CBAYUDANTE, "AYUDANTE", LIST_D_AYUDANTE));
        route.ID_VEHICULO = qint16(RouteUi::requiredId(CB_VEHICULO, "VEHICULO", LIST_D_VEHICULO));
    }
    route.FECHA_INI_RUTA = DTINI->dateTime();
    route.FECHA_FIN_RUTA = DTFIN->dateTime();
    route.OBSERVACIONES = REOBSERVRUTA->toPlainText().left(50);
    route.KM_INI_RUTA = EDKMINI->text().trimmed().toInt();
    switch (mode_) {
    case m_alta:
        RUTA_ID = routeActions().createRoute(route, TDMod::current().LOGIN);
        LFOLIO->setText(QString::number(RUTA_ID));
        ui::info("AGREGADO", this);
        break;
    case m_modify:
        routeActions().updateRoute(route);
        ui::info("GUARDADO", this);
        break;
    case m_modify_km:
        if (EDKMFIN->text().trimmed().isEmpty())
            throw AppError("Error KM FINAL SIN DATOS, VERIFICAR ...");
        routeActions().saveFinalKm(RUTA_ID, EDKMFIN->text().trimmed().toInt());
        ui::info("GUARDADO", this);
        break;
    case m_read:
        break;
    }
    close();
}

void TFRUTAGRAL::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] { TCON_DB::COMMIT(conn_.get(), true); });
    Tfwingen2::closeEvent(event);
}
