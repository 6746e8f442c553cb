#include "inventory/ui/TFROMANEOFIND.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "inventory/rules/PackingListCapture.h"
#include "inventory/rules/TROM_BUSS.h"
#include "platform/ui/UiMessages.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFROMANEOFIND::TFROMANEOFIND(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("BUSCAR INVENTARIO");
    TDMod& dm = TDMod::current();
    dm.ROMANEOS_SELECCIONADOS.clear();
    CONN_C = dm.newConnection();
    const QDate today = TUTILS_DB::SERVER_DATETIME(*CONN_C).date();
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    DTFECHAINI = new QDateEdit(today);
    DTFECHAFIN = new QDateEdit(today);
    filters->addWidget(new QLabel("FECHA INICIAL"));
    filters->addWidget(DTFECHAINI);
    filters->addWidget(new QLabel("FECHA FINAL"));
    filters->addWidget(DTFECHAFIN);
    for (QDateEdit* d : {DTFECHAINI, DTFECHAFIN}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
    }
    CHBCERRADAS = new QCheckBox("CERRADAS");
    CHBCERRADAS->setChecked(true);
    filters->addWidget(CHBCERRADAS);
    BBUSCAR = new QPushButton("BUSCAR");
    filters->addWidget(BBUSCAR);
    layout->addLayout(filters);
    DBGrid1 = new QTableView;
    lists_ = new TGridModel(this);
    lists_->setColumns({{"NOTRX", "NUM. TRANSACCION", 70, {}},
                        {"FECHAINI", "FECHA", 150, {}},
                        {"STATUS", "ESTATUS", 60, {}},
                        {"DESC_TM", "TIPO", 100, {}},
                        {"ALMACEN", "CLAVE ALMACEN", 160, {}},
                        {"NOTRXWEB", "TRX WEB", 70, {}},
                        {"FOLIO_MOV", "FOLIO DEL MOVIMIENTO", 80, {}}});
    TGridModel::setUp(DBGrid1, lists_, true);
    DBGrid1->verticalHeader()->hide();
    layout->addWidget(DBGrid1);
    BSELECCIONAR = new QPushButton("SELECCIONAR");
    BSELECCIONAR->setEnabled(false);
    layout->addWidget(BSELECCIONAR);
    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BUSCAR(); }); });
    connect(BSELECCIONAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SELECCIONAR(); }); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { BSELECCIONAR->setEnabled(DBGrid1->currentIndex().isValid()); });
    resize(760, 460);
}

TFROMANEOFIND::~TFROMANEOFIND() { TCON_DB::COMMIT(CONN_C.get(), true); }

void TFROMANEOFIND::BUSCAR()
{
    db::Query q;
    TROM_BUSS().OBTENER_ROMANEOS_BY_RANGE_FECHAS(VIDALMACEN, CHBCERRADAS->isChecked() ? 10 : -1, DTFECHAINI->date(),
                                                 DTFECHAFIN->date(), *CONN_C, q);
    lists_->setRows(TIBQ_CONV::IBQTOLIST(q));
    BSELECCIONAR->setEnabled(lists_->rowCount() > 0);
    if (lists_->rowCount() > 0)
        DBGrid1->setCurrentIndex(lists_->index(0, 0));
}

void TFROMANEOFIND::SELECCIONAR()
{
    TListMapString chosen;
    for (const QModelIndex& index : DBGrid1->selectionModel()->selectedRows())
        chosen << lists_->row(index.row());
    QStringList refused;
    const QString value = PackingListCapture::selectLists(chosen, refused);
    for (const QString& message : refused)
        ui::info(message, this);
    TDMod::current().ROMANEOS_SELECCIONADOS = value;
    TCON_DB::COMMIT(CONN_C.get(), false);
    accept();
}
