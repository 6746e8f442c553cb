/*
 * Keeps the pairs of a customer and the other customers it may be invoiced to. The box and its key
 * list LIST_D_CLI run in parallel, so an index in one is the index in the other. CBCLISelect turns
 * the box entry into IDCLIENTE_SELECCIONADO, and showPairs, adding and deleting all work from that
 * id. The grid model reads through the member query IBQ on the window's own connection, so it has
 * to let go of the query before that is reopened, closed or destroyed.
 */
#include "einvoice_admin/ui/TFCLIENTESAFACTURAR.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/data/tclientes.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindClientes.h"
#include "core/ui/TGridModel.h"
#include "einvoice_admin/data/tclientesAFacturar.h"
#include "platform/ui/UiMessages.h"
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFCLIENTESAFACTURAR::TFCLIENTESAFACTURAR(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CLIENTES A FACTURAR");
    TDMod& run = TDMod::current();
    CONN = run.newConnection();

    CBCLI = new QComboBox;
    CBCLI->setEditable(true);
    // Typed text must not become an entry: an extra item would have no key in LIST_CVE.
    CBCLI->setInsertPolicy(QComboBox::NoInsert);
    CBCLI->setMinimumWidth(320);
    SBFINDCLIENTES = new QPushButton("...");
    SB_ADD_BOX = new QPushButton("AGREGAR");
    SB_BBELIMINAR = new QPushButton("ELIMINAR");
    IBQ_GRID = new TGridModel(this);
    IBQ_GRID->setColumns({{"ID_CLIENTEAFACTURAR", "ID", 60, {}},
                          {"NOMBRECLIENTEAFAC", "NOMBRE DEL CLIENTE A FACTURAR", 400, {}}});
    DBGrid1 = new QTableView;
    TGridModel::setUp(DBGrid1, IBQ_GRID, false);

    auto* customer = new QHBoxLayout;
    customer->addWidget(new QLabel("CLIENTES"));
    customer->addWidget(CBCLI, 1);
    customer->addWidget(SBFINDCLIENTES);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SB_ADD_BOX);
    buttons->addWidget(SB_BBELIMINAR);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(customer);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);

    LIST_D_CLI = tclientes(*CONN, run.LOGIN).GET_ALL_CLI_TO_LIST_DATOS(run.CIA);
    CBCLI->addItems(LIST_D_CLI.LIST_DATO);
    // Key 1 is also the initial IDCLIENTE_SELECCIONADO. When the list lacks it, indexOf gives -1
    // and the box starts without a selection.
    CBCLI->setCurrentIndex(int(LIST_D_CLI.LIST_CVE.indexOf("1")));

    CBCLI->installEventFilter(this);
    connect(CBCLI, &QComboBox::activated, this, [this] { ui::guarded(this, [this] { CBCLISelect(); }); });
    connect(SBFINDCLIENTES, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { SBFINDCLIENTESClick(); }); });
    connect(SB_ADD_BOX, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SB_ADD_BOXClick(); }); });
    connect(SB_BBELIMINAR, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { SB_BBELIMINARClick(); }); });
    resize(sizeHint());
}

// The model is a child object and outlives the members, so it gives up IBQ here, before IBQ and
// CONN are destroyed.
TFCLIENTESAFACTURAR::~TFCLIENTESAFACTURAR() { IBQ_GRID->releaseQuery(); }

bool TFCLIENTESAFACTURAR::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CBCLI && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        ui::guarded(this, [this] { CBCLISelect(); });
    return Tfwingen2::eventFilter(watched, event);
}

void TFCLIENTESAFACTURAR::CBCLISelect()
{
    const int index = CBCLI->currentIndex();
    // Half-typed text differs from the current entry, so the customer and grid stay as they were.
    if (index < 0 || CBCLI->currentText() != CBCLI->itemText(index))
        return;
    IDCLIENTE_SELECCIONADO = LIST_D_CLI.LIST_CVE.value(index).trimmed().toInt();
    showPairs();
}

void TFCLIENTESAFACTURAR::showPairs()
{
    // IBQ is reused for each customer: the model releases it, it is reopened for the new id, and
    // the model takes it back.
    IBQ_GRID->releaseQuery();
    tclientesAFacturar::GET_CLIENTES_A_FACTURAR_BY_IDCLIENTE(IDCLIENTE_SELECCIONADO, IBQ, *CONN);
    IBQ_GRID->setQuery(&IBQ);
}

int TFCLIENTESAFACTURAR::searchCustomer()
{
    TFindClientes search(*CONN, this);
    search.exec();
    // The result of exec is not looked at; callers recognise a search without a choice by a key of
    // 0 or less.
    return search.CLAVE_SEL;
}

void TFCLIENTESAFACTURAR::SBFINDCLIENTESClick()
{
    const int key = searchCustomer();
    if (key <= 0)
        return;
    const int index = int(LIST_D_CLI.LIST_CVE.indexOf(QString::number(key)));
    if (index < 0)
        return ui::info("CLIENTE NO ENCONTRADO ...", this);
    // Setting the index in code does not emit activated, so the selection is run explicitly.
    CBCLI->setCurrentIndex(index);
    CBCLISelect();
}

QString TFCLIENTESAFACTURAR::selectedId() const
{
    return TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(LIST_D_CLI.LIST_DATO, CBCLI->currentText(), "CLIENTE",
                                                           LIST_D_CLI)
        .trimmed();
}

void TFCLIENTESAFACTURAR::SB_ADD_BOXClick()
{
    if (selectedId().isEmpty())
        throw AppError("ELEGIR CLIENTE ...");
    const int key = searchCustomer();
    if (key <= 0)
        return;
    tclientesAFacturar::ADD_IDCLIENTETOFAC(IDCLIENTE_SELECCIONADO, key, *CONN);
    TCON_DB::COMMIT(CONN.get(), false);
    showPairs();
}

void TFCLIENTESAFACTURAR::SB_BBELIMINARClick()
{
    if (CBCLI->currentIndex() < 0)
        throw AppError("ELEGIR CLIENTE ...");
    if (selectedId().isEmpty() || IBQ_GRID->rowCount() == 0)
        return;
    // Without a current row, row() is -1 and becomes 0, so the first pair is deleted; the rowCount
    // test above ensures that row exists.
    const int row = std::max(DBGrid1->currentIndex().row(), 0);
    tclientesAFacturar::DEL_IDCLIENTETOFAC(IDCLIENTE_SELECCIONADO,
                                           IBQ_GRID->value(row, "ID_CLIENTEAFACTURAR").toInt(), *CONN);
    TCON_DB::COMMIT(CONN.get(), false);
    showPairs();
}

void TFCLIENTESAFACTURAR::closeEvent(QCloseEvent* event)
{
    IBQ_GRID->releaseQuery();
    IBQ.close();
    ui::guarded(this, [this] { TCON_DB::COMMIT(CONN.get(), true); });
    Tfwingen2::closeEvent(event);
}
