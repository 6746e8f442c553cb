#include "reports/print/TFQRUSERQR.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/records/TDATA_GEN.h"
#include "platform/base/AppError.h"

namespace {
constexpr double kWidthMm = 75;
constexpr double kMarginMm = 4;
}  // namespace

TFQRUSERQR::TFQRUSERQR()
{
    rpt::Report& report = addReport("QRUSER");
    report.page = rpt::PageSetup::custom(kWidthMm, 95);
    report.page.setMargins(kMarginMm);
    const double width = report.contentWidth();
    rpt::Band* title = report.addTitle("TITULO", 24);
    rpt::Label* heading = title->addLabel("QRLTITULO", QRectF(0, 2, width, 18));
    heading->alignment = Qt::AlignHCenter;
    rpt::Band* picture = title->addChild("QR", 200);
    picture->addImage("QRIMAGE", QRectF(0, 0, width, 200));
    rpt::Band* summary = report.addSummary("PIE", 24);
    rpt::Label* footing = summary->addLabel("QRLPIE", QRectF(0, 2, width, 18));
    footing->alignment = Qt::AlignHCenter;
}

void TFQRUSERQR::PRINT_RPT(TDATA_GEN& DATOS)
{
    if (!DATOS.PARAMS_R)
        throw AppError("NO SE ENCONTRO PARAMETRO DEL SISTEMA:LOGINU=");
    const QString login = TMANAGER_LIST::FIND_IN_LIST(*DATOS.PARAMS_R, "LOGINU=", true);
    rpt::Report& report = *component();
    report.find<rpt::Label>("QRLTITULO")->caption = login;
    report.find<rpt::Label>("QRLPIE")->caption = login;
    auto* image = report.find<rpt::Image>("QRIMAGE");
    image->picture = DATOS.BITMAP_QR ? *DATOS.BITMAP_QR : QImage();
    // Printed at its own size, centred: the modules stay whole for the scanner.
    const QSizeF size = image->picture.size();
    image->rect = QRectF((report.contentWidth() - size.width()) / 2, 0, size.width(), size.height());
    report.findBand("QR")->height = size.height() + 4;
}
