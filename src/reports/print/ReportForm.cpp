/*
 * Keeps the report components of a printable form and a process-wide table from class name to
 * factory. Classes are registered first; create then looks the name up without regard to letter
 * case and runs its factory.
 */
#include "reports/print/ReportForm.h"
#include "core/base/FormatFloat.h"
#include "platform/base/AppError.h"
#include <QMap>

ReportForm::ReportForm()
{
    rpt::setMaskFormatter([](double value, const QString& mask) { return formatFloat(mask, value); });
}

rpt::Report& ReportForm::addReport(const QString& name)
{
    // Held by pointer, so references given out earlier stay valid when the vector grows.
    reports_.push_back(std::make_unique<rpt::Report>(name));
    return *reports_.back();
}

rpt::Report* ReportForm::component(const QString& name) const
{
    for (const auto& report : reports_)
        if (name.isEmpty() || report->name.compare(name, Qt::CaseInsensitive) == 0)
            return report.get();
    return nullptr;
}

namespace ReportClasses {

namespace {
struct Entry {
    QString className;
    Factory factory;
};

QMap<QString, Entry>& classes()
{
    static QMap<QString, Entry> map;  // by upper-case name
    return map;
}
}  // namespace

void registerClass(const QString& className, Factory factory)
{
    if (!classes().contains(className.toUpper()))
        classes().insert(className.toUpper(), {className, std::move(factory)});
}

bool isRegistered(const QString& className) { return classes().contains(className.toUpper()); }

QString resolve(const QString& className)
{
    const auto it = classes().constFind(className.toUpper());
    if (it == classes().constEnd())
        throw AppError("No se encontró la clase " + className);
    return it->className;
}

std::unique_ptr<ReportForm> create(const QString& className)
{
    // Called for its error only: for an unknown name value() would return an entry with an empty
    // factory.
    resolve(className);
    return classes().value(className.toUpper()).factory();
}

}  // namespace ReportClasses
