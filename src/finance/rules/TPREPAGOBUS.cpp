#include "finance/rules/TPREPAGOBUS.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/TCATALOGOSDAO.h"
#include "finance/data/TPREPAGODAO.h"
#include "finance/rules/TCTAXCOB.h"
#include "inventory/data/TRUTADAO.h"
#include "platform/base/AppError.h"
#include "platform/db/Query.h"
#include "sales/data/SaleLoader.h"
#include <QHash>
#include <algorithm>

namespace {

constexpr int CIA = 1;
constexpr int INVOICE = 1;
constexpr int TICKET = 2;
constexpr double NOT_ASSIGNED = 0;
constexpr double ASSIGNED_NOTHING = -1;

double cents(double value) { return roundHalfAwayFromZero(value, 2); }

struct Receivable {
    double charges = 0, paid = 0, balance = 0;
};

Receivable receivableOf(TCON_DB& conn, int kind, int folio, const QString& serie)
{
    Receivable r;
    TCTAXCOB(conn, CIA).GET_SALDO_VTA(CIA, kind, folio, serie, r.charges, r.paid, r.balance);
    return r;
}

QString documentKey(int kind, const QString& serie, int folio)
{
    return QString("%1|%2|%3").arg(kind).arg(serie.trimmed()).arg(folio);
}

// A ticket an invoice holds is paid as its invoice: the line names the invoice, whose payment
// reaches its tickets. Whether the line named such a ticket.
bool asPaid(TPREPAGOBEAN& line, TCON_DB& conn)
{
    const auto invoice = TCTAXCOB::invoiceOfTicket(CIA, line.TIPO_DOC, line.FOLIO, line.SERIE, conn);
    if (!invoice)
        return false;
    line.TIPO_DOC = INVOICE;
    line.SERIE = invoice->serie;
    line.FOLIO = invoice->folio;
    line.IMPORTE = invoice->total;
    line.CLIENTE = invoice->cliente;
    return true;
}

// The amount of two lines of one document made one: unassigned when either is (its whole balance
// is proposed), else what both assign.
double together(double a, double b)
{
    if (a == NOT_ASSIGNED || b == NOT_ASSIGNED)
        return NOT_ASSIGNED;
    const double sum = std::max(a, 0.0) + std::max(b, 0.0);
    return sum > 0 ? cents(sum) : ASSIGNED_NOTHING;
}

// The lines of one fill as they are paid: a line of an invoiced ticket names its invoice, and
// joins the fill's earlier line of that invoice (the tickets of one invoice make its one line);
// numbered on from the first line's CTRL.
void linesAsPaid(QList<TPREPAGOBEAN>& lines, TCON_DB& conn)
{
    if (lines.isEmpty())
        return;
    const int firstCtrl = lines.first().CTRL;
    QHash<QString, qsizetype> first;  // each document's first line
    QList<TPREPAGOBEAN> kept;
    for (TPREPAGOBEAN line : lines) {
        const bool ofTicket = asPaid(line, conn);
        const QString key = documentKey(line.TIPO_DOC, line.SERIE, line.FOLIO);
        if (const auto it = first.constFind(key); ofTicket && it != first.cend()) {
            kept[*it].XPAGAR = together(kept[*it].XPAGAR, line.XPAGAR);
            continue;
        }
        line.CTRL = firstCtrl + int(kept.size());
        if (!first.contains(key))
            first.insert(key, kept.size());
        kept << line;
    }
    lines = kept;
}

}  // namespace

QString TPREPAGOBUS::text(const QDateTime& instant) { return instant.toString(Qt::ISODateWithMs); }

QDateTime TPREPAGOBUS::instant(const QString& text) { return QDateTime::fromString(text, Qt::ISODateWithMs); }

void TPREPAGOBUS::addLines(const QDateTime& idFecha, const QString& pv, int idUser, TMapString& DatoPago,
                           const std::function<QList<TPREPAGOBEAN>(int lastCtrl)>& build, TCON_DB& conDB)
{
    const int lastCtrl = TPREPAGODAO::getLastCtrlById(pv, idUser, idFecha, conDB);
    DatoPago.insert("idFecha", text(idFecha));
    DatoPago.insert("pv", pv);
    DatoPago.insert("idUser", QString::number(idUser));
    QList<TPREPAGOBEAN> lines = build(lastCtrl);
    fillExtraDatosToListPagos(DatoPago, conDB, lines);
    insertPrePago(lines, conDB);
}

void TPREPAGOBUS::FILL_PREPAGO_FROM_LISTVENTA(const QDateTime& idFecha, const QString& pv, int idUser,
                                              TMapString& DatoPago, const QList<TVENTAGRAL>& ventaList, TCON_DB& conDB)
{
    addLines(
        idFecha, pv, idUser, DatoPago, [&](int lastCtrl) { return fillListPrepagoFromListVenta(lastCtrl, ventaList); },
        conDB);
}

void TPREPAGOBUS::FILL_PREPAGO_FROM_RUTA(const QDateTime& idFecha, const QString& pv, int idUser, TMapString& DatoPago,
                                         int VID_RUTA_SELECTED, TCON_DB& conDB)
{
    addLines(
        idFecha, pv, idUser, DatoPago,
        [&](int lastCtrl) { return fillListPrepagoFromRuta(lastCtrl, VID_RUTA_SELECTED, conDB); }, conDB);
}

QList<TPREPAGOBEAN> TPREPAGOBUS::fillListPrepagoFromListVenta(int lastCtrl, const QList<TVENTAGRAL>& ventaList)
{
    QList<TPREPAGOBEAN> lines;
    for (const TVENTAGRAL& venta : ventaList) {
        TPREPAGOBEAN line;
        line.CTRL = lastCtrl + int(lines.size()) + 1;
        line.TIPO_DOC = venta.vtipo_doc;
        line.FOLIO = venta.vfolio;
        line.SERIE = venta.VSERIE.trimmed();
        line.IMPORTE = venta.vtotal;
        line.CLIENTE = venta.VCLIENTE;
        line.STATUS = TPREPAGOBEAN::WAITING;
        line.XPAGAR = venta.vpago;
        lines << line;
    }
    return lines;
}

QList<TPREPAGOBEAN> TPREPAGOBUS::fillListPrepagoFromRuta(int lastCtrl, int IDRUTA, TCON_DB& VCONN)
{
    QList<TPREPAGOBEAN> lines;
    for (const TMapString& row : TRUTADAO::OBTENER_VENTAS_FROM_RUTA_ON_LIST(IDRUTA, VCONN)) {
        TPREPAGOBEAN line;
        line.CTRL = lastCtrl + int(lines.size()) + 1;
        line.TIPO_DOC = row.value("TIPO_DOC").toInt();
        line.FOLIO = row.value("FOLIO").toInt();
        line.SERIE = row.value("SERIE").trimmed();
        line.IMPORTE = row.value("TOTAL").toDouble();
        line.CLIENTE = row.value("CLIENTE").toInt();
        line.STATUS = TPREPAGOBEAN::WAITING;
        line.XPAGAR = NOT_ASSIGNED;
        lines << line;
    }
    return lines;
}

void TPREPAGOBUS::fillExtraDatosToListPagos(const TMapString& extraData, TCON_DB& conDB,
                                            QList<TPREPAGOBEAN>& prePagosList)
{
    const QDateTime idFecha = instant(TMANAGER_LIST::FIND_IN_LIST(extraData, "idFecha", true));
    const QString pv = TMANAGER_LIST::FIND_IN_LIST(extraData, "pv", true);
    const int idUser = TMANAGER_LIST::FIND_IN_LIST_TO_INT(extraData, "idUser", true);
    const int formaPago = TMANAGER_LIST::FIND_IN_LIST_TO_INT(extraData, "formaPago", true);
    const QDateTime fechaPago = instant(TMANAGER_LIST::FIND_IN_LIST(extraData, "fechaPago", true));
    linesAsPaid(prePagosList, conDB);
    for (TPREPAGOBEAN& line : prePagosList) {
        line.ID_FECHA = idFecha;
        line.PUNTOVENTA = pv;
        line.ID_USER = idUser;
        const Receivable r = receivableOf(conDB, line.TIPO_DOC, line.FOLIO, line.SERIE);
        const double pending = TPREPAGODAO::getPagosInPrepago(pv, idUser, idFecha, line.CTRL, line.FOLIO, line.TIPO_DOC,
                                                              line.SERIE, conDB);
        line.ABONO = r.paid + pending;
        if (line.XPAGAR == NOT_ASSIGNED)
            line.XPAGAR = pending <= r.balance ? cents(r.balance - pending) : 0;
        else if (line.XPAGAR == ASSIGNED_NOTHING)
            line.XPAGAR = 0;
        line.SALDO = pending == 0 ? r.balance : r.balance - pending - line.XPAGAR;
        line.TIPO_PAGO = formaPago;
        line.FECHAPAGO = fechaPago;
    }
}

void TPREPAGOBUS::insertPrePago(const QList<TPREPAGOBEAN>& prePagosList, TCON_DB& conDB)
{
    for (const TPREPAGOBEAN& line : prePagosList)
        TPREPAGODAO::insPrepagoItem(line, conDB);
}

TPREPAGOBUS::FileDocument TPREPAGOBUS::fileDocument(int folio, TCON_DB& conn)
{
    FileDocument d;
    try {
        d.sale = SaleLoader::LOAD_VENTA_HEAD("0", folio, TICKET, CIA, conn);
    } catch (const AppError&) {
        d.state = FileDocument::Unreadable;
        return d;
    }
    if (d.sale.VID_CRED_O_CONTADO != 0) {
        d.state = FileDocument::Found;
        return d;
    }
    const TLIST_DATOS_CVE series = TCATALOGOSDAO(conn).GET_SERIES();
    if (series.LIST_DATO.isEmpty())
        throw AppError("Error: NO EXISTEN SERIES DE FACTURAS");
    d.sale = SaleLoader::LOAD_VENTA_HEAD(series.LIST_DATO.first(), folio, INVOICE, CIA, conn);
    d.state = d.sale.VID_CRED_O_CONTADO == 1 ? FileDocument::Found : FileDocument::None;
    return d;
}

QStringList TPREPAGOBUS::insertPagosFromFile(const QString& VFILE, const TMapString& DatoPago, TCON_DB& VCONN)
{
    QList<double> amounts;
    QStringList folioTexts;
    QList<int> fileLines;
    QStringList messages = TFile::getDataFromFile(VFILE, amounts, folioTexts, &fileLines);
    QList<TVENTAGRAL> documents;
    QHash<QString, double> given;  // what the load gives each invoice of tickets so far
    for (int i = 0; i < amounts.size(); ++i) {
        double remaining = cents(amounts[i]);
        for (const QString& folioText : folioTexts[i].split('-')) {
            const std::optional<int> number = sysfmt::toInt(folioText);
            if (!number)
                throw AppError(QStringLiteral("Error de conversión en la línea %1 del archivo de pagos: el folio '%2' "
                                              "no es un número entero")
                                   .arg(fileLines[i])
                                   .arg(folioText));
            const int folio = *number;
            const FileDocument found = fileDocument(folio, VCONN);
            if (found.state == FileDocument::Unreadable) {
                messages << "NO FUE POSIBLE OBTENER EL FOLIO:" + folioText;
                continue;
            }
            if (found.state == FileDocument::None) {
                messages << "No se encontro folio:" + folioText;
                continue;
            }
            TVENTAGRAL document = found.sale;
            // A ticket an invoice holds is paid through it, sharing what it owes with its other tickets.
            const auto invoice =
                TCTAXCOB::invoiceOfTicket(CIA, document.vtipo_doc, document.vfolio, document.VSERIE, VCONN);
            const QString key = invoice ? documentKey(INVOICE, invoice->serie, invoice->folio) : QString();
            const double before = given.value(key);
            const Receivable owed = invoice ? receivableOf(VCONN, INVOICE, invoice->folio, invoice->serie)
                                            : receivableOf(VCONN, document.vtipo_doc, document.vfolio, document.VSERIE);
            // A document in the customer's favour owes nothing: it takes none of the file's money.
            const double balance = std::max(0.0, cents(owed.balance - before));
            if (balance > remaining) {
                document.vpago = remaining;
                remaining = 0;
            } else {
                document.vpago = balance;
                remaining = cents(remaining - balance);
            }
            if (document.vpago == 0) {
                // Its invoice has an amount of this load already: that line pays it.
                if (before > 0)
                    continue;
                document.vpago = ASSIGNED_NOTHING;
                messages << "EL IMPORTE DE PAGO NO ALCANZA PARA EL FOLIO: " + folioText;
            }
            if (invoice)
                given[key] += document.vpago;
            documents << document;
        }
    }
    const QString pv = TMANAGER_LIST::FIND_IN_LIST(DatoPago, "pv", true);
    const int idUser = TMANAGER_LIST::FIND_IN_LIST_TO_INT(DatoPago, "idUser", true);
    const QDateTime idFecha = instant(TMANAGER_LIST::FIND_IN_LIST(DatoPago, "idFecha", true));
    QList<TPREPAGOBEAN> lines =
        fillListPrepagoFromListVenta(TPREPAGODAO::getLastCtrlById(pv, idUser, idFecha, VCONN), documents);
    fillExtraDatosToListPagos(DatoPago, VCONN, lines);
    insertPrePago(lines, VCONN);
    return messages;
}

void TPREPAGOBUS::updatePagosYAbonos(const QString& pv, int idUser, const QDateTime& idFecha, int vfol, int vtd,
                                     const QString& vserie, TCON_DB& conDB)
{
    const Receivable r = receivableOf(conDB, vtd, vfol, vserie);
    db::Query q;
    TPREPAGODAO::getPrePagosForFolio(pv, idUser, idFecha, vfol, vtd, vserie, conDB, q);
    QList<std::pair<int, double>> lines;  // CTRL, XPAGAR
    for (; !q.eof(); q.next())
        lines << std::pair{q.field("CTRL").asInt(), q.field("XPAGAR").asDouble()};
    q.close();
    if (lines.size() < 2)
        return;
    double running = r.paid;
    for (const auto& [ctrl, xpagar] : lines) {
        TPREPAGODAO::updateAbonoYSaldoforPago(pv, idUser, idFecha, ctrl, conDB, running, r.charges - running);
        running += xpagar;
    }
}
