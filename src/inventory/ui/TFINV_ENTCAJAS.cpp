/*
 * Shows the box folios waiting to enter stock, the products of the selected one and the overall
 * boxes and kilos, and posts the selected folio. The constructor loads the folios and then selects
 * the first row, which calls showFolio; that loads the detail and remembers the row in row_.
 * GUARDAR works on row_ and leaves the posting to BoxEntryPosting, with the folio's values taken
 * from the grid model. Each grid has its own query on the shared connection.
 */
#include "inventory/ui/TFINV_ENTCAJAS.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TCAJASDAO.h"
#include "inventory/rules/BoxEntryPosting.h"
#include "platform/ui/UiMessages.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace {

// The entry kinds, as found in TIPO_ING, that this screen must not post: 3 and 23 give true, and a
// blank value, read as 0, gives false.
bool transferKind(int kind) { return kind == 3 || kind == 23; }

}  // namespace

TFINV_ENTCAJAS::TFINV_ENTCAJAS(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("INVENTAREAR ENTRADA DE CAJAS");
    conn_ = TDMod::current().newConnection();

    auto* layout = new QVBoxLayout(this);
    auto* grids = new QHBoxLayout;
    layout->addLayout(grids, 1);
    auto* left = new QGroupBox("FOLIO ROMANEO");
    auto* leftLayout = new QVBoxLayout(left);
    folios_ = new TGridModel(this);
    folios_->setColumns({{"FOLIO_ENT", "FOLIO", 60, {}},
                         {"PROV", "PROVEEDOR", 50, {}},
                         {"FECHA", "FECHA DE ENTRADA", 90, {}},
                         {"CAJAS", "NUM. CAJAS", 50, {}},
                         {"KGS", "KILOS", 70, "###,###.00"},
                         {"DESCRIPCION", "TIPO ING.", 120, {}}});
    DBGFOLIOS = new QTableView;
    TGridModel::setUp(DBGFOLIOS, folios_, false);
    leftLayout->addWidget(DBGFOLIOS);
    grids->addWidget(left, 1);
    auto* right = new QGroupBox("DETALLE ROMANEO");
    auto* rightLayout = new QVBoxLayout(right);
    detail_ = new TGridModel(this);
    detail_->setColumns({{"ID_MATERIAL", "PRODUCTO", 70, {}},
                         {"NOMBRE", "NOMBRE DEL PRODUCTO", 200, {}},
                         {"CAJAS", "NUM. CAJAS", 50, {}},
                         {"KGS", "KILOS", 70, "###,###.00"}});
    DBGDETALLE = new QTableView;
    TGridModel::setUp(DBGDETALLE, detail_, false);
    rightLayout->addWidget(DBGDETALLE);
    grids->addWidget(right, 1);

    auto* bottom = new QHBoxLayout;
    layout->addLayout(bottom);
    QFont big = font();
    big.setPointSize(16);
    big.setBold(true);
    LCAJAS = new QLabel;
    LKGS = new QLabel;
    for (QLabel* l : {LCAJAS, LKGS})
        l->setFont(big);
    bottom->addWidget(new QLabel("CAJAS"));
    bottom->addWidget(LCAJAS);
    bottom->addWidget(new QLabel("KGS"));
    bottom->addWidget(LKGS);
    bottom->addStretch();
    BGUARDAR = new QPushButton("GUARDAR");
    bottom->addWidget(BGUARDAR);

    TCAJASDAO::WAITING_FOLIOS(*conn_, folioQuery_);
    folios_->setQuery(&folioQuery_);
    // The totals come from their own call and cover the waiting folios together, not the selected
    // one: first is the box count, second the kilos.
    const QPair<int, double> totals = TCAJASDAO::WAITING_TOTALS(*conn_);
    LCAJAS->setText(QString::number(totals.first));
    LKGS->setText(formatFloat("###,###.00", totals.second));

    connect(DBGFOLIOS->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { showFolio(i.row()); }); });
    connect(BGUARDAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { GUARDAR(); }); });
    // Done after the connection above is made, so that selecting the row already loads its detail;
    // earlier, the change would go unheard.
    if (folios_->rowCount() > 0)
        DBGFOLIOS->selectRow(0);
}

TFINV_ENTCAJAS::~TFINV_ENTCAJAS()
{
    // The models outlive the query members, as children of the widget, so both let go of their
    // queries before the connection closes.
    folios_->releaseQuery();
    detail_->releaseQuery();
    if (conn_ && conn_->DB_)
        TCON_DB::CLOSE_CONN(conn_.get());
}

void TFINV_ENTCAJAS::showFolio(int row)
{
    detail_->releaseQuery();
    // Stored before the range test, so an invalid row is remembered too and GUARDAR then does
    // nothing instead of posting the folio chosen before.
    row_ = row;
    if (row < 0 || row >= folios_->rowCount()) {
        detail_->clear();
        return;
    }
    TCAJASDAO::WAITING_DETAIL(*conn_, detailQuery_, folios_->value(row, "FOLIO_ENT").toInt());
    detail_->setQuery(&detailQuery_);
    // Transfer folios are posted by their own screens; once one is chosen, nothing posts here.
    if (transferKind(folios_->value(row, "TIPO_ING").toInt()))
        BGUARDAR->setEnabled(false);
}

void TFINV_ENTCAJAS::GUARDAR()
{
    // row_ starts at -1, so with no waiting folios the button has no effect.
    if (row_ < 0 || row_ >= folios_->rowCount())
        return;
    // The kind, folio and both CAM values are read while folios_ still has its query; they must
    // stay ahead of the releaseQuery call below.
    const int kind = folios_->value(row_, "TIPO_ING").toInt();
    const QString message =
        BoxEntryPosting::SAVE_ENT_ROM(TDMod::current(), folios_->value(row_, "FOLIO_ENT").toInt(), kind,
                                      folios_->value(row_, "CAM_OR"), folios_->value(row_, "CAM_DEST"));
    folios_->releaseQuery();
    detail_->releaseQuery();
    TCON_DB::COMMIT(conn_.get(), false);
    // showFolio tests the row against the model's present row count, so a row that no longer
    // exists just empties the detail.
    showFolio(row_);
    // An empty message means there is nothing to report. The error is shown last, once the queries
    // are released and the commit is done, so no open result waits behind the dialog.
    if (!message.isEmpty())
        ui::error(message, this);
}
