#pragma once
#include "core/records/TMATERIA.h"
#include "core/ui/Tfwingen2.h"
#include "inventory/rules/WorkOrderMaterial.h"
#include "platform/db/Query.h"
#include <memory>

class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// Raw material of one work-order line ("FOT_ADM_MAT"): "<<" takes the chosen product out of
// stock for the line, ">>" gives the grid's current assignment back.
class TFOT_ADM_MAT : public Tfwingen2 {
    Q_OBJECT
public:
    struct Linea {
        int OT = 0;
        int CTRL_OT = 0;
        QString PRODFINAL;  // barcode of the line's product
        QString descripcion;
        double CANTIDADPF = 0;
    };
    explicit TFOT_ADM_MAT(const Linea& linea, QWidget* parent = nullptr);
    ~TFOT_ADM_MAT() override;

    TGridModel* material() const { return material_; }
    const WorkOrderMaterial::Product& aAsignar() const { return toInst_; }

    // The product search; a pick becomes the material to assign.
    void buscarProducto();
    void setProducto(const TMATERIA& producto);
    void asignar();  // "<<"
    void quitar();   // ">>"
    void cargarMaterial();

    QSize sizeHint() const override { return {900, 460}; }

    QLabel* LOT;
    QLabel* LCTRL;
    QLabel* LPRODFINAL;
    QLabel* LCANTIDAD;
    QLabel* LDESCRIPCION;
    QTableView* DBGMAT;
    QPushButton* btnAdd;
    QPushButton* btnDel;
    QLineEdit* EDCB;
    QLabel* LNOMBRE;
    QLabel* LCLAVE;
    QLabel* LUNIDAD;
    QLabel* LFC;
    QLabel* LEXISTENCIA;
    QLineEdit* EDCANTIDADASIGNAR;
    QDateTimeEdit* TD_FECHAASIG;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void mostrarProducto();

    Linea linea_;
    WorkOrderMaterial::Run run_;
    WorkOrderMaterial asignacion_;
    WorkOrderMaterial::Product toInst_;
    std::unique_ptr<TCON_DB> VCONN;
    db::Query IBQMAT;
    TGridModel* material_ = nullptr;
};
