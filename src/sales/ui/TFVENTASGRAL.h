#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include "sales/rules/SaleDocumentKind.h"
#include "sales/rules/SaleScreenSettings.h"
#include <QDateTime>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QWidget;
class TCON_DB;
class TVENTAD;

// A titled group whose body opens and closes.
class TCategoryPanel : public QWidget {
    Q_OBJECT
public:
    TCategoryPanel(const QString& caption, QWidget* parent = nullptr);
    QWidget* body() const { return body_; }
    bool isExpanded() const;
    void setExpanded(bool expanded);

private:
    QPushButton* header_;
    QWidget* body_;
};

// The common sale-entry screen. Each sale-like screen is a subclass that gives its class name,
// which decides the document, folio counter and series; the subclass constructor runs
// FormCreate, which fails (and the screen does not open) on missing settings or series.
class TFVENTASGRAL : public Tfwingen2 {
    Q_OBJECT
public:
    TFVENTASGRAL(const QString& className, QWidget* parent = nullptr);
    ~TFVENTASGRAL() override;

    const QString& className() const { return className_; }
    virtual void FormCreate();
    // Handles a key of the screen's keyboard map; false when the key is not the screen's.
    virtual bool FormShortCut(int key, Qt::KeyboardModifiers modifiers);

    void set_tipo_doc();
    void LOAD_FOLIO();
    void LOAD_SERIES();
    void SET_DATOS_CLI();
    void LOAD_CLIENTES_DESCU();
    void VALIDATE_ALLOW_CONDITIONS_CREDIT();
    void UPDATE_CONDICIONES_PAGO();
    void PROCESS_P_RESICO();
    void update_preventa_cliente(bool VDroppedDown);
    void GET_VAL_CAT_SAT();
    void SET_DESC_USOCFDI();
    void CB_MONEDAChange();
    void EdExportacionEnter();
    void EDRELCFDIEnter();
    void EDID_USOCFDIEnter();
    void CBCLIExit();
    void SBFINDCLIENTESClick();
    void BBCLIClick();
    int get_folio_salida() const;
    // The ids of the selected combo entries; "No existe <name> seleccionado" when the text is
    // not one of the entries.
    int selectedCustomer() const;
    int selectedSeries() const;
    int selectedPaymentType() const;
    int selectedCurrency() const;

    int TIPO_DOC = 2;
    int VMOV_ALM = 3;
    int NUM_PROD = 500;
    int TIPO_VENTA_PRECIOS = 0;
    int CLIENTE_ESP = 0;
    bool addFlag = false, openFlag = false, deleteFlag = false, editFlag = false;
    QDateTime DATETIME_OPENMODUL;
    SaleScreenSettings settings;
    SaleDocumentKind kind;
    TCON_DB* connection() const { return conn_.get(); }
    TCON_DB* satConnection() const { return conSat_.get(); }

    // Controls.
    QLineEdit* EDFOLSAL;
    QCheckBox* CHBCOPIA;
    QGroupBox* RGventa;
    QRadioButton* RB_CONTADO;
    QRadioButton* RB_CREDITO;
    QComboBox* CBCLI;
    QPushButton* BBCLI;
    QPushButton* SBFINDCLIENTES;
    QComboBox* CBCLIDESCU;
    QGroupBox* RGTIPO_IMP;
    QRadioButton* RB_FACTURA;
    QRadioButton* RB_TICKET;
    QLabel* L_TIT_FOLIO;
    QLabel* LFOLIO;
    QLabel* LSERIE;
    QComboBox* CBSERIES;
    QGroupBox* RGPRECIOS;
    QCheckBox* CHBPROMO;
    QComboBox* cbformaPago;
    QLineEdit* edDesc_cond_pag;
    QComboBox* CBTIPO_PAGO;
    QLineEdit* EDTP;
    QLabel* ST_DeScTP;
    QCheckBox* CHB_CAT_SAT;
    QComboBox* CBBANCO;
    QLineEdit* EDID_USOCFDI;
    QLabel* LDESC_USOCFDI;
    QComboBox* CB_MONEDA;
    QLineEdit* EDTCAMBIO;
    QLabel* ET_MONEDA_DESC;
    QComboBox* CB_ALMACENES;
    QLineEdit* EDRELCFDI;
    QLabel* ST_DESC_REL_CFDI;
    QLineEdit* EdExportacion;
    QLineEdit* ED_DESC_c_Exportacion;
    QLineEdit* ED_OBSERV;
    QLineEdit* EDNUM_ORDEN;
    QLineEdit* EDCONTACTO_CLIENTE;
    QLineEdit* EDTELEFONO;
    QLabel* LDIR;
    QLabel* LRFC;
    QLabel* LCOND_CRED;
    QLabel* LLIMCRED;
    QComboBox* CBTIPOENTREGA;
    QCheckBox* CHB_FAC_DESC;
    QCheckBox* CHB_DESGLOSAR_IVA;
    QCheckBox* CHB_TICEKT_COT;
    QCheckBox* CHBDESG_IVA_TICKETS;
    QCheckBox* ChBdesglosarIEPS;
    QCheckBox* CHB_ETIQ;
    QCheckBox* CHB_CFDI_TICKET;
    QCheckBox* CHB_LPAG;
    QCheckBox* CHB_COT;
    QPushButton* BBGENERAR;
    QPushButton* BBSAVE;
    QPushButton* BBDET;
    QPushButton* BBDEL;
    QPushButton* BBPRINT;
    QWidget* PAN_FIND;
    QLineEdit* EDCAN;
    QLineEdit* ED_COD_BAR;
    QTabWidget* PCDETALLEVENTA;
    QTableView* DBGDET;
    QTableView* DBGGEN;
    QTabWidget* PCTOTALES;
    QLabel* LTOT;
    QLabel* LTOT_SD;
    QLabel* ST_SUBTOTAL;
    QLabel* ST_IVA;
    QCheckBox* CHBIMPUESTOSRET;
    QCheckBox* CHBISR;
    QCheckBox* CHBIVARET;
    QLineEdit* ED_PORC_ISR;
    QLabel* LMSG;
    QLabel* LNUM_PROD;
    QLabel* ImagepROD;
    TCategoryPanel* CPOBS;
    TCategoryPanel* CPDATOS_FP;
    TCategoryPanel* CPDATOS_CLI;
    TCategoryPanel* DESCUENTOS;
    TCategoryPanel* CPTop;
    QPushButton* Label5;
    QPushButton* StaticText13;
    QPushButton* ST_EXTRADATA;
    QPushButton* Button1;
    QPushButton* F;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void notYet(const QString& caption);

private:
    void buildLayout();
    void connectHandlers();
    void loadLists();
    void applySettings();
    void showCatalogDescription(const QString& catalog, QLineEdit* key, QLineEdit* description);
    static int selectedId(const QComboBox* box, const TLIST_DATOS_CVE& list, const QString& name);
    static void fill(QComboBox* box, const TLIST_DATOS_CVE& list, const QString& id);

    QString className_;
    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<TCON_DB> conSat_;
    std::unique_ptr<TCON_DB> conBusq_;  // the run's shared product-search connection, when made here
    std::unique_ptr<TVENTAD> venta_;
    TLIST_DATOS_CVE customers_, profiles_, paymentTypes_, banks_, currencies_, warehouses_, series_;
    TListMapString satPaymentTypes_;
    QString regime_;
    bool closed_ = false;
};
