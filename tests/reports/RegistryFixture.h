/*
 * Registers sample printouts that record what they are handed, so a test can tell which class was
 * chosen and with what data. A SampleForm adds its class name to filled() and a copy of the record
 * to handed(), then writes both name and title into its labels, where pdfText() can find them in
 * an exported file. The two lists are shared by the whole test program, and RegistryTest::SetUp()
 * empties filled() before each test.
 */
#pragma once
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"
#include "reports/print/ReportForm.h"
#include "reports/print/TFQRUSERQR.h"
#include "reports/print/TLOAD_REPORT.h"
#include "support/TestTools.h"
#include <QDir>
#include <QTemporaryDir>
#include <optional>
#include <gtest/gtest.h>

// Sample printouts registered under the names of the real ones, and a fixture with the
// folders the registry exports into.
namespace registry_test {

// The static inside an inline function is one list for the program, even when several test sources
// include this header.
inline QStringList& filled()
{
    static QStringList list;
    return list;
}

// What each sample was handed: a copy of the record (without its options) and its options.
struct HandedRecord {
    TDATA_GEN record;
    // Kept by value because the record holds just a pointer to its options; nullopt means that
    // none were handed, which an empty map would not tell.
    std::optional<TMapString> options;
};
inline QList<HandedRecord>& handed()
{
    static QList<HandedRecord> list;
    return list;
}

// Prints its class name and the record's report title.
class SampleForm : public ReportForm {
public:
    explicit SampleForm(const QString& className, const QStringList& components = {"QRSAMPLE"}) : className_(className)
    {
        for (const QString& name : components)
            addReport(name).addTitle("TITLE", 20)->addLabel("QRLCLASE", {0, 0, 500, 18});
    }
    void PRINT_RPT(TDATA_GEN& d) override
    {
        filled() << className_;
        HandedRecord h{d, d.PARAMS_R ? std::optional(*d.PARAMS_R) : std::nullopt};
        // The kept copy must not point at options that may be gone by the time a test reads it;
        // h.options was filled first.
        h.record.PARAMS_R = nullptr;
        handed() << h;
        // These are the component names the samples use; a form skips those it lacks. The label is
        // found although its name is written here in lower case.
        for (const char* name : {"QRSAMPLE", "QRPRIMERO", "QRMASVENDIDOS"})
            if (rpt::Report* report = component(name))
                report->find<rpt::Label>("qrlclase")->caption = className_ + " " + name + " " + d.NOM_RPT;
    }

protected:
    QString className_;
};

// Can also be printed by folio and warehouse alone. PRINT_FAC gets no record, so it adds to
// filled() but not to handed().
class SampleInvoice : public SampleForm, public IPRINT_FAC {
public:
    SampleInvoice() : SampleForm("TQRFac") {}
    void PRINT_FAC(int VFOL, const QString& VPALM) override
    {
        filled() << className_;
        component()->find<rpt::Label>("QRLCLASE")->caption = QString("FACTURA %1 ALMACEN %2").arg(VFOL).arg(VPALM);
    }
};

inline void registerSamples()
{
    // The program's own printout comes first, as the program registers it at start.
    ReportClasses::registerClass("TFQRUSERQR", [] { return std::make_unique<TFQRUSERQR>(); });
    // Each lambda owns its name as a QString, so the one SampleForm class reports the name it was
    // created under.
    for (const char* name : {"TFMAXIMOS",
                             "TFqrtraspaso2",
                             "TFQRFAC_CFDI",
                             "TFQRFAC_CFDI_3_3",
                             "TFQRFAC_CFDI_3_3_V2",
                             "TFQRFAC_CFDI_4_0",
                             "TFQRFAC_CFDI_CE",
                             "TFQR_CFDI_3_3_TICKETV2",
                             "TFQR_CFDI_4_0_TICKET",
                             "TFQRFAC_CFDI_3_3_CP",
                             "TFQRFAC_CFDI_CP_4_0V2",
                             "TFQRNOTACREDITOCFDI",
                             "TFQRFAC_NC_CFDI_3_3",
                             "TFQRTICKET_PEDSUG",
                             "TFQRUSERQR",
                             "TFQRTraspasosVerifi",
                             "TQRTICKET_VTA_QUIRVAL",
                             "TQRFAC_YUX2",
                             "TQRTICKET_VTA_QZOV2",
                             "TQRTICKET_VTA",
                             "TQRTICKET_VTASARBI",
                             "TQRTICKET_VBLUNTAVIR2",
                             "TFQRSUPER1",
                             "TFQRFOL_SAL"})
        ReportClasses::registerClass(name, [n = QString(name)] { return std::make_unique<SampleForm>(n); });
    // Two components, neither called QRSAMPLE, stand for a printout made of more than one report.
    ReportClasses::registerClass("TFMASVENDIDO", [] {
        return std::make_unique<SampleForm>("TFMASVENDIDO", QStringList{"QRPRIMERO", "QRMASVENDIDOS"});
    });
    ReportClasses::registerClass("TQRFac", [] { return std::make_unique<SampleInvoice>(); });
}

// The dash sends the text to standard output; simplified() then turns column gaps and line breaks
// into single spaces, so a phrase can be searched whole.
inline QString pdfText(const QString& path) { return runTool("pdftotext", {"-layout", path, "-"}).simplified(); }

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerSamples();
        filled().clear();
        ASSERT_TRUE(QDir(dir.path()).mkpath("compartidos/REPORTES"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("compartidos/CFDI"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("app/CFDI"));
        // The values end in a slash, so PATH_COMPARTIDOS followed by REPORTES gives the first
        // folder made above.
        settings = {{"PATH_COMPARTIDOS", dir.path() + "/compartidos/"},
                    {"REPORTES", "REPORTES/"},
                    {"DIR_CFDI", "CFDI/"},
                    {"PATH_APP", dir.path() + "/app/"}};
        datos.PARAMS_S = &settings;
    }
    // Lists plain files without subfolders, sorted by name; a folder that does not exist gives an
    // empty list.
    QStringList files(const QString& folder) const { return QDir(dir.path() + "/" + folder).entryList(QDir::Files); }
    QString file(const QString& folder, const QString& name) const { return dir.path() + "/" + folder + "/" + name; }

    QTemporaryDir dir;
    TMapString settings;
    TDATA_GEN datos;
    TLOAD_REPORT registry;
};

}  // namespace registry_test
