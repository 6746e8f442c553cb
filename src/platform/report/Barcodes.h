#pragma once
#include <QImage>
#include <QString>

namespace rpt {

// QR code of a text (UTF-8, lowest error correction), `margin` blank modules around it
// and `moduleSize` pixels per module.
QImage qrImage(const QString& text, int margin = 4, int moduleSize = 3);

// Code 128 barcode of a text, bars only; `height` in modules.
QImage code128Image(const QString& text, int height = 50);

}  // namespace rpt
