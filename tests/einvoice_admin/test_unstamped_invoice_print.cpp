#include "core/base/TCON_DB.h"
#include "einvoice_admin/rules/UnstampedInvoicePrint.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

// Only a cancelled invoice that was never stamped reaches the plain invoice layout.
TEST(UnstampedInvoicePrint, OnlyCancelledNeverStampedInvoicesArePreviewed)
{
    const QString path = TestDb::freshCopy("unstamped_print");
    for (const auto& [folio, status] : {std::pair{30, 5}, {31, 0}, {33, 5}})
        execCommitted(path,
                      "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, CLIENTE, STATUS, FAC_ALM, ORIGEN) "
                      "VALUES (1, 1, 'A', :F, 116, '2024-05-04 12:30:00', 8, :S, 'ALM1', 'N')",
                      {{"F", folio}, {"S", status}});
    execCommitted(path,
                  "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_CFDI, FOLIO_CFDI, STATUS, "
                  "SERIE_FOLIO_REMISION, FOLIO_REMISION, UUID, TOTAL) VALUES (1, 1, 'A', 30, 5, 'A', 30, 'U', 116)");
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TMapString params{{"REPORT", "FACTURA_CARTA"}, {"PRINTER2", "LASER"}};
    const auto refusal = [&](int folio) {
        return errorOf([&] { UnstampedInvoicePrint::prepare(" A ", folio, 1, "ALM1", params, conn); });
    };
    EXPECT_EQ(refusal(30), "Error: FACTURA TIMBRADA, IMPRIMIR DESDE MODULO TIMBRAR");
    EXPECT_EQ(refusal(31), "Error:LA FACTURA AUN ESTA ACTIVA, NECESITAN CANCELAR :31");

    const UnstampedInvoicePrint::Impresion p = UnstampedInvoicePrint::prepare(" A ", 33, 1, "ALM1", params, conn);
    EXPECT_EQ(p.layout, "FACTURA_CARTA");
    EXPECT_EQ(p.mode, 0);
    EXPECT_EQ(p.datos.FOL, 33);
    EXPECT_EQ(p.datos.TIPO_DOC, 1);
    EXPECT_EQ(p.datos.SERIE, "A");
    EXPECT_EQ(p.datos.ID_CLI, 8);
    EXPECT_EQ(p.datos.PRINT2, "LASER");
    EXPECT_EQ(p.datos.CAN_REC, "0");
    EXPECT_EQ(p.datos.PARAMS_S, &params);

    params.remove("REPORT");
    EXPECT_EQ(refusal(33), "NO SE ENCONTRO PARAMETRO DEL SISTEMA:REPORT");
}
