/*
 * Computes product margins and prices without VAT, checks tax rates and pictures, and changes
 * products, presentations and combos in the database. The writing methods trim their keys and work
 * inside inTransaction, so that related statements belong together; their own checks come before
 * the transaction opens. For tax rates, one method returns the refusal as text and another raises
 * it.
 */
#include "core/rules/ProductCatalog.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/base/TUTILS_DB.h"
#include "core/base/TaxRate.h"
#include "core/data/TCOMBOS.h"
#include "core/data/TprodDao.h"
#include "core/rules/TPRODUCTOSERVICE.h"
#include "platform/base/AppError.h"

namespace {
constexpr qsizetype kPictureLimit = 21000;
}

double ProductCatalog::margin(double pCompra, double pVMost)
{
    // The guard also keeps the division below away from zero. A cost of 80 sold at 100 gives 25,
    // and a sale below cost gives a negative margin.
    if (pCompra <= 0)
        return 100;
    return (pVMost - pCompra) * 100 / pCompra;
}

QString ProductCatalog::priceWithoutVat(double stored, bool taxed, double vatRate)
{
    return formatFloat("###,###,.000", taxed ? TprodDao::DESGLOSA_IMPUESTO(stored, vatRate) : stored);
}

double ProductCatalog::storedPrice(double withoutVat, bool taxed, double vatRate)
{
    return taxed ? TprodDao::AGREGAR_IMPUESTO(withoutVat, vatRate) : withoutVat;
}

namespace {

// Empty text means the rate is accepted. The lookup takes a fraction, so the percent is converted
// first (16 becomes 0.16), while the message shows the percent as given.
QString transferredRateRefusal(const QString& field, const QString& impuesto, const QString& tax, double percent)
{
    if (taxrate::satHolds(impuesto, "Tasa", taxrate::Way::Transferred, taxrate::fractionOfPercent(percent)))
        return {};
    return "EL SAT NO TIENE EL " + field + " " + QString::number(percent, 'g', 12)
           + " EN SU CATALOGO c_TasaOCuota Y NO TIMBRARIA SU VENTA: EL " + tax + " SOLO PUEDE SER "
           + taxrate::satRatesText(impuesto, "Tasa", taxrate::Way::Transferred, true) + " %";
}

}  // namespace

QString ProductCatalog::taxRatesRefusal(bool vat, double porcIva, bool ieps, double porcIeps)
{
    // VAT is checked first, and its refusal hides one for IEPS. A VAT rate of 0 is still looked
    // up, unlike an IEPS rate of 0.
    if (vat) {
        const QString refused = transferredRateRefusal("% IVA", "002", "IVA", porcIva);
        if (!refused.isEmpty())
            return refused;
    }
    if (ieps && porcIeps != 0)
        return transferredRateRefusal("% IEPS", "003", "IEPS POR TASA", porcIeps);
    return {};
}

void ProductCatalog::checkTaxRates(bool vat, double porcIva, bool ieps, double porcIeps)
{
    const QString refused = taxRatesRefusal(vat, porcIva, ieps, porcIeps);
    if (!refused.isEmpty())
        throw AppError("Error: " + refused);
}

void ProductCatalog::checkPicture(const QByteArray& bytes)
{
    if (bytes.size() >= kPictureLimit)
        throw AppError("Error: La imagen debe ser menor a 15 kb");
}

void ProductCatalog::storePicture(TCON_DB& conn, int cia, const QString& material, const QByteArray& bytes)
{
    checkPicture(bytes);
    inTransaction(conn, false, [&] {
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("UPDATE PRODUCTO_GRAL SET IMAGEN=:VIMG WHERE CIA=:VCIA AND MATERIAL=:VMAT");
        q.bind("VIMG", bytes).bind("VCIA", cia).bind("VMAT", material.trimmed());
        q.exec();
    });
}

void ProductCatalog::addComboComponent(TCON_DB& conn, const QString& comboBarcode, const QString& barcode,
                                       double price)
{
    inTransaction(conn, false, [&] {
        // The row must exist before the update, which finds it by the same trimmed barcodes and
        // sets its price. Sharing one transaction keeps a component from staying in the combo
        // without that price.
        TCOMBOS::INSERT_PROD_TO_COMBO(conn, comboBarcode.trimmed(), barcode.trimmed());
        db::Query q;
        conn.SET_PROPERTIES(q);
        q.setSQL("UPDATE TCOMBO SET PRECIOV=:VPRECIO WHERE CB_COMBO=:VCB_PADRE AND CB_PRODUCTO=:VCB_HIJO");
        q.bind("VPRECIO", price).bind("VCB_PADRE", comboBarcode.trimmed()).bind("VCB_HIJO", barcode.trimmed());
        q.exec();
    });
}

void ProductCatalog::rebuildHistory(TCON_DB& conn, const QString& material, const QString& barcode)
{
    inTransaction(conn, false, [&] { TPRODUCTOSERVICE::FIX_HISTORY(material.trimmed(), barcode.trimmed(), conn); });
}

double ProductCatalog::comboPrice(TCON_DB& conn, const QString& comboBarcode)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    TCOMBOS::GET_ALL_PROD_OF_COMBO(q, comboBarcode.trimmed());
    double total = 0;
    // GET_ALL_PROD_OF_COMBO has to leave the query open, since nothing here opens it. A combo
    // without rows costs 0.
    for (; !q.eof(); q.next())
        total += q.field("PRECIOV").asDouble();
    return total;
}

void ProductCatalog::moveToProduct(TCON_DB& conn, const QString& newKey, const QString& oldKey, const QString& barcode)
{
    if (newKey.trimmed().isEmpty())
        throw AppError("ELIJA EL PRODUCTO AL QUE PASA LA PRESENTACION");
    inTransaction(conn, false, [&] {
        TPRODUCTOSERVICE::CHANGE_IDMATERIA_TO_NEWIDMATERIA(true, newKey.trimmed(), oldKey.trimmed(), barcode.trimmed(),
                                                           conn);
    });
}

QStringList ProductCatalog::keysOf(const QStringList& chosen)
{
    QStringList keys;
    for (const QString& entry : chosen) {
        // Text before the first hyphen is the key, so "100-ARROZ" gives "100" and a key may not
        // itself contain a hyphen. Blank keys and repeats are dropped, keeping the order of first
        // choice.
        const QString key = entry.section('-', 0, 0).trimmed();
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
    }
    return keys;
}

void ProductCatalog::exportCatalog(TCON_DB& conn, const TMapString& params, const QStringList& keys)
{
    // The left join keeps products without a classification, while the inner joins drop
    // presentations lacking a general product or a unit.
    QString sql = "select m.MATERIAL,m.NOMBRE,m.CB,m.FACTOR_CONV,m.P_V_MOST,m.P_COMPRA, m.P_V_CRED,m.P_V_ESP,"
                  "m.P_V_MOST - m.P_COMPRA utilidad,m.IVA,m.UNIDAD,m.IEPS,m.GRADOS,m.PORC_IEPS,m.STATUS, "
                  "m.ID_PROMO,m.PORC_IVA,m.ID_OBJ_IMP,pg.id_clasificacion,cl.desc_clasificacion,pg.id_prodserv_sat  "
                  "from (materia m inner join (producto_gral pg left join clasificacion cl  on pg.id_clasificacion = "
                  "cl.id_clasificacion) on m.material = pg.material)  inner join unidad u on m.unidad = "
                  "U.cve_unidad  WHERE M.STATUS=:VSTAT  ";
    QStringList marks;
    // Each key gets its own bound parameter, :VK0, :VK1 and so on, so key text stays out of the
    // SQL. The binding loop below must use the same names.
    for (int i = 0; i < keys.size(); ++i)
        marks << "CAST(:VK" + QString::number(i) + " AS VARCHAR(40))";
    // An empty list leaves the filter out, because IN () is not valid SQL, and the whole active
    // catalog is exported.
    if (!keys.isEmpty())
        sql += " AND M.MATERIAL IN (" + marks.join(',') + ")";
    sql += " ORDER BY M.NOMBRE";
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    q.bind("VSTAT", 1);
    for (int i = 0; i < keys.size(); ++i)
        q.bind("VK" + QString::number(i), keys[i]);
    q.open();
    const QString title = "CATALOGO PRODUCTOS " + TUTILS_DB::FECHAHORA("FECHA", conn);
    TFile::EXPORT_FILE(params, "PRODUCTOS", title, q);
}
