#include "sales/rules/SaleNotices.h"
#include "platform/base/AppError.h"

namespace {

class Unconfigured : public SaleNotices {
public:
    void insert(const TMapString&, TCON_DB&) override { throw AppError(SaleNoticesSlot::kNotConfigured); }
    void markMailed(int, TCON_DB&) override { throw AppError(SaleNoticesSlot::kNotConfigured); }
    void mail(TCON_DB&, const QString&, const QString&, const QString&) override
    {
        throw AppError(SaleNoticesSlot::kNotConfigured);
    }
};

std::unique_ptr<SaleNotices>& slot()
{
    static std::unique_ptr<SaleNotices> current = std::make_unique<Unconfigured>();
    return current;
}

}  // namespace

SaleNotices& SaleNoticesSlot::notices() { return *slot(); }

void SaleNoticesSlot::set(std::unique_ptr<SaleNotices> notices)
{
    slot() = notices ? std::move(notices) : std::make_unique<Unconfigured>();
}
