/*
 * Runs a physical stock count: lines are captured in MOV_DIRECTOS under one transaction number,
 * then posted as entries and exits of stock. continuar comes first, since it sets the warehouse,
 * trans_ and editable_ that the other methods rely on. Capture works on conn_ through kept_.run,
 * whose calls may nest, and stays in its transaction until partialSave, process or the destructor
 * commits. process posts on separate connections, one commit per line, and locks the capture.
 * Packing lists loaded meanwhile wait in romaneos_ until a save marks them.
 */
#include "inventory/rules/StockCount.h"
#include "core/base/Rounding.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TprodDao.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/data/TROMANEODAO.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"

namespace {

constexpr int STATUS_CAPTURADO = 0;
constexpr int STATUS_ERROR = 4;
constexpr int STATUS_PROCESADO = 5;
constexpr int ROMANEO_INVENTARIADO = 15;

// Trims before converting and narrows the result to int.
int wholeNumber(const QString& text) { return int(TCONVERS_::STRTOINT_(text.trimmed())); }

// The count rule on a product record whose EXIS and EXISTENCIA_FISICA are set.
TMATERIA counted(TMATERIA product, double exis, double fisico)
{
    product.SET_EXISTENCIA_EN_SISTEMA(exis);
    product.EXISTENCIA_FISICA = fisico;
    // Works out the movement from the two figures: callers read CANTIDAD and TIPO_MOV from the
    // record afterwards. The record comes by value, so the caller's own is untouched.
    TMATERIA::GET_CANTIDAD_A_INSERTAR(product);
    return product;
}

// A captured line copied out of the query, so that posting does not depend on an open cursor.
struct PostLine {
    int ctrl = 0;
    QString producto;
    qint16 unidad = 0;
    double cantidad = 0;
    double factor = 0;
    QString cb;
    int tipoMov = 0;
    QString observ;
};

}  // namespace

StockCount::StockCount(Run run)
        : run_(std::move(run)), conn_(std::make_unique<TCON_DB>(run_.database, run_.line1, run_.line2)),
          kept_(*conn_, [this] { romaneos_.clear(); })  // their lines went with the transaction
{
    // The transaction opened here holds the capture from the first line on.
    kept_.begin();
}

StockCount::~StockCount()
{
    // Nothing may leave a destructor, hence the catch of everything. After a loss the rollback
    // comes first, so the commit that follows has no partial count to save.
    try {
        if (kept_.lost())
            TCON_DB::ROLLBACK(conn_.get());  // what is left would be a count in part
        TCON_DB::COMMIT(conn_.get(), true);
    } catch (...) {
        // A connection already lost has nothing left to commit.
    }
}

void StockCount::requireEditable() const
{
    // For operations that must stop with a message; editLine and deleteLine test the flag
    // themselves and answer false.
    if (!editable_)
        throw AppError("LA CAPTURA NO SE PUEDE MODIFICAR");
}

void StockCount::continuar(const QString& almacen, bool byTrans, const QString& transText, const QString& folioText)
{
    kept_.run([&] {
        almacen_ = almacen.trimmed();
        // Stays false until the status check below has passed, so a lookup that raises leaves the
        // capture locked.
        editable_ = false;
        if (byTrans) {
            if (transText.trimmed().isEmpty())
                throw AppError("Error Message lA TRANSACCION NO PUEDE ESTAR VACIA ");
            trans_ = wholeNumber(transText);
            const auto first = TMOV_DIRECTOS::GET_FIRST_ROW_FROM_MOV_DIR_BY_FOLIO(trans_, *conn_);
            // A transaction without any movement row gives folio 0.
            folio_ = first ? first->value("ID_MOV").toInt() : 0;
        } else if (!folioText.trimmed().isEmpty()) {
            db::Query q;
            TMOV_DIRECTOS::GET_DATA_FROM_mov_directos(false, -1, almacen_, TMOV_DIRECTOS::BUSQ_X_FOLIO,
                                                      wholeNumber(folioText), "", q, *conn_);
            if (q.eof())
                throw AppError("Error Message NO EXISTE ESTE FOLIO REGISTRADO" + folioText.trimmed());
            folio_ = wholeNumber(folioText);
            // The folio only serves to find the capture; from here on its lines are reached by
            // transaction number.
            trans_ = q.field("ID_TRANS").asInt();
        } else {
            // A new capture takes a transaction number at once but only previews the folio: if the
            // last one is 41, 42 is shown.
            folio_ = TUTILS_DB::GET_FOLIO("Q", 0, *conn_) + 1;
            trans_ = TUTILS_DB::GET_FOLIO("J", 1, *conn_);
        }
        db::Query q;
        conn_->SET_PROPERTIES(q);
        // One line in this warehouse with a status other than captured, processed or in error,
        // locks the whole capture. A new transaction has no lines, counts 0 and is editable.
        q.setSQL("SELECT COUNT(*) FROM MOV_DIRECTOS WHERE ID_TRANS=:VTRX AND ALM=:VALM AND STATUS_TRANS<>:VSTAT");
        q.bind("VTRX", trans_).bind("VALM", almacen_).bind("VSTAT", STATUS_CAPTURADO);
        q.open();
        editable_ = q.field(0).asInt() == 0;
        if (editable_)
            folio_ = TUTILS_DB::GET_FOLIO("Q", 0, *conn_) + 1;  // shown only: processing takes its own
    });
}

void StockCount::lines(db::Query& q, bool onlyDif, const QString& orderBy)
{
    kept_.run([&] {
        // The warehouse is empty until continuar has set it. The caller owns q and reads the rows
        // from it afterwards.
        if (almacen_.isEmpty())
            throw AppError("Error MessageNO SE ELIGIO ALMACEN");
        TMOV_DIRECTOS::GET_DATA_FROM_mov_directos(onlyDif, -1, almacen_, TMOV_DIRECTOS::BUSQ_X_TRANS, trans_, orderBy,
                                                  q, *conn_);
    });
}

TTOT_MOV StockCount::totals()
{
    return kept_.run([&] {
        return TMOV_DIRECTOS::GET_TOTALES_FROM_mov_directos(-1, almacen_, TMOV_DIRECTOS::BUSQ_X_TRANS, trans_, *conn_);
    });
}

StockCount::Added StockCount::add(TMATERIA product, double fisico)
{
    // A barcode can be captured once per transaction. The refusal carries the CTRL of the existing
    // line, so the caller can point to it.
    if (const auto line = TMOV_DIRECTOS::GET_PRODUCTO_BY_TRX_Y_CB(trans_, product.COD_BAR, *conn_))
        return {"PRODUCTO YA EXISTE EN CAPTURA:" + product.COD_BAR.trimmed(), line->value("CTRL").toInt()};
    double unidades = 0;
    const QStringList& params = conn_->DB_->params;
    const double stock =
        TEXISTENCIAS::GET_EXISTENCIAS(product.CVE_ALM, product.MATERIAL.trimmed(), conn_->DB_->databaseName,
                                      params.value(0), params.value(1), unidades);
    product.CAJAS = qint16(unidades);
    // Stock is divided by the conversion factor to compare it in the unit being counted: 120 with
    // factor 12 becomes 10. A factor of 0 or less leaves the stock as it is and avoids the
    // division by zero.
    product = counted(product, product.FAC_CONV > 0 ? stock / product.FAC_CONV : stock, fisico);
    TMOV_DIRECTOS::INSERT_DATOS_MOV_DIRECTOS(trans_, run_.userId, TUTILS_DB::SERVER_DATETIME(*conn_), product, *conn_);
    return {};
}

StockCount::Added StockCount::addProducts(const QList<TMATERIA>& products, const QString& fisico)
{
    return kept_.run([&] {
        requireEditable();
        // One quantity applies to each product in the list.
        const double quantity = TCONVERS_::STRTOFLOAT_(fisico.trimmed());
        Added last;
        for (const TMATERIA& product : products) {
            if (product.MATERIAL.trimmed().isEmpty())
                continue;
            // A refused product does not stop the others, and only the last refusal is returned.
            // An empty message means that none was refused.
            const Added added = add(product, quantity);
            if (!added.message.isEmpty())
                last = added;
        }
        return last;
    });
}

StockCount::Added StockCount::addScan(const QString& barcode, const QString& fisico)
{
    return kept_.run([&] {
        TprodDao dao;
        dao.PRODUCTO.COD_BAR = barcode.trimmed();
        dao.PRODUCTO.CIA = run_.cia;
        dao.PRODUCTO.IVA = run_.iva;
        dao.ALMACEN = almacen_;
        const TMATERIA product =
            dao.GET_PROD_BY_CB_RETURN_MATERIA(*conn_, "", -1, run_.showExist, false, TprodDao::CB_EXACTO);
        // An unknown barcode is reported with CTRL 0, as there is no line to point to.
        if (product.MATERIAL.trimmed().isEmpty())
            return Added{"CODIGOS SIN PRODUCTO: " + barcode.trimmed(), 0};
        // Goes through addProducts for its editable and duplicate checks; the run calls simply
        // nest.
        return addProducts({product}, fisico);
    });
}

QString StockCount::loadPackingLists(const QString& ids)
{
    return kept_.run([&] {
        requireEditable();
        // The parsed result is not used. If parsing raises, romaneos_ is still as it was.
        TROMANEODAO::PARSE_TRX_LIST(ids);
        // The ids gather as one comma-separated text, "12,15" and then "18" giving "12,15,18". The
        // lists themselves are not marked until the capture is saved or processed.
        romaneos_ = romaneos_.isEmpty() ? ids : romaneos_ + "," + ids;
        const TMOV_DIRECTOS::Romaneos loaded =
            TMOV_DIRECTOS::LOAD_DATA_FROM_IDS_ROMANEO(TMOV_DIRECTOS::AGRUPA_X_PRODUCTO, almacen_, ids, *conn_);
        TMOV_DIRECTOS::procesarRomaneos(run_.userId, trans_, loaded.productos, *conn_);
        // Codes without a product do not undo the load; they come back as a message beside the
        // lines that were added.
        return loaded.sinProducto.isEmpty() ? QString() : "CODIGOS SIN PRODUCTO: " + loaded.sinProducto.join(", ");
    });
}

QStringList StockCount::loadTemporal(const QDate& date)
{
    return kept_.run([&] {
        requireEditable();
        db::Query rows;
        conn_->SET_PROPERTIES(rows);
        rows.setSQL("SELECT * FROM TEMPORAL ORDER BY PRODUCTO");
        rows.open();
        TprodDao dao;
        // This load works with company 1, here and in the stock query below, not with run_.cia.
        dao.PRODUCTO.CIA = 1;
        dao.ALMACEN = almacen_;
        QStringList unknown;
        for (; !rows.eof(); rows.next()) {
            const QString key = rows.field("PRODUCTO").asString().trimmed();
            dao.PRODUCTO.MATERIAL = key;
            db::Query found;
            conn_->SET_PROPERTIES(found);
            // Goes from the product key to a barcode, because the full product record is then
            // fetched by exact barcode.
            dao.GET_QRY_FIND_PRODUCTO_AND_FCONV_1(found, true, false, -1, TprodDao::CLAVE_FACTOR_1, "", false);
            if (found.eof()) {
                // Unknown keys are collected for the caller and the load goes on.
                unknown << key;
                continue;
            }
            dao.PRODUCTO.COD_BAR = found.field("CB").asString().trimmed();
            TMATERIA product = dao.GET_PROD_BY_CB_RETURN_MATERIA(*conn_, "", -1, false, false, TprodDao::CB_EXACTO);
            product.CVE_ALM = almacen_;
            // The system figure is the stock for the given date, not the current one, so a count
            // keyed in later is compared with its own day. It is used without dividing by a
            // factor, unlike in add.
            const double stock =
                TEXISTENCIAS::GET_EXISTENCIAS_PARCIAL(1, almacen_, product.MATERIAL.trimmed(), date, *conn_);
            product = counted(product, stock, rows.field("CANTIDAD").asDouble());
            TMOV_DIRECTOS::INSERT_DATOS_MOV_DIRECTOS(trans_, run_.userId, TUTILS_DB::SERVER_DATETIME(*conn_), product,
                                                     *conn_);
        }
        return unknown;
    });
}

void StockCount::markPackingLists(TCON_DB& conn)
{
    if (romaneos_.isEmpty())
        return;
    // Uses the caller's connection and leaves the commit to it, so the mark is saved along with
    // the caller's own work.
    TROMANEODAO().ROMANEO_UPDATE_STATUS_SOME_TRX(romaneos_, ROMANEO_INVENTARIADO, conn);
    // Emptied so that a later save does not mark the same lists again.
    romaneos_.clear();
}

void StockCount::partialSave()
{
    kept_.run([&] {
        // Marked before the commit, so the lists and the lines loaded from them are saved
        // together.
        markPackingLists(*conn_);
        TCON_DB::COMMIT(conn_.get(), false);
    });
}

bool StockCount::editLine(const Line& line)
{
    return kept_.run([&] {
        if (!editable_)
            return false;
        TMATERIA product;
        // A blank product is enough, since only the quantity and movement type are taken from it.
        // The system figure is first rounded to 3 decimals, 10.12345 to 10.123, so tiny remainders
        // do not show up as differences.
        product = counted(product, roundBankers(line.exisSys, 3), line.fisico);
        db::Query q;
        conn_->SET_PROPERTIES(q);
        q.setSQL(QStringList{"update MOV_DIRECTOS", "set", "  CANTIDAD = :CANTIDAD,", "  OBSERV = :OBSERV,",
                             "  TIPO_MOV = :TIPO_MOV,", "  CANTIDAD_FISICA =:CANTIDAD_FISICA,",
                             "  PRECIO_COMPRA  =:PRECIO_COMPRA,", "  UNIDADES_FISICA =:UNIDADES_FISICA", "where",
                             "  CTRL = :OLD_CTRL and", "  ID_TRANS = :OLD_ID_TRANS"}
                     .join("\n"));
        // The transaction number is part of the key, so a CTRL from another capture changes
        // nothing. The remark is cut to 40 characters.
        q.bind("CANTIDAD", product.CANTIDAD)
            .bind("OBSERV", line.observ.left(40))
            .bind("TIPO_MOV", int(product.TIPO_MOV))
            .bind("CANTIDAD_FISICA", line.fisico)
            .bind("PRECIO_COMPRA", line.precioCompra)
            .bind("UNIDADES_FISICA", line.unidadesFisica)
            .bind("OLD_CTRL", line.ctrl)
            .bind("OLD_ID_TRANS", trans_);
        q.exec();
        return true;
    });
}

bool StockCount::deleteLine(int ctrl)
{
    return kept_.run([&] {
        if (!editable_)
            return false;
        db::Query q;
        conn_->SET_PROPERTIES(q);
        q.setSQL(
            QStringList{"delete from MOV_DIRECTOS", "where", "  CTRL = :OLD_CTRL and", "  ID_TRANS = :OLD_ID_TRANS"}
                .join("\n"));
        q.bind("OLD_CTRL", ctrl).bind("OLD_ID_TRANS", trans_);
        q.exec();
        // True means the capture was editable and the statement ran, not that a line with this
        // CTRL existed.
        return true;
    });
}

QStringList StockCount::process(const QString& orderBy)
{
    return kept_.run([&] {
        if (almacen_.isEmpty())
            throw AppError("Error MessageAlmacen vacio");
        requireEditable();
        TCON_DB::COMMIT(conn_.get(), false);  // the capture is saved before anything moves

        // The lines are read into memory in the order asked for and the query ends with the block,
        // before any status changes in the table it reads.
        QList<PostLine> toPost;
        {
            db::Query q;
            lines(q, false, orderBy);
            for (; !q.eof(); q.next())
                toPost << PostLine{q.field("CTRL").asInt(),           q.field("PRODUCTO").asString().trimmed(),
                                   qint16(q.field("UNIDAD").asInt()), q.field("CANTIDAD").asDouble(),
                                   q.field("FACTOR_CONV").asDouble(), q.field("CB").asString().trimmed(),
                                   q.field("TIPO_MOV").asInt(),       q.field("OBSERV").asString().trimmed().left(40)};
        }
        // Locked before the first line moves, so neither an error halfway nor an empty count
        // leaves the capture open. continuar must run again to set the flag anew.
        editable_ = false;
        if (toPost.isEmpty())
            return QStringList{MSG_GUARDADO};
        // One folio for the whole count, taken before its first line: two counts processed at the
        // same time never share one.
        folio_ = TUTILS_DB::GET_FOLIO("Q", 1, *conn_);
        TCON_DB::COMMIT(conn_.get(), false);

        QStringList messages;
        // Movements commit on post line by line, while peps applies the layers on its own
        // connection; conn_ keeps only the capture.
        TCON_DB post(run_.database, run_.line1, run_.line2);
        TINV_PEPS peps(run_.database, run_.line1, run_.line2);
        TMOV_DIRECTOS mov;
        // One server time is shared by all lines, so the whole count carries the same date.
        const QDateTime fecha = TUTILS_DB::SERVER_DATETIME(post);
        for (const PostLine& line : toPost) {
            // Fresh for each line, so a record covers just that line's layer.
            TLIST_INV_PEPS layers;
            qint64 lote = 0;
            try {
                // Type 0 posts an entry and 1 an exit; another value raises here, before the line
                // has written anything.
                if (line.tipoMov != 0 && line.tipoMov != 1)
                    throw AppError("Error MessageERROR EN TIPO DE MOVIMINETO");
                const int code = line.tipoMov == 0 ? MovCode::ENTRADA_DIRECTA : MovCode::SALIDA_DIRECTA;
                // Receives only the key of the stock row and no quantity; the quantity goes in
                // with INS_ALMACEN below.
                db::StoredProc stockRow = post.storedProc("INS_UP_EXISTENCIAS");
                stockRow.bind("CIA", run_.cia).bind("ALMACEN", almacen_).bind("MATERIAL", line.producto);
                stockRow.execProc();

                mov.VALMACEN = almacen_;
                mov.VCIA = qint16(run_.cia);
                mov.VMAT = line.producto;
                mov.VFECHA = fecha;
                mov.VSTATUS = qint16(code);
                mov.VCANTIDAD = line.cantidad;
                mov.VFAC_CONV = line.factor;
                mov.VORDEN = 0;
                mov.VOBSERV = line.observ;
                mov.VVALE = QString::number(folio_);
                mov.VCAM_OR = mov.VCAM_DEST = "0";
                mov.VUNI = 0;
                mov.VALM_MOV = run_.almacenDefault;
                mov.VP_COMPRA = 0;
                mov.VPROVEEDOR = "INI";
                mov.VCVE_UNIDAD = line.unidad;
                mov.VCTRL = qint16(line.ctrl);
                mov.INS_ALMACEN(post.DB_.get(), post.DBT_.get());
                // In the same transaction as the movement, so a line cannot be posted and still
                // look captured.
                TMOV_DIRECTOS::update_status_mov_directos(trans_, line.ctrl, STATUS_PROCESADO, folio_, post);

                TOBJ_INV_PEPS row;
                row.FECHA = fecha;
                row.VCIA = run_.cia;
                row.PK_MATERIAL = line.producto;
                row.P_COMPRA = 0;
                row.UNIDAD = line.unidad;
                row.C_CAN = line.cantidad;
                row.FAC_CONV = line.factor;
                row.CB = line.cb;
                row.USUARIO = run_.userId;
                row.PK_ALMACEN = row.PK_ALM_MOV = almacen_;
                row.PK_VALE = QString::number(folio_);
                row.C_VCO = row.C_VCD = "0";
                row.C_TIPO_MOV = code;
                row.VCTRL_IN = line.ctrl;
                layers << row;
                // The pending layer is recorded before the commit, so the movement and the record
                // of its layer are saved together or not at all. If the program stops right after,
                // PendingLayers::recover can still post it.
                lote = PendingLayers().record(post, layers);
                TCON_DB::COMMIT(&post, false);
            } catch (const std::exception& e) {
                // The rollback has to come before the error status, or the commit below would also
                // save the half-posted line.
                TCON_DB::ROLLBACK(&post);
                TMOV_DIRECTOS::update_status_mov_directos(trans_, line.ctrl, STATUS_ERROR, folio_, post);
                TCON_DB::COMMIT(&post, true);
                peps.FREE_OBJ();
                messages << "Error :" + db::toldAndLogged(e, "StockCount");
                // Processing stops at the first failure. Lines already committed stay posted,
                // later ones keep their captured status, and the packing lists are not marked.
                return messages;
            }
            // Runs after the commit because the layers' connection must see the record. A failure
            // here does not stop the count, since the stock movement is already saved.
            if (!peps.EXEC_PENDIENTE(lote, layers).isEmpty())
                messages << "INV PEPS NO GUARDADO:" + line.producto;  // stays on record for the next pass
        }
        peps.FREE_OBJ();
        // Reached only when no line failed to post; a layer still pending does not prevent it.
        markPackingLists(post);
        TCON_DB::COMMIT(&post, true);
        messages << MSG_GUARDADO;
        return messages;
    });
}
