/*
 * Builds mail messages and sends them with the server settings read from a parameter profile. The
 * constructor loads the settings into public members, which callers may change before sending;
 * both kinds of mail then end in send, which takes recipients, body and server from those members.
 * For a CFDI mail, name_file has to be set beforehand, and both attachments are added before any
 * connection is made.
 */
#include "cfdi/rules/TMAIL.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TPARAMS_DAO.h"
#include "platform/base/AppError.h"
#include "platform/mail/SmtpClient.h"
#include "platform/net/NetError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The file itself, or the one of its folder whose name differs only in letter case.
QString existingFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (info.isFile())
        return info.filePath();
    const QDir folder = info.dir();
    // Needed where file names are case sensitive: a request for "A1.XML" also finds "a1.xml". The
    // first match in the listing wins, and no match gives an empty text.
    for (const QString& entry : folder.entryList(QDir::Files))
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return folder.filePath(entry);
    return {};
}

QStringList addresses(const QString& list)
{
    QStringList result;
    // Blank entries are dropped, so "one, ,two" gives two recipients.
    for (const QString& address : list.split(',', Qt::SkipEmptyParts))
        if (!address.trimmed().isEmpty())
            result << address.trimmed();
    return result;
}

}  // namespace

TMAIL::TMAIL(TCON_DB& conn, const QString& profile)
{
    const auto param = [&](const char* key) { return TPARAMS_DAO::GET_PARAM_TO_STRING(conn, key, profile); };
    SmtpServerName = param("SmtpServerName");
    SmtpServerPort = TPARAMS_DAO::GET_PARAM_TO_INT(conn, "SmtpServerPort", profile);
    SmtpServerUser = param("SmtpServerUser");
    SmtpServerPassword = TENCRYP_DECRYPT::Descifrar(param("SmtpServerPassword"), CLAVE_CIFRADO);
    UserEmail = param("UserEmail");
    SubjectMail = param("SubjectMail");
    MsjBody = param("msjEnvioFactura");
    To_mail = param("ToMail");
    SmtpPermitirSinTLS = TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(conn, "SmtpPermitirSinTLS", profile);
}

QString TMAIL::ATTACH_FILE(mail::SmtpMessage& message, const QString& fileName)
{
    const QString found = existingFile(fileName);
    QFile file(found);
    if (found.isEmpty() || !file.open(QIODevice::ReadOnly))
        return "NO EXISTE ARCHIVO PARA ADJUNTAR ";
    // The attachment carries the name found on disk, which may differ in case from the one
    // requested.
    message.attachments.append({QFileInfo(found).fileName(), file.readAll()});
    return "OK";
}

void TMAIL::SEND_MAIL(const QString& VPATH, const QString& VSUBJECT)
{
    if (VPATH.isEmpty())
        throw AppError("Error: NO EXISTE ARCHIVO XML");
    mail::SmtpMessage message;
    // The path and name are joined without a separator, so VPATH must already end in one.
    const QString xml = VPATH + name_file + ".XML";
    // Looking for the file before attaching it lets a missing file and one that cannot be opened
    // raise different messages.
    if (existingFile(xml).isEmpty())
        throw AppError("Error: NO EXISTE ARCHIVO XML:" + xml);
    if (ATTACH_FILE(message, xml) != "OK")
        throw AppError("Error AL ADJUNTAR EL ARCHIVO XML");
    const QString pdf = VPATH + name_file + ".PDF";
    if (existingFile(pdf).isEmpty())
        throw AppError("Error: NO EXISTE ARCHIVO PDF " + pdf);
    if (ATTACH_FILE(message, pdf) != "OK")
        throw AppError("Error AL ADJUNTAR EL ARCHIVO PDF");
    send(message, VSUBJECT);
}

void TMAIL::SEND_MAILWITHOUTATTACHED(const QString& VTEXT)
{
    if (To_mail.trimmed().isEmpty())
        throw AppError("Error NO EXISTE DESTINATARIO ... ");
    // This replaces the body loaded from the profile, and the new text stays for later mails sent
    // from the same object.
    MsjBody = VTEXT;
    mail::SmtpMessage message;
    send(message, SubjectMail);
}

void TMAIL::send(mail::SmtpMessage& message, const QString& subject) const
{
    message.from = UserEmail;
    message.replyTo = UserEmail;
    message.to = addresses(To_mail);
    message.cc = addresses(To_CC);
    message.subject = subject;
    message.body = MsjBody + "\r\n";
    message.highestPriority = true;

    mail::SmtpServer server;
    server.host = SmtpServerName;
    server.port = SmtpServerPort;
    server.user = SmtpServerUser;
    server.password = SmtpServerPassword;
    server.startTls = true;
    server.allowPlain = SmtpPermitirSinTLS;
    try {
        mail::SmtpClient(server).send(message);
    } catch (const net::NetError& e) {
        // A refusal by the server becomes an AppError with a readable prefix; other network
        // failures keep their NetError type, so callers can still tell them apart.
        if (e.failure() == net::Failure::Rejected)
            throw AppError("Error Send mail:" + e.message());
        throw;
    }
}
