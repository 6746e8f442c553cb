#include "sales/rules/SaleSave.h"
#include "cfdi/data/TCFDI_RELDAO.h"
#include "cfdi/data/TCOMPLEMENTOPAGODAO.h"
#include "core/base/IdleConnections.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "finance/rules/CreditNoteRoom.h"
#include "finance/rules/TCTAXCOB.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/rules/PendingLayers.h"
#include "inventory/rules/TINV_PEPS.h"
#include "platform/base/HostName.h"
#include "platform/base/LineRefusal.h"
#include "platform/db/Conflicts.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/LockTimeout.h"
#include "sales/data/DocumentAmounts.h"
#include "sales/data/LineRetentions.h"
#include "sales/data/SaleLineFigures.h"
#include "sales/data/SaleLineWriter.h"
#include "sales/data/SaleStockExits.h"
#include "sales/data/TIMPUESTOS_X_VENTA_DAO.h"
#include "sales/data/TPREVENTADAO.h"
#include "sales/rules/CreditNoteApplication.h"
#include "sales/rules/CreditNoteLines.h"
#include "sales/rules/SaleCfdiGate.h"
#include "sales/rules/TVENTAD.h"
#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <thread>
#include <tuple>

namespace {

constexpr int TICKET = 2;
constexpr int CREDIT_NOTE = 3;
constexpr int TRANSFER = 6;
constexpr int CHARGE_NOTE = 7;
constexpr int PAYMENT_DOCUMENT = 10;
constexpr int WAREHOUSE_EXIT = 5;  // pre-sales of TIPO_MOV above this move no stock here

// A short, growing, random pause, so two workstations that met do not meet again at once.
void backoff(int attempt)
{
    thread_local std::mt19937 rng{std::random_device{}()};
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(1, 20 * attempt)(rng)));
}

// A refusal of one of the CFDI's concepts, named as the sale screen shows its line: the concepts
// are the lines of some quantity and name, in order.
[[noreturn]] void raiseAsShown(const LineRefusal& refusal, const QList<TVENTADETAILBEAN>& lines)
{
    int place = 0;
    for (const TVENTADETAILBEAN& line : lines) {
        const bool named = !line.VDESC_PROD.trimmed().isEmpty() || !line.VDETALLE_PROD.trimmed().isEmpty();
        if (line.vcantidad <= 0 || !named || ++place < refusal.line())
            continue;
        if (line.VFILA > 0)
            throw refusal.renamed("CONCEPTO " + QString::number(line.VFILA) + " (" + line.VDESC_PROD.trimmed() + ")");
        break;
    }
    throw refusal;
}

// A credit note's lines copied from a document are lines of the one it credits.
void requireCreditedLines(const TVENTAGRAL& note, const QList<TVENTADETAILBEAN>& lines, TCON_DB& conn)
{
    creditnote::requireLinesOf(creditnote::creditedBy(note.VFOL_SAL, conn), note.vcia, note.VFOL_SAL, lines, conn);
}

void rollbackQuietly(TCON_DB& conn)
{
    try {
        TCON_DB::ROLLBACK(&conn);
    } catch (const std::exception&) {
    }
}

// What one run of the transaction leaves for after its commit.
struct Stored {
    TLIST_INV_PEPS layers;
    qint64 lote = 0;  // the record of the layer work; 0 when there is none
};

class SaveRun {
public:
    SaveRun(int movAlm, TVENTAGRAL& venta, QList<TVENTADETAILBEAN>& lines, TCON_DB& conn)
            : movAlm_(movAlm), v_(venta), lines_(lines), conn_(conn)
    {
    }

    Stored run()
    {
        const TPREVENTABEAN preventa = soldPreventa();
        const bool stockMoves = preventa.TIPO_MOV <= WAREHOUSE_EXIT && v_.vtipo_doc != PAYMENT_DOCUMENT
                                && v_.vtipo_doc != CREDIT_NOTE && v_.vtipo_doc != CHARGE_NOTE
                                && (movAlm_ == 1 || movAlm_ == 2);
        withLayers_ = v_.VBAN_EXE_PEPS && stockMoves;

        if (v_.vtipo_doc == CREDIT_NOTE) {
            requireCreditedLines(v_, lines_, conn_);
            holdCreditedDocuments();
        }
        // The lines copied from a document's lines are figured together before any is stored; one
        // that asks for more than its document line has left is refused.
        const QList<std::optional<CopiedLineTaxes::Figured>> copies =
            CopiedLineTaxes(v_.vcia, v_.vtipo_doc == CREDIT_NOTE, conn_).figureToStore(lines_, v_.VDESGLOSAR_IEPS);
        for (qsizetype i = 0; i < lines_.size(); ++i)
            storeLine(lines_[i], copies[i], stockMoves);
        taxRowsOfEnteredLines();
        settleTotals();
        TVENTAD::INSERT_GRAL_FAC(v_, conn_);
        TVENTAD::SAVE_IMPUESTOS_RETENIDOS(v_, lines_, conn_);
        markSold();
        if (v_.vtipo_doc != TICKET)
            linkRelatedCfdi();
        payWithDocument();
        if (!stored_.layers.isEmpty())
            stored_.lote = pending_.record(conn_, stored_.layers);
        return stored_;
    }

private:
    TPREVENTABEAN soldPreventa()
    {
        // Locked, so a warehouse exit of the folio cannot change it while the sale decides whether
        // its goods still have to leave.
        const std::optional<TPREVENTABEAN> preventa = TPREVENTADAO::get_Preventa(v_.VFOL_SAL, conn_, true);
        if (!preventa)
            throw AppError("Error No existe preventa ");
        if (preventa->STATUS == 1)
            throw AppError("Error preventa ya tiene asignada una venta");
        return *preventa;
    }

    // What a note's lines may still take is read from the notes in force on their documents: each
    // document's receivable is held first (in one order), so a note of it saved at once on another
    // workstation waits for this one's commit and then reads what it stored.
    void holdCreditedDocuments()
    {
        std::set<std::tuple<int, QString, int>> documents;
        for (const TVENTADETAILBEAN& line : lines_)
            if (line.VCOPIA_DE.tipoDoc != 0)
                documents.insert({line.VCOPIA_DE.tipoDoc, line.VCOPIA_DE.serie.trimmed(), line.VCOPIA_DE.folio});
        for (const auto& [tipoDoc, serie, folio] : documents)
            CreditNoteRoom::hold({v_.vcia, tipoDoc, serie, folio, {}}, conn_);
    }

    void storeLine(TVENTADETAILBEAN& line, const std::optional<CopiedLineTaxes::Figured>& copy, bool stockMoves)
    {
        if (copy && !copy->carriesMoney)
            return;
        // A credit note's lines add up to its header, which its CFDI sends and credits, by every
        // reader's rounding: a typed one as a copied one (CopiedLineTaxes).
        const TTAXES unit = copy ? SaleLineWriter::INSERT_DET_COPIADA(v_, line, *copy, conn_)
                                 : SaleLineWriter::INSERT_DET_FAC(v_, line, conn_, v_.vtipo_doc == CREDIT_NOTE);
        if (copy)
            anyCopied_ = true;
        else
            entered_.append({line, unit});
        const SaleLineFigures sums = SaleLineFigures::of(unit, line.vcantidad, v_.VDESGLOSAR_IEPS);
        const LineRetentions retains = LineRetentions::of(unit, sums, v_.VDESGLOSAR_IEPS);
        line.VBASE_RET_ISR = retains.isrBase;
        line.VBASE_RET_IVA = retains.vatBase;
        amounts_.add(sums, unit.PORC_IVA, unit.PORC_IEPS);

        if (!stockMoves)
            return;
        const double amount = roundHalfAwayFromZero(line.vPRECIOMIVA, 4) * line.vcantidad;
        if (line.vproducto.trimmed() == SaleStockExits::COMBO) {
            // The components leave the warehouse, each with a cost layer of its own.
            for (const TVENTADETAILBEAN& c : SaleStockExits::INSERTAR_COMBO_MOVALM(
                     mov_, v_, movAlm_, line.Vctrl, line.VSTATUS_MOVALM, line.VCB, conn_, line.vcantidad))
                addLayer(c, line.VSTATUS_INVPEPS, c.VP_VENTA);
        } else {
            SaleStockExits::SET_DATOS_ALM(mov_, v_, line, amount, movAlm_);
            mov_.INS_ALMACEN(conn_.DB_.get(), conn_.DBT_.get());
            addLayer(line, line.VSTATUS_INVPEPS, amount);
        }
    }

    // An exit takes from the layers under the document; a return's entry names its own exit folio
    // and no document, so it gives back nothing and opens a layer at the product's last cost.
    void addLayer(const TVENTADETAILBEAN& line, int exitCode, double amount)
    {
        if (!withLayers_)
            return;
        const bool entry = movAlm_ != 1;
        TOBJ_INV_PEPS row;
        row.FECHA = v_.VFEHAMOV;
        row.VCIA = v_.vcia;
        row.PK_ALMACEN = v_.VALM_MOV;
        row.PK_ALM_MOV = v_.VALM_MOV;
        row.PK_MATERIAL = line.vproducto;
        row.PK_VALE = QString::number(v_.VFOL_SAL);
        row.C_CAN = line.vcantidad;
        row.C_VCO = "0";
        row.C_VCD = "0";
        row.P_VENTA = amount;
        row.P_COMPRA = 0;
        row.C_TIPO_MOV = entry ? MovCode::ENTRADA_DEVOLUCION : exitCode;
        row.UNIDAD = line.VCVE_UNIDAD;
        row.CB = line.VCB;
        row.FAC_CONV = line.VFC;
        row.USUARIO = v_.vIDuser;
        row.VCTRL_IN = line.Vctrl;
        if (!entry) {
            row.DOC_TIPO = static_cast<qint16>(v_.vtipo_doc);
            row.DOC_SERIE = v_.VSERIE;
            row.DOC_FOLIO = v_.vfolio;
        }
        stored_.layers << row;
    }

    // Once lines copied from a document carry its tax rows, a CFDI takes the document's taxes from
    // the rows: the lines entered beside them get rows of their own.
    void taxRowsOfEnteredLines()
    {
        if (!anyCopied_ || entered_.isEmpty()
            || TIMPUESTOS_X_VENTA_DAO::GET_ALL_IMPUESTOSXVENTA(static_cast<qint16>(v_.vtipo_doc), v_.VSERIE, v_.vfolio,
                                                               conn_)
                   .isEmpty())
            return;
        for (const auto& [line, unit] : entered_)
            SaleLineWriter::INSERT_IMPUESTOS_TRASLADADOS(v_, line, unit, conn_);
    }

    void settleTotals()
    {
        if (v_.vtipo_doc != TRANSFER)
            TVENTAD::TOTALES_RETENIDOS(v_, lines_);
        amounts_.settle(v_);
    }

    void markSold()
    {
        TPREVENTABEAN sold;
        sold.ID_PREVENTA = v_.VFOL_SAL;
        sold.STATUS = 1;
        sold.FOLIO = v_.vfolio;
        sold.SERIE = v_.VSERIE;
        TPREVENTADAO::update_venta(sold, conn_);
    }

    void linkRelatedCfdi()
    {
        TCFDI_RELBEAN rel;
        rel.FOL_SAL = v_.VFOL_SAL;
        rel.VCIA = v_.vcia;
        rel.TD = v_.vtipo_doc;
        rel.SERIE = v_.VSERIE;
        rel.FOLIO = v_.vfolio;
        TCFDI_RELDAO::update_docto_on_rel_cfdi(rel, conn_);
    }

    // A credit note pays the first CFDI related to its exit folio (and the tickets of an invoice
    // made from them); a payment document marks the receivable payments its complement reports.
    void payWithDocument()
    {
        if (v_.vtipo_doc != CREDIT_NOTE && v_.vtipo_doc != PAYMENT_DOCUMENT)
            return;
        try {
            if (v_.vtipo_doc == CREDIT_NOTE)
                payFirstRelated();
            else
                TCTAXCOB(conn_, v_.vcia)
                    .UPDATE_PAGOS_WITH_DOCTOPAGO(v_.vcia, PAYMENT_DOCUMENT, v_.vfolio, v_.VSERIE,
                                                 TCOMPLEMENTOPAGODAO::GET_FILL_COMP_PAGOS(v_.VFOL_SAL, conn_));
        } catch (const std::exception&) {
            rethrowWithin("Error UDPATE FOLIO VENTA,");
        }
    }

    void payFirstRelated()
    {
        const std::unique_ptr<db::Query> related = TCFDI_RELDAO::GET_FOLIOS_REL_BY_FOLSAL(conn_, v_.VFOL_SAL);
        if (related->eof())
            return;
        // A relation whose UUID is empty or names no stored CFDI leaves nothing to credit.
        if (related->field("FOLIO_CFDI").asInt() == 0) {
            const QString uuid = related->field("UUID_REL").asString().trimmed();
            throw AppError(uuid.isEmpty() ? SaleSave::kNoRelatedCfdi : SaleSave::kUnknownRelatedCfdi.arg(uuid));
        }
        creditnote::credit(v_,
                           {related->field("TIPO_CFDI").asInt(), related->field("FOLIO_CFDI").asInt(),
                            related->field("SERIE_CFDI").asString().trimmed(),
                            related->field("UUID_REL").asString().trimmed()},
                           conn_);
    }

    int movAlm_;
    TVENTAGRAL& v_;
    QList<TVENTADETAILBEAN>& lines_;
    TCON_DB& conn_;
    TMOV_DIRECTOS mov_;
    PendingLayers pending_;
    bool withLayers_ = false;
    Stored stored_;
    DocumentAmounts amounts_;
    bool anyCopied_ = false;
    QList<std::pair<TVENTADETAILBEAN, TTAXES>> entered_;  // the lines taxed from their product
};

// Posts the recorded layer work on a connection of its own. The document is committed: a
// failure here is logged and comes back as the warning that the document is stored, never as a
// failed save.
QString postLayers(const Stored& stored, const TVENTAGRAL& v, TCON_DB& conn)
{
    if (stored.lote == 0)
        return QString();
    const QString name = conn.DB_->databaseName;
    const QStringList& params = conn.DB_->params;
    const QString document = QString("SERIE %1 FOLIO %2").arg(v.VSERIE.trimmed()).arg(v.vfolio);
    try {
        // The poster's connection stays open for the next document; one that met a failure is closed.
        KeptConnection own(name, params.value(0), params.value(1));
        own->DBT_->params << "lock_timeout=1";
        QString failure;
        {
            TINV_PEPS peps(own.get());
            failure = peps.EXEC_PENDIENTE(stored.lote, stored.layers);
        }
        if (failure.isEmpty())
            own.keep();
        // The poster has already logged its own failure.
        if (!failure.isEmpty())
            return TINV_PEPS::storedWarning(document, failure);
        return QString();
    } catch (const std::exception& e) {
        TERROR_BEAN bean;
        bean.FECHA = QDateTime::currentDateTime();
        bean.PVENTA = v.VPUNTO_VENTA.isEmpty() ? hostname::computerName() : v.VPUNTO_VENTA;
        bean.MODULO = "VENTASD";
        bean.ERROR = TINV_PEPS::kWarning + TERRORSDAO::textOf(e)
                     + QString(" |DOC:%1 %2 %3").arg(v.vtipo_doc).arg(v.VSERIE).arg(v.vfolio);
        TERRORSDAO::INSERT_ERROR(bean, name, params.value(0), params.value(1));
        return TINV_PEPS::storedWarning(document, db::describeError(e));
    }
}

}  // namespace

QString SaleSave::SAVE_VENTA(int VMOV_ALM, TVENTAGRAL& VENTA, QList<TVENTADETAILBEAN>& LIST_V, TCON_DB& CON_DB)
{
    return SAVE_VENTA(VMOV_ALM, VENTA, LIST_V, CON_DB, nullptr);
}

QString SaleSave::SAVE_VENTA(int VMOV_ALM, TVENTAGRAL& VENTA, QList<TVENTADETAILBEAN>& LIST_V, TCON_DB& CON_DB,
                             const BeforeCommit& beforeCommit)
{
    Stored stored;
    try {
        inAttempts(CON_DB, [&] {
            // Every run starts from what the caller handed in, folio included.
            TVENTAGRAL venta = VENTA;
            QList<TVENTADETAILBEAN> lines = LIST_V;
            stored = SaveRun(VMOV_ALM, venta, lines, CON_DB).run();
            if (beforeCommit)
                beforeCommit(venta, lines, CON_DB);
            TCON_DB::COMMIT(&CON_DB, false);
            VENTA = venta;
            LIST_V = lines;
        });
    } catch (const std::exception& e) {
        rollbackQuietly(CON_DB);
        // Past its attempts a conflict says in Spanish that another workstation has the rows.
        db::raiseInSpanish(" TVENTAD.SAVE_VENTA: ", e);
    }
    return postLayers(stored, VENTA, CON_DB);
}

void SaleSave::TRY_VENTA(int VMOV_ALM, const TVENTAGRAL& VENTA, const QList<TVENTADETAILBEAN>& LIST_V,
                         TCON_DB& CON_DB, const BeforeCommit& beforeCommit)
{
    // Said before the folio whether or not the CFDI's trial runs.
    if (VENTA.vtipo_doc == CREDIT_NOTE)
        requireCreditedLines(VENTA, LIST_V, CON_DB);
    try {
        salecfdigate::trial(VENTA.vtipo_doc, CON_DB, LOCK_TIMEOUT, [&] {
            TVENTAGRAL venta = VENTA;
            venta.vfolio = -VENTA.VFOL_SAL;
            QList<TVENTADETAILBEAN> lines = LIST_V;
            SaveRun(VMOV_ALM, venta, lines, CON_DB).run();
            if (beforeCommit)
                beforeCommit(venta, lines, CON_DB);
            return venta;
        });
    } catch (const LineRefusal& refusal) {
        raiseAsShown(refusal, LIST_V);
    }
}

void SaleSave::inAttempts(TCON_DB& conn, const std::function<void()>& unit)
{
    const db::LockTimeout lockTimeout(*conn.DBT_, LOCK_TIMEOUT);
    for (int attempt = 1;; ++attempt) {
        try {
            unit();
            return;
        } catch (const std::exception& e) {
            if (!db::isConflict(e) || attempt == ATTEMPTS)
                throw;
            rollbackQuietly(conn);
            backoff(attempt);
        }
    }
}
