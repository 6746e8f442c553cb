/*
 * Keeps a list of price entries and the widget that displays it in step, row for row, together
 * with the format and text sizes used to print them.
 */
#pragma once
#include "core/ui/Tfwingen2.h"
#include "reports/rules/PriceLabelList.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

// "IMPRESION DE PRECIOS": products collected by barcode or search, printed as shelf labels in
// one of five formats.
class TFPRINTPRECIOS : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFPRINTPRECIOS(QWidget* parent = nullptr);

    void EDCODBARKeyPress();
    void SpeedButton2Click();
    void BitBtn1Click();
    void BBprintClick();
    void SET_SIZES_LABELS();
    int format() const;
    // Also loads the format's default sizes; index must be a button id of RG, 0 to 4.
    void setFormat(int index);
    const PriceLabelList& list() const { return list_; }

    QLineEdit* EDCODBAR;
    QPushButton* SpeedButton2;
    QListWidget* LBPROD;
    QPushButton* BitBtn1;
    QPushButton* BBprint;
    QTabWidget* PC1;
    QButtonGroup* RG;
    QSpinBox* ED_PROD_NAME_SIZE;
    QSpinBox* ED_PRECIO_SIZE;
    QCheckBox* CHBHIDEPRECIO;

private:
    // Adds to list_ and LBPROD together.
    void add(const TPRECIOS& entry);
    PriceLabelList list_;
};
