#include "CentralFixture.h"
#include "core/base/TUTILS_DB.h"
#include "platform/base/AppError.h"
#include "support/TestErrors.h"
#include "sync/data/TPROC_WEB_DAO.h"
#include "sync/records/TresolanContract.h"
#include "sync/rules/TWEB_PROCCES.h"
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <functional>
#include <thread>

namespace {

using Client = TWEB_PROCCES::Client;

// One logged wrapper: its process row, the operation it calls and whether it uploads.
struct Wrapper {
    int proc;
    const char* operation;
    // Decides what a success leaves in STATUS_EXEC_SCRIPT: 10 for an upload, 0 for the others.
    bool upload;
    std::function<Client(TCON_DB&)> run;
};

// Listed in the order of their process rows, so wrappers()[0] is process 1, which one test relies
// on. All pass the date "01/02/2024 10:00:00", later expected in FECHA_PARAM. Processes 4 and 6
// take one more number at the end.
const QList<Wrapper>& wrappers()
{
    static const QList<Wrapper> all{
        {1, "atualizaProductos", false,
         [](TCON_DB& c) {
             return TWEB_PROCCES::EXEC_WS_UPDATE_CAT_PRODUCTOS_WITH_LOG(c, 5, "pc", "01/02/2024 10:00:00", "ALM1", 3,
                                                                        "pp");
         }},
        {2, "actualizaExistencias", true,
         [](TCON_DB& c) {
             return TWEB_PROCCES::EXEC_WS_UPDATE_INVENTARIO_WITH_LOG(c, "<E/>", 5, "pc", "01/02/2024 10:00:00", "ALM1",
                                                                     3, "pp");
         }},
        {3, "insertarventa", true,
         [](TCON_DB& c) {
             return TWEB_PROCCES::EXEC_WS_INS_VENTAS_WITH_LOG(c, "<VENTAS/>", 5, "pc", "01/02/2024 10:00:00", "ALM1", 3,
                                                              "pp");
         }},
        {4, "atualizaCompras", false,
         [](TCON_DB& c) {
             return TWEB_PROCCES::EXEC_WS_UPDATE_COMPRAS_WITH_LOG(c, 5, "pc", "01/02/2024 10:00:00", "ALM1", 3, "pp",
                                                                  9);
         }},
        {5, "altaTraspaso", true,
         [](TCON_DB& c) {
             return TWEB_PROCCES::EXEC_WS_INS_TRASPASO_WITH_LOG(c, "<T/>", 5, "pc", "01/02/2024 10:00:00", "ALM1", 3,
                                                                "pp");
         }},
        {6, "obtenerTraspasoDestino", false,
         [](TCON_DB& c) {
             return TWEB_PROCCES::EXEC_WS_GET_TRASPASO_DETS_WITH_LOG(c, 5, "pc", "01/02/2024 10:00:00", "ALM1", 3, "pp",
                                                                     70);
         }},
    };
    return all;
}

class ProcessRows : public CentralFixture {
protected:
    // Commits the row at once so that the wrapper's connection and outside readers both find it.
    // STATUS_EXEC_SCRIPT starts at 6, a value no finished run leaves, so a run that forgets to
    // write it is noticed.
    void addRow(int proc, int idTrans = 0, int status = 0, const QString& fechaParamLast = {})
    {
        execCommitted(path,
                      "INSERT INTO PROC_WS_VR (ID_PROC,TIPO_PROC,ID_TRANS,STATUS,FECHA_PARAM_LAST,STATUS_EXEC_SCRIPT,"
                      "ULTIMA_TRANS_EXITOSA) VALUES (:P,0,:T,:S,:F,6,0)",
                      {{"P", proc}, {"T", idTrans}, {"S", status}, {"F", fechaParamLast}});
    }
    // Sees only committed data, so a value read here while the test has not committed was
    // committed by the wrapper. A missing row gives an invalid QVariant, which toInt() turns into
    // 0.
    QVariant cell(int proc, const QString& column)
    {
        // The column names come from the tests themselves.
        return readCommitted(path, "SELECT " + column + " FROM PROC_WS_VR WHERE ID_PROC=:P", {{"P", proc}});
    }
    // A step of 0 reads the counter without advancing it, so calling this does not disturb the
    // numbers under test.
    int currentW() { return TUTILS_DB::GET_FOLIO("W", 0, *conn); }
};

}  // namespace

TEST_F(ProcessRows, RunNumbersRepeatAfterAFailureOrAnInterruptionAndAdvanceAfterASuccess)
{
    addRow(3);
    const int w = currentW();
    struct Run {
        bool accepted;
        int expectedTrans;  // offset from the counter before the first run
    };
    // First run on ID_TRANS 0: a new number; a failure keeps it for the next run; a success
    // ends it; the run after the success takes the next number.
    const QList<Run> runs{{false, 1}, {true, 1}, {true, 2}, {false, 3}, {false, 3}};
    // With the counter at 20 the five runs use 21 (fails), 21 (succeeds), 22 (succeeds), 23
    // (fails) and 23 (fails): only a run that follows a success, or the very first, takes a new
    // number.
    for (int i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        central.reply("insertarventa", runs[i].accepted ? QStringList{"0", "x"} : QStringList{"-9", "NO"});
        TWEB_PROCCES::EXEC_WS_INS_VENTAS_WITH_LOG(*conn, "<VENTAS/>", 5, "pc", "F", "ALM1", 3, "pp");
        EXPECT_EQ(cell(3, "ID_TRANS").toInt(), w + runs[i].expectedTrans);
        EXPECT_EQ(cell(3, "STATUS").toInt(), runs[i].accepted ? 10 : 5);
    }
    // The two failures on w + 3 do not move the last successful number.
    EXPECT_EQ(cell(3, "ULTIMA_TRANS_EXITOSA").toInt(), w + 2);

    // A run stopped after it was marked running (status 1) keeps its number too.
    execCommitted(path, "UPDATE PROC_WS_VR SET STATUS=1 WHERE ID_PROC=3");
    // The row still carries w + 3 from the failed runs, and its status was just forced from 5 to
    // 1. The counter checked at the end shows that no further number was drawn.
    central.reply("insertarventa", {"0"});
    TWEB_PROCCES::EXEC_WS_INS_VENTAS_WITH_LOG(*conn, "<VENTAS/>", 5, "pc", "F", "ALM1", 3, "pp");
    EXPECT_EQ(cell(3, "ID_TRANS").toInt(), w + 3);
    EXPECT_EQ(currentW(), w + 3);
}

TEST_F(ProcessRows, EveryWorkstationSeesTheRunWhileTheServiceHoldsTheRequest)
{
    addRow(1, 4, 10);
    // Must be set before the run starts, so that the request stays unanswered while the row is
    // inspected.
    central.soap().hold();
    // -1 is no status of the row, so it tells a read that never happened from a real one.
    std::atomic<int> seen{-1};
    // The run blocks the main thread until the service answers, so a second thread has to look at
    // the row and then release the request. It waits for the request to arrive first, which proves
    // that status 1 was committed before anything was sent.
    std::thread watcher([&] {
        while (central.soap().requests().isEmpty())
            QThread::msleep(10);
        seen = readCommitted(path, "SELECT STATUS FROM PROC_WS_VR WHERE ID_PROC=1").toInt();
        central.soap().release();
    });
    const Client client = wrappers()[0].run(*conn);
    // Joining first makes sure the watcher has stored its reading before it is compared.
    watcher.join();
    EXPECT_EQ(seen.load(), 1);
    EXPECT_TRUE(client->RESULTADO.CORRECTO);
    EXPECT_EQ(cell(1, "STATUS").toInt(), 10);
}

TEST_F(ProcessRows, EachWrapperRecordsItsOutcomeInItsOwnRow)
{
    for (const Wrapper& w : wrappers()) {
        SCOPED_TRACE(w.operation);
        addRow(w.proc, 0, 0, "03/03/2024 08:00:00");
        // Taken from the operation's own entry in the contract, since the expected code is looked
        // up per operation and not assumed to be the same for all.
        const QString successCode = tresolan::operation(w.operation).successCode;
        central.reply(w.operation, {successCode, "detalle"});
        // Two seconds of slack, so a start time stored with its fraction cut off does not fall
        // before this moment.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        const Client ok = w.run(*conn);
        ASSERT_TRUE(ok->RESULTADO.CORRECTO) << ok->RESULTADO.ERROR.toStdString();
        const QDateTime started = cell(w.proc, "FECHA_INI_PROC").toDateTime();
        EXPECT_GE(started, before);
        EXPECT_GE(cell(w.proc, "FECHA_FIN_PROC").toDateTime(), started);
        EXPECT_EQ(cell(w.proc, "STATUS").toInt(), 10);
        EXPECT_EQ(cell(w.proc, "FECHA_PARAM").toString(), "01/02/2024 10:00:00");
        EXPECT_EQ(cell(w.proc, "ULTIMA_TRANS_EXITOSA").toInt(), cell(w.proc, "ID_TRANS").toInt());
        // A success also copies its start and end into the _LAST columns.
        EXPECT_EQ(cell(w.proc, "FECHA_INI_PROC_LAST").toDateTime(), started);
        EXPECT_EQ(cell(w.proc, "FECHA_FIN_PROC_LAST").toDateTime(), cell(w.proc, "FECHA_FIN_PROC").toDateTime());
        // The next run's date stays until the caller has stored what the service answered.
        EXPECT_EQ(cell(w.proc, "FECHA_PARAM_LAST").toString(), "03/03/2024 08:00:00");
        // An upload ends with its script state closed and a fixed text. The others are left at 0
        // with only the success code as description; the service's "detalle" is not stored.
        if (w.upload) {
            EXPECT_EQ(cell(w.proc, "STATUS_EXEC_SCRIPT").toInt(), 10);
            EXPECT_EQ(cell(w.proc, "DESCRIPCION_RES").toString(), "OK SUCCES SIN SCRIPT");
        } else {
            EXPECT_EQ(cell(w.proc, "STATUS_EXEC_SCRIPT").toInt(), 0);
            EXPECT_EQ(cell(w.proc, "DESCRIPCION_RES").toString(), successCode);
        }

        const int trans = cell(w.proc, "ID_TRANS").toInt();
        // Longer than the 500 characters kept: the "-5", the line break and 497 of the 600 letters
        // remain.
        const QString longReason(600, QChar('x'));
        central.reply(w.operation, {"-5", longReason});
        const Client failed = w.run(*conn);
        EXPECT_FALSE(failed->RESULTADO.CORRECTO);
        EXPECT_EQ(cell(w.proc, "STATUS").toInt(), 5);
        // A run after a success takes a new number.
        EXPECT_EQ(cell(w.proc, "ID_TRANS").toInt(), currentW());
        EXPECT_NE(cell(w.proc, "ID_TRANS").toInt(), trans);
        EXPECT_EQ(cell(w.proc, "DESCRIPCION_RES").toString(), ("-5\n" + longReason).left(500));
        // The failed run has a newer ID_TRANS, but the last successful number stays at that of the
        // run before.
        EXPECT_EQ(cell(w.proc, "ULTIMA_TRANS_EXITOSA").toInt(), trans);
        EXPECT_EQ(cell(w.proc, "FECHA_PARAM_LAST").toString(), "03/03/2024 08:00:00");
        // For an upload this was 10 after the success, so a failure has to reset it.
        EXPECT_EQ(cell(w.proc, "STATUS_EXEC_SCRIPT").toInt(), 0);
    }
}

TEST_F(ProcessRows, AMissingRowRaisesBeforeAnythingIsWrittenOrSent)
{
    // No row is added here, so each wrapper must stop at the lookup, before it draws a number from
    // the counter.
    for (const Wrapper& w : wrappers()) {
        SCOPED_TRACE(w.operation);
        const int before = currentW();
        // Processes 4 and 6 report the purchases text, the other four the catalogue one.
        const QString expected = (w.proc == 4 || w.proc == 6) ? "Error: SIN CONFIGURACION WS COMPRAS"
                                                              : "Error: SIN CONFIGURACION WS CATALOGOS";
        EXPECT_EQ(errorOf([&] { w.run(*conn); }), expected);
        EXPECT_EQ(currentW(), before);
    }
    EXPECT_TRUE(central.soap().calls().isEmpty());
    // An invalid value means the query found no row, so the wrappers did not create the missing
    // one either.
    EXPECT_FALSE(readCommitted(path, "SELECT FIRST 1 ID_PROC FROM PROC_WS_VR").isValid());
}

TEST_F(ProcessRows, TheLastSuccessDateFallsBackToTheFirstDate)
{
    EXPECT_EQ(TPROC_WEB_DAO::GET_LAST_FECHA_PROC_OK_ENVIO(nullptr), "01/01/2018 01:01:00");
    // The stored date counts only when the bean has both a transaction number and a date. With the
    // date alone, or with ID_TRANS 8 and an empty date, the result is the first date, 01/01/2018.
    TPROC_WEB_BEAN bean;
    bean.FECHA_PARAM_LAST = "05/03/2024 14:07:09";
    EXPECT_EQ(TPROC_WEB_DAO::GET_LAST_FECHA_PROC_OK_ENVIO(&bean), "01/01/2018 01:01:00");
    bean.ID_TRANS = 8;
    EXPECT_EQ(TPROC_WEB_DAO::GET_LAST_FECHA_PROC_OK_ENVIO(&bean), "05/03/2024 14:07:09");
    bean.FECHA_PARAM_LAST.clear();
    EXPECT_EQ(TPROC_WEB_DAO::GET_LAST_FECHA_PROC_OK_ENVIO(&bean), "01/01/2018 01:01:00");
    // Unlike the date lookup, which accepts a null bean, asking for a new number without one
    // raises.
    EXPECT_EQ(errorOf([&] { TPROC_WEB_DAO::GET_NEW_ID_TRANS(nullptr, *conn); }),
              "Error: NO EXISTE PARAMETRO CONFIGURADO DE WS CATALOGO");
}

TEST_F(ProcessRows, TheScriptStateUpdatesCutTheirTextAndOnlyOneWritesTheDate)
{
    addRow(4, 7, 10, "01/02/2024 00:00:00");
    TPROC_WEB_BEAN state;
    state.ID_PROC = 4;
    state.STATUS = 6;
    // One character over the limit. The cut is made in the caller's own bean, which is why its
    // size is 500 afterwards.
    state.DESCRIPCION_RES = QString(501, QChar('e'));
    // Differs from the date in the row, so it would show if the error variant wrote it.
    state.FECHA_PARAM_LAST = "09/09/2024 09:09:09";
    TPROC_WEB_DAO::MODIFICAR__STATUS_PROC_EXEC_SCRIPT_WITH_ERROR(state, *conn);
    // cell() reads only committed data, so the update has to be committed before it is checked.
    conn->commitRetaining();
    EXPECT_EQ(state.DESCRIPCION_RES.size(), 500);
    EXPECT_EQ(cell(4, "STATUS_EXEC_SCRIPT").toInt(), 6);
    EXPECT_EQ(cell(4, "FECHA_PARAM_LAST").toString(), "01/02/2024 00:00:00");
    state.STATUS = 10;
    // The success variant writes the date just as the bean has it, so an empty one erases what the
    // row held. A caller must fill FECHA_PARAM_LAST before using it.
    state.FECHA_PARAM_LAST.clear();
    TPROC_WEB_DAO::MODIFICAR__STATUS_PROC_EXEC_SCRIPT(state, *conn);
    conn->commitRetaining();
    EXPECT_EQ(cell(4, "STATUS_EXEC_SCRIPT").toInt(), 10);
    EXPECT_EQ(cell(4, "FECHA_PARAM_LAST").toString(), "");
}

TEST_F(ProcessRows, ThePlainWrappersCallWithoutTouchingTheRows)
{
    // Seeded with a number and a finished status, so either would change if one of these calls
    // logged itself as a run.
    addRow(3, 4, 10);
    const QList<QPair<const char*, std::function<Client(TCON_DB&)>>> plain{
        {"verificaTraspaso",
         [](TCON_DB& c) {
             return TWEB_PROCCES::EXEC_WS_VERIFY_TRASPASO(c, 5, 3, 2, 77, "pc", "pp", "F", "ALM1", "obs");
         }},
        {"obtenerInventarios", [](TCON_DB& c) { return TWEB_PROCCES::EXEC_WS_INVENTARIOS(c, 5, "pc", "F", "ALM1"); }},
        {"getChangeDataStructure",
         [](TCON_DB& c) { return TWEB_PROCCES::EXEC_WS_SYS(5, 3, "ALM1", "pc", "F", "pp", c); }},
    };
    for (const auto& [operation, run] : plain) {
        SCOPED_TRACE(operation);
        const Client client = run(*conn);
        EXPECT_TRUE(client->RESULTADO.CORRECTO);
        // The recorded calls pile up over the loop, so the latest one belongs to this pass.
        EXPECT_EQ(central.soap().calls().last().operation, operation);
    }
    EXPECT_EQ(cell(3, "ID_TRANS").toInt(), 4);
    EXPECT_EQ(cell(3, "STATUS").toInt(), 10);

    removeCentralRow();
    for (const auto& [operation, run] : plain) {
        SCOPED_TRACE(operation);
        EXPECT_NE(errorOf([&] { run(*conn); }), "(no error)");
    }
    // Still the three calls of the first loop: without the central row each wrapper raises before
    // it sends anything.
    EXPECT_EQ(central.soap().calls().size(), plain.size());
}
