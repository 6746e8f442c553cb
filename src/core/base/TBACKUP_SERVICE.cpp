#include "core/base/TBACKUP_SERVICE.h"
#include "core/base/TUTILS_DB.h"
#include "platform/db/DbError.h"
#include <QStringList>
#include <firebird/Interface.h>
#include <ibase.h>

using namespace Firebird;

namespace {

// The value of the "name=value" line among the connection's parameter lines.
QByteArray lineValue(const QStringList& lines, const QStringList& names)
{
    for (const QString& line : lines) {
        const int eq = line.indexOf('=');
        if (eq > 0 && names.contains(line.left(eq).trimmed().toLower()))
            return line.mid(eq + 1).toUtf8();
    }
    return QByteArray();
}

[[noreturn]] void raise(IUtil* util, const FbException& e)
{
    char buffer[2048];
    util->formatStatus(buffer, sizeof buffer, e.getStatus());
    throw db::DbError(QString::fromUtf8(buffer).trimmed());
}

// Owns the interfaces of one service session so every path releases them.
struct Session {
    IMaster* master = fb_get_master_interface();
    IUtil* util = master->getUtilInterface();
    IStatus* status = master->getStatus();
    IProvider* provider = master->getDispatcher();
    IXpbBuilder* attachBlock = nullptr;
    IXpbBuilder* startBlock = nullptr;
    IService* service = nullptr;

    ~Session()
    {
        if (service) {
            try {
                ThrowStatusWrapper st(status);
                service->detach(&st);
            } catch (const FbException&) {
                service->release();
            }
        }
        if (startBlock)
            startBlock->dispose();
        if (attachBlock)
            attachBlock->dispose();
        provider->release();
        status->dispose();
    }
};

// Reads the service's output line by line until it has none left: the service has ended.
// A failed backup makes the query raise the service's error.
void waitForEnd(Session& s, ThrowStatusWrapper& st)
{
    const unsigned char items[] = {isc_info_svc_line};
    unsigned char out[8192];
    for (;;) {
        s.service->query(&st, 0, nullptr, sizeof items, items, sizeof out, out);
        if (out[0] != isc_info_svc_line)
            return;
        const unsigned length = out[1] | (out[2] << 8);
        if (length == 0)
            return;
    }
}

}  // namespace

QString TBACKUP_SERVICE::SERVICE_MGR_NAME(const QString& NAME_DB, QString& dbPath)
{
    return TUTILS_DB::GET_NAME_SERVER(NAME_DB, dbPath) + "service_mgr";
}

void TBACKUP_SERVICE::BACKUP(const QString& NAME_DB, const QString& VCAD1, const QString& VCAD2, const QString& FILE)
{
    QString dbPath;
    const QByteArray serviceName = SERVICE_MGR_NAME(NAME_DB, dbPath).toUtf8();
    const QStringList lines{VCAD1, VCAD2};
    Session s;
    try {
        ThrowStatusWrapper st(s.status);
        s.attachBlock = s.util->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
        s.attachBlock->insertString(&st, isc_spb_user_name, lineValue(lines, {"user_name", "user"}).constData());
        s.attachBlock->insertString(&st, isc_spb_password, lineValue(lines, {"password"}).constData());
        s.service = s.provider->attachServiceManager(&st, serviceName.constData(), s.attachBlock->getBufferLength(&st),
                                                     s.attachBlock->getBuffer(&st));

        s.startBlock = s.util->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
        s.startBlock->insertTag(&st, isc_action_svc_backup);
        s.startBlock->insertString(&st, isc_spb_dbname, dbPath.toUtf8().constData());
        s.startBlock->insertString(&st, isc_spb_bkp_file, FILE.toUtf8().constData());
        s.startBlock->insertInt(&st, isc_spb_options, isc_spb_bkp_ignore_limbo | isc_spb_bkp_non_transportable);
        s.startBlock->insertTag(&st, isc_spb_verbose);
        s.service->start(&st, s.startBlock->getBufferLength(&st), s.startBlock->getBuffer(&st));
        waitForEnd(s, st);
    } catch (const FbException& e) {
        raise(s.util, e);
    }
}
