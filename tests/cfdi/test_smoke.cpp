/*
 * Builds a 4.0 Comprobante in an empty document and expects some XML back.
 */
#include "cfdi/schemas/cfdv40.h"
#include <gtest/gtest.h>
TEST(Smoke, Builds) { TXMLDocument d; auto c = cfdv40::GetComprobante40(d); c.Set_Version("4.0"); EXPECT_FALSE(d.XML().isEmpty()); }
