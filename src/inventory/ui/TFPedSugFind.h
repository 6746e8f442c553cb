#pragma once
#include "platform/db/Query.h"
#include <QDialog>

class QDateEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// "Buscar pedidos sugeridos": the orders generated between two dates, newest first; the
// chosen one's number and status are read after the dialog closes (0 when none was chosen).
class TFPedSugFind : public QDialog {
    Q_OBJECT
public:
    TFPedSugFind(TCON_DB& vconn, QWidget* parent = nullptr);

    void buscar();
    void seleccionar();
    int folio() const { return folio_; }
    int status() const { return status_; }

    QDateEdit* DTP1;
    QDateEdit* DTP2;
    QPushButton* SpeedButton3;
    QPushButton* sbSelec;
    QTableView* grid;
    TGridModel* model;

private:
    TCON_DB& vconn_;
    db::Query query_;
    int folio_ = 0;
    int status_ = 0;
};
