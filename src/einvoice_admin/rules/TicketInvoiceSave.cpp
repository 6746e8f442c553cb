#include "einvoice_admin/rules/TicketInvoiceSave.h"
#include "cfdi/data/TEXTRADATADAO.h"
#include "cfdi/rules/CfdiSaveCheck.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "einvoice_admin/data/TFAC_TICKETS.h"
#include "einvoice_admin/rules/PackedTicketLines.h"
#include "einvoice_admin/rules/TFAC_TICKETS_SERVICES.h"
#include "einvoice_admin/rules/TicketIepsRates.h"
#include "einvoice_admin/rules/TicketInvoiceLines.h"
#include "finance/data/ReceivableRows.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/base/AppError.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "sales/rules/SaleCfdiGate.h"
#include "sales/data/TITEM_DET_DAO.h"
#include "sales/data/TicketConcept.h"
#include "sales/rules/TVENTAD.h"
#include <QRegularExpression>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr double kGlobalLinePrice = 0.001;
constexpr int kLockSeconds = 1;  // a row another workstation holds is waited for as a sale's save waits

struct Sums {
    double subtotal = 0, descuento = 0, iva = 0, importe = 0, ieps = 0;
};

// The invoice's header as the tickets summed make it.
TVENTAGRAL header(const TicketInvoiceOrder& o, int folio, const QDateTime& when, const Sums& s)
{
    const bool globalLine = o.global && !o.agrupado;
    TVENTAGRAL v;
    v.vcia = o.cia;
    v.vtipo_doc = 1;
    v.VSERIE = o.serie;
    v.vfolio = folio;
    v.vSUBTOTAL = s.subtotal + (globalLine ? kGlobalLinePrice : 0);
    v.vdescuento = s.descuento;
    v.VTOT_IVA = s.iva;
    v.vtotal = s.importe + (globalLine ? kGlobalLinePrice : 0);
    v.VTOT_IEPS = s.ieps;
    v.VFEHAMOV = when;
    v.VCLIENTE = o.cliente;
    v.VFOL_SAL = -1;
    v.vorigen = "T";
    v.VALM_MOV = o.almacen;
    v.VUSUARIO = o.login;
    v.VPUNTO_VENTA = o.puntoVenta;
    v.VID_CRED_O_CONTADO = o.metodoPago == 0 ? 0 : 1;
    v.VDESGLOSAR_IEPS = o.desglosarIeps;
    v.VTIPO_FAC = 0;
    v.VDESC_TIPO_PAGO = o.descTipoPago;
    v.VTIPO_VENTA = 0;
    v.VOBSERV = o.observaciones;
    v.VFORMA_PAGO = o.metodoPago == 0 ? "PUE" : "PPD";
    v.VREFERENCIA = o.referencia;
    v.VUSOCFDI = o.usoCfdi;
    v.VVERSION = o.versionCfdi;
    return v;
}

// The live tickets an invoice absorbed, as V ("+0": see TicketInvoiceLines, the tickets are found
// through their invoice's index), bound by ticketsOf.
const char* const kTicketsOfInvoice = "V.CIA=:VCIA AND V.TIPO_DOC+0=2 AND V.STATUS+0=0 AND V.FAC_ALM=:VALM AND "
                                      "V.FACTURA=:VFAC AND V.FACTURA_SERIE=:VSERIE";

db::Query& ticketsOf(const TVENTAGRAL& invoice, db::Query& q)
{
    q.bind("VCIA", invoice.vcia).bind("VALM", invoice.VALM_MOV).bind("VFAC", invoice.vfolio);
    q.bind("VSERIE", invoice.VSERIE);
    return q;
}

double absorbedTotal(const TVENTAGRAL& invoice, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(QString("SELECT COALESCE(SUM(V.TOTAL),0) FROM VENTA V WHERE ") + kTicketsOfInvoice);
    ticketsOf(invoice, q).open();
    return q.field(0).asDouble();
}

// What the tickets received of one form of payment; a credit note's share keeps naming its note,
// and what an invoice of theirs since cancelled received keeps when it came (recorded, collected).
struct Received {
    int type = 0;
    double amount = 0;
    QVariant note, noteFolio, noteSerie;
    QDateTime recorded;
    QDate collected;
};

// A payment row of the invoice for money its tickets received (ReceivedMoney::carriedOntoInvoice):
// what an invoice of theirs received is its payment, with that invoice's time and day; the rest is
// dated when and cobro.
void carryOntoInvoice(const TicketInvoiceOrder& o, int folio, const Received& received, const QDateTime& when,
                      const QDate& cobro, const QString& reference, TCON_DB& conn)
{
    const bool invoicePayment = received.recorded.isValid();
    PagoRow row;
    row.CIA = o.cia;
    row.TIPO_DOC = 1;
    row.SERIE = o.serie;
    row.FOLIO = folio;
    row.TIPO_PAGO = received.type;
    row.FECHA = invoicePayment ? received.recorded : when;
    row.FECHA_COB = invoicePayment ? received.collected : cobro;
    row.REFERENCIA = reference;
    row.PUNTO_VENTA = o.puntoVenta;
    row.IMPORTE = received.amount;
    row.TIPO_MOV = 2;
    row.FAC_ALM = o.almacen;
    row.TD_REL = received.note;
    row.FOLIO_PAGO = received.noteFolio;
    row.SERIE_FOLIO_PAGOS = received.noteSerie;
    ReceivedMoney::carriedOntoInvoice(row, invoicePayment ? Carried::INVOICE_PAYMENT : Carried::COUNTED);
    db::Query q;
    conn.SET_PROPERTIES(q);
    ReceivableRows::insertPago(q, row);
}

// A credit invoice owes what its tickets still owe: what they received before it is paid on it, one
// payment row a form of payment. What they hold of the payments of an invoice of theirs since
// cancelled (the shares they carry, other than a note's) was that invoice's payment and is this
// one's: one row for each time and form it came, which this invoice's payment CFDI states
// (StatedPayments). The share of a credit note the tickets hold (left by an invoice of theirs
// cancelled before its notes were) names that note, so that the note's cancellation takes it back
// from this invoice as from its tickets; what a typed office note credited, which no note's
// cancellation gives back, is carried as it stands.
void creditWhatTheTicketsReceived(const TicketInvoiceOrder& o, const TVENTAGRAL& invoice, const QDateTime& when,
                                  TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(QString("UPDATE CARTERA SET PAGADO=PAGADO+(SELECT COALESCE(SUM(C.PAGADO),0) FROM VENTA V JOIN CARTERA C "
                     "ON C.CIA=V.CIA AND C.TIPO_DOC=V.TIPO_DOC AND C.SERIE=V.SERIE AND C.FOLIO=V.FOLIO WHERE ")
             + kTicketsOfInvoice + ") WHERE CIA=:VCIA AND TIPO_DOC=1 AND SERIE=:VSERIE AND FOLIO=:VFAC");
    ticketsOf(invoice, q).exec();

    db::Query received;
    conn.SET_PROPERTIES(received);
    received.setSQL(QString("SELECT P.TIPO_PAGO,IIF(P.TD_REL=3,3,NULL) AS NOTA,IIF(P.TD_REL=3,P.FOLIO_PAGO,NULL) "
                            "AS FOLIO_NOTA,IIF(P.TD_REL=3,P.SERIE_FOLIO_PAGOS,NULL) AS SERIE_NOTA,"
                            "IIF(P.ACARREO<>0 AND P.TIPO_PAGO IS DISTINCT FROM 3,P.FECHA,NULL) AS FECHA,"
                            "IIF(P.ACARREO<>0 AND P.TIPO_PAGO IS DISTINCT FROM 3,COALESCE(CAST(P.FECHA_COB AS DATE),"
                            "CAST(P.FECHA AS DATE)),NULL) AS FECHA_COB,SUM(P.IMPORTE) FROM VENTA V JOIN PAGOS P ON "
                            "P.CIA=V.CIA AND P.TIPO_DOC=V.TIPO_DOC AND P.SERIE=V.SERIE AND P.FOLIO=V.FOLIO WHERE ")
                    + kTicketsOfInvoice
                    + " AND P.TIPO_MOV=2 GROUP BY 1,2,3,4,5,6 HAVING SUM(P.IMPORTE)>0.005 ORDER BY 1,2,4,3,5");
    ticketsOf(invoice, received).open();
    std::vector<Received> rows;
    for (; !received.eof(); received.next())
        rows.push_back({received.field(0).asInt(), roundHalfAwayFromZero(received.field(6).asDouble(), 2),
                        received.field(1).value(), received.field(2).value(), received.field(3).value(),
                        received.field(4).value().toDateTime(), received.field(5).value().toDate()});
    received.close();
    for (const Received& r : rows)
        carryOntoInvoice(o, invoice.vfolio, r, when, when.date(), "PAGADO EN TICKETS", conn);
}

// Line 0 of a global invoice: the general product at 0.001 listing the tickets.
void globalLine(const TicketInvoiceOrder& o, const TVENTAGRAL& invoice, TCON_DB& conn)
{
    const auto product = TicketInvoiceLines::generalProduct(o.cia, TicketInvoiceSave::kGeneralProduct, conn);
    if (!product)
        throw AppError("Error: NO EXISTE PRODUCTO DEFINIDO PARA VENTA GLOBAL ");
    TVENTADETAILBEAN line;
    line.vproducto = product->material;
    line.vcantidad = 1;
    line.vban_iva = product->iva;
    line.vban_ieps = product->ieps;
    line.vgrados = product->grados;
    line.vPRECIOMIVA = kGlobalLinePrice;
    line.VPRECIOSINIVA = kGlobalLinePrice;
    line.VCVE_UNIDAD = product->unidad;
    line.Vctrl = 0;
    line.VDETALLE_PROD = "VENTA " + TVENTAD::GET_DESCRIPCION_FOL_IMPORTE_FROM_FAC_GLOBAL(invoice, conn);
    TVENTAD::INSERT_DET_FAC(invoice, line, conn);
}

// Every line of the absorbed tickets worth something at cents, numbered from 1; a global invoice
// names them "VENTA " and keeps the product's name in the free text.
void copyTicketLines(const TicketInvoiceOrder& o, const TVENTAGRAL& invoice, TCON_DB& conn)
{
    db::Query lines;
    conn.SET_PROPERTIES(lines);
    lines.setSQL("SELECT D.*,DD.DESC_DET FROM VENTA V JOIN FAC_DET D ON D.CIA=V.CIA AND D.TIPO_DOC=V.TIPO_DOC "
                 "AND D.SERIE=V.SERIE AND D.FOLIO=V.FOLIO LEFT JOIN FAC_DET_DESC DD ON DD.CIA=D.CIA "
                 "AND DD.TIPO_DOC=D.TIPO_DOC AND DD.SERIE=D.SERIE AND DD.FOLIO=D.FOLIO AND DD.CTRL=D.CTRL "
                 "WHERE V.CIA=:VCIA AND V.TIPO_DOC+0=2 AND V.STATUS+0=0 AND V.FAC_ALM=:VALM AND V.FACTURA=:VFAC "
                 "AND V.FACTURA_SERIE=:VSERIE");
    lines.bind("VCIA", invoice.vcia).bind("VALM", invoice.VALM_MOV).bind("VFAC", invoice.vfolio);
    lines.bind("VSERIE", invoice.VSERIE);
    db::Query insert;
    conn.SET_PROPERTIES(insert);
    insert.setSQL("INSERT INTO FAC_DET (CIA,TIPO_DOC,SERIE,FOLIO,CTRL,TIPO_PRE,FAC_ALM,CANTIDAD,NOMBRE,PRODUCTO,PRECIO,"
                  "N_CAJAS,CB,FACTOR_CONV,IVA,CVE_UNIDAD,TOTALMIVA,PORC_IEPS,IEPS,PORC_IVA,DESC_UNIDAD,PORC_DESC_UNI,"
                  "IMPORTE_DESC_UNI,B_IVA,B_IEPS) VALUES (:VCIA,1,:VSERIE,:VFOLIO,:VCTRL,0,:VALM,:VCANTIDAD,:VNOMBRE,"
                  ":PRODUCTO,:PRECIO,:N_CAJAS,:CB,:FACTOR_CONV,:IVA,:CVE_UNIDAD,:TOTALMIVA,:PORC_IEPS,:IEPS,:PORC_IVA,"
                  ":DESC_UNIDAD,:PORC_DESC_UNI,:IMPORTE_DESC_UNI,:B_IVA,:B_IEPS)");
    const QStringList copied = {"PRODUCTO",      "N_CAJAS",          "CB",       "FACTOR_CONV",
                                "CVE_UNIDAD",    "PORC_IEPS",        "PORC_IVA", "DESC_UNIDAD",
                                "PORC_DESC_UNI", "IMPORTE_DESC_UNI", "B_IVA",    "B_IEPS"};
    // Each line is a concept of its ticket's cents; all are read before any is written, as the
    // document's taxes, their sums, may move cents within them.
    struct Copied {
        QVariantMap columns;
        double cantidad = 0;
        QString nombre, texto;
    };
    QList<Copied> read;
    QList<CopiedTicketLine> money;
    TicketIepsRates rates(invoice.vcia, o.desglosarIeps, conn);
    for (lines.open(); !lines.eof(); lines.next()) {
        Copied c;
        for (const QString& column : copied)
            c.columns.insert(column, lines.field(column).value());
        c.cantidad = roundBankers(lines.field("CANTIDAD").asDouble(), 4);
        const QString nombre = lines.field("NOMBRE").asString().trimmed();
        const QString detalle = lines.field("DESC_DET").asString().trimmed();
        c.nombre = o.global ? QString("VENTA ") : lines.field("NOMBRE").asString();
        c.texto = o.global ? (nombre + " " + detalle).trimmed() : detalle;
        CopiedTicketLine m;
        m.rates.bIva = lines.field("B_IVA").asString();
        m.rates.bIeps = lines.field("B_IEPS").asString();
        m.rates.porcIva = lines.field("PORC_IVA").asString();
        m.rates.porcIeps = lines.field("PORC_IEPS").asString();
        m.cantidad = c.cantidad;
        m.precio = lines.field("PRECIO").asDouble();
        m.iva = lines.field("IVA").asDouble();
        m.ieps = lines.field("IEPS").asDouble();
        const TicketConcept::Group sold = m.rates;
        rates.correct(m, lines.field("CB").asString(), lines.field("SERIE").asString(), lines.field("FOLIO").asInt());
        if (m.rates.porcIeps != sold.porcIeps) {  // the product's corrected rate
            c.columns.insert("B_IEPS", m.rates.bIeps);
            c.columns.insert("PORC_IEPS", m.rates.porcIeps.toDouble());
        }
        read << c;
        money << m;
    }
    rates.refuseUnlisted();
    const QList<TicketConcept> concepts = copiedLineConcepts(money, o.desglosarIeps);

    // A line worth nothing at cents is no concept: it is not copied.
    int ctrl = 0;
    for (int i = 0; i < read.size(); ++i) {
        if (!concepts[i].carriesMoney())
            continue;
        const Copied& c = read[i];
        const TicketConcept::Unit unit = concepts[i].unit(c.cantidad);
        ++ctrl;
        insert.bind("VCIA", invoice.vcia).bind("VSERIE", invoice.VSERIE).bind("VFOLIO", invoice.vfolio);
        insert.bind("VCTRL", ctrl).bind("VALM", invoice.VALM_MOV);
        insert.bind("VCANTIDAD", c.cantidad).bind("VNOMBRE", c.nombre);
        for (auto it = c.columns.cbegin(); it != c.columns.cend(); ++it)
            insert.bind(it.key(), it.value());
        insert.bind("PRECIO", unit.precio).bind("IVA", unit.iva).bind("IEPS", unit.ieps);
        insert.bind("TOTALMIVA", unit.totalMiva);
        insert.exec();
        TITEM_DET_BEAN text;
        text.VCIA = invoice.vcia;
        text.VTIPO_DOC = 1;
        text.VSERIE = invoice.VSERIE;
        text.VFOLIO = invoice.vfolio;
        text.VCTRL = ctrl;
        text.VDESC_ITEM = c.texto;
        TITEM_DET_FAC_DAO::INSERT_DET_FROM_COPY_TICKET(text, conn);
    }
}

// The invoice keeps the taxes its lines carry: where a line split its tickets' money again, the
// VAT and IEPS move by what it moved and the subtotal by the VAT, and the total stays the tickets'.
void taxesOfLines(const TVENTAGRAL& invoice, const Sums& tickets, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT COALESCE(SUM(ROUND(CANTIDAD*IVA,2)),0) IVA,COALESCE(SUM(ROUND(CANTIDAD*IEPS,2)),0) IEPS "
             "FROM FAC_DET WHERE CIA=:VCIA AND TIPO_DOC=1 AND SERIE=:VSERIE AND FOLIO=:VFOLIO");
    q.bind("VCIA", invoice.vcia).bind("VSERIE", invoice.VSERIE).bind("VFOLIO", invoice.vfolio);
    q.open();
    const double iva = roundHalfAwayFromZero(q.field("IVA").asDouble(), 2);
    const double ieps = roundHalfAwayFromZero(q.field("IEPS").asDouble(), 2);
    q.close();
    if (std::abs(iva - tickets.iva) < 0.005 && std::abs(ieps - tickets.ieps) < 0.005)
        return;
    q.setSQL("UPDATE VENTA SET SUBTOTAL=:VSUB,IVA=:VIVA,IEPS=:VIEPS WHERE CIA=:VCIA AND TIPO_DOC=1 AND "
             "SERIE=:VSERIE AND FOLIO=:VFOLIO");
    q.bind("VSUB", roundHalfAwayFromZero(invoice.vSUBTOTAL + tickets.iva - iva, 3)).bind("VIVA", iva);
    q.bind("VIEPS", ieps).bind("VCIA", invoice.vcia).bind("VSERIE", invoice.VSERIE).bind("VFOLIO", invoice.vfolio);
    q.exec();
}

// Stores the invoice under folio: its receivable and payments, header and extra data, the tickets
// it absorbs marked, and its lines and their taxes; returns its header.
TVENTAGRAL store(const TicketInvoiceOrder& o, int folio, const QDateTime& when, const Sums& s, const QString& excluded,
                 TEXTRADATABEAN extra, TCON_DB& conn)
{
    const int kind = o.seleccion.typeSelec;
    const bool pue = o.metodoPago == 0;
    const double pagado = pue ? s.importe : 0;
    TTIPO_SELECCION sel = o.seleccion;
    sel.VNEWFAC = folio;
    extra.folio = folio;

    const QVariant alm(o.almacen);
    TVENTAD::INS_CARTERA(o.cia, 1, folio, o.cliente, 1, pue ? 0 : 1, 0, when, when, "T", o.serie, s.importe, pagado,
                         alm, conn);
    TVENTAD::INS_PAGO(o.cia, 1, folio, -2, 0, when, QDate(), QString(), "VENTA MOST", o.serie, o.puntoVenta,
                      s.importe, 1, -1, alm, conn);
    if (pue)
        carryOntoInvoice(o, folio, {o.tipoPago, pagado, {}, {}, {}, {}, {}}, when, QDate(), "VENTA MOST", conn);
    const TVENTAGRAL invoice = header(o, folio, when, s);
    TVENTAD::INSERT_ONLY_DATA_VENTA_GRAL(invoice, conn);
    TEXTRADATADAO::insertUpdate(extra, conn);

    QString marked;
    try {
        marked = TFAC_TICKETS::UPDATE_CARTERAYVENTAS(conn, kind, excluded, o.fechaLimite, o.conFechaLimite,
                                                     o.serieTickets, sel, o.cia);
    } catch (const db::DbError& e) {
        if (e.isConflict())  // another workstation absorbed some of these tickets meanwhile
            throw AppError(TicketInvoiceSave::kAlreadyInvoiced, db::wordsLeftOut(e));
        throw;
    }
    if (!marked.isEmpty())
        throw AppError("Error EN UPDATE CARTERA ||" + marked);
    // A ticket another workstation absorbed since the sums were taken is not marked here.
    if (std::abs(absorbedTotal(invoice, conn) - s.importe) > 0.005)
        throw AppError(TicketInvoiceSave::kAlreadyInvoiced);
    if (pue)
        TCTAXCOB::settleTicketsOfCashInvoice(o.cia, folio, o.serie, o.tipoPago, o.puntoVenta, o.almacen, when, conn);
    else
        creditWhatTheTicketsReceived(o, invoice, when, conn);

    if (o.agrupado) {
        if (o.versionCfdi == "4.0")
            TFAC_TICKETS_SERVICES::INS_FAC_DET_GLOBAL_x_ITEM_TICKET(
                1, conn, o.almacen, TicketInvoiceSave::kGeneralProduct, o.serie, folio, o.desglosarIeps);
        else
            PackedTicketLines::INS_FAC_DET_GLOBAL_x_ITEM(o.cia, o.almacen, folio, conn,
                                                         TicketInvoiceSave::kGeneralProduct, o.serie, o.desglosarIeps);
    } else {
        if (o.global)
            globalLine(o, invoice, conn);
        copyTicketLines(o, invoice, conn);
    }
    taxesOfLines(invoice, s, conn);
    return invoice;
}

}  // namespace

TicketInvoiceSave::TicketInvoiceSave(TCON_DB& formConn, const TicketDayLimit& limit,
                                     std::function<void(const QString&)> notice, std::function<void(int)> folioTaken)
    : formConn_(formConn), limit_(limit), notice_(std::move(notice)), folioTaken_(std::move(folioTaken))
{
}

int TicketInvoiceSave::save(const TicketInvoiceOrder& order, TCON_DB& saveConn)
{
    try {
        const int folio = write(order, saveConn);
        TCON_DB::COMMIT(&saveConn, false);
        return folio;
    } catch (...) {
        TCON_DB::ROLLBACK(&saveConn);
        throw;
    }
}

QString TicketInvoiceSave::excludedByMethod(const TicketInvoiceOrder& o, TCON_DB& conn)
{
    const int kind = o.seleccion.typeSelec;
    if (o.metodoPago == 0)
        return TFAC_TICKETS::VALIDARTICKETS_A_CRED_SALDO(conn, 1, o.serieTickets, o.seleccion, o.cia, kind);
    return TFAC_TICKETS::VALIDARTICKETS_A_CRED(conn, o.serieTickets, o.seleccion, o.cia, kind);
}

TicketInvoiceSave::Total TicketInvoiceSave::runningTotal(const TicketInvoiceOrder& order, const TicketDayLimit& limit,
                                                         TCON_DB& conn)
{
    TicketInvoiceOrder o = order;
    o.seleccion.VALM = o.almacen;
    const int kind = o.seleccion.typeSelec;
    Total t;
    if (o.metodoPago == 0)
        t.excluded = TFAC_TICKETS::VALIDARTICKETS_A_CRED_SALDO(conn, 1, "0", o.seleccion, o.cia, kind);
    else if (!o.seleccion.LISTA_S.isEmpty())
        t.excluded = TFAC_TICKETS::VALIDARTICKETS_A_CRED(conn, "0", o.seleccion, o.cia, kind);
    if (kind == selec_rango)
        t.overLimit = limit.overLimit(o.cia, o.seleccion, conn);
    const QString leftOut = QStringList({t.excluded, t.overLimit}).filter(QRegularExpression(".")).join(',');
    {
        db::Query q;
        TFAC_TICKETS::GET_IMPORTE_PREFACTURA(conn, q, leftOut, o.fechaLimite, o.conFechaLimite, o.serieTickets,
                                             o.seleccion, o.cia, kind);
        t.importe = q.field("IMPORTE").asDouble();
    }
    db::Query folios;
    TFAC_TICKETS::GET_FOLIOS_E_IMPORTES(folios, conn, o.serieTickets, o.seleccion, o.cia, kind);
    for (; !folios.eof(); folios.next())
        t.folios << folios.field("FOLIO").asString().trimmed().toInt();
    return t;
}

QString TicketInvoiceSave::exclusions(const TicketInvoiceOrder& o, TCON_DB& conn)
{
    QStringList excluded;
    const QString byMethod = excludedByMethod(o, conn);
    if (!byMethod.isEmpty()) {
        notice_(o.metodoPago == 0 ? "ESTOS TICKETS NO SERAN INCLUIDOS, YA QUE NO PUEDES INCLUIR TICKETS DE CREDITO "
                                    "SIN SALDAR A FACTURA (PUE): " + byMethod
                                  : "Error NO PUEDES INCLUIR TICKETS DE CONTADO A FACTURA A CREDITO " + byMethod);
        excluded << byMethod;
    }
    if (o.seleccion.typeSelec == selec_rango) {
        const QString old = limit_.overLimit(o.cia, o.seleccion, conn);
        if (!old.isEmpty()) {
            notice_(TicketDayLimit::kLeftOut + old);
            excluded << old;
        }
    }
    return excluded.join(',');
}

void TicketInvoiceSave::refuseCashInvoiceOfCreditedTickets(int cia, const QList<QPair<QString, int>>& tickets,
                                                           TCON_DB& conn)
{
    QList<CreditNoteRoom::Document> documents;
    for (const auto& [serie, folio] : tickets)
        documents << CreditNoteRoom::Document{cia, 2, serie, folio, {}};
    const CreditNoteRoom::NotesOnDocuments credited = CreditNoteRoom::notesInForce(documents, conn);
    if (credited.notes.isEmpty())
        return;
    QStringList folios;
    for (const CreditNoteRoom::Document& ticket : credited.documents)
        folios << QString::number(ticket.folio);
    throw AppError(kNotesOnCashTickets.arg(folios.join(", "), CreditNoteRoom::listed(credited.notes)));
}

int TicketInvoiceSave::write(const TicketInvoiceOrder& order, TCON_DB& conn)
{
    cfdisave::checkDeferredPaymentForm(1, order.versionCfdi, order.metodoPago == 1, order.descTipoPago,
                                       order.creditTypeListed);
    cfdisave::checkImmediatePaymentForm(1, order.versionCfdi, order.metodoPago == 0, order.descTipoPago);
    TicketInvoiceOrder o = order;
    o.seleccion.VALM = o.almacen;  // the sums take the warehouse the marking takes
    o.seleccion.VSERIE = o.serie;
    const int kind = o.seleccion.typeSelec;
    const QString excluded = exclusions(o, conn);
    Sums s;
    {
        db::Query q;
        TFAC_TICKETS::GET_IMPORTE_PREFACTURA(conn, q, excluded, o.fechaLimite, o.conFechaLimite, o.serieTickets,
                                             o.seleccion, o.cia, kind);
        s = {q.field("SUBTOTAL").asDouble(), q.field("DESCUENTO").asDouble(), q.field("IVA").asDouble(),
             q.field("IMPORTE").asDouble(), q.field("TIEPS").asDouble()};
    }
    if (s.importe == 0)
        throw AppError("Error TICKETS SIN VENTA HABILITADA PARA FACTURA ");
    if (o.metodoPago < 0)
        throw AppError("Error: METODO DE PAGO SIN VALOR");
    if (o.metodoPago == 0)
        refuseCashInvoiceOfCreditedTickets(o.cia,
                                           TFAC_TICKETS::ticketsToMark(conn, excluded, o.fechaLimite, o.conFechaLimite,
                                                                       o.serieTickets, o.seleccion, o.cia, kind),
                                           conn);
    const QDateTime when = TUTILS_DB::SERVER_DATETIME(conn);
    TEXTRADATABEAN extra;
    extra.cia = 1;
    extra.tipoDoc = 1;
    extra.serie = o.serie;
    extra.exportacion = o.exportacion;
    extra.version = o.versionCfdi;
    // The values asked for outlive the screen they were given on: only the general public's CFDI
    // carries them.
    if (cfdisave::needsGlobalInformation(1, o.versionCfdi, o.cia, o.cliente, conn)) {
        extra.periodicidad = o.valoresGlobales.periodicidad;
        extra.meses = o.valoresGlobales.meses;
        extra.anio = o.valoresGlobales.anio;
    }
    // Before the folio is taken: what stamping would refuse of the header and the receiver.
    {
        TVENTAGRAL unnumbered = header(o, 0, when, s);
        unnumbered.EXTRADATABEAN = &extra;
        cfdiheader::refuse(cfdisave::header(unnumbered, conn));
        cfdisave::refuseReceiver(unnumbered, conn);
    }

    // Before the folio is taken: whatever the CFDI's build would refuse of the whole invoice, under
    // a trial folio no invoice and no other workstation's trial has.
    salecfdigate::trial(1, conn, kLockSeconds, [&] {
        return store(o, salecfdigate::trialFolio(conn), when, s, excluded, extra, conn);
    });
    const int folio = TUTILS_DB::GET_FOLIO_FAC(o.serieId, 1, formConn_);
    if (folioTaken_)
        folioTaken_(folio);
    store(o, folio, when, s, excluded, extra, conn);
    return folio;
}

