#include "ReceivedPaymentsFixture.h"
#include "core/base/FormatFloat.h"
#include "core/base/TUTILS_DB.h"
#include "finance/rules/ReceivedPayments.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

class ReceivedPaymentsTest : public ReceivedPaymentsFixture {
protected:
    void SetUp() override
    {
        ReceivedPaymentsFixture::SetUp();
        conn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        query = std::make_unique<ReceivedPayments>(*conn, 1, "ALM1");
    }
    void TearDown() override
    {
        rows.close();
        TCON_DB::COMMIT(conn.get(), true);
    }

    static ReceivedPayments::Filter march(ReceivedPayments::Documents documents = ReceivedPayments::TODOS)
    {
        ReceivedPayments::Filter f;
        f.from = QDate(2024, 3, 1);
        f.to = QDate(2024, 3, 31);
        f.documents = documents;
        return f;
    }

    // Each listed payment as "serie-folio importe".
    QStringList listed(const ReceivedPayments::Filter& filter, double* total = nullptr)
    {
        const double sum = query->BBCONSULTARClick(filter, rows);
        if (total)
            *total = sum;
        QStringList out;
        for (; !rows.eof(); rows.next())
            out << rows.field("SERIE").asString() + "-" + rows.field("FOLIO").asString() + " "
                       + rows.field("IMPORTE").asString();
        return out;
    }

    TMapString rowOf(const QString& serie, int folio)
    {
        ReceivedPayments::Filter f = march(ReceivedPayments::FACTURAS);
        f.folio = QString::number(folio);
        f.serie = serie;
        query->BBCONSULTARClick(f, rows);
        TMapString row;
        for (int i = 0; i < rows.fieldCount(); ++i)
            row.insert(rows.fieldName(i).toUpper(), db::displayText(rows.field(i).value()).trimmed());
        return row;
    }

    std::unique_ptr<TCON_DB> conn;
    std::unique_ptr<ReceivedPayments> query;
    db::Query rows;
};

}  // namespace

TEST_F(ReceivedPaymentsTest, TheFiltersListTheirPaymentsOnly)
{
    struct Case {
        const char* what;
        ReceivedPayments::Filter filter;
        QStringList payments;
    };
    ReceivedPayments::Filter folioAll = march();
    folioAll.folio = "30";
    folioAll.serie = "F";
    ReceivedPayments::Filter folioF = march(ReceivedPayments::FACTURAS);
    folioF.folio = "30";
    folioF.serie = "F";
    ReceivedPayments::Filter folioG = folioF;
    folioG.serie = "G";
    ReceivedPayments::Filter cash = march();
    cash.credit = false;
    ReceivedPayments::Filter april = march();
    april.from = april.to = QDate(2024, 4, 1);
    const QList<Case> cases{
        {"TODOS con folio", folioAll, {}},
        {"folio y serie F", folioF, {"F-30 0.25", "F-30 1000.5"}},
        {"folio y serie G", folioG, {"G-30 5"}},
        // The last day is included to its end; the next day is not; ALM2's payment never shows.
        {"marzo a credito", march(), {"F-30 1000.5", "F-30 0.25", "F-32 3", "F-34 6"}},
        {"contado", cash, {"T-40 7"}},
        {"tickets a credito", march(ReceivedPayments::TICKET), {}},
        {"1 de abril", april, {"G-30 5"}},
    };
    for (const Case& c : cases) {
        QStringList got = listed(c.filter);
        QStringList want = c.payments;
        got.sort();
        want.sort();
        EXPECT_EQ(got, want) << c.what;
    }
}

TEST_F(ReceivedPaymentsTest, TheTotalSumsInTheDatabaseAndShowsWithItsMask)
{
    ReceivedPayments::Filter f = march(ReceivedPayments::FACTURAS);
    f.folio = "30";
    f.serie = "F";
    double total = 0;
    listed(f, &total);
    EXPECT_EQ(formatFloat("###,###,###.00", total), "1,000.75");

    f.folio = "3O";
    EXPECT_THROW(query->BBCONSULTARClick(f, rows), AppError);
}

TEST_F(ReceivedPaymentsTest, ATitleOrdersOnlyByAGridColumn)
{
    EXPECT_EQ(ReceivedPayments::orderOf("IMPORTE"), "P.IMPORTE");
    EXPECT_EQ(ReceivedPayments::orderOf("NOMBRE"), "CL.NOMBRE");
    EXPECT_EQ(ReceivedPayments::orderOf("C.FOLIO"), "P.FOLIO");
    EXPECT_EQ(ReceivedPayments::orderOf("IMPORTE; DELETE FROM PAGOS"), "P.FOLIO");
    EXPECT_EQ(ReceivedPayments::orderOf("1 DESC"), "P.FOLIO");

    listed(march());
    query->reorder("IMPORTE", rows);
    QList<double> amounts;
    for (; !rows.eof(); rows.next())
        amounts << rows.field("IMPORTE").asDouble();
    EXPECT_EQ(amounts, (QList<double>{0.25, 3, 6, 1000.5}));
    // A column of another table orders the whole result; the total stays.
    EXPECT_DOUBLE_EQ(query->reorder("NOMBRE", rows), 1009.75);
    EXPECT_EQ(rows.field("NOMBRE").asString(), "ABARROTES LUNA");
}

TEST_F(ReceivedPaymentsTest, APickRefusesCoveredUnstampedAndAlreadyChosenPayments)
{
    tcomplemento_pago complement;
    tpago_docto_rel chosen;
    chosen.TD = 1;
    chosen.Serie = "F";
    chosen.Folio = "34";
    chosen.fecha_mov = QDateTime(QDate(2024, 3, 15), QTime(10, 1, 0, 250));
    chosen.tipo_pago = 0;
    complement.DoctosRelacionados << chosen;
    query->FILL_LISTDETPAGOS({complement});

    const TMapString covered = rowOf("F", 32), unstamped = rowOf("G", 30), already = rowOf("F", 34);
    TMapString good;
    {
        ReceivedPayments::Filter f = march(ReceivedPayments::FACTURAS);
        f.folio = "30";
        f.serie = "F";
        query->BBCONSULTARClick(f, rows, "IMPORTE");
        rows.next();  // 1,000.50
        for (int i = 0; i < rows.fieldCount(); ++i)
            good.insert(rows.fieldName(i).toUpper(), db::displayText(rows.field(i).value()).trimmed());
    }

    TPAGOS shared;
    EXPECT_EQ(query->pickOne(covered, shared), "EL PAGO YA ESTA ASIGNADO EN OTRO COMPLEMENTO NUM 7");
    EXPECT_EQ(query->pickOne(unstamped, shared), "NO TIENE TIMBRE FISCAL ");
    EXPECT_EQ(query->pickOne(already, shared), "ESTE PAGO YA ESTA SELECCIONADO PARA ESTE COMPLEMENTO DE PAGO");
    EXPECT_EQ(shared.VFOLIO_OR, 0);

    EXPECT_EQ(query->pickOne(good, shared), "");
    EXPECT_EQ(shared.VCIA, 1);
    EXPECT_EQ(shared.VTD_OR, 1);
    EXPECT_EQ(shared.VSERIE_OR, "F");
    EXPECT_EQ(shared.VFOLIO_OR, 30);
    EXPECT_EQ(shared.VFECHA_PAGO, QDateTime(QDate(2024, 3, 31), QTime(23, 30)));
    EXPECT_EQ(shared.VFECHA_MOV, QDateTime(QDate(2024, 3, 31), QTime(23, 31)));
    EXPECT_EQ(shared.VUUID, "UUID-F30");
    EXPECT_DOUBLE_EQ(shared.VMONTO_ABONO, 1000.5);

    const QList<TPAGOS> many = query->FILL_PAGOS_SELEC({covered, unstamped, already, good});
    ASSERT_EQ(many.size(), 1);
    EXPECT_EQ(many[0].VFOLIO_OR, 30);
    EXPECT_DOUBLE_EQ(many[0].VMONTO_ABONO, 1000.5);

    // Covered rows are marked under a customer restriction only.
    EXPECT_FALSE(query->marked(covered));
    query->set_idcliente(8);
    EXPECT_TRUE(query->marked(covered));
    EXPECT_FALSE(query->marked(good));
}

TEST_F(ReceivedPaymentsTest, TheExportWritesTheListWithItsTitle)
{
    QTemporaryDir files;
    QDir(files.path()).mkpath("REPORTES");
    const TMapString settings{{"PATH_COMPARTIDOS", files.path() + "/"}, {"REPORTES", "REPORTES/"}};
    listed(march());
    EXPECT_EQ(query->exportRows(settings), "");
    const QStringList written = QDir(files.path() + "/REPORTES").entryList({"PAGOS.TXT_*"});
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(QRegularExpression("^PAGOS\\.TXT_\\d{4}_\\d{1,2}_\\d{1,2}_\\d{1,2}_\\d{1,2}_\\d{1,2}\\.TXT$")
                    .match(written[0])
                    .hasMatch())
        << written[0].toStdString();
    QFile file(files.path() + "/REPORTES/" + written[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split("\r\n");
    EXPECT_EQ(lines.value(0), "PAGOS DEL 01/03/2024 AL 31/03/2024");
    EXPECT_TRUE(lines.value(1).startsWith("CIA \tIMPORTE \tFECHA_COB \t")) << lines.value(1).toStdString();
    EXPECT_TRUE(lines.value(1).endsWith("FAC_REL \tTOTAL \t")) << lines.value(1).toStdString();
    EXPECT_EQ(lines.size(), 2 + 4 + 1);
}
