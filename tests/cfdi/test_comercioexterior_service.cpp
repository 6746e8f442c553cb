/*
 * Tests the Comercio Exterior service along its whole path: a DTO of attribute maps is written to
 * XML, read back from a CFDI's Complemento, and stored in the same table that holds Carta Porte
 * rows. The first tests need no database, since they pass text, nodes or DTOs straight to the
 * static methods. The last one runs both services on one exit folio and checks that each keeps to
 * its own row. Expected failures arrive as AppError, and errorOf turns them into comparable
 * messages.
 */
#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/rules/TComercioExteriorServices.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLDocument.h"
#include "support/CartaPorteFixture.h"
#include "support/CfdiChecker.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace cce;

namespace {

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// The tag is left open on purpose, so each expectation can append its own attributes and the
// closing bracket.
const QByteArray kRoot = "<ComercioExterior xmlns=\"http://www.sat.gob.mx/ComercioExterior11\"";

// The maps list attributes in a different order from the one the writer must produce: TotalUSD
// comes first here and last in the XML. The amounts agree: 2 x 50.00 = 100.00 and 1 x 30.00 =
// 30.00, together 130.00.
tComercioExterior exportacion()
{
    tComercioExterior ce;
    ce.CE_HEAD = {{"TotalUSD", "130.00"}, {"TipoOperacion", "2"},     {"TipoCambioUSD", "17.50"},
                  {"Incoterm", "FOB"},    {"CertificadoOrigen", "0"}, {"ClaveDePedimento", "A1"},
                  {"Version", "1.1"}};
    ce.CE_EMISOR.EMISOR_DOMICILIO = {
        {"Calle", "HIDALGO"}, {"Estado", "NLE"}, {"Pais", "MEX"}, {"CodigoPostal", "64000"}, {"Municipio", "039"}};
    ce.CE_RECEPTOR.RECEPTOR_HEAD = {{"NumRegIdTrib", "123456789"}};
    ce.CE_RECEPTOR.RECEPTOR_DOMICILIO = {
        {"Calle", "MAIN ST"}, {"Estado", "TX"}, {"Pais", "USA"}, {"CodigoPostal", "78040"}};
    ce.CE_MERCANCIAS.resize(2);
    ce.CE_MERCANCIAS[0].MERCANCIA_HEAD = {{"ValorDolares", "100.00"}, {"NoIdentificacion", "LEC001"},
                                          {"CantidadAduana", "2"},    {"ValorUnitarioAduana", "50.00"},
                                          {"UnidadAduana", "06"},     {"FraccionArancelaria", "0401200100"}};
    // This item has no UnidadAduana or FraccionArancelaria, which shows that missing entries are
    // left out of the XML and not written as empty attributes.
    ce.CE_MERCANCIAS[1].MERCANCIA_HEAD = {{"NoIdentificacion", "AZU001"},
                                          {"ValorDolares", "30.00"},
                                          {"CantidadAduana", "1"},
                                          {"ValorUnitarioAduana", "30.00"}};
    return ce;
}

// Returns an empty string when the work finishes without an error, so comparing with a message
// also fails if nothing was thrown. Only AppError is caught; another exception type escapes to the
// test framework.
QString errorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppError& e) {
        return e.message();
    }
    return {};
}

}  // namespace

TEST(ComercioExteriorService, WriterShapes)
{
    tComercioExterior soloVersion;
    // With only a version set, Emisor, Receptor and Mercancias are still written as empty
    // elements, but no empty Domicilio appears in the first two.
    soloVersion.CE_HEAD = {{"Version", "1.1"}};
    EXPECT_EQ(TComercioExteriorServices::CE_TO_XML(soloVersion),
              kDeclaration + kRoot + " Version=\"1.1\"><Emisor/><Receptor/><Mercancias/></ComercioExterior>");

    // Municipio is last in the input map and second in the output, so the order comes from the
    // writer and not from how the DTO was filled.
    EXPECT_EQ(TComercioExteriorServices::CE_TO_XML(exportacion()),
              kDeclaration + kRoot
                  + " Version=\"1.1\" CertificadoOrigen=\"0\" ClaveDePedimento=\"A1\" Incoterm=\"FOB\" "
                    "TipoCambioUSD=\"17.50\" TipoOperacion=\"2\" TotalUSD=\"130.00\"><Emisor><Domicilio "
                    "Calle=\"HIDALGO\" Municipio=\"039\" Estado=\"NLE\" Pais=\"MEX\" CodigoPostal=\"64000\"/></Emisor>"
                    "<Receptor NumRegIdTrib=\"123456789\"><Domicilio Calle=\"MAIN ST\" Estado=\"TX\" Pais=\"USA\" "
                    "CodigoPostal=\"78040\"/></Receptor><Mercancias><Mercancia NoIdentificacion=\"LEC001\" "
                    "FraccionArancelaria=\"0401200100\" CantidadAduana=\"2\" UnidadAduana=\"06\" "
                    "ValorUnitarioAduana=\"50.00\" ValorDolares=\"100.00\"/><Mercancia NoIdentificacion=\"AZU001\" "
                    "CantidadAduana=\"1\" ValorUnitarioAduana=\"30.00\" ValorDolares=\"30.00\"/></Mercancias>"
                    "</ComercioExterior>");

    // An empty first goods item is skipped.
    tComercioExterior huecos = soloVersion;
    // resize leaves item 0 with an empty attribute map. Writing it would put an empty Mercancia
    // before the real one.
    huecos.CE_MERCANCIAS.resize(2);
    huecos.CE_MERCANCIAS[1].MERCANCIA_HEAD = {{"NoIdentificacion", "X"}, {"ValorDolares", "1"}};
    EXPECT_TRUE(TComercioExteriorServices::CE_TO_XML(huecos).endsWith(
        "<Mercancias><Mercancia NoIdentificacion=\"X\" ValorDolares=\"1\"/></Mercancias></ComercioExterior>"));
}

TEST(ComercioExteriorService, ReadFromACfdiAndTemplates)
{
    // NumCertificadoOrigen and the Propietario are not part of the template: read, they are dropped.
    const QByteArray stamped =
        "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
        "xmlns:cce11=\"http://www.sat.gob.mx/ComercioExterior11\"><cfdi:Complemento>"
        "<cce11:ComercioExterior Version=\"1.1\" TipoOperacion=\"2\" NumCertificadoOrigen=\"N-1\" TotalUSD=\"1.00\">"
        "<cce11:Emisor Curp=\"CURP1\"/><cce11:Propietario NumRegIdTrib=\"9\" ResidenciaFiscal=\"USA\"/>"
        "<cce11:Receptor><cce11:Domicilio Calle=\"MAIN\" Estado=\"TX\" Pais=\"USA\" "
        "CodigoPostal=\"1\"/></cce11:Receptor>"
        "<cce11:Mercancias><cce11:Mercancia NoIdentificacion=\"A\" ValorDolares=\"1.00\"/></cce11:Mercancias>"
        "</cce11:ComercioExterior><tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
        "Version=\"1.1\"/></cfdi:Complemento></cfdi:Comprobante>";
    TXMLDocument doc;
    doc.LoadFromXML(stamped);
    // ChildNode(0) of the root is cfdi:Complemento. The reader takes that container and looks for
    // the complement among its children.
    const auto ce = TComercioExteriorServices::GET_CE_DTO_FROM_NODE_XML(doc.DocumentElement().ChildNode(0), nullptr);
    ASSERT_TRUE(ce);
    // Compares the whole map, so an extra attribute such as NumCertificadoOrigen would fail the
    // test, not only a missing one.
    EXPECT_EQ(ce->CE_HEAD, (TCP_ATRIBUTOS{{"Version", "1.1"}, {"TipoOperacion", "2"}, {"TotalUSD", "1.00"}}));
    EXPECT_EQ(ce->CE_EMISOR.EMISOR_HEAD.value("Curp"), "CURP1");
    EXPECT_EQ(ce->CE_RECEPTOR.RECEPTOR_DOMICILIO.value("Calle"), "MAIN");
    ASSERT_EQ(ce->CE_MERCANCIAS.size(), 1);
    const QByteArray again = TComercioExteriorServices::CE_TO_XML(*ce);
    EXPECT_FALSE(again.contains("NumCertificadoOrigen"));
    EXPECT_FALSE(again.contains("Propietario"));

    TXMLDocument vacio;
    // A Complemento with no children at all is an error with a message, whereas text that is empty
    // or has another root just gives an empty result below.
    vacio.LoadFromXML("<Complemento/>");
    EXPECT_EQ(errorOf([&] { TComercioExteriorServices::GET_CE_DTO_FROM_NODE_XML(vacio.DocumentElement(), nullptr); }),
              "Error no se encontro los datos de pago del xml");
    EXPECT_FALSE(TComercioExteriorServices::GET_CE_DTO_FROM_XML("", nullptr));
    EXPECT_FALSE(TComercioExteriorServices::GET_CE_DTO_FROM_XML("<CartaPorte Version=\"3.0\"/>", nullptr));

    QString prefijo;
    TCP_ATRIBUTOS* destino = nullptr;
    tComercioExterior dto = exportacion();
    // One call gives three results: the returned template, the form prefix in prefijo, and destino
    // pointing at the matching map inside dto. Writing through destino therefore edits dto itself,
    // and dto must outlive the pointer.
    EXPECT_TRUE(TComercioExteriorServices::GET_PLANTILLA(prefijo, ce_Receptor_Domicilio, destino, dto, 0)
                    .contains("CodigoPostal"));
    EXPECT_EQ(prefijo, "ED_RE_");
    EXPECT_EQ(destino, &dto.CE_RECEPTOR.RECEPTOR_DOMICILIO);
    // The index selects the goods item, so 1 must yield the second item's map.
    TComercioExteriorServices::GET_PLANTILLA(prefijo, ce_Mercancia, destino, dto, 1);
    EXPECT_EQ(prefijo, "ED_");
    EXPECT_EQ(destino, &dto.CE_MERCANCIAS[1].MERCANCIA_HEAD);
    // destino still points at the second item from the call before, so this also shows that a
    // negative index resets it to null instead of leaving the old target.
    TComercioExteriorServices::GET_PLANTILLA(prefijo, ce_Mercancia, destino, dto, -1);
    EXPECT_EQ(destino, nullptr);
}

// The document's Comercio Exterior row is its own: the Carta Porte row of the same exit folio
// is neither taken nor overwritten.
// The complement is found by element and namespace, wherever the stamp stands; a Complemento
// holding only other complements has none.
TEST(ComercioExteriorService, FoundByNameBesideTheStamp)
{
    const QString stamp = "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                          "Version=\"1.1\" UUID=\"U-1\"/>";
    const QString complement = "<cce11:ComercioExterior Version=\"1.1\" TipoOperacion=\"2\" TotalUSD=\"1.00\"/>";
    // Wraps the given children in a Complemento. The cce11 prefix used by the complement text is
    // declared on the root here, so that text cannot be parsed alone. The result is used after doc
    // is gone and so must hold its own values.
    const auto read = [](const QString& children) {
        TXMLDocument doc;
        doc.LoadFromXML(("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
                         "xmlns:cce11=\"http://www.sat.gob.mx/ComercioExterior11\"><cfdi:Complemento>"
                         + children + "</cfdi:Complemento></cfdi:Comprobante>")
                            .toUtf8());
        return TComercioExteriorServices::GET_CE_DTO_FROM_NODE_XML(doc.DocumentElement().ChildNode(0), nullptr);
    };
    // With the stamp first, a reader that took the first child would pick the wrong element.
    const auto afterStamp = read(stamp + complement);
    ASSERT_TRUE(afterStamp);
    EXPECT_EQ(afterStamp->CE_HEAD.value("TotalUSD"), "1.00");
    // A Complemento with only a stamp gives an empty result and no error, unlike the childless one
    // in the previous test.
    EXPECT_FALSE(read(stamp));
}

TEST(ComercioExteriorService, StoredBesideTheCartaPorte)
{
    // Saving writes a trace file, cpresult3.XML, into the current directory. Moving to a temporary
    // one keeps it out of the source tree and lets the test find it; the former directory is
    // restored at the end.
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    const QString path = TestDb::freshCopy("comercio_exterior");
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);

    TCARTAPORTEBEAN cp;
    // The Carta Porte row for folio 700 is created and filled first, so that the Comercio Exterior
    // service meets an existing row with the same folio.
    TCartaPorteService::find_OR_Create_CartaProteDTO(700, conn, 1, cp);
    TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(
        cp.TRX_CP, *TCartaPorteService::GET_CP_DTO_FROM_XML(storedCartaPorte().toUtf8()), conn);
    // Read through the database path and not through conn, then kept as the reference for checking
    // that later saves leave this row alone.
    const QString cartaPorte =
        readCommitted(path, "SELECT XML FROM FAC_ELEC_CARTAPORTE WHERE TRX_CP=:T", {{"T", cp.TRX_CP}}).toString();
    EXPECT_TRUE(cfdichecker::passes(cartaPorte.toUtf8()));

    TCARTAPORTEBEAN row;
    // Same folio, but a new row: typeComple 2 marks it as Comercio Exterior, while the Carta Porte
    // lookup further down uses 1.
    TComercioExteriorServices::find_OR_Create_CartaProteDTO(700, conn, row);
    EXPECT_NE(row.TRX_CP, cp.TRX_CP);
    EXPECT_EQ(row.typeComple, 2);
    const QString xml = TComercioExteriorServices::SAVE_CE_FROM_DTO_TO_XML(row.TRX_CP, exportacion(), conn);
    QFile trace(work.filePath("cpresult3.XML"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    // The trace file must hold the same text the save returned.
    EXPECT_EQ(QString::fromUtf8(trace.readAll()), xml);
    EXPECT_EQ(readCommitted(path, "SELECT XML FROM FAC_ELEC_CARTAPORTE WHERE TRX_CP=:T", {{"T", cp.TRX_CP}}).toString(),
              cartaPorte);

    // Each side finds its own row by the exit folio.
    TCARTAPORTEBEAN key;
    // Only the folio is set. The Comercio Exterior lookup must reach its own row without
    // typeComple, whereas the Carta Porte lookup is given 1 explicitly.
    key.FOLIOSALIDA = 700;
    EXPECT_EQ(TComercioExteriorServices::FIND_CARTAPORTE(key, conn)->TRX_CP, row.TRX_CP);
    key.typeComple = 1;
    EXPECT_EQ(TCartaPorteService::FIND_CARTAPORTE(key, conn)->TRX_CP, cp.TRX_CP);
    TCARTAPORTEBEAN again;
    // The second call for the same folio must find the row instead of inserting another; the count
    // of 2 at the end depends on it.
    TComercioExteriorServices::find_OR_Create_CartaProteDTO(700, conn, again);
    EXPECT_EQ(again.TRX_CP, row.TRX_CP);

    const auto read = TComercioExteriorServices::GET_CE_DTO(row.TRX_CP, conn);
    ASSERT_TRUE(read);
    // Stored XML to DTO and back gives the same text, which works because the writer imposes its
    // own attribute order whatever the map holds.
    EXPECT_EQ(TComercioExteriorServices::CE_TO_XML(*read), xml.toUtf8());

    // A certificate of origin that is no number stores nothing.
    tComercioExterior malo = exportacion();
    // The DTO holds plain text, so a bad number can sit in it unnoticed; it is only rejected when
    // the save converts it to the integer the XML needs.
    malo.CE_HEAD["CertificadoOrigen"] = "x";
    EXPECT_EQ(errorOf([&] { TComercioExteriorServices::SAVE_CE_FROM_DTO_TO_XML(row.TRX_CP, malo, conn); }),
              "'x' no es un valor entero válido");
    // The row still holds the earlier XML, so the failed save neither blanked it nor left part of
    // the new document.
    EXPECT_EQ(
        readCommitted(path, "SELECT XML FROM FAC_ELEC_CARTAPORTE WHERE TRX_CP=:T", {{"T", row.TRX_CP}}).toString(),
        xml);
    // A save under an unknown id stores nothing either.
    EXPECT_EQ(errorOf([&] { TComercioExteriorServices::SAVE_CE_FROM_DTO_TO_XML(4321, exportacion(), conn); }),
              "Error: NO EXISTE EL COMPLEMENTO 4321");
    // One Carta Porte row and one Comercio Exterior row: the save under id 4321 must not have
    // inserted a third.
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_CARTAPORTE").toInt(), 2);
    QDir::setCurrent(previous);
}
