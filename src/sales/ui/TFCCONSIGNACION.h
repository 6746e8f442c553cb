#pragma once
#include "platform/db/Query.h"
#include <QDialog>
#include <memory>

class QDateEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// The consignment picker ("FCVCONSIG"): the consignments of a date range on a connection of its
// own. "SELECCIONAR" or a double click copies the current one into the run's consignment and
// closes; with no consignment listed it closes and the run's consignment stays at folio -1.
// "DETALLE" shows the current consignment's document.
class TFCCONSIGNACION : public QDialog {
    Q_OBJECT
public:
    explicit TFCCONSIGNACION(QWidget* parent = nullptr);
    ~TFCCONSIGNACION() override;

    // Lists the consignments of the chosen dates (the "..." button).
    void LISTAR();

    QDateEdit* DTFECINI;
    QDateEdit* DTFECFIN;
    QPushButton* BBUSCAR;
    QPushButton* BBSELECCIONAR;
    QPushButton* BBDETALLE;
    QTableView* DBG;
    TGridModel* rows() const { return model_; }

public slots:
    void done(int r) override;

private:
    void pick();
    void showDetail();
    void closeConnection();

    std::unique_ptr<TCON_DB> conn_;
    db::Query query_;
    TGridModel* model_;
};
