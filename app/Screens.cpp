#include "Screens.h"
#include "core/TFCLIENTES2.h"
#include "core/TFindmaterial.h"
#include "core/TFormRegistry.h"

void registerScreens()
{
    TFormRegistry::registerForm("TFindmaterial", [](QWidget* owner) { return new TFindmaterial(owner); });
    TFormRegistry::registerForm("TFCLIENTES2", [](QWidget* owner) { return new TFCLIENTES2(owner); });
}
