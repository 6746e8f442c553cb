/*
 * Checks and spends one kind of till permission through a DAO made in the constructor; granted
 * compares the number read with count, and spend takes them one by one without calling granted
 * itself.
 */
#include "sales/rules/SaleTillPermission.h"
#include "sales/data/TPERMISOSXPV.h"

SaleTillPermission::SaleTillPermission(int kind, const QString& databaseName, const QString& cad1, const QString& cad2,
                                       const QString& computer)
        : kind_(kind), computer_(computer), dao_(std::make_unique<TPERMISOSXPV>(databaseName, cad1, cad2))
{
}

SaleTillPermission::~SaleTillPermission() = default;

bool SaleTillPermission::granted(int count) { return dao_->FIND_NUM_PERMISOXPV(kind_, kModule, computer_) >= count; }

void SaleTillPermission::spend(int count)
{
    for (int i = 0; i < count; ++i)
        dao_->DECREMENTAR_PERMISO_PV(kind_, kModule, computer_);
}
