/*
 * Checks what TVENTAD reads back from stored sales and how it changes their headers. The first
 * test saves a whole sale and loads it again; the others write VENTA headers and detail rows
 * straight into the tables, which lets them set up states such as cancelled, invoiced or
 * contradictory ones. The reads use the same connection as those inserts. From there the tests
 * follow lines by tax flag, table and classification, the tickets behind an invoice, and the
 * documents still waiting for a stamp or a web folio.
 */
#include "SaleDocuments.h"

namespace {

// Folios differ from test to test and within each one, since the checks tell documents apart by
// them.
class SaleLoadTest : public SaleDocuments {
protected:
    // A stored header of company 1 written the way the sale writes it.
    void header(int kind, const QString& serie, int folio, double total, int tipoFac = 0, int status = 0,
                const QVariant& factura = {}, const QString& facturaSerie = QString())
    {
        // Each header is dated SALE_TIME in warehouse ALM1, which the searches by date and
        // warehouse below rely on. A status of 5 marks it cancelled, and a tipoFac of 1 sends the
        // loader to the service lines.
        execSql(*conn,
                "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, TOTAL, FECHA, STATUS, FAC_ALM, TIPO_FAC, FACTURA, "
                "FACTURA_SERIE, ORIGEN) VALUES (1, :K, :S, :F, :T, :D, :ST, 'ALM1', :TF, :FA, :FS, 'N')",
                {{"K", kind},
                 {"S", serie},
                 {"F", folio},
                 {"T", total},
                 {"D", SALE_TIME},
                 {"ST", status},
                 {"TF", tipoFac},
                 {"FA", factura},
                 {"FS", facturaSerie}});
    }
};

}  // namespace

TEST_F(SaleLoadTest, TheLoadedSaleIsTheSavedOne)
{
    QList<TVENTADETAILBEAN> lines = exampleSale();
    // The padding is there to show that the text comes back trimmed.
    lines[0].VDETALLE_PROD = "  SABOR COLA  ";
    TVENTAGRAL v = ticket(31, 500, 603.20);
    ASSERT_EQ(TVENTAD::SAVE_VENTA(1, v, lines, *conn), "");

    const TVENTA_ loaded = TVENTAD::LOAD_VENTA("0", 31, 2, 1, *conn);
    // The header figures agree with each other: 520 without taxes plus 83.20 of VAT is 603.20, and
    // the discount of 30 is the 10 taken off each of the 3 promoted units, before taxes.
    EXPECT_DOUBLE_EQ(loaded.VENTAG.vtotal, 603.20);
    EXPECT_DOUBLE_EQ(loaded.VENTAG.VTOT_IVA, 83.20);
    EXPECT_DOUBLE_EQ(loaded.VENTAG.vSUBTOTAL, 520);
    EXPECT_DOUBLE_EQ(loaded.VENTAG.vdescuento, 30);
    EXPECT_EQ(loaded.VENTAG.VFOL_SAL, 500);
    ASSERT_EQ(loaded.LIST_V.size(), 3);
    const TVENTADETAILBEAN& promoted = loaded.LIST_V[1];
    EXPECT_EQ(promoted.vproducto, "PRO002");
    EXPECT_DOUBLE_EQ(promoted.vcantidad, 3);
    // The promoted unit costs 116 less 10 %, 11.60, which is 104.40 with taxes: 90 plus 14.40 of
    // VAT. VPU_SD keeps the 100 it cost without taxes before the discount.
    EXPECT_DOUBLE_EQ(promoted.vPRECIOMIVA, 104.40);
    EXPECT_DOUBLE_EQ(promoted.VPRECIOSINIVA, 90);
    EXPECT_DOUBLE_EQ(promoted.VIVA, 14.40);
    EXPECT_DOUBLE_EQ(promoted.VPU_SD, 100);
    EXPECT_DOUBLE_EQ(promoted.VIMPORTE_DESC, 11.6);
    EXPECT_DOUBLE_EQ(promoted.VPORC_DESC, 10);
    EXPECT_EQ(promoted.vban_iva, "1");
    EXPECT_EQ(promoted.vban_ieps, "0");
    EXPECT_EQ(promoted.VCB, "750002");
    EXPECT_EQ(promoted.VFOLIO, 31);
    EXPECT_EQ(promoted.VALM, "ALM1");
    EXPECT_EQ(promoted.VSTATUS_MOVALM, 21);
    EXPECT_EQ(promoted.VSTATUS_INVPEPS, 21);

    EXPECT_EQ(loaded.LIST_V[0].VDETALLE_PROD, "SABOR COLA");
    EXPECT_EQ(loaded.LIST_V[2].VDETALLE_PROD, "");

    db::Query q;
    // The query comes back already on its first row, so next() moves to the second. The
    // description joins the product and its text, and a line with no text shows the product alone,
    // with no trailing space.
    TVENTAD::LOAD_VENTA_DETALLE_ON_QRY(q, 31, 2, 1, "0", *conn);
    EXPECT_EQ(q.field("DESC_DET_ALL").asString(), "PRO001 SABOR COLA");
    EXPECT_DOUBLE_EQ(q.field("TOTAL").asDouble(), 232);
    q.next();
    EXPECT_EQ(q.field("DESC_DET_ALL").asString(), "PRO002");

    // A folio with no header is an error, not an empty sale.
    EXPECT_EQ(failureOf([&] { TVENTAD::LOAD_VENTA("0", 32, 2, 1, *conn); }), "Error ventag sin datos");
}

TEST_F(SaleLoadTest, TaxFlagsComeFromTheAmountsOrAsStoredAndServiceLinesFromTheirOwnTable)
{
    header(2, "0", 41, 102.5);
    // The stored flags contradict the amounts on purpose: VAT is marked but 0, and IEPS is 2.5 but
    // its flag is NULL. That tells apart the loader that goes by amounts from the one that goes by
    // flags.
    execSql(*conn, "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CANTIDAD, PRECIO, IVA, IEPS, "
                   "TOTALMIVA, FACTOR_CONV, B_IVA, B_IEPS) VALUES (1, 2, '0', 41, 1, 'PRO001', 1, 102.5, 0, 2.5, "
                   "102.5, 1, '1', NULL)");
    const QList<TVENTADETAILBEAN> byAmount = TVENTAD::LOAD_DETAIL_VENTA(41, 2, 1, 0, "ALM1", "0", *conn);
    ASSERT_EQ(byAmount.size(), 1);
    EXPECT_EQ(byAmount[0].vban_iva, "0");
    EXPECT_EQ(byAmount[0].vban_ieps, "1");
    // 102.5 with taxes less the 2.5 of IEPS.
    EXPECT_DOUBLE_EQ(byAmount[0].VSUBTOTAL_ITEM, 100);
    // This loader keeps the stored flags, and reads the NULL one as "0".
    const QList<TVENTADETAILBEAN> asStored = TVENTAD::LOAD_DETAIL_VENTA_OL(41, 2, 1, 0, "ALM1", "0", *conn);
    ASSERT_EQ(asStored.size(), 1);
    EXPECT_EQ(asStored[0].vban_iva, "1");
    EXPECT_EQ(asStored[0].vban_ieps, "0");

    // The last argument makes this a service invoice, so its lines must come from
    // FAC_DET_SERVICIOS.
    header(1, "F", 42, 232, 1);
    execSql(*conn, "INSERT INTO FAC_DET_SERVICIOS (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, DESC_PROD, CANTIDAD, "
                   "PRECIO, IVA, TOTALMIVA, PORC_IVA, CVE_UNIDAD, DESC_UNIDAD) VALUES (1, 1, 'F', 42, 1, 'SERV01', "
                   "' INSTALACION ', 2, 100, 16, 116, 16, 1, ' SERVICIO ')");
    const TVENTA_ service = TVENTAD::LOAD_VENTA("F", 42, 1, 1, *conn);
    ASSERT_EQ(service.LIST_V.size(), 1);
    EXPECT_EQ(service.LIST_V[0].VDESC_PROD, "INSTALACION");
    EXPECT_EQ(service.LIST_V[0].VDESC_UNIDAD, "SERVICIO");
    // The service row has no conversion factor, and the line gets 1.
    EXPECT_DOUBLE_EQ(service.LIST_V[0].VFC, 1);
    EXPECT_DOUBLE_EQ(service.LIST_V[0].vPRECIOMIVA, 116);
    // Confirms that the line loaded above cannot have come from the product table.
    EXPECT_EQ(count("SELECT COUNT(*) FROM FAC_DET WHERE FOLIO=42"), 0);
}

TEST_F(SaleLoadTest, TheTicketsOfAnInvoiceAreListedWithTheirTotals)
{
    header(2, "0", 15, 1234.50, 0, 0, 9, "F");
    header(2, "0", 16, 80, 0, 0, 9, "F");
    header(2, "0", 17, 500, 0, 5, 9, "F");  // cancelled
    header(2, "0", 18, 500, 0, 0, 9, "G");  // another series' invoice
    // The invoice is found by its company, folio, series and warehouse, so the bean needs no more
    // than these.
    TVENTAGRAL invoice;
    invoice.vcia = 1;
    invoice.vfolio = 9;
    invoice.VSERIE = "F";
    invoice.VALM_MOV = "ALM1";
    EXPECT_EQ(TVENTAD::GET_DESCRIPCION_FOL_IMPORTE_FROM_FAC_GLOBAL(invoice, *conn), "15: $ 1,234.50 ,16: $ 80.00 ");
    invoice.vfolio = 10;
    EXPECT_EQ(TVENTAD::GET_DESCRIPCION_FOL_IMPORTE_FROM_FAC_GLOBAL(invoice, *conn), "");

    // Each ticket takes 20 characters, as in "100: $ 1,000,000.00 ", and 59 commas join the 60 of
    // them: 1259 in all, over the limit of 1000. The list is refused, not cut short.
    for (int folio = 100; folio < 160; ++folio)
        header(2, "0", folio, 1000000, 0, 0, 11, "F");
    invoice.vfolio = 11;
    EXPECT_EQ(failureOf([&] { TVENTAD::GET_DESCRIPCION_FOL_IMPORTE_FROM_FAC_GLOBAL(invoice, *conn); }),
              "Error:RELACION FOLIO-IMPORTE MAYOR A 1000 CARACTERES");
}

TEST_F(SaleLoadTest, LinesByClassificationAndGroupedByIt)
{
    execSql(*conn, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_CLASIFICACION) VALUES (1, 'PRO001', 'R', 3)");
    execSql(*conn, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_CLASIFICACION) VALUES (1, 'PRO002', 'G', 5)");
    header(2, "0", 43, 0);
    int ctrl = 0;
    for (const char* product : {"PRO002", "PRO001", "PRO002"})
        execSql(*conn,
                "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CANTIDAD, PRECIO, IVA, TOTALMIVA) "
                "VALUES (1, 2, '0', 43, :C, :P, 1, 100, 16, 116)",
                {{"C", ++ctrl}, {"P", product}});
    const QList<TVENTADETAILBEAN> of5 = TVENTAD::LOAD_DETAIL_VENTA_BY_CLAS(43, 2, 1, 0, "ALM1", "0", 5, *conn);
    ASSERT_EQ(of5.size(), 2);
    EXPECT_EQ(of5[0].Vctrl, 1);
    EXPECT_EQ(of5[1].Vctrl, 3);
    EXPECT_EQ(of5[0].VID_CLAS, 5);
    // The same call with 1 instead of 0 as its fourth argument finds no lines.
    EXPECT_TRUE(TVENTAD::LOAD_DETAIL_VENTA_BY_CLAS(43, 2, 1, 1, "ALM1", "0", 5, *conn).isEmpty());
    const QList<TVENTADETAILBEAN> groups = TVENTAD::LOAD_GROUP_DETAIL_VENTA_BY_CLAS(43, 2, 1, 0, "ALM1", "0", *conn);
    ASSERT_EQ(groups.size(), 2);
    // The order of the groups is left open, so their sum is checked: 3 + 5.
    EXPECT_EQ(groups[0].VID_CLAS + groups[1].VID_CLAS, 8);

    QList<TVENTADETAILBEAN> all = TVENTAD::LOAD_DETAIL_VENTA(43, 2, 1, 0, "ALM1", "0", *conn);
    // Fills in the classifications in place, and has to run before the ordering, which gets only
    // the list and no connection to look them up.
    TVENTAD::ADD_CLASIFICACIN_TO_DETAILBEAN(1, all, *conn);
    const QList<TVENTADETAILBEAN> ordered = TVENTAD::ORDENA_DETAIL_VENTA_BY_CLASS(all);
    QList<int> ctrls;
    for (const TVENTADETAILBEAN& b : ordered)
        ctrls << b.Vctrl;
    // Classification 3 comes first, and the lines of classification 5 keep their order, 1 before
    // 3.
    EXPECT_EQ(ctrls, (QList<int>{2, 1, 3}));
}

TEST_F(SaleLoadTest, FirstUnstampedDocumentAndTheCentralServicesFolio)
{
    header(1, "F", 50, 100);
    header(1, "F", 51, 100);
    header(1, "F", 52, 100, 0, 5);
    // The documents are dated SALE_TIME, so a limit one day earlier takes them in.
    const QDateTime before = SALE_TIME.addDays(-1);
    execSql(*conn, "INSERT INTO FAC_ELEC_LOGS_TIMB (ID_TRAN, TIPO_CFDI, FOLIO_REMISION, SERIE_FOLIO_REMISION, STATUS) "
                   "VALUES (1, 1, 50, 'F', 0)");
    // Only 51 is left: 50 has a row in the stamping log and 52 is cancelled.
    std::optional<TVENTA_> last = TVENTAD::FIND_LAST_VENTA(1, 1, "F", before, *conn);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->VENTAG.vfolio, 51);
    EXPECT_EQ(last->VENTAG.VFEHAMOV, SALE_TIME);
    execSql(*conn, "INSERT INTO FAC_ELEC_LOGS_TIMB (ID_TRAN, TIPO_CFDI, FOLIO_REMISION, SERIE_FOLIO_REMISION, STATUS) "
                   "VALUES (2, 1, 51, 'F', 100)");
    // Once 51 has its own log row, no document qualifies and the optional comes back empty.
    EXPECT_FALSE(TVENTAD::FIND_LAST_VENTA(1, 1, "F", before, *conn));

    TVENTAD::UPDATE_FOLIOWEB_ON_VENTAS(1, 1, "F", 50, 900, *conn);
    // A second number must not replace the first: the document keeps 900.
    TVENTAD::UPDATE_FOLIOWEB_ON_VENTAS(1, 1, "F", 50, 901, *conn);
    EXPECT_EQ(value("SELECT ID_TRANS_WEB FROM VENTA WHERE FOLIO=50").toInt(), 900);
    // Not yet numbered by the central service: 51 and the cancelled 52.
    const TListMapString changes = TVENTAD::GET_CURRENTLY_CHANGES_VENTA(1, "ALM1", SALE_TIME, *conn);
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0].value("FOLIO"), "51");
    EXPECT_EQ(TVENTAD::GET_VENTAS_CANCELADAS(1, "ALM1", *conn).size(), 1);
    // A blank list of warehouses raises an error and does not count as all of them.
    EXPECT_EQ(failureOf([&] { TVENTAD::GET_VENTAS_CANCELADAS(1, " ", *conn); }), "Error EN IDS ALMACENES ES VACIO...");

    TVENTAD::UPDATE_METODOPAGO("PPD", "F", 51, 1, 1, *conn);
    TVENTAD::UPDATE_MONEDA(2, "F", 51, 1, 1, *conn);
    TVENTAD::UPDATE_IDUSOCFDI("G03", "F", 51, 1, 1, *conn);
    TVENTAD::UPDATE_IDRELCFDI("04", "F", 51, 1, 1, *conn);
    TVENTAD::UPDATE_CONDICIONES_PAGO("30 DIAS", "F", 51, 1, 1, *conn);
    // The header is read once, after the five updates, so this also shows that none of them undoes
    // another.
    const TVENTAGRAL changed = TVENTAD::LOAD_VENTA_HEAD("F", 51, 1, 1, *conn);
    EXPECT_EQ(changed.VFORMA_PAGO, "PPD");
    EXPECT_EQ(changed.VMONEDA, 2);
    EXPECT_EQ(changed.VUSOCFDI, "G03");
    EXPECT_EQ(changed.VID_RELACION, "04");
    EXPECT_EQ(changed.VDESC_LIM_CRED, "30 DIAS");
    // Invoice 50 shares series, kind and company with 51, and shows that the update reached only
    // the folio asked for.
    EXPECT_EQ(TVENTAD::LOAD_VENTA_HEAD("F", 50, 1, 1, *conn).VFORMA_PAGO, "");
}
