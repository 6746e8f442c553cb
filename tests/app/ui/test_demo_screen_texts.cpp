#include "DemoSession.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>

namespace {

// Grid titles that are the name of a column of the grid's rows, kept because they are the
// screen's own titles: (screen class, title, which grid).
struct GivenTitle {
    const char* screen;
    const char* title;
    const char* grid;
};
const GivenTitle kGivenTitles[] = {
    {"TFMOV_DIR", "UNIDADES_SYS", "the count lines' system units"},
    {"TFVENTADIRECTA", "PRODUCTO", "the sale lines' product name"},
    {"TFVENTADIR_MOD_PRE", "PRODUCTO", "the sale lines' product name"},
    {"TFDEVOLUCIONVENTA", "PRODUCTO", "the sale lines' product name"},
    {"TFSAL_ALMACEN", "PRODUCTO", "the sale lines' product name"},
    {"TFRECEP_PAGO_CFDI", "PRODUCTO", "the sale lines' product name"},
    {"TFPREVENTA", "PRODUCTO", "the sale lines' product name"},
    {"TFVCONSIGNACION", "PRODUCTO", "the sale lines' product name"},
    {"TFPAGOS_CFDI_2", "PRODUCTO", "the sale lines' product name"},
    {"TFNOTA_CREDITO_CFDI", "PRODUCTO", "the sale lines' product name"},
    {"TFNOTA_CARGO_CFDI", "PRODUCTO", "the sale lines' product name"},
    {"TFANTICIPOS_CFDI", "PRODUCTO", "the sale lines' product name"},
    {"TFTRASLADOS", "PRODUCTO", "the sale lines' product name"},
    {"TFDEVOL", "PRODUCTO", "the returned lines' product name"},
    {"TFSALVEN", "PRODUCTO", "the exit lines' product name"},
    {"TFCSAL_ALM", "PRODUCTO", "the exit lines' product name"},
    {"TFCCUENTAS", "CLIENTE", "the customers with balances"},
    {"TFCRECEP_PAGO", "CLIENTE", "the received payments"},
    {"TFTICKETSTOFAC", "CLIENTE", "the tickets to invoice"},
    {"TFFAC_TICKETS", "CLIENTE", "the tickets to invoice"},
    {"TFDEV_CONSIG", "IMPORTE", "the consignment's returned amount"},
    {"TFCRutasReport", "TOTAL", "the routes' totals"},
    {"TFCTAS_GASTOS", "ID_CTA", "the ledger and sub-account keys"},
    {"TFCTAS_GASTOS2", "ID_CTA", "the ledger and sub-account keys"},
    {"TFCAP_FAC", "PRECIO_SI", "the invoice lines' price before discount"},
    {"TFINVENTARIO_COSTO", "EXISTENCIA", "the layer valuation's header row"},
    {"TFADENDA", "NUM_POS", "the addenda lines' header row"},
    {"TFADENDA", "NUM_OC", "the addenda lines' header row"},
};

// Columns a screen adds from the parameters of its "..._FIELDS" module show the parameter's key
// as their title.
QStringList settingNamedColumns(const DemoSession& demo)
{
    return readCommitted(demo.database(), "SELECT LIST(TRIM(ID_PARAM), '|') FROM PARAMS_SYSTEM WHERE MODULO LIKE "
                                          "'%\\_FIELDS' ESCAPE '\\'")
        .toString()
        .split('|', Qt::SkipEmptyParts);
}

bool given(const QString& screen, const QString& title)
{
    for (const GivenTitle& g : kGivenTitles)
        if ((screen.compare(g.screen, Qt::CaseInsensitive) == 0 || QLatin1String(g.screen) == "*")
            && title == QLatin1String(g.title))
            return true;
    return false;
}

// The names of the columns a grid's rows come from, as far as the model knows them.
QSet<QString> columnNames(const QAbstractItemModel* model)
{
    QSet<QString> names;
    if (auto* grid = qobject_cast<const TGridModel*>(model)) {
        for (const TGridModel::Column& c : grid->columns())
            names << c.field.toUpper();
        if (grid->rowCount() > 0)
            for (const QString& key : grid->row(0).keys())
                names << key.toUpper();
    } else if (auto* edit = qobject_cast<const EditGridModel*>(model)) {
        for (const EditGridColumn& c : edit->columns())
            names << c.field.toUpper() << c.lookupKeyField.toUpper();
        for (const QString& f : edit->fields())
            names << f.toUpper();
    }
    names.remove(QString());
    return names;
}

// Titles of the window's grids that read as a raw column name: the name of a column of the
// grid's rows or, where the model does not say, a name joined by underscores.
QStringList rawTitles(const QString& screen, QWidget* window, const QStringList& settingNamed)
{
    static const QRegularExpression joined("^[A-Z0-9]+(_[A-Z0-9]+)+$");
    QStringList raw;
    for (QTableView* view : window->findChildren<QTableView*>()) {
        const QAbstractItemModel* model = view->model();
        if (!model)
            continue;
        const QSet<QString> names = columnNames(model);
        for (int i = 0; i < model->columnCount(); ++i) {
            if (view->isColumnHidden(i))
                continue;
            const QString title = model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
            if (title.isEmpty() || given(screen, title) || settingNamed.contains(title))
                continue;
            if (names.contains(title.toUpper()) || joined.match(title).hasMatch())
                raw << view->objectName() + ":" + title;
        }
    }
    return raw;
}

// Date boxes whose display is neither "dd/MM/yyyy" nor "dd/MM/yyyy HH:mm" (time boxes aside).
QStringList wrongDateBoxes(QWidget* window)
{
    QStringList wrong;
    for (QDateTimeEdit* box : window->findChildren<QDateTimeEdit*>()) {
        if (!(box->displayedSections() & QDateTimeEdit::DateSections_Mask))
            continue;
        const QString format = box->displayFormat();
        if (format != "dd/MM/yyyy" && format != "dd/MM/yyyy HH:mm")
            wrong << box->objectName() + ":" + format;
    }
    return wrong;
}

// Titles of the window's shown grids that their column cuts: drawn in a narrower space than
// their text takes, in bold as the grid shows it when a selected row crosses the column, beside
// the sort arrow where it shows one. A grid whose hidden columns still take room, drawn blank,
// is named too.
QStringList cutTitles(QWidget* window)
{
    QStringList cut;
    for (QTableView* view : window->findChildren<QTableView*>()) {
        const QHeaderView* header = view->horizontalHeader();
        if (!view->isVisible() || !header->isVisible() || !view->model())
            continue;
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        int shown = 0;
        for (int i = 0; i < header->count(); ++i) {
            const QString title = view->model()->headerData(i, Qt::Horizontal).toString();
            shown += header->isSectionHidden(i) ? 0 : header->sectionSize(i);
            if (header->isSectionHidden(i) || title.isEmpty())
                continue;
            QFont font = header->font();
            font.setBold(header->highlightSections());
            int room = header->sectionSize(i) - 2 * margin;
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i)
                room -= header->height() / 2 + 2 * margin;
            if (QFontMetrics(font).size(0, title).width() > room)
                cut << view->objectName() + ":" + title;
        }
        if (header->length() != shown)
            cut << view->objectName() + ": columnas ocultas en blanco";
    }
    return cut;
}

// The cut titles of the window's grids on every page of its tabs.
QStringList cutTitlesOnEveryPage(QWidget* window)
{
    QStringList cut = cutTitles(window);
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
        if (!tabs->isVisible())
            continue;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            closingModals([&] { tabs->setCurrentIndex(i); });
            cut << cutTitles(tabs);
        }
        closingModals([&] { tabs->setCurrentIndex(shown); });
    }
    cut.removeDuplicates();
    return cut;
}

}  // namespace

// Every registered screen opens on the demo at 1024×768 with its grids titled in words and
// every grid title whole, its dates shown day first and its window caption whole.
TEST(DemoScreenTexts, EveryScreenTitlesItsGridsInWordsAndShowsDatesDayFirst)
{
    DemoSession demo;
    const QStringList settingNamed = settingNamedColumns(demo);
    QStringList found;
    for (const QString& name : TFormRegistry::names()) {
        closingModals([&] {
            try {
                demo.main->LLAMAR_FORM(name);
            } catch (const std::exception&) {
            }
        });
        QMdiSubWindow* window = demo.main->openWindow(name);
        if (!window)
            continue;
        for (const QString& raw : rawTitles(name, window->widget(), settingNamed))
            found << name + " título " + raw;
        for (const QString& cut : cutTitlesOnEveryPage(window->widget()))
            found << name + " título cortado " + cut;
        for (const QString& wrong : wrongDateBoxes(window->widget()))
            found << name + " fecha " + wrong;
        if (!window->isMaximized() && TFMAIN::titleWidth(window) > window->width())
            found << name + " título de ventana cortado: " + window->windowTitle();
        closingModals([&] { window->close(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(found, QStringList()) << found.join('\n').toStdString();
}

namespace {

// The top menus the menu bar cannot show (they go behind its "»" button).
QStringList menusOffTheBar(TFMAIN& main)
{
    QMenuBar* bar = main.menuBar();
    QStringList off;
    for (QAction* action : bar->actions()) {
        if (!action->isVisible())
            continue;
        const QRect place = bar->actionGeometry(action);
        if (place.isEmpty() || !bar->rect().contains(place))
            off << action->text();
    }
    return off;
}

}  // namespace

// At 1024×768 every top menu shows on the menu bar, with a maximized sale screen open too, and
// the status bar's four panels fit with the user's panel whole.
TEST(DemoScreenTexts, EveryTopMenuAndEveryStatusPanelFitTheScreen)
{
    DemoSession demo;
    QCoreApplication::processEvents();
    EXPECT_EQ(menusOffTheBar(*demo.main), QStringList());

    demo.main->LLAMAR_FORM("TFVENTADIRECTA");
    QMdiSubWindow* sale = demo.main->openWindow("TFVENTADIRECTA");
    ASSERT_NE(sale, nullptr);
    ASSERT_TRUE(sale->isMaximized());
    QCoreApplication::processEvents();
    EXPECT_EQ(menusOffTheBar(*demo.main), QStringList());

    QLabel* user = demo.main->SBMAIN[1];
    EXPECT_EQ(user->text(), "ADMIN - ADMINISTRADOR DEL SISTEMA");
    EXPECT_GE(user->contentsRect().width(), user->fontMetrics().horizontalAdvance(user->text()));
    for (QLabel* panel : demo.main->SBMAIN) {
        const QRect place(panel->mapTo(demo.main.get(), QPoint(0, 0)), panel->size());
        EXPECT_TRUE(demo.main->rect().contains(place)) << panel->text().toStdString();
        EXPECT_GT(panel->width(), 0);
    }
    closingModals([&] { sale->close(); });
}
