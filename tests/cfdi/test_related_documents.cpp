/*
 * Runs the queries behind related CFDIs and payment complements against a fresh copy of the test
 * database. Both tests insert rows through an open connection, call the DAOs on that same
 * connection and compare the columns or structs that come back. The first follows a relation from
 * its exit folio to the stored CFDI, the sale and the customer, then writes a document onto it and
 * reads again. The second checks how payments are grouped with their paid documents and how
 * amounts turn into text with the decimals of their currency.
 */
#include "cfdi/data/TCFDI_RELDAO.h"
#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

TEST(RelatedCfdi, RelationsOfAnExitFolioWithTheCfdiTheyNameAndTheDocumentTheyJoin)
{
    const QString path = TestDb::freshCopy("relcfdi");
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    execSql(conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, ALIAS_CLIENTE) VALUES (1, 8, 'FERRETERIA', 'FER')");
    execSql(conn, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE) VALUES (1, 1, 'F', 3, 8)");
    // UUID-3 is the link to the relation, while type 1, series F and folio 3 match the VENTA row
    // above. This row names no customer, so CLIENTE and ALIAS_CLIENTE have to come through the
    // sale.
    execSql(conn, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, UUID, TOTAL) "
                  "VALUES (1, 1, 'F', 3, 'UUID-3', 250)");
    // UUID-9 goes in first and is expected first, so a listing sorted by ascending UUID would fail
    // the checks below.
    for (const char* uuid : {"UUID-9", "UUID-3"})
        execSql(conn, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (40, :U)", {{"U", uuid}});
    // A second exit folio relating the same CFDI, there to show that the update of folio 40 leaves
    // it alone.
    execSql(conn, "INSERT INTO FAC_ELEC_CFDI_REL (FOL_SAL, UUID_REL) VALUES (41, 'UUID-3')");

    std::unique_ptr<db::Query> related = TCFDI_RELDAO::GET_FOLIOS_REL_BY_FOLSAL(conn, 40);
    // A UUID that is not stored is still listed, with empty CFDI and customer columns.
    EXPECT_EQ(related->field("UUID_REL").asString(), "UUID-9");
    EXPECT_TRUE(related->field("TIPO_CFDI").isNull());
    EXPECT_TRUE(related->field("NOMBRE").isNull());
    related->next();
    EXPECT_EQ(related->field("TIPO_CFDI").asInt(), 1);
    EXPECT_EQ(related->field("SERIE_CFDI").asString(), "F");
    EXPECT_EQ(related->field("FOLIO_CFDI").asInt(), 3);
    EXPECT_DOUBLE_EQ(related->field("TOTAL").asDouble(), 250);
    EXPECT_EQ(related->field("CLIENTE").asInt(), 8);
    EXPECT_EQ(related->field("ALIAS_CLIENTE").asString(), "FER");
    related->next();
    EXPECT_TRUE(related->eof());

    // No UUID is set: the relation is found by FOL_SAL, and the other four fields are the document
    // to write on it.
    TCFDI_RELBEAN saved;
    saved.FOL_SAL = 40;
    saved.VCIA = 1;
    saved.TD = 3;
    saved.SERIE = "Z";
    saved.FOLIO = 12;
    TCFDI_RELDAO::update_docto_on_rel_cfdi(saved, conn);
    related = TCFDI_RELDAO::GET_FOLIOS_REL_BY_FOLSAL(conn, 40);
    EXPECT_EQ(related->field("TIPO_DOC").asInt(), 3);
    EXPECT_EQ(related->field("SERIE").asString(), "Z");
    EXPECT_EQ(related->field("FOLIO").asInt(), 12);
    // Folio 41 relates UUID-3 too, so an update matching by UUID instead of folio would show up
    // here.
    EXPECT_TRUE(TCFDI_RELDAO::GET_FOLIOS_REL_BY_FOLSAL(conn, 41)->field("TIPO_DOC").isNull());
}

TEST(PaymentComplement, PaymentsWithTheirPaidDocumentsInTheCurrencysDecimals)
{
    const QString path = TestDb::freshCopy("comppagos");
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // DATO_SAT is text holding the number of decimals, which the payments below return as num_dec:
    // 2 for MXN, 0 for JPY.
    execSql(conn, "INSERT INTO MONEDA (ID_MONEDA, ID_MON_SAT, DATO_SAT) VALUES (1, 'MXN', '2')");
    execSql(conn, "INSERT INTO MONEDA (ID_MONEDA, ID_MON_SAT, DATO_SAT) VALUES (2, 'JPY', '0')");
    const QDateTime paid(QDate(2026, 5, 2), QTime(10, 30));
    execSql(conn,
            "INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, FECHA_PAGO, FORMADEPAGO, MONEDAP, MONTO) "
            "VALUES (70, 1, :D, ' 03 ', 'MXN', 150)",
            {{"D", paid}});
    // The NULL amount must come back as empty text, not as a zero.
    execSql(conn, "INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, MONEDAP, MONTO) VALUES (70, 2, 'JPY', NULL)");
    // Detail 2 is inserted before detail 1, so the expected order comes from CTRL_DET and not from
    // insertion. The padded ' UUID ' and ' F ' check that texts are trimmed.
    for (int det : {2, 1})
        execSql(conn,
                "INSERT INTO FAC_ELEC_PAGO_DET (FOL_SAL, CTRL, CTRL_DET, IDDOCUMENTO, SERIE, FOLIO, TD, "
                "NUMPARCIALIDAD, IMPSALDOANT, IMPPAGADO, IMPSALDOINS, FECHA_PAGO, TIPO_PAGO) "
                "VALUES (70, 1, :N, ' UUID ', ' F ', :F, 1, 2, 100.125, 75, 25.125, :D, 4)",
                {{"N", det}, {"F", QString::number(det)}, {"D", paid}});

    const QList<tcomplemento_pago> pagos = TCOMPLEMENTOPAGODAO::GET_FILL_COMP_PAGOS(70, conn);
    ASSERT_EQ(pagos.size(), 2);
    EXPECT_EQ(pagos[0].num_dec, 2);
    EXPECT_EQ(pagos[0].Monto, "150.00");
    EXPECT_EQ(pagos[0].FormaDePagoP, "03");
    EXPECT_EQ(pagos[0].FechaPago, "2026-05-02T10:30:00");
    ASSERT_EQ(pagos[0].DoctosRelacionados.size(), 2);
    const tpago_docto_rel& first = pagos[0].DoctosRelacionados[0];
    EXPECT_EQ(first.CTRL_DET, 1);
    EXPECT_EQ(first.IdDocumento, "UUID");
    EXPECT_EQ(first.Serie, "F");
    EXPECT_EQ(first.Folio, "1");
    // 100.125 and 25.125 are exact ties at two decimals and go up, to 100.13 and 25.13; rounding
    // half to even would give 100.12 and 25.12.
    EXPECT_EQ(first.ImpSaldoAnt, "100.13");
    EXPECT_EQ(first.ImpSaldoInsoluto, "25.13");
    EXPECT_EQ(first.ImpPagado, "75.00");
    EXPECT_EQ(first.fecha_mov, paid);
    EXPECT_EQ(first.tipo_pago, 4);
    EXPECT_EQ(pagos[1].num_dec, 0);
    EXPECT_EQ(pagos[1].Monto, "");
    EXPECT_TRUE(pagos[1].DoctosRelacionados.isEmpty());

    // A peso document paid in yen keeps its balances in pesos, with their cents.
    execSql(conn, "INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, MONEDAP, MONTO) VALUES (73, 1, 'JPY', 1500.4)");
    execSql(conn, "INSERT INTO FAC_ELEC_PAGO_DET (FOL_SAL, CTRL, CTRL_DET, FOLIO, MONEDADR, TIPOCAMBIODR, IMPSALDOANT, "
                  "IMPPAGADO, IMPSALDOINS) VALUES (73, 1, 1, '5', 'MXN', '7.5', 300.25, 200.05, 100.2)");
    const QList<tcomplemento_pago> yen = TCOMPLEMENTOPAGODAO::GET_FILL_COMP_PAGOS(73, conn);
    ASSERT_EQ(yen.size(), 1);
    // The payment's own amount follows the yen: 1500.4 with 0 decimals is 1500.
    EXPECT_EQ(yen[0].Monto, "1500");
    ASSERT_EQ(yen[0].DoctosRelacionados.size(), 1);
    const tpago_docto_rel& peso = yen[0].DoctosRelacionados[0];
    EXPECT_EQ(QStringList({peso.ImpSaldoAnt, peso.ImpPagado, peso.ImpSaldoInsoluto}),
              QStringList({"300.25", "200.05", "100.20"}));
    EXPECT_TRUE(TCOMPLEMENTOPAGODAO::GET_FILL_COMP_PAGOS(71, conn).isEmpty());

    // USD has no row in MONEDA, so its decimals read as empty text, and converting that to an
    // integer raises the error expected below.
    execSql(conn, "INSERT INTO FAC_ELEC_PAGO (FOL_SAL, CTRL, MONEDAP, MONTO) VALUES (72, 1, 'USD', 10)");
    try {
        TCOMPLEMENTOPAGODAO::GET_ALL_COMP_PAGOS_DATOS(72, conn);
        ADD_FAILURE() << "a currency without decimals read";
    } catch (const AppError& e) {
        EXPECT_EQ(e.message(), "'' no es un valor entero válido");
    }
}
