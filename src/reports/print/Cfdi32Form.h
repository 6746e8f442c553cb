#pragma once
#include "cfdi/records/TPARTES.h"
#include "cfdi/records/cfdv32.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_2.h"
#include "core/base/RowTypes.h"
#include "platform/xml/TXMLDocument.h"
#include "reports/print/CfdiStepTrail.h"
#include "reports/print/ReportForm.h"
#include "sales/records/TVENTA_.h"
#include <memory>

class TCON_DB;
struct TDATA_GEN;

// What the printed CFDI 3.2 forms on letter paper share: the stages that read the sale and the
// stored stamped document, the issuer, receiver and stamp labels, the seals, the totals and the QR,
// and the pieces of their designs. Each form runs these in its own order with its own differences.
class Cfdi32Form : public ReportForm {
public:
    // Reads DATOS' TIPO_DOC, SERIE, FOL, VCIA, CONN and PARAMS_S; sets DATOS.PATH_CODBAR. Keeps the
    // step trail.
    void PRINT_RPT(TDATA_GEN& DATOS) override;

    rpt::Report& report() const { return *component(); }

    qint16 NUM_DECIMALES = 2;
    TVENTA_ VENTA;
    TPARTES PARTES;

protected:
    // The form's own stages, run under the step trail.
    virtual void stages(TDATA_GEN& DATOS) = 0;

    // Stages "ANTES DE ENTRAR A LOAD VENTA" and "SALE DE LOAD VENTA".
    void loadSale(const TDATA_GEN& DATOS);
    // Stages "ANTES DE ENTRAR A GT FAC CFDI" and "SALE DE GET_FAC_CFDI": the stored document, parsed
    // once for the header and stamp and once for the taxes and concepts. Raises
    // "Error- NO EXISTE EL CFDI FAVOR DE VERIFICAR, NOTA REMISION: " + folio without one.
    void loadStored(const TDATA_GEN& DATOS);
    // The issuer's RFC, the stamp, the company's logo, series and folio (before "ANTES DE LLENADO DE TIMBRE").
    void fillIssuerAndStamp(const TDATA_GEN& DATOS);
    // "ANTES DE LLENADO DE TIMBRE": stamp labels, place and date of issue as given.
    void fillStampLabels(const QString& issued);
    // The seals and the stamp's chain in lines of that many characters.
    void fillSeals(int width);
    // "LLENADO DE EMISOR": regime, addresses and the "EXPEDIDA EN:" block.
    void fillEmitter();
    // "DATOS FACTURAS".
    void fillCompany(const TDATA_GEN& DATOS);
    // One empty line of the band per concept of the document.
    void addConceptLines(const QString& bandName);
    // The transferred-tax memo, one line per tax: tax, separator, rate, separator, amount.
    void fillTransferredTaxes(const QString& beforeRate, const QString& beforeAmount);
    // Raises "Error EXISTE UN PROBLEMA EN LAS CANTIDADES GLOBALES " when the total is more than 0.05
    // away from subtotal plus transferred taxes minus the retained ones.
    void checkTotals(double retained) const;
    // "ANTES DE VALIDACION SUBTOTAL": subtotal, transferred taxes, total, currency and amount in words.
    void fillAmounts();
    // "ANTES PATH CBB" to "ANTES DE FILEEXIST": the QR of this document's verification text.
    void fillQr(TDATA_GEN& DATOS);

    // The document's transferred taxes; 0 without taxes or total.
    double transferredTotal() const;
    QString money(const QString& amount) const;
    rpt::Label& label(const QString& name) const;
    void show(const QString& name, const QString& caption) const;  // enabled with that caption

    // Design pieces. The header: logo, system, issuer, the folio under its title and the stamp on
    // the first 150 pixels.
    void buildIssuer(rpt::Band& band, const QString& folioTitle) const;
    // The receiver's box from y 150, `height` high: name, RFC, address, payment method, reference and
    // payment form in its first rows (to y 236), the observations at observationsY.
    void buildReceiver(rpt::Band& band, double height, double observationsY) const;
    // The column headings at y: titles and left edges, the last one right-aligned to the edge.
    void buildHeadings(rpt::Band& band, double y, const QList<std::pair<QString, double>>& headings) const;
    // The amounts column at the right of a band and the QR, words, tax memo and "EXPEDIDA EN:"
    // at its left, from y; the total with the currency's symbol beside it, or with "$".
    void buildAmounts(rpt::Band& band, double y, bool currencySymbol) const;
    // The seals, the chain and the legends, from y.
    void buildSeals(rpt::Band& band, double y) const;

    CfdiStepTrail trail_;
    TCON_DB* CONN_G = nullptr;
    QString uuidStored_;
    std::unique_ptr<TXMLDocument> headerDoc_;
    std::unique_ptr<TXMLDocument> linesDoc_;
    cfdv32::TXMLComprobante header_;  // bound on headerDoc_
    cfdv32::TXMLComprobante lines_;   // bound on linesDoc_
    cfdi32::TTIMBRES stamp_;
    TMapVariant company_;
};
