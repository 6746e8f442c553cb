#include "platform/db/FbClient.h"
#include <ibase.h>

using namespace Firebird;

namespace db::fb {

IMaster* master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util()
{
    static IUtil* u = master()->getUtilInterface();
    return u;
}

Status::Status() : status_(master()->getStatus()), wrapper_(status_) {}

Status::~Status() { status_->dispose(); }

void raise(const FbException& e)
{
    char buffer[2048];
    util()->formatStatus(buffer, sizeof buffer, e.getStatus());
    const intptr_t* vector = e.getStatus()->getErrors();
    const int sqlCode = isc_sqlcode(vector);
    const long engineCode = (vector[0] == isc_arg_gds) ? static_cast<long>(vector[1]) : 0;
    throw DbError(QString::fromUtf8(buffer).trimmed(), sqlCode, engineCode);
}

}  // namespace db::fb
