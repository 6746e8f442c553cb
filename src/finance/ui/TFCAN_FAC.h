#pragma once
#include "core/ui/Tfwingen2.h"
#include "finance/rules/InvoiceCancellation.h"
#include "platform/db/Query.h"
#include <memory>

class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// Cancels an open invoice in the books (InvoiceCancellation): the list of open invoices, their
// lines on a double click, and the cancellation of the current one after a question.
class TFCAN_FAC : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCAN_FAC(QWidget* parent = nullptr);
    ~TFCAN_FAC() override;
    QSize sizeHint() const override { return {1000, 560}; }

    void FormCreate();
    void DBGrid5DblClick();
    void BitBtn1Click();

    QTableView* DBGrid5;
    TGridModel* IBQDIAS;
    QPushButton* BitBtn1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<InvoiceCancellation> cancellation_;
    db::Query rows_;
};
