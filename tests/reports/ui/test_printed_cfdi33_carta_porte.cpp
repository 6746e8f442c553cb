// The printed CFDI 3.3 with the Carta Porte complement on letter paper: locations with their
// addresses, goods with their transported quantities, road transport and the first figure, every
// catalog text resolved before the report renders.
#include "PrintedCfdi33Fixture.h"
#include "reports/print/TFQRFAC_CFDI_3_3_CP.h"
#include "KeptPrintout.h"
#include "support/CartaPorteFixture.h"
#include "support/CfdiChecker.h"
#include <QRegularExpression>

namespace {

using namespace cfdi33_print;

// Builds the complement under test: three locations, two goods, a vehicle and two figures. The
// defaults describe a valid one, and a test changes a field before calling xml() to get its
// variant.
struct CartaPorteXml {
    // The first good's 10 units are split as 4 to DE000002 and 6 to DE000003, so its two blocks
    // share an origin and differ in destination.
    QString firstGoodQuantities = "<cp:CantidadTransporta Cantidad=\"4\" IDOrigen=\"OR000001\" IDDestino=\"DE000002\"/>"
                                  "<cp:CantidadTransporta Cantidad=\"6\" IDOrigen=\"OR000001\" "
                                  "IDDestino=\"DE000003\"/>";
    // Empty by default, so the second good prints without any quantity block.
    QString secondGoodQuantities;
    // When false the whole Mercancias element is left out, and the road transport goes with it
    // because Autotransporte is nested inside.
    bool goods = true;

    QString xml() const
    {
        // %6 stands inside the opening tag and takes a whole attribute: the origin passes an empty
        // text, while each destination passes its DistanciaRecorrida.
        const QString location =
            "<cp:Ubicacion TipoUbicacion=\"%1\" IDUbicacion=\"%2\" RFCRemitenteDestinatario=\"%3\" "
            "NombreRemitenteDestinatario=\"%4\" FechaHoraSalidaLlegada=\"%5\" %6>"
            "<cp:Domicilio Calle=\"%7\" NumeroExterior=\"%8\" Estado=\"NLE\" Pais=\"MEX\" "
            "CodigoPostal=\"%9\"/></cp:Ubicacion>";
        // The totals must follow the parts if these are edited: 150 + 200 gives TotalDistRec 350,
        // weights of 20 + 10 give PesoBrutoTotal 30.000, and NumTotalMercancias counts the two
        // goods.
        return "<cp:CartaPorte xmlns:cp=\"http://www.sat.gob.mx/CartaPorte30\" Version=\"3.0\" "
               "IdCCP=\"CCCBCD94-870A-4332-A52A-A52AA52AA52A\" TranspInternac=\"No\" TotalDistRec=\"350\">"
               "<cp:Ubicaciones>"
               + location.arg("Origen", "OR000001", "EKU9003173C9", "BODEGA NORTE", "2019-05-10T08:00:00", "", "JUAREZ",
                              "10", "64000")
               + location.arg("Destino", "DE000002", "XAXX010101000", "SUCURSAL UNO", "2019-05-10T12:00:00",
                              "DistanciaRecorrida=\"150\"", "HIDALGO", "20", "66000")
               + location.arg("Destino", "DE000003", "XAXX010101000", "SUCURSAL DOS", "2019-05-10T16:30:00",
                              "DistanciaRecorrida=\"200\"", "MORELOS", "30", "67000")
               + "</cp:Ubicaciones>"
               + (goods ? "<cp:Mercancias PesoBrutoTotal=\"30.000\" UnidadPeso=\"KGM\" NumTotalMercancias=\"2\">"
                          "<cp:Mercancia BienesTransp=\"25172504\" Descripcion=\"LLANTA RIN 15\" Cantidad=\"10\" "
                          "ClaveUnidad=\"KGM\" PesoEnKg=\"20\" MaterialPeligroso=\"No\">"
                              + firstGoodQuantities
                              + "</cp:Mercancia><cp:Mercancia BienesTransp=\"99999999\" "
                                "Descripcion=\"ACEITE MOTOR\" Cantidad=\"5\" ClaveUnidad=\"KGM\" PesoEnKg=\"10\" "
                                "Moneda=\"USD\">"
                              + secondGoodQuantities
                              + "</cp:Mercancia><cp:Autotransporte PermSCT=\"TPAF01\" NumPermisoSCT=\"PERM-123\">"
                                "<cp:IdentificacionVehicular ConfigVehicular=\"C2\" PesoBrutoVehicular=\"10\" "
                                "PlacaVM=\"ABC1234\" AnioModeloVM=\"2018\"/><cp:Seguros "
                                "AseguraRespCivil=\"SEGUROS DEMO\" PolizaRespCivil=\"POL-77\"/>"
                                "</cp:Autotransporte></cp:Mercancias>"
                        : QString())
               + "<cp:FiguraTransporte><cp:TiposFigura TipoFigura=\"01\" RFCFigura=\"VAAM130719H60\" "
                 "NumLicencia=\"LIC-0001\" NombreFigura=\"JUAN PEREZ\"/><cp:TiposFigura TipoFigura=\"02\" "
                 "RFCFigura=\"XEXX010101000\" NombreFigura=\"OTRA FIGURA\"/></cp:FiguraTransporte>"
                 "</cp:CartaPorte>";
    }
};

// Transfer T-3 with an exempt IVA after the IVA and IEPS of its first concept.
Invoice33 transfer(const QString& complement)
{
    Invoice33 d;
    d.head = "Serie=\"T\" Folio=\"3\" TipoDeComprobante=\"T\" SubTotal=\"1000.00\" Total=\"1160.00\"";
    d.related.clear();
    // The exempt tax has neither rate nor amount, which lets a test see how a concept row prints
    // when both are missing.
    d.conceptTaxes = "<cfdi:Impuestos><cfdi:Traslados>" + tax("002", "0.160000", "160.00")
                     + tax("003", "0.265000", "265.00")
                     + "<cfdi:Traslado Base=\"1000.00\" Impuesto=\"002\" TipoFactor=\"Exento\"/>"
                       "</cfdi:Traslados></cfdi:Impuestos>";
    // An empty text here gives a transfer without Carta Porte.
    d.complement = complement;
    return d;
}

// Adds to the base fixture the form's registration, the catalog texts and a stored transfer T-3,
// and points datos at it, so that the registry and form() both print the same document.
class PrintedCartaPorte33Test : public PrintedCfdi33Test {
protected:
    void SetUp() override
    {
        // The base has to be set up first, since the steps below work on the database and the
        // datos it provides.
        PrintedCfdi33Test::SetUp();
        ReportClasses::registerClass("TFQRFAC_CFDI_3_3_CP", [] { return std::make_unique<TFQRFAC_CFDI_3_3_CP>(); });
        // These are the codes CartaPorteXml uses for its permit, vehicle and first figure, so
        // their descriptions can be looked up. The rows are committed because uncommitted ones
        // would stay invisible to another transaction.
        for (const auto& [catalog, key, text] :
             {std::tuple{"c_TipoPermiso", "TPAF01", "Autotransporte Federal de carga general."},
              std::tuple{"c_ConfigAutotransporte", "C2", "Camión Unitario (2 llantas en el eje delantero)"},
              std::tuple{"c_FiguraTransporte", "01", "Operador"}})
            execCommitted(sat, "INSERT INTO CAT_SAT (NAME_CAT, ID_CAT, DESC_VALOR1) VALUES (:C, :K, :D)",
                          {{"C", catalog}, {"K", key}, {"D", text}});
        // The sale, the stored CFDI and datos must agree on type 6, series T and folio 3, or the
        // form would not find its document.
        addSale(6, "T", 3, 7);
        store(6, "T", 3, transfer(CartaPorteXml().xml()).xml());
        datos.TIPO_DOC = 6;
        datos.SERIE = "T";
        datos.FOL = 3;
    }
    // Each call fills a new form from what is stored at that moment, so a test changes the data
    // first and calls this afterwards.
    std::unique_ptr<TFQRFAC_CFDI_3_3_CP> form() { return filled<TFQRFAC_CFDI_3_3_CP>(); }
};

// A 3.3 stored with a Carta Porte 3.0 prints it as well.
TEST_F(PrintedCartaPorte33Test, TransferPrintsLocationsGoodsWithTheirQuantitiesTransportAndTheFirstFigure)
{
    // The stored complement is one the SAT accepts.
    EXPECT_TRUE(cfdichecker::passes(CartaPorteXml().xml().toUtf8()));
    EXPECT_EQ(TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRFAC_CFDI_3_3_CP", 2, datos), "OK");
    // The file name is not assumed: the folder must hold exactly one PDF, and the assertion on the
    // size also protects first() from an empty list.
    const QStringList pdfs = QDir(dir.path() + "/compartidos/CFDI").entryList({"*.PDF"});
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_EQ(keptAndRead("TFQRFAC_CFDI_3_3_CP", dir.path() + "/compartidos/CFDI/" + pdfs.first()), QStringList());
    const QString flat = pdfPages(dir.path() + "/compartidos/CFDI/" + pdfs.first()).join('\n').simplified();
    for (const QString& expected :
         {QString("TRASLADO (T)"), QString("CARTA PORTE"), QString("VERSION:"),
          QString("CALLE:JUAREZ NUM. EXT:10 ESTADO:Nuevo León CP:64000"), QString("JUAN PEREZ")})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString();
    EXPECT_EQ(satAttachments(), 0);

    auto printed = form();
    const QStringList texts = rendered(*printed);
    // Gives the first occurrence only. The addresses come back under the goods, so the comparisons
    // that follow concern the locations section, which prints earlier.
    const auto at = [&](const QString& t) { return texts.indexOf(t); };
    // The address is put together from street, number, state and postal code, with the state code
    // NLE already replaced by its catalog name.
    const QString origin = "CALLE:JUAREZ NUM. EXT:10 ESTADO:Nuevo León CP:64000";
    const QString second = "CALLE:HIDALGO NUM. EXT:20 ESTADO:Nuevo León CP:66000";
    const QString third = "CALLE:MORELOS NUM. EXT:30 ESTADO:Nuevo León CP:67000";
    // Three locations in document order, each with its own values and address.
    EXPECT_LT(at("OR000001"), at("DE000002"));
    EXPECT_LT(at("DE000002"), at("DE000003"));
    for (const QString& value : {QString("Origen"), QString("2019-05-10T08:00:00"), QString("EKU9003173C9"),
                                 QString("BODEGA NORTE"), QString("150"), QString("SUCURSAL DOS"),
                                 QString("2019-05-10T16:30:00"), QString("200"), QString("3.0"), QString("350")})
        EXPECT_TRUE(texts.contains(value)) << value.toStdString();
    EXPECT_LT(at("OR000001"), at(origin));
    EXPECT_LT(at(origin), at("DE000002"));
    EXPECT_LT(at("DE000002"), at(second));
    EXPECT_LT(at(second), at("DE000003"));
    // Two quantity blocks under the first good, none under the second.
    EXPECT_EQ(texts.count("ORIGEN:"), 2);
    // The first block comes after the first good and the last one before the second good, so both
    // belong to the first.
    EXPECT_LT(at("LLANTA RIN 15"), at("ORIGEN:"));
    EXPECT_LT(texts.lastIndexOf("ORIGEN:"), at("ACEITE MOTOR"));
    EXPECT_EQ(texts.count(origin), 3);  // its location and both origins
    // Each destination's address appears once in its location and once in the quantity block that
    // delivers there.
    EXPECT_EQ(texts.count(second), 2);
    EXPECT_EQ(texts.count(third), 2);
    EXPECT_LT(at("4"), at("6"));
    EXPECT_TRUE(texts.contains("Kilogramo"));
    EXPECT_TRUE(texts.contains("Llantas para automóviles"));
    EXPECT_EQ(texts.count("VALOR NO ENCONTRADO"), 1);  // the second good's product
    EXPECT_TRUE(texts.contains("Autotransporte Federal de carga general."));
    EXPECT_TRUE(texts.contains("Camión Unitario (2 llantas en el eje delantero)"));
    for (const QString& value : {QString("PERM-123"), QString("ABC1234"), QString("2018"), QString("SEGUROS DEMO"),
                                 QString("POL-77"), QString("Operador"), QString("LIC-0001")})
        EXPECT_TRUE(texts.contains(value)) << value.toStdString();
    // The complement lists two figures, but the form prints just the first.
    EXPECT_FALSE(texts.contains("OTRA FIGURA"));
    // The goods' currency leaves the totals' own.
    EXPECT_EQ(labelOf(*printed, "QRLMONEDA").caption, "MXN");
    EXPECT_EQ(labelOf(*printed, "QRLTITDOC").caption, "TRASLADO (T)");
    // Printed again from the preview, with the catalog connection long closed.
    EXPECT_EQ(satAttachments(), 0);
    EXPECT_EQ(rendered(*printed), texts);
}

// The Carta Porte 2.0 a 3.3 transfer is built with, its elements in "cartaporte20:" as sent.
TEST_F(PrintedCartaPorte33Test, ATransferBuiltWithCartaPorte20PrintsIt)
{
    QString complement = storedCartaPorte20();
    // The pattern prefixes opening and closing names alike, so "<Ubicacion" becomes
    // "<cartaporte20:Ubicacion" and "</Ubicacion" becomes "</cartaporte20:Ubicacion". It relies on
    // the source having no prefixes yet. The namespace declaration must then be bound to the same
    // prefix, or the XML would no longer be well formed for a namespace-aware parser.
    complement.replace(QRegularExpression("<(/?)(\\w+)"), "<\\1cartaporte20:\\2")
        .replace("xmlns=", "xmlns:cartaporte20=");
    // Checks that the rewritten text is still accepted, so a failure further down points to the
    // form and not to the replacement above.
    ASSERT_TRUE(cfdichecker::passes(complement.toUtf8()));
    store(6, "T", 3, transfer(complement).xml());
    auto printed = form();
    ASSERT_TRUE(printed->CP_DTO);
    const QStringList texts = rendered(*printed);
    for (const QString& value :
         {QString("CARTA PORTE"), QString("2.0"), QString("OR000001"), QString("DE000008"), QString("EKU9003173C9"),
          QString("FER010101AB1"), QString("LECHE"), QString("ORIGEN:"), QString("P-1"),
          QString("Camión Unitario (2 llantas en el eje delantero)"), QString("ABC123"), QString("2020"),
          QString("SEGUROS DEMO"), QString("POL-123"), QString("Operador"), QString("LIC-0001"), QString("MARIO VAZQUEZ")})
        EXPECT_TRUE(texts.contains(value)) << value.toStdString();
}

TEST_F(PrintedCartaPorte33Test, GoodsWithoutQuantitiesComplementWithoutGoodsAndDocumentWithoutComplement)
{
    CartaPorteXml later;
    // The quantities are copied before the first good's are cleared; the other way round neither
    // good would have any.
    later.secondGoodQuantities = later.firstGoodQuantities;
    later.firstGoodQuantities.clear();
    EXPECT_TRUE(cfdichecker::passes(later.xml().toUtf8()));
    store(6, "T", 3, transfer(later.xml()).xml());
    QStringList texts = rendered(*form());
    EXPECT_EQ(texts.count("ORIGEN:"), 2);
    // With two blocks in total and the first one after ACEITE MOTOR, none can stand under the
    // first good.
    EXPECT_LT(texts.indexOf("ACEITE MOTOR"), texts.indexOf("ORIGEN:"));

    // A complement without goods, which the SAT would refuse, still prints its locations.
    CartaPorteXml bare;
    // Dropping the goods removes the transport as well, so AUTOTRANSPORTE is among the absent
    // titles, while the figure lies outside that element and still prints.
    bare.goods = false;
    store(6, "T", 3, transfer(bare.xml()).xml());
    auto printed = form();
    ASSERT_TRUE(printed->CP_DTO);
    // The complement itself is loaded and only its goods are unset, which the form must accept
    // without printing their bands.
    EXPECT_FALSE(printed->CP_DTO->CP_MERCANCIA.has_value());
    texts = rendered(*printed);
    EXPECT_TRUE(texts.contains("DE000003"));
    for (const QString& absent :
         {QString("MERCANCIA"), QString("PRODUCTO: "), QString("AUTOTRANSPORTE"), QString("ORIGEN:")})
        EXPECT_FALSE(texts.contains(absent)) << absent.toStdString();
    EXPECT_TRUE(texts.contains("JUAN PEREZ"));

    // With no complement at all CP_DTO stays null and the Carta Porte bands disappear, while
    // taxes, total and seal print as in an ordinary CFDI.
    store(6, "T", 3, transfer({}).xml());
    printed = form();
    EXPECT_FALSE(printed->CP_DTO);
    texts = rendered(*printed);
    for (const QString& absent : {QString("CARTA PORTE"), QString("UBICACION"), QString("FIGURA")})
        EXPECT_FALSE(texts.contains(absent)) << absent.toStdString();
    for (const QString& present :
         {QString("TRASLADO (T)"), QString("%16-IVA"), QString("1,160.00"), QString("SELLO DIGITAL DEL CFDI")})
        EXPECT_TRUE(texts.contains(present)) << present.toStdString();
}

TEST_F(PrintedCartaPorte33Test, ConceptTaxRowsAndTheCustomersAddress)
{
    auto printed = form();
    auto& line = static_cast<rpt::StringsBand&>(*printed->report().findBand("QRSB_DET_CD"));
    // Prints one concept, counted from 0, by moving the band to it and firing its handler. It
    // returns the child band, which holds the taxes and whose height the handler may change.
    const auto printConcept = [&](int index) -> rpt::Band& {
        bool print = true;
        line.setIndex(index);
        line.beforePrint(line, print);
        return *line.child();
    };
    rpt::Band& taxes = printConcept(0);
    // The third pair is the exempt tax: with no rate and no amount only the fixed signs remain,
    // "%-IVA" and "$".
    const QStringList expected[] = {{"%16-IVA", "$160.00"}, {"%26.5-IEPS", "$265.00"}, {"%-IVA", "$"}};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(labelOf(*printed, "QRLIMP" + QString::number(k)).caption, expected[k - 1][0]) << k;
        EXPECT_EQ(labelOf(*printed, "QRLIMPIMP" + QString::number(k)).caption, expected[k - 1][1]) << k;
    }
    EXPECT_EQ(taxes.height, 19);
    // The second concept must disable all the slots the first one filled. The height stays 19, as
    // it was with three taxes.
    printConcept(1);
    EXPECT_EQ(taxes.height, 19);
    for (int k = 1; k <= 8; ++k)
        EXPECT_FALSE(labelOf(*printed, "QRLIMP" + QString::number(k)).enabled) << k;
    // The document's rate prints as written.
    EXPECT_EQ(printed->report().find<rpt::Memo>("QRM_Imptras")->lines,
              QStringList{"(002) IVA     %0.160000     $  160.00"});

    // A customer with a note prints its address and not the note.
    EXPECT_EQ(printed->report().find<rpt::Label>("QRLOBSCLI"), nullptr);
    EXPECT_TRUE(labelOf(*printed, "QRLDIRCLI").enabled);
    EXPECT_TRUE(labelOf(*printed, "QRLDIRCLI").caption.contains("AV. REFORMA 100"));
    EXPECT_FALSE(rendered(*printed).contains("ENTREGAR EN ANDEN 3"));
    // The address depends on the note being there: once the note is null the address label is
    // switched off, although the address itself was not touched.
    exec("UPDATE CLIENTES SET OBS_CLI = NULL");
    EXPECT_FALSE(labelOf(*form(), "QRLDIRCLI").enabled);
    // A sale pointing to customer 999 must still fill without an error, just without the address.
    exec("UPDATE VENTA SET CLIENTE = 999 WHERE TIPO_DOC = 6");  // a customer row that is missing
    EXPECT_FALSE(labelOf(*form(), "QRLDIRCLI").enabled);
}

TEST_F(PrintedCartaPorte33Test, AFillFailingAfterTheComplementLeavesNoCatalogConnection)
{
    // Without this setting the fill stops after the sale and the CFDI have been read, as the two
    // trail entries show. The catalog connection must be closed even when the error ends the fill
    // early.
    settings.remove("NOM_SYS");
    EXPECT_EQ(errorOf([&] { form(); }), "Error DATOS FACTURAS |NO SE ENCONTRO PARAMETRO DEL SISTEMA:NOM_SYS");
    EXPECT_EQ(trail(), (QStringList{"SALE DE LOAD VENTA", "SALE DE GET_FAC_CFDI"}));
    EXPECT_EQ(satAttachments(), 0);
}

}  // namespace
