#pragma once
#include "cfdi/records/TConceptos.h"
#include "cfdi/records/TFCDI_BEAN.h"
#include "cfdi/records/TImpuestosCP.h"
#include "core/base/RowTypes.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLDocument.h"
#include "platform/xml/TXMLNode.h"
#include <QString>
#include <QStringList>
#include <optional>

class TCON_DB;

// What the 4.0 and 3.3 readers of a stamped CFDI share: attribute reads, the concept lines and
// the verification QR text. Readers never create anything in the document they read.
class TUTILERIAS_CFDI {
public:
    // The attribute's text, empty when the element lacks it.
    static QString GET_VALOR(const TXMLNode& N_ITEM, const QString& VVAL, const QStringList* SL = nullptr);
    // The SAT's verification expression of a CFDI 3.3 or 4.0:
    // URL?id=UUID&re=RFC&rr=RFC&tt=TOTAL&fe=last 8 characters of the seal.
    static QString GET_CBB(const QString& URL_VER, const QString& RFC_E, const QString& RFC_R, const QString& VTOT,
                           const QString& VUUID, const QString& PATH_APP, const QString& sello);
    // An RFC as the SAT's expressions carry it: "&" written "&amp;".
    static QString escapedRfc(QString rfc);
    // The QR text of the stored CFDI of kind VTD numbered VSERIE-VNOT_REM, with the stored row's
    // UUID. Raises "Error no se encontro el CFDI timbrado de la nota " + series + "-" + folio.
    static QString LOAD_CAD_FOR_CBB(int VTD, const QString& VSERIE, const QString& VNOT_REM, TCON_DB& VCONN);
    static QString missingStampedCfdi(const QString& serie, const QString& folio);

    // The document kind of the stamped-file screen's choice: 0 invoice (1), 1 credit note (3),
    // 2 payment document (10); any other index an invoice.
    static int KIND_OF_INDEX(int INDX);
    // The stamp's date and UUID, read from the stamp element by its namespace whatever the order
    // of its attributes. Raises "Error: EL XML NO TIENE TIMBRE FISCAL" when the document has none.
    static void get_Datos_timbre(const QString& xml, QString& vfecha, QString& vuuid);
    // A Comprobante's whole number (Folio) or amount (Total, SubTotal, tax totals); text that is
    // not one raises the conversion error.
    static int folioOf(const QString& text);
    static double totalOf(const QString& text);

protected:
    // What attaching a stamped file reads of its Comprobante.
    struct StampedHead {
        int folio = 0;
        QString serie;
        QString fecha;
        double total = 0;
        QString rfcEmisor;
    };
    // Attaches the stamped file to its document's latest stamping attempt: the file is stored
    // as the document's CFDI in condb's transaction and the attempt is closed (STATUS 100) in
    // it. The outcome message; a file whose UUID, or whose document, is stored already is not
    // stored again. Raises for a foreign emitter or a file without stamp.
    static QString attachStamped(const TMapString& PS, TCON_DB& condb, const QString& xml, int INDX,
                                 const StampedHead& head);
    // attachStamped of the text, its head read from the Comprobante rootOf gives.
    template <class Comprobante>
    static QString attachStampedText(const TMapString& PS, TCON_DB& condb, const QString& xml, int INDX,
                                     Comprobante (*rootOf)(TXMLDocument&))
    {
        TXMLDocument doc;
        doc.LoadFromXML(xml.toUtf8());
        const Comprobante comprobante = rootOf(doc);
        StampedHead head;
        head.folio = folioOf(comprobante.Get_Folio());
        head.serie = comprobante.Get_Serie();
        head.fecha = comprobante.Get_Fecha();
        head.total = totalOf(comprobante.Get_Total());
        head.rfcEmisor = comprobante.Find_Emisor().Get_Rfc();
        return attachStamped(PS, condb, xml, INDX, head);
    }
    // The taxes a payment complement pays of the stored stamped document: a bean with the Folio
    // of the Comprobante rootOf gives, filled by read(comprobante, bean). Without a stored
    // document raises "Error no se encontro el CFDI timbrado de la nota " + SERIE + "-" + FOLIO.
    template <class Comprobante, class Read>
    static TImpuestosCP_bean paidDocumentTaxes(const std::optional<TFCDI_BEAN>& CFDI_BEAN, int FOLIO,
                                               const QString& SERIE, Comprobante (*rootOf)(TXMLDocument&), Read read)
    {
        if (!CFDI_BEAN)
            throw AppError(missingStampedCfdi(SERIE, QString::number(FOLIO)));
        TXMLDocument doc;
        doc.LoadFromXML(CFDI_BEAN->XML.toUtf8());
        const Comprobante comprobante = rootOf(doc);
        TImpuestosCP_bean bean;
        bean.cfdi = comprobante.Get_Folio();
        read(comprobante, bean);
        return bean;
    }
    // A document-level transferred tax, with the base given.
    template <class Traslado>
    static TTRASLADO trasladoOf(const Traslado& t, const QString& base)
    {
        TTRASLADO item;
        item.Base = base;
        item.Set_Tasa(t.Get_TasaOCuota());
        item.Set_Impuesto(t.Get_Impuesto());
        item.Set_Importe(t.Get_Importe());
        item.Set_TipoFactor(t.Get_TipoFactor());
        return item;
    }
    // The Folio and Total, as written, of the Comprobante rootOf gives of the text.
    template <class Comprobante>
    static void readFolioAndTotal(const QString& xml, Comprobante (*rootOf)(TXMLDocument&), QString& folio,
                                  QString& importe)
    {
        TXMLDocument doc;
        doc.LoadFromXML(xml.toUtf8());
        const Comprobante comprobante = rootOf(doc);
        folio = comprobante.Get_Folio();
        importe = comprobante.Get_Total();
    }
    // The child elements with that local name in the parent's own namespace; none under a null handle.
    static QList<TXMLNode> childrenNamed(const TXMLNode& parent, const char* localName);
    static TXMLNode childNamed(const TXMLNode& parent, const char* localName);
    // The concepts of the Conceptos element into PARTES_, in document order. Every concept read
    // before the first one with a tax puts "EXIST_IMPUESTOS" at the top of SL.
    static void loadConcepts(TConceptos& PARTES_, const TXMLNode& conceptos, QStringList& SL, bool fourZero);
};
