/*
 * Registers four screens by name, pairing each with a factory that builds it under the owner it is
 * given; registering alone creates no widget.
 */
#include "Screens.h"
#include "core/TFCLIENTES2.h"
#include "core/TFindmaterial.h"
#include "core/Tfuser.h"
#include "reports/TFQRUsers.h"
#include "core/TFormRegistry.h"

void registerScreens()
{
    TFormRegistry::registerForm("TFindmaterial", [](QWidget* owner) { return new TFindmaterial(owner); });
    TFormRegistry::registerForm("TFCLIENTES2", [](QWidget* owner) { return new TFCLIENTES2(owner); });
    TFormRegistry::registerForm("Tfuser", [](QWidget* owner) { return new Tfuser(owner); });
    TFormRegistry::registerForm("TFQRUsers", [](QWidget* owner) { return new TFQRUsers(owner); });
}
