/*
 * Reads the fiscal stamp out of stamped invoices into a TTIMBRES and checks its fields, then the
 * texts made for print: the chain and the QR verification text. readStamp takes the path shared by
 * two of the tests, from bytes to document to Complemento node to stamp. The test of a missing
 * stamp walks that path itself, because it has to catch the exception, and the QR test needs no
 * stamp at all.
 */
#include "Fixtures.h"
#include "cfdi/rules/TResultadoTimbre.h"
#include "cfdi/rules/TTIMBRES.h"
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLDocument.h"
#include <gtest/gtest.h>

namespace {

// A stamped 3.3 whose stamp uses the prefix "t", one attribute a line, a legend and the UUID last,
// after another complement that also carries "Version".
const QByteArray kStamped33 =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" Version=\"3.3\" Serie=\"A\" Folio=\"7\""
    " Total=\"1160.50\" Sello=\"abcdefghijKLMNOPQR\">\n"
    "  <cfdi:Emisor Rfc=\"A&amp;B010101AB1\"/>\n"
    "  <cfdi:Receptor Rfc=\"XAXX010101000\"/>\n"
    "  <cfdi:Complemento>\n"
    "    <implocal:ImpuestosLocales xmlns:implocal=\"http://www.sat.gob.mx/implocal\" version=\"1.0\""
    " Version=\"1.0\" UUIDX=\"no\"/>\n"
    "    <t:TimbreFiscalDigital\n"
    "        xmlns:t=\"http://www.sat.gob.mx/TimbreFiscalDigital\"\n"
    "        Version=\"1.1\"\n"
    "        FechaTimbrado=\"2024-05-10T10:00:00\"\n"
    "        RfcProvCertif=\"AAA010101AAA\"\n"
    "        Leyenda=\"Leyenda del proveedor\"\n"
    "        SelloCFD=\"SELLOCFD\"\n"
    "        NoCertificadoSAT=\"00001000000000000001\"\n"
    "        SelloSAT=\"SELLOSAT\"\n"
    "        UUID=\"11111111-2222-3333-4444-555555555555\"/>\n"
    "  </cfdi:Complemento>\n"
    "</cfdi:Comprobante>\n";

// Hands LOAD_TIMBRE_FROM_XMLDOC the Complemento node, not the root, and checks on the way that
// reading leaves the document unchanged.
TTIMBRES readStamp(const QByteArray& xml)
{
    TXMLDocument doc;
    doc.LoadFromXML(xml);
    TTIMBRES stamp;
    stamp.LOAD_TIMBRE_FROM_XMLDOC(doc.DocumentElement().FindChild("Complemento"));
    // The comparison is with a second parse of the same bytes, not with the bytes themselves, so
    // differences that come from serialising do not count and a change made by the read does.
    EXPECT_EQ(doc.XML(), [&] {
        TXMLDocument fresh;
        fresh.LoadFromXML(xml);
        return fresh.XML();
    }());
    return stamp;
}

}  // namespace

TEST(StampReadBack, StampIsFoundByNamespaceWhateverItsPrefixAndLayout)
{
    const TTIMBRES s40 = readStamp(kStamped40);
    EXPECT_EQ(s40.VERSION, "1.1");
    EXPECT_EQ(s40.UUID, "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B");
    EXPECT_EQ(s40.FECHA_TIMBRE, "2024-03-01T10:16:02");
    EXPECT_EQ(s40.selloCFD, "QmFzZTY0U2VsbG8=");
    EXPECT_EQ(s40.noCertificadoSAT, "30001000000500003456");
    EXPECT_EQ(s40.selloSAT, "U2VsbG9TQVQ=");

    // Here the first child of the Complemento is not the stamp, and its UUIDX="no" would catch a
    // plain text search for "UUID".
    const TTIMBRES s33 = readStamp(kStamped33);
    EXPECT_EQ(s33.UUID, "11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(s33.FECHA_TIMBRE, "2024-05-10T10:00:00");
    EXPECT_EQ(s33.selloSAT, "SELLOSAT");

    // The provider's reply helper reads the same stamp.
    EXPECT_EQ(TResultadoTimbre({"", "0", "", QString::fromUtf8(kStamped33), "", ""}).FolioUUID, s33.UUID);
    EXPECT_EQ(TResultadoTimbre({"", "0", "", QString::fromUtf8(kStamped40), "", ""}).FolioUUID, s40.UUID);
    EXPECT_EQ(TResultadoTimbre({"", "0", "", QString::fromUtf8(kStamped33), "", ""}).FechaCertificacion,
              s33.FECHA_TIMBRE);
}

TEST(StampReadBack, MissingStampRaises)
{
    TXMLDocument doc;
    // The Complemento is there and its only child even has a UUID, but in another namespace, so
    // neither of these may pass for a stamp.
    doc.LoadFromXML("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"><cfdi:Complemento>"
                    "<x:Otro xmlns:x=\"urn:otro\" UUID=\"no\"/></cfdi:Complemento></cfdi:Comprobante>");
    TTIMBRES stamp;
    try {
        stamp.LOAD_TIMBRE_FROM_XMLDOC(doc.DocumentElement().FindChild("Complemento"));
        FAIL() << "no stamp was accepted";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Error no se encontro el timbrado en el xml");
    }
}

TEST(StampReadBack, PrintedChainIsTheSatsForStamp11)
{
    TTIMBRES stamp = readStamp(kStamped33);
    // The chain runs version, UUID, date, provider RFC, legend, CFD seal and certificate number;
    // the SAT seal is read but has no place in it.
    EXPECT_EQ(stamp.GET_CAD_OR_SAT(), "||1.1|11111111-2222-3333-4444-555555555555|2024-05-10T10:00:00|AAA010101AAA|"
                                      "Leyenda del proveedor|SELLOCFD|00001000000000000001||");
    // An empty legend takes its separator with it: the provider RFC is followed directly by
    // SELLOCFD, with no empty field between. The chain is built from the current fields at each
    // call.
    stamp.LEYENDA.clear();
    EXPECT_EQ(stamp.GET_CAD_OR_SAT(), "||1.1|11111111-2222-3333-4444-555555555555|2024-05-10T10:00:00|AAA010101AAA|"
                                      "SELLOCFD|00001000000000000001||");
    // In version 1.0 the provider RFC is left out although the field still holds AAA010101AAA.
    stamp.VERSION = "1.0";
    EXPECT_EQ(stamp.GET_CAD_OR_SAT(),
              "||1.0|11111111-2222-3333-4444-555555555555|2024-05-10T10:00:00|SELLOCFD|00001000000000000001||");
}

TEST(StampReadBack, VerificationTextIsTheSatsExpression)
{
    const QString url = "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx";
    struct Case {
        const char* total;
        // Carries the "&" on both sides, so that "1160.50" cannot pass where "1160.5" is expected.
        const char* expected;
    };
    // Trailing zeros go but one decimal stays, so 1160 gives 1160.0, and longer fractions are
    // rounded to six decimals: 0.1234567 gives 0.123457.
    for (const Case& c : {Case{"1160.50", "&tt=1160.5&"}, Case{"1160", "&tt=1160.0&"}, Case{"0.1", "&tt=0.1&"},
                          Case{"0.1234567", "&tt=0.123457&"}}) {
        const QString text =
            TUTILERIAS_CFDI::GET_CBB(url, "AAA010101AAA", "XAXX010101000", c.total, "U-1", {}, "ABCDE");
        EXPECT_TRUE(text.contains(c.expected)) << c.total << " " << text.toStdString();
    }
    // Only the "&" inside the RFC becomes "&amp;"; those that separate the parameters stay bare. A
    // seal shorter than eight characters, as ABCDE, goes in whole.
    EXPECT_EQ(TUTILERIAS_CFDI::GET_CBB(url, "A&B010101AB1", "XAXX010101000", "10", "U-1", {}, "ABCDE"),
              url + "?id=U-1&re=A&amp;B010101AB1&rr=XAXX010101000&tt=10.0&fe=ABCDE");
    // Of the sixteen characters of the seal only the last eight are used.
    EXPECT_TRUE(TUTILERIAS_CFDI::GET_CBB(url, "R", "R", "1", "U", {}, "0123456789ABCDEF").endsWith("&fe=89ABCDEF"));
    EXPECT_THROW(TUTILERIAS_CFDI::GET_CBB(url, "R", "R", "abc", "U", {}, "S"), AppError);
}
