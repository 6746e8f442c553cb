#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Accepts TCP connections (the kernel completes them) and never answers.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    int port = 0;

private:
    int fd_ = -1;
};

}  // namespace

TEST(DatabaseServer, SilentServerIsReportedByNameAfterTheConnectTimeOut)
{
    SilentServer silent;
    const QString server = QString("127.0.0.1/%1").arg(silent.port);
    const QString name = server + ":/datos/EMPRESA.FDB";
    const int saved = db::Database::connectTimeout;
    db::Database::connectTimeout = 2;
    QElapsedTimer timer;
    timer.start();
    try {
        TCON_DB conn(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        ADD_FAILURE() << "connected to a server that never answers";
    } catch (const AppError& e) {
        const QString message = e.message();
        EXPECT_TRUE(
            message.startsWith("ERROR AL CONECTARSE A:" + name + " /ERROR AL CONECTAR A LA BD: " + name + " e:"))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith("NO RESPONDE EL SERVIDOR DE BASE DE DATOS: " + server)) << message.toStdString();
    }
    db::Database::connectTimeout = saved;
    EXPECT_GE(timer.elapsed(), 1500);
    EXPECT_LT(timer.elapsed(), 8000);
}

TEST(DatabaseServer, PrivateServerServesACompanyDatabase)
{
    TestServer server;
    const QString name = server.freshCompany("servidor");
    TCON_DB conn(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    q.open();
    EXPECT_EQ(q.field(0).asString().trimmed(), "TCPv4");
}
