#include "einvoice_admin/rules/CfdiCancellation.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "cfdi/data/TEXTRADATADAO.h"
#include "cfdi/rules/CfdiCancelFlow.h"
#include "cfdi/rules/CfdiRowLock.h"
#include "cfdi/rules/TCFDI_3_3.h"
#include "cfdi/rules/TCFDI_4_0.h"
#include "cfdi/rules/TraceFile.h"
#include "cfdi/rules/tCFDIFactory.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "sales/rules/TVENTAD.h"

namespace {

constexpr int INVOICE = 1;
constexpr int CREDIT_NOTE = 3;
constexpr int PAYMENT_DOCUMENT = 10;
constexpr int REQUESTED = 1;
constexpr int CANCELLED = 5;

// The SOAP provider's "NO" and the SAT's own "No cancelable" both say it cannot be cancelled.
bool notCancellable(const QString& esCancelable)
{
    const QString text = esCancelable.trimmed();
    return text == "NO" || text.compare("No cancelable", Qt::CaseInsensitive) == 0;
}

QString errorsOf(const TRESULT_WS& r) { return r.LIST_ERRORS.value_or(QStringList{r.ERROR}).join("\n"); }

const char kSaleRow[] =
    "SELECT STATUS,FAC_ALM FROM VENTA WHERE CIA=:VCIA AND TIPO_DOC=:VTD AND SERIE=:VSERIE AND FOLIO=:VFOL";

}  // namespace

CfdiCancellation::CfdiCancellation(TCON_DB& conn, const TMapString& params, TCFDIProgress& progress)
        : conn_(conn), params_(params), progress_(progress)
{
}

QString CfdiCancellation::refusal(const Documento& doc)
{
    return doc.tipoDoc == INVOICE && doc.uuid.trimmed().isEmpty() ? kNO_TIMBRADA : QString();
}

QString CfdiCancellation::reCancelQuestion(const Documento& doc)
{
    if (doc.statCfdi != CANCELLED)
        return {};
    return "¿EL CFDI YA ESTA CANCELADO LO DESEAS VOLVER A CANCELAR " + QString::number(doc.folio)
           + " ?, UUID:" + doc.uuid.trimmed();
}

QString CfdiCancellation::question(const Documento& doc)
{
    return "¿ESTAS SEGURO DE CANCELAR LA VENTA " + QString::number(doc.folio) + " ?, UUID:" + doc.uuid.trimmed();
}

ICFDIPtr CfdiCancellation::builderOfSettings()
{
    TTypeCFDI type = TTypeCFDI::m_CFDI_3_3;
    return tCFDIFactory::getVersionCFD(params_, conn_, type);
}

CfdiCancellation::Resultado CfdiCancellation::cancelar(const Documento& doc, const Solicitud& solicitud,
                                                       TraceFile& trace)
{
    const QString refused = refusal(doc);
    if (!refused.isEmpty())
        throw AppError(refused);
    if (doc.tipoDoc == INVOICE) {
        bool goOn = false;
        Resultado shown = invoiceStatusFirst(doc, solicitud, trace, goOn);
        if (!goOn)
            return shown;
    }
    const bool stamped = !doc.uuid.trimmed().isEmpty();
    if (doc.tipoDoc == PAYMENT_DOCUMENT || doc.tipoDoc == CREDIT_NOTE) {
        trace.add(doc.tipoDoc == PAYMENT_DOCUMENT ? "IN TO TYPE_PAGO_FAC_CRED" : "IN TO TYPE_NOTA_CREDITO");
        if (!stamped)
            return salesOnly(doc);
        // The stored CFDI is locked first: a second workstation cancelling it waits here, before
        // it touches the sales rows.
        cfdicancel::lockedForCancel(doc.tipoDoc, doc.uuid.trimmed(), conn_);
        try {
            undoSale(doc);
        } catch (const std::exception& e) {
            rollBackQuietly(&conn_);
            throw db::retold(e, kERROR_VENTAS);
        }
    }
    return atProvider(doc, solicitud, trace);
}

CfdiCancellation::Resultado CfdiCancellation::invoiceStatusFirst(const Documento& doc, const Solicitud& solicitud,
                                                                 TraceFile& trace, bool& goOn)
{
    const QString uuid = doc.uuid.trimmed();
    const TEXTRADATABEAN extra = TEXTRADATADAO::getDataBean(doc.cia, INVOICE, doc.folio, doc.serie.trimmed(), conn_);
    TTypeCFDI type = TTypeCFDI::m_CFDI_3_3;
    builder_ = tCFDIFactory::getVersionCFD(extra.version, conn_, type);

    trace.add("antes de GET_STATUS_CFDI");
    const TRESULT_WS status = builder_->GET_STATUS_CFDI(INVOICE, uuid);
    trace.add("fnaliza de GET_STATUS_CFDI");
    trace.add("fnaliza de RES<>NIL");
    trace.add(status.CANCEL_cFDI ? "fnaliza de res.CANCEL_cFDI<>NIL" : "fnaliza de res.CANCEL_cFDI=NIL");
    // Without the SAT's answer nothing is decided, and nothing is cancelled.
    if (!status.CORRECTO || !status.CANCEL_cFDI) {
        Resultado r;
        r.mostrar = true;
        r.memo = errorsOf(status);
        r.etiqueta = kERROR_ESTATUS;
        return r;
    }
    const TCANCEL_CFDI& sat = *status.CANCEL_cFDI;
    trace.add("fnaliza de res.CANCEL_cFDI.EdoCancel_cfdi" + sat.EdoCancel_cfdi);
    trace.add("fnaliza de TCONST_CANCEL_CDFI.ST_EDO_DOC_CANCELADOCancelado");

    if (sat.EdoCancel_cfdi == "Cancelado") {
        trace.add("IN TO ST_EDO_DOC_CANCELADO");
        const QString rfc = TMANAGER_LIST::FIND_IN_LIST(params_, "RFC_CIA", true);
        if (params_.value("VERSION_CFDI") == "4.0")
            TCFDI_4_0(conn_).CACELAR_CFDI_WITHOUT_LOAD_WS(INVOICE, uuid, rfc, progress_, solicitud.observaciones,
                                                          status);
        else
            TCFDI_3_3(conn_).CACELAR_CFDI_WITHOUT_LOAD_WS(INVOICE, uuid, rfc, progress_, solicitud.observaciones,
                                                          status);
        Resultado r;
        r.mostrar = true;
        r.correcto = true;
        r.memo = status.CODIGO + "\n\n" + status.RESULTADO;
        r.etiqueta = kEXITO;
        return r;
    }
    if (notCancellable(sat.EsCancelable) && sat.EdoCancel_cfdi == "Vigente" && doc.statCfdi == REQUESTED) {
        trace.add("IN TO L_CDFI.ST_EDO_DOC_VIGENTE");
        inTransaction(conn_, false,
                      [&] { TCFDI_DAO::CANCEL_CFDI(0, {}, uuid, kREACTIVA, TCFDI_DAO::BY_UUID, INVOICE, conn_); });
        return {};
    }
    trace.add("IN TO _");
    goOn = true;
    return {};
}

CfdiCancellation::Resultado CfdiCancellation::atProvider(const Documento& doc, const Solicitud& solicitud,
                                                         TraceFile& trace)
{
    Resultado r;
    r.mostrar = true;
    r.refrescar = true;
    trace.add("ingresa a apply_cancel");
    if (doc.uuid.trimmed().isEmpty()) {
        // Advances, charge notes and transfers never stamped: no provider call, as a cancellation
        // in the system alone.
        r.correcto = true;
        r.memo = kSOLO_SISTEMA;
        r.etiqueta = kEXITO;
        return r;
    }
    TRESULT_WS result;
    try {
        builder_ = builderOfSettings();
        const QString rfc = TMANAGER_LIST::FIND_IN_LIST(params_, "RFC_CIA", true);
        result = builder_->CACELAR_CFDI(doc.tipoDoc, doc.uuid.trimmed(), rfc, progress_, solicitud.observaciones,
                                        solicitud.motivo, solicitud.uuidSustituye);
    } catch (...) {
        rollBackQuietly(&conn_);  // a sales step waiting for the provider goes with it
        throw;
    }
    trace.add("termina CACELAR_CFDI a apply_cancel");
    r.correcto = result.CORRECTO;
    r.memo = result.CORRECTO ? result.RESULTADO : errorsOf(result);
    r.etiqueta = result.CORRECTO ? kEXITO : kERROR;
    return r;
}

void CfdiCancellation::undoSale(const Documento& doc)
{
    db::Query row;
    conn_.SET_PROPERTIES(row);
    row.setSQL(QString(kSaleRow) + " WITH LOCK");
    row.bind("VCIA", doc.cia).bind("VTD", doc.tipoDoc).bind("VSERIE", doc.serie.trimmed()).bind("VFOL", doc.folio);
    row.open();
    if (row.eof() || row.field("STATUS").asInt() != 0)
        return;  // cancelled before: its payments were given back then
    const QString warehouse = row.field("FAC_ALM").asString().trimmed();
    row.close();
    const QString serie = doc.serie.trimmed();
    // A payment document's links are taken off before the sales step, which would otherwise
    // clear only their folio; a credit note's are read by that step to give its payments back.
    if (doc.tipoDoc == PAYMENT_DOCUMENT)
        TCOMPLEMENTOPAGODAO::UPDATE_REL_DOC_ONCANCELPAGO(doc.tipoDoc, doc.folio, serie, conn_);
    TVENTAD::cancelar_documento(doc.tipoDoc, doc.folio, serie, doc.cia, warehouse, conn_);
    if (doc.tipoDoc == CREDIT_NOTE) {
        TCTAXCOB::settleTicketsAfterNoteCancelled(doc.cia, doc.folio, serie, conn_);
        TCOMPLEMENTOPAGODAO::UPDATE_REL_DOC_ONCANCELPAGO(doc.tipoDoc, doc.folio, serie, conn_);
    }
}

QString CfdiCancellation::uuidInForce(const Documento& doc)
{
    db::Query q;
    conn_.SET_PROPERTIES(q);
    q.setSQL("SELECT FIRST 1 D.UUID FROM FAC_ELEC_DATOS D WHERE D.TIPO_CFDI=:VTD AND D.SERIE_FOLIO_REMISION=:VSERIE "
             "AND D.FOLIO_REMISION=:VFOL AND D.UUID>'' AND "
             + CreditNoteRoom::cfdiInForceSql());
    q.bind("VTD", doc.tipoDoc).bind("VSERIE", doc.serie.trimmed()).bind("VFOL", doc.folio);
    CreditNoteRoom::bindCfdiInForce(q);
    q.open();
    return q.eof() ? QString() : q.field("UUID").asString().trimmed();
}

CfdiCancellation::Resultado CfdiCancellation::salesOnly(const Documento& doc)
{
    QString stampedSince;
    try {
        lockRows(conn_, QString(kSaleRow) + " WITH LOCK",
                 {{"VCIA", doc.cia}, {"VTD", doc.tipoDoc}, {"VSERIE", doc.serie.trimmed()}, {"VFOL", doc.folio}});
        // The list may have been read before the document was stamped (a stamp in progress holds
        // the sale row): a CFDI in force is never undone in the books alone.
        stampedSince = uuidInForce(doc);
        if (stampedSince.isEmpty())
            inTransaction(conn_, false, [&] { undoSale(doc); });
    } catch (const std::exception& e) {
        rollBackQuietly(&conn_);
        throw db::retold(e, kERROR_VENTAS);
    }
    if (!stampedSince.isEmpty()) {
        rollBackQuietly(&conn_);
        throw AppError(kTIMBRADO.arg(CreditNoteRoom::nameOf(doc.tipoDoc, doc.serie, doc.folio), stampedSince));
    }
    Resultado r;
    r.mostrar = true;
    r.correcto = true;
    r.memo = kSOLO_SISTEMA;
    r.etiqueta = kEXITO;
    r.refrescar = true;
    return r;
}
