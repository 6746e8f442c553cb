#pragma once
#include "sales/ui/TFVENTADIR_MOD_PRE.h"
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;

// The transfer (kind 6, folio "P", use "P01", no currency): its lines come from a sale or from a
// delivery route with its Carta Porte; saving moves no stock. Stamped later from the stamping
// screen.
class TFTRASLADOS : public TFVENTADIR_MOD_PRE {
    Q_OBJECT
public:
    explicit TFTRASLADOS(QWidget* parent = nullptr);
    void FormCreate() override;
    // Not opened maximized: as large as the main window lets it be.
    QSize sizeHint() const override { return {1010, 700}; }

    // The lines of the invoice (series of the series box) or ticket (series "0") of EDFOL.
    void SBADDVENTAClick();
    void SpeedButton1Click();
    // The lines and Carta Porte of a route the route manager picks, on a connection of its own.
    void SpeedButton3Click();

    // The route manager in picking mode: the route chosen, 0 for none. Tests put their own.
    using RoutePicker = std::function<int(QWidget* owner)>;
    static void setRoutePicker(RoutePicker picker);

    QPushButton* SpeedButton1;
    QPushButton* SBADDVENTA;
    QLineEdit* EDFOL;
    QRadioButton* RGDOC[2];  // "FACTURA", "TICKET"
    QPushButton* SpeedButton3;
};
