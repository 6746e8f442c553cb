/*
 * Turns an invoice template into a saved sale in one pass. runTemplate loads and checks the
 * template, createVenta makes the pre-sale and the run's record, and createVentaFromPreventa
 * builds the sale from the pre-sale's exit folio and saves it. The run's record is shared between
 * the last two: a callback completes it with the sale's folio while the sale is being saved.
 * Errors do not leave these steps as exceptions but as returned text, with "OK" for success, and a
 * folio of 0 tells createVenta that the sale failed.
 */
#include "einvoice_admin/rules/TPROGSERVICES.h"
#include "cfdi/rules/CfdiSaveCheck.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TPRODUCTOSERVICE.h"
#include "einvoice_admin/data/TPLANTILLADAO.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Query.h"
#include "sales/data/ExitFolioPricing.h"
#include "sales/rules/SaleLinesBuilder.h"

namespace {

constexpr int kUnsoldLines = 0;

QString templateText(int id) { return "Error: LA PLANTILLA " + QString::number(id); }

// What the build would refuse of the template's invoice, refused naming the template.
void refuseUnstampable(int idPlantilla, const TVENTAGRAL& venta, const QList<TVENTADETAILBEAN>& lines,
                       const SaleSave::BeforeCommit& beforeCommit, TCON_DB& conn)
{
    // The header, receiver and line checks come first and the trial save last. The callback is
    // handed to the trial as well as to the real save, so it must bear being run more than once,
    // with a different folio each time.
    try {
        cfdiheader::refuse(cfdisave::header(venta, conn));
        cfdisave::refuseReceiver(venta, conn);
        cfdisave::refuseLines(venta, conn);
        SaleSave::TRY_VENTA(1, venta, lines, conn, beforeCommit);
    } catch (const std::exception& e) {
        throw db::retold(e, [&](QString reason) {
            // The template's text already opens with "Error: ", so the reason loses its own seven
            // characters: "Error: X" for template 5 becomes "Error: LA PLANTILLA 5: X", with the
            // word once.
            if (reason.startsWith("Error: "))
                reason.remove(0, 7);
            return templateText(idPlantilla) + ": " + reason;
        });
    }
}

}  // namespace

void TPROGSERVICES::getParamsProgramacion(int idplnatilla, TCON_DB& vconn, std::optional<TPLANTILLA>& plantillaAll,
                                          std::optional<TFAC_PERIODOBean>& facPeriodoBean)
{
    facPeriodoBean = tfac_periodoDao::getFacPeriodo(idplnatilla, vconn);
    // Cleared first, so that a template passed in from an earlier call does not survive when the
    // id has no row. The period is read apart, and either one can come back empty without the
    // other.
    plantillaAll.reset();
    if (const std::optional<TPLANTILLABEAN> head = TPLANTILLADAO::GET_PLANTILLA(idplnatilla, vconn)) {
        plantillaAll = TPLANTILLA{};
        plantillaAll->PLANTILLABEAN = *head;
        plantillaAll->ITEMS_PLANTILLA = TPLANTILLADAO::GET_PLANTILLA_list(idplnatilla, vconn);
    }
}

int TPROGSERVICES::createPreventa(const TPLANTILLA& plantilla, const TMapString& data, TCON_DB& vconn,
                                  QString& resultado)
{
    // Needs at least one line, since first() on an empty list is invalid. runTemplate makes sure
    // of that; another caller has to check it too.
    const TPLANTILLA_DETBEAN& line = plantilla.ITEMS_PLANTILLA.ITEMS_PLANTILLA.first();
    return TPRODUCTOSERVICE::find_productoEinsertSalam(
        plantilla.PLANTILLABEAN.ID_CLIENTE, TUTILS_DB::SERVER_DATETIME(vconn), line.CB, line, data, vconn, resultado);
}

QString TPROGSERVICES::createVentaFromPreventa(const TFAC_PERIODO_DETBEAN& facdetBean, const TPLANTILLA& plantilla,
                                               const TMapString& data, TCON_DB& vconn, int& FOLIO,
                                               const SaleSave::BeforeCommit& beforeCommit)
{
    // Callers read 0 as failure, so the folio is set again only once the save has returned.
    FOLIO = 0;
    try {
        TMANAGER_LIST::FIND_IN_LIST(data, "IVA", true);
        const QString almacen = TMANAGER_LIST::FIND_IN_LIST(data, "ID_ALMACEN", true);
        const QString login = TMANAGER_LIST::FIND_IN_LIST(data, "LOGIN", true);
        const QString cn = TMANAGER_LIST::FIND_IN_LIST(data, "CN", true);

        db::Query rows;
        ExitFolioPricing::EXEC_VENTA_CON_PRECIO(rows, vconn, 1, facdetBean.FOL_SAL_ALM, kUnsoldLines);
        TListMapString pending = TIBQ_CONV::IBQTOLIST(rows);
        if (pending.isEmpty())
            throw AppError("Error: LA PREVENTA " + QString::number(facdetBean.FOL_SAL_ALM) + " NO TIENE LINEAS");
        SaleLinesBuilder::Options options;
        options.byDetail = true;
        options.descriptionSize = TPARAMS_DAO::GET_PARAM_TO_INT(vconn, "TAM_DESCRIPCION_MATERIA", "TFMATERIA");
        options.quantityFormat = "0.000";
        options.warehouse = almacen;
        // Just the first row becomes a sale line, in keeping with a pre-sale made from one
        // template line.
        QList<TVENTADETAILBEAN> lines = SaleLinesBuilder::fromRows({pending.first()}, options);

        const TPLANTILLABEAN& head = plantilla.PLANTILLABEAN;
        TVENTAGRAL venta;
        venta.vcia = 1;
        venta.vtipo_doc = facdetBean.TD;
        venta.VSERIE = facdetBean.SERIE;
        // The sale is dated with the start of the run, not with the moment it is saved.
        venta.VFEHAMOV = facdetBean.FECHA_INI;
        venta.VCLIENTE = head.ID_CLIENTE;
        venta.VFOL_SAL = facdetBean.FOL_SAL_ALM;
        venta.vorigen = "N";
        venta.VALM_MOV = almacen;
        venta.VUSUARIO = login;
        venta.VPUNTO_VENTA = cn;
        venta.VDESC_TIPO_PAGO = head.TIPOPAGO;
        venta.VFORMA_PAGO = head.FORMA_PAGO;
        // Credit follows from the payment method: "PPD" gives 1 and anything else, blank included,
        // gives 0.
        venta.VID_CRED_O_CONTADO = head.FORMA_PAGO == "PPD" ? 1 : 0;
        venta.VUSOCFDI = head.USOCFDI;
        venta.VTIPO_FAC = 2;
        venta.VIDEXPORTACION = "01";
        venta.VVERSION = TMANAGER_LIST::FIND_IN_LIST(data, "VERSION");
        venta.vporcISR = "0";
        venta.vporcTivaRet = "0";
        // The template's sale takes its cost layers as every other sale does.
        venta.VBAN_EXE_PEPS = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(data, "EJEC_INV_PEPS_EN_VENTAS");
        // Before the folio is taken: what the build would refuse of the document.
        refuseUnstampable(head.ID_PLANTILLA, venta, lines, beforeCommit, vconn);
        // Until here the document has no folio of its own. A check that needs the number cannot be
        // moved above this line.
        venta.vfolio = TUTILS_DB::GET_FOLIO_FAC(facdetBean.ID_SERIE, 1, vconn);
        SaleSave::SAVE_VENTA(1, venta, lines, vconn, beforeCommit);
        FOLIO = venta.vfolio;
        return "OK";
    } catch (const std::exception& e) {
        FOLIO = 0;
        // No rollback is issued in this handler. createVenta does it when it sees folio 0, and a
        // direct caller has to settle the transaction itself.
        return db::toldAndLogged(e, "TPROGSERVICES");
    }
}

QString TPROGSERVICES::createVenta(const TFAC_PERIODOBean& FAC_PERIODObean, const TPLANTILLA& plantilla,
                                   const TMapString& data, TCON_DB& vconn, int& trx)
{
    try {
        QString resultado;
        trx = createPreventa(plantilla, data, vconn, resultado);
        // A pre-sale that fails gives 0 and leaves its reason in resultado, which becomes the
        // message. Past this point trx keeps its number even if the sale fails, so success is told
        // by the returned text and not by trx.
        if (trx == 0)
            throw AppError("Error: Preventa:" + resultado);

        TFAC_PERIODO_DETBEAN run;
        run.ID_PLANTILLA = plantilla.PLANTILLABEAN.ID_PLANTILLA;
        run.ID_PERIODO = FAC_PERIODObean.ID_PERIODO;
        run.FOL_SAL_ALM = trx;
        run.FECHA_INI = TUTILS_DB::SERVER_DATETIME(vconn);
        run.TD = FAC_PERIODObean.TD;
        run.ID_SERIE = FAC_PERIODObean.id_serie;
        run.SERIE = FAC_PERIODObean.SERIE;
        // The record goes in with the exit folio but without the sale's folio or CFDI date, which
        // the callback below fills in.
        TFAC_PERIODO_DETDAO::insertBean(run, vconn);
        tfac_periodoDao::udpateSalalm(run, vconn);

        // The run's record is completed inside the sale's own transaction, so that a sale never
        // stands without it, nor it without the sale.
        int folio = 0;
        const QString saved = createVentaFromPreventa(run, plantilla, data, vconn, folio,
                                                      [&run](const TVENTAGRAL& venta, const auto&, TCON_DB& conn) {
                                                          // run is also the record createVentaFromPreventa is
                                                          // reading through its const reference. These two
                                                          // fields are ones it does not read; changing the
                                                          // series, the type or the exit folio here would
                                                          // alter the sale halfway.
                                                          run.FOLIO = venta.vfolio;
                                                          run.FECHA_CFDI = TUTILS_DB::SERVER_DATETIME(conn);
                                                          tfac_periodoDao::udpateVenta(run, conn);
                                                          TFAC_PERIODO_DETDAO::updateCFDI(run, conn);
                                                      });
        // Success is judged by the folio; the text serves to carry the reason into the message.
        if (folio == 0)
            throw AppError("Error: Venta:" + saved);
        return "OK";
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(&vconn);
        return db::toldAndLogged(e, "TPROGSERVICES");
    }
}

QString TPROGSERVICES::runTemplate(int idPlantilla, const TMapString& data, TCON_DB& vconn)
{
    std::optional<TPLANTILLA> plantilla;
    std::optional<TFAC_PERIODOBean> periodo;
    try {
        getParamsProgramacion(idPlantilla, vconn, plantilla, periodo);
        if (!plantilla)
            throw AppError("Error: NO EXISTE LA PLANTILLA " + QString::number(idPlantilla));
        if (!periodo)
            throw AppError(templateText(idPlantilla) + " NO TIENE PERIODO");
        // Checked before any write, and createPreventa relies on it when it takes the first line.
        const qsizetype lines = plantilla->ITEMS_PLANTILLA.ITEMS_PLANTILLA.size();
        if (lines == 0)
            throw AppError(templateText(idPlantilla) + " NO TIENE LINEAS");
        // Only one line would be sold: a template of more is refused rather than cut short.
        if (lines > 1)
            throw AppError(templateText(idPlantilla) + " TIENE MAS DE UNA LINEA");
    } catch (const std::exception& e) {
        TCON_DB::ROLLBACK(&vconn);
        return db::toldAndLogged(e, "TPROGSERVICES");
    }
    int trx = 0;
    // Outside the try because createVenta rolls back and words its own failures; the exit folio is
    // not passed on to the caller.
    return createVenta(*periodo, *plantilla, data, vconn, trx);
}
