#include "core/base/TCON_DB.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestErrors.h"
#include "support/TestSql.h"
#include "sync/rules/TNOTIFIC.h"
#include <gtest/gtest.h>

// A row written from a map and read back; what the map leaves out or cannot say as a number is
// stored as 0 or empty; the required keys are named when missing.
TEST(Notifications, StoreReadAndMarkMailed)
{
    TCON_DB conn(TestDb::freshCopy("notifications"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const TMapString row{
        {"ID_NOTIFI", "4"},          {"MODULO", "TFCAN_TICKET"}, {"ID_USER", "7"}, {"FECHA_MOV", "10/05/2024 10:30:00"},
        {"ACTION", "CANCEL_TICKET"}, {"REASON", "MOTIVO"},       {"VALE", "X12"},  {"SERIE", "0"}};
    TNOTIFIC::INSERT_NOTIFI(&row, conn);
    TNOTIFIC::INSERT_NOTIFI(nullptr, conn);
    TMapString read{{"OTRA", "CLAVE"}};
    TNOTIFIC::get_notification(4, read, conn);
    EXPECT_EQ(read.value("ID_NOTIFI"), "4");
    EXPECT_EQ(read.value("VALE"), "0");
    EXPECT_EQ(read.value("ENVIAR"), "0");
    EXPECT_EQ(read.value("ENVIADO"), "0");
    EXPECT_EQ(read.value("DESCRIPTION"), "");
    EXPECT_EQ(read.value("FECHA_MOV"), "10/05/2024 10:30:00");
    EXPECT_EQ(read.value("OTRA"), "CLAVE");

    TNOTIFIC::update_enviado_mail(4, conn);
    TNOTIFIC::update_enviado_mail(99, conn);
    TNOTIFIC::get_notification(4, read, conn);
    EXPECT_EQ(read.value("ENVIADO"), "1");
    TMapString none{{"A", "B"}};
    TNOTIFIC::get_notification(99, none, conn);
    EXPECT_EQ(none, (TMapString{{"A", "B"}}));

    for (const char* key : {"ID_NOTIFI", "ID_USER", "FECHA_MOV"}) {
        TMapString incomplete = row;
        incomplete.remove(key);
        EXPECT_EQ(errorOf([&] { TNOTIFIC::INSERT_NOTIFI(&incomplete, conn); }),
                  QString("NO SE ENCONTRO PARAMETRO DEL SISTEMA:") + key);
    }
    TMapString badDate = row;
    badDate.insert("FECHA_MOV", "AYER");
    EXPECT_EQ(errorOf([&] { TNOTIFIC::INSERT_NOTIFI(&badDate, conn); }), "Error CONVERSION FECHA AYER");
    TCON_DB::ROLLBACK(&conn);
}
