#include "core/ui/TFRELACION.h"
#include "core/base/TCON_DB.h"
#include "core/data/TRELACIONDAO.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/grid/CatalogGridScreen.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "platform/ui/UiMessages.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QStringList kRelacion = {"PRODUCTO_OLD", "FAC_CONV", "CB", "NOMBRE", "PRODUCTO_NEW"};
const QStringList kVentas = {"PRODUCTO", "NOMBRE", "CB", "PROD_NEW", "FC"};
const QStringList kPares = {"PRODUCTO_T1", "CB_T1", "FC_T1", "NOMBRE_T1", "PRODUCTO_T2", "CB_T2", "FC_T2", "NOMRE_T2"};
// The captions of the screen's grids.
const QHash<QString, QString> kCaptions{
    {"PRODUCTO_OLD", "CLAVE ANTERIOR"},     {"FAC_CONV", "FACTOR DE CONVERSION"}, {"CB", "CODIGO DE BARRAS"},
    {"NOMBRE", "NOMBRE DEL PRODUCTO"},      {"PRODUCTO_NEW", "CLAVE NUEVA"},      {"PRODUCTO", "CLAVE PRODUCTO"},
    {"PROD_NEW", "CLAVE NUEVA"},            {"FC", "FACTOR DE CONVERSION"},       {"NOM_MATERIAL", "NOMBRE DEL PRODUCTO"},
    {"FACTOR_CONV", "FACTOR DE CONVERSION"}, {"P_V_MOST", "PRECIO MOSTRADOR"},    {"PRODUCTO_T1", "CLAVE 1"},
    {"CB_T1", "CODIGO DE BARRAS 1"},        {"FC_T1", "FACTOR 1"},                {"NOMBRE_T1", "NOMBRE 1"},
    {"PRODUCTO_T2", "CLAVE 2"},             {"CB_T2", "CODIGO DE BARRAS 2"},      {"FC_T2", "FACTOR 2"},
    {"NOMRE_T2", "NOMBRE 2"}};

// Old products already related are painted light green, unless selected.
class RelatedRows : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto* rows = static_cast<const EditGridModel*>(index.model());
        if (!rows->valueAt(index.row(), "PRODUCTO_NEW").toString().trimmed().isEmpty())
            option->backgroundBrush = QColor(224, 244, 221);
    }
};

QList<EditGridColumn> columnsOf(const QStringList& fields, const QStringList& editable)
{
    QList<EditGridColumn> columns = plainColumns(fields, kCaptions);
    for (EditGridColumn& c : columns)
        c.readOnly = !editable.contains(c.field);
    return columns;
}

// A grid over rows that follows their current row and moves it.
QTableView* gridOver(EditGridModel* rows, QWidget* owner)
{
    auto* grid = new QTableView;
    grid->setModel(rows);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    QObject::connect(rows, &EditGridModel::currentRowChanged, grid, [grid, rows](int row) {
        if (row < 0 || grid->currentIndex().row() == row)
            return;
        // A list of several chosen rows keeps its choice.
        const auto command = grid->selectionMode() == QAbstractItemView::ExtendedSelection
                                 ? QItemSelectionModel::NoUpdate
                                 : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        grid->selectionModel()->setCurrentIndex(rows->index(row, qMax(0, grid->currentIndex().column())), command);
    });
    QObject::connect(
        grid->selectionModel(), &QItemSelectionModel::currentRowChanged, owner,
        [owner, rows](const QModelIndex& i) { ui::guarded(owner, [&] { rows->setCurrentRow(i.row()); }); });
    QObject::connect(rows, &EditGridModel::errorRaised, owner, [owner](const QString& m) { ui::error(m, owner); });
    return grid;
}

}  // namespace

TFRELACION::TFRELACION(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("RELACION");
    conn_ = TDMod::current().newConnection();
    paresConn_ = TDMod::current().newConnection();
    keptPares_ = std::make_unique<KeptWork>(*paresConn_, [this] { setPendingPares(false); });
    auto* layout = new QVBoxLayout(this);
    PAGES = new QTabWidget;
    layout->addWidget(PAGES);
    buildRelacionPage();
    buildVentasPage();
    buildParesPage();
    sortBy(ventas_, "TPROD_VENTA", ventasSort_);
    sortBy(relacion_, "T_RELACION", relacionSort_);
    resize(1000, 680);
}

TFRELACION::~TFRELACION() = default;

void TFRELACION::buildRelacionPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    relacion_ = new EditGridModel(this);
    relacion_->setConnection(conn_.get());
    relacion_->setPageSize(500);  // an earlier catalog may be long
    relacion_->setColumns(columnsOf(kRelacion, {"PRODUCTO_NEW"}));
    GRELACION = gridOver(relacion_, this);
    GRELACION->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GRELACION->setItemDelegate(new RelatedRows(GRELACION));
    connect(GRELACION->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        ui::guarded(this, [&] { sortBy(relacion_, "T_RELACION", kRelacion.value(section)); });
    });
    connect(relacion_, &EditGridModel::currentRowChanged, this, [this](int row) {
        if (VERIFICAR->isChecked() && row >= 0)
            ui::guarded(this, [&] { loadProduct(relacion_->text("PRODUCTO_NEW")); });
    });
    layout->addWidget(GRELACION, 0, 0, 3, 1);

    auto* middle = new QVBoxLayout;
    BBUSCAR = new QPushButton("BUSCAR");
    BRELACIONAR = new QPushButton(">>>>>>");
    BQUITAR = new QPushButton("<<<<");
    VERIFICAR = new QCheckBox("VERIFICAR");
    BSAVE = new QPushButton("SAVE");
    for (QWidget* w : std::initializer_list<QWidget*>{BBUSCAR, BRELACIONAR, BQUITAR, VERIFICAR, BSAVE})
        middle->addWidget(w);
    middle->addStretch();
    layout->addLayout(middle, 0, 1, 3, 1);

    LPRODUCTO = new QLabel;
    layout->addWidget(LPRODUCTO, 0, 2);
    presentaciones_ = new EditGridModel(this);
    presentaciones_->setConnection(conn_.get());
    presentaciones_->setSource({TRELACIONDAO::presentationsSelect(), "MATERIA", {"CB"}, {"FACTOR_CONV"}});
    presentaciones_->setColumns(columnsOf({"NOM_MATERIAL", "CB", "FACTOR_CONV", "P_V_MOST"}, {"FACTOR_CONV"}));
    GPRESENTACIONES = gridOver(presentaciones_, this);
    auto* fix = new QHBoxLayout;
    FINI = new QDateEdit(QDate::currentDate().addMonths(-1));
    FFIN = new QDateEdit(QDate::currentDate());
    for (QDateEdit* d : {FINI, FFIN}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
    }
    BCORREGIR = new QPushButton("Corregir fac conv");
    fix->addWidget(FINI);
    fix->addWidget(FFIN);
    fix->addWidget(BCORREGIR);
    auto* presentations = new QVBoxLayout;
    presentations->addWidget(GPRESENTACIONES);
    presentations->addLayout(fix);
    layout->addLayout(presentations, 1, 2);

    nuevos_ = new EditGridModel(this);
    nuevos_->setConnection(conn_.get());
    nuevos_->setSource(
        {TRELACIONDAO::relatedSelect(), "T_RELACION", {"CB", "NOMBRE", "PRODUCTO_OLD"}, {"PRODUCTO_NEW", "FAC_CONV"}});
    nuevos_->setColumns(columnsOf(kRelacion, {"PRODUCTO_NEW", "FAC_CONV"}));
    GNUEVOS = gridOver(nuevos_, this);
    auto* news = new QVBoxLayout;
    news->addWidget(new QLabel("NUEVOS"));
    news->addWidget(GNUEVOS);
    layout->addLayout(news, 2, 2);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(2, 1);

    connect(BBUSCAR, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            if (searchProduct())
                loadProduct(TDMod::current().MATERIA_SEL.MATERIAL);
        });
    });
    connect(BRELACIONAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { RELACIONAR(); }); });
    connect(BQUITAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { QUITAR(); }); });
    connect(BSAVE, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SAVE(); }); });
    connect(BCORREGIR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { CORREGIR(); }); });
    connect(VERIFICAR, &QCheckBox::toggled, this, [this] { updateQuitar(); });
    connect(nuevos_, &EditGridModel::currentRowChanged, this, [this] { updateQuitar(); });
    updateQuitar();
    PAGES->addTab(page, "T_RELACION");
}

void TFRELACION::buildVentasPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* bar = new QHBoxLayout;
    BBUSCAR_PV = new QPushButton("BUSCAR");
    BSALVAR = new QPushButton("SALVAR");
    bar->addWidget(BBUSCAR_PV);
    bar->addWidget(BSALVAR);
    bar->addStretch();
    layout->addLayout(bar);
    ventas_ = new EditGridModel(this);
    ventas_->setConnection(conn_.get());
    ventas_->setPageSize(500);
    ventas_->setColumns(columnsOf(kVentas, {"PROD_NEW", "FC"}));
    GVENTAS = gridOver(ventas_, this);
    GVENTAS->installEventFilter(this);
    connect(GVENTAS->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        ui::guarded(this, [&] { sortBy(ventas_, "TPROD_VENTA", kVentas.value(section)); });
    });
    layout->addWidget(GVENTAS, 1);
    connect(BBUSCAR_PV, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { putSearchedIntoVentas(); }); });
    connect(BSALVAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SALVAR(); }); });
    PAGES->addTab(page, "TPROD_VENTA");
}

void TFRELACION::buildParesPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    pares_ = new EditGridModel(this);
    pares_->setConnection(paresConn_.get());
    pares_->setCommitEachWrite(false);
    pares_->setSource({"SELECT * FROM RELACION_T ORDER BY PRODUCTO_T1",
                       "RELACION_T",
                       {"CB_T1", "FC_T1", "NOMBRE_T1", "PRODUCTO_T1"},
                       kPares});
    pares_->setColumns(plainColumns(kPares, kCaptions));
    auto* bar = new QHBoxLayout;
    auto* nav = new DbNavigator(pares_, DbNavigator::All, page);
    BBUSCAR_T = new QPushButton("BUSCAR");
    EDITAR = new QCheckBox("EDITAR");
    BGUARDAR_T = new QPushButton("GUARDAR");
    BCANCELAR_T = new QPushButton("CANCELAR");
    bar->addWidget(nav, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{BBUSCAR_T, EDITAR, BGUARDAR_T, BCANCELAR_T})
        bar->addWidget(w);
    layout->addLayout(bar);
    GPARES = gridOver(pares_, this);
    GPARES->installEventFilter(this);
    layout->addWidget(GPARES, 1);
    pares_->afterPost = [this](EditGridModel&) { setPendingPares(true); };
    nav->setAfterAction([this](DbNavigator::Button b) {
        if (b == DbNavigator::Delete)
            setPendingPares(true);
    });
    connect(BBUSCAR_T, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { putSearchedIntoPares(); }); });
    connect(BGUARDAR_T, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { GUARDAR_T(); }); });
    connect(BCANCELAR_T, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { CANCELAR_T(); }); });
    setPendingPares(false);
    PAGES->addTab(page, "RELACION_T");
    // The page's rows are read when it is first shown.
    connect(PAGES, &QTabWidget::currentChanged, this, [this, page](int index) {
        if (PAGES->widget(index) == page && !pares_->isActive())
            ui::guarded(this, [this] { pares_->open(); });
    });
}

void TFRELACION::sortBy(EditGridModel* rows, const QString& table, const QString& column)
{
    const QString select = TRELACIONDAO::sortedSelect(table, column);
    EditGridSource source =
        table == "T_RELACION"
            ? EditGridSource{select, table, {"CB", "FAC_CONV", "NOMBRE", "PRODUCTO_OLD"}, {"PRODUCTO_NEW"}}
            : EditGridSource{select, table, {"PRODUCTO", "NOMBRE", "CB"}, {"PROD_NEW", "FC"}};
    rows->post();
    rows->setSource(source);
    (table == "T_RELACION" ? relacionSort_ : ventasSort_) = column;
    rows->refresh();
}

void TFRELACION::loadProduct(const QString& material)
{
    material_ = material.trimmed();
    if (material_.isEmpty()) {
        presentaciones_->close();
        nuevos_->close();
        LPRODUCTO->clear();
    } else {
        presentaciones_->bindParam("VIDMAT", material_);
        presentaciones_->open();
        nuevos_->bindParam("VIDPROD", material_);
        nuevos_->open();
        LPRODUCTO->setText(material_ + " " + presentaciones_->text("NOM_PRODGRAL"));
    }
    updateQuitar();
}

void TFRELACION::updateQuitar() { BQUITAR->setEnabled(VERIFICAR->isChecked() && !nuevos_->isEmpty()); }

bool TFRELACION::searchProduct()
{
    TFindmaterial search(this);
    search.exec();
    return !TDMod::current().MATERIA_SEL.COD_BAR.isEmpty();
}

void TFRELACION::RELACIONAR()
{
    if (material_.isEmpty()) {
        ui::info("NO EXISTE PRODUCTO A RELACIONAR", this);
        return;
    }
    QList<TRELACIONDAO::OldProduct> chosen;
    for (const QModelIndex& index : GRELACION->selectionModel()->selectedRows()) {
        const int r = index.row();
        chosen.append({relacion_->valueAt(r, "PRODUCTO_OLD").toString(), relacion_->valueAt(r, "FAC_CONV").toDouble(),
                       relacion_->valueAt(r, "CB").toString(), relacion_->valueAt(r, "NOMBRE").toString()});
    }
    const QString material = material_;  // reading the list again may move its current row
    relacion_->post();
    inTransaction(*conn_, false, [&] { TRELACIONDAO::UPDATE_CVE_PROD(*conn_, chosen, material); });
    relacion_->refresh();
    loadProduct(material);
}

void TFRELACION::QUITAR()
{
    if (nuevos_->currentRow() < 0)
        return;
    const QString cb = nuevos_->text("CB");
    const QString material = material_;
    inTransaction(*conn_, false, [&] { TRELACIONDAO::DEL_RELACION(*conn_, cb); });
    sortBy(relacion_, "T_RELACION", relacionSort_);
    loadProduct(material);
}

void TFRELACION::SAVE()
{
    relacion_->post();
    TCON_DB::COMMIT(conn_.get(), false);
    sortBy(relacion_, "T_RELACION", relacionSort_);
}

void TFRELACION::CORREGIR()
{
    if (presentaciones_->currentRow() < 0)
        return;
    presentaciones_->post();
    const QString cb = presentaciones_->text("CB");
    inTransaction(*conn_, false, [&] { TINVENTARIO_DAO::FIX_HITORY_MOVALM(*conn_, cb, FINI->date(), FFIN->date()); });
    ui::info("proceso terminado", this);
}

void TFRELACION::putSearchedIntoVentas()
{
    if (ventas_->currentRow() < 0 || !searchProduct())
        return;
    const TMATERIA& picked = TDMod::current().MATERIA_SEL;
    ventas_->setValue("PROD_NEW", picked.MATERIAL.trimmed());
    ventas_->setValue("FC", picked.FAC_CONV);
    ventas_->post();
}

void TFRELACION::SALVAR()
{
    ventas_->post();
    TCON_DB::COMMIT(conn_.get(), false);
    sortBy(ventas_, "TPROD_VENTA", ventasSort_);
}

void TFRELACION::putSearchedIntoPares()
{
    if (pares_->currentRow() < 0 || (!pares_->isEditing() && !EDITAR->isChecked()) || !searchProduct())
        return;
    const TMATERIA& picked = TDMod::current().MATERIA_SEL;
    pares_->setValue("PRODUCTO_T2", picked.MATERIAL.trimmed());
    pares_->setValue("CB_T2", picked.COD_BAR.trimmed());
    pares_->setValue("FC_T2", picked.FAC_CONV);
    pares_->setValue("NOMRE_T2", picked.NOMBRE.trimmed());
    pares_->post();
}

void TFRELACION::setPendingPares(bool pending)
{
    if (!pending)
        keptPares_->end();
    else if (!BGUARDAR_T->isEnabled())
        keptPares_->begin();
    BGUARDAR_T->setEnabled(pending);
    BCANCELAR_T->setEnabled(pending);
}

void TFRELACION::GUARDAR_T()
{
    pares_->post();
    try {
        keptPares_->run([this] { TCON_DB::COMMIT(paresConn_.get(), false); });
    } catch (const WorkLost&) {
        pares_->open();  // the edits the server undid leave the grid
        throw;
    }
    setPendingPares(false);
    pares_->refresh();
}

void TFRELACION::CANCELAR_T()
{
    pares_->cancel();
    TCON_DB::ROLLBACK(paresConn_.get());
    setPendingPares(false);
    pares_->open();
}

bool TFRELACION::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
        if (watched == GVENTAS && kVentas.value(GVENTAS->currentIndex().column()) == "PROD_NEW") {
            ui::guarded(this, [this] { putSearchedIntoVentas(); });
            return true;
        }
        if (watched == GPARES) {
            ui::guarded(this, [this] { putSearchedIntoPares(); });
            return true;
        }
    }
    return Tfwingen2::eventFilter(watched, event);
}

void TFRELACION::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] {
        for (EditGridModel* rows : {relacion_, presentaciones_, nuevos_, ventas_})
            rows->post();
        pares_->post();
        TCON_DB::COMMIT(conn_.get(), true);
        if (keptPares_->lost())
            TCON_DB::ROLLBACK(paresConn_.get());  // what is left of the pairs' edits would be a part
        TCON_DB::COMMIT(paresConn_.get(), true);
    });
    Tfwingen2::closeEvent(event);
}
