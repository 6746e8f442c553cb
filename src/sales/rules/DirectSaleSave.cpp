#include "sales/rules/DirectSaleSave.h"
#include "core/base/TCON_DB.h"
#include "sales/rules/DirectSaleStore.h"
#include <memory>

QString DirectSaleSave::store(GatheredSale& sale, const Request& request, const Database& database)
{
    std::unique_ptr<TCON_DB> own;
    try {
        own = std::make_unique<TCON_DB>(database.name, database.params.value(0), database.params.value(1));
        DirectSaleStore store(request.movAlm, request.counter);
        store.setExtraData(request.extra);
        store.setDocumentRows(request.documentRows);
        const QString warning = store.store(
            sale.linked(), [&](TCON_DB& c) { return SaleLinesBuilder::read(request.lines, request.options, c); }, *own);
        TCON_DB::COMMIT(own.get(), true);
        return warning;
    } catch (const std::exception& e) {
        throw AppError(kFailure + errorText(e));
    }
}
