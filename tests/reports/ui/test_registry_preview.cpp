#include "reports/RegistryFixture.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

using namespace registry_test;

namespace {

// The titles of the preview windows that print opens, each closed as it shows.
QStringList previewTitles(const std::function<void()>& print)
{
    QStringList titles;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QWidget* preview = QApplication::activeModalWidget()) {
            titles << preview->windowTitle();
            preview->close();
        }
    });
    timer.start(50);
    print();
    return titles;
}

}  // namespace

TEST_F(RegistryTest, PreviewReturnsWhenTheWindowIsClosed)
{
    EXPECT_TRUE(closingModals([&] { EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT("TFMAXIMOS", 0, datos), "OK"); }));
    EXPECT_EQ(filled(), QStringList{"TFMAXIMOS"});
}

TEST_F(RegistryTest, PreviewWindowShowsTheRecordsReportTitle)
{
    TMapString card{{"LOGINU=", "CAJERO"}};
    datos.PARAMS_R = &card;
    const QStringList titles = previewTitles([&] {
        for (const char* name : {"TFQRUSERQR", "TFQRTICKET_PEDSUG", "TFMAXIMOS", "TFQRFOL_SAL", "TFMASVENDIDO"})
            EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT(name, 0, datos), "OK");
    });
    // The first two keep their record's report title; the others show the registry's title of the printout, read with blanks for underscores,
    // never what the printout prints largest (the sample prints its class, component and the
    // record's report title; the real exit ticket its exit folio).
    EXPECT_EQ(titles, QStringList({"USUARIO QR", "PEDIDO SEGURIDO", "MAXIMOS", "SALIDA ALMACEN", "MAS VENDIDO"}));
}

// A sale document printed by its layout key is named for the document and its folio, not for
// what it prints largest ("TOTAL $" on the roll ticket).
TEST_F(RegistryTest, PreviewWindowOfASaleDocumentNamesTheDocumentAndItsFolio)
{
    datos.FOL = 1001;
    const QStringList titles = previewTitles([&] {
        for (const auto& [key, kind] : {std::pair{"QUIRVAL", 2}, std::pair{"QZOV_2", 8}, std::pair{"QUIRVAL", 1}}) {
            datos.TIPO_DOC = qint16(kind);
            EXPECT_EQ(registry.CHOOSE_REPORT(key, 0, datos), "OK");
        }
    });
    EXPECT_EQ(titles, QStringList({"TICKET NO. 1001", "CONSIGNACION NO. 1001", "FACTURA NO. 1001"}));
}
