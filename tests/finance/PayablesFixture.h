/*
 * Extends the sales fixture with a supplier and two products, and provides purchase data in two
 * forms. header() and line() only fill records in memory, to be passed to the code under test,
 * while product() and payable() write rows through the inherited `conn`. Amounts, keys and
 * warehouse agree between the two forms, so a payable written here looks like one built from a
 * header.
 */
#pragma once
#include "core/records/TMATERIA.h"
#include "finance/records/PurchaseRecords.h"
#include "sales/SalesFixture.h"

// A company database with two products of supplier P1 in warehouse ALM1 (P1 by the box of 12
// under barcode 111, P2 by the piece under barcode 222), and helpers that write purchases.
class PayablesFixture : public SalesFixture {
protected:
    void SetUp() override
    {
        // Must come first: the statements below use the connection it leaves in `conn`.
        SalesFixture::SetUp();
        execSql(*conn, "INSERT INTO PROVEEDOR (CVE_PROV, CIA, NOMBRE, RFC) VALUES ('P1', 1, 'LACTEOS DEL NORTE', "
                       "'LNO010101AAA')");
        product("P1", "111", "LECHE CAJA 12", 12, 2, 150);
        product("P2", "222", "AZUCAR KG", 1, 1, 15);
    }

    // The general product is updated if it exists, whereas MATERIA always gets a new row, so a
    // second barcode can be added to the same material.
    void product(const QString& material, const QString& cb, const QString& nombre, double factor, int unidad,
                 double precio, int status = 1)
    {
        execSql(
            *conn,
            "UPDATE OR INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_CLASIFICACION) VALUES (1, :M, :N, NULL) "
            "MATCHING (CIA, MATERIAL)",
            {{"M", material}, {"N", nombre}});
        execSql(
            *conn,
            "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, IVA, IEPS, STATUS) "
            "VALUES (1, :M, :CB, :N, :F, :U, :P, '1', '0', :S)",
            {{"M", material}, {"CB", cb}, {"N", nombre}, {"F", factor}, {"U", unidad}, {"P", precio}, {"S", status}});
    }

    // The invoice number fills both VFOLIO and VFACTURA, and the full total is still owed. The due
    // date is 30 days after `fecha`: the default, 10 March 2026, falls due on 9 April.
    static TCUENTABEAN header(const QString& prov, const QString& factura, double total, int folio,
                              const QDateTime& fecha = QDateTime(QDate(2026, 3, 10), QTime(9, 0)))
    {
        TCUENTABEAN b;
        b.VCIA = 1;
        b.VTIPO_DOC = 1;
        b.VFOLIO = factura;
        b.VFACTURA = factura;
        b.VFAC_ALM = "ALM1";
        b.VCVE_PROV = prov;
        b.VFECHA_CAP = fecha;
        b.VFECHA_RECEP = fecha;
        b.VFECHA_DOC = fecha;
        b.VFECHA_VCTO = fecha.addDays(30);
        b.VIMPORTE_ORIGINAL = total;
        b.VIMPORTE = total;
        b.VTIPO_PAGO = 1;
        b.VTIPOMOV = 1;
        b.VSERIE = "A";
        b.VFOLIO_IN = folio;
        return b;
    }

    // One purchased line from supplier P1. `precio` is for the unit named by `unidad`, which holds
    // `factor` pieces.
    static TMATERIA line(const QString& factura, int ctrl, const QString& material, const QString& cb, double cantidad,
                         double precio, double factor, int unidad)
    {
        TMATERIA m;
        m.CIA = 1;
        m.CVE_ALM = "ALM1";
        m.PROV = "P1";
        m.FACTURA = factura;
        m.CTRL = static_cast<qint16>(ctrl);
        m.MATERIAL = material;
        m.COD_BAR = cb;
        m.CANTIDAD = cantidad;
        m.PRECIO_COMPRA = precio;
        m.FAC_CONV = factor;
        m.CVE_UNIDAD = unidad;
        // The cast drops decimals, so 2.5 becomes 2 boxes, and the quantity has to fit in 16 bits.
        m.CAJAS = static_cast<qint16>(cantidad);
        m.IVA = "1";
        m.IEPS = "0";
        return m;
    }

    // A payable written straight into both tables.
    void payable(const QString& factura, double importe, double pagado, const QDateTime& fecha, const QDate& vcto,
                 int status = 0, const QString& prov = "P1", int folio = 0)
    {
        // Folio 0 asks for the next automatic one; any other value is used as given and leaves the
        // counter alone.
        TCUENTABEAN b = header(prov, factura, importe, folio ? folio : ++folio_, fecha);
        // Replaces the 30 days set by header(), so a test can make the debt overdue or not.
        b.VFECHA_VCTO = QDateTime(vcto, QTime(0, 0));
        b.VSTATUS = status;
        b.VPAGADO = pagado;
        // The debt is stored twice, here and in CARTERA_PROV, with equal amount, paid part and
        // status. Change both inserts together or the two tables will disagree.
        execSql(*conn,
                "INSERT INTO DEUDAS (CIA, ID_PROV, FACTURA, FECHA, FECHA_FAC, IMPORTE, TOTAL, PAGADO, STATUS, SERIE, "
                "FOLIO_ENTRADA, TIPO_PAGO, MONEDA) VALUES (1, :P, :F, :FE, :FF, :I, :I, :PA, :S, 'A', :FO, 1, 0)",
                {{"P", prov},
                 {"F", factura},
                 {"FE", fecha},
                 {"FF", fecha.date()},
                 {"I", importe},
                 {"PA", pagado},
                 {"S", status},
                 {"FO", b.VFOLIO_IN}});
        execSql(*conn,
                "INSERT INTO CARTERA_PROV (CIA, TIPO_DOC, CVE_PROV, FOLIO, FACTURA, FECHA, FECHA_DOCTO, FECHA_VCTO, "
                "IMPORTE, PAGADO, TIPO_PAGO, STATUS) VALUES (1, 1, :P, :F, :F, :FE, :FE, :V, :I, :PA, 1, :S)",
                {{"P", prov},
                 {"F", factura},
                 {"FE", fecha},
                 {"V", QDateTime(vcto, QTime(0, 0))},
                 {"I", importe},
                 {"PA", pagado},
                 {"S", status}});
    }

    // Incremented before use, so the first automatic folio is 101. GoogleTest builds a new fixture
    // for each test, which starts the count again.
    int folio_ = 100;
};
