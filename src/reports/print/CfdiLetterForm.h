#pragma once
#include "cfdi/records/TConceptos.h"
#include "cfdi/records/tcomplemento_pago.h"
#include "core/base/TCON_DB.h"
#include "reports/print/CfdiDesign.h"
#include "reports/print/CfdiStepTrail.h"
#include "reports/print/ReportForm.h"
#include "sales/records/TVENTA_.h"
#include <functional>
#include <initializer_list>
#include <memory>

class TXMLDocument;
class TXMLNode;

// The printed CFDI 3.3 and 4.0 on letter paper: the print stages with their step texts and trail,
// from the sale and the stored stamped XML to the stamp, receiver, related CFDI, taxes, totals,
// QR, promissory note, INE and payment complement. Each version's form gives its design and
// binding and fills what its document carries differently. Every text is resolved by PRINT_RPT,
// so the band handlers read no database and a preview printed again comes out alike.
class CfdiLetterForm : public ReportForm {
public:
    // Reads DATOS' TIPO_DOC, SERIE, FOL, VCIA, CONN, PARAMS_S, LEYENDA_PAGARE and BITMAP_QR, and
    // the setting "DB_SAT" of the run; sets DATOS.PATH_CODBAR. Keeps the step trail. Without
    // BITMAP_QR the QR is made from the stored document's verification text.
    void PRINT_RPT(TDATA_GEN& DATOS) override;

    rpt::Report& report() const { return *component(); }

    // What the form read, for the band handlers.
    TVENTA_ VENTA;
    qint16 NUM_DECIMALES = 2;
    bool LOAD_PARTES_FROM_VENTAS = false;
    TConceptos PARTES;
    QStringList LIST_FOL_FIS_REL;
    QList<tcomplemento_pago> LISTPAGOS;

protected:
    // The texts of one payment resolved while filling, so its band reads no database.
    struct PaymentTexts {
        QString formaPago;
        QString moneda;
    };

    // The version's own parts of the print.
    // The agent printed beside the sale's purchase order.
    virtual QString agent() const = 0;
    // Binds the parsed document to the version's binding (a document of another version fails).
    virtual void bind(TXMLDocument& document) = 0;
    // The concept lines of the bound document into PARTES.
    virtual void loadParts(QStringList& trail) = 0;
    virtual void fillVersion(const TXMLNode& root) = 0;
    virtual void fillReceiver(const TXMLNode& root) = 0;
    virtual void fillGlobal(const TXMLNode& root) = 0;
    // The column titles the print enables.
    virtual QStringList conceptTitles() const = 0;
    // Whether the document's transferred taxes print their base.
    virtual bool taxBase() const = 0;
    virtual void fillPayments(const TXMLNode& root) = 0;
    // The rate of a document-level transferred tax as its memo line shows it.
    virtual QString documentRate(const QString& tasaOCuota) const;
    // The title for the sale's kind and the document's type; empty keeps the design's "FACTURA:".
    virtual QString documentTitle(int kind, const QString& type) const;
    // A complement the form prints in sections of its own, read after the issuing place and date.
    virtual void fillComplementSections(const TXMLNode&) {}

    // For the versions' forms.
    rpt::Label& label(const QString& name) const;
    void show(const QString& name, const QString& caption) const;  // enabled with that caption
    QString money(const QString& amount) const;
    QString catalogText(const QString& catalog, const QString& key) const;
    // The payments of a payment document: empties the complement's bands, and for kind 10 gives
    // its title and footer one line each and resolves each payment's catalog texts. False for
    // other kinds.
    bool startPayments(const QList<tcomplemento_pago>& payments);
    // The payment's fixed fields and its optional ones in the pairs QRLTP<k>/QRLP<k>, every pair
    // cleared first.
    void fillPaymentFields(rpt::Band& band, int index);
    // The loop band QRLoopBand1 of that height under the payment band pay: one pass per related
    // document of the payment just printed, with those fields, each filled by
    // printDocument(payment, document).
    rpt::LoopBand& relatedDocuments(rpt::StringsBand& pay, double height,
                                    std::initializer_list<CfdiDesign::CaptionedField> fields,
                                    std::function<void(int payment, int document)> printDocument);
    // The design's strings band of that name; none when the design lacks that section.
    rpt::StringsBand* section(const QString& name) const;

    TCON_DB* CONN_G = nullptr;
    std::unique_ptr<TCON_DB> CON_SAT_G;

private:
    void stages(TDATA_GEN& DATOS);
    void fillDocument(const TDATA_GEN& DATOS, const TXMLNode& root);
    void fillStamp(const TDATA_GEN& DATOS, const TXMLNode& root);
    void fillRelated(const TXMLNode& root);
    void fillDocumentTaxes(const TXMLNode& root);
    void fillTotals(const TXMLNode& root);
    void fillQr(const TDATA_GEN& DATOS);
    void fillPromissoryNote(const TDATA_GEN& DATOS);
    void fillIne(const TXMLNode& root);
    void fillTitle(const TXMLNode& root);

    CfdiStepTrail trail_;
    QList<PaymentTexts> paymentTexts_;
    QString total_;
    QString amountInWords_;
};
