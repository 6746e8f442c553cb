#pragma once
#include "core/ui/Tfwingen2.h"
#include "inventory/data/StockMovementQuery.h"
#include "platform/db/Query.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;
class TCON_DB;
class TGridModel;

// "REPORTE DE MOVIMIENTOS DEL ALMACEN": the movements of a date range by kind, product and
// warehouse, with their totals, the product's stock at the start, the kardex and its export.
class TFmov_gen : public Tfwingen2 {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {1000, 660}; }
    explicit TFmov_gen(QWidget* parent = nullptr);
    ~TFmov_gen() override;

    void ACEPTAR();
    void sortBy(const QString& field);
    void IMPRIMIR();
    void BUSCAR_PRODUCTO();
    // The product of the filter, as the product search returns it.
    void setProducto(const QString& clave, const QString& nombre);
    TGridModel* movements() const { return movements_; }
    // The filters as the controls stand.
    StockMovementQuery filtros() const;

    QDateEdit* DTPINI;
    QDateEdit* DTPFIN;
    QListWidget* LBENTRADAS;
    QListWidget* LBSALIDAS;
    QCheckBox* CHBTODAS_ENT;
    QCheckBox* CHBTODAS_SAL;
    QCheckBox* CHBPRODUCTO;
    QLineEdit* EDPRODUCTO;
    QCheckBox* CHBALMACEN;
    QComboBox* CBALMACEN;
    QPushButton* BACEPTAR;
    QTableView* DBGrid1;
    QLabel* STENTRADAS;
    QLabel* STSALIDAS;
    QLabel* STDIFERENCIA;
    QLabel* STINVINI;
    QCheckBox* CHBEXPORTAR;
    QRadioButton* RBPDF;
    QRadioButton* RBTXT;
    QPushButton* BIMPRIMIR;

    static inline const QString MASK = "###,###,###.00";
    static inline const QString kChooseProduct = "SELECCIONE UN PRODUCTO Y UN ALMACEN PARA IMPRIMIR EL CARDEX";

private:
    void run(const QString& orderBy);

    std::unique_ptr<TCON_DB> conn_;
    db::Query query_;
    TGridModel* movements_;
    QString material_;
};
