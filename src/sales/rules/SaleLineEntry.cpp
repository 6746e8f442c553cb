#include "sales/rules/SaleLineEntry.h"
#include "core/base/TCON_DB.h"
#include "core/data/TprodDao.h"
#include "platform/base/AppError.h"
#include "sales/data/ExitFolioLines.h"
#include "sales/rules/SaleLineFlags.h"
#include <cmath>

double SaleLineEntry::quantity(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 1;
}

void SaleLineEntry::checkQuantity(double vcanti, int vtipoprecio, const TMATERIA& product)
{
    const double prices[] = {product.PRECIO1, product.PRECIO2, product.PRECIO3};
    const double price = vtipoprecio >= 0 && vtipoprecio < 3 ? prices[vtipoprecio] : 0;
    if (!(vcanti >= kMinQuantity && vcanti <= kMaxQuantity) || std::abs(vcanti * price) > kMaxLineTotal)
        throw AppError(kBadQuantity);
}

QString SaleLineEntry::quantityText(const QString& typed) { return QString::number(quantity(typed), 'g', 15); }

void SaleLineEntry::pricesWithoutTaxes(TMATERIA& product, TCON_DB& conn)
{
    TprodDao dao;
    const auto withoutTaxes = [&](double price) {
        return dao
            .GET_TAXES(product.IVA, product.IEPS, product.POR_IVA, product.POR_IEPS, product.GRADOS, 0, price, conn)
            .P_SIN_IMPUESTOS;
    };
    product.PU1 = withoutTaxes(product.PRECIO1);
    product.PU2 = withoutTaxes(product.PRECIO2);
    product.PU3 = withoutTaxes(product.PRECIO3);
}

TMATERIA SaleLineEntry::findByBarcode(const QString& barcode, const Lookup& lookup, TCON_DB& conn)
{
    TprodDao dao;
    dao.PRODUCTO.COD_BAR = barcode;
    dao.PRODUCTO.CIA = lookup.cia;
    dao.PRODUCTO.IVA = lookup.vatRate;
    dao.ALMACEN = lookup.warehouse;
    dao.VALIDAR_PROMO = lookup.validatePromo;
    dao.FECHA_CONSULTA = lookup.promoDate;
    TMATERIA product =
        dao.GET_PROD_BY_CB_RETURN_MATERIA(conn, lookup.classFilter, 1, false, false, TprodDao::CB_EXACTO);
    product.APPLY_PROMO = true;
    if (!product.MATERIAL.isEmpty() && lookup.refuseZeroPrice && product.PRECIO1 == 0)
        throw AppError(kZeroPrice);
    return product;
}

bool SaleLineEntry::insert(const SaleLineFlags& flags, int cia, int folio, double vcanti, int vtipoprecio,
                           const QDateTime& serverTime, TMATERIA& product, TCON_DB& conn)
{
    if (!flags.canInsert() || product.CVE_ALM.isEmpty())
        return false;
    checkQuantity(vcanti, vtipoprecio, product);
    const int line = ExitFolioLines::GET_MAX_CTRL_SAL_VENTA(cia, folio, conn) + 1;
    product.CAJAS = qint16(line);
    ExitFolioLines::ins_DETALLE_PREVENTA(qint16(cia), conn, serverTime, folio, line, vcanti, vtipoprecio, product);
    return true;
}

int SaleLineEntry::insertTaken(QList<TMATERIA>& picked, TMATERIA& record, bool promo, const SaleLineFlags& flags,
                               int cia, int folio, double vcanti, int vtipoprecio, const QDateTime& serverTime,
                               TCON_DB& conn)
{
    int inserted = 0;
    record.APPLY_PROMO = promo;
    if (!picked.isEmpty()) {
        for (const TMATERIA& product : picked)
            checkQuantity(vcanti, vtipoprecio, product);
        for (TMATERIA& product : picked) {
            product.APPLY_PROMO = promo;
            if (insert(flags, cia, folio, vcanti, vtipoprecio, serverTime, product, conn))
                ++inserted;
        }
    } else if (!record.MATERIAL.isEmpty()) {
        pricesWithoutTaxes(record, conn);
        if (insert(flags, cia, folio, vcanti, vtipoprecio, serverTime, record, conn))
            ++inserted;
    }
    return inserted;
}

bool SaleLineEntry::insertManual(const QString& barcode, double amount, const Lookup& lookup,
                                 const SaleLineFlags& flags, int folio, double vcanti, int vtipoprecio,
                                 const QDateTime& serverTime, TCON_DB& conn)
{
    Lookup any = lookup;
    any.refuseZeroPrice = false;
    any.validatePromo = false;
    TMATERIA product = findByBarcode(barcode, any, conn);
    if (product.MATERIAL.isEmpty())
        throw AppError("Error: NO EXISTE EL PRODUCTO COMISION (" + barcode + ")");
    product.PRECIO1 = product.PRECIO2 = product.PRECIO3 = amount;
    product.PRECIO_COMPRA = 0;
    pricesWithoutTaxes(product, conn);
    return insert(flags, lookup.cia, folio, vcanti, vtipoprecio, serverTime, product, conn);
}

int SaleLineEntry::insProductsFromRomaneo(const QMap<QString, Packed>& productos, const SaleLineFlags& flags, int cia,
                                          int folio, int vtipoprecio, const QDateTime& serverTime, TCON_DB& VCONN)
{
    for (const Packed& packed : productos)
        checkQuantity(packed.quantity, vtipoprecio, packed.product);
    int inserted = 0;
    for (Packed packed : productos)
        if (insert(flags, cia, folio, packed.quantity, vtipoprecio, serverTime, packed.product, VCONN))
            ++inserted;
    return inserted;
}
