#include "TicketFixture.h"
#include "einvoice_admin/rules/InvoiceGlobalData.h"

using InvoiceGlobalDataTest = TicketFixture;

TEST_F(InvoiceGlobalDataTest, FirstModeKeepsTheRunsValuesSecondModeTheDocumentsRow)
{
    GlobalInvoiceValues run;
    InvoiceGlobalData data(run, *conn);
    EXPECT_TRUE(data.SET_DATA_INI(1, 1, 77, "A", m_preventa).anio.isEmpty());
    data.save("04", "05", "2024");
    EXPECT_EQ(run.periodicidad, "04");
    EXPECT_EQ(run.meses, "05");
    EXPECT_EQ(run.anio, "2024");
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_ELEC_EXTRADATA"), 0);

    // A document without a row: saving makes it, committed.
    EXPECT_TRUE(data.SET_DATA_INI(1, 1, 77, "A", m_factura).periodicidad.isEmpty());
    data.save("01", "13", "2025");
    EXPECT_EQ(readCommitted(path, "SELECT PERIODICIDAD||'|'||MESES||'|'||ANIO FROM FAC_ELEC_EXTRADATA "
                                  "WHERE CIA=1 AND TIPO_DOC=1 AND FOLIO=77 AND SERIE='A'")
                      .toString(),
              "01|13|2025");
    EXPECT_EQ(data.SET_DATA_INI(1, 1, 77, "A", m_factura).anio, "2025");
    EXPECT_EQ(run.anio, "2024");
}
