#pragma once
#include "core/base/RowTypes.h"
#include "core/ui/Tfwingen2.h"
#include <memory>

class QLabel;
class QListWidget;
class QToolButton;
class TCON_DB;
class TFVENTASGRAL;

// The service places as icons, one picture per status: start a service on a free place (a new
// sale on the price-editable screen, its exit folio recorded on the place), go on with the open
// sale of a place in service, or close the service and free the place.
class TFSERVICIOS : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFSERVICIOS(QWidget* parent = nullptr);
    ~TFSERVICIOS() override;

    void INICIARClick();
    void DETALLEClick();
    void CERRARClick();
    // Reads the places again.
    void LOAD_SERVICIOS();

    QLabel* LSERVICIO;
    QListWidget* LVSERVICIOS;
    QToolButton* TBINICIAR;
    QToolButton* TBDETALLE;
    QToolButton* TBCERRAR;
    const TListMapString& places() const { return places_; }

    // Shows a sale screen modally, in a dialog of the screen's size; closes it afterwards.
    static void showModal(TFVENTASGRAL* sale, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The selected place's row, none when no place is selected.
    const TMapString* selected() const;

    std::unique_ptr<TCON_DB> conn_;
    TListMapString places_;
};
