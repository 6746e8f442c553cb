#include "platform/report/Barcodes.h"
#include "platform/base/AppError.h"
#include <QPainter>
#include <memory>
#include <qrencode.h>
#include <zint.h>

namespace rpt {

QImage qrImage(const QString& text, int margin, int moduleSize)
{
    const QByteArray data = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    if (!code)
        throw AppError("No se pudo generar el código QR");
    const int modules = code->width + 2 * margin;
    QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                painter.fillRect((x + margin) * moduleSize, (y + margin) * moduleSize, moduleSize, moduleSize,
                                 Qt::black);
    return image;
}

QImage code128Image(const QString& text, int height)
{
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    symbol->symbology = BARCODE_CODE128;
    symbol->height = height;
    symbol->show_hrt = 0;
    const QByteArray data = text.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                              data.size(), 0);
    if (rc >= ZINT_ERROR)
        throw AppError(QString("No se pudo generar el código de barras: %1").arg(symbol->errtxt));
    QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
    const int stride = symbol->bitmap_width * 3;
    for (int y = 0; y < symbol->bitmap_height; ++y)
        memcpy(image.scanLine(y), symbol->bitmap + y * stride, stride);
    return image;
}

}  // namespace rpt
