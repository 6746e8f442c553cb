#pragma once
#include "core/base/RowTypes.h"
#include <QDialog>
#include <optional>

class QPushButton;
class QTableView;
class TGridModel;

// The presentations picker: one row per presentation (CB, NOMBRE, UNIDAD); "SELECCIONAR", Enter
// or a double click picks the current row and closes; closing otherwise picks nothing.
class TFPRODUCTOS : public QDialog {
    Q_OBJECT
public:
    explicit TFPRODUCTOS(const TListMapString& presentations, QWidget* parent = nullptr);
    const std::optional<TMapString>& selected() const { return selected_; }

    QTableView* DBG;
    QPushButton* BBSELECCIONAR;
    TGridModel* rows() const { return model_; }

private:
    void pick();

    TListMapString presentations_;
    TGridModel* model_;
    std::optional<TMapString> selected_;
};
