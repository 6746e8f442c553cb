#include "sales/rules/DirectSaleStore.h"
#include "core/base/TCON_DB.h"
#include "core/base/TERRORSDAO.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "platform/db/Conflicts.h"
#include "sales/data/TPREVENTADAO.h"
#include "sales/rules/SaleSave.h"
#include "sales/rules/TVENTAEXTRADATAIMP.h"

QString DirectSaleStore::store(TVENTAGRAL& VENTA, QList<TVENTADETAILBEAN>& lines, TCON_DB& conn) const
{
    return run(
        VENTA, [&lines](TCON_DB&) -> QList<TVENTADETAILBEAN>& { return lines; }, conn);
}

QString DirectSaleStore::store(TVENTAGRAL& VENTA, const ReadLines& readLines, TCON_DB& conn) const
{
    QList<TVENTADETAILBEAN> read;
    return run(
        VENTA,
        [&](TCON_DB& c) -> QList<TVENTADETAILBEAN>& {
            read = readLines(c);
            return read;
        },
        conn);
}

QString DirectSaleStore::run(TVENTAGRAL& VENTA, const std::function<QList<TVENTADETAILBEAN>&(TCON_DB&)>& linesOf,
                             TCON_DB& conn) const
{
    VENTA.vfolio = 0;
    try {
        // The pre-sale, the lines and the folio in one transaction: with forced writes every
        // commit waits for the disk. The counter stands outside transactions; ending this one
        // here lets the save start its own, with its lock time-out. Another workstation holding
        // the pre-sale (a warehouse exit of the folio) is waited for as the save waits.
        try {
            SaleSave::inAttempts(conn, [&] { checkPreSale(VENTA, conn); });
        } catch (const std::exception& e) {
            db::raiseInSpanish(QString(), e);
        }
        QList<TVENTADETAILBEAN>& lines = linesOf(conn);
        // What the CFDI's build would refuse is refused before a folio is taken, in a transaction
        // of its own that waits for other workstations, and tries again, as the save does.
        TCON_DB::COMMIT(&conn, false);
        SaleSave::inAttempts(conn, [&] { SaleSave::TRY_VENTA(movAlm_, VENTA, lines, conn, documentRows()); });
        VENTA.vfolio = TUTILS_DB::GET_FOLIO(folioLetter_, 1, conn);
        TCON_DB::COMMIT(&conn, false);
        return SaleSave::SAVE_VENTA(movAlm_, VENTA, lines, conn, documentRows());
    } catch (const std::exception&) {
        failed(VENTA, conn);
    }
}

void DirectSaleStore::tryOut(const TVENTAGRAL& VENTA, const ReadLines& readLines, TCON_DB& conn) const
{
    TVENTAGRAL venta = VENTA;
    venta.vfolio = 0;
    venta.VLIST_FORMASPAGO.clear();
    try {
        try {
            // The pre-sale the save would settle stays in this transaction, which is rolled back.
            SaleSave::inAttempts(conn, [&] {
                checkPreSale(venta, conn);
                SaleSave::TRY_VENTA(movAlm_, venta, readLines(conn), conn, documentRows());
                TCON_DB::ROLLBACK(&conn);
            });
        } catch (const std::exception& e) {
            db::raiseInSpanish(QString(), e);
        }
    } catch (const std::exception&) {
        failed(venta, conn);
    }
}

void DirectSaleStore::failed(const TVENTAGRAL& venta, TCON_DB& conn) const
{
    try {
        TCON_DB::ROLLBACK(&conn);
    } catch (const std::exception&) {
    }
    try {
        throw;
    } catch (const std::exception& e) {
        TERROR_BEAN bean;
        bean.FECHA = venta.VFEHAMOV;
        bean.PVENTA = venta.VPUNTO_VENTA;
        bean.MODULO = "VENTASD";
        bean.ERROR = TERRORSDAO::textOf(e) + QString(" |FOLIO:%1|FOL SAL:%2|").arg(venta.vfolio).arg(venta.VFOL_SAL);
        const QStringList& params = conn.DB_->params;
        TERRORSDAO::INSERT_ERROR(bean, conn.DB_->databaseName, params.value(0), params.value(1));
        throw;
    }
}

SaleSave::BeforeCommit DirectSaleStore::documentRows() const
{
    return [this](const TVENTAGRAL& stored, const QList<TVENTADETAILBEAN>& l, TCON_DB& c) {
        storeExtraData(stored, c);
        if (documentRows_)
            documentRows_(stored, l, c);
    };
}

// A new exit folio gets its pre-sale; an open one must be the sale's customer's. A sold one is
// left to the save, which refuses it.
void DirectSaleStore::checkPreSale(const TVENTAGRAL& venta, TCON_DB& conn) const
{
    std::optional<TPREVENTABEAN> preventa = TPREVENTADAO::get_Preventa(venta.VFOL_SAL, conn);
    if (!preventa) {
        TPREVENTABEAN bean;
        bean.ID_PREVENTA = venta.VFOL_SAL;
        bean.TIPO_MOV = 1;
        bean.FECHA_MOV = venta.VFEHAMOV;
        bean.FECHA_MOD = venta.VFEHAMOV;
        bean.ID_CLIENTE = venta.VCLIENTE;
        bean.USUARIO = venta.VUSUARIO;
        bean.SERIE = "0";
        TPREVENTADAO::INSERTPREV(false, bean, conn);
    } else if (preventa->STATUS == 0) {
        if (preventa->ID_CLIENTE != venta.VCLIENTE)
            throw AppError("Error No coincide el cliente original con el actual ");
        TPREVENTADAO::update_venta(*preventa, conn);
    }
}

void DirectSaleStore::storeExtraData(const TVENTAGRAL& venta, TCON_DB& conn) const
{
    std::optional<TVENTAEXTRADATABEAN> extra =
        extra_ ? extra_ : TVENTAEXTRADATAIMP::getDataBean(venta.vcia, venta.VFOL_SAL, conn);
    if (!extra)
        return;
    extra->tipoDoc = venta.vtipo_doc;
    extra->folio = venta.vfolio;
    extra->serie = venta.VSERIE;
    TVENTAEXTRADATAIMP::insertUpdate(*extra, conn);
}
