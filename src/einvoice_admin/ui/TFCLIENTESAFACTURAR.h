#pragma once
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <memory>

class QComboBox;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// "CLIENTES A FACTURAR": for the customer chosen, the other customers its tickets may be
// invoiced to; pairs are added through the customer search and deleted from the grid, each
// change committed at once.
class TFCLIENTESAFACTURAR : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCLIENTESAFACTURAR(QWidget* parent = nullptr);
    ~TFCLIENTESAFACTURAR() override;
    QSize sizeHint() const override { return {640, 480}; }

    // The customer of the box becomes the one whose pairs are shown.
    void CBCLISelect();
    void SBFINDCLIENTESClick();
    void SB_ADD_BOXClick();
    void SB_BBELIMINARClick();

    QComboBox* CBCLI;
    QPushButton* SBFINDCLIENTES;
    QTableView* DBGrid1;
    TGridModel* IBQ_GRID;
    QPushButton* SB_ADD_BOX;
    QPushButton* SB_BBELIMINAR;
    int IDCLIENTE_SELECCIONADO = 1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The id of the entry the box shows; the lookup error when its text is no entry.
    QString selectedId() const;
    // The key chosen in the customer search, 0 when none.
    int searchCustomer();
    void showPairs();

    std::unique_ptr<TCON_DB> CONN;
    TLIST_DATOS_CVE LIST_D_CLI;
    db::Query IBQ;
};
