/*
 * Stores an extra discount on a line and then works out the taxes of the whole document again.
 * updateDescuentoExtra writes the line's TOTALMIVA, and fixImpuestos starts from that figure, so
 * it must run after the lines are updated. It looks up each line's product in MATERIA, has
 * TprodDao split the price into its parts, rewrites the line and adds it to the sums that end in
 * the VENTA header.
 */
#include "sales/data/tDescuendoExtraDao.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/data/TprodDao.h"

namespace {

// Both searches select the same columns, so the caller reads the product the same way whichever
// found it.
const char* const PRODUCT_COLUMNS = "SELECT FIRST 1 IVA,IEPS,PORC_IVA,PORC_IEPS,GRADOS FROM MATERIA ";

// The tax data of the line's product: by its barcode, else by the first presentation of its key.
bool taxDataOf(db::Query& product, int cia, const QString& barcode, const QString& key, TCON_DB& conn)
{
    product.setSQL(QString(PRODUCT_COLUMNS) + "WHERE CIA=:VCIA AND CB=:VCB");
    product.bind("VCIA", cia).bind("VCB", barcode);
    product.open();
    if (!product.eof())
        return true;
    const QString other = tDescuendoExtraDao::FIND_OTHER_PROD(key, conn);
    if (other.isEmpty())
        return false;
    // The barcode found by key is searched without the company, as FIND_OTHER_PROD does not ask
    // for one either.
    product.setSQL(QString(PRODUCT_COLUMNS) + "WHERE CB=:VCB");
    product.bind("VCB", other);
    product.open();
    return !product.eof();
}

}  // namespace

// Only the discount and the price with taxes change here; PRECIO, IVA, IEPS and the header keep
// their old figures until fixImpuestos runs.
void tDescuendoExtraDao::updateDescuentoExtra(int cia, const QString& serie, int folio, TCON_DB& conn, double totalmiva,
                                              double importeDescuento, double porcDescuento, int ctrl, int tipoDoc)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("update  fac_det set PORC_DESC_UNI=:vnewPorcDescuentoExtra,IMPORTE_DESC_UNI=:newImporteDescuentoExtra,"
             "TOTALMIVA=:VTOTALMIVA where  cia = :vcia and TIPO_DOC =  :vTIPO_DOC and FOLIO = :vFOLIO and "
             "SERIE = :vserie AND CTRL = :VCTRL");
    q.bind("vnewPorcDescuentoExtra", porcDescuento).bind("newImporteDescuentoExtra", importeDescuento);
    q.bind("VTOTALMIVA", totalmiva).bind("vcia", cia).bind("vTIPO_DOC", tipoDoc).bind("vFOLIO", folio);
    q.bind("vserie", serie).bind("VCTRL", ctrl);
    q.exec();
}

void tDescuendoExtraDao::fixImpuestos(int cia, int tipoDoc, int folio, TCON_DB& conn, const QString& serie)
{
    db::Query lines;
    conn.SET_PROPERTIES(lines);
    lines.setSQL("SELECT * FROM FAC_DET F WHERE F.CIA=:VCIA AND F.TIPO_DOC=:VTD  AND SERIE=:VSERIE AND "
                 "F.FOLIO=:VFOLIO  ORDER BY F.CTRL");
    lines.bind("VCIA", cia).bind("VTD", tipoDoc).bind("VSERIE", serie).bind("VFOLIO", folio);
    lines.open();
    // A document without lines keeps its header as it is, rather than having it set to zeros.
    if (lines.eof())
        return;
    db::Query product;
    conn.SET_PROPERTIES(product);
    db::Query update;
    conn.SET_PROPERTIES(update);
    update.setSQL("UPDATE FAC_DET SET PRECIO=:VPRECIO,IVA=:VIVA,PORC_IVA=:VPORC_IVA,PORC_IEPS=:VPORC_IEPS,"
                  "IEPS=:VIEPS,B_IVA=:VB_IVA,B_IEPS=:VB_IEPS WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE "
                  "AND FOLIO=:VFOLIO AND CTRL=:VCTRL");
    TprodDao products;
    double subtotal = 0, iva = 0, ieps = 0;
    for (; !lines.eof(); lines.next()) {
        const double quantity = lines.field("CANTIDAD").asDouble();
        // The stored amounts are the starting values, so a line whose product is not found still
        // counts in the header with what it has.
        double precio = lines.field("PRECIO").asDouble();
        double unitIva = lines.field("IVA").asDouble();
        double unitIeps = lines.field("IEPS").asDouble();
        if (taxDataOf(product, cia, lines.field("CB").asString().trimmed(),
                      lines.field("PRODUCTO").asString().trimmed(), conn)) {
            // The flags, rates and GRADOS come from the catalog as it is now, not from the line;
            // the line gives only its price with taxes, at 4 decimals.
            const TTAXES t = products.GET_TAXES(
                product.field("IVA").asString().trimmed(), product.field("IEPS").asString().trimmed(),
                product.field("PORC_IVA").asDouble(), product.field("PORC_IEPS").asDouble(),
                product.field("GRADOS").asDouble(), 0, roundBankers(lines.field("TOTALMIVA").asDouble(), 4), conn);
            update.bind("VPRECIO", t.P_SIN_IVA).bind("VIVA", t.IVA).bind("VPORC_IVA", t.PORC_IVA);
            update.bind("VPORC_IEPS", t.PORC_IEPS).bind("VIEPS", t.IEPS).bind("VB_IVA", t.B_IVA);
            update.bind("VB_IEPS", t.B_IEPS).bind("VCIA", cia).bind("VTD", tipoDoc).bind("VSERIE", serie);
            update.bind("VFOLIO", folio).bind("VCTRL", lines.field("CTRL").asInt());
            update.exec();
            // The sums must use what was just written to the line, or the header would no longer
            // agree with its lines.
            precio = t.P_SIN_IVA;
            unitIva = t.IVA;
            unitIeps = t.IEPS;
        }
        // The same query serves the next line, so it is closed whether or not a product was found.
        product.close();
        // Rounded line by line, after the quantity: 3 at 33.3333 is 99.9999 and adds 100.00, where
        // rounding the unit price first would add 99.99.
        subtotal += roundBankers(precio * quantity, 2);
        iva += roundBankers(unitIva * quantity, 2);
        ieps += roundBankers(unitIeps * quantity, 2);
    }
    // The line update is finished with, so its query object is given the header's statement.
    update.setSQL("UPDATE VENTA SET SUBTOTAL=:VSUB,IVA=:VIVA,IEPS=:VIEPS  WHERE  CIA=:VCIA AND TIPO_DOC=:VTD AND "
                  "SERIE=:VSERIE AND FOLIO=:VFOLIO");
    update.bind("VSUB", subtotal).bind("VIVA", iva).bind("VIEPS", ieps).bind("VCIA", cia).bind("VTD", tipoDoc);
    update.bind("VSERIE", serie).bind("VFOLIO", folio);
    update.exec();
}

// The key may have several rows; one is taken, with no order asked for. An empty result can also
// mean a row whose barcode is blank, and taxDataOf treats both as not found.
QString tDescuendoExtraDao::FIND_OTHER_PROD(const QString& product, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT FIRST 1 * FROM MATERIA M WHERE M.MATERIAL=:VCOD");
    q.bind("VCOD", product);
    q.open();
    return q.eof() ? QString() : q.field("CB").asString().trimmed();
}
