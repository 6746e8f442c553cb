#include "core/base/TCON_DB.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineErrors.h"
#include "platform/ui/UiMessages.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QFile>
#include <gtest/gtest.h>
#include <ibase.h>

namespace {

class EngineErrorsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        database = TestDb::freshCopy("engine_errors");
        TCON_DB conn(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        conn.script().execute(
            "CREATE TABLE PADRE (ID INTEGER NOT NULL PRIMARY KEY);"
            "CREATE TABLE HIJO (ID INTEGER NOT NULL PRIMARY KEY, PADRE INTEGER REFERENCES PADRE (ID), "
            "NOMBRE VARCHAR(5) NOT NULL, N SMALLINT);"
            "INSERT INTO PADRE (ID) VALUES (1);"
            "INSERT INTO HIJO (ID, PADRE, NOMBRE, N) VALUES (1, 1, 'UNO', 1);");
        TCON_DB::COMMIT(&conn, true);
    }
    // The failure the engine raises for a statement, described as a screen shows it.
    static QString failureOf(const QString& sql, const QVariantMap& params = {})
    {
        TCON_DB conn(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        try {
            execSql(conn, sql, params);
        } catch (const db::DbError& e) {
            return db::describeError(e);
        }
        ADD_FAILURE() << "no failure: " << sql.toStdString();
        return {};
    }
    static inline QString database;
};

TEST_F(EngineErrorsTest, CommonEngineErrorsReadInSpanish)
{
    const struct {
        const char* sql;
        QVariantMap params;
        const char* text;
    } cases[] = {
        {"INSERT INTO HIJO (ID, NOMBRE) VALUES (2, NULL)", {}, "EL CAMPO NOMBRE ES OBLIGATORIO"},
        {"INSERT INTO HIJO (ID, NOMBRE) VALUES (2, :V)",
         {{"V", "SEIS LETRAS"}},
         "UN TEXTO ES MAS LARGO DE LO QUE ADMITE SU CAMPO"},
        {"INSERT INTO HIJO (ID, NOMBRE, N) VALUES (2, 'X', :V)",
         {{"V", 70000}},
         "UN NUMERO ESTA FUERA DEL RANGO QUE ADMITE SU CAMPO"},
        {"UPDATE HIJO SET N = 1 WHERE ID = 9223372036854775807 + 1",
         {},
         "UN NUMERO ESTA FUERA DEL RANGO QUE ADMITE SU CAMPO"},
        {"INSERT INTO HIJO (ID, NOMBRE) VALUES (:V, 'X')",
         {{"V", "DOS"}},
         "EL VALOR \"DOS\" NO ES VALIDO PARA SU CAMPO (SE ESPERA UN NUMERO O UNA FECHA)"},
        {"INSERT INTO HIJO (ID, NOMBRE) VALUES (1, 'X')", {}, "YA EXISTE UN REGISTRO CON ESA CLAVE (ID = 1)"},
        {"INSERT INTO HIJO (ID, PADRE, NOMBRE) VALUES (2, 9, 'X')",
         {},
         "EL VALOR NO EXISTE EN EL CATALOGO AL QUE HACE REFERENCIA"},
        {"DELETE FROM PADRE WHERE ID = 1",
         {},
         "EL REGISTRO ESTA EN USO EN OTROS DATOS: NO SE PUEDE ELIMINAR NI CAMBIAR SU CLAVE"},
        // The company database's own exceptions by their text, without where they were raised.
        {"EXECUTE BLOCK AS BEGIN EXCEPTION E_INVENTARIO 'MES NO VALIDO: 13'; END", {}, "MES NO VALIDO: 13"},
        // A database of another kind or version than the program expects.
        {"UPDATE NO_EXISTE SET N = 1", {}, "LA BASE DE DATOS NO TIENE LA TABLA NO_EXISTE"},
        {"UPDATE HIJO SET NO_EXISTE = 1", {}, "LA BASE DE DATOS NO TIENE LA COLUMNA NO_EXISTE"},
        // An engine error the system has no words of its own for.
        {"UPDATE HIJO SET", {}, "ERROR EN LA BASE DE DATOS"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.sql, c.params), c.text) << c.sql;
}

// A database file that cannot be opened says why in Spanish after the database's name, the
// engine's words kept apart for the error log.
TEST_F(EngineErrorsTest, ADatabaseThatCannotBeOpenedSaysWhyInSpanish)
{
    const QString notADatabase = TestDb::runDir() + "/NO_ES_BASE.FDB";
    QFile junk(notADatabase);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(16384, 'x'));
    junk.close();
    const struct {
        QString file, reason, engine;
    } cases[] = {
        {TestDb::runDir() + "/NO_EXISTE.FDB", "NO EXISTE O NO SE PUEDE ABRIR EL ARCHIVO DE LA BASE DE DATOS",
         "I/O error"},
        {notADatabase, "EL ARCHIVO NO ES UNA BASE DE DATOS", "not a valid database"},
    };
    for (const auto& c : cases) {
        try {
            TCON_DB conn(c.file, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            ADD_FAILURE() << "opened " << c.file.toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(db::describeError(e),
                      "ERROR AL CONECTARSE A:" + c.file + " /ERROR AL CONECTAR A LA BD: " + c.file + " e:" + c.reason);
            EXPECT_TRUE(db::wordsLeftOut(e).contains(c.engine)) << db::wordsLeftOut(e).toStdString();
        }
    }
}

// A failure retold in a caller's words keeps its codes for whoever runs the work again, and reads
// as told, never translated a second time.
TEST_F(EngineErrorsTest, AFailureRetoldKeepingItsCodesReadsAsTold)
{
    TCON_DB conn(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    try {
        try {
            execSql(conn, "INSERT INTO HIJO (ID) VALUES (4)");
        } catch (const std::exception& e) {
            db::raiseAs("Error AL ACTUALIZAR RUTA:", e);
        }
        ADD_FAILURE() << "no failure";
    } catch (const db::DbError& e) {
        EXPECT_EQ(e.engineCode(), isc_not_valid);
        EXPECT_EQ(db::describeError(e), "Error AL ACTUALIZAR RUTA:EL CAMPO NOMBRE ES OBLIGATORIO");
        EXPECT_TRUE(db::wordsLeftOut(e).contains("validation error")) << db::wordsLeftOut(e).toStdString();
    }
    TCON_DB::ROLLBACK(&conn);
}

TEST_F(EngineErrorsTest, RowLockedByAnotherWorkstationAsksToTryAgain)
{
    TCON_DB holder(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    execSql(holder, "UPDATE HIJO SET N = 2 WHERE ID = 1");
    TCON_DB other(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    other.DBT_->params = {"read_committed", "rec_version", "nowait"};
    try {
        execSql(other, "UPDATE HIJO SET N = 3 WHERE ID = 1");
        FAIL() << "the row was not locked";
    } catch (const db::DbError& e) {
        EXPECT_EQ(db::describeError(e), "EL REGISTRO ESTA SIENDO MODIFICADO EN OTRA ESTACION; INTENTE DE NUEVO");
    }
    TCON_DB::ROLLBACK(&holder);
}

// A server out of reach reads as the database layer said it, whatever wrapped it, naming at most
// the server; the engine's words and the database file are left to the error log.
TEST_F(EngineErrorsTest, ALostServerReadsInSpanishWithoutTheEngineWords)
{
    const QString file = "127.0.0.1/3050:/srv/EMPRESA.FDB";
    const QString refused = "ERROR AL CONECTARSE A:" + file + " /ERROR AL CONECTAR A LA BD: " + file
                            + " e:Unable to complete network request to host \"127.0.0.1\".";
    const struct {
        db::DbError failure;
        QString text;
    } cases[] = {
        {db::DbError(" TVENTAD.SAVE_VENTA: " + db::kNoServer, 0, {isc_att_shutdown}, "connection shutdown"),
         db::kNoServer},
        {db::DbError(db::noServer("127.0.0.1/3050"), 0, {isc_network_error}, refused), db::noServer("127.0.0.1/3050")},
        {db::DbError("Error: " + db::kSilentServer + "127.0.0.1/3050", 0, isc_network_error),
         db::kSilentServer + "127.0.0.1/3050"},
        {db::DbError("Error writing data to the connection.", 0, {isc_net_write_err}), db::kNoServer},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::describeError(c.failure), c.text) << c.failure.message().toStdString();
}

// An attachment the embedded engine of this computer ended is never shown as a lost server: the
// screen says that this computer's database closed the connection, at the unit's first statement
// after the end as at its next one, which the database layer refuses itself.
TEST_F(EngineErrorsTest, AnAttachmentTheEmbeddedEngineEndedIsNeverShownAsALostServer)
{
    TCON_DB conn(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    execSql(conn, "UPDATE HIJO SET N = 5 WHERE ID = 1");
    execCommitted(database, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    for (int statement = 0; statement < 2; ++statement) {
        try {
            execSql(conn, "UPDATE HIJO SET N = 6 WHERE ID = 1");
            ADD_FAILURE() << "the ended attachment ran a statement";
        } catch (const db::DbError& e) {
            EXPECT_EQ(db::describeError(e), db::kEngineEnded) << e.message().toStdString();
        }
    }
    TCON_DB::ROLLBACK(&conn);
}

// Screens show the translation of an engine error and any other failure by its own text; the
// words a screen leaves out (the engine's, an outside component's detail) go to the error log,
// with the screen's name, and a failure told whole is not logged.
TEST_F(EngineErrorsTest, ScreensShowTheTranslationAndOtherFailuresAsTheyAreAndLogWhatTheyLeaveOut)
{
    QStringList messages;
    CapturedUi capture(messages);
    QStringList logged;
    db::setFailureLog([&](const std::exception& e, const QString& screen) {
        const auto* failure = dynamic_cast<const AppError*>(&e);
        logged << screen + ":" + errorText(e) + (failure ? "|" + failure->detail() : QString());
    });
    QWidget screen;
    ui::guarded(&screen, [] {
        TCON_DB conn(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        execSql(conn, "INSERT INTO HIJO (ID) VALUES (3)");
    });
    ui::guarded(&screen, [] { throw AppError("SIN PERMISO PARA CONTINUAR"); });
    ui::guarded(&screen, [] { throw db::DbError("Campo no encontrado: X"); });
    try {
        throw AppError("NO SE PUDO HACER EL RESPALDO", "cannot open backup file");
    } catch (const std::exception& e) {
        ui::error(e, nullptr, "Error: ");
    }
    db::setFailureLog({});
    EXPECT_EQ(messages, QStringList({"EL CAMPO NOMBRE ES OBLIGATORIO", "SIN PERMISO PARA CONTINUAR",
                                     "Campo no encontrado: X", "Error: NO SE PUDO HACER EL RESPALDO"}));
    ASSERT_EQ(logged.size(), 2) << logged.join('|').toStdString();
    EXPECT_TRUE(logged[0].startsWith("QWidget:")) << logged[0].toStdString();
    EXPECT_TRUE(logged[0].contains("NOMBRE")) << logged[0].toStdString();  // the engine's words
    EXPECT_EQ(logged[1], ":NO SE PUDO HACER EL RESPALDO|cannot open backup file");
}

// A failure a class tells as text goes to the error log under the class's name; a failure met
// while the log is written (the log's own database lost) is neither logged in turn nor raised.
TEST_F(EngineErrorsTest, AFailureToldAsTextIsLoggedOnceUnderItsTeller)
{
    QStringList logged;
    db::setFailureLog([&](const std::exception& e, const QString& teller) {
        logged << teller + ":" + db::wordsLeftOut(e);
        db::toldAndLogged(AppError("NO SE ESCRIBIO EL REGISTRO", "lost log database"), "ErrorLog");
        throw db::DbError("the log cannot be written");
    });
    const QString told = db::toldAndLogged(AppError("NO SE GUARDO EL TRASPASO", "deadlock"), "DirectTransfer");
    const QString whole = db::toldAndLogged(AppError("SIN PERMISO PARA CONTINUAR"), "DirectTransfer");
    db::setFailureLog({});
    EXPECT_EQ(told, "NO SE GUARDO EL TRASPASO");
    EXPECT_EQ(whole, "SIN PERMISO PARA CONTINUAR");
    EXPECT_EQ(logged, QStringList({"DirectTransfer:deadlock"}));
}

}  // namespace
