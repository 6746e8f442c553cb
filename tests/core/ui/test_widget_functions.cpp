#include "core/base/TIBQ_CONV.h"
#include "core/ui/TFWidgetFunctions.h"
#include "platform/base/AppError.h"
#include "support/TestErrors.h"
#include <QComboBox>
#include <functional>
#include <gtest/gtest.h>

using F = TFWidgetFunctions;

TEST(ComboLookup, CurrentTextIsLookedUpAmongTheItemsIgnoringCase)
{
    TLIST_DATOS_CVE list;
    list.LIST_CVE = {"1", "20"};
    list.LIST_DATO = {"Efectivo", "Tarjeta"};
    list.LISTA_S = {"1=Efectivo", "20=Tarjeta"};
    QComboBox combo;
    combo.addItems(list.LIST_DATO);
    combo.setCurrentIndex(1);
    EXPECT_EQ(F::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(&combo, "Tipo de pago", list), "20");
    combo.setEditable(true);
    combo.setEditText("EFECTIVO");
    EXPECT_EQ(F::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(&combo, "Tipo de pago", list), "1");
    combo.setEditText("Vales");
    EXPECT_EQ(errorOf([&] { F::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(&combo, "Tipo de pago", list); }),
              "No existe Tipo de pago seleccionado");
}

TEST(ComboLookup, TheChosenItemGivesItsOwnKeyWhenTwoItemsReadAlike)
{
    // Two customers of the same name: the one chosen is the one whose key is given.
    TLIST_DATOS_CVE list;
    list.LIST_CVE = {"5", "6", "9"};
    list.LIST_DATO = {"JUAN PEREZ", "ANA LOPEZ", "JUAN PEREZ"};
    list.LISTA_S = {"5=JUAN PEREZ", "6=ANA LOPEZ", "9=JUAN PEREZ"};
    for (bool editable : {false, true}) {
        QComboBox combo;
        combo.setEditable(editable);
        combo.addItems(list.LIST_DATO);
        for (int chosen : {0, 1, 2}) {
            combo.setCurrentIndex(chosen);
            EXPECT_EQ(F::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(&combo, "CLIENTE", list), list.LIST_CVE[chosen])
                << "editable " << editable << " item " << chosen;
        }
    }
}
