#pragma once
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <memory>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// "CONSULTA RUTAS": the routes of a date range with driver, document count and total, filtered
// by driver, vehicle and assistant, and their export as a text file.
class TFCRutasReport : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCRutasReport(QWidget* parent = nullptr);
    ~TFCRutasReport() override;

    void FIND();
    // Exports the routes shown.
    void EXPORT();

    QDateEdit* FECHAINI;
    QDateEdit* FECHAFIN;
    QComboBox* CBCHOFER;
    QComboBox* CBVEHICULO;
    QComboBox* CBAYUDANTE;
    QPushButton* SB_FIND;
    QPushButton* SB_EXPORT;
    QTableView* DBG;
    TGridModel* GRID;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TCON_DB> conn_;
    db::Query query_;
    TLIST_DATOS_CVE LIST_D_VEHICULO, LIST_D_CHOFER, LIST_D_AYUDANTE;
};
