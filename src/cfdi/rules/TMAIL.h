#pragma once
#include <QString>

class TCON_DB;
namespace mail {
struct SmtpMessage;
}

// Mail over SMTP from a profile of PARAMS_SYSTEM (module "TMAIL" for CFDI files,
// "TMAILAVISOSNOTIFI" for notices): the XML and PDF of a CFDI, or a plain notice.
// The conversation switches to TLS (STARTTLS, 1.2 or later) before the credentials go;
// only a profile with "SmtpPermitirSinTLS" on may talk to a server that does not offer it.
class TMAIL {
public:
    // CREATE: reads the profile; the password is kept deciphered.
    TMAIL(TCON_DB& conn, const QString& profile);

    // The CFDI mail with VPATH + name_file + ".XML" and ".PDF" (found whatever the case
    // of the extension); raises before connecting when either is missing.
    void SEND_MAIL(const QString& VPATH, const QString& VSUBJECT);
    // A notice to To_mail with subject SubjectMail and the text as body.
    void SEND_MAILWITHOUTATTACHED(const QString& VTEXT);
    void set_body_text(const QString& VTEXT) { MsjBody = VTEXT; }
    // "OK" when the file exists and was added, else "NO EXISTE ARCHIVO PARA ADJUNTAR ".
    static QString ATTACH_FILE(mail::SmtpMessage& message, const QString& fileName);

    QString SmtpServerName;
    int SmtpServerPort = 0;
    QString SmtpServerUser;
    QString SmtpServerPassword;
    QString UserEmail;
    QString To_mail;
    QString To_CC;
    QString subject_;
    QString MsjBody;
    QString path_attach_file;
    QString name_file;
    QString SubjectMail;
    bool SmtpPermitirSinTLS = false;

private:
    void send(mail::SmtpMessage& message, const QString& subject) const;
};
