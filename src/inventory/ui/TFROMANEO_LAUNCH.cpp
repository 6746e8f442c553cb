#include "inventory/ui/TFROMANEO_LAUNCH.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFWidgetFunctions.h"
#include "core/ui/TGridModel.h"
#include "inventory/rules/TROM_BUSS.h"
#include "inventory/ui/TFROMANEOADM.h"
#include "platform/ui/UiMessages.h"
#include "sync/rules/TLAUNCH_SERVICES.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

struct NewListButton {
    const char* label;
    int kind;
    bool salida;
    bool setsWarehouse;
    TFROMANEOADM::Tmod mode;
};

const NewListButton kButtons[] = {
    {"VENTA", 21, true, false, TFROMANEOADM::Tmod::mod_venta},
    {"TRASPASO", 98, false, true, TFROMANEOADM::Tmod::mod_traspaso},
    {"COMPRA", 97, false, true, TFROMANEOADM::Tmod::mod_venta},
    {"INVENTARIO", 99, false, true, TFROMANEOADM::Tmod::mod_venta},
    {"VENTAS", -1, false, true, TFROMANEOADM::Tmod::mod_venta},
};

}  // namespace

TFROMANEO_LAUNCH::TFROMANEO_LAUNCH(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("ROMANEO");
    setProperty("formClass", "TFROMANEO_LAUNCH");
    CONN_C = TDMod::current().newConnection();
    const QDate today = TUTILS_DB::SERVER_DATETIME(*CONN_C).date();

    auto* layout = new QVBoxLayout(this);
    auto* filters = new QGridLayout;
    CBALMACEN = new QComboBox;
    CBALMACEN->setMinimumWidth(220);
    LIST_D_ALMACENES = TCATALOGOSDAO(*CONN_C).GET_CATALOGO("CLAVE", "DESCRIPCION", "ALMACEN", "DESCRIPCION");
    CBALMACEN->addItems(LIST_D_ALMACENES.LIST_DATO);
    CBALMACEN->setCurrentIndex(LIST_D_ALMACENES.LIST_DATO.isEmpty() ? -1 : 0);
    DTFECHAINI = new QDateEdit(today);
    DTFECHAFIN = new QDateEdit(today);
    for (QDateEdit* d : {DTFECHAINI, DTFECHAFIN}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
    }
    filters->addWidget(new QLabel("ALMACEN"), 0, 0);
    filters->addWidget(CBALMACEN, 0, 1, 1, 3);
    filters->addWidget(new QLabel("FECHA INICIAL"), 1, 0);
    filters->addWidget(DTFECHAINI, 1, 1);
    filters->addWidget(new QLabel("FECHA FINAL"), 1, 2);
    filters->addWidget(DTFECHAFIN, 1, 3);
    CHBFINALIZADAS = new QCheckBox("FINALIZADAS");
    CHBFINALIZADAS->setChecked(true);
    filters->addWidget(CHBFINALIZADAS, 1, 4);
    BBUSCAR = new QPushButton("BUSCAR");
    BMOSTRAR = new QPushButton("MOSTRAR");
    BDESCARGAR = new QPushButton("DESCARGAR INVENTARIOS");
    CHBDUPLICAR = new QCheckBox("DUPLICAR");
    filters->addWidget(BBUSCAR, 0, 4);
    filters->addWidget(BMOSTRAR, 0, 5);
    filters->addWidget(BDESCARGAR, 0, 6);
    filters->addWidget(CHBDUPLICAR, 1, 6);
    layout->addLayout(filters);

    auto* buttons = new QHBoxLayout;
    QPushButton** newButtons[] = {&BVENTA, &BTRASPASO, &BCOMPRA, &BINVENTARIO, &BVENTAS};
    for (int i = 0; i < 5; ++i) {
        *newButtons[i] = new QPushButton(kButtons[i].label);
        buttons->addWidget(*newButtons[i]);
        const int kind = kButtons[i].kind;
        connect(*newButtons[i], &QPushButton::clicked, this, [this, kind] { ui::guarded(this, [this, kind] { NUEVO(kind); }); });
    }
    layout->addLayout(buttons);

    DBGrid1 = new QTableView;
    lists_ = new TGridModel(this);
    lists_->setColumns({{"NOTRX", "NUM. TRANSACCION", 70, {}},
                        {"FECHAINI", "FECHA", 150, {}},
                        {"STATUS", "ESTATUS", 60, {}},
                        {"DESC_TM", "TIPO", 100, {}},
                        {"ALMACEN", "CLAVE ALMACEN", 200, {}},
                        {"NOTRXWEB", "TRX WEB", 70, {}}});
    TGridModel::setUp(DBGrid1, lists_, false);
    DBGrid1->verticalHeader()->hide();
    layout->addWidget(DBGrid1, 2);
    MEMO = new QPlainTextEdit;
    MEMO->setReadOnly(true);
    layout->addWidget(MEMO, 1);

    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BUSCAR(); }); });
    connect(BMOSTRAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { MOSTRAR(); }); });
    connect(BDESCARGAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { DESCARGAR(); }); });
    resize(900, 560);
}

TFROMANEO_LAUNCH::~TFROMANEO_LAUNCH() = default;

QString TFROMANEO_LAUNCH::selectedAlmacen() const
{
    return TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CBALMACEN, "ALMACEN", LIST_D_ALMACENES).trimmed();
}

void TFROMANEO_LAUNCH::show(TFROMANEOADM* screen)
{
    if (TFMAIN* main = TFMAIN::instance())
        main->openChild(screen);
    else
        screen->show();
}

TFROMANEOADM* TFROMANEO_LAUNCH::NUEVO(int kind)
{
    const QString almacen = selectedAlmacen();
    for (const NewListButton& b : kButtons) {
        if (b.kind != kind)
            continue;
        auto screen = std::make_unique<TFROMANEOADM>();
        (b.salida ? screen->RBSALIDA : screen->RBENTRADA)->setChecked(true);
        screen->setmovAlm(b.kind);
        screen->setModFunction(b.mode);
        screen->NUEVO_ROMANEO(almacen);
        if (b.setsWarehouse)
            screen->SETIDALMACEN(almacen);
        TFROMANEOADM* shown = screen.release();
        show(shown);
        return shown;
    }
    return nullptr;
}

void TFROMANEO_LAUNCH::BUSCAR()
{
    db::Query q;
    TROM_BUSS().OBTENER_ROMANEOS_BY_RANGE_FECHAS(selectedAlmacen(), CHBFINALIZADAS->isChecked() ? 10 : -1,
                                                 DTFECHAINI->date(), DTFECHAFIN->date(), *CONN_C, q);
    lists_->setRows(TIBQ_CONV::IBQTOLIST(q));
    if (lists_->rowCount() > 0)
        DBGrid1->setCurrentIndex(lists_->index(0, 0));
}

TFROMANEOADM* TFROMANEO_LAUNCH::MOSTRAR()
{
    const int row = DBGrid1->currentIndex().row();
    const int trx = row >= 0 && row < lists_->rowCount() ? lists_->value(row, "NOTRX").toInt() : 0;
    auto screen = std::make_unique<TFROMANEOADM>();
    screen->SET_ROMANEO_TRX(trx);
    // The list's own warehouse, so its products are compared with the stock they were counted in.
    screen->SETIDALMACEN(TROM_BUSS().GET_ROMANEO_BY_TRX(trx, *CONN_C).IDALMACEN);
    screen->setmovAlm(99);
    screen->REFRESH_DATASHOW();
    screen->SHOW_CB_BOX_SINASIGANR();
    screen->REFRESH_GLOBAL();
    screen->REFRESH_DETALLE_ASIGNADO();
    TFROMANEOADM* shown = screen.release();
    show(shown);
    return shown;
}

void TFROMANEO_LAUNCH::DESCARGAR()
{
    MEMO->clear();
    TDMod& dm = TDMod::current();
    TLAUNCH_SERVICES launcher(dm.PARAMS, *CONN_C);
    const QStringList lines =
        launcher.LAUNCH_SRV_INVENTARIOS(CHBDUPLICAR->isChecked(), *CONN_C, dm.PARAMS, selectedAlmacen());
    MEMO->setPlainText(lines.join('\n'));
}

void TFROMANEO_LAUNCH::closeEvent(QCloseEvent* event)
{
    TCON_DB::COMMIT(CONN_C.get(), true);
    Tfwingen2::closeEvent(event);
}
