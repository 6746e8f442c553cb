/*
 * Narrows the sale screen to transfers: the base class builds the form, then FormCreate fixes
 * currency, CFDI use and stock movement and adds a page for the origin of the lines.
 * TTRASLADOSERVICE writes those lines, from a sale or a route, under the document's exit folio,
 * and ACTULIZAR_VENTAS is called once they are stored.
 */
#include "einvoice_admin/ui/TFTRASLADOS.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "einvoice_admin/ui/CfdiSaleScreen.h"
#include "einvoice_admin/ui/ModalScreens.h"
#include "einvoice_admin/ui/TFCARTAPORTE_ADM.h"
#include "inventory/rules/TTRASLADOSERVICE.h"
#include "inventory/ui/TFRUTAS.h"
#include "platform/ui/UiMessages.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int TRANSFER = 6;

int pickRoute(QWidget* owner)
{
    // The choice comes back through this shared field, so it is cleared first; otherwise closing
    // the window without choosing would return the route picked before.
    TDMod::current().ID_RUTA_SEL = 0;
    auto* routes = new TFRUTAS;
    routes->INI_TO_CP();
    showModal(routes, owner);
    return TDMod::current().ID_RUTA_SEL;
}

// Holds the one picker shared by all transfer screens, set to pickRoute at first use.
TFTRASLADOS::RoutePicker& routePicker()
{
    static TFTRASLADOS::RoutePicker installed = &pickRoute;
    return installed;
}

}  // namespace

// An empty picker puts pickRoute back.
void TFTRASLADOS::setRoutePicker(RoutePicker picker) { routePicker() = picker ? std::move(picker) : &pickRoute; }

TFTRASLADOS::TFTRASLADOS(QWidget* parent) : TFVENTADIR_MOD_PRE("TFTRASLADOS", parent)
{
    setWindowTitle("TRASLADOS");
    // A virtual call in a constructor reaches this class's version, even if a derived class
    // overrides it.
    FormCreate();
}

void TFTRASLADOS::FormCreate()
{
    // Must come first, since the lines below change controls that the base builds.
    TFVENTADIR_MOD_PRE::FormCreate();
    hideSaleChoices(*this);
    chooseCurrency("99");
    CB_MONEDA->setEnabled(false);
    // "P01" left the CFDI uses with CFDI 4.0, where a transfer is "S01".
    EDID_USOCFDI->setText(TDMod::current().PARAMS.value("VERSION") == "4.0" ? "S01" : "P01");
    SET_DESC_USOCFDI();
    EDID_USOCFDI->setEnabled(false);
    VMOV_ALM = 3;  // a transfer document moves no stock

    auto* box = new QWidget;
    auto* grid = new QGridLayout(box);
    auto* kind = new QGroupBox("DOCUMENTO");
    auto* kinds = new QHBoxLayout(kind);
    RGDOC[0] = new QRadioButton("FACTURA");
    RGDOC[1] = new QRadioButton("TICKET");
    RGDOC[0]->setChecked(true);
    kinds->addWidget(RGDOC[0]);
    kinds->addWidget(RGDOC[1]);
    EDFOL = new QLineEdit;
    // Nine digits fit in an int, so a folio typed here cannot overflow toInt; an empty box gives
    // 0.
    EDFOL->setValidator(new QIntValidator(0, 999999999, EDFOL));
    EDFOL->setMaximumWidth(90);
    SBADDVENTA = new QPushButton("AGREGAR VENTA");
    SpeedButton3 = new QPushButton("AGREGAR DE RUTA");
    SpeedButton1 = new QPushButton("CARTA PORTE");
    grid->addWidget(kind, 0, 0, 1, 2);
    grid->addWidget(new QLabel("FOLIO"), 1, 0);
    grid->addWidget(EDFOL, 1, 1);
    grid->addWidget(SBADDVENTA, 2, 0, 1, 2);
    grid->addWidget(SpeedButton3, 3, 0, 1, 2);
    grid->addWidget(SpeedButton1, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(2, 1);
    addLinesPage(*this, box, "ORIGEN");
    connect(SBADDVENTA, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SBADDVENTAClick(); }); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SpeedButton1Click(); }); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SpeedButton3Click(); }); });
}

void TFTRASLADOS::SBADDVENTAClick()
{
    // Ticket 1520 is sent as kind 2, folio 1520, series "0"; an invoice is sent as kind 1 with the
    // series of the box.
    const bool invoice = RGDOC[0]->isChecked();
    TCON_DB& conn = *connection();
    inTransaction(conn, false, [&] {
        TTRASLADOSERVICE::ADDVENTA_TO_TRASLADO(TDMod::current().ALMACEN.GET_ALM(), invoice ? 1 : 2,
                                               EDFOL->text().toInt(), invoice ? CBSERIES->currentText() : "0",
                                               get_folio_salida(), conn);
    });
    ACTULIZAR_VENTAS();
}

void TFTRASLADOS::SpeedButton1Click()
{
    // click() runs its handler before returning, so folio and series are read from the labels only
    // afterwards.
    SpeedButton2->click();
    std::unique_ptr<TCON_DB> own = TDMod::current().newConnection();
    auto* editor = new TFCARTAPORTE_ADM;
    editor->SET_DATA_CFDI(TRANSFER, LFOLIO->text().toInt(), get_folio_salida(), LSERIE->text().trimmed());
    editor->INI_CARTAPORTE(get_folio_salida(), *own);
    showModal(editor, this);
    // The editor is given this connection, so it is closed only after the editor has returned.
    TCON_DB::CLOSE_CONN(own.get());
}

void TFTRASLADOS::SpeedButton3Click()
{
    const int route = routePicker()(this);
    if (route <= 0)
        return;
    // With its own connection the route's lines and Carta Porte are committed or rolled back
    // together, apart from the screen's transaction. After a failure the error is thrown on, so
    // the refresh and the final message are not reached.
    std::unique_ptr<TCON_DB> own = TDMod::current().newConnection();
    try {
        TTRASLADOSERVICE::FILL_TRASLADO_Y_CARTAPORTE_FROM_RUTA(route, get_folio_salida(),
                                                               TDMod::current().ALMACEN.GET_ALM(), *own);
        TCON_DB::CLOSE_CONN(own.get());  // commits
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(own.get());
        throw ui::retold(e, "Error AL GENERAR INFORMACION APARTIR DE RUTA:");
    }
    ACTULIZAR_VENTAS();
    ui::info("DATOS GENERADOS ...", this);
}
