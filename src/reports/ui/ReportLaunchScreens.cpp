/*
 * Builds the small windows that collect dates, filters or products and pass them to a report
 * launcher or, for the discount table, to a search shown in a grid. Button clicks run through one
 * guarded helper, which calls the window's own method; that method reads the widgets at that
 * moment and starts the report. Windows that need the database open their own connection in the
 * constructor, and commit and release it on closing. The destructor repeats that step for a window
 * that was never closed.
 */
#include "reports/ui/ReportLaunchScreens.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TGridModel.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include "reports/rules/CustomerDiscounts.h"
#include "reports/rules/PriceLabelList.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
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

QDateEdit* dateEdit(const QDate& date)
{
    auto* edit = new QDateEdit(date);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat("dd/MM/yyyy");
    return edit;
}

// Makes a button whose work runs inside ui::guarded, so the methods behind it may throw. owner is
// the context of the connection, so the click handler goes away with the window. The button has no
// parent until the caller puts it in a layout.
QPushButton* button(QWidget* owner, const QString& caption, std::function<void()> work)
{
    auto* b = new QPushButton(caption);
    QObject::connect(b, &QPushButton::clicked, owner, [owner, work] { ui::guarded(owner, work); });
    return b;
}

// Creates the three combo boxes and stores them in filters, still without items. FilterBoxes::fill
// must run after this, because it writes through those pointers.
QGroupBox* filterBox(FilterBoxes& filters)
{
    auto* box = new QGroupBox("FILTROS");
    auto* layout = new QGridLayout(box);
    filters.CB = new QComboBox;
    filters.CBCALI = new QComboBox;
    filters.CBCLA = new QComboBox;
    const QList<std::pair<QString, QComboBox*>> lists{
        {"MARCA", filters.CB}, {"CALIFICACION", filters.CBCALI}, {"CLASIFICACION", filters.CBCLA}};
    for (int i = 0; i < lists.size(); ++i) {
        layout->addWidget(new QLabel(lists[i].first), i, 0);
        lists[i].second->setMinimumWidth(240);
        layout->addWidget(lists[i].second, i, 1);
    }
    return box;
}

// Can be called repeatedly: the first call commits and destroys the connection, and later ones
// find the pointer null and return. The closing event and the destructor both rely on that.
void commitAndClose(std::unique_ptr<TCON_DB>& conn)
{
    if (!conn)
        return;
    TCON_DB::COMMIT(conn.get(), true);
    conn.reset();
}

}  // namespace

// Adds the descriptions in catalogue order, so a position in a box is also the position in its
// list. Sorting a box or inserting an extra item here would make chosen() pick the wrong entry.
void FilterBoxes::fill(TCON_DB& conn)
{
    catalogs_ = ReportFilterCatalogs::load(conn);
    for (auto [box, list] :
         {std::pair{CB, &catalogs_.brands}, {CBCALI, &catalogs_.grades}, {CBCLA, &catalogs_.classifications}}) {
        box->clear();
        for (const FilterChoice& c : *list)
            box->addItem(c.description);
        box->setCurrentIndex(0);
    }
}

// Looks each choice up by position and not by text, so two entries with the same description stay
// distinct. It needs a fill() before it, since the boxes do not exist or have no items until then.
ReportLaunch::Filters FilterBoxes::chosen() const
{
    return {ReportFilterCatalogs::choice(catalogs_.brands, CB->currentIndex()),
            ReportFilterCatalogs::choice(catalogs_.grades, CBCALI->currentIndex()),
            ReportFilterCatalogs::choice(catalogs_.classifications, CBCLA->currentIndex())};
}

// Collects the warehouse, login, parameters and company from the current TDMod at each launch, so
// a report gets the values in force at the click. The parameters are passed by address and have to
// outlive the use of the Run.
ReportLaunch::Run currentRun()
{
    TDMod& dmod = TDMod::current();
    return {dmod.ALMACEN.valm, dmod.ALMACEN.vnom, dmod.LOGIN, &dmod.PARAMS, dmod.CIA};
}

// The connection is opened before the date boxes are made because they start on the server's date,
// not the workstation's. The filters are filled near the end, once both filterBox and the
// connection are in place.
TFREPORTES_PROD::TFREPORTES_PROD(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("REPORTES DE PRODUCTOS");
    setProperty("formClass", "TFREPORTES_PROD");
    auto* layout = new QVBoxLayout(this);
    auto* kind = new QGroupBox("TIPO IMPRESION");
    auto* kindLayout = new QHBoxLayout(kind);
    RBAGRUPADO = new QRadioButton("AGRUPADO X UNIDAD");
    RBGENERAL = new QRadioButton("GENERAL");
    // The two radio buttons share a group box and so exclude each other; with this one preset, one
    // of them is checked from the start.
    RBAGRUPADO->setChecked(true);
    kindLayout->addWidget(RBAGRUPADO);
    kindLayout->addWidget(RBGENERAL);
    layout->addWidget(kind);
    conn_ = TDMod::current().newConnection();
    const QDate today = TUTILS_DB::SERVER_DATETIME(*conn_).date();
    auto* sales = new QGridLayout;
    DTPINI = dateEdit(today);
    DTPFIN = dateEdit(today);
    CHBPDF = new QCheckBox("EXPORTAR A PDF");
    CHBEXCEL = new QCheckBox("EXPORTAR A EXCEL");
    sales->addWidget(new QLabel("INICIO"), 0, 0);
    sales->addWidget(DTPINI, 1, 0);
    sales->addWidget(new QLabel("FIN"), 0, 1);
    sales->addWidget(DTPFIN, 1, 1);
    sales->addWidget(button(this, "MAS VENDIDOS", [this] { MASVENDIDOS(); }), 1, 2);
    sales->addWidget(CHBPDF, 1, 3);
    sales->addWidget(CHBEXCEL, 1, 4);
    layout->addLayout(sales);
    layout->addWidget(filterBox(filters));
    auto* stock = new QHBoxLayout;
    CHBPDF2 = new QCheckBox("EXPORTAR A PDF");
    stock->addWidget(button(this, "MAXIMOS", [this] { MAXIMOS(); }));
    stock->addWidget(button(this, "MINIMOS ADM", [this] { MINIMOS_ADM(); }));
    stock->addWidget(button(this, "MINIMOS", [this] { MINIMOS(); }));
    stock->addWidget(CHBPDF2);
    stock->addStretch();
    layout->addLayout(stock);
    layout->addStretch();
    filters.fill(*conn_);
    resize(640, 380);
}

TFREPORTES_PROD::~TFREPORTES_PROD()
{
    // COMMIT may throw, and an exception leaving a destructor would end the program, so it is
    // swallowed here. After a normal close there is nothing left to commit.
    try {
        commitAndClose(conn_);
    } catch (...) {
    }
}

// Only RBGENERAL is read: false means grouped by unit, as the other radio button is then the
// checked one. The two export boxes are turned into a single mode before the launch.
void TFREPORTES_PROD::MASVENDIDOS()
{
    ReportLaunch::bestSellers(*conn_, currentRun(), DTPINI->date(), DTPFIN->date(), RBGENERAL->isChecked(),
                              ReportLaunch::bestSellersMode(CHBPDF->isChecked(), CHBEXCEL->isChecked()));
}

// Takes its range from the same date boxes as the best sellers, although its button stands in the
// lower row.
void TFREPORTES_PROD::MAXIMOS()
{
    ReportLaunch::maximums(currentRun(), DTPINI->date(), DTPFIN->date(), filters.chosen());
}

// Reads CHBPDF2, the box beside the stock buttons; CHBPDF belongs to the best sellers.
void TFREPORTES_PROD::MINIMOS_ADM()
{
    ReportLaunch::minimumsAdm(*conn_, currentRun(), filters.chosen(), CHBPDF2->isChecked());
}

void TFREPORTES_PROD::MINIMOS() { ReportLaunch::minimumsList(*conn_, currentRun(), filters.chosen()); }

// The base class handles the event first, then the connection is committed and released. The
// release is guarded because a failing commit must not throw through Qt's event handling.
void TFREPORTES_PROD::closeEvent(QCloseEvent* event)
{
    Tfwingen2::closeEvent(event);
    ui::guarded(this, [this] { commitAndClose(conn_); });
}

// Opens its connection before filling the filters, which are read through it. The boxes must have
// been created by filterBox by then.
TFRPT_MINIMOS_LIM::TFRPT_MINIMOS_LIM(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("FRPT_MINIMOS_LIM");
    setProperty("formClass", "TFRPT_MINIMOS_LIM");
    auto* layout = new QVBoxLayout(this);
    conn_ = TDMod::current().newConnection();
    layout->addWidget(filterBox(filters));
    auto* actions = new QHBoxLayout;
    CHBPDF = new QCheckBox("EXPORTAR A PDF");
    actions->addWidget(button(this, "MINIMOS", [this] { MINIMOS(); }));
    actions->addWidget(CHBPDF);
    actions->addStretch();
    layout->addLayout(actions);
    layout->addStretch();
    filters.fill(*conn_);
    resize(480, 240);
}

TFRPT_MINIMOS_LIM::~TFRPT_MINIMOS_LIM()
{
    try {
        commitAndClose(conn_);
    } catch (...) {
    }
}

void TFRPT_MINIMOS_LIM::MINIMOS() { ReportLaunch::minimumsList(*conn_, currentRun(), filters.chosen()); }

void TFRPT_MINIMOS_LIM::closeEvent(QCloseEvent* event)
{
    Tfwingen2::closeEvent(event);
    ui::guarded(this, [this] { commitAndClose(conn_); });
}

TFListProd::TFListProd(QWidget* parent) : Tfwingen2(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* entry = new QHBoxLayout;
    entry->addWidget(new QLabel("COD BAR"));
    EDCODBAR = new QLineEdit;
    entry->addWidget(EDCODBAR);
    SBBUSCAR = button(this, "BUSCAR", [this] { BUSCAR(); });
    SBBUSCAR->setToolTip("BUSCAR CLIENTE");
    entry->addWidget(SBBUSCAR);
    BELIMINAR = button(this, "ELIMINAR", [this] { ELIMINAR(); });
    entry->addWidget(BELIMINAR);
    layout->addLayout(entry);
    LBPROD = new QListWidget;
    layout->addWidget(LBPROD, 1);
    resize(560, 420);
}

// Keeps picked_ and LBPROD in step: entry n of one is line n of the other. ELIMINAR depends on
// this, so products should be added through here and the list box should stay unsorted.
void TFListProd::addProduct(const TPRECIOS& product)
{
    picked_ << product;
    LBPROD->addItem(product.PRODUCTO + " " + product.UNIDAD + " " + product.CB);
}

void TFListProd::BUSCAR()
{
    TFindmaterial search(this);
    // A cancelled search, or a selection without CVE_ALM, leaves the list as it was.
    if (search.exec() != QDialog::Accepted || search.selected().CVE_ALM.isEmpty())
        return;
    const TMATERIA& m = search.selected();
    // The values are positional: name, price, bar code, unit. A product picked twice is listed
    // twice, as nothing compares it with the earlier ones.
    addProduct({m.NOMBRE.trimmed(), m.PRECIO1, m.COD_BAR.trimmed(), m.UNIDAD.trimmed()});
}

void TFListProd::ELIMINAR()
{
    const int row = LBPROD->currentRow();
    // currentRow is -1 when no line is current. The throw comes before either list is touched, so
    // they stay in step.
    if (row < 0 || row >= picked_.size())
        throw AppError(PriceLabelList::kNoLine);
    picked_.removeAt(row);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete LBPROD->takeItem(row);
}

TFCOMPRASXPROV::TFCOMPRASXPROV(QWidget* parent) : TFListProd(parent)
{
    setWindowTitle("FCOMPRASXPROV");
    setProperty("formClass", "TFCOMPRASXPROV");
    auto* range = new QGroupBox("RANGO DE FECHAS");
    auto* rangeLayout = new QGridLayout(range);
    DTPINI = dateEdit(QDate::currentDate());
    DTPFIN = dateEdit(QDate::currentDate());
    rangeLayout->addWidget(new QLabel("INICIO"), 0, 0);
    rangeLayout->addWidget(DTPINI, 1, 0);
    rangeLayout->addWidget(new QLabel("FIN"), 0, 1);
    rangeLayout->addWidget(DTPFIN, 1, 1);
    BPRINT = button(this, "IMPRIMIR", [this] { IMPRIMIR(); });
    rangeLayout->addWidget(BPRINT, 1, 2);
    // The base constructor has already set a QVBoxLayout, which makes this cast valid; position 0
    // puts the date range above the product entry and list. Another layout type in TFListProd
    // would break it.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, range);
}

void TFCOMPRASXPROV::IMPRIMIR()
{
    ReportLaunch::purchasesBySupplier(currentRun(), picked_, DTPINI->date(), DTPFIN->date());
}

// One window serves two reports. The report key is kept for byProduct and also decides the form
// class: "TFQRENT_MAT" gives "TFENT_MAT_X_COM", and any other key, such as "TFQRVENTAXPROD", gives
// "TFVENTASXPROD".
TFENT_MAT_X_COM::TFENT_MAT_X_COM(QWidget* parent, const QString& report, const QString& caption)
        : Tfwingen2(parent), report_(report)
{
    setWindowTitle(caption);
    setProperty("formClass", report == "TFQRENT_MAT" ? "TFENT_MAT_X_COM" : "TFVENTASXPROD");
    auto* layout = new QGridLayout(this);
    DTPINI = dateEdit(QDate::currentDate());
    DTPFIN = dateEdit(QDate::currentDate());
    layout->addWidget(new QLabel("INICIO"), 0, 0);
    layout->addWidget(DTPINI, 1, 0);
    layout->addWidget(new QLabel("FIN"), 0, 1);
    layout->addWidget(DTPFIN, 1, 1);
    CHBFILTRAR = new QCheckBox("FILTRAR MATERIAL");
    BPRODUCTO = button(this, "BUSCAR", [this] { BUSCAR_PRODUCTO(); });
    // The check box starts unchecked and toggled is sent only on a change, so the button needs its
    // disabled state set by hand.
    BPRODUCTO->setEnabled(false);
    LPRODUCTO = new QLabel;
    LPRODUCTO->setMinimumWidth(240);
    layout->addWidget(CHBFILTRAR, 2, 0);
    layout->addWidget(BPRODUCTO, 2, 1);
    layout->addWidget(LPRODUCTO, 3, 0, 1, 3);
    BBUSCAR = button(this, "BUSCAR", [this] { BUSCAR(); });
    layout->addWidget(BBUSCAR, 1, 2);
    layout->setRowStretch(4, 1);
    connect(CHBFILTRAR, &QCheckBox::toggled, BPRODUCTO, &QPushButton::setEnabled);
    resize(520, 220);
}

void TFENT_MAT_X_COM::BUSCAR_PRODUCTO()
{
    TFindmaterial search(this);
    // Set before exec so that the dialog already has the search type when it runs.
    search.TIPO_BUSQ_PROD = "xproducto";
    if (search.exec() == QDialog::Accepted && !search.selected().MATERIAL.trimmed().isEmpty())
        choose(search.selected().MATERIAL.trimmed(), search.selected().NOMBRE.trimmed());
}

// Sets the key and the visible name together, so the label shows the product that will be filtered
// on. Until the first call product_ holds no value, which differs from an empty key.
void TFENT_MAT_X_COM::choose(const QString& key, const QString& name)
{
    product_ = key;
    LPRODUCTO->setText(name);
}

// Passes the check box and the product separately: unchecking the filter does not clear product_,
// so checking it again brings the earlier choice back.
void TFENT_MAT_X_COM::BUSCAR()
{
    ReportLaunch::byProduct(report_, DTPINI->date(), DTPFIN->date(), CHBFILTRAR->isChecked(), product_);
}

TFCCLIENTEXDESC::TFCCLIENTEXDESC(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("FCCLIENTEXDESC");
    setProperty("formClass", "TFCCLIENTEXDESC");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("CLIENTE"));
    CBCLIENTE = new QComboBox;
    CBCLIENTE->setEditable(true);
    // Typed text can be searched but is not added to the customer list, which keeps only what
    // customerTexts returned.
    CBCLIENTE->setInsertPolicy(QComboBox::NoInsert);
    CBCLIENTE->setMinimumWidth(320);
    top->addWidget(CBCLIENTE);
    BBUSCAR = button(this, "BUSCAR", [this] { BUSCAR(); });
    top->addWidget(BBUSCAR);
    top->addStretch();
    layout->addLayout(top);
    GRID = new TGridModel(this);
    GRID->setColumns({{"ID_CLIENTE", "NUM. CLIENTE", 80, {}},
                      {"NOMBRE_CLI", "CLIENTE", 260, {}},
                      {"DESC_CLASIFI", "CLASIFICACION", 200, {}},
                      {"PORC_DESCUENTO", "% DESCUENTO", 110, {}}});
    DBG = new QTableView;
    TGridModel::setUp(DBG, GRID, false);
    DBG->verticalHeader()->hide();
    layout->addWidget(DBG, 1);
    resize(720, 480);
    TDMod& dmod = TDMod::current();
    conn_ = dmod.newConnection();
    // Built on the open connection, so it comes after newConnection, and the customer list comes
    // after both.
    discounts_ = std::make_unique<CustomerDiscounts>(*conn_, dmod.CIA, dmod.LOGIN);
    CBCLIENTE->addItems(discounts_->customerTexts());
    CBCLIENTE->setCurrentIndex(0);
}

TFCCLIENTEXDESC::~TFCCLIENTEXDESC()
{
    try {
        commitAndClose(conn_);
    } catch (...) {
    }
}

// Searches with the text in the box, whether typed or picked, and replaces the grid's rows with
// the result.
void TFCCLIENTEXDESC::BUSCAR() { GRID->setRows(discounts_->search(CBCLIENTE->currentText())); }

void TFCCLIENTEXDESC::closeEvent(QCloseEvent* event)
{
    Tfwingen2::closeEvent(event);
    ui::guarded(this, [this] { commitAndClose(conn_); });
}
