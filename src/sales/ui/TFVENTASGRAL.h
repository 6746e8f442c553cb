#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "core/ui/TCategoryPanel.h"
#include "core/ui/Tfwingen2.h"
#include "sales/rules/SaleDocumentKind.h"
#include "sales/rules/SaleHeaderGathering.h"
#include "sales/rules/SaleLineDeletion.h"
#include "sales/rules/SaleLineEntry.h"
#include "sales/rules/SaleLineFlags.h"
#include "sales/rules/SaleLinesView.h"
#include "sales/rules/SaleScreenSettings.h"
#include "sales/rules/SaleTotals.h"
#include "sales/ui/ElidedLabel.h"
#include <QDateTime>
#include <QPixmap>
#include <functional>
#include <memory>

class EditGridModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QWidget;
class TCON_DB;
class TGridModel;
class TVENTAD;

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

    // The Comercio Exterior editor of the export subsystem, opened modally for an exit folio,
    // a customer and the sale's connection; plugged in by the program.
    using ComercioExteriorScreen = std::function<void(int folioSalida, int idCliente, TCON_DB& conn, QWidget* owner)>;
    static void setComercioExteriorScreen(ComercioExteriorScreen screen);
    // The related-CFDI editor (exit folio, the sale's relation type key and description) and the
    // complements editor (exit folio) of the e-invoicing administration, opened modally; plugged
    // in by the program.
    struct CfdiEditors {
        std::function<void(int folioSalida, const QString& tipoRelacion, const QString& descripcion, QWidget* owner)>
            relatedCfdi;
        std::function<void(int folioSalida, QWidget* owner)> complements;
    };
    static void setCfdiEditors(CfdiEditors editors);
    void LOAD_FOLIO();
    void LOAD_SERIES();
    void SET_DATOS_CLI();
    void LOAD_CLIENTES_DESCU();
    void VALIDATE_ALLOW_CONDITIONS_CREDIT();
    void UPDATE_CONDICIONES_PAGO();
    void PROCESS_P_RESICO();
    // PROCESS_P_RESICO for a kind or customer chosen on a sale that may have lines: the totals
    // follow the retention it sets.
    void applyResicoRetention();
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

    // The sale in progress: its exit folio, lines and totals.
    void GENERAR_VENTA();
    // "GENERAR (F6)": a new document; the document screens add their default lines after it.
    virtual void GENERAR_VENTAYFOCUSONCB();
    // Writes the pre-sale row of the exit folio from the customer, profile, sale kind and promotion.
    void save_preventa();
    // With a sale with lines open: the cancel permission (when it is counted) and the question;
    // true when the user may go on.
    bool GET_PERMISO_CANCEL_VENTA();
    void DES_HABILITAR_VENTA();
    void NUEVA_VENTA();
    // Enter in EDFOLSAL: new-folio mode (Tag 1) and existing-folio mode (Tag 0) alternate.
    void CAMBIAR_STATUS_EDFOL_SAL();
    bool newFolioMode() const;
    // The sale of a service place: until its sale is stored the screen stays on that exit folio,
    // whose folio cannot be changed or copied; opening a sale goes on with it, with lines or
    // still without. releaseExitFolio ends it and gives the field back the screen's own rule.
    void keepExitFolio(int folSal);
    void releaseExitFolio();
    // Whether the cashier may type an exit folio to open or copy a sale; a screen that may not
    // takes a new exit folio for every document.
    virtual bool typesExitFolio() const { return true; }
    // The barcode of ED_COD_BAR as the product record.
    void find_producto();
    // The product search, several products at once.
    void TIPBOOT();
    void INS_SALIDA();
    // "ROMANEO": the products of a packing list made for this sale, one line each.
    void ROMANEO();
    static double GET_CANTIDAD(const QString& CAN);
    // "ELIMINAR": the row picked on the page of lines shown goes, a grouped row with all its lines.
    void DEL_ITEM();
    void LOAD_DET_ITEM();
    // F7: the area calculator's lines copied into the sale.
    void SHOW_CALC();
    // F3: a pre-sale picked from the pre-sale search opens as the sale.
    void FIND_PREVENTA();
    void ACTULIZAR_VENTAS();
    void DETALLE(int VFOL, int VCLI);
    void GENERAL(int VFOL, int VCLI);
    void GLOBAL(int VFOL, int VCLI);
    void SET_FOL_SAL_TO_SERVICE(int VFOL_SAL_TO_SERVICE) { FOL_SAL_TO_SERVICE = VFOL_SAL_TO_SERVICE; }
    int GET_FOL_SAL_TO_SERVICE() const { return FOL_SAL_TO_SERVICE; }
    void SET_TOTALG(double VTOT) { TOT_GLOBAL = VTOT; }
    double GET_TOTG() const { return TOT_GLOBAL; }
    EditGridModel* detailLines() const { return detail_; }
    TGridModel* groupedLines() const { return grouped_; }
    // The ids of the selected combo entries; "No existe <name> seleccionado" when the text is
    // not one of the entries.
    int selectedCustomer() const;
    bool customerChosen() const;  // the customer box has a text
    int selectedSeries() const;
    // The series id the save numbers by: the selected one ("No existe SERIE seleccionado" for an
    // invoice without one), series 1 for other documents when none is listed.
    int seriesToSave() const;
    int selectedPaymentType() const;
    int selectedCurrency() const;
    // The currency the document is saved in: the one chosen or set by the screen, else 0 (pesos).
    int documentCurrency() const;
    // The discount profile chosen, 0 when none.
    int selectedProfile() const;

    // The save's first half: the document header gathered from the screen into gathered. A
    // refusal is logged and raised as "Error al guardar : " + the reason (the reason alone when it
    // says "Error" itself), for the caller to show. Subclasses add
    // collection and the store.
    virtual void BBSAVEClick();
    // What the header controls hold, for the header of the save.
    SaleHeaderInput headerInput() const;
    // Prints the saved document, or the quotation when "COTIZACION" is checked (F11).
    void IMPRIMIR();
    virtual void BBPRINTClick() { IMPRIMIR(); }
    // Posts an edited line of the detail grid and refreshes.
    virtual void ACTUALIZAR_REGISTRO();
    // The header controls back to a new sale's values.
    virtual void inicilializar_conf_venta();
    // Every document of the screen is printed and numbered as an invoice, by the screen's own
    // series: the reset for the next sale leaves the print kind at "FACTURA".
    void keepInvoicePrintKind();

    GatheredSale gathered;  // the header of the last save; its folio once stored
    QDateTime saleTime;     // server time read at the start of the last save

    int TIPO_DOC = 2;
    int VMOV_ALM = 3;
    int NUM_PROD = 500;
    int TIPO_VENTA_PRECIOS = 0;
    int CLIENTE_ESP = 0;
    SaleLineFlags flags;
    int FOL_SAL_TO_SERVICE = 0;
    int keptFolio_ = 0;  // keepExitFolio's, 0 when none
    double TOT_GLOBAL = 0;
    SaleTotals totals;  // totals.total is the sale total (LTOT)
    QString isrRateText, retainedVatRateText;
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
    QWidget* Panel7;  // the folio and series panel
    QGroupBox* RGPRECIOS;
    QCheckBox* CHBPROMO;
    QComboBox* cbformaPago;
    QLineEdit* edDesc_cond_pag;
    QComboBox* CBTIPO_PAGO;
    QLineEdit* EDTP;
    ElidedLabel* ST_DeScTP;
    QCheckBox* CHB_CAT_SAT;
    QComboBox* CBBANCO;
    QLineEdit* EDID_USOCFDI;
    ElidedLabel* LDESC_USOCFDI;
    QComboBox* CB_MONEDA;
    QLineEdit* EDTCAMBIO;
    QLabel* ET_MONEDA_DESC;
    QComboBox* CB_ALMACENES;
    QLineEdit* EDRELCFDI;
    ElidedLabel* ST_DESC_REL_CFDI;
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
    QPushButton* SpeedButton2;  // switches the grids' page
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
    QLabel* STTOTISR;
    QLabel* STIVARETTOT;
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
    // "<<EXTRA DATOS>>": the invoicing parameters of the next invoice to the general public.
    void EXTRADATOSClick();
    // A document whose CFDI needs its global information asks for it at the save, where the
    // program installed the dialog, and is refused while it is missing; only such a document
    // keeps the run's values.
    void askGlobalInformation(int kind);
    static ComercioExteriorScreen& comercioExteriorScreen();
    static CfdiEditors& cfdiEditors();
    // The opening's warning of sales no cash cut took yet; nothing when there is none.
    void SHOW_MSJ_WARNING(const QString& warning);
    // The fields of the detail grid a subclass lets the cashier change (written to SAL_PROD).
    void setDetailEditable(const QStringList& fields) { detailEditable_ = fields; }
    SaleLinesView::Sale currentSale(int folio, int customer) const;
    const TLIST_DATOS_CVE& paymentTypes() const { return paymentTypes_; }
    // The barcode lookup of the screen's products.
    SaleLineEntry::Lookup productLookup() const;
    int saleKindIndex() const;
    int priceIndex() const;
    void showCompanyPicture();
    // "COMERCIO EXTERIOR": the sale's foreign-trade complement, modally.
    virtual void Button1Click();
    // Enter in the barcode box: the product typed (or searched) becomes a line.
    virtual void barcodeEnter();
    // After the related-CFDI editor: a line copied from a document counts at that document's taxes
    // only while the sale relates it, so the totals of an open sale are figured again.
    virtual void relatedCfdiEdited();
    // A line of the product with that code, as if it were typed in the barcode box.
    void addProductByCode(const QString& code);
    // The currency entry of that id is chosen, none when it is not listed; the save then needs a
    // currency ("No existe MONEDA seleccionado").
    void chooseCurrency(const QString& id);
    const TLIST_DATOS_CVE& customers() const { return customers_; }
    const TLIST_DATOS_CVE& currencies() const { return currencies_; }

private:
    void buildLayout();
    void setUpGrids();
    bool openExistingFolio();
    bool folioKey(QKeyEvent* key);
    void showProductPicture();
    void showGrouped(const TListMapString& rows);
    QList<ExitFolioLines::Line> pickedLines() const;
    void saveProductPicture();
    bool directSale() const;
    void connectHandlers();
    void loadLists();
    void applySettings();
    void showCatalogDescription(const QString& catalog, QLineEdit* key, QLineEdit* description);
    static int selectedId(const QComboBox* box, const TLIST_DATOS_CVE& list, const QString& name);
    // The list's texts in box with the entry of id selected; nothing selected when id is not
    // listed, unless firstWhenMissing.
    static void fill(QComboBox* box, const TLIST_DATOS_CVE& list, const QString& id, bool firstWhenMissing = false);

    QString className_;
    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<TCON_DB> conSat_;
    std::unique_ptr<TCON_DB> conBusq_;  // the run's shared product-search connection, when made here
    std::unique_ptr<TVENTAD> venta_;
    TLIST_DATOS_CVE customers_, profiles_, paymentTypes_, banks_, currencies_, warehouses_, series_;
    TListMapString satPaymentTypes_;
    QString regime_;
    bool closed_ = false;
    bool currencyFixed_ = false;  // the screen set its currency; the save needs one
    bool invoicePrintKindKept_ = false;
    bool globalReceiver_ = false;  // the CFDI of the last save needs its global information
    EditGridModel* detail_ = nullptr;
    TGridModel* grouped_ = nullptr;
    QStringList detailEditable_;
    QString detailSql_;
    bool editRefused_ = false;
    bool linePostQueued_ = false;  // a write of the changed line is on its way
    QPixmap companyPicture_;
    QString pictureProduct_;
};
