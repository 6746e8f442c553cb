/*
 * Draws a text as a Code 39 page and writes it as a BMP, preparing the folder first and raising
 * when saving fails.
 */
#include "sales/rules/TCOD_BAR.h"
#include "platform/base/AppError.h"
#include "platform/base/FileOut.h"
#include "platform/report/Barcodes.h"
#include <QImage>

void TCOD_BAR::GEN_COD_BAR(const QString& fileName, const QString& text)
{
    const QString path = fileName + ".bmp";
    fileout::makeFolderOf(path);
    if (!rpt::code39Page(text, rpt::BarcodePage()).save(path, "BMP"))
        throw AppError("No se pudo escribir la imagen del codigo de barras: " + path);
}
