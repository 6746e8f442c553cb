#pragma once
#include "einvoice_admin/rules/InvoiceGlobalData.h"
#include "einvoice_admin/ui/TNameBoundEdits.h"
#include <QDialog>
#include <memory>

class QLineEdit;
class QPushButton;
class TCON_DB;

// "PARAMETROS FACTURACIÓN": the periodicity, months and year of an invoice to the general
// public; in its first mode (the one it opens in) the run's values, in its second mode one
// stored document's. The codes are described from the SAT catalogs ("DB_SAT").
class TFFAC_ELEC_EXTRADATA : public QDialog {
    Q_OBJECT
public:
    explicit TFFAC_ELEC_EXTRADATA(QWidget* parent = nullptr);
    ~TFFAC_ELEC_EXTRADATA() override;

    void SET_DATA_INI(int vcia, int vtd, int vfolio, const QString& vserie, type_mood mode);
    void SBSAVEDATAClick();
    // Shows the description of the value in "ED_DESC_" + the catalog.
    void LOAD_CATALOGOS(const QString& catalog, const QString& value);

    QLineEdit* EdPeriodicidad;
    QLineEdit* ED_DESC_c_Periodicidad;
    QLineEdit* edMeses;
    QLineEdit* ED_DESC_c_Meses;
    QLineEdit* edYear;
    QPushButton* SBSAVEDATA;

private:
    std::unique_ptr<TCON_DB> conn_catsat;
    std::unique_ptr<TCON_DB> CONN;
    std::unique_ptr<InvoiceGlobalData> data_;
    TNameBoundEdits controls_{*this};
};
