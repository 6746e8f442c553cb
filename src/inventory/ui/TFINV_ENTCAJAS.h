#pragma once
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <memory>

class QLabel;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// The box folios waiting to be posted to stock ("INVENTAREAR ENTRADA DE CAJAS"): choose one,
// see its boxes by supplier product, and post it.
class TFINV_ENTCAJAS : public Tfwingen2 {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {900, 520}; }
    explicit TFINV_ENTCAJAS(QWidget* parent = nullptr);
    ~TFINV_ENTCAJAS() override;

    void showFolio(int row);
    void GUARDAR();
    TGridModel* folios() const { return folios_; }
    TGridModel* detail() const { return detail_; }

    QTableView* DBGFOLIOS;
    QTableView* DBGDETALLE;
    QLabel* LCAJAS;
    QLabel* LKGS;
    QPushButton* BGUARDAR;

private:
    std::unique_ptr<TCON_DB> conn_;
    db::Query folioQuery_;
    db::Query detailQuery_;
    TGridModel* folios_;
    TGridModel* detail_;
    int row_ = -1;
};
