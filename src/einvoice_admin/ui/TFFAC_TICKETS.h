#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include "einvoice_admin/rules/TicketInvoiceSave.h"
#include "einvoice_admin/ui/TNameBoundEdits.h"
#include "platform/db/Query.h"
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;
class TCON_DB;
class TGridModel;

// "FACTURACIÓN DE TICKETS": sold tickets, chosen by range or one by one, become one invoice
// (plain, global to the general public, or grouped one line per ticket), saved whole by
// TicketInvoiceSave and, when the screen's parameter says so, stamped through the monitor.
class TFFAC_TICKETS : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFFAC_TICKETS(QWidget* parent = nullptr);
    ~TFFAC_TICKETS() override;
    QSize sizeHint() const override { return {1000, 700}; }

    void LOCATE_TIKETS(const QString& ini, const QString& fin, const QString& order);
    bool VALIDAR_MAXIMO_DIAS_PARA_FACTURAR(const QString& serie, int folio);
    void UPDATE_IMPORTETOTAL();
    void VALIDATE_CHANGE_CUSTOMER();
    void LOAD_CATALOGOS(const QString& catalog, const QString& value);
    void GET_VAL_CAT_SAT();
    void LOAD_FOLIO(int take);
    void SHOW_XTRADATA();
    void BBGENClick();
    void BBPRINTClick();
    void continuarRango();
    void agregarTicket();
    void agregarDelGrid();
    void quitarTicket();
    void SBFINDCLIENTESClick();

    QTabWidget* pages;
    QComboBox* CBSERIES;
    QLabel* LFOL;
    QComboBox* CBCLI;
    QPushButton* SBFINDCLIENTES;
    QComboBox* CBTIPO_PAGO;
    QLineEdit* ED_IDTP;
    QLabel* ST_DeScTP;
    QComboBox* cbformaPago;
    QLineEdit* EDID_USOCFDI;
    QLineEdit* ED_DESC_c_UsoCFDI;
    QLineEdit* EdExportacion;
    QLineEdit* ED_DESC_c_Exportacion;
    QCheckBox* ChBdesglosarIEPS;
    QLineEdit* EDOBS;
    QLineEdit* EDREF;
    QPushButton* ST_EXTRADATA;
    QCheckBox* CHBGLOBAL;
    QCheckBox* CHk;
    QLineEdit* EDSERIE_TICKETS;
    QCheckBox* Chblimitdate;
    QDateEdit* DTPFECHALIMITE;
    QTabWidget* pctickets;
    QLineEdit* Ed_ticket1;
    QLineEdit* Ed_ticket2;
    QPushButton* BCONTINUAR;
    QLineEdit* EdTICKET;
    QPushButton* BADDTICKET;
    QListWidget* LBtickets;
    QPushButton* Button1;
    QPushButton* Button2;
    QLabel* LIMPORTE;
    QLineEdit* ED_TICKETFINDINI;
    QLineEdit* ED_TICKETFINDFIN;
    QPushButton* BBUSCAR;
    QTableView* DBGrid1;
    TGridModel* tickets;
    QPushButton* BBGEN;
    QPushButton* BBPRINT;
    QLineEdit* ED_CONSULTAINI;
    QLineEdit* ED_CONSULTAFIN;
    QPushButton* BBUSCAR2;
    QTableView* DBGrid2;
    QPushButton* BBPRINT2;

    QString orderby = "folio";
    int NUM_MAX_DIAS_X_FAC = 0;
    bool BAN_TIMBRAR_AFTER_SAVE = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    int selectedCustomer() const;
    TicketDayLimit dayLimit() const;
    // What the screen holds, as the save and the running total take it.
    TicketInvoiceOrder order() const;
    void validarDosPagosEnTicket(const QList<int>& folios);

    std::unique_ptr<TCON_DB> conn_;
    // The invoice saved last, which the preview shows: its series and folio.
    std::pair<QString, int> saved_;
    std::unique_ptr<TCON_DB> CON_SAT;
    TLIST_DATOS_CVE customers_;
    TLIST_DATOS_CVE series_;
    TLIST_DATOS_CVE paymentTypes_;
    TListMapString paymentTypesSat_;
    db::Query rows_;
    TNameBoundEdits controls_{*this};
};
