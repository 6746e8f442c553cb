#include "Screens.h"

void registerScreens()
{
}
