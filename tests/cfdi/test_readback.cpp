/*
 * Checks the readers that take a stored CFDI apart again: concepts with their taxes, the INE and
 * payment complements, the stamp, and the taxes a payment takes over from an invoice. The tests
 * load XML into a TXMLDocument or a TFCDI_BEAN, hand the Complemento node, the document or the
 * bean to a reader, and compare the results as text, so the number of decimals counts. Two of them
 * compare the serialized document afterwards to show that reading leaves it unchanged. Readers
 * that write trace files run inside InRunDir, which changes the working directory for the length
 * of a scope. The last test covers discount folding and date texts, which need no document.
 */
#include "cfdi/rules/TResultadoTimbre.h"
#include "cfdi/rules/TTIMBRES.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_3.h"
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"
#include "core/base/TFile.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLDocument.h"
#include "support/TestDb.h"
#include <QDir>
#include <gtest/gtest.h>

namespace {

// A stamped 4.0 payment document as a provider returns it, the stamp (with a legend) first
// under Complemento, then the payments and an INE complement.
const QByteArray kPago40 =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" Serie=\"P\" Folio=\"31\""
    " Total=\"0\" Sello=\"SELLOCOMPROBANTE\">\r\n"
    "  <cfdi:Emisor Rfc=\"EKU9003173C9\"/>\r\n"
    "  <cfdi:Receptor Rfc=\"URE180429TM6\"/>\r\n"
    "  <cfdi:Conceptos>\r\n"
    "    <cfdi:Concepto ClaveProdServ=\"84111506\" Cantidad=\"1\" ClaveUnidad=\"ACT\" Descripcion=\"Pago\""
    " ValorUnitario=\"0\" Importe=\"0\" ObjetoImp=\"01\"/>\r\n"
    "    <cfdi:Concepto ClaveProdServ=\"50211503\" NoIdentificacion=\"A-1\" Cantidad=\"2\" ClaveUnidad=\"H87\""
    " Unidad=\"Pieza\" Descripcion=\"Caja\" ValorUnitario=\"50.00\" Importe=\"100.00\" Descuento=\"5.00\""
    " ObjetoImp=\"02\">\r\n"
    "      <cfdi:Impuestos>\r\n"
    "        <cfdi:Traslados>\r\n"
    "          <cfdi:Traslado Base=\"95.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\""
    " Importe=\"15.20\"/>\r\n"
    "        </cfdi:Traslados>\r\n"
    "        <cfdi:Retenciones>\r\n"
    "          <cfdi:Retencion Base=\"95.00\" Impuesto=\"001\" TipoFactor=\"Tasa\" TasaOCuota=\"0.100000\""
    " Importe=\"9.50\"/>\r\n"
    "          <cfdi:Retencion Base=\"95.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.106667\""
    " Importe=\"10.13\"/>\r\n"
    "        </cfdi:Retenciones>\r\n"
    "      </cfdi:Impuestos>\r\n"
    "    </cfdi:Concepto>\r\n"
    "  </cfdi:Conceptos>\r\n"
    "  <cfdi:Complemento>\r\n"
    "    <tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"1.1\""
    " UUID=\"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\" FechaTimbrado=\"2024-05-10T10:00:00\""
    " RfcProvCertif=\"AAA010101AAA\" Leyenda=\"Leyenda\" SelloCFD=\"SELLOCFD\""
    " NoCertificadoSAT=\"00001000000000000001\" SelloSAT=\"SELLOSAT\"/>\r\n"
    "    <pago20:Pagos xmlns:pago20=\"http://www.sat.gob.mx/Pagos20\" Version=\"2.0\">\r\n"
    "      <pago20:Totales TotalRetencionesIVA=\"10.13\" TotalTrasladosBaseIVA16=\"95.00\""
    " TotalTrasladosImpuestoIVA16=\"15.20\" TotalTrasladosBaseIVA0=\"200.00\" TotalTrasladosImpuestoIVA0=\"0.00\""
    " MontoTotalPagos=\"300.00\"/>\r\n"
    "      <pago20:Pago FechaPago=\"2024-05-09T12:00:00\" FormaDePagoP=\"03\" MonedaP=\"MXN\" TipoCambioP=\"1\""
    " Monto=\"100.20\" NumOperacion=\"OP-1\">\r\n"
    "        <pago20:DoctoRelacionado IdDocumento=\"11111111-2222-3333-4444-555555555555\" Serie=\"F\""
    " Folio=\"2001\" MonedaDR=\"MXN\" EquivalenciaDR=\"1\" NumParcialidad=\"2\" ImpSaldoAnt=\"500.00\""
    " ImpPagado=\"100.20\" ImpSaldoInsoluto=\"399.80\" ObjetoImpDR=\"02\">\r\n"
    "          <pago20:ImpuestosDR>\r\n"
    "            <pago20:RetencionesDR>\r\n"
    "              <pago20:RetencionDR BaseDR=\"95.00\" ImpuestoDR=\"002\" TipoFactorDR=\"Tasa\""
    " TasaOCuotaDR=\"0.106667\" ImporteDR=\"10.13\"/>\r\n"
    "            </pago20:RetencionesDR>\r\n"
    "            <pago20:TrasladosDR>\r\n"
    "              <pago20:TrasladoDR BaseDR=\"95.00\" ImpuestoDR=\"002\" TipoFactorDR=\"Tasa\""
    " TasaOCuotaDR=\"0.160000\" ImporteDR=\"15.20\"/>\r\n"
    "            </pago20:TrasladosDR>\r\n"
    "          </pago20:ImpuestosDR>\r\n"
    "        </pago20:DoctoRelacionado>\r\n"
    "        <pago20:ImpuestosP>\r\n"
    "          <pago20:RetencionesP>\r\n"
    "            <pago20:RetencionP ImpuestoP=\"002\" ImporteP=\"10.13\"/>\r\n"
    "          </pago20:RetencionesP>\r\n"
    "          <pago20:TrasladosP>\r\n"
    "            <pago20:TrasladoP BaseP=\"95.00\" ImpuestoP=\"002\" TipoFactorP=\"Tasa\" TasaOCuotaP=\"0.160000\""
    " ImporteP=\"15.20\"/>\r\n"
    "          </pago20:TrasladosP>\r\n"
    "        </pago20:ImpuestosP>\r\n"
    "      </pago20:Pago>\r\n"
    "      <pago20:Pago FechaPago=\"2024-05-10T09:00:00\" FormaDePagoP=\"01\" MonedaP=\"MXN\" Monto=\"200.00\">\r\n"
    "        <pago20:DoctoRelacionado IdDocumento=\"66666666-7777-8888-9999-000000000000\" Serie=\"F\""
    " Folio=\"2002\" MonedaDR=\"MXN\" NumParcialidad=\"1\" ImpSaldoAnt=\"200.00\" ImpPagado=\"200.00\""
    " ImpSaldoInsoluto=\"0.00\" ObjetoImpDR=\"01\"/>\r\n"
    "      </pago20:Pago>\r\n"
    "    </pago20:Pagos>\r\n"
    "    <ine:INE xmlns:ine=\"http://www.sat.gob.mx/ine\" Version=\"1.1\" TipoProceso=\"Ordinario\""
    " TipoComite=\"Ejecutivo Nacional\">\r\n"
    "      <ine:Entidad ClaveEntidad=\"AGU\" Ambito=\"Local\">\r\n"
    "        <ine:Contabilidad IdContabilidad=\"0123\"/>\r\n"
    "      </ine:Entidad>\r\n"
    "    </ine:INE>\r\n"
    "  </cfdi:Complemento>\r\n"
    "</cfdi:Comprobante>\r\n";

// Loads and serializes without reading anything in between. Comparing with this result instead of
// the raw constant keeps layout differences made by the serializer itself out of the check.
QByteArray normalized(const QByteArray& xml)
{
    TXMLDocument doc;
    doc.LoadFromXML(xml);
    return doc.XML();
}

// Runs the body in a folder of its own, where trace files land.
class InRunDir {
public:
    // The old directory is saved in the initializer list, before the body changes it. mkpath also
    // succeeds when the folder exists, so several tests can use the same one.
    InRunDir() : previous(QDir::currentPath())
    {
        QDir(TestDb::runDir()).mkpath("readback");
        QDir::setCurrent(TestDb::runDir() + "/readback");
    }
    // Restores the directory also when a failed ASSERT leaves the test early, since the destructor
    // runs on that return.
    ~InRunDir() { QDir::setCurrent(previous); }

private:
    QString previous;
};

// Compares texts, not numbers: a rate of "0.16" would not pass for "0.160000". The factor is fixed
// to "Tasa", so a tax with another factor needs its own checks.
void expectTax(const TConceptoImpuesto& t, const char* base, const char* impuesto, const char* tasa,
               const char* importe)
{
    EXPECT_EQ(t.Get_Base(), base);
    EXPECT_EQ(t.Get_Impuesto(), impuesto);
    EXPECT_EQ(t.Get_TipoFactor(), "Tasa");
    EXPECT_EQ(t.Get_TasaOCuota(), tasa);
    EXPECT_EQ(t.Get_Importe(), importe);
}

}  // namespace

// Sends one document through all the 4.0 readers in turn. They share the same tree, so a reader
// that altered it would show in the next results or in the comparison at the end.
TEST(ReadBack40, StampedPaymentDocumentReadsBackWithoutChangingIt)
{
    InRunDir dir;
    TXMLDocument doc;
    doc.LoadFromXML(kPago40);
    const cfdv40::TXMLComprobante comprobante = cfdv40::GetComprobante40(doc);
    const TXMLNode complemento = comprobante.Find_Complemento();

    TConceptos partes;
    QStringList trail;
    TUTILERIAS_CFDI_4_0::LOAD_PARTES_FROM_XML_(partes, comprobante, trail);
    ASSERT_EQ(partes.Conceptos.size(), 2);
    // The single mark comes from the first concept, which has no taxes and stands before the first
    // taxed one.
    EXPECT_EQ(trail, QStringList{"EXIST_IMPUESTOS"});
    TConceptos_Concepto& caja = partes.Get_Concepto(1);
    EXPECT_EQ(caja.Get_Descripcion(), "Caja");
    EXPECT_EQ(caja.Get_NoIdentificacion(), "A-1");
    EXPECT_EQ(caja.Get_Descuento(), "5.00");
    EXPECT_EQ(caja.OBJETOIMPUESTO, "02");
    // The first concept has no Unidad attribute; a missing attribute reads as an empty text.
    EXPECT_EQ(partes.Get_Concepto(0).Get_Unidad(), "");
    ASSERT_EQ(caja.Get_Impuestos().Get_Traslados().Traslados.size(), 1);
    expectTax(caja.Get_Impuestos().Get_Traslados().Get_Traslado(0), "95.00", "002", "0.160000", "15.20");
    ASSERT_EQ(caja.Get_Impuestos().Get_Retenciones().Retenciones.size(), 2);
    expectTax(caja.Get_Impuestos().Get_Retenciones().Get_Retencion(0), "95.00", "001", "0.100000", "9.50");
    expectTax(caja.Get_Impuestos().Get_Retenciones().Get_Retencion(1), "95.00", "002", "0.106667", "10.13");

    // The keys are those of the reader's map and not all are attribute names: ClaveEntidad arrives
    // under "CveEnditad", spelled that way. IdContabilidad loses its leading zero, "0123" becoming
    // "123".
    const TMapString ine = TUTILERIAS_CFDI_4_0::LOAD_COMPLEMENTO_INE_FROM_XML(complemento);
    EXPECT_EQ(ine, (TMapString{{"TipoProceso", "Ordinario"},
                               {"TipoComite", "Ejecutivo Nacional"},
                               {"CveEnditad", "AGU"},
                               {"Ambito", "Local"},
                               {"IdContabilidad", "123"}}));

    TLIST_TRASLADOS traslados;
    traslados.ADD_TRASLADO(TTRASLADO());  // a previous call's content does not survive
    TLIST_TRETENCION retenciones;
    QString totalPagos;
    const QList<tcomplemento_pago> pagos =
        TUTILERIAS_CFDI_4_0::LOAD_COMP_PAGOS_FROM_XML(complemento, traslados, retenciones, totalPagos);
    EXPECT_EQ(totalPagos, "300.00");
    // These two come from the attributes of Totales, not from the taxes of the single payments.
    // The zero rate is listed first, with base 200.00 and amount 0.00, then 16 percent with 95.00
    // and 15.20.
    ASSERT_EQ(traslados.LIST_TRASLADOS.size(), 2);
    EXPECT_EQ(traslados.GET_TRASLADO(0).Get_Tasa(), "0.000000");
    EXPECT_EQ(traslados.GET_TRASLADO(0).Base, "200.00");
    EXPECT_EQ(traslados.GET_TRASLADO(0).Get_Importe(), "0.00");
    EXPECT_EQ(traslados.GET_TRASLADO(1).Get_Tasa(), "0.160000");
    EXPECT_EQ(traslados.GET_TRASLADO(1).Get_Impuesto(), "002");
    EXPECT_EQ(traslados.GET_TRASLADO(1).Base, "95.00");
    EXPECT_EQ(traslados.GET_TRASLADO(1).Get_Importe(), "15.20");
    // TotalRetencionesIVA has no base or rate beside it, so the test checks only the tax "002" and
    // the amount.
    ASSERT_EQ(retenciones.LIST_TRETENCION.size(), 1);
    EXPECT_EQ(retenciones.GET_RETEN(0).Get_Impuesto(), "002");
    EXPECT_EQ(retenciones.GET_RETEN(0).Get_Importe(), "10.13");

    ASSERT_EQ(pagos.size(), 2);
    EXPECT_EQ(pagos[0].FechaPago, "2024-05-09T12:00:00");
    EXPECT_EQ(pagos[0].FormaDePagoP, "03");
    EXPECT_EQ(pagos[0].Monto, "100.20");
    EXPECT_EQ(pagos[0].NumOperacion, "OP-1");
    // The second payment leaves TipoCambioP out.
    EXPECT_EQ(pagos[1].TipoCambioP, "");
    EXPECT_EQ(pagos[1].Monto, "200.00");
    ASSERT_EQ(pagos[0].DoctosRelacionados.size(), 1);
    const tpago_docto_rel& pagado = pagos[0].DoctosRelacionados[0];
    EXPECT_EQ(pagado.IdDocumento, "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(pagado.Folio, "2001");
    // In version 2.0 the attribute is called EquivalenciaDR; its value is kept in the field
    // TipoCambioDR.
    EXPECT_EQ(pagado.TipoCambioDR, "1");
    EXPECT_EQ(pagado.NumParcialidad, 2);
    EXPECT_EQ(pagado.ImpSaldoInsoluto, "399.80");
    EXPECT_EQ(pagado.objetoImpuesto, "02");
    // These are the taxes of the related document, read from ImpuestosDR. Those of the payment as
    // a whole are checked further down in impuestosPago_ALL_DR.
    const TIMPUESTOS& dr = pagado.ImpuestosCP_ByCfdi.impuestos;
    ASSERT_EQ(dr.Traslados.LIST_TRASLADOS.size(), 1);
    EXPECT_EQ(dr.Traslados.LIST_TRASLADOS[0].Get_Tasa(), "0.160000");
    EXPECT_EQ(dr.Traslados.LIST_TRASLADOS[0].Base, "95.00");
    EXPECT_EQ(dr.Traslados.LIST_TRASLADOS[0].Get_Importe(), "15.20");
    ASSERT_EQ(dr.Retenciones.LIST_TRETENCION.size(), 1);
    EXPECT_EQ(dr.Retenciones.LIST_TRETENCION[0].Get_Base(), "95.00");
    EXPECT_EQ(dr.Retenciones.LIST_TRETENCION[0].Get_Tasa(), "0.106667");
    EXPECT_EQ(dr.Retenciones.LIST_TRETENCION[0].Get_Importe(), "10.13");
    ASSERT_EQ(pagos[0].impuestosPago_ALL_DR.LIST_IMP_TRASLADO_GLOBAL.LIST_TRASLADOS.size(), 1);
    // At payment level the amounts are read from newBase and newImporte, whereas the related
    // document's taxes above are read through Base and the getters.
    EXPECT_EQ(pagos[0].impuestosPago_ALL_DR.LIST_IMP_TRASLADO_GLOBAL.LIST_TRASLADOS[0].newBase, "95.00");
    EXPECT_EQ(pagos[0].impuestosPago_ALL_DR.list_imp_retenidos_global.LIST_TRETENCION[0].newImporte, "10.13");
    // The second payment has neither ImpuestosDR nor ImpuestosP, and its lists must be empty
    // instead of repeating the taxes of the first one.
    EXPECT_TRUE(pagos[1].DoctosRelacionados[0].ImpuestosCP_ByCfdi.impuestos.Traslados.LIST_TRASLADOS.isEmpty());
    EXPECT_TRUE(pagos[1].impuestosPago_ALL_DR.LIST_IMP_TRASLADO_GLOBAL.LIST_TRASLADOS.isEmpty());

    TTIMBRES stamp;
    stamp.LOAD_TIMBRE_FROM_XMLDOC(complemento);
    EXPECT_EQ(stamp.UUID, "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
    // The chain holds version, UUID, date, provider RFC, legend, SelloCFD and certificate number,
    // separated by single bars and enclosed in double ones. SelloSAT is not part of it.
    EXPECT_EQ(stamp.GET_CAD_OR_SAT(), "||1.1|AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE|2024-05-10T10:00:00|AAA010101AAA|"
                                      "Leyenda|SELLOCFD|00001000000000000001||");

    EXPECT_EQ(doc.XML(), normalized(kPago40));
}

// The stamp is read both from the XML tree by TTIMBRES and from a provider's reply by
// TResultadoTimbre. Both must give the same UUID and date however the element is written.
TEST(ReadBack40, StampWithAnotherPrefixAndLayoutReadsTheSameThroughBothReaders)
{
    QByteArray relaid = kPago40;
    const qsizetype start = relaid.indexOf("<tfd:TimbreFiscalDigital");
    // The stamp has no child elements, so the first "/>" after its start closes it; the 2 takes in
    // those two characters.
    const qsizetype end = relaid.indexOf("/>", start) + 2;
    // Holds the same values as the original stamp but uses another prefix, puts line breaks
    // between the attributes and moves UUID to the end. A search for the "tfd:" prefix, or one
    // relying on blanks or attribute order, would fail on it.
    relaid.replace(start, end - start,
                   "<t:TimbreFiscalDigital\r\n xmlns:t=\"http://www.sat.gob.mx/TimbreFiscalDigital\"\r\n"
                   " Version=\"1.1\"\r\n FechaTimbrado=\"2024-05-10T10:00:00\"\r\n RfcProvCertif=\"AAA010101AAA\"\r\n"
                   " Leyenda=\"Leyenda\"\r\n SelloCFD=\"SELLOCFD\"\r\n NoCertificadoSAT=\"00001000000000000001\"\r\n"
                   " SelloSAT=\"SELLOSAT\"\r\n UUID=\"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\"/>");
    for (const QByteArray& xml : {kPago40, relaid}) {
        TXMLDocument doc;
        doc.LoadFromXML(xml);
        TTIMBRES stamp;
        stamp.LOAD_TIMBRE_FROM_XMLDOC(doc.DocumentElement().FindChild("Complemento"));
        EXPECT_EQ(stamp.UUID, "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
        EXPECT_EQ(stamp.LEYENDA, "Leyenda");
        EXPECT_EQ(stamp.selloSAT, "SELLOSAT");
        // Builds the six-item reply with the document in the fourth place, the one the stamp data
        // is read from in this case.
        const TResultadoTimbre reply({"", "0", "", QString::fromUtf8(xml), "", ""});
        EXPECT_EQ(reply.FolioUUID, stamp.UUID);
        EXPECT_EQ(reply.FechaCertificacion, stamp.FECHA_TIMBRE);
        EXPECT_TRUE(stampElement(QString::fromUtf8(xml)).contains("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
    }
}

// Separates a complement that is absent, which is an error for payments, from an INE element that
// is absent or incomplete, which only gives an empty or partly empty map.
TEST(ReadBack40, MissingComplementsAndEmptyIneParts)
{
    // Loads a new document around the given inner XML and returns its Complemento. The document
    // belongs to the caller and is loaded again on each call, so a node from an earlier call
    // should not be used after the next one.
    const auto complementoOf = [](TXMLDocument& doc, const QByteArray& inner) {
        doc.LoadFromXML("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"><cfdi:Complemento>" + inner
                        + "</cfdi:Complemento></cfdi:Comprobante>");
        return doc.DocumentElement().FindChild("Complemento");
    };
    TXMLDocument doc;
    TLIST_TRASLADOS t;
    TLIST_TRETENCION r;
    QString total;
    // A stamp carries "Version" too; without the Pagos element there is no payment data.
    const QByteArray stampOnly = "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\""
                                 " Version=\"1.1\" UUID=\"U\"/>";
    // The first round has an empty Complemento, the second one holding just a stamp.
    for (const QByteArray& inner : {QByteArray(), stampOnly}) {
        const TXMLNode complemento = complementoOf(doc, inner);
        // EXPECT_THROW would not check the message, hence the explicit catch. ADD_FAILURE reports
        // the case in which nothing is thrown.
        try {
            TUTILERIAS_CFDI_4_0::LOAD_COMP_PAGOS_FROM_XML(complemento, t, r, total);
            ADD_FAILURE() << "payments read from " << inner.constData();
        } catch (const AppError& e) {
            EXPECT_EQ(e.message(), "Error no se encontro los datos de pago del xml");
        }
        EXPECT_THROW(TUTILERIAS_CFDI_3_3::LOAD_COMP_PAGOS_FROM_XML(complemento), AppError);
    }

    // No INE element gives an empty map, and so does one without TipoComite, even though
    // TipoProceso is there.
    EXPECT_TRUE(TUTILERIAS_CFDI_4_0::LOAD_COMPLEMENTO_INE_FROM_XML(complementoOf(doc, stampOnly)).isEmpty());
    EXPECT_TRUE(TUTILERIAS_CFDI_4_0::LOAD_COMPLEMENTO_INE_FROM_XML(
                    complementoOf(doc, "<ine:INE xmlns:ine=\"http://www.sat.gob.mx/ine\" TipoProceso=\"Ordinario\"/>"))
                    .isEmpty());
    // With both attributes present but no Entidad below, the map has all five keys and the three
    // values that belong to the entity are blank.
    EXPECT_EQ(
        TUTILERIAS_CFDI_4_0::LOAD_COMPLEMENTO_INE_FROM_XML(complementoOf(
            doc, "<ine:INE xmlns:ine=\"http://www.sat.gob.mx/ine\" TipoProceso=\"Ordinario\" TipoComite=\"X\"/>")),
        (TMapString{{"TipoProceso", "Ordinario"},
                    {"TipoComite", "X"},
                    {"CveEnditad", ""},
                    {"Ambito", ""},
                    {"IdContabilidad", ""}}));
}

// The stamp comes first under Complemento and also has a Version attribute, so taking the first
// child, or any child with a version, would pick the wrong element.
TEST(ReadBack33, PagosTenIsTakenByItsNamespaceAfterTheStamp)
{
    TXMLDocument doc;
    doc.LoadFromXML(
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" Version=\"3.3\"><cfdi:Complemento>"
        "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"1.1\" UUID=\"U\"/>"
        "<pago10:Pagos xmlns:pago10=\"http://www.sat.gob.mx/Pagos\" Version=\"1.0\">"
        "<pago10:Pago FechaPago=\"2024-01-02T10:00:00\" FormaDePagoP=\"03\" MonedaP=\"MXN\" Monto=\"50.00\">"
        "<pago10:DoctoRelacionado IdDocumento=\"D1\" Serie=\"A\" Folio=\"9\" MonedaDR=\"MXN\" MetodoDePagoDR=\"PPD\""
        " NumParcialidad=\"1\" ImpSaldoAnt=\"80.00\" ImpPagado=\"50.00\" ImpSaldoInsoluto=\"30.00\"/>"
        "<pago10:DoctoRelacionado IdDocumento=\"D2\" MonedaDR=\"USD\" TipoCambioDR=\"18.5\" MetodoDePagoDR=\"PPD\"/>"
        "</pago10:Pago></pago10:Pagos></cfdi:Complemento></cfdi:Comprobante>");
    // Taken after loading, so the comparison at the end shows only changes made by the reader.
    const QByteArray before = doc.XML();
    const QList<tcomplemento_pago> pagos =
        TUTILERIAS_CFDI_3_3::LOAD_COMP_PAGOS_FROM_XML(doc.DocumentElement().FindChild("Complemento"));
    // One payment holds two related documents. The second leaves out Serie, Folio and the
    // balances, and must still be listed.
    ASSERT_EQ(pagos.size(), 1);
    EXPECT_EQ(pagos[0].Monto, "50.00");
    ASSERT_EQ(pagos[0].DoctosRelacionados.size(), 2);
    EXPECT_EQ(pagos[0].DoctosRelacionados[0].MetodoDePagoDR, "PPD");
    EXPECT_EQ(pagos[0].DoctosRelacionados[0].NumParcialidad, 1);
    EXPECT_EQ(pagos[0].DoctosRelacionados[0].ImpSaldoInsoluto, "30.00");
    EXPECT_EQ(pagos[0].DoctosRelacionados[1].TipoCambioDR, "18.5");
    // A missing number stays unset, so it can be told from a real 0; missing texts have no such
    // distinction and read as empty.
    EXPECT_EQ(pagos[0].DoctosRelacionados[1].NumParcialidad, std::nullopt);
    EXPECT_EQ(doc.XML(), before);
}

// Withholdings of the concepts are added up per tax and rate, while transferred taxes come from
// the summary of the document. The test also checks the trace file and the marks left in the
// trail.
TEST(ReadBack40, ConceptWithholdingsAreSummedByTaxAndRateAndTraced)
{
    // The trace is read back below under a relative name, so the test has to run in a folder of
    // its own.
    InRunDir dir;
    TFCDI_BEAN stored;
    // Two concepts have no taxes, the third has three withholdings and the fourth a transferred
    // tax. One withholding is written RETENCION in capitals and must be counted like the others.
    stored.XML =
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Folio=\"2001\"><cfdi:Conceptos>"
        "<cfdi:Concepto Importe=\"1\"/><cfdi:Concepto Importe=\"2\"/>"
        "<cfdi:Concepto><cfdi:Impuestos><cfdi:Retenciones>"
        "<cfdi:Retencion Base=\"100\" Impuesto=\"001\" TipoFactor=\"Tasa\" TasaOCuota=\"0.100000\" Importe=\"10\"/>"
        "<cfdi:RETENCION Base=\"50.5\" Impuesto=\"001\" TipoFactor=\"Tasa\" TasaOCuota=\"0.100000\" Importe=\"5.05\"/>"
        "<cfdi:Retencion Base=\"20\" Impuesto=\"001\" TipoFactor=\"Tasa\" TasaOCuota=\"0.10\" Importe=\"2\"/>"
        "</cfdi:Retenciones></cfdi:Impuestos></cfdi:Concepto>"
        "<cfdi:Concepto><cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado Base=\"7\" Impuesto=\"002\"/></cfdi:Traslados>"
        "</cfdi:Impuestos></cfdi:Concepto></cfdi:Conceptos>"
        "<cfdi:Impuestos><cfdi:Traslados>"
        "<cfdi:Traslado Base=\"7\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"1.12\"/>"
        "</cfdi:Traslados></cfdi:Impuestos></cfdi:Comprobante>";

    const TImpuestosCP_bean bean = TUTILERIAS_CFDI_4_0::get_Impuestos_to_complementoPagos(stored, 1, 1, 2001, "F");
    EXPECT_EQ(bean.cfdi, "2001");
    const QList<TRETENCION>& ret = bean.impuestos.Retenciones.LIST_TRETENCION;
    ASSERT_EQ(ret.size(), 2);  // "0.10" is not the rate "0.100000"
    // The two lines at rate "0.100000" are merged: 100 + 50.5 = 150.5 for the base and 10 + 5.05 =
    // 15.05 for the amount. The third line, with base 20, stays separate because its rate is
    // compared as text.
    EXPECT_EQ(ret[0].Get_Base(), "150.5");
    EXPECT_EQ(ret[0].Get_Importe(), "15.05");
    EXPECT_EQ(ret[0].Get_TipoFactor(), "Tasa");
    EXPECT_EQ(ret[1].Get_Tasa(), "0.10");
    ASSERT_EQ(bean.impuestos.Traslados.LIST_TRASLADOS.size(), 1);
    EXPECT_EQ(bean.impuestos.Traslados.LIST_TRASLADOS[0].Base, "7");
    // The amount 1.12 stands only in the document-level Impuestos; the concept's own Traslado has
    // none. That shows which of the two is read.
    EXPECT_EQ(bean.impuestos.Traslados.LIST_TRASLADOS[0].Get_Importe(), "1.12");
    // One line for the Conceptos element and one for each of its four children, whether taxed or
    // not.
    EXPECT_EQ(TFile::read_file2("loglast.txt"),
              (QStringList{"cfdi:Conceptos", "cfdi:Concepto", "cfdi:Concepto", "cfdi:Concepto", "cfdi:Concepto"}));

    // Two concepts without taxes before the first taxed one leave two marks; a taxed first one none.
    TXMLDocument doc;
    doc.LoadFromXML(stored.XML.toUtf8());
    TConceptos partes;
    // Starts with an entry so the order shows: new marks go in front of "ANTES", and what the
    // caller had is kept.
    QStringList trail{"ANTES"};
    TUTILERIAS_CFDI_4_0::LOAD_PARTES_FROM_XML_(partes, cfdv40::GetComprobante40(doc), trail);
    EXPECT_EQ(trail, (QStringList{"EXIST_IMPUESTOS", "EXIST_IMPUESTOS", "ANTES"}));
    EXPECT_EQ(partes.Conceptos.size(), 4);

    // Without a stored document the error names the invoice by the series and folio passed in,
    // here "F-2001".
    try {
        TUTILERIAS_CFDI_4_0::get_Impuestos_to_complementoPagos(std::nullopt, 1, 1, 2001, "F");
        ADD_FAILURE() << "taxes read from no document";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Error no se encontro el CFDI timbrado de la nota F-2001");
    }
}

// In version 3.3 the document-level Traslado has no Base, so the base has to be added up from the
// concepts that carry the same tax and rate.
TEST(ReadBack33, PaymentTaxesTakeTheConceptBasesOfEachTaxAndRate)
{
    TFCDI_BEAN stored;
    // Tax 002 at 0.160000 appears in both concepts, with bases 100 and 50.25. Tax 003 appears in
    // one concept but not in the summary.
    stored.XML =
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" Folio=\"77\"><cfdi:Conceptos>"
        "<cfdi:Concepto><cfdi:Impuestos><cfdi:Traslados>"
        "<cfdi:Traslado Base=\"100\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"16\"/>"
        "<cfdi:Traslado Base=\"100\" Impuesto=\"003\" TipoFactor=\"Tasa\" TasaOCuota=\"0.080000\" Importe=\"8\"/>"
        "</cfdi:Traslados></cfdi:Impuestos></cfdi:Concepto>"
        "<cfdi:Concepto><cfdi:Impuestos><cfdi:Traslados>"
        "<cfdi:Traslado Base=\"50.25\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"8.04\"/>"
        "</cfdi:Traslados></cfdi:Impuestos></cfdi:Concepto></cfdi:Conceptos>"
        "<cfdi:Impuestos><cfdi:Traslados>"
        "<cfdi:Traslado Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"24.04\"/>"
        "<cfdi:Traslado Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.000000\" Importe=\"0\"/>"
        "</cfdi:Traslados></cfdi:Impuestos></cfdi:Comprobante>";
    const TImpuestosCP_bean bean = TUTILERIAS_CFDI_3_3::get_Impuestos_to_complementoPagos(stored, 1, 1, 77, "A");
    EXPECT_EQ(bean.cfdi, "77");
    // The summary decides which taxes are listed: it has two entries, so tax 003 is left out
    // although a concept has it.
    ASSERT_EQ(bean.impuestos.Traslados.LIST_TRASLADOS.size(), 2);
    // 100 + 50.25 gives 150.25. The other base of 100 belongs to tax 003 and is not counted.
    EXPECT_EQ(bean.impuestos.Traslados.LIST_TRASLADOS[0].Base, "150.25");
    EXPECT_EQ(bean.impuestos.Traslados.LIST_TRASLADOS[0].Get_Importe(), "24.04");
    // No concept has tax 002 at rate 0.000000, so the sum stays at "0" and the entry is kept.
    EXPECT_EQ(bean.impuestos.Traslados.LIST_TRASLADOS[1].Base, "0");
    EXPECT_TRUE(bean.impuestos.Retenciones.LIST_TRETENCION.isEmpty());

    // Only the zero-rate entry of the summary matches this text, so one amount turns into
    // something that is not a number. The reader must throw instead of taking it as zero.
    stored.XML.replace("Importe=\"0\"/>", "Importe=\"x\"/>");
    EXPECT_THROW(TUTILERIAS_CFDI_3_3::get_Impuestos_to_complementoPagos(stored, 1, 1, 77, "A"), AppError);
}

// Folding subtracts the discount from the subtotal and blanks the discount field when discounts
// are not to be shown.
TEST(ReadBackUtilities, DiscountFoldingAndDateTexts)
{
    // Builds a field with a single value, the one that first() reads below.
    const auto field = [](const char* alias, const char* value) {
        TDATOS d;
        d.ALIAS_CAMPO = alias;
        d.VALOR_FINAL << value;
        return d;
    };
    struct Case {
        bool show;
        const char* descuento;
        bool withSubtotal;
        const char* subtotal;
        const char* descuentoAfter;
        const char* subtotalAfter;
    };
    // Hidden: 1000.00 - 100.00 gives 900.00 and the discount is emptied. Shown: both stay as they
    // were. A blank discount changes nothing, not even its own text. An empty subtotal counts as
    // zero, so 10 gives "-10", without added decimals.
    const Case cases[] = {
        {false, "100.00", true, "1000.00", "", "900.00"}, {true, "100.00", true, "1000.00", "100.00", "1000.00"},
        {false, " ", true, "1000.00", " ", "1000.00"},    {false, "10", true, "", "", "-10"},
        {false, "100.00", false, "", "100.00", ""},  // nothing to fold into: the discount stays
    };
    for (const Case& c : cases) {
        // The positions are fixed because the checks use them: 1 is the discount and 2 the
        // subtotal, which is there only when withSubtotal is set.
        TLIST_DATOS fields{field("TOTAL", "1"), field("DESCUENTO", c.descuento)};
        if (c.withSubtotal)
            fields << field("SUBTOTAL", c.subtotal);
        // Changes the list in place, so the results are read from the same fields.
        TUTILERIAS_CFDI_3_3::VAL_DESCUENTOS(fields, c.show);
        EXPECT_EQ(fields[1].VALOR_FINAL.first(), c.descuentoAfter) << c.descuento << " " << c.subtotal;
        if (c.withSubtotal) {
            EXPECT_EQ(fields[2].VALOR_FINAL.first(), c.subtotalAfter) << c.descuento << " " << c.subtotal;
        }
    }

    QString dia, hora;
    // The day and the time come back separately through the last two arguments, and joined by a
    // blank as the return value.
    EXPECT_EQ(TUTILERIAS_CFDI_3_3::get_fromato_fechahora("2024-05-09T07:08:09", {}, dia, hora), "09/05/2024 07:08:09");
    EXPECT_EQ(dia, "09/05/2024");
    EXPECT_EQ(hora, "07:08:09");
    // A month that is not a number must raise an error instead of giving a partly filled date.
    EXPECT_THROW(TUTILERIAS_CFDI_3_3::get_fromato_fechahora("2024-xx-09T07:08:09", {}, dia, hora), AppError);
}
