/*
 * Hands the form registry a name and a factory for each master data screen, so that a screen can
 * be created from its name.
 */
#include "core/ui/MasterDataScreens.h"
#include "core/ui/SmallCatalogs.h"
#include "core/ui/TFEMPRESA.h"
#include "core/ui/TFLoadPrecios.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/TFRELACION.h"
#include "core/ui/TFUTILERIAS.h"
#include "core/ui/TFormRegistry.h"

namespace {
// Screen needs a constructor that accepts the owner widget. The lambda builds a new screen on each
// call.
template <class Screen>
void add(const char* name)
{
    TFormRegistry::registerForm(name, [](QWidget* owner) { return new Screen(owner); });
}
}  // namespace

// The name is a separate string that the compiler doesn't check against the type, so keep the two
// alike.
void registerMasterDataScreens()
{
    add<TFEMPRESA>("TFEMPRESA");
    add<TFALMACEN>("TFALMACEN");
    add<TFPROV>("TFPROV");
    add<TFCOLORES>("TFCOLORES");
    add<TFBANCOS>("TFBANCOS");
    add<TFUNIDAD>("TFUNIDAD");
    add<TFMARCA>("TFMARCA");
    add<TFIMPUESTOS>("TFIMPUESTOS");
    add<TFCLAS>("TFCLAS");
    add<TFTIPO_PAGOS>("TFTIPO_PAGOS");
    add<TFEMPLEADOS>("TFEMPLEADOS");
    add<TFCALI>("TFCALI");
    add<TFTIPOCAMBIO>("TFTIPOCAMBIO");
    add<TFMONEDA>("TFMONEDA");
    add<TFUTILERIAS>("TFUTILERIAS");
    add<TFLoadPrecios>("TFLoadPrecios");
    add<TFRELACION>("TFRELACION");
    add<TFPARAM_SAT>("TFPARAM_SAT");
}
