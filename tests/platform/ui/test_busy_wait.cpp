#include "HttpDouble.h"
#include "platform/net/HttpClient.h"
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// A button whose click calls a service that takes 500 ms: clicks and keys meanwhile are
// dropped, timers keep firing, and the button works again once the call is over.
TEST(BlockingCall, InputDuringACallIsDroppedWhileTimersRun)
{
    HttpDouble service([](const HttpRecord&, Step) { return HttpAnswer{200, "text/plain", "ok", {}}; });
    service.script({{Step::Accept, 500}});

    QPushButton button("ENVIAR");
    button.resize(120, 30);
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
    int calls = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++calls;
        net::HttpRequest request;
        request.url = service.baseUrl() + "/lento";
        net::HttpClient().send(request);
    });

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    bool pressedAgain = false;
    QTimer::singleShot(100, [&] {
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&button, Qt::Key_Space);
        pressedAgain = true;
    });

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(pressedAgain);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(service.requests().size(), 1);
    EXPECT_FALSE(button.isDown());

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(service.requests().size(), 2);
}
