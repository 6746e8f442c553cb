/*
 * Prints cards from the user QR screen and reads them back from the finished PDF, so the printed
 * image is tested and not just the text given to the report. Each test works on a seeded company,
 * clicks a print button and lets the fixture turn the PDF into plain text and a decoded QR. The
 * decoded text then goes through the application's own splitting and deciphering, and in the first
 * test through the login dialog. Each card has to be taken before the next is printed, because the
 * fixture expects one PDF in the folder.
 */
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TFFunctions.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFlogin.h"
#include "platform/base/ProgramEnd.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/ReportForm.h"
#include "reports/print/TFQRUSERQR.h"
#include "reports/ui/TFQRUsers.h"
#include "support/TestCompany.h"
#include "support/TestDb.h"
#include "support/TestTools.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class UsersQrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReportClasses::registerClass("TFQRUSERQR", [] { return std::make_unique<TFQRUSERQR>(); });
        // Two users of TIPO 0 and one of TIPO 1; the first test expects the list to show the first
        // two, in this order.
        company.run("INSERT INTO USUARIOS (ID_USER, CIA, LOGIN, PASSWD, NOMBRE, TIPO) VALUES (2, 1, 'CAJERO', '"
                    + enciphered("caja123") + "', 'JUAN', 0)");
        company.run("INSERT INTO USUARIOS (ID_USER, CIA, LOGIN, PASSWD, NOMBRE, TIPO) VALUES (3, 1, 'SINPASS', '', "
                    "'ANA', 0)");
        company.run("INSERT INTO USUARIOS (ID_USER, CIA, LOGIN, PASSWD, NOMBRE, TIPO) VALUES (4, 1, 'JEFE', '"
                    + enciphered("jefe") + "', 'LUIS', 1)");
        company.run(
            "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('CODEDELPRODUCTXQR', 'TFVENTASGRAL', '')");
        dmod = std::make_unique<TDMod>(company.home);
        dmod->DataModuleCreate();
        reports = company.home + "compartidos/";
        QDir().mkpath(reports);
        // Reports land in the folder takeCard searches. Its path keeps the trailing slash because
        // takeCard appends file names to it directly.
        dmod->PARAMS["PATH_COMPARTIDOS"] = reports;
        dmod->PARAMS["REPORTES"] = "";
        dmod->PARAMS["PATH_APP"] = company.home;
        dmod->PARAMS["DIR_CFDI"] = "CFDI";
    }
    void TearDown() override { dmod.reset(); }
    // The one PDF written since the last call: its text and the decoded QR, then removed.
    std::pair<QString, QString> takeCard()
    {
        const QStringList pdfs = QDir(reports).entryList({"*.PDF"}, QDir::Files);
        EXPECT_EQ(pdfs.size(), 1);
        // EXPECT_EQ does not leave the function, and first() must not be called on an empty list.
        if (pdfs.isEmpty())
            return {};
        const QString pdf = reports + pdfs.first();
        const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
        // With -singlefile pdftoppm adds no page number to the name, so the image is card.png,
        // which zbarimg reads next.
        runTool("pdftoppm", {"-r", "300", "-png", "-singlefile", pdf, reports + "card"});
        const QString decoded = runTool("zbarimg", {"-q", "--raw", reports + "card.png"}).trimmed();
        // Both files go, or the next call would count two PDFs.
        QFile::remove(pdf);
        QFile::remove(reports + "card.png");
        return {text, decoded};
    }
    TestCompany company;
    std::unique_ptr<TDMod> dmod;
    QString reports;
    QStringList messages;
    // Takes messages by reference, so it must stay declared after that list.
    CapturedUi capture{messages};
};

TEST_F(UsersQrTest, LoginCardLogsItsUserIn)
{
    auto* screen = new TFQRUsers;  // freed when it closes
    screen->PRINT_MODE = 2;
    QStringList listed;
    for (int r = 0; r < screen->DBG->model()->rowCount(); ++r)
        listed << screen->DBG->model()->index(r, 2).data().toString();
    EXPECT_EQ(listed, QStringList({"CAJERO", "SINPASS"}));  // administrators are not listed
    screen->DBG->setCurrentIndex(screen->DBG->model()->index(0, 0));
    screen->BQR->click();
    const auto [text, decoded] = takeCard();
    EXPECT_EQ(text.count("CAJERO"), 2);  // heading and footing
    // Fatal, because the split below and the login at the end both work on this text.
    ASSERT_TRUE(TFFunctions::validatePrefixFromQR(decoded)) << decoded.toStdString();
    QString login, password;
    TFFunctions::getSplitCadfromQR(decoded, login, password);
    EXPECT_EQ(login, "CAJERO");
    EXPECT_EQ(password, "caja123");

    screen->DBG->setCurrentIndex(screen->DBG->model()->index(1, 0));
    screen->BQR->click();
    // login and password still hold the first card's values, so a split that left either one
    // untouched would fail the checks.
    TFFunctions::getSplitCadfromQR(takeCard().second, login, password);
    EXPECT_EQ(login, "SINPASS");
    EXPECT_EQ(password, "");
    screen->close();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // The scanned text typed into the login logs the user in.
    TFMAIN main(*dmod);
    // Queued before FormCreate, which does not return while the modal login is open; the timer
    // fires inside that dialog's event loop. The init capture copies the text, as C++17 does not
    // let a lambda capture a structured binding by name.
    QTimer::singleShot(0, [card = decoded] {
        auto* loginScreen = qobject_cast<TFlogin*>(QApplication::activeModalWidget());
        ASSERT_NE(loginScreen, nullptr);
        loginScreen->Edlogin->setText(card);
        QTest::keyClick(loginScreen->Edlogin, Qt::Key_Return);
    });
    main.FormCreate();
    EXPECT_TRUE(dmod->LOGUEADO);
    EXPECT_EQ(dmod->LOGIN, "CAJERO");
}

TEST_F(UsersQrTest, AuthorisationCodeIsKeptEncipheredAndPrinted)
{
    auto* screen = new TFQRUsers;
    screen->PRINT_MODE = 2;
    EXPECT_EQ(screen->EDCODIGO->text(), "");
    EXPECT_EQ(screen->EDCODIGO->maxLength(), 120);
    screen->EDCODIGO->setText("SUPER-2024");
    screen->BGUARDAR->click();
    EXPECT_EQ(messages, QStringList({"DATO GUARDADO ..."}));
    screen->BAUTORIZACION->click();
    const auto [text, decoded] = takeCard();
    EXPECT_TRUE(text.contains("PERMISO ELIMINAR"));
    const QString enciphered = TFFunctions::splitCodeEncryp(decoded);
    // The QR carries the code enciphered: once its wrapping is split off, it still needs
    // deciphering to give the typed text.
    EXPECT_EQ(TENCRYP_DECRYPT::Descifrar(enciphered, CLAVE_CIFRADO), "SUPER-2024");
    screen->close();

    // A new screen has to load the code from where it was saved, so this does not merely read back
    // the first screen's editor.
    auto* again = new TFQRUsers;
    EXPECT_EQ(again->EDCODIGO->text(), "SUPER-2024");
    again->close();
}

}  // namespace
