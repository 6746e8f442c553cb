#pragma once
#include "core/ui/Tfwingen2.h"
#include "finance/rules/InvoiceCapture.h"
#include <memory>

class DbNavigator;
class EditGridModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QWidget;

// Supplier invoice capture: the header boxes, the line grid over the capture's open
// transaction and the totals; InvoiceCapture opens, prices, totals and saves.
class TFCAP_FAC : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCAP_FAC(QWidget* parent = nullptr);
    ~TFCAP_FAC() override;

    void continuar();       // BitBtn2
    void codigoEnter();     // EDCB
    void buscarProducto();  // SpeedButton2
    void guardarParcial();  // Parcial_save
    void guardar();         // BBSAVE
    void cancelar();        // BBCANCEL
    void llenar();          // Button2: the simulation list from the invoice's lines
    void simular();         // Button1: the counter prices from the six margins

    InvoiceCapture& capture() { return *capture_; }
    EditGridModel* lines() const { return lines_; }

    QComboBox* CBPROV;
    QLineEdit* EDFAC;
    QLineEdit* EDSERIE;
    QLineEdit* EDFOLIN;
    QCheckBox* CHBfindfolioin;
    QDateTimeEdit* DateTimePicker1;  // reception
    QDateEdit* DateTimePicker3;      // invoice date
    QDateEdit* DateTimePicker2;      // due date
    QComboBox* DBLookupComboBox2;    // warehouse
    QComboBox* DBLookupComboBox3;    // currency
    QLineEdit* EDTIPOCAMBIO;
    QComboBox* CBTP;
    QCheckBox* CHBox;
    QCheckBox* CBPCOMPRA;
    QCheckBox* CHBUPDATE_PRECIOSVENTA;
    QPushButton* BitBtn2;
    QWidget* Panel2;
    QTabWidget* PageControl1;
    QLineEdit* EDCB;
    QPushButton* SpeedButton2;
    QCheckBox* CBPRECIOS;
    QTableView* DBGdet;
    DbNavigator* DBNavigator1;
    // "SIMULACION PRECIO MOSTRADOR"
    QPushButton* Button2;
    QPushButton* Button1;
    QTableWidget* SG_DET;
    QWidget* Panel3;
    QLineEdit* EDPORC1_1;
    QLineEdit* EDPORC1_2;
    QLineEdit* EDPORC2_1;
    QLineEdit* EDPORC2_2;
    QLineEdit* EDPORC3_1;
    QLineEdit* EDPORC3_2;
    QCheckBox* CHBUPDATE_PV1;
    QCheckBox* CHBUPDATE_PV2;
    QCheckBox* CHBUPDATE_PV3;
    QLabel* LSUB;
    QLineEdit* EDDESC;
    QLabel* LSUBTOT2;
    QLabel* LIVA;
    QLabel* LIEPS;
    QLabel* LEXCENTO;
    QLabel* LTOT;
    QPushButton* BBSAVE;
    QPushButton* Parcial_save;
    QPushButton* BBCANCEL;

    // Room for the line panel, which stays hidden until "CONTINUAR".
    QSize sizeHint() const override { return {960, 620}; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void supplierChanged();
    void showRate();
    InvoiceCapture::Header header() const;
    void showHeader(const InvoiceCapture::Header& h, bool stored);
    void lockHeader(bool locked);
    void openLines();
    void showTotals();
    void priceCurrentLine();
    void postPendingLine();
    void limpiar_form();
    QWidget* buildSimulationTab();
    void FILL_PRECIOVENTA(const QList<TDETALLE_COMPRA>& LISTA_DET);
    void update_ganancia(const QList<TDETALLE_COMPRA>& LISTA_DET);

    std::unique_ptr<InvoiceCapture> capture_;
    EditGridModel* lines_;
    bool pricing_ = false;
};
