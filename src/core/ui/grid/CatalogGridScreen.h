#pragma once
#include "core/ui/Tfwingen2.h"
#include <QHash>
#include <functional>
#include <memory>

class DbNavigator;
class EditGridModel;
class QHBoxLayout;
class QPushButton;
class QTableView;
class QVBoxLayout;
class TCON_DB;
struct EditGridColumn;
struct EditGridSource;

// A screen over one catalog table: a navigator and its buttons over an editable grid, on the
// screen's own connection. Each post and delete is committed at once and a refused one stays in
// edit with its message; closing posts a pending edit and commits. A subclass adds its hooks and
// buttons, then calls openRows().
class CatalogGridScreen : public Tfwingen2 {
    Q_OBJECT
public:
    ~CatalogGridScreen() override;

    EditGridModel* rows() const { return rows_; }
    DbNavigator* navigator() const { return nav_; }
    QTableView* grid() const { return grid_; }
    // A button of the bar beside the navigator, by caption; null when there is none.
    QPushButton* button(const QString& caption) const;
    // Room for every column of the grid (the main window bounds it to its area).
    QSize sizeHint() const override;

protected:
    CatalogGridScreen(const QString& caption, const EditGridSource& source, const QList<EditGridColumn>& columns,
                      int navigatorButtons, QWidget* parent);

    TCON_DB& connection() const { return *conn_; }
    // The layout holding the grid, where a subclass may put its own pages in its place.
    QVBoxLayout* body() const { return body_; }
    QPushButton* addButton(const QString& caption, std::function<void()> action);
    // F1 while the grid has the focus runs action, as its button does.
    void setF1(std::function<void()> action) { f1_ = std::move(action); }
    // Every posted row belongs to the logged-in company (column CIA), whatever was typed; runs
    // after the beforePost hook set so far.
    void stampCompany();
    // Opens the rows, with the parameter VCIA bound to the logged-in company.
    void openRows();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TCON_DB> conn_;
    EditGridModel* rows_;
    DbNavigator* nav_;
    QTableView* grid_;
    QHBoxLayout* bar_;
    QVBoxLayout* body_;
    std::function<void()> f1_;
};

// Columns of a grid showing the fields under the captions of the grid's caption table (field to
// caption); a field the table leaves out shows under its own name.
QList<EditGridColumn> plainColumns(const QStringList& fields, const QHash<QString, QString>& captions);
