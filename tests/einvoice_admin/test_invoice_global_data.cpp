/*
 * Checks where InvoiceGlobalData keeps the periodicity, months and year of an invoice to the
 * general public, and which values it refuses. SET_DATA_INI comes first: it chooses the document
 * and the mode, and returns the values held for them. save then writes to the run's
 * GlobalInvoiceValues under m_preventa, or to the document's row in FAC_ELEC_EXTRADATA under
 * m_factura.
 */
#include "TicketFixture.h"
#include "einvoice_admin/rules/InvoiceGlobalData.h"
#include "support/TestErrors.h"
#include <QDate>

using InvoiceGlobalDataTest = TicketFixture;

TEST_F(InvoiceGlobalDataTest, FirstModeKeepsTheRunsValuesSecondModeTheDocumentsRow)
{
    GlobalInvoiceValues run;
    // data writes into run itself, as the checks after save show, so run has to outlive it.
    InvoiceGlobalData data(run, *conn);
    EXPECT_TRUE(data.SET_DATA_INI(1, 1, 77, "A", m_preventa).anio.isEmpty());
    // The years accepted move with the calendar, so they are worked out from today instead of
    // being written down.
    const QString year = QString::number(QDate::currentDate().year());
    const QString lastYear = QString::number(QDate::currentDate().year() - 1);
    data.save("04", "05", year);
    EXPECT_EQ(run.periodicidad, "04");
    EXPECT_EQ(run.meses, "05");
    EXPECT_EQ(run.anio, year);
    // Under m_preventa nothing reaches the table.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_ELEC_EXTRADATA"), 0);

    // A document without a row: saving makes it, committed.
    EXPECT_TRUE(data.SET_DATA_INI(1, 1, 77, "A", m_factura).periodicidad.isEmpty());
    data.save("05", "13", lastYear);
    // Reads by the database path and not through conn, so the row is seen only if save committed
    // it.
    EXPECT_EQ(readCommitted(path, "SELECT PERIODICIDAD||'|'||MESES||'|'||ANIO FROM FAC_ELEC_EXTRADATA "
                                  "WHERE CIA=1 AND TIPO_DOC=1 AND FOLIO=77 AND SERIE='A'")
                      .toString(),
              "05|13|" + lastYear);
    EXPECT_EQ(data.SET_DATA_INI(1, 1, 77, "A", m_factura).anio, lastYear);
    // Saving last year to the document's row leaves this year in the run's values.
    EXPECT_EQ(run.anio, year);
}

// Values the SAT refuses are refused with what is wrong, by the date of the document (today for
// the run's values), and nothing is kept; three empty values clear the run's.
TEST_F(InvoiceGlobalDataTest, ValuesTheSatRefusesAreNotKept)
{
    const int year = QDate::currentDate().year();
    const struct {
        QString periodicidad, meses, anio, refusal;
    } cases[] = {
        {"04", "03", QString::number(year - 2),
         "Error: EL AÑO " + QString::number(year - 2) + " DEBE SER " + QString::number(year) + " O "
             + QString::number(year - 1)},
        {"04", "03", QString::number(year + 1),
         "Error: EL AÑO " + QString::number(year + 1) + " DEBE SER " + QString::number(year) + " O "
             + QString::number(year - 1)},
        {"04", "13", QString::number(year), "Error: LOS MESES 13 NO CORRESPONDEN A LA PERIODICIDAD 04 (01 A 12)"},
        {"05", "12", QString::number(year), "Error: LOS MESES 12 NO CORRESPONDEN A LA PERIODICIDAD 05 (13 A 18)"},
        {"09", "03", QString::number(year), "Error: LA PERIODICIDAD 09 NO ESTA EN EL CATALOGO DEL SAT (01 A 05)"},
        {"04", "", QString::number(year), "Error: FALTA LA INFORMACION GLOBAL DE LA FACTURA AL PUBLICO EN GENERAL"},
    };
    // The run starts with valid values, so a refused save that cleared or changed the year would
    // show.
    GlobalInvoiceValues run{"04", "03", QString::number(year)};
    InvoiceGlobalData data(run, *conn);
    for (const auto& c : cases) {
        // Chooses the run's values again before each save, which makes today the date the year is
        // judged by.
        data.SET_DATA_INI(1, 1, 77, "A", m_preventa);
        EXPECT_EQ(errorOf([&] { data.save(c.periodicidad, c.meses, c.anio); }), c.refusal);
        EXPECT_EQ(run.anio, QString::number(year));
    }
    // A stored document is judged by its own date.
    execSql(*conn, "INSERT INTO VENTA (CIA,TIPO_DOC,SERIE,FOLIO,TOTAL,FECHA,CLIENTE,STATUS,FAC_ALM) "
                   "VALUES (1,1,'A',78,116,'2024-05-02 10:00:00',1,0,'01')");
    // Folio 78 is dated 2024, so 2023 passes as the year before it, while the current year, valid
    // for the run's values above, is refused once it is past 2024.
    data.SET_DATA_INI(1, 1, 78, "A", m_factura);
    data.save("04", "05", "2023");
    EXPECT_EQ(errorOf([&] { data.save("04", "05", QString::number(year)); }),
              "Error: EL AÑO " + QString::number(year) + " DEBE SER 2024 O 2023");

    data.SET_DATA_INI(1, 1, 77, "A", m_preventa);
    // Three empty values are a request to clear, unlike the case above where only the months are
    // empty and the save is refused.
    data.save("", "", "");
    EXPECT_TRUE(run.periodicidad.isEmpty() && run.anio.isEmpty());
}
