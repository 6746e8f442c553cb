#pragma once
#include "core/base/TIBQ_CONV.h"
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;
namespace db {
class Query;
}

// "CONSULTA COINCIDENCIAS CON CATALOGOS": a count capture against the product catalog of one
// classification: the products of it not counted yet, or counted products of other ones.
class TFMOV_DIR_MATCH_CLA : public QDialog {
    Q_OBJECT
public:
    explicit TFMOV_DIR_MATCH_CLA(QWidget* parent = nullptr);
    ~TFMOV_DIR_MATCH_CLA() override;

    void INIDATA(int TRX, TCON_DB* VCON);
    // Raises "Error No existe clasificación" when no classification is chosen.
    void FILTRAR();

    QLabel* LFOLIO;
    QComboBox* CBCLASIFICACION;
    QComboBox* CBMARCA;
    QComboBox* CBCONDICION;
    QCheckBox* CHBFALTANTE;
    QPushButton* BFILTRAR;
    QTableView* GRID;
    TGridModel* rows() const { return model_; }

private:
    int trx_ = 0;
    TCON_DB* conn_ = nullptr;
    TLIST_DATOS_CVE clasificaciones_;
    TLIST_DATOS_CVE marcas_;
    std::unique_ptr<db::Query> query_;
    TGridModel* model_;
};
