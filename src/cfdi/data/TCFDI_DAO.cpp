#include "cfdi/data/TCFDI_DAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"

namespace {

bool isStampedKind(int kind)
{
    switch (kind) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
    case 10:
        return true;
    default:
        return false;
    }
}

// The condition of a search mode, with its values bound; none for an unknown mode.
bool bindSearch(db::Query& q, const QString& select, int mode, int kind, const QString& serie, const QString& value)
{
    if (mode == TCFDI_DAO::BY_NOTE) {
        q.setSQL(select + " WHERE TIPO_CFDI=:VTD AND FOLIO_REMISION=:VVALOR AND SERIE_FOLIO_REMISION=:VSERIE");
        q.bind("VSERIE", serie);
    } else if (mode == TCFDI_DAO::BY_UUID) {
        q.setSQL(select + " WHERE TIPO_CFDI=:VTD AND UUID=:VVALOR");
    } else {
        return false;
    }
    q.bind("VTD", kind).bind("VVALOR", mode == TCFDI_DAO::BY_UUID ? value.trimmed() : value);
    return true;
}

}  // namespace

std::optional<TFCDI_BEAN> TCFDI_DAO::GET_FAC_CFDI(int VTD, const QString& VSERIE, const QString& VVALOR, int VTIPO_BUSQ,
                                                  TCON_DB& CONN)
{
    try {
        if (!isStampedKind(VTD))
            throw AppError("Error msg: DOCUEMNTO NO VALIDO TCFDI_DAO.GET_FAC_CFDI ");
        db::Query q;
        CONN.SET_PROPERTIES(q);
        if (!bindSearch(q,
                        "SELECT FIRST 1 ID_TRAN,TIPO_CFDI,FOLIO_CFDI,SERIE_CFDI,FOLIO_APLICADO_CFDI,FECHA_CFDI,STATUS,"
                        "XML,FOLIO_REMISION,SERIE_FOLIO_REMISION,UUID,FECHATIMBRADO FROM FAC_ELEC_DATOS",
                        VTIPO_BUSQ, VTD, VSERIE, VVALOR))
            throw AppError("Error EN SELECCIONAR CFDI NO EXISTEN CONDICIONES ");
        q.open();
        if (q.eof())
            return std::nullopt;
        TFCDI_BEAN bean;
        bean.ID_TRAN = q.field("ID_TRAN").asInt();
        bean.FOLIO_CFDI = q.field("FOLIO_CFDI").asInt();
        bean.SERIE_CFDI = q.field("SERIE_CFDI").asString().trimmed();
        bean.FOLIO_APLICADO_CFDI = q.field("FOLIO_APLICADO_CFDI").asInt();
        bean.FECHA_VENTA = q.field("FECHA_CFDI").asString();
        bean.STATUS = q.field("STATUS").asInt();
        bean.XML = q.field("XML").asString();
        bean.FOLIO_REMISION = q.field("FOLIO_REMISION").asInt();
        bean.SERIE_REMISION = q.field("SERIE_FOLIO_REMISION").asString().trimmed();
        bean.TIPO_CFDI = q.field("TIPO_CFDI").asInt();
        bean.UUID = q.field("UUID").asString().trimmed();
        bean.FECHA_TIMBRADO = q.field("FECHATIMBRADO").asString();
        return bean;
    } catch (const std::exception& e) {
        throw db::retold(e, "Error CONSULTAR CFDI:" + VVALOR);
    }
}

std::optional<TFCDI_BEAN> TCFDI_DAO::GET_DATOS_TIMBRADO(const QString& VSERIE, int NOT_REM, int VTD, TCON_DB& VCONN)
{
    try {
        db::Query q;
        VCONN.SET_PROPERTIES(q);
        q.setSQL("SELECT FIRST 1 UUID FROM FAC_ELEC_DATOS "
                 "WHERE SERIE_CFDI=:VSERIE AND FOLIO_CFDI=:VFOLIO AND TIPO_CFDI=:VTD");
        q.bind("VSERIE", VSERIE).bind("VFOLIO", NOT_REM).bind("VTD", VTD);
        q.open();
        if (q.eof())
            return std::nullopt;
        TFCDI_BEAN bean;
        bean.UUID = q.field("UUID").asString().trimmed();
        return bean;
    } catch (const std::exception& e) {
        throw db::retold(e, "Error  CFDI ");
    }
}

bool TCFDI_DAO::EXISTS_UUID(const QString& UUID, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT FIRST 1 1 FROM FAC_ELEC_DATOS WHERE UUID=:VUUID");
    q.bind("VUUID", UUID.trimmed());
    q.open();
    return !q.eof();
}

QString TCFDI_DAO::GET_ACUSE_CANCELACION(int VFOL, int VTD, const QString& VSERIE, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT FIRST 1 XML FROM FAC_ELEC_DATOS "
             "WHERE TIPO_CFDI=:VTD AND FOLIO_APLICADO_CFDI=:VFOL AND SERIE_FOLIO_APLICADO=:VSERIE");
    q.bind("VTD", VTD).bind("VFOL", VFOL).bind("VSERIE", VSERIE);
    q.open();
    return q.eof() ? QString() : q.field("XML").asString();
}

void TCFDI_DAO::INS_TIMBRE_CFDI(TFCDI_BEAN& TIM_BEAN, TCON_DB& CONN)
{
    TIM_BEAN.FECHA_VENTA.truncate(19);
    TIM_BEAN.FECHA_TIMBRADO.truncate(19);
    try {
        db::Query q;
        CONN.SET_PROPERTIES(q);
        q.setSQL("INSERT INTO FAC_ELEC_DATOS (ID_TRAN,TIPO_CFDI,SERIE_CFDI,FOLIO_CFDI,FOLIO_APLICADO_CFDI,"
                 "SERIE_FOLIO_APLICADO,FECHA_CFDI,STATUS,XML,SERIE_FOLIO_REMISION,FOLIO_REMISION,UUID,FECHATIMBRADO,"
                 "TOTAL) VALUES (:VID_TRAN,:VTIPO_CFDI,:VSERIE_CFDI,:VFOLIO_CFDI,:VFOLIO_APLICADO,:VSERIE_APLICADO,"
                 ":VFECHA_CFDI,0,:VXML,:VSERIE_REM,:VFOLIO_REM,:VUUID,:VFECHATIMBRADO,:VTOTAL)");
        q.bind("VID_TRAN", TIM_BEAN.ID_TRAN)
            .bind("VTIPO_CFDI", TIM_BEAN.TIPO_CFDI)
            .bind("VSERIE_CFDI", TIM_BEAN.SERIE_CFDI)
            .bind("VFOLIO_CFDI", TIM_BEAN.FOLIO_CFDI)
            .bind("VFOLIO_APLICADO", TIM_BEAN.FOLIO_APLICADO_CFDI)
            .bind("VSERIE_APLICADO", TIM_BEAN.SERIE_FOLIO_APLICADO_CFDI)
            .bind("VFECHA_CFDI", TIM_BEAN.FECHA_VENTA)
            .bind("VXML", TIM_BEAN.XML)
            .bind("VSERIE_REM", TIM_BEAN.SERIE_REMISION)
            .bind("VFOLIO_REM", TIM_BEAN.FOLIO_REMISION)
            .bind("VUUID", TIM_BEAN.UUID)
            .bind("VFECHATIMBRADO", TIM_BEAN.FECHA_TIMBRADO)
            .bind("VTOTAL", TIM_BEAN.TOTAL);
        q.exec();
    } catch (const std::exception& e) {
        TERROR_BEAN error;
        error.FECHA = TIM_BEAN.FEC_INI;
        error.MODULO = "CFDDAO";
        error.ERROR = TERRORSDAO::textOf(e) + " |TRANS:" + QString::number(TIM_BEAN.ID_TRAN)
                      + "|FOL REM:" + QString::number(TIM_BEAN.FOLIO_REMISION) + "|";
        const db::Database& database = *CONN.DB_;
        TERRORSDAO::INSERT_ERROR(error, database.databaseName, database.params.value(0), database.params.value(1));
        throw db::retold(e, "Error INS_TIMBRE:");
    }
}

void TCFDI_DAO::CANCEL_CFDI(int VSTAT, const QString& VSERIE, const QString& VVALOR, const QString& VOBS,
                            int VTIPO_BUSQ, int VTD, TCON_DB& CONN)
{
    try {
        db::Query q;
        CONN.SET_PROPERTIES(q);
        if (!bindSearch(q, "UPDATE FAC_ELEC_DATOS SET STATUS=:VSTAT,LOG_CANCELACION=:VOBS", VTIPO_BUSQ, VTD, VSERIE,
                        VVALOR))
            throw AppError("Error EN PROCESO DE ACTUALIZACION BORRARO NO EXISTEN CONDICIONES ");
        q.bind("VSTAT", VSTAT).bind("VOBS", VOBS);
        q.exec();
    } catch (const std::exception& e) {
        throw db::retold(e, "Error CAMBIAR STATUS A INACTIVO CFDI:" + VVALOR);
    }
}
