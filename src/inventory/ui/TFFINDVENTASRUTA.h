#pragma once
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <memory>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// The picker of invoices and tickets to deliver: the rows chosen go to the data module's list
// of route documents for the route manager.
class TFFINDVENTASRUTA : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFFINDVENTASRUTA(QWidget* parent = nullptr);
    ~TFFINDVENTASRUTA() override;

    void FIND();
    void ADD();
    void REMOVE_ROUTE();
    void TO_BRANCH();

    QDateEdit* FECHAINI;
    QDateEdit* FECHAFIN;
    QCheckBox* CHSUCURSAL;
    QCheckBox* CHCONRUTA;
    QPushButton* BBUSCAR;
    QPushButton* BAGREGAR;
    QPushButton* BQUITARRUTA;
    QPushButton* BSUCURSAL;
    QTableView* DBG;
    TGridModel* GRID;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int currentRow() const;

    std::unique_ptr<TCON_DB> conn_;
    db::Query query_;
};
