/*
 * Looks up count captures by date and shows the lines of the selected one beside them, on a single
 * connection that the reports borrow too. A search fills the left grid and selects its first row;
 * that selection change, like ticking the differences box, loads the right grid. The balance and
 * the report of uncounted products take their own inputs from the bottom row and do not depend on
 * the selection, whereas the printed capture does. Each grid model reads from a member query, so
 * it is detached before that query is reopened or destroyed.
 */
#include "inventory/ui/TFCMOV_DIR.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/rules/CountCaptureQuery.h"
#include "inventory/rules/TINV_BUSS.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/EmptyPrint.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kPosted = 0xECF3E4;  // pale mint
constexpr int kOther = 0xCEDBFF;   // pale peach

}  // namespace

TFCMOV_DIR::TFCMOV_DIR(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("MOVIMIENTOS DIRECTOS");
    conn_ = TDMod::current().newConnection();
    const QDate today = QDate::currentDate();
    DTP1 = new QDateEdit(today);
    DTP2 = new QDateEdit(today);
    for (QDateEdit* d : {DTP1, DTP2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
    }
    Button1 = new QPushButton("CONSULTAR");
    captures_ = new TGridModel(this);
    captures_->setColumns({{"ID_TRANS", "NUM. TRANSACCION", 70, {}},
                           {"FECHA_MOVDIR", "FECHA CAPTURA", 90, {}},
                           {"ID_MOV", "FOLIO MOVIMIENTO", 60, {}},
                           {"ALM", "ALMACEN", 50, {}}});
    DBGrid2 = new QTableView;
    TGridModel::setUp(DBGrid2, captures_, false);
    DBGrid2->setSortingEnabled(false);
    lines_ = new TGridModel(this);
    lines_->setColumns({{"ID_TRANS", "NUM. TRANSACCION", 60, {}},
                        {"CTRL", "RENGLON", 45, {}},
                        {"FECHA_MOV", "FECHA MOVIMIENTO", 120, {}},
                        {"ALM", "ALMACEN", 45, {}},
                        {"PRODUCTO", "CLAVE PRODUCTO", 80, {}},
                        {"UNIDAD", "CLAVE UNIDAD", 50, {}},
                        {"CANTIDAD_FISICA", "CANTIDAD FISICA", 80, {}},
                        {"TIPO_MOV", "TIPO MOV.", 50, {}},
                        {"CANTIDAD", "CANTIDAD AJUSTE", 70, {}},
                        {"PRECIO_COMPRA", "PRECIO", 80, {}},
                        {"STATUS_TRANS", "ESTADO", 70, {}}});
    // The row colour depends on STATUS_TRANS alone: 5 gives the posted colour, and another value,
    // or a missing one, which toInt turns into 0, gives the other.
    lines_->setColourRule([](const TMapString& row, const QString&) {
        TGridModel::Colours colours;
        colours.back = row.value("STATUS_TRANS").toInt() == 5 ? kPosted : kOther;
        return colours;
    });
    DBGrid1 = new QTableView;
    TGridModel::setUp(DBGrid1, lines_, false);
    DBGrid1->setSortingEnabled(false);
    CBDIFERIENCIAS = new QCheckBox("DIFERIENCIAS");
    EdFOLINI = new QLineEdit("0");
    EdFOLFIN = new QLineEdit("0");
    BALANCE = new QPushButton("BALANCE");
    ST_IMPORTEENTRADAS = new QLabel("0");
    ST_IMPORTESALIDAS = new QLabel("0");
    ST_IMPORTESALDO = new QLabel("0");
    BitBtn2 = new QPushButton("Imprimir");
    EDTRXINI = new QLineEdit("0");
    CBCLAS = new QComboBox;
    const TLIST_DATOS_CVE clases =
        TCATALOGOSDAO(*conn_).GET_CATALOGO("ID_CLASIFICACION", "DESC_CLASIFICACION", "CLASIFICACION", "ID_CLASIFICACION");
    // The item data, not the caption, is what NO_INVENTARIADOS passes on. The two fixed entries
    // carry -1 and -2 and stand before the catalogue keys; index 0 is selected below, so the
    // report covers all classifications unless the user picks another.
    CBCLAS->addItem("TODAS LAS CLASIFICACIONES", "-1");
    CBCLAS->addItem("SIN CLASIFICAR", "-2");
    for (int i = 0; i < clases.LIST_CVE.size(); ++i)
        CBCLAS->addItem(clases.LIST_DATO.value(i), clases.LIST_CVE.at(i).trimmed());
    CBCLAS->setCurrentIndex(0);
    SpeedButton1 = new QPushButton("Imprimir NO INVENTARIADOS");

    auto* top = new QHBoxLayout;
    top->addWidget(DTP1);
    top->addWidget(DTP2);
    top->addWidget(Button1);
    top->addWidget(CBDIFERIENCIAS);
    top->addWidget(BitBtn2);
    top->addStretch();
    auto* grids = new QHBoxLayout;
    grids->addWidget(DBGrid2, 1);
    grids->addWidget(DBGrid1, 3);
    auto* bottom = new QGridLayout;
    bottom->addWidget(new QLabel("FOLIO INICAL"), 0, 0);
    bottom->addWidget(EdFOLINI, 0, 1);
    bottom->addWidget(new QLabel("FOLIO FINAL"), 0, 2);
    bottom->addWidget(EdFOLFIN, 0, 3);
    bottom->addWidget(BALANCE, 0, 4);
    bottom->addWidget(new QLabel("ENTRADAS"), 1, 0);
    bottom->addWidget(ST_IMPORTEENTRADAS, 1, 1);
    bottom->addWidget(new QLabel("SALIDAS"), 1, 2);
    bottom->addWidget(ST_IMPORTESALIDAS, 1, 3);
    bottom->addWidget(new QLabel("SALDO"), 1, 4);
    bottom->addWidget(ST_IMPORTESALDO, 1, 5);
    bottom->addWidget(new QLabel("INICIO"), 2, 0);
    bottom->addWidget(EDTRXINI, 2, 1);
    bottom->addWidget(CBCLAS, 2, 2, 1, 2);
    bottom->addWidget(SpeedButton1, 2, 4, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grids, 1);
    layout->addLayout(bottom);

    // Connects a signal to a member function through the error guard. The inner lambda takes no
    // arguments, so the bool that clicked and toggled send is dropped and one helper serves both
    // kinds of signal.
    const auto act = [this](auto* sender, auto signal, void (TFCMOV_DIR::*action)()) {
        connect(sender, signal, this, [this, action] { ui::guarded(this, [this, action] { (this->*action)(); }); });
    };
    act(Button1, &QPushButton::clicked, &TFCMOV_DIR::CONSULTAR);
    act(CBDIFERIENCIAS, &QCheckBox::toggled, &TFCMOV_DIR::showLines);
    act(BALANCE, &QPushButton::clicked, &TFCMOV_DIR::BALANCE_);
    act(BitBtn2, &QPushButton::clicked, &TFCMOV_DIR::IMPRIMIR);
    act(SpeedButton1, &QPushButton::clicked, &TFCMOV_DIR::NO_INVENTARIADOS);
    // A view gets a new selection model when its model is set, so this connection must come after
    // setUp. The row is not passed on, since showLines reads the current index itself.
    connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { showLines(); }); });
}

TFCMOV_DIR::~TFCMOV_DIR()
{
    // Both models are children of the window and outlive its members, so they release the queries
    // first; the connection is closed once nothing reads through it.
    captures_->releaseQuery();
    lines_->releaseQuery();
    if (conn_ && conn_->DB_)
        TCON_DB::CLOSE_CONN(conn_.get());
}

void TFCMOV_DIR::CONSULTAR()
{
    // Both grids are emptied before the new search, so that a range without captures does not
    // leave the lines of an earlier one on screen.
    captures_->releaseQuery();
    lines_->releaseQuery();
    lines_->clear();
    TMOV_DIRECTOS::GET_DATA_FROM_mov_directos_DATE_AND_TRANS(DTP1->date(), DTP2->date(), capturesQuery_, *conn_);
    captures_->setQuery(&capturesQuery_);
    // Making the first row current fires currentRowChanged, which loads its lines through
    // showLines; no direct call is needed.
    if (captures_->rowCount() > 0)
        DBGrid2->setCurrentIndex(captures_->index(0, 0));
}

void TFCMOV_DIR::showLines()
{
    // An invalid index has row -1, which happens when nothing is selected or the grid is being
    // refilled. The upper bound covers an index that is past the rows now loaded.
    const int row = DBGrid2->currentIndex().row();
    if (row < 0 || row >= captures_->rowCount())
        return;
    lines_->releaseQuery();
    // The search is by transaction: the selected row supplies the warehouse and the transaction
    // number, and the box decides whether differences are asked for. Toggling it therefore reads
    // the same capture again.
    TMOV_DIRECTOS::GET_DATA_FROM_mov_directos(CBDIFERIENCIAS->isChecked(), 0, captures_->value(row, "ALM").trimmed(),
                                              TMOV_DIRECTOS::BUSQ_X_TRANS, captures_->value(row, "ID_TRANS").toInt(),
                                              "", linesQuery_, *conn_);
    lines_->setQuery(&linesQuery_);
}

void TFCMOV_DIR::BALANCE_()
{
    // Folios that are blank or not numeric count as 0, the value the boxes start with. The three
    // totals come from one call, so the labels describe the same range.
    const TTOT_MOV t =
        CountCaptureQuery::balance(EdFOLINI->text().trimmed().toInt(), EdFOLFIN->text().trimmed().toInt(), *conn_);
    ST_IMPORTEENTRADAS->setText(CountCaptureQuery::importe(t.TOT_IN));
    ST_IMPORTESALIDAS->setText(CountCaptureQuery::importe(t.TOT_OUT));
    ST_IMPORTESALDO->setText(CountCaptureQuery::importe(t.TOT_SALDO));
}

void TFCMOV_DIR::IMPRIMIR()
{
    // The report works from the selected capture and reads its own data, so it needs a row but not
    // the lines grid. Without a row the user is told that there is nothing to print.
    const int row = DBGrid2->currentIndex().row();
    if (row < 0 || row >= captures_->rowCount()) {
        ui::info(kNoDataToPrint, this);
        return;
    }
    TDMod& dm = TDMod::current();
    TDATA_GEN datos;
    datos.VCIA = dm.CIA;
    datos.FOL = captures_->value(row, "ID_TRANS").toInt();
    datos.ALM = captures_->value(row, "ALM").trimmed();
    // The report gets a plain pointer; conn_ keeps ownership and stays open for the window's next
    // query.
    datos.CONN = conn_.get();
    datos.NOM_CIA = TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "NOM_SYS", true);
    // Carries the state of the box at this moment, so the paper shows the same choice as the lines
    // grid.
    datos.B_BOOLEAN = CBDIFERIENCIAS->isChecked();
    TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRMOV_DIRECTOS", 0, datos);
}

void TFCMOV_DIR::NO_INVENTARIADOS()
{
    TDMod& dm = TDMod::current();
    // Text that is not a number gives 0, the box's initial value, as the starting transaction.
    const int inicio = EDTRXINI->text().trimmed().toInt();
    TDATA_GEN datos;
    // The products are read here and handed over ready in OBJETOS_VARIOS, for the default
    // warehouse of the session and not for that of the selected capture.
    datos.OBJETOS_VARIOS << TINV_BUSS::OBTENER_PRODUCTOS_SIN_INVENTARIAR(inicio, 0, dm.ALMACEN.GET_ALM(),
                                                                        CBCLAS->currentData().toString(), *conn_);
    datos.PARAMS_S = &dm.PARAMS;
    datos.USUARIO = dm.LOGIN;
    // The report's date and time are asked for through the connection, not taken from this
    // computer's clock.
    datos.FECHA = TUTILS_DB::FECHAHORA("FECHAHORA", *conn_);
    datos.CONN = conn_.get();
    datos.ALM_DESCRIPCION = dm.ALMACEN.vnom.trimmed();
    datos.ALM = dm.ALMACEN.GET_ALM();
    // Only the start is written, with the end left open: a start of 120 gives "120 : ".
    datos.NUMEROS_CORTE = QString::number(inicio) + " : ";
    TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRNOINVEN", 0, datos);
}
