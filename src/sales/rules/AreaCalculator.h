#pragma once
#include "core/base/RowTypes.h"
#include "sales/data/ExitFolioLines.h"
#include <QString>

class TCON_DB;
class TMATERIA;
namespace db {
class Query;
}

// The area calculator: lines whose quantity is an area (pieces x base x height), gathered
// under an exit folio of its own that the sale then copies. Works on the sale's connection
// and commits nothing.
class AreaCalculator {
public:
    struct Area {
        double pieces = 1;
        double base = 0;
        double height = 0;
        double areaPerPiece = 0;  // (base x height) / 1000, rounded half away from zero to 2 decimals
        double quantity = 0;      // areaPerPiece x pieces
        QString text;             // the line's text: pieces, base and height
        QString warning;          // "No se puede validar la cantidad ..." when the pieces were no number
    };
    // The area of the typed values; pieces that are no number count 1. Raises "No se puede
    // calcular area, revisar dato de base...", "... de altura..." for a base or height that is no
    // number, and "Error NO SE PUEDE CALCULAR EL AREA EN CM2, REVISAR DATOS..." for an area of 0.
    static Area compute(const QString& pieces, const QString& base, const QString& height);

    // Takes the calculator's own exit folio. saleLines is the sale's highest line number, so
    // that the calculator's line numbers continue the sale's.
    AreaCalculator(TCON_DB& conn, int cia, int saleLines);

    int folio() const { return folio_; }
    // A line of the product with the area as its quantity and the area's text as its
    // description; raises "Error SELECCIONE UN PRODUCTO..." without a product.
    void addLine(const TMATERIA& product, const Area& area);
    // The line takes another product; raises as addLine without one.
    void replaceProduct(const ExitFolioLines::Line& line, const TMATERIA& product);
    // The line and its description.
    void deleteLine(const ExitFolioLines::Line& line);
    // Opens on query the calculator's lines, newest first (ExitFolioPricing::EXEC_VENTA_CON_PRECIO).
    void openLines(db::Query& query);
    double total();
    // The address of a line as openLines gives it.
    ExitFolioLines::Line addressOf(const TMapString& row) const;

private:
    TCON_DB& conn_;
    int cia_;
    int folio_;
    const int saleLines_;
};
