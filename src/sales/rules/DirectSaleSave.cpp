/*
 * Runs the store of a direct sale, or its trial, on a kept connection. Both build a
 * DirectSaleStore from the request and hand it a reader of the exit folio's lines, which it calls
 * on the connection it is working with.
 */
#include "sales/rules/DirectSaleSave.h"
#include "core/base/IdleConnections.h"
#include "sales/rules/DirectSaleStore.h"

namespace {

DirectSaleStore storeOf(const DirectSaleSave::Request& request)
{
    DirectSaleStore store(request.movAlm, request.counter);
    store.setExtraData(request.extra);
    store.setDocumentRows(request.documentRows);
    return store;
}

// The reader holds the request by reference, so it must not outlive it; both callers use it up
// within their own call.
DirectSaleStore::ReadLines linesOf(const DirectSaleSave::Request& request)
{
    return [&request](TCON_DB& c) { return SaleLinesBuilder::read(request.lines, request.options, c); };
}

}  // namespace

QString DirectSaleSave::store(GatheredSale& sale, const Request& request, const Database& database)
{
    // The store's connection stays open for the next sale; one that met a failure is closed.
    KeptConnection own(database.name, database.params.value(0), database.params.value(1));
    const QString warning = storeOf(request).store(sale.linked(), linesOf(request), *own);
    // Committed before keep, so a commit that throws leaves the connection unkept too.
    TCON_DB::COMMIT(own.get(), false);
    own.keep();
    return warning;
}

void DirectSaleSave::tryOut(GatheredSale& sale, const Request& request, const Database& database)
{
    KeptConnection own(database.name, database.params.value(0), database.params.value(1));
    storeOf(request).tryOut(sale.linked(), linesOf(request), *own);
    own.keep();
}
