#include "cfdi/rules/TCartaPorteService.h"
#include "core/base/TCON_DB.h"
#include "support/TestDb.h"
#include <gtest/gtest.h>

namespace {

// An address code is looked up in its key's catalog under its parent code: the filter given, or
// the parent's attribute of the address when one is given.
TEST(AddressCatalogs, CodesAreLookedUpUnderTheirParent)
{
    TCON_DB sat(TestDb::satCopy("address_catalogs"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const TMapString guadalajara = {{"Estado", "JAL"}, {"CodigoPostal", "44100"}};
    struct Case {
        const char* key;
        const char* code;
        const char* filter;
        const TMapString* source;
        const char* description;  // null: not found
    };
    const Case cases[] = {
        {"Estado", "NLE", "", nullptr, "Nuevo León"},
        {"Municipio", "039", "NLE", nullptr, "Monterrey"},
        {"Municipio", "039", "", &guadalajara, "Guadalajara"},
        {"Municipio", "039", "CMX", nullptr, nullptr},
        {"Colonia", "0001", "64000", nullptr, "Monterrey Centro"},
        {"Colonia", "0001", "NLE", &guadalajara, "Guadalajara Centro"},
        {"Estado", "XXX", "", nullptr, nullptr},
        {"Pais", "MEX", "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.code);
        const auto found = TCartaPorteService::LOAD_DESCRIPCION_FROM_CATALOGOS(c.key, c.code, sat, c.filter, c.source);
        if (!c.description) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->DESC_CAT_SAT, QString::fromUtf8(c.description));
    }
}

}  // namespace
