#pragma once
#include "sales/records/TPREVENTABEAN.h"
#include "sales/ui/DateRangePicker.h"
#include <optional>

// The pre-sale picker: the pre-sales of a date range, highest exit folio first, read on a
// connection of its own. Double click or Enter on the grid picks the current row and closes;
// the caller reads the pick from selected() (none when the dialog closed without one).
class TFCPREVENTA : public DateRangePicker {
    Q_OBJECT
public:
    explicit TFCPREVENTA(QWidget* parent = nullptr);

    const std::optional<TPREVENTABEAN>& selected() const { return selected_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openRows(db::Query& query, TCON_DB& conn) override;
    void pick() override;

    std::optional<TPREVENTABEAN> selected_;
};
