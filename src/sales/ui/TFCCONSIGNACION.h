#pragma once
#include "sales/ui/DateRangePicker.h"

class QPushButton;

// The consignment picker ("FCVCONSIG"): the consignments of a date range on a connection of its
// own. "SELECCIONAR" or a double click copies the current one into the run's consignment and
// closes; with no consignment listed it closes and the run's consignment stays at folio -1.
// "DETALLE" shows the current consignment's document.
class TFCCONSIGNACION : public DateRangePicker {
    Q_OBJECT
public:
    explicit TFCCONSIGNACION(QWidget* parent = nullptr);

    QPushButton* BBSELECCIONAR;
    QPushButton* BBDETALLE;

private:
    void openRows(db::Query& query, TCON_DB& conn) override;
    void pick() override;
    void showDetail();
};
