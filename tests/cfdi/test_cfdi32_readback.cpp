#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_2.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLDocument.h"
#include "sales/records/TVENTA_.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

using cfdi32::TTIMBRES;
using cfdi32::TUTILERIAS_CFDI;

namespace {

QByteArray document32(const QString& complemento, const QString& body = {})
{
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" "
            "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" version=\"3.2\" total=\"1160.00\">"
            "<cfdi:Emisor rfc=\"AAA010101AAA\"><cfdi:RegimenFiscal Regimen=\"REGIMEN GENERAL\"/>"
            "<cfdi:RegimenFiscal Regimen=\"OTRO\"/></cfdi:Emisor><cfdi:Receptor rfc=\"XAXX010101000\"/>"
            + body + complemento + "</cfdi:Comprobante>")
        .toUtf8();
}

const QString kStamp10 = "<tfd:TimbreFiscalDigital version=\"1.0\" UUID=\"UUID-10\" "
                         "FechaTimbrado=\"2015-01-10T12:40:00\" selloCFD=\"CFD\" noCertificadoSAT=\"000010\" "
                         "selloSAT=\"SAT\"/>";

TTIMBRES stampOf(const QString& complemento)
{
    TXMLDocument doc;
    doc.LoadFromXML(document32(complemento));
    TTIMBRES stamp;
    stamp.LOAD_TIMBRE_FROM_XMLDOC(doc);
    return stamp;
}

}  // namespace

TEST(Cfdi32ReadBack, StampChainAndTheStampAmongOtherComplements)
{
    TTIMBRES stamp;
    stamp.VERSION = "1.0";
    stamp.UUID = "A";
    stamp.FECHA_TIMBRE = "2015-01-01T10:00:00";
    stamp.selloCFD = "X";
    stamp.noCertificadoSAT = "N";
    stamp.selloSAT = "NOT IN THE CHAIN";
    EXPECT_EQ(stamp.GET_CAD_OR_SAT(), "||1.0|A|2015-01-01T10:00:00|X|N||");
    stamp.noCertificadoSAT.clear();
    EXPECT_EQ(stamp.GET_CAD_OR_SAT(), "||1.0|A|2015-01-01T10:00:00|X|||");

    // Another complement written before the stamp, even one carrying a UUID, is not the stamp.
    const TTIMBRES read = stampOf("<cfdi:Complemento><implocal:ImpuestosLocales "
                                  "xmlns:implocal=\"http://www.sat.gob.mx/implocal\" version=\"1.0\" UUID=\"OTRO\"/>"
                                  + kStamp10 + "</cfdi:Complemento>");
    EXPECT_EQ(read.UUID, "UUID-10");
    EXPECT_EQ(read.GET_CAD_OR_SAT(), "||1.0|UUID-10|2015-01-10T12:40:00|CFD|000010||");
    EXPECT_EQ(read.selloSAT, "SAT");

    // Without a TimbreFiscalDigital element, the first child carrying a UUID.
    EXPECT_EQ(stampOf("<cfdi:Complemento><x:Otro xmlns:x=\"urn:x\"/><x:Sello xmlns:x=\"urn:x\" UUID=\"U2\"/>"
                      "</cfdi:Complemento>")
                  .UUID,
              "U2");

    // Stamps of later versions spell their names with capitals: only UUID and date are read.
    const TTIMBRES later = stampOf("<cfdi:Complemento><tfd:TimbreFiscalDigital Version=\"1.1\" UUID=\"U11\" "
                                   "FechaTimbrado=\"2024-01-01T00:00:00\" SelloCFD=\"C\" NoCertificadoSAT=\"N\" "
                                   "SelloSAT=\"S\"/></cfdi:Complemento>");
    EXPECT_EQ(later.UUID, "U11");
    EXPECT_EQ(later.FECHA_TIMBRE, "2024-01-01T00:00:00");
    EXPECT_EQ(later.selloCFD + later.selloSAT + later.noCertificadoSAT + later.VERSION, "");

    for (const QString& none : {QString("<cfdi:Complemento/>"), QString(),
                                QString("<cfdi:Complemento><x:Otro xmlns:x=\"urn:x\"/></cfdi:Complemento>")})
        EXPECT_EQ(errorOf([&] { stampOf(none); }), "Error no se encontro el timbrado en el xml")
            << none.toStdString();
}

TEST(Cfdi32ReadBack, VerificationTextAddressRegimeAndApostrophes)
{
    EXPECT_EQ(TUTILERIAS_CFDI::GET_CBB("E", "R", "1234.5", "U", "ignored"), "?re=E&rr=R&tt=0000001234.500000&id=U");
    EXPECT_EQ(TUTILERIAS_CFDI::GET_CBB("E", "R", "0", "U"), "?re=E&rr=R&tt=0000000000.000000&id=U");
    EXPECT_EQ(TUTILERIAS_CFDI::GET_CBB("E", "R", "100", "U"), "?re=E&rr=R&tt=0000000100.000000&id=U");
    EXPECT_EQ(TUTILERIAS_CFDI::GET_CBB("E", "R", "12345678901.25", "U"), "?re=E&rr=R&tt=12345678901.250000&id=U");
    EXPECT_EQ(errorOf([] { TUTILERIAS_CFDI::GET_CBB("E", "R", "mil", "U"); }),
              "'mil' no es un valor de punto flotante válido");

    const struct {
        QString attributes;
        QString address;
    } addresses[] = {
        {"calle=\"JUAREZ\" noExterior=\"10\" colonia=\"CENTRO\" codigoPostal=\"64000\" estado=\"NUEVO LEON\"",
         "JUAREZ NUM. 10 COL. CENTRO C.P. 64000 NUEVO LEON"},
        {"calle=\"JUAREZ\" estado=\"NUEVO LEON\"", "JUAREZ NUEVO LEON"},
        {"calle=\"JUAREZ\"", "JUAREZ"},
        {"calle=\"A\" noInterior=\"2\" municipio=\"MTY\" localidad=\"L\" pais=\"MEXICO\" referencia=\"R\"",
         "A NUM. INT. 2 MUN.:  MTY LOCALIDAD: L MEXICO"},
        {"noExterior=\"10\" colonia=\"CENTRO\" codigoPostal=\"64000\" estado=\"NUEVO LEON\" pais=\"MEXICO\"", ""},
    };
    for (const auto& [attributes, address] : addresses) {
        TXMLDocument doc;
        doc.LoadFromXML(("<Domicilio " + attributes + "/>").toUtf8());
        EXPECT_EQ(TUTILERIAS_CFDI::GET_DIRECCION(doc.DocumentElement()), address);
    }
    EXPECT_EQ(TUTILERIAS_CFDI::GET_DIRECCION(TXMLNode()), "");

    TXMLDocument doc;
    doc.LoadFromXML(document32({}));
    EXPECT_EQ(TUTILERIAS_CFDI::GET_REGIMEN(cfdv32::GetComprobante32(doc).Find_Emisor().Get_RegimenFiscal()),
              "REGIMEN GENERAL");
    TXMLDocument noRegime;
    noRegime.LoadFromXML("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\"><cfdi:Emisor rfc=\"E\">"
                         "<cfdi:RegimenFiscal/></cfdi:Emisor></cfdi:Comprobante>");
    EXPECT_EQ(TUTILERIAS_CFDI::GET_REGIMEN(cfdv32::GetComprobante32(noRegime).Find_Emisor().Get_RegimenFiscal()), "");
    EXPECT_EQ(errorOf([] { TUTILERIAS_CFDI::GET_REGIMEN({}); }), "Error no se encontro el timbrado en el xml");

    EXPECT_EQ(TUTILERIAS_CFDI::corregir_codificacion_apos("A&amp;apos;B"), "A&apos;B");
    EXPECT_EQ(TUTILERIAS_CFDI::corregir_codificacion_apos("A&amp;B"), "A&amp;B");
    EXPECT_EQ(TUTILERIAS_CFDI::ESCAPAR_CARACTERES("A'B"), "A&apos;B");
}

TEST(Cfdi32ReadBack, ConceptLinesFromTheDocumentWithTheirTraceAndFromTheSale)
{
    TXMLDocument doc;
    doc.LoadFromXML(document32({}, "<cfdi:Conceptos>"
                                   "<cfdi:Concepto cantidad=\"2\" unidad=\"PZA\" noIdentificacion=\"P1\" "
                                   "descripcion=\"TORNILLO\" valorUnitario=\"10.50\" importe=\"21.00\"/>"
                                   "<cfdi:Concepto cantidad=\"1\" descripcion=\"FLETE\" valorUnitario=\"5\" "
                                   "importe=\"5\"/></cfdi:Conceptos>"));
    const cfdv32::TXMLComprobante comprobante = cfdv32::GetComprobante32(doc);
    TPARTES partes;
    QStringList unused;
    TUTILERIAS_CFDI::LOAD_PARTES_FROM_XML_(partes, comprobante, unused);
    ASSERT_EQ(partes.LIST_PARTE.size(), 2);
    EXPECT_EQ(partes.GET_PARTE(0).GetNoIdentificacion(), "P1");
    EXPECT_EQ(partes.GET_PARTE(0).GetValorUnitario(), "10.50");
    EXPECT_EQ(partes.GET_PARTE(1).GetUnidad(), "");
    EXPECT_EQ(partes.GET_PARTE(1).GetImporte(), "5");
    EXPECT_TRUE(unused.isEmpty());

    QStringList trail;
    const TPARTES traced = TUTILERIAS_CFDI::LOAD_PARTES_FROM_XML(comprobante, trail);
    EXPECT_EQ(traced.GET_PARTE(0).GetNoIdentificacion(), "");
    EXPECT_EQ(traced.GET_PARTE(0).GetDescripcion(), "TORNILLO");
    EXPECT_EQ(trail, (QStringList{"ANTES DE EL TRY", "NUM. PARTES 2: 2", "ENTRA A FOR", "ENTRA A WITH", "INDICE:0",
                                  "PARTE: 2", "UNIDAD: PZA", "ANTES DE ADD PARTES ", "TERMINA ADD PARTES ",
                                  "ENTRA A FOR", "ENTRA A WITH", "INDICE:1", "PARTE: 1", "UNIDAD: ",
                                  "ANTES DE ADD PARTES ", "TERMINA ADD PARTES ", "ANTES DE SALIR "}));

    TVENTA_ sale;
    TVENTADETAILBEAN milk;
    milk.vproducto = "LEC1";
    milk.VDESC_PROD = "LECHE";
    milk.VDESC_UNIDAD = "LITRO";
    milk.vcantidad = 3;
    milk.VSUBTOTAL_ITEM = 12.5;
    milk.VPORC_IVA = 16;
    milk.VIVA = 2;
    milk.VPORC_IEPS = 8;
    milk.VPRECIOIEPS = 0.5;
    sale.LIST_V << milk;
    milk.VDETALLE_PROD = "ENTERA";
    sale.LIST_V << milk;
    const TPARTES lines = TUTILERIAS_CFDI::LOAD_PARTES_FROM_VENTAS(sale);
    const TPARTE& first = lines.GET_PARTE(0);
    EXPECT_EQ(first.GetDescripcion(), "LECHE   ");
    EXPECT_EQ(lines.GET_PARTE(1).GetDescripcion(), "LECHE   ENTERA");
    EXPECT_EQ(first.GetCantidad(), "3");
    EXPECT_EQ(first.GetUnidad(), "LITRO");
    EXPECT_EQ(first.GetNoIdentificacion(), "LEC1");
    EXPECT_EQ(first.GetValorUnitario(), "12.5");
    EXPECT_EQ(first.GetImporte(), "37.5");
    EXPECT_EQ(first.PORC_IVA + "|" + first.PORC_IEPS + "|" + first.TOT_IVA + "|" + first.TOT_IEPS, "16|8|6|1.5");
    EXPECT_TRUE(TUTILERIAS_CFDI::LOAD_PARTES_FROM_VENTAS(TVENTA_()).LIST_PARTE.isEmpty());
}

TEST(Cfdi32ReadBack, VerificationTextOfAStoredDocument)
{
    const QString path = TestDb::freshCopy("cfdi32_qr");
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TFCDI_BEAN bean;
    bean.ID_TRAN = 7;
    bean.TIPO_CFDI = 1;
    bean.SERIE_CFDI = "F";
    bean.FOLIO_CFDI = 300;
    bean.FECHA_VENTA = "2015-01-10T12:39:51";
    bean.FECHA_TIMBRADO = "2015-01-10T12:40:00";
    bean.XML = QString::fromUtf8(document32("<cfdi:Complemento>" + kStamp10 + "</cfdi:Complemento>"));
    bean.SERIE_REMISION = "F";
    bean.FOLIO_REMISION = 300;
    bean.UUID = " UUID-10 ";
    bean.TOTAL = 1160;
    bean.FEC_INI = QDateTime(QDate(2015, 1, 10), QTime(12, 39));
    TCFDI_DAO::INS_TIMBRE_CFDI(bean, conn);

    EXPECT_EQ(TUTILERIAS_CFDI::LOAD_CAD_FOR_CBB(1, "F", "300", conn),
              "?re=AAA010101AAA&rr=XAXX010101000&tt=0000001160.000000&id=UUID-10");
    EXPECT_EQ(errorOf([&] { TUTILERIAS_CFDI::LOAD_CAD_FOR_CBB(1, "F", "301", conn); }),
              "Error no se encontro el CFDI timbrado de la nota F-301");
    TCON_DB::ROLLBACK(&conn);
}
