/*
 * Checks two scanners of SQL text: one turns named parameters into ? marks, the other cuts a
 * script into statements.
 */
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include <gtest/gtest.h>

TEST(ParseParams, MarksEachNameOutsideLiteralsAndComments)
{
    QString text;
    QStringList names;
    db::parseParams("SELECT ':VNO', \"A:B\" FROM T WHERE X=:VCIA AND Y=:vcia -- :VCOM\n AND Z=:V_2 /* :VX */", text,
                    names);
    // Names come back in upper case, one per mark and in order, so :VCIA and :vcia give two
    // entries, matching the first two ? marks.
    EXPECT_EQ(names, (QStringList{"VCIA", "VCIA", "V_2"}));
    EXPECT_EQ(text, "SELECT ':VNO', \"A:B\" FROM T WHERE X=? AND Y=? -- :VCOM\n AND Z=? /* :VX */");
}

TEST(ScriptSplit, HonoursSetTermLiteralsAndComments)
{
    const QString script = "CREATE TABLE T (A VARCHAR(5) DEFAULT ';');\n"
                           "-- a comment; with a semicolon\n"
                           "SET TERM ^ ;\n"
                           "CREATE PROCEDURE P AS BEGIN INSERT INTO T VALUES ('x;y'); END^\n"
                           "SET TERM ; ^\n"
                           "INSERT INTO T VALUES ('it''s');";
    const QStringList parts = db::Script::split(script);
    // SET TERM only switches the terminator and yields no part, so five statements leave three.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], "CREATE TABLE T (A VARCHAR(5) DEFAULT ';')");
    EXPECT_EQ(parts[1], "CREATE PROCEDURE P AS BEGIN INSERT INTO T VALUES ('x;y'); END");
    EXPECT_EQ(parts[2], "INSERT INTO T VALUES ('it''s')");
}
