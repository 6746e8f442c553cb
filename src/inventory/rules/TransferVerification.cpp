#include "inventory/rules/TransferVerification.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TprodDao.h"
#include "core/rules/TDMod.h"
#include "inventory/data/TTRASPASODAO.h"
#include "inventory/rules/TransferUpload.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"

TransferVerification::TransferVerification(TDMod& dmod) : dmod_(dmod), conn_(dmod.newConnection()), kept_(*conn_)
{
    kept_.begin();
}

TransferVerification::~TransferVerification()
{
    if (conn_)
        close(false);
}

void TransferVerification::close(bool commit)
{
    if (!conn_)
        return;
    try {
        if (commit)
            TCON_DB::COMMIT(conn_.get(), true);
        else {
            TCON_DB::ROLLBACK(conn_.get());
            TCON_DB::CLOSE_CONN(conn_.get());
        }
    } catch (const std::exception&) {
    }
    conn_.reset();
}

QDate TransferVerification::serverDate() { return TUTILS_DB::SERVER_DATETIME(*conn_).date(); }

TListMapString TransferVerification::headers()
{
    db::Query q;
    TTRASPASODAO::GET_HEAD_ALL_TRASPASO_SIN_VER(dmod_.ALMACEN.GET_ALM(), *conn_, q);
    return TIBQ_CONV::IBQTOLIST(q);
}

TListMapString TransferVerification::header(int folio)
{
    db::Query q;
    TTRASPASODAO::GET_HEAD_TRASPASO(folio, *conn_, q);
    return TIBQ_CONV::IBQTOLIST(q);
}

TListMapString TransferVerification::lines(int folio)
{
    if (folio < 1)
        return {};
    db::Query q;
    TTRASPASODAO::GET_DETAIL_TRASPASO(folio, *conn_, q);
    return TIBQ_CONV::IBQTOLIST(q);
}

void TransferVerification::setCount(const TMapString& line, double kgsVer)
{
    kept_.run([&] {
        const TListMapString head = header(line.value("FOLIO_ENT").toInt());
        if (head.isEmpty() || head.first().value("STATUS").toInt() != 0)
            return;
        db::Query q;
        conn_->SET_PROPERTIES(q);
        q.setSQL("update INV_CAJAS set   KGS_VER = :KGS_VER where   FECHA = :OLD_FECHA and   FOLIO_ENT = "
                 ":OLD_FOLIO_ENT and   ID_CAJA = :OLD_ID_CAJA and   ID_CIA = :OLD_ID_CIA and   ID_MATERIAL = "
                 ":OLD_ID_MATERIAL");
        q.bind("KGS_VER", kgsVer).bind("OLD_FECHA", line.value("FECHA").toInt());
        q.bind("OLD_FOLIO_ENT", line.value("FOLIO_ENT").toInt()).bind("OLD_ID_CAJA", line.value("ID_CAJA"));
        q.bind("OLD_ID_CIA", line.value("ID_CIA").toInt()).bind("OLD_ID_MATERIAL", line.value("ID_MATERIAL"));
        q.exec();
    });
}

bool TransferVerification::filterByBarcode(const QString& cb)
{
    filter_.clear();
    const auto product = TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(*conn_, cb.trimmed());
    if (!product || product->value("CIA").toInt() != dmod_.CIA)
        return false;
    filter_ = product->value("MATERIAL").trimmed();
    return true;
}

TransferVerification::Result TransferVerification::SAVE_VERIFICACION(int VSTATUS, int folio, double currentCount,
                                                                     const QString& remark,
                                                                     const std::function<bool()>& confirm)
{
    if (!(currentCount > 0))
        return {SIN_CANTIDAD, false};
    if (!confirm())
        return {};
    try {
        kept_.refuseIfLost();
        const QDateTime now = TUTILS_DB::SERVER_DATETIME(*conn_);
        const TListMapString before = header(folio);
        if (before.isEmpty())
            throw AppError("NO EXISTE EL TRASPASO:" + QString::number(folio));
        if (before.first().value("STATUS").toInt() == 0) {
            TTRASPASODAO::VERIFICACION_TRASPASO(dmod_.ID_USER, folio, now, 0, remark, *conn_);
            TCON_DB::COMMIT(conn_.get(), false);
        } else {
            // Verified here already: what was typed now is discarded and only the sending repeats.
            TCON_DB::ROLLBACK(conn_.get());
        }
        kept_.begin();  // the counts are stored or discarded
        const TMapString head = header(folio).value(0);
        try {
            TransferUpload::sender().LAUNCH_SRV_VERIFY_TRASPASO(
                *conn_, dmod_.PARAMS, head.value("OBSERV_VER").trimmed(), VSTATUS, head.value("FOLIO_WEB").toLongLong(),
                head.value("CAM_DEST").trimmed());
        } catch (const std::exception& e) {
            throw db::retold(e, ERROR_WS);
        }
        TCON_DB::COMMIT(conn_.get(), false);
        return {GUARDADOS, true};
    } catch (const std::exception& e) {
        // The counts typed are given up either way; lost with the server, the user hears so.
        const QString why = kept_.lost() ? kept_.lostMessage() : db::toldAndLogged(e, "TransferVerification");
        try {
            TCON_DB::ROLLBACK(conn_.get());
        } catch (const std::exception&) {
        }
        kept_.begin();
        return {ERROR_GUARDADO + why, true};
    }
}
