/*
 * Sends mail from the mail dialog to a local SMTP sink that records its sessions. preparedMail
 * stores the server profile and fills in the message, and the dialog shows it for editing. The
 * first send succeeds with changed recipients; the second fails on a picked file name and must
 * neither reach the sink nor close the dialog.
 */
#include "SmtpSink.h"
#include "TestCa.h"
#include "cfdi/rules/TMAIL.h"
#include "cfdi/ui/TFMAIL.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The profile rows go in before the TMAIL is made over the same connection and module name, so
// they are there whenever it reads them.
std::shared_ptr<TMAIL> preparedMail(TCON_DB& conn, quint16 port, const QString& folder)
{
    const QList<QPair<QString, QString>> profile{
        {"SmtpServerName", "127.0.0.1"},
        {"SmtpServerPort", QString::number(port)},
        {"SmtpServerUser", "facturas@empresa.mx"},
        {"SmtpServerPassword", TENCRYP_DECRYPT::Cifrar("secreto", CLAVE_CIFRADO)},
        {"UserEmail", "facturas@empresa.mx"},
    };
    for (const auto& [key, value] : profile)
        execSql(conn, "INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES (:K,'TMAIL',:V)",
                {{"K", key}, {"V", value}});
    auto mail = std::make_shared<TMAIL>(conn, "TMAIL");
    mail->To_mail = "cliente@correo.mx";
    mail->path_attach_file = folder;
    mail->name_file = "FAC_A_12_ACME";
    mail->subject_ = "ENVIO FACTURA  A-12";
    return mail;
}

// Answers the file dialog that opens next with the file given.
void pickFile(const QString& name)
{
    // Has to be called before the click that opens the dialog, since that click does not return
    // until the dialog closes. The zero timer fires inside the dialog's own event loop; if no file
    // dialog is active yet, the function queues itself again.
    QTimer::singleShot(0, [name] {
        auto* picker = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!picker)
            return pickFile(name);
        picker->selectFile(name);
        // QFileDialog::accept is protected but QDialog's is public, hence the cast; being virtual,
        // the call still runs the file dialog's version.
        static_cast<QDialog*>(picker)->accept();
    });
}

}  // namespace

TEST(MailDialog, SendsToTheEditedRecipientsAndStaysOpen)
{
    SmtpSink sink("facturas@empresa.mx", "secreto", TestCa::trusted().serverContext());
    TCON_DB conn(TestDb::freshCopy("mail_dialog"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    QTemporaryDir dir;
    // The base name equals name_file. The extensions differ in case, and the first send must still
    // go through.
    for (const char* name : {"FAC_A_12_ACME.xml", "FAC_A_12_ACME.PDF"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("contenido");
    }
    // Folder and base name are joined as plain text, so the slash at the end is needed.
    const QString folder = dir.path() + "/";
    QStringList messages;
    CapturedUi captured(messages);

    TFMAIL dialog(preparedMail(conn, sink.port(), folder));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.LECORREO->text(), "cliente@correo.mx");
    EXPECT_EQ(dialog.LEFILE->text(), folder);

    dialog.LECORREO->setText("otro@correo.mx");
    dialog.CC_MAIL->setText("copia@correo.mx");
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{"Proceso terminado "});
    ASSERT_EQ(sink.sessions().size(), 1);
    EXPECT_EQ(sink.sessions().first().rcptTo, (QStringList{"otro@correo.mx", "copia@correo.mx"}));

    // A file picked with the file button leaves its full name, to which the base name is still
    // appended.
    pickFile(folder + "FAC_A_12_ACME.xml");
    QTest::mouseClick(dialog.bbfind, Qt::LeftButton);
    EXPECT_EQ(dialog.LEFILE->text(), folder + "FAC_A_12_ACME.xml");
    messages.clear();
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    // Shows the joining: the picked full name, then the base name, then ".XML". The check comes
    // before any connection, so the session count stays at 1.
    EXPECT_EQ(messages, QStringList{"Error en el envio:Error: NO EXISTE ARCHIVO XML:" + folder
                                    + "FAC_A_12_ACME.xmlFAC_A_12_ACME.XML"});
    EXPECT_EQ(sink.sessions().size(), 1);
    EXPECT_TRUE(dialog.isVisible());
}
