/*
 * Seeds a company's catalog and builds the header and lines of a sale in memory, so that a test
 * can call the save without a sale screen. Setup rows are written through the fixture's connection
 * and committed, while results are read back by database path, which shows what was really
 * committed. The header and line builders touch no database; the folio of the pre-sale given to
 * the header has to match one the test has inserted. Derived fixtures adjust the returned
 * structures before saving them.
 */
#pragma once
#include "SalesFixture.h"
#include "platform/base/AppError.h"
#include "sales/rules/TVENTAD.h"
#include <functional>

// A company with products at 16 % VAT, a combo of three of them and pre-sales, and short ways
// to describe the documents a sale screen hands to the save.
class SaleDocuments : public SalesFixture {
protected:
    static inline const QDateTime SALE_TIME{QDate(2026, 5, 4), QTime(12, 30, 0)};
    // Ties the combo's own product row, its TCOMBO components and the sale line together, so all
    // of them must use this one value.
    static inline const QString COMBO_CB = "CB-COMBO";

    void SetUp() override
    {
        SalesFixture::SetUp();
        execSql(*conn, "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (1, 'PIEZA', 'H87')");
        product("PRO001", "750001", "REFRESCO", 116);
        product("PRO002", "750002", "GALLETAS", 116);
        product("COMBO1", COMBO_CB, "PAQUETE", 58);
        const char* components[][2] = {{"CMP001", "7500C1"}, {"CMP002", "7500C2"}, {"CMP003", "7500C3"}};
        // The parts add up to the combo's price: 20 + 20 + 18 = 58.
        const double comboPrices[] = {20, 20, 18};
        for (int i = 0; i < 3; ++i) {
            product(components[i][0], components[i][1], QString("PARTE %1").arg(i + 1), comboPrices[i]);
            // Components are linked by barcode on both sides, not by product key.
            execSql(*conn, "INSERT INTO TCOMBO (CB_COMBO, CB_PRODUCTO, PRECIOV) VALUES (:C, :P, :V)",
                    {{"C", COMBO_CB}, {"P", components[i][1]}, {"V", comboPrices[i]}});
        }
        // product() leaves its inserts uncommitted, so this one commit covers the whole catalog.
        TCON_DB::COMMIT(conn.get(), false);
    }

    void product(const QString& key, const QString& cb, const QString& name, double price, double porcIva = 16)
    {
        // The credit price is set 10 above the counter price, 126 against 116, so the two can be
        // told apart in a result. The IVA flag follows the rate: a rate of 0 stores "0". The
        // caller has to commit.
        execSql(
            *conn,
            "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, IVA, PORC_IVA, "
            "IEPS, PORC_IEPS, STATUS) VALUES (1, :K, :CB, :N, 1, 1, :P, :P2, :IVA, :PI, '0', 0, 1)",
            {{"K", key},
             {"CB", cb},
             {"N", name},
             {"P", price},
             {"P2", price + 10},
             {"IVA", porcIva > 0 ? "1" : "0"},
             {"PI", porcIva}});
    }

    // An open pre-sale (or a sold one) of exit folio folSal.
    void preventa(int folSal, int status = 0, int tipoMov = 1)
    {
        execSql(*conn,
                "INSERT INTO PREVENTA (ID_PREVENTA, TIPO_MOV, FECHA_MOV, ID_CLIENTE, USUARIO, STATUS) "
                "VALUES (:F, :T, :D, 1, 'ADMIN', :S)",
                {{"F", folSal}, {"T", tipoMov}, {"D", SALE_TIME}, {"S", status}});
        TCON_DB::COMMIT(conn.get(), false);
    }

    // One pending line of an exit folio.
    void exitLine(int folSal, int line, const QString& key, const QString& cb, double kgs, double precioV,
                  double discount = 0, double porcDesc = 0)
    {
        // P_VENTA is the price without tax, 116 / 1.16 = 100. The divisor is fixed, so the helper
        // suits products at 16 % VAT. The line number fills both ID_CAJA and FECHA.
        execSql(
            *conn,
            "INSERT INTO SAL_PROD (CIA, FOLIO, ID_MATERIAL, PRODUCTO, ID_CAJA, FECHA, KGS, ALMACEN, CVE_UNIDAD, CB, "
            "P_VENTA, PRECIOV, IMPORTE_DESC_UNI, PORC_DESC_UNI) VALUES (1, :F, :K, :K, :L, :L, :Q, 'ALM1', 1, :CB, "
            ":PV, :P, :D, :PD)",
            {{"F", folSal},
             {"K", key},
             {"L", line},
             {"Q", kgs},
             {"CB", cb},
             {"PV", precioV / 1.16},
             {"P", precioV},
             {"D", discount},
             {"PD", porcDesc}});
        TCON_DB::COMMIT(conn.get(), false);
    }

    // A cash ticket of exit folio folSal, collected in cash as given.
    static TVENTAGRAL ticket(int folio, int folSal, double cash)
    {
        TVENTAGRAL v;
        v.vcia = 1;
        v.vtipo_doc = 2;
        v.VSERIE = "0";
        v.vfolio = folio;
        v.VFEHAMOV = SALE_TIME;
        v.VFOL_SAL = folSal;
        v.VCLIENTE = 1;
        v.vorigen = "N";
        v.VALM_MOV = "ALM1";
        v.VUSUARIO = "ADMIN";
        v.vIDuser = 1;
        v.VPUNTO_VENTA = "CAJA1";
        v.VDESC_TIPO_PAGO = "EFECTIVO";
        v.VBAN_EXE_PEPS = true;
        // With cash at 0 the list of payments stays empty, which suits tests that insert the
        // payment rows themselves.
        if (cash > 0)
            v.VLIST_FORMASPAGO = {{0, cash, 1}};
        return v;
    }

    // A line of the ticket as the sale screen describes it.
    static TVENTADETAILBEAN line(int ctrl, const QString& key, const QString& cb, double quantity, double price,
                                 double discount = 0, double porcIva = 16)
    {
        // The price is what remains after the discount: 116.00 with 11.60 off is passed as 104.40
        // and 11.60.
        TVENTADETAILBEAN l;
        l.Vctrl = ctrl;
        l.vproducto = key;
        l.VDESC_PROD = key;
        l.VCB = cb;
        l.vcantidad = quantity;
        l.vPRECIOMIVA = price;
        l.VIMPORTE_DESC = discount;
        // Any discount is marked as 10 %, whatever its amount. A caller with another rate must
        // overwrite this, as for 0.50 off 18.50, which is about 2.70 %.
        l.VPORC_DESC = discount > 0 ? 10 : 0;
        l.vban_iva = porcIva > 0 ? "1" : "0";
        // Lines start without IEPS; a caller selling such goods sets the flag and the rate
        // afterwards.
        l.vban_ieps = "0";
        l.VPORC_IVA = porcIva;
        l.VCVE_UNIDAD = 1;
        l.VDESC_UNIDAD = "PIEZA";
        l.VFC = 1;
        l.VCAJAS = 1;
        l.VALM = "ALM1";
        l.VSTATUS_MOVALM = 21;
        l.VSTATUS_INVPEPS = 21;
        return l;
    }

    // The sale of the example: 2 x 116.00, 3 x 116.00 at a 10 % promotion and one combo of
    // 58.00, from pre-sale 500.
    QList<TVENTADETAILBEAN> exampleSale()
    {
        preventa(500);
        exitLine(500, 1, "PRO001", "750001", 2, 116);
        // The exit line keeps the full 116 beside its discount, whereas the matching ticket line
        // below carries the reduced 104.40. The three ticket lines come to 232.00 + 313.20 + 58.00
        // = 603.20.
        exitLine(500, 2, "PRO002", "750002", 3, 116, 11.6, 10);
        exitLine(500, 3, "COMBO1", COMBO_CB, 1, 58);
        return {line(1, "PRO001", "750001", 2, 116), line(2, "PRO002", "750002", 3, 104.40, 11.6),
                line(3, "COMBO1", COMBO_CB, 1, 58)};
    }

    QString committed(const QString& sql, const QVariantMap& params = {}) const
    {
        // A null value reads as an empty string here and as 0 in committedNumber, so an expected 0
        // does not prove that a value was stored.
        return readCommitted(path, sql, params).toString();
    }
    double committedNumber(const QString& sql, const QVariantMap& params = {}) const
    {
        return readCommitted(path, sql, params).toDouble();
    }

    // Runs the work and gives the message of the AppError it throws, or an empty string if it
    // completes. Other exceptions pass through to the test.
    static QString failureOf(const std::function<void()>& work)
    {
        try {
            work();
            return QString();
        } catch (const AppError& e) {
            return e.message();
        }
    }
};
