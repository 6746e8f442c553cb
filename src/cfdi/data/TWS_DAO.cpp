/*
 * Reads one endpoint row of FAC_ELEC_WS into a TWS_BEAN. The two public reads only choose the SQL,
 * its one parameter and the failure text; readRow does the rest: it opens the connection, runs the
 * query in a transaction, copies the columns and then deciphers the secrets. The withToken flag
 * must agree with the column list of the SQL passed beside it.
 */
#include "cfdi/data/TWS_DAO.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"

namespace {

const char* const notFound = "Error: NO SE ECONTRO CONFIGURACION DE WS ";

// Runs the query on its own connection, closed after the read; a database failure raises
// failure + the database's message, no row raises notFound.
TWS_BEAN readRow(const TCON_DB& CONN, const QString& failure, const QString& sql, const char* param, int value,
                 bool withToken)
{
    // The two connection parameters are taken by position, so this depends on their order in
    // CONN's parameter list.
    TCON_DB own(CONN.DB_->databaseName, CONN.DB_->params.value(0), CONN.DB_->params.value(1));
    std::optional<TWS_BEAN> bean;
    try {
        bean = inTransaction(own, true, [&]() -> std::optional<TWS_BEAN> {
            db::Query q;
            own.SET_PROPERTIES(q);
            q.setSQL(sql);
            q.bind(param, value);
            q.open();
            // No row is reported through an empty optional, because an exception thrown here would
            // be caught below and retold with the failure text.
            if (q.eof())
                return std::nullopt;
            TWS_BEAN row;
            row.ID_WS = q.field("ID_WS").asInt();
            row.DESC_WS = q.field("DESC_WS").asString().trimmed();
            row.WSDL = q.field("WSDL").asString().trimmed();
            row.URL = q.field("URL").asString().trimmed();
            row.PORT = q.field("PORT").asString().trimmed();
            row.SERVICE = q.field("SERVICE").asString().trimmed();
            row.ACTIVO = TCONVERS_::CHARTOBOOLEAN(q.field("ACTIVO").asString().trimmed());
            row.USER = q.field("USUARIO").asString().trimmed();
            row.PASS = q.field("PASS").asString().trimmed();
            row.TIMEOUT = q.field("TIMEOUT").asInt();
            if (withToken)
                row.TOKEN = q.field("TOKEN").asString().trimmed();
            return row;
        });
    } catch (const std::exception& e) {
        throw db::retold(e, failure);
    }
    // Tested after the try block, so notFound reaches the caller without the failure text in
    // front.
    if (!bean)
        throw AppError(notFound);
    // Deciphered once the read is over and outside the try block, so an error here is not reported
    // as a failed query.
    bean->PASS = TENCRYP_DECRYPT::Descifrar(bean->PASS, CLAVE_CIFRADO);
    bean->TOKEN = TENCRYP_DECRYPT::Descifrar(bean->TOKEN, CLAVE_CIFRADO);
    return *bean;
}

}  // namespace

TWS_BEAN TWS_DAO::GET_WS_ACTIVE(const TCON_DB& CONN, int VACTIVO)
{
    return readRow(CONN, "ERROR AL EJECUTAR CONSULTA PARAM WS",
                   "SELECT FIRST(1) ID_WS,DESC_WS,WSDL,PORT,SERVICE,ACTIVO,USUARIO, PASS,URL,TIMEOUT,TOKEN  "
                   "FROM FAC_ELEC_WS WS WHERE WS.ACTIVO=:VACTIVO",
                   "VACTIVO", VACTIVO, true);
}

TWS_BEAN TWS_DAO::GET_WS_TRESOLAN(const TCON_DB& CONN, int VID_WS)
{
    // ACTIVO is not part of the condition, so an inactive endpoint is returned too, with its state
    // in the bean.
    return readRow(CONN, "ERROR AL EJECUTAR CONSULTA WS",
                   "SELECT FIRST(1) ID_WS,DESC_WS,WSDL,PORT,SERVICE,ACTIVO,USUARIO, PASS,URL,TIMEOUT "
                   "FROM FAC_ELEC_WS WS WHERE WS.ID_WS=:VID_WS",
                   "VID_WS", VID_WS, false);
}
