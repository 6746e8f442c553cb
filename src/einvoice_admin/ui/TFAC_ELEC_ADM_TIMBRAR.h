#pragma once
#include "einvoice_admin/ui/TFAC_ELEC_ADM.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The administrator's daily e-invoicing screen on the administration list: stamp one saved
// document or every pending one from the chosen row on, print or export the printed CFDI, save
// the stamped XML (with the buyer's addenda when asked), mail the files, read the last stamping
// attempt and list the tickets an invoice was made from.
class TFAC_ELEC_ADM_TIMBRAR : public TFAC_ELEC_ADM {
    Q_OBJECT
public:
    explicit TFAC_ELEC_ADM_TIMBRAR(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {1010, 700}; }

    void launchTimbrar();
    void timbrarVenta();
    void timbrarTodas();
    void refreshAfterTimbrado(int folio);
    void BBPRINTClick();
    void BBSAVEClick();
    void Button4Click();
    void FSENDClick();
    void BBFIXClick();
    void BitBtn2Click();
    void btnshowerrorClick();
    void CHBEXPORTClick();
    void PCChange() override;

    QPushButton* GEN_CFDI;
    QCheckBox* CHBTIMBRARALL;
    QCheckBox* CHBVALIDARLAST;
    QPushButton* BBPRINT;
    QCheckBox* cbtopdf;
    QCheckBox* CHBCFDI_TICKET;
    QCheckBox* CHB_LPAG;
    QLineEdit* EDPATH;
    QPushButton* BBSAVE;
    QCheckBox* CHBADENDA;
    QPushButton* BitBtn2;
    QPushButton* Button4;
    QPushButton* FSEND;
    QPushButton* BBFIX;
    QCheckBox* CHBEXPORT;
    QCheckBox* CHBSHOWTICKETS;
    QPlainTextEdit* RETICKETS;
    QWidget* TSLOGS;
    QPushButton* btnshowerror;
    QPlainTextEdit* memoerror;
    QPlainTextEdit* memoXml;

protected:
    void rowChanged() override;

private:
    // The active list's current row; raises "Error : SIN CORRESPONDENCIA DE CONSULTA" without one.
    TMapString requiredRow() const;
    // Moves the active list's current row to the folio, reading further pages as needed.
    void selectFolio(int folio);
};
