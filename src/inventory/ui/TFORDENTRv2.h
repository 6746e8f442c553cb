#pragma once
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include "inventory/rules/WorkOrderAdmin.h"
#include "platform/db/Query.h"
#include <memory>

class EditGridModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTextEdit;
class TCON_DB;
class TGridModel;

// Work orders ("FORDENTRv2"): the orders of a customer coloured by status, and the detail of one
// order with its lines. The administration screens below it share its connection, on which an
// order's lines and header are one unit: what is not saved is rolled back when the screen closes.
class TFORDENTRv2 : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFORDENTRv2(QWidget* parent = nullptr);
    ~TFORDENTRv2() override;

    WorkOrderAdmin& admin() { return *admin_; }
    TGridModel* orders() const { return orders_; }
    EditGridModel* lines() const { return lines_; }

    void BUSCAR();
    // The order of a row of the order grid becomes the current order.
    void seleccionarOrden(int row);
    // Double-click on an order: its detail on the second page.
    void abrirOrden(int row);
    void MOSTRAR_DETALLE();

    QSize sizeHint() const override { return {1000, 620}; }

    QTabWidget* PageControl1;
    QComboBox* CB_CLIG;
    QList<QLabel*> leyenda;
    QPushButton* BBFIND;
    QCheckBox* CBRPTGRAL;
    QTableView* DBGOT;
    QLineEdit* NO_ORDEN;
    QComboBox* CBCLI;
    QComboBox* CBSTATUS;
    QDateEdit* DTFECHA;
    QLineEdit* ID_NO_CLI;
    QTableView* DBGDET;
    QTextEdit* REOBSERVACIONES;
    QLabel* LCTRL;
    QLabel* LDESC_PROD;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The second page was shown or left.
    virtual void paginaCambiada(int index);
    // The order's header as the second page holds it.
    WorkOrderAdmin::Header encabezado() const;
    // Shows the current line's number, product and remarks.
    void mostrarLinea();

    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<WorkOrderAdmin> admin_;
    EditGridModel* lines_ = nullptr;
    QHBoxLayout* barraDetalle_ = nullptr;  // the administration's buttons
    bool mostrandoLinea_ = false;

private:
    void buildUi();

    db::Query IBQOT;
    TGridModel* orders_ = nullptr;
    TLIST_DATOS_CVE clientesConTodos_;
    TLIST_DATOS_CVE clientes_;
    TLIST_DATOS_CVE estatus_;
    TLIST_DATOS_CVE empleados_;
};
