#include "einvoice_admin/rules/DocumentCorrection.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "cfdi/records/tcomplemento_pago.h"
#include "core/base/TCON_DB.h"
#include "core/data/TCATALOGOS_SAT.h"
#include "core/data/TprodDao.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/base/AppError.h"
#include "sales/rules/TVENTAD.h"

namespace {

constexpr int PAYMENT_DOCUMENT = 10;

// The documents the complement rows of the exit folio pay, by the keys of the payments they come
// from (as the save reports them), under one payment: what they state of them is not read.
QList<tcomplemento_pago> paidDocuments(int folSal, TCON_DB& conn)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL("SELECT TD,SERIE,FOLIO,FECHA_PAGO,TIPO_PAGO FROM FAC_ELEC_PAGO_DET WHERE FOL_SAL=:VFOL_SAL "
             "ORDER BY CTRL,CTRL_DET");
    q.bind("VFOL_SAL", folSal);
    tcomplemento_pago payments;
    for (q.open(); !q.eof(); q.next()) {
        tpago_docto_rel paid;
        paid.TD = q.field("TD").asInt();
        paid.Serie = q.field("SERIE").asString().trimmed();
        paid.Folio = q.field("FOLIO").asString();
        paid.fecha_mov = q.field("FECHA_PAGO").asDateTime();
        paid.tipo_pago = q.field("TIPO_PAGO").asInt();
        payments.DoctosRelacionados << paid;
    }
    return {payments};
}

}  // namespace

bool DocumentCorrection::stamped(const Documento& doc, TCON_DB& conn)
{
    return TCFDI_DAO::GET_FAC_CFDI(doc.tipoDoc, doc.serie.trimmed(), QString::number(doc.folio), TCFDI_DAO::BY_NOTE,
                                   conn)
        .has_value();
}

bool DocumentCorrection::stampedUnderLock(const Documento& doc, TCON_DB& conn)
{
    // The stamping flow locks the same row while it stamps: a stamp in progress is waited for.
    db::Query lock;
    conn.SET_PROPERTIES(lock);
    lock.setSQL("SELECT FOLIO FROM VENTA WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE AND FOLIO=:VFOLIO "
                "WITH LOCK");
    lock.bind("VCIA", doc.cia).bind("VTD", doc.tipoDoc).bind("VSERIE", doc.serie.trimmed()).bind("VFOLIO", doc.folio);
    lock.open();
    lock.close();
    return stamped(doc, conn);
}

void DocumentCorrection::saveHeader(const Documento& doc, Campo campo, const QVariant& value, TCON_DB& conn)
{
    inTransaction(conn, false, [&] {
        if (stampedUnderLock(doc, conn))
            throw AppError(kREFUSAL);
        const QString serie = doc.serie.trimmed();
        const QString text = value.toString();
        switch (campo) {
        case Campo::Condiciones:
            TVENTAD::UPDATE_CONDICIONES_PAGO(text, serie, doc.folio, doc.tipoDoc, doc.cia, conn);
            break;
        case Campo::MetodoPago:
            TVENTAD::UPDATE_METODOPAGO(text, serie, doc.folio, doc.tipoDoc, doc.cia, conn);
            break;
        case Campo::Moneda:
            TVENTAD::UPDATE_MONEDA(value.toInt(), serie, doc.folio, doc.tipoDoc, doc.cia, conn);
            break;
        case Campo::UsoCfdi:
            TVENTAD::UPDATE_IDUSOCFDI(text, serie, doc.folio, doc.tipoDoc, doc.cia, conn);
            break;
        case Campo::Relacion:
            TVENTAD::UPDATE_IDRELCFDI(text, serie, doc.folio, doc.tipoDoc, doc.cia, conn);
            break;
        }
    });
}

void DocumentCorrection::setProductKey(int cia, const QString& producto, const TPROD_SATBEAN& key, TCON_DB& lines)
{
    TCAT_SAT_PROD::VALID_INSERT(key, lines);
    TprodDao::UPDATE_DET_CODSAT(lines, producto.trimmed(), key.ID_CAT_SAT, cia);
}

void DocumentCorrection::saveProductKeys(const Documento& doc, TCON_DB& lines)
{
    inTransaction(lines, false, [&] {
        if (stampedUnderLock(doc, lines))
            throw AppError(kREFUSAL);
    });
}

bool DocumentCorrection::recomputeTaxes(const Documento& doc, TCON_DB& lines)
{
    return inTransaction(lines, false, [&] {
        if (stampedUnderLock(doc, lines))
            return false;
        TVENTAD::update_IMPUESTOS(doc.cia, doc.tipoDoc, doc.folio, doc.serie.trimmed(), lines);
        return true;
    });
}

void DocumentCorrection::linkPayments(const Documento& doc, int folSal, TCON_DB& conn)
{
    if (doc.tipoDoc != PAYMENT_DOCUMENT)
        return;
    const QString serie = doc.serie.trimmed();
    TCOMPLEMENTOPAGODAO::UPDATE_REL_DOC_ONCANCELPAGO(doc.tipoDoc, doc.folio, serie, conn);
    TCTAXCOB(conn, doc.cia)
        .UPDATE_PAGOS_WITH_DOCTOPAGO(doc.cia, doc.tipoDoc, doc.folio, serie, paidDocuments(folSal, conn));
}
