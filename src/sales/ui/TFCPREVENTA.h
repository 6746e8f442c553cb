#pragma once
#include "platform/db/Query.h"
#include "sales/records/TPREVENTABEAN.h"
#include <QDialog>
#include <memory>
#include <optional>

class QDateEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// The pre-sale picker: the pre-sales of a date range, highest exit folio first, read on a
// connection of its own. Double click or Enter on the grid picks the current row and closes;
// the caller reads the pick from selected() (none when the dialog closed without one).
class TFCPREVENTA : public QDialog {
    Q_OBJECT
public:
    explicit TFCPREVENTA(QWidget* parent = nullptr);
    ~TFCPREVENTA() override;

    // Lists the pre-sales of the chosen dates (the "..." button).
    void LISTAR();
    const std::optional<TPREVENTABEAN>& selected() const { return selected_; }

    QDateEdit* DTFECINI;
    QDateEdit* DTFECFIN;
    QPushButton* BBUSCAR;
    QTableView* DBG;
    TGridModel* rows() const { return model_; }

public slots:
    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick();
    void closeConnection();

    std::unique_ptr<TCON_DB> conn_;
    db::Query query_;
    TGridModel* model_;
    std::optional<TPREVENTABEAN> selected_;
};
