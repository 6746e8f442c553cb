#include "inventory/print/BoxRowBands.h"
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"
#include <QRectF>

void addBoxRowBands(rpt::DetailBand* detail, rpt::ListSource* rows, int perRow, double boxWidth, double rowHeight)
{
    rpt::Band* boxes = detail->addChild("CAJAS", 2 * rowHeight);
    for (int i = 1; i <= perRow; ++i) {
        const double x = (i - 1) * boxWidth;
        boxes
            ->addDataField(QString("QRLN_CAJA%1").arg(i), QRectF(x, 0, boxWidth - 4, rowHeight), rows,
                           QString("N%1").arg(i))
            ->alignment = Qt::AlignRight;
        boxes
            ->addDataField(QString("QRLkgs%1").arg(i), QRectF(x, rowHeight, boxWidth - 4, rowHeight), rows,
                           QString("K%1").arg(i))
            ->alignment = Qt::AlignRight;
    }
    detail->beforePrint = [rows, rowHeight](rpt::Band& band, bool&) {
        band.height = rows->value("TEXTO").toString().isEmpty() ? 0 : rowHeight + 2;
    };
    boxes->beforePrint = [rows](rpt::Band&, bool& printBand) { printBand = !rows->value("N1").toString().isEmpty(); };
}
