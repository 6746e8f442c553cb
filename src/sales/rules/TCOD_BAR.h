#pragma once
#include <QString>

// The exit ticket's barcode picture: the exit folio as Code 39 on a 70 x 39 mm page.
class TCOD_BAR {
public:
    // Writes the picture of text to fileName + ".bmp". Raises when it cannot be written.
    static void GEN_COD_BAR(const QString& fileName, const QString& text);
};
