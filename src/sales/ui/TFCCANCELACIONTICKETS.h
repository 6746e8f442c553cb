#pragma once
#include "platform/db/Query.h"
#include <QDate>
#include <QDialog>
#include <memory>

class QPlainTextEdit;
class QTableView;
class TCON_DB;
class TGridModel;

// "CANCELACION DE TICKETS": the cancelled invoices and tickets of a period with the notice of
// each cancellation; the selected one's reason shows below.
class TFCCANCELACIONTICKETS : public QDialog {
    Q_OBJECT
public:
    explicit TFCCANCELACIONTICKETS(QWidget* parent = nullptr);
    ~TFCCANCELACIONTICKETS() override;

    // Whole days, from the first day's midnight to the midnight after the last.
    void EXEC_CONSULTA(const QDate& FECHAINI, const QDate& FECHAFIN);

    QTableView* DBG;
    TGridModel* GRID;
    QPlainTextEdit* MEMO;

protected:
    void done(int r) override;

private:
    void showReason();
    void closeConnection();

    std::unique_ptr<TCON_DB> conn_;
    db::Query query_;
};
