#include "cfdi/data/TEXTRADATADAO.h"
#include "core/base/TCON_DB.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <gtest/gtest.h>

TEST(ExtraData, OneRowPerDocumentHoldingTheLastWrite)
{
    const QString path = TestDb::freshCopy("extradata");
    TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TEXTRADATABEAN bean;
    bean.cia = 1;
    bean.tipoDoc = 1;
    bean.folio = 15;
    bean.serie = "F";
    bean.exportacion = "01";
    bean.version = "4.0";
    TEXTRADATADAO::insertUpdate(bean, conn);
    bean.periodicidad = "04";
    bean.meses = "03";
    bean.anio = "2026";
    TEXTRADATADAO::insertUpdate(bean, conn);
    TCON_DB::COMMIT(&conn, false);
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_EXTRADATA").toInt(), 1);

    const TEXTRADATABEAN read = TEXTRADATADAO::getDataBean(1, 1, 15, "F", conn);
    EXPECT_EQ(read.exportacion, "01");
    EXPECT_EQ(read.version, "4.0");
    EXPECT_EQ(read.periodicidad + read.meses + read.anio, "04032026");

    // Another series is another document: its keys come back with empty texts.
    const TEXTRADATABEAN none = TEXTRADATADAO::getDataBean(1, 1, 15, "G", conn);
    EXPECT_EQ(none.serie, "G");
    EXPECT_EQ(none.folio, 15);
    EXPECT_TRUE(none.exportacion.isEmpty() && none.version.isEmpty() && none.anio.isEmpty());
}
