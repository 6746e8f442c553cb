/*
 * Checks how the taxes of a payment's documents are grouped into global lists of transferred and
 * retained taxes. payment() turns plain test data into the record objects, group() runs both fill
 * methods, and traslados() and retenciones() turn the results back into plain lists that can be
 * compared. Amounts go in and come out as text, so the cases also run under German number
 * settings, where a locale-dependent conversion would show. Input that is no number must leave the
 * lists as they were.
 */
#include "cfdi/records/TImpuestosCP.h"
#include "platform/base/AppError.h"
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace {

// One tax of a paid document, or one grouped entry: tax, rate, amount and base as text.
struct Tax {
    QString impuesto, tasa, importe, base;
    bool operator==(const Tax&) const = default;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Tax; it makes
// failures print the four texts.
void PrintTo(const Tax& t, std::ostream* os)
{
    *os << "{" << t.impuesto.toStdString() << ", " << t.tasa.toStdString() << ", " << t.importe.toStdString() << ", "
        << t.base.toStdString() << "}";
}

struct Document {
    QList<Tax> traslados;
    QList<Tax> retenciones;
};

TImpuestosCP_ALL_DR payment(const QList<Document>& documents)
{
    TImpuestosCP_ALL_DR all;
    int n = 0;
    for (const Document& d : documents) {
        TImpuestosCP_bean bean;
        bean.cfdi = QString::number(++n);
        for (const Tax& t : d.traslados) {
            TTRASLADO e;
            e.Set_Impuesto(t.impuesto);
            e.Set_Tasa(t.tasa);
            e.Set_TipoFactor("Tasa");
            // A marker in the document's own amounts: grouping must use newImporte and newBase, so
            // 999.99 in a result would show that the wrong fields were read.
            e.Set_Importe("999.99");
            e.Base = "999.99";
            e.newImporte = t.importe;
            e.newBase = t.base;
            bean.impuestos.Traslados.ADD_TRASLADO(e);
        }
        for (const Tax& t : d.retenciones) {
            TRETENCION e;
            e.Set_Impuesto(t.impuesto);
            e.Set_Tasa(t.tasa);
            e.Set_TipoFactor("Tasa");
            e.newImporte = t.importe;
            e.NewBase = t.base;
            bean.impuestos.Retenciones.ADD_RETEN(e);
        }
        all.impuestosDR.append(bean);
    }
    return all;
}

void group(TImpuestosCP_ALL_DR& all)
{
    all.FILL_IMP_GLOBLAES_TRASPASO();
    all.FILL_IMP_GLOBLAES_RETENCION();
}

// The grouped entries; a transferred entry carries only the payment's share, not the document's amounts.
QList<Tax> traslados(const TImpuestosCP_ALL_DR& all)
{
    QList<Tax> out;
    for (const TTRASLADO& t : all.LIST_IMP_TRASLADO_GLOBAL.LIST_TRASLADOS) {
        EXPECT_EQ(t.Get_TipoFactor(), "Tasa");
        EXPECT_EQ(t.Get_Importe(), "");
        EXPECT_EQ(t.Base, "");
        out.append({t.Get_Impuesto(), t.Get_Tasa(), t.newImporte, t.newBase});
    }
    return out;
}

QList<Tax> retenciones(const TImpuestosCP_ALL_DR& all)
{
    QList<Tax> out;
    for (const TRETENCION& r : all.list_imp_retenidos_global.LIST_TRETENCION) {
        EXPECT_EQ(r.Get_TipoFactor(), "Tasa");
        out.append({r.Get_Impuesto(), r.Get_Tasa(), r.newImporte, r.NewBase});
    }
    return out;
}

// A workstation set to German numbers: Qt's default locale and the C library's LC_NUMERIC both
// write "," as decimal point. Without a German locale on the machine, one defining only its
// numbers is compiled into a temporary folder (named without a character set, which it lacks).
class GermanNumbers {
public:
    // Saves both settings before changing them. setlocale with nullptr just queries, and its
    // answer is copied into a string because a later call may overwrite the returned buffer.
    GermanNumbers() : FQtLocale(QLocale()), FNumeric(std::setlocale(LC_NUMERIC, nullptr))
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && FDir.isValid()) {
            QFile definition(FDir.filePath("de_DE.src"));
            if (definition.open(QIODevice::WriteOnly))
                definition.write(
                    "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n");
            definition.close();
            QProcess localedef;  // its warnings on the categories left out are not shown
            localedef.start("localedef", {"-c", "-i", definition.fileName(), FDir.filePath("de_DE")});
            localedef.waitForFinished();
            // LOCPATH is set just for the one setlocale call that must find the new folder. If
            // compiling failed, that call changes nothing, and the decimal point check in the
            // grouping test reports it.
            qputenv("LOCPATH", QFile::encodeName(FDir.path()));
            std::setlocale(LC_NUMERIC, "de_DE");
            qunsetenv("LOCPATH");
        }
    }
    // Puts both settings back when the scope ends, also through the early return of a failed
    // ASSERT, so later tests do not inherit the comma.
    ~GermanNumbers()
    {
        std::setlocale(LC_NUMERIC, FNumeric.c_str());
        QLocale::setDefault(FQtLocale);
    }
    GermanNumbers(const GermanNumbers&) = delete;
    GermanNumbers& operator=(const GermanNumbers&) = delete;

private:
    QLocale FQtLocale;
    std::string FNumeric;
    QTemporaryDir FDir;
};

}  // namespace

// Each case is grouped once, a second time on the same payment, and once more on a workstation
// with German numbers: all three give the expected lists.
TEST(PaymentTaxGrouping, GroupsByTaxAndRateText)
{
    const Tax iva16a{"002", "0.160000", "16.00", "100.00"};
    const Tax iva16b{"002", "0.160000", "8.00", "50.00"};
    // Transferred taxes compare rates as text, so "0.160000" and "0.16" stay two entries. 16.00 +
    // 8.00 gives "24" and 100.00 + 50.00 gives "150", while an entry with one source keeps "16.00"
    // as written. Retentions ignore the rate: 0.100000 and 0.106666 fall together as "15" under
    // the first. 0.10 + 0.20 must read "0.3", though adding the nearest doubles gives
    // 0.30000000000000004.
    const struct {
        const char* name;
        QList<Document> documents;
        QList<Tax> traslados;
        QList<Tax> retenciones;
    } cases[] = {
        {"two documents at one rate are summed",
         {{{iva16a}, {}}, {{iva16b}, {}}},
         {{"002", "0.160000", "24", "150"}},
         {}},
        {"one document alone keeps its text", {{{iva16a}, {}}}, {iva16a}, {}},
        {"rates compare as text",
         {{{iva16a}, {}}, {{{"002", "0.16", "8.00", "50.00"}}, {}}},
         {iva16a, {"002", "0.16", "8.00", "50.00"}},
         {}},
        {"taxes of one document stay apart",
         {{{iva16a, {"003", "0.080000", "4.00", "50.00"}}, {}}},
         {iva16a, {"003", "0.080000", "4.00", "50.00"}},
         {}},
        {"retentions group by tax and keep the first rate",
         {{{}, {{"001", "0.100000", "10.00", "100.00"}}}, {{}, {{"001", "0.106666", "5.00", "50.00"}}}},
         {},
         {{"001", "0.100000", "15", "150"}}},
        {"no documents", {}, {}, {}},
        {"sums are the shortest text",
         {{{{"002", "0.160000", "0.10", "0.625"}}, {}}, {{{"002", "0.160000", "0.20", "1.25"}}, {}}},
         {{"002", "0.160000", "0.3", "1.875"}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TImpuestosCP_ALL_DR all = payment(c.documents);
        group(all);
        EXPECT_EQ(traslados(all), c.traslados);
        EXPECT_EQ(retenciones(all), c.retenciones);
        // The lists must be rebuilt, not added to: otherwise "24" would become "48" here.
        group(all);
        EXPECT_EQ(traslados(all), c.traslados) << "second run";
        EXPECT_EQ(retenciones(all), c.retenciones) << "second run";

        GermanNumbers german;
        // Without these two guards a machine lacking the German locale would run the checks below
        // under its usual settings and prove nothing.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
        ASSERT_EQ(QLocale().decimalPoint(), ",");
        TImpuestosCP_ALL_DR again = payment(c.documents);
        group(again);
        EXPECT_EQ(traslados(again), c.traslados) << "German numbers";
        EXPECT_EQ(retenciones(again), c.retenciones) << "German numbers";
    }
}

// An amount that is not a number is refused whether it would be summed or only copied, and the
// grouped lists stay as they were.
TEST(PaymentTaxGrouping, RefusesAnAmountThatIsNotANumber)
{
    const Tax good{"002", "0.160000", "16.00", "100.00"};
    // transferred selects the fill method, and value is the text the error must quote. The first
    // row shares tax and rate with good and so would be summed; the second has a tax of its own
    // and would be copied.
    const struct {
        const char* name;
        Document bad;
        bool transferred;
        QString value;
    } cases[] = {
        {"amount to be summed", {{{"002", "0.160000", "1,6", "10.00"}}, {}}, true, "1,6"},
        {"amount only copied", {{{"003", "0.080000", "1,6", "10.00"}}, {}}, true, "1,6"},
        {"empty base", {{{"003", "0.080000", "1.60", ""}}, {}}, true, ""},
        {"retained base", {{}, {{"001", "0.100000", "1.00", "10 00"}}}, false, "10 00"},
    };
    for (bool germanNumbers : {false, true}) {
        std::optional<GermanNumbers> german;
        if (germanNumbers)
            german.emplace();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (germanNumbers ? ", German numbers" : ""));
            // One document with good as both a transferred and a retained tax, so the two lists
            // hold something that a refusal could damage.
            TImpuestosCP_ALL_DR all = payment({{{good}, {good}}});
            group(all);
            const QList<Tax> traslados0 = traslados(all);
            const QList<Tax> retenciones0 = retenciones(all);
            // The bad document comes last, after a sound one. payment() would name it "1", hence
            // the new name for the message.
            all.impuestosDR.append(payment({c.bad}).impuestosDR.first());
            all.impuestosDR.last().cfdi = "F-2001";
            try {
                c.transferred ? all.FILL_IMP_GLOBLAES_TRASPASO() : all.FILL_IMP_GLOBLAES_RETENCION();
                ADD_FAILURE() << "not refused";
            } catch (const AppError& e) {
                EXPECT_EQ(e.message(), "Error: IMPORTE INVALIDO EN IMPUESTOS DEL DOCUMENTO F-2001: " + c.value);
            }
            EXPECT_EQ(traslados(all), traslados0);
            EXPECT_EQ(retenciones(all), retenciones0);
        }
    }
}

TEST(PaymentTaxGrouping, LookupsTakeTheLastEqualEntry)
{
    TLIST_TRASLADOS list;
    // The middle entry has rate "0.16", the other two "0.160000", so the lookup by "0.160000" must
    // pass over the first and return the third.
    for (const char* importe : {"1", "2", "3"}) {
        TTRASLADO t;
        t.Set_Impuesto("002");
        t.Set_Tasa(QString(importe) == "2" ? "0.16" : "0.160000");
        t.newImporte = importe;
        list.ADD_TRASLADO(t);
    }
    // Comparing addresses shows that the lookup returns a pointer into the list itself and not to
    // a copy, so it is valid no longer than the entry.
    EXPECT_EQ(TImpuestosCP_ALL_DR::GET_DATA_IMP_TASLADADO_BY_ID("002", "0.160000", list), &list.GET_TRASLADO(2));
    EXPECT_EQ(TImpuestosCP_ALL_DR::GET_DATA_IMP_TASLADADO_BY_ID("002", "0.16", list), &list.GET_TRASLADO(1));
    EXPECT_EQ(TImpuestosCP_ALL_DR::GET_DATA_IMP_TASLADADO_BY_ID("002", "0.1600000", list), nullptr);
    EXPECT_EQ(TImpuestosCP_ALL_DR::GET_DATA_IMP_TASLADADO_BY_ID("2", "0.16", list), nullptr);
    EXPECT_THROW(list.GET_TRASLADO(3), XmlIndexError);

    TLIST_TRETENCION retenciones;
    EXPECT_EQ(TImpuestosCP_ALL_DR::GET_DATA_IMP_RETENCION_BY_ID("001", retenciones), nullptr);
    for (const char* tasa : {"0.10", "0.20"}) {
        TRETENCION r;
        r.Set_Impuesto("001");
        r.Set_Tasa(tasa);
        retenciones.ADD_RETEN(r);
    }
    // The rate plays no part in this lookup; of two entries for "001" the later one, at 0.20, is
    // returned.
    EXPECT_EQ(TImpuestosCP_ALL_DR::GET_DATA_IMP_RETENCION_BY_ID("001", retenciones)->Get_Tasa(), "0.20");
}
