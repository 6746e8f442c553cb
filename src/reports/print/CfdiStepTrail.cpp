#include "reports/print/CfdiStepTrail.h"
#include "core/base/TFile.h"
#include "core/base/TMANAGER_LIST.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"

void CfdiStepTrail::step(const QString& text, bool mark)
{
    current_ = text;
    if (mark)
        lines_ << text;
}

void CfdiStepTrail::run(const TMapString& settings, const std::function<void()>& stages)
{
    try {
        stages();
    } catch (const std::exception& e) {
        write(settings);
        throw db::retold(e, "Error " + current_ + " |");
    }
    write(settings);
}

void CfdiStepTrail::write(const TMapString& settings) const
{
    TFile::create_file2(TMANAGER_LIST::FIND_IN_LIST(settings, "PATH_COMPARTIDOS", true) + "/ERROR_LOG.TXT", lines_);
}
