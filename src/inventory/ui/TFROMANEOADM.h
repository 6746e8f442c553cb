#pragma once
#include "core/ui/Tfwingen2.h"
#include "inventory/records/TROMANEOBEAN.h"
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class TCON_DB;
class TGridModel;

// One packing list: codes read into the text box become boxes, the pending boxes are identified
// (producer suggestion, earlier lists, counted barcodes), corrected (manual boxes, weights,
// unassigning), compared with the warehouse's stock, and the list is closed and printed.
class TFROMANEOADM : public Tfwingen2 {
    Q_OBJECT
public:
    enum class Tmod { mod_venta, mod_traspaso, mod_inventario };

    explicit TFROMANEOADM(QWidget* parent = nullptr);
    ~TFROMANEOADM() override;

    void setmovAlm(int vMovAlm) { movAlm = vMovAlm; }
    int getMovAlm() const { return movAlm; }
    void setModFunction(Tmod modfunction) { modRomaneo = modfunction; }
    void NUEVO_ROMANEO(const QString& ID_ALMACEN);
    void SETIDALMACEN(const QString& IDALMACEN);
    // Raises "Error NO EXISTE ROMANEO : " + the number when the list does not exist.
    void SET_ROMANEO_TRX(int TRX);
    void REFRESH_DATASHOW();
    void SHOW_CB_BOX_SINASIGANR();
    void REFRESH_GLOBAL();
    void REFRESH_DETALLE_ASIGNADO();

    // The buttons' actions.
    void GUARDAR();
    void PROCESAR();
    void BORRAR();
    void SUGERENCIA();
    void SAVE();
    void PRINT();
    void ADD_BOX();
    void EDIT_PESO();
    void UNASSIGN();
    void sortBy(const QString& column);

    int TRX = 0;
    QString ID_ALMACEN;

    QLabel* LFOLIO;
    QLabel* LALMACEN;
    QLabel* LTRXWEB;
    QLabel* LFECHA;
    QLabel* LESTATUS;
    QRadioButton* RBENTRADA;
    QRadioButton* RBSALIDA;
    QTableView* DBGrid2;
    QPushButton* SB_SAVE;
    QPushButton* SB_PRINT;
    QCheckBox* CHB_TICKET_DIF;
    QCheckBox* CHB_DIF;
    QLineEdit* EDCB;
    QTableView* DBGrid3;
    QPushButton* SB_ADD_BOX;
    QPushButton* SB_EDIT_PESO;
    QPushButton* SB_BBELIMINAR;
    QTabWidget* PAGES;
    QPlainTextEdit* RE_CB;
    QPushButton* BGUARDAR;
    QPushButton* BCLEAR;
    QCheckBox* CHBDUPLICARCB;
    QCheckBox* CHBCONTEO_CB;
    QPushButton* BSUGERENCIA;
    QPushButton* BPROCESAR;
    QPushButton* BBORRAR;
    QCheckBox* CHBALLSUGERENCIA;
    QLabel* LPRODUCTOR;
    QLabel* LPRODUCTO;
    QLabel* LPRODUCTO_CAT;
    QTableView* DBGrid1;
    QPlainTextEdit* RE_RESPUESTA;
    QLabel* STPESO;
    TGridModel* products() const { return global_; }
    TGridModel* pending() const { return pending_; }
    TGridModel* detail() const { return detail_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void updateButtons();
    void previewWeight();
    int selectedRow(QTableView* view) const;

    Tmod modRomaneo = Tmod::mod_venta;
    int movAlm = 0;
    TROMANEOBEAN ROMBEAN;
    std::unique_ptr<TCON_DB> DBconn;
    QString ORDERBY = "DESCPROD";
    bool TIPO_ROMANE_CAJAS = false;
    TGridModel* global_;
    TGridModel* pending_;
    TGridModel* detail_;
};
