#include "reports/print/CustomerLayouts.h"
#include "reports/print/ReportForm.h"
#include "reports/print/RollTickets.h"
#include "reports/print/TQRFAC_YUX2.h"
#include "reports/print/TQRFac.h"
#include "reports/print/TQRTICKET_VTA_QZOV2.h"

namespace {
template <class Form>
void add(const char* className)
{
    ReportClasses::registerClass(className, [] { return std::make_unique<Form>(); });
}
}  // namespace

void registerCustomerLayouts()
{
    add<TQRTICKET_VTA_QUIRVAL>("TQRTICKET_VTA_QUIRVAL");
    add<TQRTICKET_VTA_QZOV2>("TQRTICKET_VTA_QZOV2");
    add<TQRTICKET_VTA>("TQRTICKET_VTA");
    add<TQRTICKET_VTASARBI>("TQRTICKET_VTASARBI");
    add<TQRTICKET_VBLUNTAVIR2>("TQRTICKET_VBLUNTAVIR2");
    add<TFQRSUPER1>("TFQRSUPER1");
    add<TQRFAC_YUX2>("TQRFAC_YUX2");
    add<TQRFac>("TQRFac");
}
