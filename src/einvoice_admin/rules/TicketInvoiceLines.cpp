#include "einvoice_admin/rules/TicketInvoiceLines.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "platform/base/AppError.h"
#include "sales/data/TIMPUESTOS_X_VENTA_DAO.h"
#include "sales/rules/TVENTAD.h"
#include <algorithm>

using GeneralProduct = TicketInvoiceLines::GeneralProduct;

namespace {

struct LineSums {
    double precio = 0, iva = 0, totalMIva = 0, ieps = 0, importeDesc = 0;
    QString text;
};

void writeLine(const TicketInvoiceLines::Invoice& inv, const GeneralProduct& p, int ctrl, const LineSums& s,
               TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO FAC_DET (CIA,TIPO_DOC,SERIE,FOLIO,PRODUCTO,CANTIDAD,PRECIO,TIPO_PRE,N_CAJAS,CTRL,FAC_ALM,"
             "CVE_UNIDAD,CB,TOTALMIVA,IVA,FACTOR_CONV,IEPS,PORC_IEPS,PORC_IVA,NOMBRE,DESC_UNIDAD,B_IVA,B_IEPS,"
             "IMPORTE_DESC_UNI) VALUES (:VCIA,1,:VSERIE,:VFOLIO,:VPROD,1,:VPRECIO,0,0,:VCTRL,:VALM,:VUNIDAD,:VCB,"
             ":VTOTALMIVA,:VIVA,1,:VIEPS,0,0,'VENTA',:VDESC_UNIDAD,'1','0',:VDESC)");
    q.bind("VCIA", inv.cia).bind("VSERIE", inv.serie).bind("VFOLIO", inv.folio).bind("VPROD", p.material);
    q.bind("VPRECIO", s.precio).bind("VCTRL", ctrl).bind("VALM", inv.almacen).bind("VUNIDAD", p.unidad);
    q.bind("VCB", inv.cbProdGral).bind("VTOTALMIVA", s.totalMIva).bind("VIVA", s.iva).bind("VIEPS", s.ieps);
    q.bind("VDESC_UNIDAD", p.descUnidad).bind("VDESC", s.importeDesc);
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
    line.vPRECIOMIVA = s.totalMIva;
    line.VPRECIOSINIVA = s.precio;
    line.VIVA = s.iva;
    line.VCVE_UNIDAD = p.unidad;
    line.Vctrl = ctrl;
    line.VDETALLE_PROD = s.text;
    TVENTAD::INSERT_DET_ITEM(header, line, conn);
}

// A ticket's taxes per tax and rate, in the order its groups come. A line adds each ticket's
// amounts and taxes at cents, as the ticket kept them: summed unrounded over several tickets they
// may come a cent off the tickets' own, and the invoice's CFDI off the tickets' total.
struct TicketTaxes {
    struct Tax {
        QString id, rate;
        double importe = 0, base = 0;
    };
    void add(const QString& id, const QString& rate, double importe, double base)
    {
        auto same = std::find_if(list.begin(), list.end(), [&](const Tax& t) { return t.id == id && t.rate == rate; });
        if (same == list.end())
            same = list.insert(list.end(), Tax{id, rate});
        same->importe += importe;
        same->base += base;
    }
    QList<Tax> list;
};

double cents(double amount) { return roundHalfAwayFromZero(amount, 2); }

void addTax(const TicketInvoiceLines::Invoice& inv, int ctrl, const QString& id, const QString& rate, double importe,
            double base, TCON_DB& conn)
{
    TIMPUESTOS_X_VENTA_BEAN t;
    t.CID_IMP = id;
    t.CTIPO_IMP = 1;
    t.CPORCENTAJE = rate;
    t.CTIPO_DOC = 1;
    t.CSERIE = inv.serie;
    t.CFOLIO = inv.folio;
    t.CCTRL = qint16(ctrl);
    t.CIMPORTE = importe;
    t.CBASE = base;
    TIMPUESTOS_X_VENTA_DAO::INSERT_UPDATE_IMPUESTO(t, conn);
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
    q.setSQL("SELECT V.SERIE,V.FOLIO,V.TOTAL,D.B_IVA,D.B_IEPS,D.PORC_IEPS,D.PORC_IVA,"
             "SUM(D.CANTIDAD*D.IVA) IVA,SUM(D.CANTIDAD*D.PRECIO) PRECIO,SUM(D.CANTIDAD*D.TOTALMIVA) TOTALMIVA,"
             "SUM(D.CANTIDAD*D.IEPS) TIEPS,SUM(D.CANTIDAD*D.IMPORTE_DESC_UNI) TOTALIMPORTEDESC "
             "FROM VENTA V LEFT JOIN FAC_DET D ON D.CIA=V.CIA AND D.TIPO_DOC=V.TIPO_DOC AND D.SERIE=V.SERIE "
             "AND D.FOLIO=V.FOLIO AND D.FAC_ALM=V.FAC_ALM "
             "WHERE V.CIA=:VCIA AND V.TIPO_DOC+0=2 AND V.FACTURA=:VFAC AND V.FACTURA_SERIE=:VSERIE "
             "AND V.FAC_ALM=:VALM AND V.STATUS+0=0 "
             "GROUP BY V.SERIE,V.FOLIO,V.TOTAL,D.B_IVA,D.B_IEPS,D.PORC_IEPS,D.PORC_IVA ORDER BY V.FOLIO,V.SERIE");
    q.bind("VCIA", inv.cia).bind("VFAC", inv.folio).bind("VSERIE", inv.serie).bind("VALM", inv.almacen);
    q.open();

    int ctrl = 1;
    LineSums sums;
    while (!q.eof()) {
        const QString serie = q.field("SERIE").value().toString();
        const QString folio = q.field("FOLIO").value().toString().trimmed();
        const double total = q.field("TOTAL").value().toDouble();
        TicketTaxes taxes;
        LineSums ticket;
        for (; !q.eof() && q.field("SERIE").value().toString() == serie &&
               q.field("FOLIO").value().toString().trimmed() == folio;
             q.next()) {
            const double precio = q.field("PRECIO").value().toDouble();
            const double iva = q.field("IVA").value().toDouble();
            const double ieps = q.field("TIEPS").value().toDouble();
            if (q.field("B_IVA").value().toString() == "1")
                taxes.add("IVA", q.field("PORC_IVA").value().toString(), iva, precio);
            if (inv.desglosarIeps && q.field("B_IEPS").value().toString() == "1")
                taxes.add("IEPS", q.field("PORC_IEPS").value().toString(), ieps, precio - ieps);
            ticket.precio += precio;
            ticket.iva += iva;
            ticket.totalMIva += q.field("TOTALMIVA").value().toDouble();
            ticket.ieps += ieps;
            sums.importeDesc += q.field("TOTALIMPORTEDESC").value().toDouble();
        }
        for (const TicketTaxes::Tax& t : taxes.list)
            addTax(inv, ctrl, t.id, t.rate, cents(t.importe), cents(t.base), conn);
        sums.precio += cents(ticket.precio);
        sums.iva += cents(ticket.iva);
        sums.totalMIva += cents(ticket.totalMIva);
        sums.ieps += cents(ticket.ieps);
        sums.text += ticketText(folio, total);
        if (q.eof() || closeLine(int(sums.text.size()))) {
            writeLine(inv, product, ctrl, sums, conn);
            sums = LineSums();
            ++ctrl;
        }
    }
    return ctrl - 1;
}
