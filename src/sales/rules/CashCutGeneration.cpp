/*
 * Closes a till's open payments under a new cut number. The work connection draws the number and
 * reads the totals shown beforehand, while the stamp, the CORTE_CAJA row and the petty cash update
 * share one transaction on the generation connection. generate checks that there is something to
 * cut before it draws a number, then retries the stamp when it conflicts with another session.
 */
#include "sales/rules/CashCutGeneration.h"
#include "core/base/Rounding.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/base/TUTILS_DB.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "sales/data/TCAJACHICADAO.h"
#include "sales/data/TCOR_CAJADAO.h"

namespace {

constexpr int kAttempts = 5;
const QString kModule = "TFCOR_CAJA";

// A type of its own lets generate tell an empty stamp from the other errors that leave the
// transaction.
class NoData : public AppError {
public:
    NoData() : AppError(CashCutGeneration::NO_DATA) {}
};

}  // namespace

const QString CashCutGeneration::NO_DATA = "Validacion: Corte sin datos ... ";

double CashCutGeneration::Amounts::IMPORTE() const { return roundHalfAwayFromZero(CONTADO + CREDITO, 2); }

CashCutGeneration::CashCutGeneration(TCON_DB& work, int cia, const QString& warehouse)
        : work_(work), cia_(cia), warehouse_(warehouse)
{
}

QString CashCutGeneration::listedPointOfSale(TCON_DB& conn, const TMapString& settings, const QString& login)
{
    if (settings.value("TIPO_USUARIO") == "ADM" || TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(conn, "GENERAR_ALL_CC_" + login, kModule))
        return {};
    return TMANAGER_LIST::FIND_IN_LIST(settings, "CN", true);
}

CashCutGeneration::Amounts CashCutGeneration::Amounts::read(TCON_DB& conn, int cia, const QString& warehouse, int cut,
                                                             const QString& pv)
{
    Amounts a;
    a.CONTADO = TCOR_CAJADAO::CREATE_CC_GLOBAL(conn, cia, cut, 1, warehouse, pv, QString());
    a.CREDITO = TCOR_CAJADAO::CREATE_CC_GLOBAL(conn, cia, cut, 2, warehouse, pv, QString());
    return a;
}

CashCutGeneration::Amounts CashCutGeneration::amounts(const QString& pv) const
{
    // Cut 0 selects the payments not yet stamped.
    return Amounts::read(work_, cia_, warehouse_, 0, pv);
}

// The counter is committed apart from the cut, so a failed cut leaves a gap in the numbering and
// its number is not drawn again.
int CashCutGeneration::drawNumber()
{
    db::StoredProc sp = work_.storedProc("SP_FOL_CORTE_CAJA");
    sp.query().setStoresNothing(true);  // a counter moves outside any transaction
    sp.bind("VCON", 1);
    sp.execProc();
    const int number = sp.output(0).asInt();
    TCON_DB::COMMIT(&work_, false);
    return number;
}

CashCutGeneration::Amounts CashCutGeneration::stamp(const QString& pv, int number, TCON_DB& generation) const
{
    db::Query q;
    generation.SET_PROPERTIES(q);
    // Only rows without a cut number are taken, so a payment already stamped by another cut keeps
    // its number.
    q.setSQL("UPDATE PAGOS P SET P.N_CORTE=:VFOL WHERE P.N_CORTE IS NULL AND P.FAC_ALM=:VFAC_ALM AND P.CIA=:VCIA "
             "AND P.PUNTO_VENTA=:VPV");
    q.bind("VFOL", number).bind("VFAC_ALM", warehouse_).bind("VCIA", cia_).bind("VPV", pv);
    q.exec();
    // The amount is what the stamp took: a sale saved after the totals were shown is in both.
    const Amounts taken = Amounts::read(generation, cia_, warehouse_, number, pv);
    // Throwing here undoes the stamp made above, as both run in the caller's transaction. The test
    // is on the rounded sum of cash and credit, so payments that cancel out count as no data.
    if (taken.IMPORTE() == 0)
        throw NoData();
    q.close();
    q.setSQL("INSERT INTO CORTE_CAJA (CIA,N_CORTE,FECHA,IMPORTE,PUNTO_VENTA) "
             "VALUES (:VCIA,:VFOLIO,:VFECHA,:VIMPORTE,:VPUNTO_VENTA)");
    q.bind("VCIA", cia_)
        .bind("VFOLIO", number)
        .bind("VFECHA", TUTILS_DB::SERVER_DATETIME(generation))
        .bind("VIMPORTE", taken.IMPORTE())
        .bind("VPUNTO_VENTA", pv);
    q.exec();
    TCAJACHICADAO::UPDATE_CC(generation, pv, number);
    return taken;
}

CashCutGeneration::Cut CashCutGeneration::generate(const QString& pv, TCON_DB& generation,
                                                   const std::function<void(int)>& numberDrawn)
{
    TCON_DB::COMMIT(&work_, false);
    if (amounts(pv).IMPORTE() == 0)
        throw AppError(NO_DATA);
    Cut cut;
    cut.number = drawNumber();
    // Reported before the stamp is tried, so the caller knows the number even if the cut then
    // fails.
    if (numberDrawn)
        numberDrawn(cut.number);
    // Another workstation cutting the same till meets this stamp: it waits a moment, runs again
    // and then finds nothing left to cut.
    generation.DBT_->params.removeIf([](const QString& p) { return p.startsWith("lock_timeout"); });
    // Earlier lock_timeout entries were removed first, so the list holds just this one.
    generation.DBT_->params << "lock_timeout=2";
    // The number was drawn before the loop, so every attempt stamps with the same one.
    for (int attempt = 1;; ++attempt) {
        try {
            cut.amounts = inTransaction(generation, false, [&] { return stamp(pv, cut.number, generation); });
            break;
        } catch (const NoData&) {
            // This handler must stand before the general one, which would put the unexpected-error
            // prefix on the message.
            throw AppError(NO_DATA);
        } catch (const std::exception& e) {
            // Only conflicts are retried; any other error, or a conflict on the fifth attempt,
            // ends the cut.
            if (!db::isConflict(e) || attempt == kAttempts)
                throw db::retold(e, "ERROR INESPERADO:");
        }
    }
    TCON_DB::COMMIT(&work_, false);
    return cut;
}
