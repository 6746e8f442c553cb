#include "DemoSession.h"
#include "RestStampDouble.h"
#include "cfdi/CfdiChecks.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/rules/tCFDIFactory.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "inventory/rules/TTRASLADOSERVICE.h"
#include "support/CfdiChecker.h"
#include "support/TestErrors.h"
#include "support/QuietProgress.h"
#include <QDir>
#include <QRegularExpression>

// The program plugs the Carta Porte service into the transfer service: a route's transfer gets
// its exit folio's Carta Porte row instead of "Error: CARTA PORTE NO DISPONIBLE".
TEST(DemoCartaPorte, TheTransferServiceFillsTheRoutesCartaPorte)
{
    DemoSession session;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(session.dir.path());
    execCommitted(session.database(), "INSERT INTO RUTA (ID_RUTA, ID_CHOFER, ID_VEHICULO) VALUES (77, 0, 0)");
    auto conn = session.dmod->newConnection();
    TTRASLADOSERVICE::FILL_TRASLADO_Y_CARTAPORTE_FROM_RUTA(77, 990, "ALM1", *conn);
    TCON_DB::COMMIT(conn.get(), false);
    QDir::setCurrent(previous);
    const QString xml =
        readCommitted(session.database(),
                      "SELECT XML FROM FAC_ELEC_CARTAPORTE WHERE FOLIO_SALIDA=990 AND TYPE_COMPLEMENTO=1")
            .toString();
    EXPECT_TRUE(xml.contains("<CartaPorte xmlns=\"http://www.sat.gob.mx/CartaPorte30\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("Version=\"3.0\" TranspInternac=\"No\" TotalDistRec=\"0\"")) << xml.toStdString();
}

// A route of the demo's first truck and driver delivering sale 0-41 to customer 2, and transfer
// T-1 of its exit folio stamped at the REST provider: the provider refuses the first sending and
// stamps the second. The Carta Porte filled from the route goes with the company as origin (its
// state in the SAT's code), the customer as destination, the truck's permit and insurance, the
// driver, the weights and the distance completed in the editor, and an id of the SAT's pattern
// kept in its row from the first sending on.
TEST(DemoCartaPorte, ARoutesCartaPorteIsStampedWithItsIdAndTheTrucksInsurance)
{
    DemoSession session;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(session.dir.path());
    const auto exec = [&](const QString& sql, const QVariantMap& params = {}) {
        execCommitted(session.database(), sql, params);
    };
    exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN) "
         "VALUES (1, 2, '0', 41, 57, CURRENT_TIMESTAMP, 2, 0, 'ALM1', 'N')");
    exec("INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CB, NOMBRE, CANTIDAD, PRECIO, IVA, "
         "FAC_ALM, CVE_UNIDAD, FACTOR_CONV) VALUES (1, 2, '0', 41, 1, 'LEC001', '7501000000012', "
         "'LECHE ENTERA 1 L', 2, 28.5, 0, 'ALM1', 1, 1)");
    exec("INSERT INTO RUTA (ID_RUTA, ID_CHOFER, ID_VEHICULO) VALUES (78, 1, 1)");
    exec("INSERT INTO RUTA_DET (ID_RUTA, CIA, TIPO_DOC, SERIE, FOLIO, STATUS_RD) VALUES (78, 1, 2, '0', 41, 0)");
    auto conn = session.dmod->newConnection();
    TTRASLADOSERVICE::FILL_TRASLADO_Y_CARTAPORTE_FROM_RUTA(78, 991, "ALM1", *conn);
    TCON_DB::COMMIT(conn.get(), false);

    // The transfer of that exit folio, and the REST provider.
    exec("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, SUBTOTAL, DESCUENTO, IVA, IEPS, TOTAL, FECHA, CLIENTE, "
         "STATUS, FAC_ALM, ORIGEN, ID_MONEDA, FORMA_PAGO, USOCFDI, TIPO_FAC, TIPO_IMPRESION, FOLIO_SAL) VALUES (1, 6, "
         "'T', 1, 0, 0, 0, 0, 0, CURRENT_TIMESTAMP, 2, 0, 'ALM1', 'N', 0, 0, 'S01', 0, 0, 991)");
    exec("INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, NOMBRE, CANTIDAD, PRECIO, IVA, PORC_IVA, "
         "IEPS, PORC_IEPS, IMPORTE_DESC_UNI, PU_SD, DESC_UNIDAD, B_IVA, CVE_UNIDAD) VALUES (1, 6, 'T', 1, 1, "
         "'LEC001', 'LECHE ENTERA 1 L', 2, 0, 0, 0, 0, 0, 0, 0, 'PIEZA', '0', 1)");
    exec("INSERT INTO FAC_ELEC_EXTRADATA (CIA, TIPO_DOC, FOLIO, SERIE, EXPORTACION, VERSION) "
         "VALUES (1, 6, 1, 'T', '01', '4.0')");
    const QString token = "tok-DEMO";
    SatLedger ledger;
    RestStampDouble rest{ledger, token};
    exec("DELETE FROM FAC_ELEC_WS");
    exec("INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT,TOKEN) "
         "VALUES (5,'PRUEBA',:URL,'','',1,'usuario1',:PASS,0,:TOKEN)",
         {{"URL", rest.baseUrl()},
          {"PASS", TENCRYP_DECRYPT::Cifrar("clave-secreta", CLAVE_CIFRADO)},
          {"TOKEN", TENCRYP_DECRYPT::Cifrar(token, CLAVE_CIFRADO)}});
    rest.script({{Step::Reject}, {Step::Accept}});
    QDir().mkpath("compartidos");
    const TMapString params{{"PATH_COMPARTIDOS", session.dir.filePath("compartidos") + "/"},
                            {"PATH_APP", session.dir.path() + "/"},
                            {"VERSION_CFDI", "4.0"}};
    const TWHERE where{{"CIA", "1"},          {"TIPO_DOC", "6"}, {"SERIE", "T"},     {"FOLIO", "1"},
                       {"VAL_LAST_NOT", "0"}, {"CLAVE", "2"},    {"ID_CLAVE", "ALM1"}};
    const auto stamp = [&](bool again) {
        TTypeCFDI kind;
        QuietProgress progress;
        const ICFDIPtr builder = tCFDIFactory::getVersionCFD(params, *conn, kind);
        return builder->GENERARYTIMBRARFAC(params, kind, where, progress, again, {}, nullptr);
    };
    const auto storedId = [&] {
        return readCommitted(session.database(),
                             "SELECT XML FROM FAC_ELEC_CARTAPORTE WHERE FOLIO_SALIDA=991 AND TYPE_COMPLEMENTO=1")
            .toString()
            .section("IdCCP=\"", 1)
            .left(36);
    };

    // The route gives no weights: the Carta Porte is refused before it is sent until the editor
    // completes them, as the user does.
    EXPECT_EQ(errorOf([&] { stamp(false); }),
              "ERROR EN LA GENARACION DEL XML" + TCartaPorteService::missing("PesoBrutoTotal EN LAS MERCANCIAS"));
    EXPECT_TRUE(rest.requests().isEmpty());
    EXPECT_EQ(storedId(), "");
    TCARTAPORTEBEAN row;
    TCartaPorteService::find_OR_Create_CartaProteDTO(991, *conn, TCartaPorteService::kCARTA_PORTE, row);
    auto cp = TCartaPorteService::GET_CP_DTO(row.TRX_CP, *conn);
    ASSERT_TRUE(cp && cp->CP_MERCANCIA);
    cp->CP_MERCANCIA->CP_MERCANCIA_HEAD.insert("UnidadPeso", "KGM");
    for (TMERCANCIA& good : cp->CP_MERCANCIA->MERCANCIAS)
        good.MERCANCIA_HEAD.insert("PesoEnKg", "2");
    cp->CP_MERCANCIA->AUTOTRANSPORTE.AUTOTRASPORTE_IDENTVEHI.insert("PesoBrutoVehicular", "7.5");
    TCartaPorteService::VALIDAR_PESO_TOTAL_MERCANCIA(*cp);
    TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(row.TRX_CP, *cp, *conn);

    // Nor the distance, which it writes as "0": refused until the editor gives each destination
    // its distance and the total is recomputed.
    EXPECT_EQ(errorOf([&] { stamp(false); }),
              "ERROR EN LA GENARACION DEL XMLError: LA CARTA PORTE TIENE TotalDistRec 0: DEBE SER DE 0.01 A 99999");
    EXPECT_TRUE(rest.requests().isEmpty());
    for (TUBICACION& u : cp->CP_UBICACIONES)
        if (u.UBICACION_HEAD.value("TipoUbicacion") == "Destino")
            u.UBICACION_HEAD.insert("DistanciaRecorrida", "18.5");
    TCartaPorteService::VALIDAR_TOTAL_DISTANCIA_RECORRIDA_TOTAL(*cp);
    TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(row.TRX_CP, *cp, *conn);

    EXPECT_FALSE(stamp(false).CORRECTO);
    const QString id = storedId();
    EXPECT_TRUE(QRegularExpression("^CCC[0-9a-fA-F]{5}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}$").match(id).hasMatch())
        << id.toStdString();
    const TRESULT_WS r = stamp(true);
    QDir::setCurrent(previous);
    ASSERT_TRUE(r.CORRECTO) << r.ERROR.toStdString();
    ASSERT_EQ(rest.requests().size(), 2);
    EXPECT_EQ(storedId(), id);
    const QString sent = QString::fromUtf8(uploadOf(rest.requests().last()).data);
    for (const QString& part :
         {QString("IdCCP=\"") + id + "\"",
          QString("TipoUbicacion=\"Origen\" RFCRemitenteDestinatario=\"EKU9003173C9\""),
          QString("NumeroExterior=\"100\" Municipio=\"039\" Estado=\"NLE\""),
          QString("TipoUbicacion=\"Destino\" RFCRemitenteDestinatario=\"CNO150101AB3\""),
          QString("PermSCT=\"TPAF01\" NumPermisoSCT=\"SCT-0001\""),
          QString("<cartaporte30:Seguros AseguraRespCivil=\"SEGUROS DEMO\" PolizaRespCivil=\"POL-1001\"/>"),
          QString("RFCFigura=\"PELJ800101AB1\""), QString("TotalDistRec=\"18.5\"")})
        EXPECT_TRUE(sent.contains(part)) << part.toStdString() << "\n" << sent.toStdString();
    EXPECT_TRUE(uploadOf(rest.requests().first()).data.contains("IdCCP=\"" + id.toUtf8() + "\""));
    EXPECT_TRUE(cfdichecker::passes(sent.toUtf8()));
    EXPECT_TRUE(cfdichecker::passes(r.XML_RESULT.toUtf8()));
    EXPECT_TRUE(passesSatChecks(r.XML_RESULT.toUtf8(), 5));
}
