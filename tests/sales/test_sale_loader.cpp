/*
 * Writes sale headers and checks that TVENTAD reads them back by series, folio, document kind and
 * company. Most tests start from storeInvoice, which inserts one invoice, and then load it with
 * LOAD_VENTA_HEAD, which leaves the extra data out, or with LOAD_VENTA_GRAL, which attaches it
 * when there is any. failureOf turns a thrown AppError into its text, so that a failed load can be
 * compared like a value. The missing column and the absorbed tickets need rows of their own,
 * inserted by SQL.
 */
#include "SalesFixture.h"
#include "platform/base/AppError.h"
#include "sales/data/TVENTAEXTRADATADAO.h"
#include "sales/rules/TVENTAD.h"

namespace {

// Has seconds other than zero, so a loader that cut the time to the minute would be noticed.
const QDateTime SALE_TIME(QDate(2026, 4, 8), QTime(17, 5, 9));

// The rows are written and loaded through the same conn, so the loaders see them without a commit
// in between.
class SaleLoaderTest : public SalesFixture {
protected:
    // Invoice F-7 of company 1 on credit, with every column the loaders read.
    void storeInvoice()
    {
        TVENTAGRAL v;
        v.vcia = 1;
        v.vtipo_doc = 1;
        v.VSERIE = "F";
        v.vfolio = 7;
        // The amounts agree with one another: 200 - 10 + 30.4 + 2.5 = 222.9, and the change
        // further down is 300 - 222.9 = 77.1.
        v.vSUBTOTAL = 200;
        v.vdescuento = 10;
        v.VTOT_IVA = 30.4;
        v.VTOT_IEPS = 2.5;
        v.vtotal = 222.9;
        v.VFEHAMOV = SALE_TIME;
        v.VCLIENTE = 8;
        v.VFOL_SAL = 900;
        v.vorigen = "T";
        v.VALM_MOV = "ALM1";
        v.VUSUARIO = "ADMIN";
        v.VPUNTO_VENTA = "CAJA1";
        v.VPORC_COM = 2;
        v.VDESC_TIPO_PAGO = "03";
        v.VREFERENCIA = "REF 1";
        v.VID_CRED_O_CONTADO = 1;
        v.VDIAS_CRED = 15;
        v.VOBSERV = "ENTREGAR EN BODEGA";
        v.VFORMA_PAGO = "PPD";
        v.VDESC_LIM_CRED = "15 DIAS";
        v.VDESGLOSAR_IEPS = true;
        v.VRECIBO = 300;
        v.VCAMBIO = 77.1;
        v.VTIPO_FAC = 2;
        // The blanks are deliberate: the loaded contact must come back as "LUISA", without them.
        v.VCONTACTO = "  LUISA  ";
        v.VORDENCOMPRA = "OC-55";
        v.VMONEDA = 2;
        v.VUSOCFDI = "G03";
        v.VID_RELACION = "04";
        v.VTIPO_DOC_REL = 1;
        v.VSERIE_REL = "G";
        v.VNO_DOC = 3;
        v.VMOT_DESC = "CLIENTE FRECUENTE";
        TVENTAD::INSERT_ONLY_DATA_VENTA_GRAL(v, *conn);
        // These columns are filled by SQL and not through the record above. The folio alone is
        // enough as a filter while F-7 is the only sale with that number.
        execSql(*conn, "UPDATE VENTA SET STATUS=5, FACTURA=44, FACTURA_SERIE='H', ID_RUTA=6 WHERE FOLIO=7");
    }

    // Gives the message of the AppError that load throws, or a null string when it throws nothing,
    // so a load that wrongly succeeds shows up as a text mismatch. Another type of exception is
    // not caught here and fails the test.
    static QString failureOf(const std::function<void()>& load)
    {
        try {
            load();
            return QString();
        } catch (const AppError& e) {
            return e.message();
        }
    }
};

}  // namespace

TEST_F(SaleLoaderTest, HeaderCarriesEveryStoredColumnAndTheFullLoadItsExtraData)
{
    storeInvoice();
    TVENTAEXTRADATABEAN extra;
    extra.cia = 1;
    extra.tipoDoc = 1;
    extra.folio = 7;
    extra.serie = "F";
    extra.fol_sal = 900;
    extra.ID_CLIENTE_FACTURA = 12;
    extra.BAN_FACTURA = "1";
    TVENTAEXTRADATADAO::insertUpdate(extra, *conn);

    const TVENTAGRAL v = TVENTAD::LOAD_VENTA_GRAL("F", 7, 1, 1, *conn);
    EXPECT_EQ(v.vcia, 1);
    EXPECT_EQ(v.vtipo_doc, 1);
    EXPECT_EQ(v.VSERIE, "F");
    EXPECT_EQ(v.vfolio, 7);
    EXPECT_EQ(v.VSTATUS, 5);
    EXPECT_DOUBLE_EQ(v.vSUBTOTAL, 200);
    EXPECT_DOUBLE_EQ(v.vdescuento, 10);
    EXPECT_DOUBLE_EQ(v.VTOT_IVA, 30.4);
    EXPECT_DOUBLE_EQ(v.VTOT_IEPS, 2.5);
    EXPECT_DOUBLE_EQ(v.vtotal, 222.9);
    EXPECT_EQ(v.VFEHAMOV, SALE_TIME);
    EXPECT_EQ(v.VCLIENTE, 8);
    EXPECT_EQ(v.VFOL_SAL, 900);
    EXPECT_EQ(v.vorigen, "T");
    EXPECT_EQ(v.VALM_MOV, "ALM1");
    EXPECT_EQ(v.VUSUARIO, "ADMIN");
    EXPECT_EQ(v.VPUNTO_VENTA, "CAJA1");
    EXPECT_DOUBLE_EQ(v.VPORC_COM, 2);
    EXPECT_EQ(v.VDESC_TIPO_PAGO, "03");
    EXPECT_EQ(v.VREFERENCIA, "REF 1");
    EXPECT_EQ(v.VID_CRED_O_CONTADO, 1);
    EXPECT_EQ(v.VDIAS_CRED, 15);
    EXPECT_EQ(v.VOBSERV, "ENTREGAR EN BODEGA");
    EXPECT_EQ(v.VFORMA_PAGO, "PPD");
    EXPECT_EQ(v.VDESC_LIM_CRED, "15 DIAS");
    EXPECT_TRUE(v.VDESGLOSAR_IEPS);
    EXPECT_DOUBLE_EQ(v.VRECIBO, 300);
    EXPECT_DOUBLE_EQ(v.VCAMBIO, 77.1);
    EXPECT_EQ(v.VTIPO_FAC, 2);
    EXPECT_EQ(v.VCONTACTO, "LUISA");
    EXPECT_EQ(v.VORDENCOMPRA, "OC-55");
    EXPECT_EQ(v.VMONEDA, 2);
    EXPECT_EQ(v.VUSOCFDI, "G03");
    EXPECT_EQ(v.VID_RELACION, "04");
    EXPECT_EQ(v.VTIPO_DOC_REL, 1);
    EXPECT_EQ(v.VSERIE_REL, "G");
    EXPECT_EQ(v.VNO_DOC, 3);
    EXPECT_EQ(v.VMOT_DESC, "CLIENTE FRECUENTE");
    // FACTURA was written as the number 44, but the record holds it as text.
    EXPECT_EQ(v.VFACTURA, "44");
    EXPECT_EQ(v.vFACTURA_SERIE, "H");
    EXPECT_EQ(v.VID_RUTA, 6);
    // An ASSERT, because the next two checks dereference the pointer.
    ASSERT_TRUE(v.VENTAEXTRADATABEAN);
    EXPECT_EQ(v.VENTAEXTRADATABEAN->ID_CLIENTE_FACTURA, 12);
    EXPECT_EQ(v.VENTAEXTRADATABEAN->BAN_FACTURA, "1");

    EXPECT_FALSE(TVENTAD::LOAD_VENTA_HEAD("F", 7, 1, 1, *conn).VENTAEXTRADATABEAN);
    // A sale without extra data loads without it.
    execSql(*conn, "DELETE FROM VENTA_EXTRADATA");
    EXPECT_FALSE(TVENTAD::LOAD_VENTA_GRAL("F", 7, 1, 1, *conn).VENTAEXTRADATABEAN);
}

TEST_F(SaleLoaderTest, AnotherKeyFindsNoHeader)
{
    storeInvoice();
    // Each key differs from the stored one (F, 7, 1, 1) in exactly one part, so a loader that
    // ignored any of the four would find the invoice and return no message.
    const struct {
        QString serie;
        int folio, kind, cia;
    } keys[] = {{"G", 7, 1, 1}, {"F", 8, 1, 1}, {"F", 7, 2, 1}, {"F", 7, 1, 2}};
    for (const auto& k : keys) {
        EXPECT_EQ(failureOf([&] { TVENTAD::LOAD_VENTA_HEAD(k.serie, k.folio, k.kind, k.cia, *conn); }),
                  "Error ventag sin datos")
            << k.serie.toStdString() << k.folio;
        EXPECT_EQ(failureOf([&] { TVENTAD::LOAD_VENTA_GRAL(k.serie, k.folio, k.kind, k.cia, *conn); }),
                  "Error ventag sin datos");
    }
}

TEST_F(SaleLoaderTest, AColumnThatCannotBeReadIsNamedWithTheLoadersPrefix)
{
    // The drop is committed before the insert, since Firebird carries out such a change at commit.
    // The row has its key, so the load finds it and fails only on reaching the missing column.
    execSql(*conn, "ALTER TABLE VENTA DROP ID_RUTA");
    TCON_DB::COMMIT(conn.get(), false);
    execSql(*conn, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO) VALUES (1, 1, 'F', 7)");
    EXPECT_EQ(failureOf([&] { TVENTAD::LOAD_VENTA_GRAL("F", 7, 1, 1, *conn); }), "Campo no encontrado: ID_RUTA");
    // failureOf keeps only the message, so the load runs once more to look at the trail. That it
    // throws is already required by the expectation above.
    try {
        TVENTAD::LOAD_VENTA_GRAL("F", 7, 1, 1, *conn);
    } catch (const AppError& e) {
        EXPECT_EQ(e.trail(), "E1:TVENTAD.LOAD_VENTA_GRAL:") << "what the error log keeps";
    }
}

TEST_F(SaleLoaderTest, TicketsOfAnInvoiceAreThoseItsSeriesAndFolioAbsorbed)
{
    const char* rows[] = {
        "(1, 2, '0', 3, 'F', 7)",  // absorbed
        "(1, 2, '0', 1, 'F', 7)",  // absorbed
        "(1, 2, 'B', 2, 'F', 7)",  // absorbed, another ticket series
        "(1, 2, '0', 4, 'G', 7)",  // another invoice series
        "(1, 2, '0', 5, 'F', 8)",  // another invoice
        "(2, 2, '0', 6, 'F', 7)",  // another company
        "(1, 1, '0', 9, 'F', 7)",  // not a ticket
    };
    for (const char* r : rows)
        execSql(*conn, QString("INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, FACTURA_SERIE, FACTURA) VALUES ") + r);
    QStringList tickets;
    for (const TMapString& t : TVENTAD::GET_TICKETS_FROM_FAC(1, 7, "F", *conn))
        tickets << t.value("TIPO_DOC") + ":" + t.value("SERIE") + "-" + t.value("FOLIO");
    // Comparing the whole list also checks the order, by series and then folio: the absorbed rows
    // went in as 3, 1, 2 and come out as 0-1, 0-3, B-2.
    EXPECT_EQ(tickets, (QStringList{"2:0-1", "2:0-3", "2:B-2"}));
}
