/*
 * Finds box folios by date and destination and shows the boxes of the selected folio by product,
 * with totals. A search empties both grids, fills the upper one and selects its first row; the
 * selection change then loads the detail and the totals. Searching and browsing share one
 * connection and two member queries, which the grid models must release before they are reopened.
 * Printing takes just the folio number from the grid and runs on a connection of its own.
 */
#include "inventory/ui/TFCRomaneo.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TALMACENDAO.h"
#include "inventory/data/TCAJASDAO.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/EmptyPrint.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

TFCRomaneo::TFCRomaneo(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CONSULTA DE ROMANEO O TRASPASO");
    TDMod& dm = TDMod::current();
    conn_ = dm.newConnection();
    // The day comes from the server, so a wrong clock on this computer does not shift the initial
    // range.
    const QDate today = TUTILS_DB::SERVER_DATETIME(*conn_).date();

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    DTPINI = new QDateEdit(today);
    DTPFIN = new QDateEdit(today);
    for (QDateEdit* d : {DTPINI, DTPFIN}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
    }
    CBALMACEN = new QComboBox;
    // This entry has no key in destinations_, so the combo runs one ahead of the list: combo index
    // 1 is destinations_[0]. Both must be filled in the same order.
    CBALMACEN->addItem("TODOS LOS ALMACENES");
    if (const auto list = TALMACENDAO(*conn_).GET_ALL_ALMACENES(1)) {
        for (const TMapString& w : *list) {
            CBALMACEN->addItem(w.value("DESC_ALMACEN").trimmed());
            destinations_ << w.value("CLAVE").trimmed();
        }
    }
    // Ends the transaction that the date and the warehouse list were read in, so it does not stay
    // open while the window waits.
    TCON_DB::COMMIT(conn_.get(), false);
    CBALMACEN->setCurrentIndex(0);
    CHBTICKET = new QCheckBox("TICKET");
    BBUSCAR = new QPushButton("BUSCAR");
    BIMPRIMIR = new QPushButton("Imprimir");
    top->addWidget(new QLabel("FECHA INICIAL"));
    top->addWidget(DTPINI);
    top->addWidget(new QLabel("FECHA FINAL"));
    top->addWidget(DTPFIN);
    top->addWidget(new QLabel("ALMACEN DESTINO"));
    top->addWidget(CBALMACEN, 1);
    top->addWidget(CHBTICKET);
    top->addWidget(BBUSCAR);
    top->addWidget(BIMPRIMIR);

    auto* folioBox = new QGroupBox("FOLIO MOVIMIENTO");
    auto* folioLayout = new QVBoxLayout(folioBox);
    folios_ = new TGridModel(this);
    folios_->setColumns({{"FOLIO_ENT", "FOLIO", 60, {}},
                         {"PROV", "PROVEEDOR", 50, {}},
                         {"FECHA", "FECHA DEL ROMANEO", 90, {}},
                         {"CAJAS", "NUM. CAJAS", 50, {}},
                         {"KGS", "KILOS", 80, "###,###.00"},
                         {"MOV", "MOVIMIENTO", 150, {}},
                         {"CAM_OR", "CAMPO ORIGEN", 70, {}},
                         {"CAM_DEST", "CAMPO DESTINO", 70, {}},
                         {"FOLIO_WEB", "FOLIO WEB", 80, {}}});
    DBGFOLIOS = new QTableView;
    TGridModel::setUp(DBGFOLIOS, folios_, false);
    folioLayout->addWidget(DBGFOLIOS);
    layout->addWidget(folioBox, 3);

    detail_ = new TGridModel(this);
    detail_->setColumns({{"ID_MATERIAL", "PRODUCTO", 90, {}},
                         {"NOMBRE", "NOMBRE DEL PRODUCTO", 320, {}},
                         {"CAJAS", "NUM. CAJAS", 60, {}},
                         {"KGS", "KILOS", 90, "###,###.00"}});
    DBGDETALLE = new QTableView;
    TGridModel::setUp(DBGDETALLE, detail_, false);
    layout->addWidget(DBGDETALLE, 2);
    auto* totals = new QHBoxLayout;
    layout->addLayout(totals);
    LCAJAS = new QLabel;
    LKGS = new QLabel;
    for (QLabel* total : {LCAJAS, LKGS}) {
        total->setMinimumWidth(90);
        total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    totals->addStretch();
    totals->addWidget(new QLabel("CAJAS"));
    totals->addWidget(LCAJAS);
    totals->addWidget(new QLabel("KGS"));
    totals->addWidget(LKGS);

    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BUSCAR(); }); });
    connect(DBGFOLIOS->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { showFolio(i.row()); }); });
    connect(BIMPRIMIR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { IMPRIMIR(); }); });
}

TFCRomaneo::~TFCRomaneo()
{
    // The models outlive the member queries, and the queries need the connection, so the order is
    // models, then connection.
    folios_->releaseQuery();
    detail_->releaseQuery();
    if (conn_ && conn_->DB_)
        TCON_DB::COMMIT(conn_.get(), true);
}

void TFCRomaneo::BUSCAR()
{
    // Grids and totals are cleared together and before the commit, so no open result is in use
    // when the transaction ends and an empty search leaves no old figures.
    folios_->releaseQuery();
    detail_->releaseQuery();
    detail_->clear();
    LCAJAS->clear();
    LKGS->clear();
    TCON_DB::COMMIT(conn_.get(), false);
    // Index 0 sends a null string, which stands for all destinations; index 3 sends
    // destinations_[2].
    const int chosen = CBALMACEN->currentIndex();
    TCAJASDAO::BOX_FOLIOS(*conn_, folioQuery_, DTPINI->date(), DTPFIN->date(),
                          chosen > 0 ? destinations_.value(chosen - 1) : QString());
    folios_->setQuery(&folioQuery_);
    // Selecting the row also makes it current, and that signal calls showFolio(0).
    if (folios_->rowCount() > 0)
        DBGFOLIOS->selectRow(0);
}

void TFCRomaneo::showFolio(int row)
{
    // Called with -1 when the grid loses its current row, for instance during a new search; the
    // detail is then emptied and no query is run.
    detail_->releaseQuery();
    if (row < 0 || row >= folios_->rowCount()) {
        detail_->clear();
        return;
    }
    const int folio = folios_->value(row, "FOLIO_ENT").toInt();
    TCAJASDAO::BOX_FOLIO_DETAIL(*conn_, detailQuery_, folio);
    detail_->setQuery(&detailQuery_);
    // The totals are asked of the database by folio, not added up from the grid, so they do not
    // depend on how many rows the model has fetched.
    const auto [boxes, kgs] = TCAJASDAO::BOX_FOLIO_TOTALS(*conn_, folio);
    LCAJAS->setText(QString::number(boxes));
    LKGS->setText(formatFloat("###,###.00", kgs));
}

int TFCRomaneo::currentFolio() const
{
    const int row = DBGFOLIOS->currentIndex().row();
    // Returns 0 when no row is current, which IMPRIMIR takes as nothing to print.
    return row >= 0 && row < folios_->rowCount() ? folios_->value(row, "FOLIO_ENT").toInt() : 0;
}

void TFCRomaneo::IMPRIMIR()
{
    const int folio = currentFolio();
    if (folio <= 0) {
        ui::info(kNoDataToPrint, this);
        return;
    }
    TDMod& dm = TDMod::current();
    TDATA_GEN datos;
    datos.FOL = folio;
    datos.NOM_CIA = TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "NOM_SYS", true);
    datos.PARAMS_S = &dm.PARAMS;
    // The report has a separate connection, so its reads do not touch the transaction the grids
    // are using. The pointer in datos is borrowed: printing must live until the report returns,
    // and is committed only after that.
    std::unique_ptr<TCON_DB> printing = dm.newConnection();
    datos.CONN = printing.get();
    // The box picks the ticket or the page format; both get the same data.
    const QString answer =
        TLOAD_REPORT().CHOOSE_SIMPLE_REPORT(CHBTICKET->isChecked() ? "TFqrtraspasoTICKET" : "TFQRTRASPASO2", 0, datos);
    TCON_DB::COMMIT(printing.get(), true);
    // An empty answer and "OK" both count as success and stay silent; other text is shown to the
    // user as it came.
    if (!answer.isEmpty() && answer != "OK")
        ui::info(answer, this);
}
