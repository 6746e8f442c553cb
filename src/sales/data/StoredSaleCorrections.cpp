/*
 * Restates the amounts of a stored sale in VENTA from its lines in FAC_DET. One path feeds
 * quantities and unit prices through DocumentAmounts, and its result is either written to the
 * header before the FIX_DATA_V procedure runs or only returned as a what-if total. Another path
 * splits each line's price with taxes again from the product's current tax data, then writes the
 * lines, their IMPUESTOS rows and the header sums. A third writes totals supplied by the caller.
 * The steps of a correction share the caller's connection, and none commits, so the caller's
 * transaction decides whether they stand together.
 */
#include "sales/data/StoredSaleCorrections.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/data/TprodDao.h"
#include "sales/data/DocumentAmounts.h"
#include "sales/data/SaleLineWriter.h"
#include <optional>

namespace {

constexpr int kTrasladado = 1;  // IMPUESTOS.TIPO_IMP of a transferred tax
constexpr int kRetenido = 2;    // and of a retained one

// The document's header as its tax rows need it, with whether it shows the IEPS apart; none when
// the document has no transferred tax rows (its CFDI then takes its taxes from the lines).
std::optional<TVENTAGRAL> withTaxRows(int VCIA, int vdoc, int vfolio, const QString& VSERIE, TCON_DB& conn)
{
    // The EXISTS test folds two questions into one read: an empty result means either no such
    // document or one without transferred rows, and both give nullopt.
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT V.TIPO_IMPRESION FROM VENTA V WHERE V.CIA=:VCIA AND V.TIPO_DOC=:VTD AND V.SERIE=:VSERIE AND "
             "V.FOLIO=:VFOLIO AND EXISTS(SELECT 1 FROM IMPUESTOS I WHERE I.TIPO_DOC=V.TIPO_DOC AND I.SERIE=V.SERIE "
             "AND I.FOLIO=V.FOLIO AND I.TIPO_IMP=:VTIPO_IMP)");
    q.bind("VCIA", VCIA).bind("VTD", vdoc).bind("VSERIE", VSERIE).bind("VFOLIO", vfolio);
    q.bind("VTIPO_IMP", kTrasladado);
    q.open();
    if (q.eof())
        return std::nullopt;
    // Only the key and the IEPS flag are filled, so the amounts of this header must not be read.
    TVENTAGRAL v;
    v.vcia = VCIA;
    v.vtipo_doc = vdoc;
    v.VSERIE = VSERIE;
    v.vfolio = vfolio;
    v.VDESGLOSAR_IEPS = q.field("TIPO_IMPRESION").asInt() != 0;
    return v;
}

// The document's header amounts stated again from its lines as its sale stated them
// (DocumentAmounts), each line holding its quantity less what `taken` takes off it (by line
// number): the IEPS apart or in the price as the document shows it, the retained taxes its rows
// store, and a discount with taxes on the finished total at the rate of the lines' totals it was
// given at. None when the document does not exist.
std::optional<TVENTAGRAL> statedAmounts(int cia, int kind, int folio, const QString& serie,
                                        const QHash<int, double>& taken, TCON_DB& conn)
{
    // Nothing is written here, so the same calculation serves both a real restatement and a trial
    // with quantities taken off.
    db::Query q;
    conn.SET_PROPERTIES(q);
    // COALESCE turns the sum over no retained rows into 0, so a document without ISR or retained
    // VAT still gets plain numbers.
    q.setSQL("SELECT V.TIPO_IMPRESION,V.DESC_DOC_TASA,V.DESCUENTO,"
             "(SELECT COALESCE(SUM(I.IMPORTE),0) FROM IMPUESTOS I WHERE I.TIPO_DOC=V.TIPO_DOC AND I.SERIE=V.SERIE "
             "AND I.FOLIO=V.FOLIO AND I.TIPO_IMP=:VRETENIDO AND I.ID_IMP='ISR') ISR,"
             "(SELECT COALESCE(SUM(I.IMPORTE),0) FROM IMPUESTOS I WHERE I.TIPO_DOC=V.TIPO_DOC AND I.SERIE=V.SERIE "
             "AND I.FOLIO=V.FOLIO AND I.TIPO_IMP=:VRETENIDO AND I.ID_IMP='IVA') IVA_RET "
             "FROM VENTA V WHERE V.CIA=:VCIA AND V.TIPO_DOC=:VTD AND V.SERIE=:VSERIE AND V.FOLIO=:VFOLIO");
    q.bind("VCIA", cia).bind("VTD", kind).bind("VSERIE", serie).bind("VFOLIO", folio).bind("VRETENIDO", kRetenido);
    q.open();
    if (q.eof())
        return std::nullopt;
    TVENTAGRAL v;
    v.vtipo_doc = kind;
    v.VDESGLOSAR_IEPS = q.field("TIPO_IMPRESION").asInt() != 0;
    // The stored discount goes in as a starting value; callers read the discount back from the
    // header after settle has run.
    v.vdescuento = q.field("DESCUENTO").asDouble();
    v.vTotISR = q.field("ISR").asDouble();
    // The retained VAT is spread over the lines: they add up to the document's.
    v.vTotIvaRet = q.field("IVA_RET").asDouble();
    const double rate = q.field("DESC_DOC_TASA").asDouble();
    // The query is closed because the same object now takes the SQL of the lines.
    q.close();

    q.setSQL("SELECT CTRL,CANTIDAD,PRECIO,IVA,IEPS,PORC_IVA,PORC_IEPS,PU_SD,IMPORTE_DESC_UNI FROM FAC_DET "
             "WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE AND FOLIO=:VFOLIO ORDER BY CTRL");
    q.bind("VCIA", cia).bind("VTD", kind).bind("VSERIE", serie).bind("VFOLIO", folio);
    DocumentAmounts amounts;
    for (q.open(); !q.eof(); q.next()) {
        // A line missing from taken loses nothing. With CANTIDAD 5 and 2 taken under its CTRL, the
        // line is stated at 3.
        const double quantity = q.field("CANTIDAD").asDouble() - taken.value(q.field("CTRL").asInt(), 0);
        // The values follow the member order of SaleLineFigures::Stored, so a change to that
        // struct must be matched here. PORC_IVA is not among them and is passed to add separately.
        const SaleLineFigures::Stored line{quantity,
                                           q.field("PRECIO").asDouble(),
                                           q.field("IVA").asDouble(),
                                           q.field("IEPS").asDouble(),
                                           q.field("PORC_IEPS").asDouble(),
                                           q.field("PU_SD").asDouble(),
                                           q.field("IMPORTE_DESC_UNI").asDouble()};
        amounts.add(SaleLineFigures::of(line, v.VDESGLOSAR_IEPS), q.field("PORC_IVA").asDouble(), line.porcIeps);
    }
    q.close();
    // This has to wait until every line is added, since the discount is the stored rate over the
    // lines' total, and has to precede settle, which works on the header holding it. At a rate of
    // 0.1, a base that falls from 1000 to 600 brings the discount from 100.00 to 60.00. Without a
    // rate the field keeps its initial value.
    if (rate > 0)
        v.VDESC_CON_IMPUESTOS = roundHalfAwayFromZero(amounts.spreadOver() * rate, 2);
    amounts.settle(v);
    return v;
}

// The document's header amounts stated again from its lines (statedAmounts). A document that
// does not exist is left alone.
void restateAmounts(int cia, int kind, int folio, const QString& serie, TCON_DB& conn)
{
    // The empty map leaves every line at its full stored quantity.
    const std::optional<TVENTAGRAL> v = statedAmounts(cia, kind, folio, serie, {}, conn);
    if (!v)
        return;
    db::Query q;
    conn.SET_PROPERTIES(q);
    // DESCUENTO is written along with the totals because a discount given as a rate changes with
    // the lines. The retained taxes were only input and stay as stored.
    q.setSQL("UPDATE VENTA SET SUBTOTAL=:VSUB,IVA=:VIVA,IEPS=:VIEPS,DESCUENTO=:VDESC,TOTAL=:VTOT "
             "WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE AND FOLIO=:VFOLIO");
    q.bind("VSUB", v->vSUBTOTAL).bind("VIVA", v->VTOT_IVA).bind("VIEPS", v->VTOT_IEPS).bind("VDESC", v->vdescuento);
    q.bind("VTOT", v->vtotal).bind("VCIA", cia).bind("VTD", kind).bind("VSERIE", serie).bind("VFOLIO", folio);
    q.exec();
}

// The line's transferred tax rows anew, from the breakdown of one unit it now carries.
void rewriteTaxRows(const TVENTAGRAL& venta, int ctrl, double quantity, const TTAXES& unit, TCON_DB& conn)
{
    // Deleting before inserting keeps the line from ending up with both old and new rows. The
    // TIPO_IMP condition spares its retained rows.
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("DELETE FROM IMPUESTOS WHERE TIPO_DOC=:VTD AND SERIE=:VSERIE AND FOLIO=:VFOLIO AND CTRL=:VCTRL AND "
             "TIPO_IMP=:VTIPO_IMP");
    q.bind("VTD", venta.vtipo_doc).bind("VSERIE", venta.VSERIE).bind("VFOLIO", venta.vfolio).bind("VCTRL", ctrl);
    q.bind("VTIPO_IMP", kTrasladado);
    q.exec();
    // The line carries just its number, quantity and VAT flag; the tax amounts come from unit,
    // which is per single unit.
    TVENTADETAILBEAN line;
    line.Vctrl = ctrl;
    line.vcantidad = quantity;
    line.vban_iva = unit.B_IVA;
    SaleLineWriter::INSERT_IMPUESTOS_TRASLADADOS(venta, line, unit, conn);
}

}  // namespace

// Both statements write the same VTOT, which keeps the receivable equal to the sale's total. The
// header's IVA, IEPS and discount are not touched, so VSUB and VTOT must already agree with them.
void StoredSaleCorrections::fix_montos(int VCIA, double VTOT, double VSUB, const QString& vserie, int vfol, int vtd,
                                       TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("UPDATE VENTA SET TOTAL=:VTOTAL,SUBTOTAL=:VSUB WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND FOLIO=:VFOL "
             "AND SERIE=:VSERIE");
    q.bind("VTOTAL", VTOT).bind("VSUB", VSUB).bind("VCIA", VCIA).bind("VTD", vtd).bind("VFOL", vfol);
    q.bind("VSERIE", vserie);
    q.exec();
    // A document with no CARTERA row simply matches nothing here.
    q.setSQL("UPDATE CARTERA SET IMPORTE=:VTOTAL WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND FOLIO=:VFOL AND SERIE=:VSERIE");
    q.bind("VTOTAL", VTOT).bind("VCIA", VCIA).bind("VTD", vtd).bind("VFOL", vfol).bind("VSERIE", vserie);
    q.exec();
}

void StoredSaleCorrections::update_IMPUESTOS(int VCIA, int vdoc, int vfolio, const QString& VSERIE, TCON_DB& VCONN)
{
    // The lines stay open through the whole loop, so the writes go through a second query. The
    // LEFT JOIN keeps lines whose product is gone, with the M columns null.
    db::Query lines;
    VCONN.SET_PROPERTIES(lines);
    lines.setSQL(
        "SELECT FD.CTRL,FD.CANTIDAD,FD.TOTALMIVA,FD.PRECIO,FD.IVA,FD.IEPS,M.IVA B_IVA,M.IEPS B_IEPS,M.PORC_IVA,"
        "M.PORC_IEPS,M.GRADOS,M.CB FROM FAC_DET FD LEFT JOIN MATERIA M ON M.CB=FD.CB AND M.CIA=FD.CIA "
        "WHERE FD.CIA=:VCIA AND FD.TIPO_DOC=:VTD AND FD.SERIE=:VSERIE AND FD.FOLIO=:VFOLIO ORDER BY FD.CTRL");
    lines.bind("VCIA", VCIA).bind("VTD", vdoc).bind("VSERIE", VSERIE).bind("VFOLIO", vfolio);
    lines.open();
    // Leaving here keeps the header of a document without lines; going on would overwrite its
    // amounts with zeros.
    if (lines.eof())
        return;

    db::Query update;
    VCONN.SET_PROPERTIES(update);
    // The SQL is set once and every parameter is bound again for each line. VPRECIO fills both
    // PRECIO and PU_SD, so the two are equal afterwards.
    update.setSQL("UPDATE FAC_DET SET PRECIO=:VPRECIO,PU_SD=:VPRECIO,IVA=:VIVA,PORC_IVA=:VPORC_IVA,"
                  "PORC_IEPS=:VPORC_IEPS,IEPS=:VIEPS,B_IVA=:VB_IVA,B_IEPS=:VB_IEPS WHERE CIA=:VCIA AND TIPO_DOC=:VTD "
                  "AND SERIE=:VSERIE AND FOLIO=:VFOLIO AND CTRL=:VCTRL");
    // A CFDI takes the document's taxes from its tax rows wherever they exist: the rows of each
    // line recomputed follow it.
    const std::optional<TVENTAGRAL> taxRows = withTaxRows(VCIA, vdoc, vfolio, VSERIE, VCONN);
    TprodDao products;
    double subtotal = 0;
    double iva = 0;
    double ieps = 0;
    for (; !lines.eof(); lines.next()) {
        const double quantity = lines.field("CANTIDAD").asDouble();
        // CB comes from the catalog side of the join, so null means no product matched. The line
        // is not rewritten but still counts in the sums: 2 units at PRECIO 50 and IVA 8 add 100
        // and 16.
        if (lines.field("CB").isNull()) {
            subtotal += quantity * lines.field("PRECIO").asDouble();
            iva += quantity * lines.field("IVA").asDouble();
            ieps += quantity * lines.field("IEPS").asDouble();
            continue;
        }
        // TOTALMIVA, the unit price with taxes, is the fixed point and the price and taxes are
        // derived from it. It is first rounded to 4 decimals with ties going to the even digit, so
        // 10.12345 enters as 10.1234.
        const TTAXES t = products.GET_TAXES(
            lines.field("B_IVA").asString().trimmed(), lines.field("B_IEPS").asString().trimmed(),
            lines.field("PORC_IVA").asDouble(), lines.field("PORC_IEPS").asDouble(), lines.field("GRADOS").asDouble(),
            0, roundBankers(lines.field("TOTALMIVA").asDouble(), 4), VCONN);
        update.bind("VPRECIO", t.P_SIN_IVA).bind("VIVA", t.IVA).bind("VPORC_IVA", t.PORC_IVA);
        update.bind("VPORC_IEPS", t.PORC_IEPS).bind("VIEPS", t.IEPS).bind("VB_IVA", t.B_IVA).bind("VB_IEPS", t.B_IEPS);
        update.bind("VCIA", VCIA).bind("VTD", vdoc).bind("VSERIE", VSERIE).bind("VFOLIO", vfolio);
        update.bind("VCTRL", lines.field("CTRL").asInt());
        update.exec();
        if (taxRows)
            rewriteTaxRows(*taxRows, lines.field("CTRL").asInt(), quantity, t, VCONN);
        // The unit figures are multiplied by the quantity and summed without rounding in this
        // code.
        subtotal += quantity * t.P_SIN_IVA;
        iva += quantity * t.IVA;
        ieps += quantity * t.IEPS;
    }
    // The update object is reused for the header once the last line is written. TOTAL is left out
    // because the prices with taxes did not change.
    update.setSQL("UPDATE VENTA SET SUBTOTAL=:VSUB,IVA=:VIVA,IEPS=:VIEPS WHERE CIA=:VCIA AND TIPO_DOC=:VTD "
                  "AND SERIE=:VSERIE AND FOLIO=:VFOLIO");
    update.bind("VSUB", subtotal).bind("VIVA", iva).bind("VIEPS", ieps).bind("VCIA", VCIA).bind("VTD", vdoc);
    update.bind("VSERIE", VSERIE).bind("VFOLIO", vfolio);
    update.exec();
}

double StoredSaleCorrections::totalWithout(int VCIA, int VTIPO_DOC, int VFOLIO, const QString& vserie,
                                           const QHash<int, double>& taken, TCON_DB& CON_DB)
{
    // A result of 0 can also be the real total of an existing document, so it does not by itself
    // prove that the document is missing.
    const std::optional<TVENTAGRAL> v = statedAmounts(VCIA, VTIPO_DOC, VFOLIO, vserie, taken, CON_DB);
    return v ? v->vtotal : 0;
}

void StoredSaleCorrections::FIX_DATA_V(int VCIA, int VTIPO_DOC, int VFOLIO, const QString& IDALMACEN,
                                       const QString& vserie, const QString& VPV, const QDateTime& VFECHAMOV,
                                       TCON_DB& CON_DB)
{
    // The header is restated first so that the procedure runs against amounts that already follow
    // the lines. For a document that does not exist this step writes nothing, yet the procedure is
    // still called.
    restateAmounts(VCIA, VTIPO_DOC, VFOLIO, vserie, CON_DB);
    db::Query q;
    CON_DB.SET_PROPERTIES(q);
    q.setSQL("EXECUTE PROCEDURE FIX_DATA_V (:VCIA,:VTD,:VFOL,:VSERIE,:VPUNTOV,:VFECHAMOV,:VALMACEN)");
    q.bind("VCIA", VCIA).bind("VTD", VTIPO_DOC).bind("VFOL", VFOLIO).bind("VSERIE", vserie).bind("VPUNTOV", VPV);
    q.bind("VFECHAMOV", VFECHAMOV).bind("VALMACEN", IDALMACEN);
    q.exec();
}
