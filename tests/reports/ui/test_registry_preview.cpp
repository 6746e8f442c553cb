#include "reports/RegistryFixture.h"
#include "support/TestUi.h"

using namespace registry_test;

TEST_F(RegistryTest, PreviewReturnsWhenTheWindowIsClosed)
{
    EXPECT_TRUE(closingModals([&] { EXPECT_EQ(registry.CHOOSE_SIMPLE_REPORT("TFMAXIMOS", 0, datos), "OK"); }));
    EXPECT_EQ(filled(), QStringList{"TFMAXIMOS"});
}
