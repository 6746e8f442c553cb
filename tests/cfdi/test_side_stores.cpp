#include "cfdi/data/TCARTAPORTEDAO.h"
#include "cfdi/data/TCFDI_RELDAO.h"
#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "cfdi/records/TCARTA_PORTE.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

TEST(PaymentNumbering, NextNumbersTotalsAndTheQueriesOfTheEditor)
{
    TCON_DB conn(TestDb::freshCopy("paynumbers"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    for (int ctrl : {3, 1})
        execSql(conn, "INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, MONEDAP, MONTO) VALUES (50, :C, 'MXN', 100)",
                {{"C", ctrl}});
    execSql(conn, "INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL) VALUES (51, 7)");
    for (int det : {1, 4})
        execSql(conn, "INSERT INTO FAC_ELEC_PAGO_DET (FOL_SAL, CTRL, CTRL_DET, IMPPAGADO) VALUES (50, 3, :D, :I)",
                {{"D", det}, {"I", det == 1 ? 100.25 : 50}});

    EXPECT_EQ(TCOMPLEMENTOPAGODAO::GET_CTRL(50, conn), 4);
    EXPECT_EQ(TCOMPLEMENTOPAGODAO::GET_CTRL(52, conn), 1);
    EXPECT_EQ(TCOMPLEMENTOPAGODETDAO::GET_CTRL(50, 3, conn), 5);
    EXPECT_EQ(TCOMPLEMENTOPAGODETDAO::GET_CTRL(50, 1, conn), 1);
    EXPECT_DOUBLE_EQ(TCOMPLEMENTOPAGODETDAO::TOTAL_PAGOS(50, 3, conn), 150.25);
    EXPECT_DOUBLE_EQ(TCOMPLEMENTOPAGODETDAO::TOTAL_PAGOS(50, 1, conn), 0);
    EXPECT_EQ(TCOMPLEMENTOPAGODAO::GET_ALL_COMPL_PAGOS_CTRL(50, conn),
              (TListMapString{{{"CTRL", "1"}}, {{"CTRL", "3"}}}));

    db::Query q;
    conn.SET_PROPERTIES(q);
    TCOMPLEMENTOPAGODAO::GET_ALL_COMPL_PAGOS_CTRL_TO_QRY(q, 50);
    EXPECT_EQ(q.field("CTRL").asInt(), 1);
    TCOMPLEMENTOPAGODAO::GET_PAGO_GEN(q, 51, 7);
    EXPECT_EQ(q.field("CTRL").asInt(), 7);
    TCOMPLEMENTOPAGODETDAO::GET_ALL_COMPL_PAGOS_DET_CTRL_TO_QRY(q, 50, 3);
    EXPECT_EQ(q.field("CTRL_DET").asInt(), 1);
    q.next();
    EXPECT_EQ(q.field("CTRL_DET").asInt(), 4);
    TCOMPLEMENTOPAGODETDAO::GET_DOCTO_REL_DET(q, 50, 3, 4);
    EXPECT_DOUBLE_EQ(q.field("IMPPAGADO").asDouble(), 50);
    q.next();
    EXPECT_TRUE(q.eof());
}

TEST(PaymentNumbering, CancellingAPaymentDocumentFreesOnlyItsReceivablePayments)
{
    TCON_DB conn(TestDb::freshCopy("paycancel"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    struct Row {
        int folio;
        int td;
        int folioPago;
        const char* serie;
    };
    for (const Row& r : {Row{1, 10, 5, "P"}, Row{2, 10, 5, "Q"}, Row{3, 10, 6, "P"}, Row{4, 1, 5, "P"}})
        execSql(conn,
                "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, TD_REL, FOLIO_PAGO, SERIE_FOLIO_PAGOS) "
                "VALUES (1, 1, 'A', :F, :T, :N, :S)",
                {{"F", r.folio}, {"T", r.td}, {"N", r.folioPago}, {"S", r.serie}});
    TCOMPLEMENTOPAGODAO::UPDATE_REL_DOC_ONCANCELPAGO(10, 5, "P", conn);
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT FOLIO, TD_REL, FOLIO_PAGO, SERIE_FOLIO_PAGOS FROM PAGOS ORDER BY FOLIO");
    q.open();
    for (int folio = 1; folio <= 4; ++folio, q.next()) {
        const bool freed = folio == 1;
        EXPECT_EQ(q.field("TD_REL").isNull(), freed) << folio;
        EXPECT_EQ(q.field("FOLIO_PAGO").isNull(), freed) << folio;
        EXPECT_EQ(q.field("SERIE_FOLIO_PAGOS").isNull(), freed) << folio;
    }
}

TEST(RelatedCfdi, RelationsByDocumentAreAddedListedAndDeleted)
{
    TCON_DB conn(TestDb::freshCopy("relbydoc"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    execSql(conn, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, UUID, TOTAL) "
                  "VALUES (1, 1, 'F', 3, 'UUID-3', 250)");
    TCFDI_RELBEAN rel;
    rel.FOL_SAL = -1;
    rel.VCIA = 1;
    rel.TD = 3;
    rel.SERIE = "N";
    rel.FOLIO = 8;
    for (const char* uuid : {"UUID-NO", "UUID-3"}) {
        rel.UUID_REL = uuid;
        TCFDI_RELDAO::ADD_CFDI_REL_BY_DOC(rel, conn);
    }
    TCFDI_RELBEAN byFolio;
    byFolio.FOL_SAL = 90;
    byFolio.UUID_REL = "UUID-3";
    TCFDI_RELDAO::ADD_CFDI_REL_PK(byFolio, conn);

    std::unique_ptr<db::Query> q = std::make_unique<db::Query>();
    db::Query* callers = q.get();
    TCFDI_RELDAO::GET_FOLIOS_REL(conn, q, 1, 3, "N", 8, -1);
    ASSERT_EQ(q.get(), callers);  // the caller's own query, re-opened
    EXPECT_FALSE(q->hasField("TIPO_CFDI"));
    EXPECT_EQ(q->field("UUID_REL").asString(), "UUID-NO");
    EXPECT_TRUE(q->field("UUID").isNull());  // not stored: empty CFDI columns
    EXPECT_TRUE(q->field("FOLIO_CFDI").isNull());
    q->next();
    EXPECT_EQ(q->field("FOLIO_CFDI").asInt(), 3);
    q->next();
    EXPECT_TRUE(q->eof());

    TCFDI_RELDAO::GET_FOLIOS_REL(conn, q, 1, 3, "N", 8, 90);
    EXPECT_TRUE(q->hasField("TIPO_CFDI"));
    EXPECT_EQ(q->field("FOL_SAL").asInt(), 90);
    EXPECT_TRUE(q->field("CIA").isNull());

    // An exit folio -1 deletes by document and UUID; another by UUID and exit folio.
    rel.UUID_REL = "UUID-NO";
    TCFDI_RELDAO::DEL_CFDI_REL(rel, conn);
    TCFDI_RELDAO::DEL_CFDI_REL(byFolio, conn);
    q->close();
    q->setSQL("SELECT FOL_SAL, UUID_REL FROM FAC_ELEC_CFDI_REL");
    q->open();
    EXPECT_EQ(q->field("UUID_REL").asString(), "UUID-3");
    EXPECT_EQ(q->field("FOL_SAL").asInt(), -1);
    q->next();
    EXPECT_TRUE(q->eof());
}

TEST(ComplementStore, RowsByExitFolioAndByIdWithNullDocumentColumns)
{
    TCON_DB conn(TestDb::freshCopy("cpstore"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TCARTAPORTEBEAN bean;
    bean.FOLIOSALIDA = 300;
    bean.USUARIO = 1;
    bean.FECHAMOD = QDateTime(QDate(2024, 5, 10), QTime(9, 30));
    for (const auto& [trx, type] : {std::pair{5, 2}, std::pair{4, 1}}) {
        bean.TRX_CP = trx;
        bean.typeComple = qint16(type);
        bean.XML = type == 1 ? "<CartaPorte/>" : "<ComercioExterior/>";
        TCARTAPORTEDAO::INSERT_CP(bean, conn);
    }
    // By exit folio and type: the folio's Carta Porte is not its newer Comercio Exterior.
    EXPECT_EQ(TCARTAPORTEDAO::GET_CP_FROM_FOLSAL(300, 1, conn)->TRX_CP, 4);
    const auto newest = TCARTAPORTEDAO::GET_CP_FROM_FOLSAL(300, 2, conn);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->TRX_CP, 5);
    EXPECT_EQ(newest->typeComple, 2);
    EXPECT_EQ(newest->XML, "<ComercioExterior/>");
    EXPECT_EQ(newest->FECHAMOD, bean.FECHAMOD);
    EXPECT_EQ(newest->TIPO_DOC, 0);
    EXPECT_EQ(newest->SERIE, "");
    EXPECT_EQ(newest->FOLIO, 0);
    EXPECT_FALSE(TCARTAPORTEDAO::GET_CP_FROM_FOLSAL(301, 2, conn));

    TCARTAPORTEBEAN edit = *TCARTAPORTEDAO::GET_CP_FROM_TRX(4, conn);
    edit.XML = "<CartaPorte Version=\"3.0\"/>";
    TCARTAPORTEDAO::UPDATE_CP_XML(edit, conn);
    EXPECT_EQ(TCARTAPORTEDAO::GET_CP_FROM_TRX(4, conn)->XML, edit.XML);
    EXPECT_EQ(TCARTAPORTEDAO::GET_CP_FROM_TRX(5, conn)->XML, "<ComercioExterior/>");
    EXPECT_FALSE(TCARTAPORTEDAO::GET_CP_FROM_TRX(6, conn));

    // The service looks up by id first, then by exit folio and type, and never by nothing.
    TCARTAPORTEBEAN key;
    EXPECT_FALSE(TCartaPorteService::FIND_CARTAPORTE(key, conn));
    key.FOLIOSALIDA = 300;
    EXPECT_EQ(TCartaPorteService::FIND_CARTAPORTE(key, conn)->TRX_CP, 4) << "without type: the Carta Porte";
    key.typeComple = 2;
    EXPECT_EQ(TCartaPorteService::FIND_CARTAPORTE(key, conn)->TRX_CP, 5);
    key.typeComple = 1;
    EXPECT_EQ(TCartaPorteService::FIND_CARTAPORTE(key, conn)->TRX_CP, 4);
    // A newer row of type 0 (an orphan of an earlier save) is never picked.
    bean.TRX_CP = 6;
    bean.typeComple = 0;
    TCARTAPORTEDAO::INSERT_CP(bean, conn);
    key.typeComple = 0;
    EXPECT_EQ(TCartaPorteService::FIND_CARTAPORTE(key, conn)->TRX_CP, 4);
    key.TRX_CP = 5;
    EXPECT_EQ(TCartaPorteService::FIND_CARTAPORTE(key, conn)->TRX_CP, 5);
}

TEST(ComplementStore, NewComplementsTakeCounterDAndAreCommitted)
{
    const QString path = TestDb::freshCopy("cpnew");
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const int before = TUTILS_DB::GET_FOLIO("D", 0, conn);

    TCARTAPORTEBEAN row;
    TCartaPorteService::find_OR_Create_CartaProteDTO(400, conn, 1, row);
    EXPECT_EQ(row.TRX_CP, before + 1);
    EXPECT_EQ(row.FOLIOSALIDA, 400);
    EXPECT_EQ(row.USUARIO, 1);
    EXPECT_EQ(row.typeComple, 1);
    EXPECT_TRUE(row.XML.isEmpty());
    EXPECT_TRUE(row.FECHAMOD.isValid());
    EXPECT_EQ(
        readCommitted(path, "SELECT TYPE_COMPLEMENTO FROM FAC_ELEC_CARTAPORTE WHERE TRX_CP=:T", {{"T", row.TRX_CP}})
            .toInt(),
        1);

    // Asked again, the folio's row comes back; no second row, no number taken.
    TCARTAPORTEBEAN again;
    TCartaPorteService::find_OR_Create_CartaProteDTO(400, conn, 1, again);
    EXPECT_EQ(again.TRX_CP, row.TRX_CP);
    EXPECT_EQ(again.typeComple, 1);
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("D", 0, conn), before + 1);

    // The folio's Comercio Exterior is a row of its own: it never takes the Carta Porte's place.
    TCARTAPORTEBEAN comercio;
    TCartaPorteService::find_OR_Create_CartaProteDTO(400, conn, 2, comercio);
    EXPECT_EQ(comercio.TRX_CP, before + 2);
    EXPECT_EQ(comercio.typeComple, 2);
    TCARTAPORTEBEAN cartaPorte;
    TCartaPorteService::find_OR_Create_CartaProteDTO(400, conn, 1, cartaPorte);
    EXPECT_EQ(cartaPorte.TRX_CP, row.TRX_CP);

    // A save of a row known only by its exit folio and type lands in that folio's stored row.
    TCARTAPORTEBEAN save;
    save.FOLIOSALIDA = 400;
    save.typeComple = 1;
    save.XML = "<CartaPorte Version=\"3.0\" TranspInternac=\"No\"/>";
    TCartaPorteService::INSERT_UPDATE_CARTAPORTE(save, conn);
    EXPECT_EQ(save.TRX_CP, row.TRX_CP);
    EXPECT_EQ(
        readCommitted(path, "SELECT XML FROM FAC_ELEC_CARTAPORTE WHERE TRX_CP=:T", {{"T", row.TRX_CP}}).toString(),
        save.XML);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_CARTAPORTE").toInt(), 2);

    // A save under a row id that has no row stores nothing: it would be found by no document.
    // Neither does a save of a row without exit folio.
    TCARTAPORTEBEAN sinFolio;
    sinFolio.XML = "<CartaPorte/>";
    try {
        TCartaPorteService::INSERT_UPDATE_CARTAPORTE(sinFolio, conn);
        ADD_FAILURE() << "a row without exit folio was saved";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Error: NO EXISTE EL COMPLEMENTO 0");
    }
    TCARTAPORTEBEAN orphan;
    orphan.TRX_CP = 9999;
    orphan.XML = "<CartaPorte/>";
    try {
        TCartaPorteService::INSERT_UPDATE_CARTAPORTE(orphan, conn);
        ADD_FAILURE() << "an unknown id was saved";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "Error: NO EXISTE EL COMPLEMENTO 9999");
    }
    TCON_DB::ROLLBACK(&conn);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_CARTAPORTE").toInt(), 2);
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("D", 0, conn), before + 2);

    // A save with nothing stored inserts the row with its XML, folio and type.
    TCARTAPORTEBEAN fresh;
    fresh.FOLIOSALIDA = 401;
    fresh.typeComple = 2;
    fresh.XML = "<ComercioExterior/>";
    TCartaPorteService::INSERT_UPDATE_CARTAPORTE(fresh, conn);
    EXPECT_EQ(fresh.TRX_CP, before + 3);
    EXPECT_EQ(readCommitted(path, "SELECT XML FROM FAC_ELEC_CARTAPORTE WHERE FOLIO_SALIDA=401").toString(),
              "<ComercioExterior/>");
}

TEST(ComplementStore, VehiclesAndEmployeesAsMaps)
{
    TCON_DB conn(TestDb::freshCopy("cpvehicles"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    execSql(conn, "INSERT INTO VEHICULO (ID_VEHICULO, IDPERMISOSCT, NUMPERMISOSCT, IDCONFVEHICULAR, PLACAS, ANIO, "
                  "ASEGURADORA, POLIZASEGURO) VALUES (1, 'TPAF01', 'P-1 ', 'C2', 'ABC123', 2020, 'SEGUROS', 'POL-9')");
    execSql(conn, "INSERT INTO EMPLEADO (ID_EMPLEADO, RFC_EMP, LICENCIA, TIPO_FIGURA, NOMBRES, APELLIDOS) "
                  "VALUES (2, 'XAXX010101000', 'LIC-1', '01', 'JUAN', 'PEREZ')");

    const auto vehiculo = TVEHICULO::GET_VEHICULO_BY_ID_TO_LIST(1, conn);
    ASSERT_TRUE(vehiculo);
    EXPECT_EQ(vehiculo->value("NUMPERMISOSCT"), "P-1");
    EXPECT_EQ(vehiculo->value("ANIO"), "2020");
    EXPECT_FALSE(TVEHICULO::GET_VEHICULO_BY_ID_TO_LIST(9, conn));
    EXPECT_TRUE(TVEHICULO::GET_VEHICULO_BY_ID(9, conn)->eof());

    EXPECT_EQ(TEMPLEADODAO::GET_EMPLEADO_BY_ID_TO_LIST(2, conn)->value("LICENCIA"), "LIC-1");
    EXPECT_EQ(TEMPLEADODAO::GET_EMPLEADO_BY_ID(2, conn)->field("APELLIDOS").asString(), "PEREZ");
    EXPECT_FALSE(TEMPLEADODAO::GET_EMPLEADO_BY_ID_TO_LIST(3, conn));
}

TEST(CartaPorteDto, ATreeOfAttributeMapsCopiedWhole)
{
    TCARTA_PORTE cp;
    EXPECT_FALSE(cp.CP_MERCANCIA);
    cp.CP_HEAD["Version"] = "3.0";
    cp.CP_UBICACIONES.append(TUBICACION{{{"TipoUbicacion", "Origen"}}, {{"Estado", "AGU"}}});
    TMERCANCIA m;
    m.MERCANCIA_HEAD["BienesTransp"] = "10101500";
    m.CANTIDAD_TRANSPORTA_LISTA.append({{"Cantidad", "2"}});
    cp.CP_MERCANCIA.emplace().MERCANCIAS.append(m);
    cp.CP_MERCANCIA->AUTOTRANSPORTE.AUTOTRASPORTE_HEAD["PermSCT"] = "TPAF01";
    cp.CP_TIPOFIGURA.append(TCP_TIPOFIGURA{{{"TipoFigura", "01"}}});

    const TCARTA_PORTE copy = cp;
    cp.CP_MERCANCIA->MERCANCIAS[0].CANTIDAD_TRANSPORTA_LISTA[0]["Cantidad"] = "3";
    EXPECT_EQ(copy.CP_MERCANCIA->MERCANCIAS[0].CANTIDAD_TRANSPORTA_LISTA[0].value("Cantidad"), "2");
    EXPECT_EQ(copy.CP_MERCANCIA->AUTOTRANSPORTE.AUTOTRASPORTE_HEAD.value("PermSCT"), "TPAF01");
    EXPECT_EQ(copy.CP_UBICACIONES[0].UBICACION_DOMICILIO.value("Estado"), "AGU");
}
