#include "platform/base/HostName.h"
#include <QtGlobal>
#include <unistd.h>

namespace hostname {

QString computerName()
{
    const QString fromEnvironment = qEnvironmentVariable("COMPUTERNAME");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return QString::fromLocal8Bit(name).toUpper();
}

}  // namespace hostname
