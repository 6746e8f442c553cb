#pragma once
#include <QImage>
#include <QString>

namespace rpt {

// QR code of a text (UTF-8, lowest error correction), `margin` blank modules around it
// and `moduleSize` pixels per module.
QImage qrImage(const QString& text, int margin = 4, int moduleSize = 3);

// Code 128 barcode of a text, bars only; `height` in modules.
QImage code128Image(const QString& text, int height = 50);

// A page holding one Code 39 barcode with its text printed below in Liberation Sans. The wide
// bars are twice the narrow ones (libzint's Code 39); a narrow bar is `zoom` dots wide. The
// picture measures widthMm x heightMm at the screen's 96 dots per inch, the barcode and its
// text centred inside the margins.
struct BarcodePage {
    double widthMm = 70;
    double heightMm = 39;
    double marginXMm = 2;  // left and right
    double marginYMm = 3;  // top and bottom
    int zoom = 2;
};
QImage code39Page(const QString& text, const BarcodePage& page);

}  // namespace rpt
