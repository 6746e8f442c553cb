#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class DbNavigator;
class EditGridModel;
class QTableView;
class TCON_DB;

// The suppliers' box barcode layouts ("CONFIGURACION CB"): one row per supplier and code
// length, edited in the grid; each saved or deleted row is committed at once.
class TFCONFIGCB : public Tfwingen2 {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {960, 420}; }
    explicit TFCONFIGCB(QWidget* parent = nullptr);
    ~TFCONFIGCB() override;

    EditGridModel* model() const { return model_; }
    DbNavigator* NAV;
    QTableView* DBGrid1;

private:
    std::unique_ptr<TCON_DB> conn_;
    EditGridModel* model_;
};
