#pragma once
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include "sales/data/SalesList.h"
#include <QList>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// "CONSULTA DE VENTAS": the invoices and tickets of a period with their customer, payment,
// delivery, route, e-invoice and seller data, their totals, the export "ventas.txt", printing or
// filing of the documents and the returns, route and cancellation dialogs.
class TFCVENTAS : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCVENTAS(QWidget* parent = nullptr);
    ~TFCVENTAS() override;

    void BUSCAR();
    void LOAD_ALMACENES();
    void get_catalogo_MONEDA();
    // Refills the user, point-of-sale and attendant lists from the choices of the last search.
    void CLASIFICAR(db::Query& IBQG);
    void EXPORT_EXCEL();
    void PRINT();
    void DEVOLUCION();
    void RUTA_SEGUIMIENTO();
    void CANCELADAS();
    void DOBLE_CLICK();

    // The filter of the controls' current choices; raises on a warehouse not in its list or a
    // customer list that is not whole numbers.
    SalesListFilter filter() const;
    TGridModel* grid() const { return grid_; }

    QDateEdit* DTPINI;
    QDateEdit* DTPFIN;
    QComboBox* CBCLIENTE;
    QComboBox* CBTIPOPAGO;
    QComboBox* CBSTATUS;
    QComboBox* CBUSUARIO;
    QComboBox* CBPUNTOVENTA;
    QComboBox* CBDOCUMENTO;
    QComboBox* CBMONEDA;
    QComboBox* CBALMACEN;
    QComboBox* CBATENDIO;
    QPushButton* BBUSCAR;
    QPushButton* BPRINT;
    QPushButton* BEXPORT;
    QPushButton* BDEVOLUCION;
    QPushButton* BRUTA;
    QPushButton* BCANCELADAS;
    QCheckBox* CHTODAS;
    QLabel* LCARGOS;
    QLabel* LABONOS;
    QLabel* LSALDO;
    QTableView* DBG;

    bool DENY_EXPORT = false;
    bool DESGLOSARIMPUESTOS = false;
    TLIST_DATOS_CVE LIST_MONEDA;
    TLIST_DATOS_CVE LIST_D_ALMACENES;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadCustomers();
    QString selected(const QString& field) const;
    void closeConnections();

    std::unique_ptr<TCON_DB> CONN;
    std::unique_ptr<TCON_DB> CONN_SINC;
    db::Query list_;
    TGridModel* grid_;
    QList<int> customers_;  // the key of each customer entry after "TODOS LOS CLIENTES"
    QString allowText_;
    QString blockText_;
    bool allowAll_ = false;
    bool denyAllV_ = false;
};
