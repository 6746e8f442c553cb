/*
 * Puts a navigator and a table view over one EditGridModel and keeps the view's row and the
 * model's current row in step. The constructor gives the model its connection, source and columns
 * but reads nothing; a subclass then adds its hooks and buttons, and openRows binds the company
 * and loads the rows. Closing posts a pending edit before it commits, and the window stays open
 * while the model is still editing.
 */
#include "core/ui/grid/CatalogGridScreen.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

QList<EditGridColumn> plainColumns(const QStringList& fields, const QHash<QString, QString>& captions)
{
    QList<EditGridColumn> columns;
    for (const QString& field : fields)
        columns.append({field, captions.value(field, field), {}, {}, {}});
    return columns;
}

CatalogGridScreen::CatalogGridScreen(const QString& caption, const EditGridSource& source,
                                     const QList<EditGridColumn>& columns, int navigatorButtons, QWidget* parent)
        : Tfwingen2(parent)
{
    setWindowTitle(caption);
    conn_ = TDMod::current().newConnection();
    rows_ = new EditGridModel(this);
    rows_->setConnection(conn_.get());
    rows_->setSource(source);
    rows_->setColumns(columns);

    auto* layout = new QVBoxLayout(this);
    bar_ = new QHBoxLayout;
    nav_ = new DbNavigator(rows_, navigatorButtons, this);
    bar_->addWidget(nav_, 1);
    layout->addLayout(bar_);
    body_ = new QVBoxLayout;
    layout->addLayout(body_, 1);
    grid_ = new QTableView;
    grid_->setModel(rows_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();
    grid_->installEventFilter(this);
    body_->addWidget(grid_, 1);

    connect(rows_, &EditGridModel::errorRaised, this, [this](const QString& m) { ui::error(m, this); });
    // The comparison ends the echo between this connection and the next one: a view already on the
    // model's row is not set again. A row of -1 leaves the view alone, and the user's column is
    // kept, or 0 when there was none.
    connect(rows_, &EditGridModel::currentRowChanged, this, [this](int row) {
        if (row >= 0 && grid_->currentIndex().row() != row)
            grid_->setCurrentIndex(rows_->index(row, qMax(0, grid_->currentIndex().column())));
    });
    // Moving in the grid can post the row being left, and that post can throw, so the move runs
    // under ui::guarded.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { rows_->setCurrentRow(i.row()); }); });
}

CatalogGridScreen::~CatalogGridScreen() = default;

QPushButton* CatalogGridScreen::addButton(const QString& caption, std::function<void()> action)
{
    auto* b = new QPushButton(caption, this);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, action = std::move(action)] { ui::guarded(this, action); });
    bar_->addWidget(b);
    return b;
}

QPushButton* CatalogGridScreen::button(const QString& caption) const
{
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

QSize CatalogGridScreen::sizeHint() const
{
    const QSize hint = Tfwingen2::sizeHint();
    const int columns = grid_->horizontalHeader()->length() + grid_->verticalScrollBar()->sizeHint().width()
                        + 2 * grid_->frameWidth() + 40;
    return {qMax(hint.width(), columns), qMax(hint.height(), 420)};
}

void CatalogGridScreen::stampCompany()
{
    // The hook set so far is captured by value before it is replaced, so both run on each post. A
    // subclass must set its own beforePost before calling this, since a later assignment would
    // drop the stamp.
    rows_->beforePost = [before = rows_->beforePost](EditGridModel& m) {
        if (before)
            before(m);
        m.setValue("CIA", TDMod::current().CIA);
    };
}

void CatalogGridScreen::openRows()
{
    rows_->bindParam("VCIA", TDMod::current().CIA);
    rows_->open();
    grid_->resizeColumnsToContents();
}

bool CatalogGridScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the key, so the view does not see F1; with no action set the key
    // takes its normal way.
    if (watched == grid_ && f1_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        ui::guarded(this, f1_);
        return true;
    }
    return Tfwingen2::eventFilter(watched, event);
}

void CatalogGridScreen::closeEvent(QCloseEvent* event)
{
    // A refused post throws past the commit and leaves the model in edit; the test after this
    // block then ignores the close, so the typed row is not lost.
    ui::guarded(this, [this] {
        if (conn_->DB_) {
            rows_->post();
            TCON_DB::COMMIT(conn_.get(), true);
        }
    });
    if (rows_->isEditing()) {
        event->ignore();
        return;
    }
    Tfwingen2::closeEvent(event);
}
