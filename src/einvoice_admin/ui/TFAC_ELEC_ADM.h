#pragma once
#include "cfdi/rules/ICFDI.h"
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "core/ui/TGridModel.h"
#include "core/ui/Tfwingen2.h"
#include "einvoice_admin/data/TCOMPROBANTE.h"
#include <QDate>
#include <QMap>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QTableView;
class QVBoxLayout;
class TCON_DB;

// The list the e-invoicing administration screens share: the sale documents of the active tab's
// kind with their stored CFDI, by customer (or every note, or the unstamped ones) and by days, the
// folio and amount of the chosen row, the total of the listed invoices and the SAT status of a
// stamped document. It owns the connection everything its derived screens do runs on.
class TFAC_ELEC_ADM : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFAC_ELEC_ADM(QWidget* parent = nullptr);
    ~TFAC_ELEC_ADM() override;
    QSize sizeHint() const override { return {1010, 660}; }

    static inline const QString kNO_CLIENTE = "NO SE HA ELEGIDO UN CLIENTE ";
    static inline const QString kSIN_OPCION = "Error : SELECCIONA UNA OPCION FACTURAS,PAGOS O NC ";
    static inline const QString kOPCION_INCORRECTA = "Error  SELECCIONAR UNA OPCION CORRECTA FACTURA O PAGOS";
    static inline const QString kTODAS = "TODAS LAS NOTAS ...";
    static inline const QString kSIN_TIMBRAR = "NOTAS SIN TIMBRAR ...";

    // The kind the active tab lists; -1 on a tab without a list.
    int GET_TIPO_DOC() const;
    // The grid of the active tab; raises kOPCION_INCORRECTA on a tab without a list.
    TGridModel& GET_IBQ_ACTIVO() const;
    // The active tab's current row, if any.
    std::optional<TMapString> currentRow() const;

    // False when no customer was chosen (said so, nothing searched).
    bool BUSCAR_DATOS();
    void BBFIND_CLIClick();
    void EJEC_CONSULTA(int tipoDoc, int cliente, const QDate& desde, const QDate& hasta);
    // Lists again with the last search's kind, the chosen customer and the dates, without the
    // search's checks (the invoice and payment tabs only).
    void FIND_CLIClick();
    void UPDATE_TITULOS_NOT_REM();
    virtual void PCChange();
    void PAGOSClick();
    void BTN_STATUSClick();

    TCON_DB& connection() { return *CON; }

    QTabWidget* PC;
    QWidget* TSFACTURAS;
    QWidget* TSNC;
    QWidget* TSPagos;
    QWidget* TSANTICIPOS;
    QWidget* TSNOTACARGO;
    QWidget* TSTRASLADO;
    QComboBox* CBCLI;
    QPushButton* BBFIND_CLI;
    QDateEdit* DTP1;
    QDateEdit* DTP2;
    QRadioButton* RBACTIVAS;
    QRadioButton* RBCANCELADAS;
    QCheckBox* CHBHIS;
    QLabel* LRESULT;
    QPlainTextEdit* Memo1;
    QProgressBar* PB;
    QLabel* LNOTREM;
    QLabel* LIMPORTE;
    QLabel* LIMPORTEFACTURAR;
    // The panel holding the result label, memo, progress bar, folio and amount.
    QWidget* resultPanel;
    QStatusBar* SB;
    QLabel* SB_WS;
    QLabel* SB_HORA_FIN;
    QPushButton* BTN_STATUS;
    QPushButton* PAGOS;
    QTableView* DBGrid5;  // invoices
    QTableView* DBGrid2;  // credit notes
    QTableView* DBGrid1;  // payments
    QTableView* DBGrid3;  // advances
    QTableView* DBGrid4;  // charge notes
    QTableView* DBGrid6;  // transfers

protected:
    void closeEvent(QCloseEvent* event) override;
    // A list's current row changed (or a search placed it).
    virtual void rowChanged() { UPDATE_TITULOS_NOT_REM(); }
    // The grid of a list tab.
    TGridModel& model(QWidget* tab) const { return *tabs_.value(tab).model; }
    // The columns of a kind's grid.
    static QList<TGridModel::Column> listColumns(bool invoices, bool payments);
    // Shows a kind's grid with other columns.
    void setColumns(QWidget* tab, const QList<TGridModel::Column>& columns);
    // The list's filter for a kind, a customer filter and the days, of the run's company.
    TCOMPROBANTE::Filtro filtro(int tipoDoc, int cliente, const QDate& desde, const QDate& hasta) const;
    // The id behind the customer box's text; raises "No existe CLIENTE seleccionado".
    int chosenCustomer() const;
    // The customer box shows the customer and no other can be chosen.
    void keepToCustomer(int customer);
    // Where derived screens put their own controls, below the filters.
    QVBoxLayout* actionsLayout;

private:
    struct ListTab {
        int tipoDoc;
        QTableView* view;
        TGridModel* model;
    };

    void FormCreate();
    QWidget* listTab(const QString& caption, int tipoDoc, QTableView*& view, bool invoices, bool payments);
    const ListTab* activeTab() const;
    void closeLists(const QList<int>& kinds);

    std::unique_ptr<TCON_DB> CON;
    std::unique_ptr<TCOMPROBANTE> list_;
    TLIST_DATOS_CVE customers_;
    QMap<QWidget*, ListTab> tabs_;
    ICFDIPtr builder_;  // the builder of the last status query
};
