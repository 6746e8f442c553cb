#include "einvoice_admin/rules/TicketInvoiceLines.h"
#include "core/base/TCON_DB.h"
#include "core/base/TaxRate.h"
#include "einvoice_admin/rules/TicketIepsRates.h"
#include "platform/base/AppError.h"
#include "sales/data/TIMPUESTOS_X_VENTA_DAO.h"
#include "sales/data/TicketConcept.h"
#include "sales/rules/TVENTAD.h"

using GeneralProduct = TicketInvoiceLines::GeneralProduct;

namespace {

struct LineSums {
    QList<CopiedTicketLine> ticketLines;
    QList<double> discounts;  // of each ticket line: its quantity at its unit discount
    QString text;
};

// The discount of the ticket lines of one tax shape.
double discountOf(const LineSums& s, const TicketConcept::Shape& shape)
{
    double sum = 0;
    for (int i = 0; i < s.ticketLines.size(); ++i)
        if (TicketConcept::shapeOf(s.ticketLines[i].rates) == shape)
            sum += s.discounts[i];
    return sum;
}

void writeLine(const TicketInvoiceLines::Invoice& inv, const GeneralProduct& p, int ctrl, const TicketConcept& m,
               const LineSums& s, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO FAC_DET (CIA,TIPO_DOC,SERIE,FOLIO,PRODUCTO,CANTIDAD,PRECIO,TIPO_PRE,N_CAJAS,CTRL,FAC_ALM,"
             "CVE_UNIDAD,CB,TOTALMIVA,IVA,FACTOR_CONV,IEPS,PORC_IEPS,PORC_IVA,NOMBRE,DESC_UNIDAD,B_IVA,B_IEPS,"
             "IMPORTE_DESC_UNI) VALUES (:VCIA,1,:VSERIE,:VFOLIO,:VPROD,1,:VPRECIO,0,0,:VCTRL,:VALM,:VUNIDAD,:VCB,"
             ":VTOTALMIVA,:VIVA,1,:VIEPS,:VPORC_IEPS,0,'VENTA',:VDESC_UNIDAD,:VB_IVA,:VB_IEPS,:VDESC)");
    q.bind("VCIA", inv.cia).bind("VSERIE", inv.serie).bind("VFOLIO", inv.folio).bind("VPROD", p.material);
    q.bind("VPRECIO", m.base()).bind("VCTRL", ctrl).bind("VALM", inv.almacen).bind("VUNIDAD", p.unidad);
    q.bind("VCB", inv.cbProdGral).bind("VTOTALMIVA", m.total()).bind("VIVA", m.iva()).bind("VIEPS", m.ieps());
    // The line bears its goods' taxes: VAT, whose rates its tax rows carry, or, free of VAT, the
    // IEPS of its one rate (in its price, or apart in its tax rows), or none.
    const TicketConcept::Shape& shape = m.shape();
    q.bind("VB_IVA", shape.vat ? "1" : "0").bind("VB_IEPS", shape.ieps.isEmpty() ? "0" : "1");
    q.bind("VPORC_IEPS", shape.ieps.isEmpty() ? 0.0 : shape.ieps.toDouble());
    q.bind("VDESC_UNIDAD", p.descUnidad).bind("VDESC", discountOf(s, shape));
    q.exec();

    TVENTAGRAL header;
    header.vcia = inv.cia;
    header.vtipo_doc = 1;
    header.VSERIE = inv.serie;
    header.vfolio = inv.folio;
    TVENTADETAILBEAN line;
    line.vproducto = p.material;
    line.vcantidad = 1;
    line.vban_iva = p.iva;
    line.vban_ieps = p.ieps;
    line.vgrados = p.grados;
    line.vPRECIOMIVA = m.total();
    line.VPRECIOSINIVA = m.base();
    line.VIVA = m.iva();
    line.VCVE_UNIDAD = p.unidad;
    line.Vctrl = ctrl;
    line.VDETALLE_PROD = s.text;
    TVENTAD::INSERT_DET_ITEM(header, line, conn);
}

void addTax(const TicketInvoiceLines::Invoice& inv, int ctrl, const QString& id, const QString& rate, double importe,
            double base, TCON_DB& conn)
{
    TIMPUESTOS_X_VENTA_BEAN t;
    t.CID_IMP = id;
    t.CTIPO_IMP = 1;
    t.CPORCENTAJE = taxrate::fractionText(taxrate::fractionOfPercent(rate));
    t.CTIPO_DOC = 1;
    t.CSERIE = inv.serie;
    t.CFOLIO = inv.folio;
    t.CCTRL = qint16(ctrl);
    t.CIMPORTE = importe;
    t.CBASE = base;
    TIMPUESTOS_X_VENTA_DAO::INSERT_UPDATE_IMPUESTO(t, conn);
}

// The line's tax rows: VAT on each group's base, and the IEPS apart on its base without it.
void addTaxes(const TicketInvoiceLines::Invoice& inv, int ctrl, const TicketConcept& money, TCON_DB& conn)
{
    for (const TicketConcept::Group& g : money.groups()) {
        if (g.bIva == "1")
            addTax(inv, ctrl, "IVA", g.porcIva, g.iva, g.base, conn);
        if (inv.desglosarIeps && g.bIeps == "1")
            addTax(inv, ctrl, "IEPS", g.porcIeps, g.ieps, g.base - g.ieps, conn);
    }
}

}  // namespace

std::optional<GeneralProduct> TicketInvoiceLines::generalProduct(int cia, const QString& barcode, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT M.MATERIAL,M.UNIDAD,U.DESCRIPCION DESC_UNIDAD,M.IVA,M.IEPS,M.GRADOS FROM MATERIA M "
             "LEFT JOIN UNIDAD U ON U.CVE_UNIDAD=M.UNIDAD WHERE M.CIA=:VCIA AND M.CB=:VCB");
    q.bind("VCIA", cia).bind("VCB", barcode);
    q.open();
    if (q.eof())
        return std::nullopt;
    const auto mandatory = [&](const char* column) {
        const QString v = q.field(column).value().toString().trimmed();
        if (v.isEmpty())
            throw AppError(QString("NO SE ENCONTRO PARAMETRO DEL SISTEMA:") + column);
        return v;
    };
    GeneralProduct p;
    p.material = mandatory("MATERIAL");
    p.iva = mandatory("IVA");
    p.ieps = mandatory("IEPS");
    p.unidad = q.field("UNIDAD").value().toInt();
    p.descUnidad = q.field("DESC_UNIDAD").value().toString().trimmed();
    p.grados = q.field("GRADOS").value().toDouble();
    return p;
}

int TicketInvoiceLines::write(const Invoice& inv, TCON_DB& conn, const TicketText& ticketText,
                              const CloseLine& closeLine)
{
    const std::optional<GeneralProduct> found = generalProduct(inv.cia, inv.cbProdGral, conn);
    if (!found)
        throw AppError("Error NO SE ENCONTRO EL PRODUCTO GENERAL " + inv.cbProdGral);
    const GeneralProduct& product = *found;
    // Tickets are found by their invoice (IDX_VENTA_FACTURA). Most tickets have no invoice, so
    // that index looks unselective to the optimizer, which would rather walk every ticket by kind
    // and status: "+0" keeps those two columns off the indexes.
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT V.SERIE,V.FOLIO,V.TOTAL,D.B_IVA,D.B_IEPS,D.PORC_IEPS,D.PORC_IVA,D.CANTIDAD,D.PRECIO,D.IVA,"
             "D.IEPS,D.IMPORTE_DESC_UNI,D.CB FROM VENTA V LEFT JOIN FAC_DET D ON D.CIA=V.CIA AND D.TIPO_DOC=V.TIPO_DOC "
             "AND D.SERIE=V.SERIE AND D.FOLIO=V.FOLIO AND D.FAC_ALM=V.FAC_ALM "
             "WHERE V.CIA=:VCIA AND V.TIPO_DOC+0=2 AND V.FACTURA=:VFAC AND V.FACTURA_SERIE=:VSERIE "
             "AND V.FAC_ALM=:VALM AND V.STATUS+0=0 ORDER BY V.FOLIO,V.SERIE,D.CTRL");
    q.bind("VCIA", inv.cia).bind("VFAC", inv.folio).bind("VSERIE", inv.serie).bind("VALM", inv.almacen);
    q.open();

    QList<LineSums> lines(1);
    TicketIepsRates rates(inv.cia, inv.desglosarIeps, conn);
    while (!q.eof()) {
        LineSums& sums = lines.last();
        const QString serie = q.field("SERIE").value().toString();
        const QString folio = q.field("FOLIO").value().toString().trimmed();
        const double total = q.field("TOTAL").value().toDouble();
        for (; !q.eof() && q.field("SERIE").value().toString() == serie &&
               q.field("FOLIO").value().toString().trimmed() == folio;
             q.next()) {
            if (q.field("CANTIDAD").isNull())
                continue;  // a ticket without lines
            CopiedTicketLine line;
            line.rates.bIva = q.field("B_IVA").value().toString();
            line.rates.bIeps = q.field("B_IEPS").value().toString();
            line.rates.porcIva = q.field("PORC_IVA").value().toString();
            line.rates.porcIeps = q.field("PORC_IEPS").value().toString();
            line.cantidad = q.field("CANTIDAD").value().toDouble();
            line.precio = q.field("PRECIO").value().toDouble();
            line.iva = q.field("IVA").value().toDouble();
            line.ieps = q.field("IEPS").value().toDouble();
            rates.correct(line, q.field("CB").asString(), serie, folio.toInt());
            sums.ticketLines << line;
            sums.discounts << line.cantidad * q.field("IMPORTE_DESC_UNI").value().toDouble();
        }
        sums.text += ticketText(folio, total);
        if (q.eof())
            break;
        if (closeLine(int(sums.text.size())))
            lines.append(LineSums());
    }
    if (lines.last().text.isEmpty())
        return 0;  // no ticket
    rates.refuseUnlisted();
    QList<QList<CopiedTicketLine>> ticketLines;
    for (const LineSums& line : lines)
        ticketLines << line.ticketLines;
    const QList<TicketConcept> concepts = ticketConcepts(ticketLines, inv.desglosarIeps);
    // A line per tax shape of the tickets of each; what is worth nothing at cents carries none.
    int ctrl = 0;
    for (const TicketConcept& c : concepts) {
        if (!c.carriesMoney())
            continue;
        ++ctrl;
        addTaxes(inv, ctrl, c, conn);
        writeLine(inv, product, ctrl, c, lines[c.source()], conn);
    }
    return ctrl;
}
