/*
 * Fills the data record that a stock, purchase or sales report reads and launches the report by
 * class name. Some launches use the caller's connection and do not commit it here; the others open
 * one, fill the record, run the report and then commit. The record carries pointers to the
 * settings, options and connection, so what they point to must outlive the launch.
 */
#include "reports/print/ReportLaunch.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "platform/base/AppError.h"
#include "reports/data/TRPTS_ALM.h"
#include "reports/print/TLOAD_REPORT.h"

namespace ReportLaunch {

namespace {

TDATA_GEN record(const Run& run)
{
    TDATA_GEN d;
    d.ALM = run.warehouse;
    d.ALM_DESCRIPCION = run.warehouseName;
    d.PARAMS_S = run.settings;
    return d;
}

void putFilters(TDATA_GEN& d, const Filters& f, bool classification)
{
    d.INDICE_MARCA = f.brand.key;
    d.DESC_MARCA = f.brand.description;
    d.INDICE_CALI = f.grade.key;
    d.DESC_CALI = f.grade.description;
    if (classification) {
        d.INDICE_CLAS = f.classification.key;
        d.DESC_CLAS = f.classification.description;
    }
}

void launch(const QString& report, int mode, TDATA_GEN& d) { TLOAD_REPORT().CHOOSE_SIMPLE_REPORT(report, mode, d); }

// A report on a connection of its own, committed and closed once it is done.
template <typename Fill>
void onOwnConnection(const QString& report, Fill&& fill)
{
    // If fill or the report throws, the commit below is skipped and the unique_ptr still frees the
    // connection.
    std::unique_ptr<TCON_DB> conn = TDMod::current().newConnection();
    TDATA_GEN d;
    d.CONN = conn.get();
    fill(d);
    launch(report, 0, d);
    TCON_DB::COMMIT(conn.get(), true);
}

}  // namespace

int bestSellersMode(bool pdf, bool excel) { return pdf ? 2 : excel ? 3 : 0; }

void bestSellers(TCON_DB& conn, const Run& run, const QDate& first, const QDate& last, bool general, int mode)
{
    TDATA_GEN d = record(run);
    d.CONN = &conn;
    d.FEC_INI = first;
    d.FEC_FIN = last;
    TMapString options;
    if (general)
        options.insert("XUNIDAD", "1");
    d.PARAMS_R = &options;
    launch("TFMASVENDIDO", mode, d);
}

void maximums(const Run& run, const QDate& first, const QDate& last, const Filters& filters)
{
    onOwnConnection("TFMAXIMOS", [&](TDATA_GEN& d) {
        d.FEC_INI = first;
        d.FEC_FIN = last;
        d.ALM = run.warehouse;
        // false leaves the classification out: this report is given brand and grade alone.
        putFilters(d, filters, false);
    });
}

void minimumsAdm(TCON_DB& conn, const Run& run, const Filters& filters, bool pdf)
{
    TDATA_GEN d;
    putFilters(d, filters, true);
    d.ALM = run.warehouse;
    d.CONN = &conn;
    d.PARAMS_S = run.settings;
    launch("TFMINIMOS", pdf ? 2 : 0, d);
}

void minimumsList(TCON_DB& conn, const Run& run, const Filters& filters)
{
    TDATA_GEN d = record(run);
    d.USUARIO = run.login;
    d.FECHA = TUTILS_DB::FECHAHORA("FECHAHORA", conn);
    d.CONN = &conn;
    putFilters(d, filters, true);
    d.ALMACENES = TINVENTARIO_DAO::GET_IDS_ALMACENES(d.ALM, conn);
    d.NOM_RPT = "MINIMOS";
    // The rows are fetched here and travel in the record. The query gets the whole record, so the
    // filters, warehouses and connection are filled in before it.
    d.OBJETOS_VARIOS = {TRPTS_ALM::GET_RPT_MIN_TO_LIST(d)};
    launch("TFQRNOINVEN", 0, d);
}

void purchasesBySupplier(const Run& run, const QList<TPRECIOS>& picked, const QDate& first, const QDate& last)
{
    onOwnConnection("TFQRPRODXPROV", [&](TDATA_GEN& d) {
        d.LISTA_PRECIOS = picked;
        d.FEC_INI = first;
        d.FEC_FIN = last;
        d.VCIA = static_cast<qint16>(run.company);
        d.PARAMS_S = run.settings;
    });
}

void byProduct(const QString& report, const QDate& first, const QDate& last, bool filter,
               const std::optional<QString>& product)
{
    // Checked before a connection is opened; a product of blanks counts as none.
    if (filter && (!product || product->trimmed().isEmpty()))
        throw AppError(kNoProduct);
    // Lives outside the lambda because the report runs after the lambda has returned, and the
    // record keeps only a pointer to it.
    TMapString options;
    if (filter)
        options.insert("CVE_MAT", product->trimmed());
    onOwnConnection(report, [&](TDATA_GEN& d) {
        d.FEC_INI = first;
        d.FEC_FIN = last;
        if (filter)
            d.PARAMS_R = &options;
    });
}

}  // namespace ReportLaunch
