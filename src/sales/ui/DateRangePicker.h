#pragma once
#include "core/ui/TGridModel.h"
#include "platform/db/Query.h"
#include <QDialog>
#include <memory>

class QDateEdit;
class QHBoxLayout;
class QPushButton;
class QTableView;
class TCON_DB;

// A picker dialog listing the rows of a date range on a connection of its own: the dates and
// "..." above a grid, a double click on the grid picks the current row. The connection is
// committed and closed when the dialog closes.
class DateRangePicker : public QDialog {
    Q_OBJECT
public:
    ~DateRangePicker() override;

    // Lists the rows of the chosen dates (the "..." button) and makes the first one current.
    void LISTAR();

    QDateEdit* DTFECINI;
    QDateEdit* DTFECFIN;
    QPushButton* BBUSCAR;
    QTableView* DBG;
    TGridModel* rows() const { return model_; }

public slots:
    void done(int r) override;

protected:
    DateRangePicker(QWidget* parent, const QList<TGridModel::Column>& columns);
    // Opens the query of the rows of the chosen dates.
    virtual void openRows(db::Query& query, TCON_DB& conn) = 0;
    virtual void pick() = 0;
    TCON_DB& connection() const { return *conn_; }
    // The row of the dates and "...", ending in a stretch, for the buttons of a picker.
    QHBoxLayout* topBar() const { return topBar_; }

private:
    void closeConnection();

    std::unique_ptr<TCON_DB> conn_;
    db::Query query_;
    TGridModel* model_;
    QHBoxLayout* topBar_;
};
