#include "finance/rules/BatchPaymentReception.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "finance/data/TPREPAGODAO.h"
#include "finance/rules/TCTASXCOBBUS.h"
#include "finance/rules/TPREPAGOBUS.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"

namespace {

qint64 inCents(double value) { return qRound64(value * 100); }

}  // namespace

BatchPaymentReception::BatchPaymentReception(TCON_DB& conn, Connect connect, const Run& run)
        : conn_(conn), connect_(std::move(connect)), run_(run)
{
    idFecha_ = TUTILS_DB::SERVER_DATETIME(conn);
    paymentTypes_ = TCATALOGOSDAO(conn).GET_TIPOS_PAGO();
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT ID_MONEDA,DESCRIPCION FROM MONEDA ORDER BY ID_MONEDA");
    q.open();
    currencies_ = TIBQ_CONV::IBQTOLIST_DATO_CLAVE(q, "ID_MONEDA", "DESCRIPCION");
}

int BatchPaymentReception::paymentTypeOf(const QString& comboText) const
{
    const int index = int(paymentTypes_.LIST_DATO.indexOf(comboText.trimmed()));
    if (index < 0)
        throw AppError("No existe TIPO PAGO seleccionado");
    return paymentTypes_.LIST_CVE[index].trimmed().toInt();
}

TMapString BatchPaymentReception::datoPago(int paymentType, const QDateTime& paymentInstant) const
{
    return {{"formaPago", QString::number(paymentType)},
            {"fechaPago", TPREPAGOBUS::text(paymentInstant)},
            {"idFecha", TPREPAGOBUS::text(idFecha_)},
            {"pv", run_.pv},
            {"idUser", QString::number(run_.idUser)}};
}

void BatchPaymentReception::fill(const std::function<void(TCON_DB&)>& work)
{
    try {
        std::unique_ptr<TCON_DB> own = connect_();
        inTransaction(*own, true, [&] { work(*own); });
    } catch (const std::exception& e) {
        throw db::retold(e, "Error AL GENERAR INFORMACION APARTIR DE RUTA:");
    }
}

void BatchPaymentReception::fillFromRoute(int routeId, const TMapString& dato)
{
    if (routeId <= 0)
        return;
    TMapString data = dato;
    fill([&](TCON_DB& c) { TPREPAGOBUS::FILL_PREPAGO_FROM_RUTA(idFecha_, run_.pv, run_.idUser, data, routeId, c); });
}

void BatchPaymentReception::fillFromDocuments(const QList<TVENTAGRAL>& documents, const TMapString& dato)
{
    if (documents.isEmpty())
        return;
    // The amounts are left unassigned: each line proposes its document's open balance.
    QList<TVENTAGRAL> unassigned = documents;
    for (TVENTAGRAL& d : unassigned)
        d.vpago = 0;
    TMapString data = dato;
    fill([&](TCON_DB& c) {
        TPREPAGOBUS::FILL_PREPAGO_FROM_LISTVENTA(idFecha_, run_.pv, run_.idUser, data, unassigned, c);
    });
}

QStringList BatchPaymentReception::loadFile(const QString& path, const TMapString& dato)
{
    return inTransaction(conn_, false, [&] { return TPREPAGOBUS::insertPagosFromFile(path, dato, conn_); });
}

void BatchPaymentReception::view(db::Query& rows, const QString& orderBy)
{
    rows.close();
    TCON_DB::COMMIT(&conn_, false);
    TPREPAGODAO::getPreventaByKeys(run_.pv, run_.idUser, idFecha_, conn_, rows, orderBy);
}

double BatchPaymentReception::totalXPagar() const
{
    return TPREPAGODAO::getTotalPagosXID(run_.pv, run_.idUser, idFecha_, conn_);
}

QString BatchPaymentReception::check(double totalXPagar, const QString& typed)
{
    double amount = 0;
    try {
        amount = TCONVERS_::unformatfloat(typed);
    } catch (const AppError&) {
        return "NOTOK";
    }
    return inCents(amount) == inCents(totalXPagar) ? "OK" : "NOTOK";
}

void BatchPaymentReception::remove(int ctrl)
{
    TCTASXCOBBUS::updateStatusPrepago(run_.pv, run_.idUser, idFecha_, ctrl, TPREPAGOBEAN::REMOVED, conn_);
}

QStringList BatchPaymentReception::process(const TListMapString& rows, const QString& typed)
{
    if (check(totalXPagar(), typed) != "OK")
        throw AppError("No coincide el total a pagar con el detalle de los pagos ...");
    std::unique_ptr<TCON_DB> own = connect_();
    // A document another workstation is paying is waited for a while, then its line runs again.
    own->DBT_->params << "lock_timeout=5";
    const QStringList messages = applyWaiting(run_, idFecha_, rows, *own);
    TCON_DB::COMMIT(own.get(), true);
    return messages;
}

QStringList BatchPaymentReception::applyWaiting(const Run& run, const QDateTime& idFecha, const TListMapString& rows,
                                                TCON_DB& own)
{
    QStringList messages;
    for (int i = 0; i < rows.size(); ++i) {
        const TMapString& row = rows[i];
        if (row.value("STATUS").toInt() != TPREPAGOBEAN::WAITING || !(row.value("XPAGAR").toDouble() > 0))
            continue;
        TPAGOS pago;
        pago.VCIA = 1;
        pago.VALMACEN = run.warehouse;
        pago.VTD_OR = row.value("TIPO_DOC").toInt();
        pago.VFOLIO_OR = row.value("FOLIO").toInt();
        pago.VSERIE_OR = row.value("SERIE").trimmed();
        pago.VFECHA_PAGO = sysfmt::toDateTime(row.value("FECHAPAGO")).value_or(QDateTime());
        pago.VMONTO_ABONO = row.value("XPAGAR").toDouble();
        pago.VTIPO_PAGO = row.value("TIPO_PAGO").toInt();
        pago.VPV = run.pv;
        messages << "PAGO CTRL: " + QString::number(i + 1);
        messages << TCTASXCOBBUS::applyPagoYUpdateStatus(run.pv, run.idUser, idFecha, row.value("CTRL").toInt(),
                                                         TPREPAGOBEAN::APPLIED, pago, own);
    }
    return messages;
}

int BatchPaymentReception::lineColour(const TMapString& row)
{
    if (row.value("XPAGAR").toDouble() == 0)
        return NO_AMOUNT_COLOUR;
    const int status = row.value("STATUS").toInt();
    return status == TPREPAGOBEAN::WAITING ? WAITING_COLOUR : status == TPREPAGOBEAN::APPLIED ? APPLIED_COLOUR : -1;
}
