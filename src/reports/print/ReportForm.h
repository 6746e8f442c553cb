#pragma once
#include "platform/report/Report.h"
#include "reports/print/IRPT.h"
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// A printable form: one or more report components, filled by PRINT_RPT; the registry
// then outputs one of them. Created for one print and not reused.
class ReportForm : public IRPT {
public:
    ReportForm();
    rpt::Report& addReport(const QString& name);
    // The component with that name (letter case ignored); the first one for an empty name.
    rpt::Report* component(const QString& name = {}) const;

private:
    std::vector<std::unique_ptr<rpt::Report>> reports_;
};

// Process-wide registry of printable form classes, created by class name. Lookups ignore
// letter case; registering a name already registered changes nothing.
namespace ReportClasses {
using Factory = std::function<std::unique_ptr<ReportForm>()>;
void registerClass(const QString& className, Factory factory);
bool isRegistered(const QString& className);
// The registered spelling of a class name; raises the class-not-found error when unknown.
QString resolve(const QString& className);
std::unique_ptr<ReportForm> create(const QString& className);
}  // namespace ReportClasses
