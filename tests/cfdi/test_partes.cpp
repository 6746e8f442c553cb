/*
 * Adds two parts to a TPARTES list and reads them back by index, with texts kept exactly as set
 * and indexes outside the list refused by an exception.
 */
#include "cfdi/records/TPARTES.h"
#include <gtest/gtest.h>

TEST(Partes, LinesComeBackInTheOrderAdded)
{
    TPARTES partes;
    EXPECT_TRUE(partes.LIST_PARTE.isEmpty());
    TPARTE cafe;
    cafe.SetCantidad("2");
    cafe.SetUnidad("PIEZA");
    cafe.SetDescripcion("Café");
    cafe.SetValorUnitario("50.00");
    cafe.SetImporte("100.00");
    cafe.PORC_IVA = "0.160000";
    TPARTE pan;
    pan.SetCantidad("1.500");
    pan.SetNoIdentificacion("");
    partes.ADD_PARTE(cafe);
    partes.ADD_PARTE(pan);

    EXPECT_EQ(partes.GET_PARTE(0).GetDescripcion(), "Café");
    EXPECT_EQ(partes.GET_PARTE(0).GetImporte(), "100.00");
    EXPECT_EQ(partes.GET_PARTE(0).PORC_IVA, "0.160000");
    EXPECT_EQ(partes.GET_PARTE(1).GetCantidad(), "1.500");
    EXPECT_EQ(partes.GET_PARTE(1).GetNoIdentificacion(), "");
    // Caught by hand rather than with EXPECT_THROW because the message, which must name the index
    // asked for, is compared too; without an exception ADD_FAILURE reports it.
    try {
        partes.GET_PARTE(2);
        ADD_FAILURE() << "index 2 of two lines answered";
    } catch (const XmlIndexError& e) {
        EXPECT_EQ(e.message(), "Índice de lista fuera de límites (2)");
    }
    EXPECT_THROW(partes.GET_PARTE(-1), XmlIndexError);
}
