/*
 * Shows the lines and total of one sale document in a modal viewer, which install registers with
 * TDMod. After construction, load must run before the window is shown: it opens the query and
 * lends it to the grid by pointer. That loan sets the order of shutdown, which is grid first, then
 * query, then connection. Moving between lines decides whether the label button is visible.
 */
#include "core/ui/TFDETFAC.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/data/DocumentLines.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFDETFAC::TFDETFAC(const QString& serie, int folio, int doc, QWidget* parent)
        : QDialog(parent), VSERIE(serie), VFOL(folio), DOC(doc)
{
    setWindowTitle("DETALLE DE LA FACTURA O TICKET");
    VCONN = TDMod::current().newConnection();
    auto* layout = new QVBoxLayout(this);
    TITULO = new QLabel;
    QFont big = TITULO->font();
    big.setBold(true);
    TITULO->setFont(big);
    layout->addWidget(TITULO);
    GRID = new TGridModel(this);
    GRID->setColumns({{"CB", "CODIGO DE BARRAS", 0, {}},
                      {"PRODUCTO", "CLAVE PRODUCTO", 0, {}},
                      {"NOMBRE", "DESCRIPCION", 0, {}},
                      {"DESC_UNI", "UNIDAD", 0, {}},
                      {"N_CAJAS", "NUM. CAJAS", 0, {}},
                      {"CANTIDAD", "CANTIDAD VENDIDA", 0, {}},
                      {"PRECIO", "PRECIO UNITARIO", 0, "###,###.0"},
                      {"TOTAL", "IMPORTE", 0, "###,###.0"}});
    DBG = new QTableView;
    DBG->setModel(GRID);
    DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG->setSelectionMode(QAbstractItemView::SingleSelection);
    DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG->verticalHeader()->hide();
    // Column 2 is the description, widened to about 40 average characters.
    DBG->setColumnWidth(2, DBG->fontMetrics().averageCharWidth() * 40);
    layout->addWidget(DBG, 1);
    auto* bottom = new QHBoxLayout;
    BETIQUETA = new QPushButton("Imprimir Etiqueta");
    BETIQUETA->hide();
    bottom->addWidget(BETIQUETA);
    bottom->addStretch();
    bottom->addWidget(new QLabel("TOTAL"));
    TOTAL = new QLabel("0.00");
    bottom->addWidget(TOTAL);
    layout->addLayout(bottom);
    setFixedSize(900, 500);

    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(DBG->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { currentLineChanged(); });
    connect(BETIQUETA, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { printLabel(); }); });
}

TFDETFAC::~TFDETFAC()
{
    // The grid is a child of the dialog and outlives the lines_ member, which is destroyed first,
    // so it must let go of the query here. This also covers a viewer destroyed without passing
    // through done.
    GRID->releaseQuery();
    if (VCONN && VCONN->DB_) {
        try {
            TCON_DB::CLOSE_CONN(VCONN.get());
        } catch (...) {  // the window goes away whatever the server answers
        }
    }
}

// Only DOC 1 is titled as an invoice; other values read as a ticket.
void TFDETFAC::load(int TF)
{
    const int cia = TDMod::current().CIA;
    DocumentLines::open(lines_, *VCONN, cia, VSERIE, VFOL, DOC, TF);
    GRID->setQuery(&lines_);
    TOTAL->setText(formatFloat("###,###.00", DocumentLines::total(*VCONN, cia, VSERIE, VFOL, DOC, TF)));
    TITULO->setText((DOC == 1 ? "FACTURA No. " : "TICKET No. ") + QString::number(VFOL));
    if (GRID->rowCount() > 0)
        DBG->setCurrentIndex(GRID->index(0, 0));
    // Called directly as well, because a document without lines changes no current row and the
    // button would not be updated.
    currentLineChanged();
}

void TFDETFAC::currentLineChanged()
{
    const int row = DBG->currentIndex().row();
    // The row test comes first so that, with no current line (-1), the grid is not asked for a
    // value.
    BETIQUETA->setVisible(row >= 0 && !GRID->value(row, "DESC_DET").trimmed().isEmpty());
}

void TFDETFAC::printLabel()
{
    const int row = DBG->currentIndex().row();
    if (row < 0)
        return;
    TDMod& dm = TDMod::current();
    TDATA_GEN datos;
    datos.VCIA = qint16(dm.CIA);
    datos.TIPO_DOC = qint16(DOC);
    datos.SERIE = VSERIE;
    datos.FOL = VFOL;
    // The report borrows the connection and the parameter list by pointer; they still belong to
    // the viewer and to the data module.
    datos.CONN = VCONN.get();
    datos.PARAMS_S = &dm.PARAMS;
    datos.CTRL = qint16(GRID->value(row, "CTRL").toInt());
    datos.PRODUCTO = GRID->value(row, "NPRODUCTO");
    TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRETI", 0, datos);
}

// QDialog passes through here on accept, reject and close. A failure while closing the connection
// is kept inside guarded, so the dialog still finishes.
void TFDETFAC::done(int r)
{
    GRID->releaseQuery();
    lines_.close();
    ui::guarded(this, [this] {
        if (VCONN->DB_)
            TCON_DB::CLOSE_CONN(VCONN.get());
    });
    QDialog::done(r);
}

void TFDETFAC::install()
{
    TDMod::setDetailViewer([](const QString& serie, int folio, int doc, int lineKind) {
        TFDETFAC viewer(serie, folio, doc);
        viewer.load(lineKind);
        viewer.exec();
    });
}
