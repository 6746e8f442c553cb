#include "sync/rules/TWEB_PROCCES.h"
#include "core/base/AppHome.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "inventory/data/TTRASPASODAO.h"
#include "inventory/rules/TPED_SUG_BUSINESS.h"
#include "platform/base/AppError.h"
#include "platform/base/Cp1252.h"
#include "platform/base/FileOut.h"
#include "platform/db/DbError.h"
#include "platform/db/LockTimeout.h"
#include "platform/net/NetError.h"
#include "platform/xml/XmlParse.h"
#include "sales/data/SaleHeaderSetters.h"
#include "sales/data/SaleLoader.h"
#include "sync/data/TPROC_WEB_DAO.h"
#include "sync/records/UploadDocuments.h"
#include "sync/records/VentasDocument.h"

namespace {

constexpr int kWsCentral = 1000;
// The sales the central service knows are those of company 1.
constexpr int kCompany = 1;
const QString kSaleMissing = "Error ventag sin datos";

QString missingRowMessage(int process)
{
    return process == proc_ws::kCompras || process == proc_ws::kTraspasosDestino
               ? "Error: SIN CONFIGURACION WS COMPRAS"
               : "Error: SIN CONFIGURACION WS CATALOGOS";
}

bool isUpload(int process)
{
    return process == proc_ws::kExistencias || process == proc_ws::kVentas || process == proc_ws::kTraspasosEnvio;
}

QString linesText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + '\n';
    return text;
}

// An accepted reply's elements and a success line, or what the failure left.
QStringList replyLines(const TRESULT_WS& outcome)
{
    if (outcome.CORRECTO)
        return outcome.result_tresolan + QStringList{"PROCCESS SUCCESS..."};
    QStringList lines;
    if (!outcome.ERROR.isEmpty())
        lines << outcome.ERROR;
    return lines + outcome.LIST_ERRORS.value_or(QStringList{});
}

// The parts of a reply's list "a,b,...|a,b,...|..." that have exactly `fields` fields.
QList<QStringList> listItems(const QString& list, int fields)
{
    QList<QStringList> items;
    for (const QString& part : list.split('|', Qt::SkipEmptyParts))
        if (const QStringList f = part.split(','); f.size() == fields)
            items.append(f);
    return items;
}

constexpr int kFolioAttempts = 5;
// The folios' transactions wait a short while for a sale another workstation holds.
constexpr int kFolioLockTimeoutSeconds = 1;
const QString kFolioBusy = "Error: NO SE GUARDO EL FOLIO WEB DE LAS VENTAS QUE OTRA ESTACION ESTA MODIFICANDO: ";

// Stores one web folio in a transaction of its own. A sale that another workstation is changing
// (a cancellation) makes the update wait; when that one commits first the engine reports a
// conflict, and the next attempt, in a new transaction, sees its committed row. False when the
// sale stayed held through every attempt.
bool storeWebFolio(int tipoDoc, const QString& serie, int folio, int folioWeb, TCON_DB& conn)
{
    for (int attempt = 1;; ++attempt) {
        try {
            SaleHeaderSetters::UPDATE_FOLIOWEB_ON_VENTAS(kCompany, tipoDoc, serie, folio, folioWeb, conn);
            TCON_DB::COMMIT(&conn, false);
            return true;
        } catch (const db::DbError& e) {
            TCON_DB::ROLLBACK(&conn);
            if (!e.isConflict())
                throw;
            if (attempt == kFolioAttempts)
                return false;
        }
    }
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    try {
        fileout::write(path, bytes);
    } catch (const std::exception&) {
        throw AppError("Error: NO SE PUDO ESCRIBIR EL ARCHIVO " + path);
    }
}

}  // namespace

QString sync_trace::path(const QString& name) { return appHomeFolder() + name; }

void sync_trace::write(const QString& name, const QStringList& lines)
{
    writeFile(path(name), cp1252::fromLines(lines));
}

QString sync_trace::shown(const QString& text) { return net::replyExcerpt(text); }

QStringList sync_trace::shown(const QStringList& lines)
{
    const QString whole = lines.join('\n');
    if (whole == net::replyExcerpt(whole))
        return lines;
    return net::replyExcerpt(whole).split('\n');
}

TListMapString TWEB_PROCCES::rowsOf(TCON_DB& VCONN, const QString& xml_table, const QString& root)
{
    pugi::xml_document document;
    const QByteArray bytes = xml_table.toUtf8();
    if (const auto fault = xmlparse::load(document, bytes.constData(), size_t(bytes.size())))
        throw AppError("Error: DOCUMENTO XML NO VALIDO: " + *fault);
    const QString found = QString::fromUtf8(document.document_element().name());
    if (found != root)
        throw AppError("Error: DOCUMENTO XML NO VALIDO: SE ESPERABA LA RAIZ " + root + " Y LLEGO "
                       + (found.isEmpty() ? QStringLiteral("UN DOCUMENTO SIN RAIZ") : found));
    TListMapString rows;
    XML_TO_LISTDICTIONRY(VCONN, document, root, rows);
    return rows;
}

template <typename Call>
TWEB_PROCCES::Client TWEB_PROCCES::logged(TCON_DB& VCONN, int process, const QString& FECHA, Call&& call)
{
    auto client = std::make_unique<TWS_TRESOLAN>(VCONN, kWsCentral);
    std::optional<TPROC_WEB_BEAN> row = TPROC_WEB_DAO::GET_DATA_PROC(process, VCONN);
    if (!row)
        throw AppError(missingRowMessage(process));
    row->ID_PROC = process;
    row->ID_TRANS = TPROC_WEB_DAO::GET_NEW_ID_TRANS(&*row, VCONN);
    row->FECHA_INI_PROC = TUTILS_DB::SERVER_DATETIME(VCONN);
    row->STATUS = proc_ws::kRunning;
    row->FECHA_PARAM = FECHA;
    TPROC_WEB_DAO::COMMIT_WRITE(VCONN, [&] { TPROC_WEB_DAO::MODIFICAR_PROC_INI(*row, VCONN); });

    call(*client);

    TPROC_WEB_BEAN result;
    result.FECHA_FIN_PROC = TUTILS_DB::SERVER_DATETIME(VCONN);
    result.FECHA_INI_PROC = row->FECHA_INI_PROC;
    const TRESULT_WS& outcome = client->RESULTADO;
    if (outcome.CORRECTO) {
        result.STATUS = proc_ws::kSucceeded;
        result.DESCRIPCION_RES = outcome.result_tresolan.value(0);
    } else {
        result.STATUS = proc_ws::kFailed;
        result.DESCRIPCION_RES = net::replyExcerpt(linesText(outcome.LIST_ERRORS.value_or(QStringList{})));
    }
    TPROC_WEB_DAO::COMMIT_WRITE(VCONN, [&] {
        TPROC_WEB_DAO::UPDATE_BEAN_PROC_FIN(result, *row, VCONN);
        if (isUpload(process) && outcome.CORRECTO) {
            // An upload has no data to apply here: its script state is done at once. The date the
            // next run sends from stays as it was; the caller writes it when it has stored the reply.
            TPROC_WEB_BEAN script;
            script.ID_PROC = process;
            script.STATUS = proc_ws::kSucceeded;
            script.DESCRIPCION_RES = "OK SUCCES SIN SCRIPT";
            TPROC_WEB_DAO::MODIFICAR__STATUS_PROC_EXEC_SCRIPT_WITH_ERROR(script, VCONN);
        }
    });
    return client;
}

template <typename Call>
TWEB_PROCCES::Client TWEB_PROCCES::plain(TCON_DB& VCONN, Call&& call)
{
    auto client = std::make_unique<TWS_TRESOLAN>(VCONN, kWsCentral);
    call(*client);
    return client;
}

TWEB_PROCCES::Client TWEB_PROCCES::EXEC_WS_UPDATE_CAT_PRODUCTOS_WITH_LOG(TCON_DB& VCONN, int VCIA,
                                                                         const QString& VPASSCIA, const QString& FECHA,
                                                                         const QString& VID_ALMACEN, int VIDPV,
                                                                         const QString& VPASS)
{
    return logged(VCONN, proc_ws::kCatalogos, FECHA, [&](TWS_TRESOLAN& ws) {
        ws.EXEC_WS_UPDATE_CAT_PRODUCTOS(VCIA, VPASSCIA, FECHA, VID_ALMACEN, VIDPV, VPASS);
    });
}

TWEB_PROCCES::Client TWEB_PROCCES::EXEC_WS_UPDATE_INVENTARIO_WITH_LOG(TCON_DB& VCONN, const QString& dataXml, int VCIA,
                                                                      const QString& PASS_CIA, const QString& FECHA,
                                                                      const QString& VID_ALMACEN, int VIDPV,
                                                                      const QString& VPASS)
{
    return logged(VCONN, proc_ws::kExistencias, FECHA, [&](TWS_TRESOLAN& ws) {
        ws.EXEC_WS_EXIST_PRODUCTOS(dataXml, VCIA, PASS_CIA, FECHA, VID_ALMACEN, VIDPV, VPASS);
    });
}

TWEB_PROCCES::Client TWEB_PROCCES::EXEC_WS_INS_VENTAS_WITH_LOG(TCON_DB& VCONN, const QString& dataXml, int VCIA,
                                                               const QString& PASS_CIA, const QString& FECHA,
                                                               const QString& VID_ALMACEN, int VIDPV,
                                                               const QString& VPASS)
{
    return logged(VCONN, proc_ws::kVentas, FECHA, [&](TWS_TRESOLAN& ws) {
        ws.EXEC_WS_INSERT_VENTA(VCIA, VIDPV, PASS_CIA, VPASS, dataXml, VID_ALMACEN);
    });
}

TWEB_PROCCES::Client TWEB_PROCCES::EXEC_WS_UPDATE_COMPRAS_WITH_LOG(TCON_DB& VCONN, int VCIA, const QString& VPASSCIA,
                                                                   const QString& FECHA, const QString& VID_ALMACEN,
                                                                   int VIDPV, const QString& VPASS, int TRX_LAST)
{
    return logged(VCONN, proc_ws::kCompras, FECHA, [&](TWS_TRESOLAN& ws) {
        ws.EXEC_WS_UPDATE_COMPRAS(VCIA, VPASSCIA, FECHA, VID_ALMACEN, VIDPV, VPASS, TRX_LAST);
    });
}

TWEB_PROCCES::Client TWEB_PROCCES::EXEC_WS_INS_TRASPASO_WITH_LOG(TCON_DB& VCONN, const QString& dataXml, int VCIA,
                                                                 const QString& PASS_CIA, const QString& FECHA,
                                                                 const QString& VID_ALMACEN, int VIDPV,
                                                                 const QString& VPASS)
{
    return logged(VCONN, proc_ws::kTraspasosEnvio, FECHA, [&](TWS_TRESOLAN& ws) {
        ws.EXEC_WS_INSERT_TRASPASO(VCIA, VIDPV, PASS_CIA, VPASS, dataXml, VID_ALMACEN);
    });
}

TWEB_PROCCES::Client TWEB_PROCCES::EXEC_WS_GET_TRASPASO_DETS_WITH_LOG(TCON_DB& VCONN, int VCIA, const QString& VPASSCIA,
                                                                      const QString& FECHA, const QString& VID_ALMACEN,
                                                                      int VIDPV, const QString& VPASS, int TRX_LAST)
{
    return logged(VCONN, proc_ws::kTraspasosDestino, FECHA, [&](TWS_TRESOLAN& ws) {
        ws.EXEC_WS_GET_TRASPASO_DEST(VCIA, VPASSCIA, FECHA, VID_ALMACEN, VIDPV, VPASS, TRX_LAST);
    });
}

TWEB_PROCCES::Client TWEB_PROCCES::EXEC_WS_VERIFY_TRASPASO(TCON_DB& VCONN, int ciaweb, int idPV, int idStatusTras,
                                                           int folioTraspasoAlm, const QString& ciaPass,
                                                           const QString& pvPass, const QString& fecha_exec_ws,
                                                           const QString& VID_ALMACEN, const QString& vobservaciones)
{
    return plain(VCONN, [&](TWS_TRESOLAN& ws) {
        ws.EXEC_WS_VERIFICAR_TRASPASO(ciaweb, idPV, idStatusTras, folioTraspasoAlm, ciaPass, pvPass, fecha_exec_ws,
                                      VID_ALMACEN, vobservaciones);
    });
}

TWEB_PROCCES::Client TWEB_PROCCES::EXEC_WS_INVENTARIOS(TCON_DB& VCONN, int VCIA, const QString& VPASSCIA,
                                                       const QString& FECHA, const QString& VID_ALMACEN)
{
    return plain(VCONN, [&](TWS_TRESOLAN& ws) { ws.EXEC_WS_OBTENER_INVENTARIOS(VCIA, VPASSCIA, FECHA, VID_ALMACEN); });
}

TWEB_PROCCES::Client TWEB_PROCCES::EXEC_WS_SYS(int CIA, int PV, const QString& VID_ALMACEN, const QString& VPASSCIA,
                                               const QString& VFECHA, const QString& VPASSPV, TCON_DB& VCONN)
{
    return plain(VCONN,
                 [&](TWS_TRESOLAN& ws) { ws.EXEC_WS_PROCESSES_SYS(CIA, VPASSCIA, VFECHA, VID_ALMACEN, PV, VPASSPV); });
}

QStringList TWEB_PROCCES::EXEC_INSERTER_PRECOMPRA(int ciaweb, int PV, const QString& ciaPass, const QString& pvPass,
                                                  const QString& dataJson, const QString& VID_ALMACEN, TCON_DB& VCONN)
{
    const Client client = plain(VCONN, [&](TWS_TRESOLAN& ws) {
        ws.EXEC_WS_INSERT_PRECOMPRA(ciaweb, PV, ciaPass, pvPass, dataJson, VID_ALMACEN);
    });
    if (!client->RESULTADO.CORRECTO)
        return client->RESULTADO.LIST_ERRORS.value_or(QStringList{});
    const QStringList reply = client->RESULTADO.result_tresolan;
    sync_trace::write("LOG_INSPRECOM_XML.XML", reply);
    return reply;
}

QList<WebSaleKey> TWEB_PROCCES::GET_VENTAS_TO_SEND_CURRENTLY(TCON_DB& vconn, const QDateTime& VFECHA,
                                                             const QString& VID_ALMACEN)
{
    const TListMapString rows =
        TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(vconn, "SEND_ONLY_VENTAS_CANCELADAS", "WS")
            ? SaleHeaderSetters::GET_VENTAS_CANCELADAS(kCompany, VID_ALMACEN, vconn)
            : SaleHeaderSetters::GET_CURRENTLY_CHANGES_VENTA(kCompany, VID_ALMACEN, VFECHA, vconn);
    QList<WebSaleKey> ventas;
    ventas.reserve(rows.size());
    for (const TMapString& row : rows)
        ventas.append({row.value("FOLIO").toInt(), row.value("SERIE"), row.value("TIPO_DOC").toInt()});
    return ventas;
}

TWEB_PROCCES::VentasXml TWEB_PROCCES::GET_VENTA_TO_XML(const QList<WebSaleKey>& ventas, const QString& VID_ALMACEN,
                                                       TCON_DB& VCONN)
{
    VentasDocument document(VID_ALMACEN,
                            TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(VCONN, "PV_WSVR").value_or(TMapString{}));
    VentasXml result;
    for (const WebSaleKey& key : ventas) {
        try {
            document.add(SaleLoader::LOAD_VENTA(key.serie, key.folio, key.tipoDoc, kCompany, VCONN));
        } catch (const AppError& e) {
            if (e.message() != kSaleMissing)
                throw;
            result.missing.append(key);
        }
    }
    if (document.count() == 0)
        return result;
    const QByteArray text = document.text();
    writeFile(sync_trace::path("VENTA.XML"), text);
    result.text = QString::fromUtf8(text);
    return result;
}

QStringList TWEB_PROCCES::LOAD_PROCESS_INSERT_VENTA(const QList<WebSaleKey>& VENTAS, int CIA, int PV,
                                                    const QString& VID_ALMACEN, const QString& VPASSCIA,
                                                    const QString& VPVPASS, const QString& VFECHA, TCON_DB& VCONN)
{
    const VentasXml xml = VENTAS.isEmpty() ? VentasXml{} : GET_VENTA_TO_XML(VENTAS, VID_ALMACEN, VCONN);
    QStringList lines{xml.text};
    sync_trace::write("xmltest.xml", lines);
    if (xml.text.isEmpty()) {
        lines << "consulta vacia";
    } else {
        // With the date of a selection the run is logged in its process row; a single sale goes
        // directly.
        const Client client =
            VFECHA.isEmpty()
                ? plain(VCONN,
                        [&](TWS_TRESOLAN& ws) {
                            ws.EXEC_WS_INSERT_VENTA(CIA, PV, VPASSCIA, VPVPASS, xml.text, VID_ALMACEN);
                        })
                : EXEC_WS_INS_VENTAS_WITH_LOG(VCONN, xml.text, CIA, VPASSCIA, VFECHA, VID_ALMACEN, PV, VPVPASS);
        lines = replyLines(client->RESULTADO);
    }
    for (const WebSaleKey& key : xml.missing)
        lines << kSaleMissing + ": " + QString::number(key.tipoDoc) + "," + key.serie + ","
                     + QString::number(key.folio);
    return lines;
}

void TWEB_PROCCES::UPDATE_LOG_INS_VENTA_WEB(const QString& LOG, TCON_DB& VCONN)
{
    // What the caller did on the connection so far is not undone with a folio that meets a conflict.
    TCON_DB::COMMIT(&VCONN, false);
    const db::LockTimeout timeout(*VCONN.DBT_, kFolioLockTimeoutSeconds);
    QStringList busy;
    for (QString part : LOG.split('|', Qt::SkipEmptyParts)) {
        if (part.size() >= 2 && part.startsWith('"') && part.endsWith('"'))
            part = part.mid(1, part.size() - 2);
        const QStringList fields = part.split(',');
        if (part.isEmpty() || fields.size() != 4)
            continue;
        const int tipoDoc = sysfmt::toIntOrRaise(fields[0]);
        const int folio = sysfmt::toIntOrRaise(fields[2]);
        const int folioWeb = sysfmt::toIntOrRaise(fields[3]);
        if (!storeWebFolio(tipoDoc, fields[1], folio, folioWeb, VCONN))
            busy << part;
    }
    if (!busy.isEmpty())
        throw AppError(kFolioBusy + busy.join(" | "));
}

TListMapString TWEB_PROCCES::get_Existencias_currently(const QString& vid_almacen, const QDateTime& vfecha,
                                                       TCON_DB& vconn)
{
    return TINVENTARIO_DAO::GET_CURRENTLY_CHANGES_INVEN(TINVENTARIO_DAO::GET_IDS_ALMACENES(vid_almacen, vconn),
                                                        vfecha.date(), vconn);
}

QString TWEB_PROCCES::GET_EXISTENCIAS_TO_XML(int, const TListMapString& LIST_DATA)
{
    return LIST_DATA.isEmpty() ? QString() : QString::fromUtf8(existenciasXml(LIST_DATA));
}

QStringList TWEB_PROCCES::LOAD_PROCESS_SEND_CURRETLY_INVENTARIO(TCON_DB& vconn, int VCIA, const QString& VPASSCIA,
                                                                const QDateTime& VFECHA, const QString& VID_ALMACEN,
                                                                int VIDPV, const QString& VPASS)
{
    QStringList lines;
    try {
        const TListMapString rows = get_Existencias_currently(VID_ALMACEN, VFECHA, vconn);
        if (rows.isEmpty())
            return {"SIN DATOS A ENVIAR ..."};
        const QString xml = GET_EXISTENCIAS_TO_XML(VCIA, rows);
        writeFile(sync_trace::path("INVCURRENTLY.xml"), xml.toUtf8());
        const Client client = EXEC_WS_UPDATE_INVENTARIO_WITH_LOG(
            vconn, xml, VCIA, VPASSCIA, sysfmt::fromDateTime(VFECHA), VID_ALMACEN, VIDPV, VPASS);
        const TRESULT_WS& outcome = client->RESULTADO;
        if (outcome.CORRECTO) {
            lines << outcome.result_tresolan;
            TINVENTARIO_DAO::UPDATE_BANDERA_MODIFY(rows, vconn);
            lines << "PROCCESS SUCCESS...";
        } else {
            lines << outcome.LIST_ERRORS.value_or(QStringList{}) << outcome.ERROR;
        }
    } catch (const std::exception& e) {
        lines << "Error: On Load process INVENTARIO ..."
              << "Msg:" + errorText(e);
    }
    return lines;
}

TListMapString TWEB_PROCCES::GET_TRASPASOS_TO_SEND_CURRENTLY(TCON_DB& vconn, const QDateTime&, const QString&)
{
    TListMapString items;
    for (const TMapString& row : TTRASPASODAO::GET_HEAD_TRASPASO_FROM_NULL_FOLIOWEB(vconn).value_or(TListMapString{}))
        items.append({{"folio_mov", TMANAGER_LIST::FIND_IN_LIST(row, "FOLIO", true)},
                      {"fecha_mov", TMANAGER_LIST::FIND_IN_LIST(row, "FECHA", true)},
                      {"id_alm", TMANAGER_LIST::FIND_IN_LIST(row, "CAM_OR", true)},
                      {"id_alm_dest", TMANAGER_LIST::FIND_IN_LIST(row, "CAM_DEST", true)}});
    return items;
}

TWEB_PROCCES::TraspasosXml TWEB_PROCCES::GET_TRASPASO_TO_XML(const TListMapString& TRASPASOS, TCON_DB& VCONN)
{
    TraspasosDocument document;
    TraspasosXml result;
    for (const TMapString& item : TRASPASOS) {
        const QString folio = TMANAGER_LIST::FIND_IN_LIST(item, "folio_mov", true);
        const TListMapString lines =
            TTRASPASODAO::GET_DETAIL_TRASPASO_TO_LIST(sysfmt::toIntOrRaise(folio.trimmed()), VCONN);
        if (lines.isEmpty())
            continue;
        try {
            document.add(item, lines);
        } catch (const AppError& e) {
            result.errors << "Error traspaso no enviado: " + folio + " |" + e.message();
        }
    }
    if (document.count() == 0)
        return result;
    const QByteArray text = document.text();
    writeFile(sync_trace::path("TRAS.XML"), text);
    result.text = QString::fromUtf8(text);
    return result;
}

QStringList TWEB_PROCCES::LOAD_PROCESS_INSERT_TRASPASO(const TListMapString& TRASPASO, int CIA, int PV,
                                                       const QString& VID_ALMACEN, const QString& VPASSCIA,
                                                       const QString& VFECHA, const QString& VPASSPV, TCON_DB& VCONN)
{
    const TraspasosXml xml = TRASPASO.isEmpty() ? TraspasosXml{} : GET_TRASPASO_TO_XML(TRASPASO, VCONN);
    QStringList lines{xml.text};
    sync_trace::write("xmltest.xml", lines);
    if (xml.text.isEmpty()) {
        lines << "SIN TRASPASO A ENVIAR ...";
    } else {
        const Client client =
            EXEC_WS_INS_TRASPASO_WITH_LOG(VCONN, xml.text, CIA, VPASSCIA, VFECHA, VID_ALMACEN, PV, VPASSPV);
        lines = replyLines(client->RESULTADO);
    }
    return lines + xml.errors;
}

void TWEB_PROCCES::UPDATE_LOG_INS_TRAS_WEB(const QString& LOG, TCON_DB& VCONN)
{
    for (const QStringList& item : listItems(LOG, 2)) {
        const int folio = sysfmt::toIntOrRaise(item[0]);
        const int folioWeb = sysfmt::toIntOrRaise(item[1]);
        TTRASPASODAO::UPDATE_FOLIOWEB_ON_TRASPASOS(folio, folioWeb, VCONN);
        VCONN.commitRetaining();
    }
}

QStringList TWEB_PROCCES::LOAD_PROCESS_VERIFY_TRASPASO(int ciaweb, int idPV, int idStatusTras, int folioTraspasoAlm,
                                                       const QString& ciaPass, const QString& pvPass,
                                                       const QString& fecha_exec_ws, const QString& VID_ALMACEN,
                                                       const QString& vobservaciones, TCON_DB& VCONN)
{
    const Client client = EXEC_WS_VERIFY_TRASPASO(VCONN, ciaweb, idPV, idStatusTras, folioTraspasoAlm, ciaPass, pvPass,
                                                  fecha_exec_ws, VID_ALMACEN, vobservaciones);
    return replyLines(client->RESULTADO);
}

TRESULT_WS TWEB_PROCCES::LOAD_PROCESS_VERIFY(int VCIA, const QString& PASS_CIA, const QString& VID_ALMACEN, int VIDPV,
                                             const QString& VPASSPV, const QString& TRX_WS_LIST, int ID_USER,
                                             TCON_DB& VCONN)
{
    if (TRX_WS_LIST.isEmpty())
        return {};
    try {
        const Client client = plain(VCONN, [&](TWS_TRESOLAN& ws) {
            ws.EXEC_WS_UPDATE_STATUS_PROC_WS(VCIA, PASS_CIA, VID_ALMACEN, VIDPV, VPASSPV, TRX_WS_LIST, 9,
                                             "UPDATESTATUSFISCOCOMPRA", "OK EXEC COMPRA ENTREGADA", 10, ID_USER);
        });
        return client->RESULTADO;
    } catch (const std::exception& e) {
        TRESULT_WS failed;
        failed.ERROR = errorText(e);
        return failed;
    }
}

void TWEB_PROCCES::UPDATE_LOG_INS_PRECOMPRA_WEB(const QString& LOG, TCON_DB& VCONN)
{
    for (const QStringList& item : listItems(LOG, 3)) {
        const int pedido = sysfmt::toIntOrRaise(item[0]);
        const int pedidoWeb = sysfmt::toIntOrRaise(item[1]);
        const int status = sysfmt::toIntOrRaise(item[2]);
        TPED_SUG_BUSINESS::updateStatusPs(pedido, status, VCONN);
        TPED_SUG_BUSINESS::updatefolioWeb_PS(pedido, pedidoWeb, VCONN);
        TPED_SUG_BUSINESS::updateStatusPSWeb(pedidoWeb, 0, VCONN);
        VCONN.commitRetaining();
    }
}
