#pragma once
#include "core/ui/Tfwingen2.h"
#include "inventory/rules/BoxTransferScan.h"
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

// "TRASPASO DE CAJAS": boxes read by their producer's barcode move from one warehouse to
// another. The work is BoxTransferScan's; the screen gathers the choices and the codes and shows
// the folio, the last box and the box list.
class TFTraspaso : public Tfwingen2 {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {800, 600}; }
    explicit TFTraspaso(QWidget* parent = nullptr);
    ~TFTraspaso() override;

    BoxTransferScan& transfer() { return *scan_; }

    // Leaving the origin: the mode and the destinations.
    void chooseOrigin();
    void ACEPTAR();
    void changeProducer();
    // The code in EDCB (Enter).
    void scanCode();
    // "INGRESAR CAJA DIRECTA".
    void captureDirect();
    void GUARDAR();

    QComboBox* DBLBALMA;
    QComboBox* DBLBPROD;
    QComboBox* DBLBALMA2;
    QPushButton* BBACEPTAR;
    QWidget* Panel2;
    QWidget* Panel3;
    QWidget* Panel4;
    QLineEdit* EDCB;
    QLabel* LPRODUCTO;
    QLabel* LPESO;
    QLabel* LCVE;
    QLabel* LN_CAJAS;
    QLabel* Label4;
    QLabel* LFOL;
    QListWidget* LBcajas;
    QPushButton* BBSAVE;
    QLabel* Label9;
    QPushButton* BBprint;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBoxes();

    std::unique_ptr<BoxTransferScan> scan_;
    QList<BoxTransferScan::Warehouse> origins_;
    QList<BoxTransferScan::Warehouse> destinations_;
};
