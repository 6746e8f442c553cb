#include "Screens.h"
#include "core/TFindmaterial.h"
#include "core/TFormRegistry.h"

void registerScreens()
{
    TFormRegistry::registerForm("TFindmaterial", [](QWidget* owner) { return new TFindmaterial(owner); });
}
