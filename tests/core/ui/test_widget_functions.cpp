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
