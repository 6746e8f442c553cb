#pragma once
// A till of its own connection that enters cash tickets and saves them the way the direct-sale
// screen does (header gathered, payments, store on a connection of its own), for the tests of
// several tills and the save benchmark. Header-only: the benchmark includes it too.
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include "sales/rules/DirectSaleSave.h"
#include "sales/rules/SaleExitFolio.h"
#include "sales/rules/SaleLineEntry.h"
#include "sales/rules/SaleLineFlags.h"
#include "sales/rules/SalePayments.h"
#include <QStringList>

namespace till {

inline const QStringList kProducts{"T1", "T2", "T3", "T4", "T5"};

inline void exec(TCON_DB& conn, const QString& sql, const QVariantMap& params = {})
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.exec();
}

// `units` of each product entered in ALM1 yesterday under the voucher vale at unitCost each,
// with their cost layers posted; code is the entry's movement code.
inline void enterStock(const QString& database, const QString& user, const QString& password,
                       const QStringList& products, double units, const QString& vale, double unitCost = 50,
                       int code = MovCode::ENTRADA_DIRECTA)
{
    TCON_DB conn(database, user, password);
    TMOV_DIRECTOS mov;
    TLIST_INV_PEPS layers;
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    for (const QString& product : products) {
        mov.VCIA = 1;
        mov.VALMACEN = mov.VALM_MOV = "ALM1";
        mov.VMAT = product;
        mov.VFECHA = yesterday;
        mov.VSTATUS = static_cast<qint16>(code);
        mov.VCANTIDAD = units;
        mov.VFAC_CONV = 1;
        mov.VP_COMPRA = units * unitCost;
        mov.VVALE = vale;
        mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());
        TOBJ_INV_PEPS layer;
        layer.FECHA = yesterday;
        layer.VCIA = 1;
        layer.PK_ALMACEN = layer.PK_ALM_MOV = "ALM1";
        layer.PK_MATERIAL = product;
        layer.C_TIPO_MOV = code;
        layer.PK_VALE = vale;
        layer.C_CAN = units;
        layer.FAC_CONV = 1;
        layer.P_COMPRA = units * unitCost;
        layer.C_VCO = layer.C_VCD = "0";
        layers << layer;
    }
    TCON_DB::COMMIT(&conn, true);
    TINV_PEPS peps(database, user, password);
    if (!peps.EXEC_INVPEPS(layers).isEmpty())
        throw AppError("no se guardaron las capas de " + vale);
}

// The first column of the first row of sql, with the product bound to VMAT when given.
inline double scalar(TCON_DB& conn, const QString& sql, const QString& product = QString())
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    if (!product.isEmpty())
        q.bind("VMAT", product);
    q.open();
    return q.field(0).asDouble();
}

// A product's units in ALM1 three ways, which agree after every save: the stock row, the
// ledger's entries less its exits and the open cost layers.
struct StockWays {
    double stock, ledger, layers;
};
inline StockWays stockWays(TCON_DB& conn, const QString& product)
{
    return {scalar(conn, "SELECT FINAL FROM EXISTENCIA WHERE ALMACEN='ALM1' AND MATERIAL=:VMAT", product),
            scalar(conn,
                   "SELECT SUM(IIF(STATUS<20,CANTIDAD,-CANTIDAD)) FROM MOVALM WHERE ALMACEN='ALM1' AND MATERIAL=:VMAT",
                   product),
            scalar(conn, "SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS WHERE ALMACEN='ALM1' AND PRODUCTO=:VMAT",
                   product)};
}

// The catalog rows a cash ticket needs, the five products at 116.00 and `units` of each
// entered in ALM1 at unitCost with their cost layer.
inline void prepareCompany(const QString& database, const QString& user, const QString& password, double units,
                           double unitCost = 50)
{
    TCON_DB conn(database, user, password);
    exec(conn, "UPDATE OR INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, LIM_CRED, CLIENTE_ESP) "
               "VALUES (1, 1, 'PUBLICO EN GENERAL', 'XAXX010101000', 0, 0) MATCHING (CIA, CLAVE)");
    exec(conn, "UPDATE OR INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO, ID_TP_SAT, DESC_METODOPAGO_SAT, "
               "ORDERBY) VALUES (0, 'EFECTIVO', '01', 'Efectivo', 1) MATCHING (ID_TIPO_PAGO)");
    exec(conn, "UPDATE OR INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA') MATCHING (CVE_UNIDAD)");
    for (const QString& product : kProducts)
        exec(conn,
             "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, P_V_ESP, IVA, "
             "PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, :K, :CB, :K, 1, 1, 116, 116, 116, '1', 16, '0', 0, 1)",
             {{"K", product}, {"CB", "CB-" + product}});
    TCON_DB::COMMIT(&conn, true);
    enterStock(database, user, password, kProducts, units, "INICIAL", unitCost);
}

class Till {
public:
    Till(QString database, QString user, QString password, QString computerName)
            : database_(std::move(database)), user_(std::move(user)), password_(std::move(password)),
              computerName_(std::move(computerName)), screen_(database_, user_, password_)
    {
    }

    // A new exit folio with its pre-sale and `quantity` of each product, as the cashier scans them.
    int enterTicket(double quantity = 1, const QStringList& products = kProducts)
    {
        const int folSal = SaleExitFolio::takeNew(screen_);
        const QDateTime now = TUTILS_DB::SERVER_DATETIME(screen_);
        SaleExitFolio::PreSale pre;
        pre.folio = folSal;
        pre.customer = 1;
        pre.login = "CAJERO";
        SaleExitFolio::savePreventa(pre, now, screen_);
        SaleLineFlags flags;
        flags.openSale();
        SaleLineEntry::Lookup lookup;
        lookup.cia = 1;
        lookup.vatRate = "16";
        lookup.warehouse = "ALM1";
        for (const QString& product : products) {
            TMATERIA m = SaleLineEntry::findByBarcode("CB-" + product, lookup, screen_);
            SaleLineEntry::pricesWithoutTaxes(m, screen_);
            SaleLineEntry::insert(flags, 1, folSal, quantity, 0, now, m, screen_);
        }
        TCON_DB::COMMIT(&screen_, false);
        return folSal;
    }

    // Saves the exit folio's ticket paid in cash; returns the ticket's folio.
    int saveCash(int folSal)
    {
        SaleHeaderInput in;
        in.cia = 1;
        in.className = "TFVENTADIRECTA";
        in.customer = 1;
        in.folSal = folSal;
        in.login = "CAJERO";
        in.computerName = computerName_;
        in.commission = "0";
        in.pepsOnSale = true;
        in.warehouse = "ALM1";
        in.paymentTypeText = "EFECTIVO";
        const QDateTime now = SaleHeaderGathering::prepare(1, folSal, screen_);
        SaleLinesView::Sale lines;
        lines.cia = 1;
        lines.folio = folSal;
        lines.customer = 1;
        lines.priceMode = 2;
        const double total = SaleLinesView::totals(lines, {}, screen_).total;
        TCON_DB::COMMIT(&screen_, false);
        GatheredSale sale = SaleHeaderGathering::gather(in, total, now, screen_);
        SalePayments::withoutDialog(true, 0, 0, total, sale.exchangeRate, sale.venta);
        DirectSaleSave::Request request;
        request.lines = lines;
        request.options.warehouse = "ALM1";
        request.counter = "T";
        const QString warning = DirectSaleSave::store(sale, request, {database_, {user_, password_}});
        if (!warning.isEmpty())
            throw AppError(warning);
        return sale.venta.vfolio;
    }

    TCON_DB& screen() { return screen_; }

private:
    QString database_, user_, password_, computerName_;
    TCON_DB screen_;
};

}  // namespace till
