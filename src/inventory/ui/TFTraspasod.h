#pragma once
#include "core/ui/Tfwingen2.h"
#include "inventory/rules/DirectTransfer.h"
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TGridModel;

// "TRASPASO DE CAJAS" by products: the work is DirectTransfer's; the screen gathers the
// warehouses, the capture number, the lines and the remark, and shows the folio and the lines.
class TFTraspasod : public Tfwingen2 {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {900, 640}; }
    explicit TFTraspasod(QWidget* parent = nullptr);
    ~TFTraspasod() override;

    // The quotation picked in the sales quotations screen (export mode), 0 for none; plugged in
    // by the program, since inventory screens do not link sales screens.
    using QuotationPicker = std::function<int(QWidget* parent)>;
    static void setQuotationPicker(QuotationPicker picker);

    DirectTransfer& transfer() { return *transfer_; }
    TGridModel* grid() const { return grid_; }

    void chooseOrigin();
    void SB_START_PROC();
    void ULTIMA_CAPTURA();
    void ACEPTAR();
    // Enter in edcb.
    void chooseProduct();
    void AGREGAR();
    void ELIMINAR();
    void SBADDFOLIOS_CLICK();
    void ROMANEO();
    void GUARDAR();
    void IMPRIMIR();

    QComboBox* DBLBALMA;
    QComboBox* DBLBALMA2;
    QGroupBox* RGTM;
    QButtonGroup* RGTM_ITEMS;
    QCheckBox* chblasttrx;
    QLineEdit* EdLastTrx;
    QPushButton* BBACEPTAR;
    QToolButton* SBADDFOLIOS;
    QPushButton* Button1;
    QToolButton* SB_START;
    QWidget* LinePanel;
    QLineEdit* edcb;
    QLabel* LPRODUCTO;
    QLabel* LUNIDAD;
    QLabel* LFACTOR;
    QLineEdit* Edit1;
    QLineEdit* EDCANTIDAD;
    QPushButton* BBADD;
    QPushButton* BBDEL;
    QTableView* DBGrid1;
    QLineEdit* EDOBS;
    QCheckBox* CBTICKET;
    QPushButton* BBSAVE;
    QPushButton* BBprint;
    QLabel* Label4;
    QLabel* LFOL;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void VALIDAR_ALMACENES();
    void fillWarehouses();
    void showProduct();
    void showLines();
    void showState();

    std::unique_ptr<DirectTransfer> transfer_;
    TGridModel* grid_;
    QList<DirectTransfer::Line> lines_;
};
