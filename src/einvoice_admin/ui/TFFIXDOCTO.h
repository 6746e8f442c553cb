#pragma once
#include "core/base/KeptWork.h"
#include "core/base/RowTypes.h"
#include "einvoice_admin/rules/DocumentCorrection.h"
#include "platform/db/Query.h"
#include "sales/records/TVENTAGRAL.h"
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// Corrects a saved document's CFDI data before it is stamped (DocumentCorrection): payment
// conditions, payment method, currency, CFDI use and relation type of its header, the SAT keys of
// its products and its taxes; and opens its complements. Header saves are committed button by
// button on CONN; product keys wait on the lines' connection until "BBSAVEDET" and are lost when
// the screen closes without it.
class TFFIXDOCTO : public QDialog {
    Q_OBJECT
public:
    explicit TFFIXDOCTO(QWidget* parent = nullptr);
    ~TFFIXDOCTO() override;
    QSize sizeHint() const override { return {960, 640}; }

    void SET_VAR(int cia, int folio, int kind, const QString& serie);
    void FIND_DOC(int cia, int folio, int kind, const QString& serie, const TMapString& params);

    int GET_FOL_SAL() const { return FOL_SAL; }
    int GET_IDCLI() const { return IDCLI; }
    int GET_MONEDASYS() const { return ID_MONEDA_SYS; }
    bool allowUpdate() const { return ALLOW_UPDATE; }
    TCON_DB& GET_CONN_UPDATE_DET();
    TCON_DB& connection() const { return *CONN; }
    TGridModel* lines() const { return lines_; }

    // Saves: conditions, method, currency, CFDI use, relation type; product keys; taxes.
    void BBc_FormaPagoClick();
    void BBc_MetodoPagoClick();
    void BBc_MonedaClick();
    void BBc_UsoCFDIClick();
    void BBc_TipoRelacionClick();
    void BBSAVEDETClick();
    void FIXIMPUESTOSClick();
    // The SAT product key of the current line, from the SAT picker.
    void pickProductKey();

    QLineEdit *EDFOLIO, *EDSERIE, *EDDOCTO, *EDIDREGIMEN, *EDc_FormaPago, *EDCONDPAGO, *EDc_MetodoPago, *EDc_Moneda,
        *EDTCAMBIO, *EDc_UsoCFDI, *EDc_TipoRelacion;
    QLabel *STEDIDREGIMEN, *STc_FormaPago, *STc_MetodoPago, *STc_Moneda, *STc_UsoCFDI, *STc_TipoRelacion;
    QPushButton *BBc_FormaPago, *BBc_MetodoPago, *BBc_Moneda, *BBc_UsoCFDI, *BBc_TipoRelacion, *BBSAVEDET,
        *FIXIMPUESTOS, *SBBUSCAR;
    QPushButton *LRELACION, *LCOMPLEMENTOSPAGO, *LCOMPLEMENTOS, *LDATOSGLOBALES, *BCARTAPORTE, *BCOMERCIOEXT;
    QTableView* DBGDET;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    QWidget* buildHeader();
    QWidget* buildLinks();
    void loadLines();
    void showHeader(TCON_DB& sat);
    void pickSat(QLineEdit* edit, QLabel* description, QPushButton* save);
    void pickMoneda();
    // Saves one header value, then disables its button; reload reads the document again.
    void save(DocumentCorrection::Campo campo, const QVariant& value, QPushButton* button, bool reload);
    void reloadDocument();
    DocumentCorrection::Documento document() const;
    // Before CONN commits in any other way: what the complement editor posted is committed with
    // the payments its rows state (DocumentCorrection::linkPayments); a refusal rolls it back and
    // is raised.
    void storePaymentRows();

    std::unique_ptr<TCON_DB> CONN;
    std::unique_ptr<TCON_DB> conn_update_det;
    // The payment rows the complement editor posted on CONN until its next commit.
    std::unique_ptr<KeptWork> paymentRows_;
    bool paymentRowsPosted_ = false;  // the complement editor was opened since CONN last committed
    TMapString params_;
    int cia_ = 1;
    QString SERIE;
    int IDVENTA = 0;
    int NDOC = 0;
    int FOL_SAL = 0;
    int IDCLI = 0;
    int ID_MONEDA_SYS = 0;
    bool ALLOW_UPDATE = false;
    TVENTAGRAL VENTAGRAL;
    db::Query IBQDET;
    TGridModel* lines_;
};
