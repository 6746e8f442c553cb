#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include "einvoice_admin/data/TCOMPROBANTE.h"
#include "einvoice_admin/rules/CfdiCancellation.h"
#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QTextEdit;
class TCON_DB;
class TGridModel;

// Cancels the CFDI of a listed sale document (CfdiCancellation) after asking the reason
// (TFOBSERVACIONES); shows an invoice's cancellation receipt and remarks and a payment
// document's complement, read only. The documents of one kind per tab, with their stored CFDI,
// are listed by customer and dates (TCOMPROBANTE) on the screen's own connection, which every
// action shares.
class TFAC_ELEC_ADM_CANCELAR : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFAC_ELEC_ADM_CANCELAR(QWidget* parent = nullptr);
    ~TFAC_ELEC_ADM_CANCELAR() override;
    QSize sizeHint() const override { return {1010, 660}; }

    // The tabs, in the order they are shown, and the document kind each lists.
    enum Tab { FACTURAS, NOTAS_CREDITO, PAGOS, ANTICIPOS, NOTA_CARGO, TRASLADO };
    static int kindOf(int tab);
    int GET_TIPO_DOC() const;

    void BUSCAR_DATOS();
    // The last search again, for the invoice and payment tabs (after a cancellation).
    void FIND_CLIClick();
    void BBCANCELARClick();
    void show_acuse();
    void DBGrid5DblClick();
    void DBGrid1DblClick();

    // The invoice list's row colour: overdue credit, requested, cancelled or unstamped, or other.
    static QColor invoiceRowColour(const TMapString& row);

    // The current row of the active tab's list; none when it shows none.
    std::optional<TMapString> currentRow() const;
    TGridModel* list(int tab) const { return models_[tab]; }
    QTableView* grid(int tab) const { return grids_[tab]; }

    QTabWidget* PC;
    QComboBox* CBCLI;
    QPushButton* BBFIND_CLI;
    QDateEdit* DTP1;
    QDateEdit* DTP2;
    QLabel* LNOTREM;
    QLabel* LIMPORTE;
    QLabel* LRESULT;
    QPlainTextEdit* Memo1;
    QProgressBar* PB;
    QPushButton* BBCANCELAR;
    QPushButton* bbacuse;
    QTextEdit* REACUSE_CAN;

private:
    class Progress;
    QWidget* buildList(int tab);
    void showSelected();
    TCOMPROBANTE::Filtro filtro(int cliente) const;
    void runList(int cliente);
    void showResult(const CfdiCancellation::Resultado& r);

    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<TCOMPROBANTE> comprobantes_;
    std::unique_ptr<Progress> progress_;
    TLIST_DATOS_CVE clientes_;
    TGridModel* models_[6];
    QTableView* grids_[6];
    int searchedKind_ = 0;
    int searchedTab_ = -1;
};
