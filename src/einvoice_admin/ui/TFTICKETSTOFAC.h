/*
 * Holds the state of the ticket invoicing screen. The widgets are plain pointers, owned by the
 * window through Qt's parent links, while the two connections belong to the screen through
 * unique_ptr. The public handlers share the rows in tickets and the selection in DBG, and
 * findTickets renews both.
 */
#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include "einvoice_admin/rules/AutomaticTicketInvoicing.h"
#include "einvoice_admin/ui/TNameBoundEdits.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class TCON_DB;
class TGridModel;

// "TICKETS A FACTURAR": the tickets marked for invoicing, each made an invoice of its own and
// stamped in a batch (AutomaticTicketInvoicing); typed or pasted folios are marked here, and
// marks are taken back or corrected.
class TFTICKETSTOFAC : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFTICKETSTOFAC(QWidget* parent = nullptr);
    ~TFTICKETSTOFAC() override;
    QSize sizeHint() const override { return {1000, 680}; }

    void findTickets();
    double getImporteToFac() const;
    void agregarTicket();
    void quitarTicket();
    void SBCreateClick();
    void SBTIMBRARClick();
    void desHabilitarFacturarA();
    void showExtraData();
    void showGlobalData();
    void DSTICKETSDataChange();

    QComboBox* CBSERIES;
    QLineEdit* EDID_USOCFDI;
    QLineEdit* ED_DESC_c_UsoCFDI;
    QCheckBox* chbShowall;
    QPushButton* ST_EXTRADATA;
    QLabel* LIMPORTEFACTURAR;
    QTabWidget* pctickets;
    QLineEdit* ED_TICKETFINDINI;
    QLineEdit* ED_TICKETFINDFIN;
    QLineEdit* EdTICKET;
    QPushButton* BADDTICKET;
    QListWidget* LBtickets;
    QPushButton* BREMOVETICKET;
    QPlainTextEdit* RETICKETS;
    QPushButton* BCLEARTICKETS;
    QPushButton* sbfind;
    QTableView* DBG;
    // The rows behind DBG, replaced as a whole by each search.
    TGridModel* tickets;
    QPushButton* SBCreate;
    QPushButton* SBTIMBRAR;
    QPushButton* SBFIX;
    QPushButton* SBDISABLE;
    QPlainTextEdit* relogs;
    QProgressBar* PBGEN;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    AutomaticTicketInvoicing automatic() const;
    void log(const QString& line);
    void validarDosPagosEnTicket(const QList<int>& folios);
    void LOAD_CATALOGOS(const QString& value);
    std::unique_ptr<TCON_DB> newConnection() const;

    // Used for tickets, parameters and stamping; CON_SAT only reads the description of a CFDI use.
    std::unique_ptr<TCON_DB> CONN;
    std::unique_ptr<TCON_DB> CON_SAT;
    // Texts and keys of the series in matching order; the box shows the texts and SBCreateClick
    // needs the key.
    TLIST_DATOS_CVE LIST_D_SERIES;
    TListMapString LIST_TP_SAT;
    // Looks edits up by name at each call, so it can be set up before the widgets exist.
    TNameBoundEdits controls_{*this};
};
