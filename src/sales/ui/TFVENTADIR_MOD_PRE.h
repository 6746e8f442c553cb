#pragma once
#include "core/ui/grid/EditGridModel.h"
#include "sales/ui/TFVENTADIRECTA.h"
#include <QMap>

// The direct sale whose grid lets the cashier change quantity, price and discount per line; the
// base of the pre-sale and the other screens that price their lines by hand. An edited line is
// recomputed (PriceEditableLine) and written to its own SAL_PROD row.
class TFVENTADIR_MOD_PRE : public TFVENTADIRECTA {
    Q_OBJECT
public:
    explicit TFVENTADIR_MOD_PRE(QWidget* parent = nullptr);
    void FormCreate() override;
    void BBSAVEClick() override;

    // Posts the line being edited, refreshes and goes back to it; a failure is raised as
    // "Error: ACTUALIZAR_REGISTRO:" + its text and leaves the line in edit.
    void APPLY_UPDATE();
    // The grid's post goes through APPLY_UPDATE here.
    void ACTUALIZAR_REGISTRO() override { APPLY_UPDATE(); }
    // After a change of sale kind in price mode 1: every line with a discount percentage gets
    // its amount again from the new price.
    void UPDATE_ALL_DESCUENTOS();
    // A grid column per field (read only, titled by its name) of the given width.
    void UPDATE_FIELDS(const QMap<QString, QString>& FIELDS);

protected:
    TFVENTADIR_MOD_PRE(const QString& className, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct GridColumn {
        EditGridColumn column;
        bool visible = true;
        int width = 80;
    };
    void setUpPriceGrid();
    // The columns into the grid and its view.
    void applyColumns();
    void recompute();

    QList<GridColumn> columns_;
    bool percentageEdited_ = false;  // the percentage was the column edited since the last post
};
