/*
 * Draws QR, Code 128 and Code 39 barcodes into QImage pictures. libqrencode or zint encodes the
 * text first, and the result is then copied or painted into an image that owns its pixels. The
 * library objects sit in unique_ptrs with the library's own deleter, so they are also released
 * when an encoding failure throws AppError.
 */
#include "platform/report/Barcodes.h"
#include "platform/base/AppError.h"
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <qrencode.h>
#include <zint.h>

namespace rpt {

QImage qrImage(const QString& text, int margin, int moduleSize)
{
    const QByteArray data = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits the text, and the final 1
    // keeps upper and lower case distinct.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1), &QRcode_free);
    if (!code)
        throw AppError("No se pudo generar el código QR");
    // A 21-module symbol with margin 4 and module size 3 gives 29 modules, an image of 87 x 87
    // pixels.
    const int modules = code->width + 2 * margin;
    QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The library stores one byte per module, and its lowest bit tells dark from light; the other
    // bits must be masked out.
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
    // Codes below ZINT_ERROR are warnings, and the symbol is still drawn.
    if (rc >= ZINT_ERROR)
        throw AppError(QString("No se pudo generar el código de barras: %1").arg(symbol->errtxt));
    QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
    // Rows are copied one by one because zint packs them tightly while QImage pads each to a
    // multiple of 4 bytes: 101 pixels take 303 bytes in the one and 304 in the other.
    const int stride = symbol->bitmap_width * 3;
    for (int y = 0; y < symbol->bitmap_height; ++y)
        memcpy(image.scanLine(y), symbol->bitmap + y * stride, stride);
    return image;
}

QImage code39Page(const QString& text, const BarcodePage& page)
{
    constexpr double dotsPerMm = 96 / 25.4;
    // Rounds to whole dots: 70 mm is 264.57 dots and becomes 265, 39 mm becomes 147.
    const auto dots = [](double mm) { return int(std::lround(mm * dotsPerMm)); };
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    symbol->symbology = BARCODE_CODE39;
    symbol->show_hrt = 0;
    symbol->height = 1;
    symbol->scale = float(page.zoom) / 2;  // zint's scale 1 draws a module 2 dots wide
    const QByteArray data = text.toLatin1();
    const int rc = ZBarcode_Encode_and_Buffer(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                              data.size(), 0);
    if (rc >= ZINT_ERROR)
        throw AppError(QString("No se pudo generar el código de barras: %1").arg(symbol->errtxt));

    QImage image(dots(page.widthMm), dots(page.heightMm), QImage::Format_RGB32);
    image.setDotsPerMeterX(int(std::lround(dotsPerMm * 1000)));
    image.setDotsPerMeterY(image.dotsPerMeterX());
    image.fill(Qt::white);
    QPainter painter(&image);
    // With the default page the side margins are 8 dots and the others 11, leaving 249 x 125 dots
    // for bars and text.
    const QRect inside(dots(page.marginXMm), dots(page.marginYMm), image.width() - 2 * dots(page.marginXMm),
                       image.height() - 2 * dots(page.marginYMm));
    QFont font("Liberation Sans");
    // A sixth of the inner height, 20 pixels for 125, but never under 8.
    font.setPixelSize(std::max(8, inside.height() / 6));
    painter.setFont(font);
    const int textHeight = QFontMetrics(font).height();
    const int barsHeight = inside.height() - textHeight;
    // A symbol wider than the inner area starts at the left margin instead of at a negative
    // offset.
    const int left = inside.left() + std::max(0, (inside.width() - symbol->bitmap_width) / 2);
    // The first row of the buffer holds the bars; every row is the same.
    for (int x = 0; x < symbol->bitmap_width; ++x)
        if (symbol->bitmap[x * 3] == 0)
            painter.fillRect(left + x, inside.top(), 1, barsHeight, Qt::black);
    painter.setPen(Qt::black);
    painter.drawText(QRect(inside.left(), inside.top() + barsHeight, inside.width(), textHeight), Qt::AlignCenter,
                     text);
    return image;
}

}  // namespace rpt
