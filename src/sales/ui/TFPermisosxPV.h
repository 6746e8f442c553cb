#pragma once
#include "core/ui/Tfwingen2.h"
#include "sales/rules/TillPermissionCounts.h"
#include <memory>

class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class TPERMISOSXPV;

// The till permission counters ("PERMISOS A PUNTOS DE VENTA"): per till, the line deletions
// ("BORRAR REGISTRO") and sale cancellations ("CANCELACION VENTA") it may still do. A double
// click adds or takes one ("CAMBIO"); "GUARDAR (F12)" writes the changed counters.
class TFPermisosxPV : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFPermisosxPV(QWidget* parent = nullptr);
    ~TFPermisosxPV() override;

    // Reads both lists again, dropping changes not saved.
    void actualizar();
    void guardar();

    QTabWidget* PAGES;
    QTableView* SGBORRAR;
    QTableView* SGCANCELAR;
    QRadioButton* RBAUMENTAR;
    QRadioButton* RBDISMINUIR;
    QPushButton* BBACTUALIZAR;
    QPushButton* BBGUARDAR;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Page {
        TillPermissionCounts counts;
        QStandardItemModel* model;
    };
    void fill(Page& page);
    void change(Page& page, int row);

    std::unique_ptr<TPERMISOSXPV> dao_;
    Page delete_;
    Page cancel_;
};
