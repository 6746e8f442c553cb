#pragma once
#include "cfdi/records/TConceptos.h"
#include "cfdi/records/tcomplemento_pago.h"
#include "core/base/TCON_DB.h"
#include "reports/print/CfdiStepTrail.h"
#include "reports/print/ReportForm.h"
#include "sales/records/TVENTA_.h"
#include <memory>

class TXMLNode;

// The printed CFDI 4.0 on letter paper (report QRFAC_CFDI4_0): emitter, receiver and stamp,
// related CFDI, global information, concepts with their taxes, totals with the amount in words
// and the QR, the payment complement with its related documents, the promissory note of a
// credit invoice, the INE complement and the seals. Everything printed comes from the stamped
// XML stored for the sale, the company, currency and catalog texts from the databases; every
// text is resolved by PRINT_RPT, so the band handlers read no database and a preview printed
// again comes out alike.
class TFQRFAC_CFDI_4_0 : public ReportForm {
public:
    TFQRFAC_CFDI_4_0();
    // Reads DATOS' TIPO_DOC, SERIE, FOL, VCIA, CONN, PARAMS_S, LEYENDA_PAGARE and BITMAP_QR, and
    // the setting "DB_SAT" of the run; sets DATOS.PATH_CODBAR. Keeps the step trail.
    void PRINT_RPT(TDATA_GEN& DATOS) override;

    rpt::Report& report() const { return *component(); }

    // What the form read, for the band handlers.
    TVENTA_ VENTA;
    qint16 NUM_DECIMALES = 2;
    bool LOAD_PARTES_FROM_VENTAS = false;
    TConceptos PARTES;
    QStringList LIST_FOL_FIS_REL;
    QList<tcomplemento_pago> LISTPAGOS;
    bool showretencion = false;

private:
    // The texts of one payment resolved while filling, so its band reads no database.
    struct PaymentTexts {
        QString formaPago;
        QString moneda;
    };

    void build();
    void buildHeader();
    void buildConcepts();
    void buildTotals();
    void buildPayments();
    void buildClosing();

    void stages(TDATA_GEN& DATOS);
    void fillSale();
    void fillDocument(const TDATA_GEN& DATOS, const TXMLNode& root);
    void fillStamp(const TDATA_GEN& DATOS, const TXMLNode& root);
    void fillReceiver(const TXMLNode& root);
    void fillRelated(const TXMLNode& root);
    void fillGlobal(const TXMLNode& root);
    void fillDocumentTaxes(const TXMLNode& root);
    void fillTotals(const TXMLNode& root);
    void fillPromissoryNote(const TDATA_GEN& DATOS);
    void fillIne(const TXMLNode& root);
    void fillPayments(const TXMLNode& root);
    void fillTitle(const TXMLNode& root);

    void printConcept(int index);
    void printPayment(int index);
    void printRelatedDocument(int payment, int document);

    rpt::Label& label(const QString& name) const;
    void show(const QString& name, const QString& caption) const;  // enabled with that caption
    QString money(const QString& amount) const;
    QString catalogText(const QString& catalog, const QString& key) const;

    TCON_DB* CONN_G = nullptr;
    std::unique_ptr<TCON_DB> CON_SAT_G;
    CfdiStepTrail trail_;
    QList<PaymentTexts> paymentTexts_;
    QString total_;
    QString amountInWords_;
};
