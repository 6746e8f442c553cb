/*
 * Lists warehouse movements by date range, kind, product and warehouse, and prints or exports
 * them. filtros turns the controls into a StockMovementQuery, and the list, the totals and the
 * printouts all start from it, so a new filter belongs there. ACEPTAR fills the grid and the
 * totals, while a click on a column header goes through sortBy to run and reads the rows again in
 * another order. The grid model and run share query_, which the model must release before it is
 * opened again.
 */
#include "inventory/ui/TFmov_gen.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "inventory/data/TMOV_ALMDAO.h"
#include "inventory/print/TQRMOV_GEN2.h"
#include "platform/report/Report.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kEntrada = 14941684;
constexpr int kSalida = 14807538;

// Keeps each kind's code in the item data, under the role from which checkedCodes reads it back;
// the two have to agree on it. The list has no parent yet and gets one when the layout is set on
// the window.
QListWidget* kindList(const TListMapString& rows)
{
    auto* list = new QListWidget;
    for (const TMapString& row : rows) {
        auto* item = new QListWidgetItem(row.value("DESC_MOV").trimmed(), list);
        item->setData(Qt::UserRole, row.value("ID_DES").toInt());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    list->setMaximumHeight(110);
    return list;
}

// Gives the codes in list order, and an empty list when nothing is checked.
QList<int> checkedCodes(const QListWidget* list)
{
    QList<int> codes;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            codes << list->item(i)->data(Qt::UserRole).toInt();
    return codes;
}

// Sets every item, so clearing the "Marcar todas" box also clears the kinds that were checked by
// hand. It works one way only: changing a single item does not move that box.
void checkAll(QListWidget* list, bool on)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

TFmov_gen::TFmov_gen(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("REPORTE DE MOVIMIENTOS DEL ALMACEN");
    conn_ = TDMod::current().newConnection();
    // Both ends of the range start at the server's date, whatever the clock of the workstation
    // says.
    const QDate today = TUTILS_DB::SERVER_DATETIME(*conn_).date();
    DTPINI = new QDateEdit(today);
    DTPFIN = new QDateEdit(today);
    for (QDateEdit* d : {DTPINI, DTPFIN}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
    }
    // The first argument tells the two catalogues apart: 1 for the kinds of entry, 2 for the kinds
    // of exit.
    LBENTRADAS = kindList(TMOV_ALMDAO::GET_CAT_MOV(1, "", *conn_));
    LBSALIDAS = kindList(TMOV_ALMDAO::GET_CAT_MOV(2, "", *conn_));
    CHBTODAS_ENT = new QCheckBox("Marcar todas");
    CHBTODAS_SAL = new QCheckBox("Marcar todas");
    CHBPRODUCTO = new QCheckBox("BUSCAR PRODUCTO");
    EDPRODUCTO = new QLineEdit;
    // Gray shows that the product filter is off, as its box is at the start. It is only a colour:
    // the field still takes text, and Enter still opens the search.
    EDPRODUCTO->setStyleSheet("background: lightgray");
    CHBALMACEN = new QCheckBox("ALMACEN");
    CBALMACEN = new QComboBox;
    {
        db::Query q;
        conn_->SET_PROPERTIES(q);
        q.setSQL("SELECT CLAVE,DESCRIPCION FROM ALMACEN WHERE CIA=:VCIA ORDER BY DESCRIPCION");
        q.bind("VCIA", TDMod::current().CIA);
        q.open();
        for (; !q.eof(); q.next())
            CBALMACEN->addItem(q.field("DESCRIPCION").asString().trimmed(), q.field("CLAVE").asString().trimmed());
    }
    BACEPTAR = new QPushButton("ACEPTAR");
    movements_ = new TGridModel(this);
    movements_->setColumns({{"FECHA", "FECHA DEL MOVIMIENTO", 120, {}},
                            {"NOM_ALM", "ALMACEN", 110, {}},
                            {"MATERIAL", "CVE", 60, {}},
                            {"NOMBRE", "PRODUCTO", 200, {}},
                            {"CAN_ENT", "ENTRADA", 80, MASK},
                            {"CAN_SAL", "SALIDA", 80, MASK},
                            {"UNIDADES", "N.C.", 45, {}},
                            {"TMOV", "TIPO MOV", 120, {}},
                            {"OBSERV", "OBSERVACIONES", 120, {}},
                            {"VALE", "FOLIO", 70, {}},
                            {"MOV", "MOVIMIENTO", 80, {}}});
    // Colours a row by its STATUS: 5 gets the entry colour, 25 the exit colour, and 15 or 30 keep
    // the default. A status that is empty or not a number reads as 0 and so falls among the
    // entries.
    movements_->setColourRule([](const TMapString& row, const QString&) {
        TGridModel::Colours colours;
        const int status = row.value("STATUS").toInt();
        if (status <= 10)
            colours.back = kEntrada;
        else if (status >= 20 && status <= 29)
            colours.back = kSalida;
        return colours;
    });
    DBGrid1 = new QTableView;
    TGridModel::setUp(DBGrid1, movements_, false);
    // The view must not sort by itself: a header click is handled below by running the query again
    // in the new order.
    DBGrid1->setSortingEnabled(false);
    STENTRADAS = new QLabel;
    STSALIDAS = new QLabel;
    STDIFERENCIA = new QLabel;
    STINVINI = new QLabel("0");
    CHBEXPORTAR = new QCheckBox("Exportar");
    RBPDF = new QRadioButton("PDF");
    RBTXT = new QRadioButton("TXT");
    RBPDF->setChecked(true);
    BIMPRIMIR = new QPushButton("Imprimir");

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel("FECHA INICIAL"), 0, 0);
    filters->addWidget(DTPINI, 0, 1);
    filters->addWidget(new QLabel("FECHA FINAL"), 1, 0);
    filters->addWidget(DTPFIN, 1, 1);
    filters->addWidget(CHBPRODUCTO, 2, 0);
    filters->addWidget(EDPRODUCTO, 2, 1);
    filters->addWidget(CHBALMACEN, 3, 0);
    filters->addWidget(CBALMACEN, 3, 1);
    filters->addWidget(new QLabel("ENTRADAS AL ALMACEN"), 0, 2);
    filters->addWidget(CHBTODAS_ENT, 0, 3);
    filters->addWidget(LBENTRADAS, 1, 2, 3, 2);
    filters->addWidget(new QLabel("SALIDAS DEL ALMACEN"), 0, 4);
    filters->addWidget(CHBTODAS_SAL, 0, 5);
    filters->addWidget(LBSALIDAS, 1, 4, 3, 2);
    filters->addWidget(BACEPTAR, 3, 6);
    auto* totals = new QHBoxLayout;
    for (auto [caption, label] : {std::pair{"ENTRADAS", STENTRADAS}, std::pair{"SALIDAS", STSALIDAS},
                                  std::pair{"DIFERENCIA", STDIFERENCIA}, std::pair{"INV. INI:", STINVINI}}) {
        totals->addWidget(new QLabel(caption));
        totals->addWidget(label);
    }
    totals->addStretch();
    totals->addWidget(CHBEXPORTAR);
    totals->addWidget(RBPDF);
    totals->addWidget(RBTXT);
    totals->addWidget(BIMPRIMIR);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(totals);

    connect(CHBTODAS_ENT, &QCheckBox::toggled, this, [this](bool on) { checkAll(LBENTRADAS, on); });
    connect(CHBTODAS_SAL, &QCheckBox::toggled, this, [this](bool on) { checkAll(LBSALIDAS, on); });
    connect(CHBPRODUCTO, &QCheckBox::toggled, this, [this](bool on) {
        EDPRODUCTO->setStyleSheet(on ? "background: white" : "background: lightgray");
    });
    connect(EDPRODUCTO, &QLineEdit::returnPressed, this, [this] { ui::guarded(this, [this] { BUSCAR_PRODUCTO(); }); });
    connect(BACEPTAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { ACEPTAR(); }); });
    connect(BIMPRIMIR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { IMPRIMIR(); }); });
    // Passes on the field name and not the column number, so the columns can be moved in
    // setColumns without touching the sorting.
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        ui::guarded(this, [this, section] { sortBy(movements_->columns().value(section).field); });
    });
}

TFmov_gen::~TFmov_gen()
{
    // The model is a child of the window and is deleted after query_, a member, has gone; it lets
    // go of the query here, before the connection closes.
    movements_->releaseQuery();
    if (conn_ && conn_->DB_)
        TCON_DB::CLOSE_CONN(conn_.get());
}

// A product or warehouse enters the filter only while its box is checked; otherwise the field
// keeps its initial value, even if a product has been picked. The product comes from material_,
// the key, and not from the name shown in EDPRODUCTO.
StockMovementQuery TFmov_gen::filtros() const
{
    StockMovementQuery f;
    f.inicio = DTPINI->date();
    f.fin = DTPFIN->date();
    f.entradas = checkedCodes(LBENTRADAS);
    f.salidas = checkedCodes(LBSALIDAS);
    if (CHBPRODUCTO->isChecked())
        f.producto = material_;
    if (CHBALMACEN->isChecked())
        f.almacen = CBALMACEN->currentData().toString();
    return f;
}

void TFmov_gen::BUSCAR_PRODUCTO()
{
    TDMod& dm = TDMod::current();
    // Cleared so that closing the search without a choice leaves CVE_ALM empty; a product left by
    // an earlier search would otherwise be taken as the answer. In that case the current product
    // stays.
    dm.MATERIA_SEL = TMATERIA();
    {
        TFindmaterial search(this);
        search.exec();
    }
    if (dm.MATERIA_SEL.CVE_ALM.trimmed().isEmpty())
        return;
    setProducto(dm.MATERIA_SEL.MATERIAL.trimmed(), dm.MATERIA_SEL.NOMBRE.trimmed());
}

// Key and name are set together: the filter and the card use the key, the text is what the user
// sees. ACEPTAR also asks for the text not to be empty before it looks up the opening stock.
void TFmov_gen::setProducto(const QString& clave, const QString& nombre)
{
    material_ = clave;
    EDPRODUCTO->setText(nombre);
}

// The order matters: the model lets go of query_, the query is opened again, and then the model
// takes it back. The filters are read at this moment, so a header click also applies whatever has
// changed in the controls since ACEPTAR; the totals are not worked out again.
void TFmov_gen::run(const QString& orderBy)
{
    movements_->releaseQuery();
    filtros().open(query_, *conn_, orderBy);
    movements_->setQuery(&query_);
}

void TFmov_gen::ACEPTAR()
{
    run("FECHA");
    const StockMovementQuery f = filtros();
    // The totals come from a query of their own and not from adding up the grid. With 150 in and
    // 40 out the difference is 110, and it turns negative when the exits are greater.
    const StockMovementQuery::Totales t = f.totales(*conn_);
    STENTRADAS->setText(formatFloat(MASK, t.entradas));
    STSALIDAS->setText(formatFloat(MASK, t.salidas));
    STDIFERENCIA->setText(formatFloat(MASK, t.entradas - t.salidas));
    // An opening stock makes sense only for one product in one warehouse, so both filters must be
    // on and filled; in any other case the label shows 0. The stock is asked for with the first
    // date of the range.
    const bool conExistencia = !f.almacen.isEmpty() && !f.producto.isEmpty() && !EDPRODUCTO->text().isEmpty();
    STINVINI->setText(conExistencia ? QString::number(TEXISTENCIAS::GET_EXISTENCIAS_PARCIAL(1, f.almacen, f.producto,
                                                                                             f.inicio, *conn_))
                                    : "0");
}

// The field name becomes the order of the query, so only the names in ORDER_FIELDS are let
// through; a click on any other header does nothing.
void TFmov_gen::sortBy(const QString& field)
{
    if (StockMovementQuery::ORDER_FIELDS().contains(field))
        run(field);
}

// Tries three outcomes in turn: the text export, the sheet for a range without movements, and the
// card of one product in one warehouse. The filters are read afresh, so ACEPTAR need not have been
// pressed before.
void TFmov_gen::IMPRIMIR()
{
    TDMod& dm = TDMod::current();
    const StockMovementQuery f = filtros();
    const bool exportar = CHBEXPORTAR->isChecked();
    // The PDF and TXT buttons count only while "Exportar" is checked. The text file takes the
    // filtered movements as they are and needs no product or warehouse.
    if (exportar && RBTXT->isChecked()) {
        db::Query q;
        f.open(q, *conn_);
        TFile::EXPORT_FILE(dm.PARAMS, "CARDEX_MOV.TXT",
                           "CARDEX DE PRODUCTOS " + TUTILS_DB::SERVER_DATETIME(*conn_).date().toString("dd/MM/yyyy"),
                           q);
        return;
    }
    if (!exportar) {
        // Opened only to learn whether the filters give any row. If there is none, the TQRMOV_GEN2
        // sheet is previewed in place of the card; its flag is true only when both the product and
        // the warehouse box are checked.
        db::Query any;
        f.open(any, *conn_);
        if (any.eof()) {
            rpt::Report report;
            TQRMOV_GEN2 sheet(report);
            sheet.PRINT(material_, EDPRODUCTO->text(), CBALMACEN->currentData().toString(), f.inicio,
                        CHBPRODUCTO->isChecked() && CHBALMACEN->isChecked(), *conn_);
            rpt::preview(report);
            return;
        }
    }
    // The card is of the product shown and the warehouse in the combo, whether or not the list is
    // filtered by them.
    const QString almacen = CBALMACEN->currentData().toString();
    // The check stands after the two earlier outcomes because they can do without a product; the
    // card cannot.
    if (material_.isEmpty() || almacen.isEmpty()) {
        ui::info(kChooseProduct, this);
        return;
    }
    TDATA_GEN datos;
    datos.VCIA = 1;
    datos.ALM = almacen;
    datos.FEC_INI = f.inicio;
    datos.FEC_FIN = f.fin;
    datos.CONN = conn_.get();
    datos.PRODUCTO = material_;
    datos.PARAMS_S = &dm.PARAMS;
    // Mode 2 is the export and 0 the plain printout. The TXT case has already returned, so an
    // export that gets this far is the PDF one.
    TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRMOV_ALM3", exportar ? 2 : 0, datos);
}
