#include "reports/RegistryFixture.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QTimer>
#include <QWidget>

using namespace registry_test;

TEST_F(RegistryTest, PreviewReturnsWhenTheWindowIsClosed)
{
    EXPECT_TRUE(closingModals([&] { EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT("TFMAXIMOS", 0, datos), "OK"); }));
    EXPECT_EQ(filled(), QStringList{"TFMAXIMOS"});
}

TEST_F(RegistryTest, PreviewWindowShowsTheRecordsReportTitle)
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
    TMapString card{{"LOGINU=", "CAJERO"}};
    datos.PARAMS_R = &card;
    for (const char* name : {"TFQRUSERQR", "TFQRTICKET_PEDSUG", "TFMAXIMOS"})
        EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT(name, 0, datos), "OK");
    // The others show what the printout prints as its title, not the registry's file title
    // ("MAXIMOS"): the sample prints its class, component and the record's report title.
    EXPECT_EQ(titles, QStringList({"USUARIO QR", "PEDIDO SEGURIDO", "TFMAXIMOS QRSAMPLE PEDIDO SEGURIDO"}));
}
