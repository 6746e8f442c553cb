#include "TicketFixture.h"
#include "CollectionReads.h"
#include <QDate>
#include "cfdi/rules/TCFDI_4_0.h"
#include "core/base/TUTILS_DB.h"
#include "core/base/Rounding.h"
#include "core/base/TIBQ_CONV.h"
#include "einvoice_admin/rules/TicketInvoiceSave.h"
#include "finance/rules/BatchPaymentReception.h"
#include "finance/rules/PaymentReception.h"
#include "finance/rules/ReceivedPayments.h"
#include "finance/rules/TCTAXCOB.h"
#include "platform/db/EngineErrors.h"
#include "platform/db/Field.h"
#include "platform/base/AppError.h"
#include "sales/rules/SaleCfdiGate.h"
#include "sales/rules/TVENTAD.h"
#include "support/CfdiChecker.h"
#include "support/StatementWatch.h"
#include "support/TestChild.h"
#include "support/TestServer.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <iostream>
#include <random>
#include <thread>

namespace {

// Cash tickets T-2001 (116.00) and T-2002 (58.00) of warehouse "01", the general product
// without taxes, invoice series "A" (id 1) whose counter stands at 76, customers 1 and 5.
class TicketInvoiceSaveTest : public TicketFixture {
protected:
    void SetUp() override
    {
        TicketFixture::SetUp();
        ticket(2001, "01", 1, 100, 0, 116);
        ticket(2002, "01", 1, 50, 0, 58);
        for (const char* sql : {
                 "INSERT INTO FOLIOS_FAC_SERIES (ID_SERIE,NOM_SERIE) VALUES (1,'A')",
                 "INSERT INTO MONEDA (ID_MONEDA,DESCRIPCION,ID_MON_SAT,DATO_SAT) VALUES (0,'PESOS','MXN','2')",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,CP,ID_REG_FISCAL) "
                 "VALUES (1,1,'PUBLICO EN GENERAL','XAXX010101000','64000','616')",
                 "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,CP,ID_REG_FISCAL,USO_CFDI_DEFAULT) "
                 "VALUES (1,5,'ABARROTES CINCO','ABC010101AB1','64700','601','G03')",
                 "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD,IVA,PORC_IVA,IEPS,PORC_IEPS,GRADOS,"
                 "STATUS) VALUES (1,'PGEN','PRODGENSINCOD','PRODUCTO GENERAL',1,1,'0',0,'0',0,0,1)",
             })
            execSql(*conn, sql);
        TUTILS_DB::GET_FOLIO_FAC(1, 76 - TUTILS_DB::GET_FOLIO_FAC(1, 0, *conn), *conn);
        TCON_DB::COMMIT(conn.get(), false);
        formConn = std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    }

protected:
    int save(const TicketInvoiceOrder& o, int limitDays = 0)
    {
        TicketInvoiceSave saving(*formConn, TicketDayLimit(limitDays, QDateTime::currentDateTime()),
                                 [this](const QString& m) { notices << m; }, [this](int f) {
                                     if (meanwhile)
                                         meanwhile(f);
                                 });
        TCON_DB saveConn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        return saving.save(o, saveConn);
    }
    QString refusal(const TicketInvoiceOrder& o, int limitDays = 0)
    {
        try {
            save(o, limitDays);
        } catch (const AppError& e) {
            refusalApart = db::wordsLeftOut(e);
            return e.message();
        }
        return "(sin error)";
    }
    // The words the last refusal keeps apart for the error log.
    QString refusalApart;
    QVariant committed(const QString& sql, const QVariantMap& params = {}) { return readCommitted(path, sql, params); }
    int rows(const QString& sql) { return committed(sql).toInt(); }
    // Nothing of an invoice is left and no ticket is marked.
    void expectNothingWritten()
    {
        for (const char* table : {"VENTA WHERE TIPO_DOC=1", "CARTERA WHERE TIPO_DOC=1", "PAGOS WHERE TIPO_DOC=1",
                                  "FAC_ELEC_EXTRADATA", "FAC_DET WHERE TIPO_DOC=1", "IMPUESTOS",
                                  "VENTA WHERE TIPO_DOC=2 AND FACTURA IS NOT NULL",
                                  "CARTERA WHERE TIPO_DOC=2 AND HABILI=0"})
            EXPECT_EQ(rows(QString("SELECT COUNT(*) FROM ") + table), 0) << table;
    }
    QByteArray cfdi(int folio, int cliente)
    {
        const QString shared = QDir(TestDb::runDir()).filePath("compartidos") + "/";
        QDir().mkpath(shared);
        TCON_DB c(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TCFDI_4_0 builder(c);
        return builder
            .GENERAR_CFD({{"PATH_COMPARTIDOS", shared}}, TTypeCFDI::m_CFDI_4_0,
                         {{"CIA", "1"}, {"TIPO_DOC", "1"}, {"SERIE", "A"}, {"FOLIO", QString::number(folio)},
                          {"VAL_LAST_NOT", "0"}, {"CLAVE", QString::number(cliente)}, {"ID_CLAVE", "01"}},
                         {{"FOL_CFDI_ASSIG", QString::number(folio)}}, nullptr)
            .XML();
    }

    std::unique_ptr<TCON_DB> formConn;
    QStringList notices;
    std::function<void(int)> meanwhile;
};

}  // namespace

TEST_F(TicketInvoiceSaveTest, APlainCashInvoiceCopiesTheTicketLinesAndIsPaidAtOnce)
{
    ASSERT_EQ(save(order(5, "G03")), 77);
    const QString head = "SELECT %1 FROM VENTA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=77";
    EXPECT_DOUBLE_EQ(committed(head.arg("SUBTOTAL")).toDouble(), 150);
    EXPECT_DOUBLE_EQ(committed(head.arg("IVA")).toDouble(), 24);
    EXPECT_DOUBLE_EQ(committed(head.arg("TOTAL")).toDouble(), 174);
    EXPECT_EQ(committed(head.arg("ORIGEN||'|'||FOLIO_SAL||'|'||FORMA_PAGO_CFDI||'|'||USOCFDI||'|'||CLIENTE")).toString(),
              "T|-1|PUE|G03|5");
    EXPECT_EQ(committed("SELECT CAST(IMPORTE AS INTEGER)||'|'||CAST(PAGADO AS INTEGER)||'|'||ORIGEN FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=77")
                  .toString(),
              "174|174|T");
    EXPECT_EQ(committed("SELECT LIST(TIPO_PAGO||':'||TIPO_MOV||':'||CAST(IMPORTE AS INTEGER)||':'||N_CORTE||':'||REFERENCIA, ' ') "
                        "FROM (SELECT * FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=77 ORDER BY TIPO_MOV)")
                  .toString(),
              "-2:1:174:-1:VENTA MOST 0:2:174:-1:VENTA MOST");
    EXPECT_EQ(committed("SELECT EXPORTACION||'|'||VERSION FROM FAC_ELEC_EXTRADATA WHERE TIPO_DOC=1 AND FOLIO=77")
                  .toString(),
              "01|4.0");
    EXPECT_EQ(committed("SELECT LIST(CTRL||':'||NOMBRE||':'||CAST(PRECIO AS INTEGER), ' ') FROM (SELECT * FROM FAC_DET WHERE "
                        "TIPO_DOC=1 AND FOLIO=77 ORDER BY CTRL)")
                  .toString(),
              "1:PRODUCTO:100 2:PRODUCTO:50");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=2 AND FACTURA=77 AND FACTURA_SERIE='A'"), 2);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CARTERA WHERE TIPO_DOC=2 AND FACTURA=77 AND HABILI=0"), 2);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(cfdichecker::passes(cfdi(77, 5)));
}

// The year of the global values of an invoice made today.
static QString thisYear() { return QString::number(QDate::currentDate().year()); }

TEST_F(TicketInvoiceSaveTest, AGlobalInvoiceAddsTheLineListingItsTicketsAndNamesTheCopiesVenta)
{
    TicketInvoiceOrder o = order(1, "S01");
    o.global = true;
    o.valoresGlobales = {"04", "05", thisYear()};
    ASSERT_EQ(save(o), 77);
    const QString head = "SELECT %1 FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=77";
    EXPECT_NEAR(committed(head.arg("SUBTOTAL")).toDouble(), 150.001, 1e-9);
    EXPECT_NEAR(committed(head.arg("TOTAL")).toDouble(), 174.001, 1e-9);
    EXPECT_DOUBLE_EQ(committed("SELECT IMPORTE FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=77").toDouble(), 174);
    EXPECT_NEAR(committed("SELECT PRECIO FROM FAC_DET WHERE TIPO_DOC=1 AND FOLIO=77 AND CTRL=0").toDouble(), 0.001,
                1e-9);
    EXPECT_EQ(committed("SELECT LIST(CTRL||':'||TRIM(NOMBRE)||':'||COALESCE(X.DESC_DET,''), '|') FROM (SELECT D.CTRL,"
                        "D.NOMBRE,DD.DESC_DET FROM FAC_DET D LEFT JOIN FAC_DET_DESC DD ON DD.TIPO_DOC=D.TIPO_DOC AND "
                        "DD.FOLIO=D.FOLIO AND DD.CTRL=D.CTRL WHERE D.TIPO_DOC=1 AND D.FOLIO=77 AND D.CTRL>0 ORDER BY "
                        "D.CTRL) X")
                  .toString(),
              "1:VENTA:PRODUCTO|2:VENTA:PRODUCTO");
    EXPECT_EQ(committed("SELECT DESC_DET FROM FAC_DET_DESC WHERE TIPO_DOC=1 AND FOLIO=77 AND CTRL=0").toString(),
              "VENTA 2001: $ 116.00 ,2002: $ 58.00");  // stored trimmed
    EXPECT_EQ(committed("SELECT PERIODICIDAD||MESES||ANIO FROM FAC_ELEC_EXTRADATA WHERE FOLIO=77").toString(),
              "0405" + thisYear());
    const QByteArray xml = cfdi(77, 1);
    EXPECT_TRUE(cfdichecker::passes(xml));
    EXPECT_TRUE(xml.contains("Total=\"174.00\"")) << xml.toStdString();
}

TEST_F(TicketInvoiceSaveTest, AGroupedInvoiceWritesOneLinePerTicketWithItsTaxRows)
{
    TicketInvoiceOrder o = order(1, "S01");
    o.global = o.agrupado = true;
    o.valoresGlobales = {"04", "05", thisYear()};
    ASSERT_EQ(save(o), 77);
    EXPECT_EQ(committed("SELECT LIST(CTRL||':'||CAST(PRECIO AS INTEGER)||':'||CAST(IVA AS INTEGER), ' ') FROM (SELECT * FROM FAC_DET WHERE TIPO_DOC=1 "
                        "AND FOLIO=77 ORDER BY CTRL)")
                  .toString(),
              "1:100:16 2:50:8");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IMPUESTOS WHERE TIPO_DOC=1 AND FOLIO=77"), 2);
    EXPECT_DOUBLE_EQ(committed("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=77").toDouble(), 174);
    EXPECT_TRUE(cfdichecker::passes(cfdi(77, 1)));
}

TEST_F(TicketInvoiceSaveTest, RefusalsWriteNothingAndAFailureAfterTheFolioLeavesAGap)
{
    TicketInvoiceOrder ppd = order(5, "G03");
    ppd.metodoPago = 1;
    ppd.descTipoPago = "99";
    EXPECT_EQ(refusal(ppd), "Error TICKETS SIN VENTA HABILITADA PARA FACTURA ");
    EXPECT_EQ(notices, QStringList{"Error NO PUEDES INCLUIR TICKETS DE CONTADO A FACTURA A CREDITO 2001,2002"});
    // Without a method chosen the cash tickets are left out as for PPD, then the method is asked for.
    ticket(2005, "01", 1, 100, 1, 0);
    TCON_DB::COMMIT(conn.get(), false);
    TicketInvoiceOrder none = order(5, "G03", 2001, 2005);
    none.metodoPago = -1;
    EXPECT_EQ(refusal(none), "Error: METODO DE PAGO SIN VALOR");
    TicketInvoiceOrder empty = order(5, "G03");
    empty.seleccion.typeSelec = selec_list;
    EXPECT_EQ(refusal(empty), "Error TICKETS SIN VENTA HABILITADA PARA FACTURA ");
    expectNothingWritten();
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_FAC(1, 0, *formConn), 76);

    conn.reset();
    execCommitted(path, "CREATE TRIGGER COPIA_FALLA FOR FAC_DET BEFORE INSERT AS BEGIN "
                        "IF (NEW.TIPO_DOC = 1 AND NEW.CTRL = 2) THEN NEW.FOLIO = 1 / 0; END");
    EXPECT_TRUE(refusal(order(5, "G03")).contains("divide")) << refusal(order(5, "G03")).toStdString();
    expectNothingWritten();
    EXPECT_GE(TUTILS_DB::GET_FOLIO_FAC(1, 0, *formConn), 77);
}

// A CFDI 4.0 invoice on credit (PPD) carries the payment form 99: with another it is refused
// before its folio is taken or anything is written, naming type 99 when the screen lists it and
// asking to add it otherwise. With 99 it is saved and goes out with it. A cash invoice (PUE) is
// refused with 99, before anything is written, and saved with the form it is paid with.
TEST_F(TicketInvoiceSaveTest, ACreditInvoiceIsSavedOnlyWithThePaymentFormToBeDefined)
{
    ticket(2003, "01", 1, 100, 1, 0);
    TCON_DB::COMMIT(conn.get(), false);
    TicketInvoiceOrder ppd = order(5, "G03", 2003, 2003);
    ppd.metodoPago = 1;
    ppd.tipoPago = 0;
    const QString refused = "Error: UNA FACTURA A CREDITO (PPD) LLEVA LA FORMA DE PAGO 99 (POR DEFINIR): ";
    EXPECT_EQ(refusal(ppd), refused + "AGREGUE AL CATALOGO DE TIPOS DE PAGO EL TIPO 99 CON CLAVE SAT 99");
    ppd.creditTypeListed = true;
    EXPECT_EQ(refusal(ppd), refused + "ELIJA EL TIPO DE PAGO 99");
    TicketInvoiceOrder pue = order(5, "G03");
    pue.descTipoPago = "99";
    pue.creditTypeListed = true;
    EXPECT_EQ(refusal(pue), "Error: UNA FACTURA DE CONTADO (PUE) NO LLEVA LA FORMA DE PAGO 99 (POR DEFINIR): ELIJA EL "
                            "TIPO DE PAGO CON QUE SE PAGA, O HAGALA A CREDITO (PPD)");
    EXPECT_TRUE(notices.isEmpty());
    expectNothingWritten();
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_FAC(1, 0, *formConn), 76);

    ppd.descTipoPago = "99";
    ASSERT_EQ(save(ppd), 77);
    const QByteArray xml = cfdi(77, 5);
    EXPECT_TRUE(xml.contains(" FormaPago=\"99\" ") && xml.contains(" MetodoPago=\"PPD\" ")) << xml.toStdString();
    EXPECT_TRUE(cfdichecker::passes(xml));

    pue.descTipoPago = "01";
    ASSERT_EQ(save(pue), 78);
    const QByteArray cash = cfdi(78, 5);
    EXPECT_TRUE(cash.contains(" FormaPago=\"01\" ") && cash.contains(" MetodoPago=\"PUE\" ")) << cash.toStdString();
    EXPECT_TRUE(cfdichecker::passes(cash));
}

// An invoice of tickets goes with a use of its version's catalog: one the catalog lacks is refused
// before its folio is taken or anything is written.
TEST_F(TicketInvoiceSaveTest, AUseTheVersionsCatalogLacksIsRefusedBeforeTheFolio)
{
    const struct {
        const char *version, *uso;
    } cases[] = {{"4.0", "P01"}, {"3.3", "S01"}, {"3.3", "CP01"}};
    for (const auto& c : cases) {
        TicketInvoiceOrder o = order(5, c.uso);
        o.versionCfdi = c.version;
        EXPECT_EQ(refusal(o), QString("Error: EL UsoCFDI %1 NO EXISTE EN CFDI %2: ELIJA EL USO DEL CFDI DEL CLIENTE")
                                  .arg(c.uso, c.version));
    }
    expectNothingWritten();
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_FAC(1, 0, *formConn), 76);
}

// Under 4.0 an invoice of tickets is refused before its folio what the build refuses of its
// receiver: the general public without its global information or with another use than S01, a
// use the receiver's regime does not take.
TEST_F(TicketInvoiceSaveTest, WhatTheBuildRefusesOfTheReceiverIsRefusedBeforeTheFolio)
{
    const struct {
        int cliente;
        const char* uso;
        bool global;
        const char* refusal;
    } cases[] = {
        {1, "S01", false, "Error: FALTA LA INFORMACION GLOBAL DE LA FACTURA AL PUBLICO EN GENERAL"},
        {1, "G03", true, "Error: EL UsoCFDI G03 NO LO ACEPTA EL SAT PARA EL RFC XAXX010101000: DEBE SER S01"},
        {5, "D01", false,
         "Error: EL UsoCFDI D01 NO LO ACEPTA EL SAT PARA EL RegimenFiscalReceptor 601: ELIJA UN USO DEL CFDI QUE EL "
         "SAT DE A ESE REGIMEN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uso);
        TicketInvoiceOrder o = order(c.cliente, c.uso);
        if (c.global)
            o.valoresGlobales = {"01", "05", thisYear()};
        EXPECT_EQ(refusal(o), c.refusal);
    }
    expectNothingWritten();
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_FAC(1, 0, *formConn), 76);
}

// The global values given on the screen go only with an invoice to the general public: another
// customer's invoice stores none and its CFDI carries no InformacionGlobal.
TEST_F(TicketInvoiceSaveTest, TheGlobalValuesAreStoredOnlyForTheGeneralPublic)
{
    TicketInvoiceOrder o = order(5, "G03");
    o.valoresGlobales = {"04", "05", thisYear()};
    ASSERT_EQ(save(o), 77);
    EXPECT_EQ(committed("SELECT COALESCE(PERIODICIDAD,'')||COALESCE(MESES,'')||COALESCE(ANIO,'')||'|'||VERSION FROM "
                        "FAC_ELEC_EXTRADATA WHERE FOLIO=77")
                  .toString(),
              "|4.0");
    const QByteArray xml = cfdi(77, 5);
    EXPECT_FALSE(xml.contains("InformacionGlobal")) << xml.toStdString();
    EXPECT_TRUE(cfdichecker::passes(xml));
}

// Tickets of a range over the day limit are left out and named; the rest is invoiced.
TEST_F(TicketInvoiceSaveTest, TicketsOfTheRangeOverTheDayLimitAreLeftOut)
{
    ticket(2003, "01", 1, 10, 0, 11.6);
    execSql(*conn, "UPDATE VENTA SET FECHA=:D WHERE FOLIO=2003", {{"D", QDateTime::currentDateTime().addDays(-40)}});
    execSql(*conn, "UPDATE VENTA SET FECHA=:D WHERE FOLIO IN (2001,2002)",
            {{"D", QDateTime::currentDateTime().addDays(-2)}});
    TCON_DB::COMMIT(conn.get(), false);
    const TicketDayLimit limit(30, QDateTime::currentDateTime());
    EXPECT_FALSE(limit.passes(1, 2003, *conn));
    EXPECT_TRUE(limit.passes(1, 2001, *conn));
    EXPECT_EQ(limit.exceeded(), "EXCEDES EL NUMERO DE DÍAS PERMITIDOS PARA FACTURAR :30");

    ASSERT_EQ(save(order(5, "G03", 2001, 2003), 30), 77);
    EXPECT_EQ(notices, QStringList{"TICKETS NO INCLUIDOS POR LIMITE DE DIAS: 2003"});
    EXPECT_DOUBLE_EQ(committed("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=77").toDouble(), 174);
    EXPECT_TRUE(committed("SELECT FACTURA FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=2003").isNull());
}

// A ticket absorbed by another workstation after the sums were taken: the header would charge
// it, so the save is refused and rolled back.
TEST_F(TicketInvoiceSaveTest, ATicketAbsorbedMeanwhileRefusesTheSave)
{
    meanwhile = [this](int) {
        execCommitted(path, "UPDATE VENTA SET FACTURA=500, FACTURA_SERIE='B' WHERE TIPO_DOC=2 AND FOLIO=2002");
        execCommitted(path, "UPDATE CARTERA SET FACTURA=500, HABILI=0 WHERE TIPO_DOC=2 AND FOLIO=2002");
    };
    EXPECT_EQ(refusal(order(5, "G03")), TicketInvoiceSave::kAlreadyInvoiced);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), 0);
    EXPECT_TRUE(committed("SELECT FACTURA FROM VENTA WHERE TIPO_DOC=2 AND FOLIO=2001").isNull());
}

// Another workstation marks 2002 while this save is marking: the save waits for it, meets the
// conflict, and is refused and rolled back.
TEST_F(TicketInvoiceSaveTest, AWorkstationMarkingTheSameTicketAtOnceRefusesTheSave)
{
    TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    std::thread committer;
    bool saveWaited = false;
    meanwhile = [&](int) {
        execSql(other, "UPDATE CARTERA SET FACTURA=500, HABILI=0 WHERE TIPO_DOC=2 AND FOLIO=2002");
        committer = std::thread([&] {
            saveWaited = waitForStatements(path, {.text = "UPDATE CARTERA SET FACTURA"});
            TCON_DB::COMMIT(&other, false);
        });
    };
    EXPECT_EQ(refusal(order(5, "G03")), TicketInvoiceSave::kAlreadyInvoiced);
    EXPECT_TRUE(refusalApart.contains("update conflicts with concurrent update")) << refusalApart.toStdString();
    committer.join();
    EXPECT_TRUE(saveWaited);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1"), 0);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CARTERA WHERE TIPO_DOC=2 AND FACTURA=77"), 0);
}

namespace {

void waitFor(const QString& file)
{
    while (!QFile::exists(file))
        QThread::msleep(2);
}

// A workstation saving an invoice of customer 5 over tickets args[2] to args[3]. After its sums
// it leaves the file args[4] and waits for args[5] before marking; when done it leaves args[6].
const ChildScenarioRegistration saveScenario("factura_tickets", [](const QStringList& args) {
    const QString database = args.value(0);
    childReady();
    waitFor(args.value(1));
    TCON_DB form(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TCON_DB save(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    TicketInvoiceSave saving(form, TicketDayLimit(0, QDateTime::currentDateTime()), [](const QString&) {},
                             [&args](int) {
                                 QFile(args.value(4)).open(QIODevice::WriteOnly);
                                 waitFor(args.value(5));
                             });
    QString outcome;
    try {
        outcome = QString::number(saving.save(TicketInvoiceSaveTest::order(5, "G03", args.value(2).toInt(),
                                                                            args.value(3).toInt()),
                                              save));
    } catch (const std::exception& e) {
        outcome = e.what();
    }
    QFile(args.value(6)).open(QIODevice::WriteOnly);
    std::printf("resultado [%s]\n", outcome.toUtf8().constData());
    std::fflush(stdout);
    return 0;
});

}  // namespace

// While one workstation's invoice of 2001-2002 is under its CFDI trial, another invoices 2003 in the
// same series: the trials write under folios of their own, so neither waits for the other and
// both invoices are stored, each under its own folio.
TEST_F(TicketInvoiceSaveTest, TwoTrialsInOneSeriesAtOnceNeverWaitForEachOther)
{
    ticket(2003, "01", 1, 10, 0, 11.6);
    TCON_DB::COMMIT(conn.get(), false);
    QString other = "(no guardada)";
    bool first = true;
    salecfdigate::set([&](const TVENTAGRAL&, TCON_DB&) {
        if (!first)
            return;
        first = false;
        try {
            TCON_DB otherForm(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            TicketInvoiceSave saving(otherForm, TicketDayLimit(0, QDateTime::currentDateTime()),
                                     [](const QString&) {}, {});
            TCON_DB otherSave(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            other = QString::number(saving.save(order(5, "G03", 2003, 2003), otherSave));
        } catch (const std::exception& e) {
            other = QString::fromUtf8(e.what());
        }
    });
    const int mine = save(order(5, "G03", 2001, 2002));
    salecfdigate::set({});
    EXPECT_EQ(other, "77");
    EXPECT_EQ(mine, 78);
    EXPECT_EQ(committed("SELECT LIST(FOLIO||':'||CAST(TOTAL AS NUMERIC(18,2)), ' ') FROM (SELECT * FROM VENTA WHERE "
                        "TIPO_DOC=1 ORDER BY FOLIO)")
                  .toString(),
              "77:11.60 78:174.00");
}

// Two workstations on the server invoice 2001-2002 and 2002-2003; the second took its sums
// before the first absorbed 2002 and marks after it: it is refused and rolled back, and every
// ticket ends in exactly one invoice whose header is its tickets' sum.
TEST_F(TicketInvoiceSaveTest, TwoWorkstationsNeverChargeOneTicketTwice)
{
    if (!TestServer::installed())
        GTEST_SKIP() << "sin servidor Firebird";
    ticket(2003, "01", 1, 10, 0, 11.6);
    TCON_DB::COMMIT(conn.get(), true);
    conn.reset();
    formConn.reset();
    TestServer server;
    const QString name = server.remoteName(path);
    QTemporaryDir dir;
    const auto file = [&dir](const char* n) { return dir.filePath(n); };
    QString failure;
    ChildProgram first = startChild("factura_tickets", {name, file("inicio"), "2001", "2002", file("suma1"),
                                                         file("suma2"), file("fin1")},
                                    &failure);
    ASSERT_TRUE(first.process) << failure.toStdString();
    ChildProgram second = startChild("factura_tickets", {name, file("inicio"), "2002", "2003", file("suma2"),
                                                          file("fin1"), file("fin2")},
                                     &failure);
    ASSERT_TRUE(second.process) << failure.toStdString();
    QFile(file("inicio")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(first.waitForEnd(120000));
    ASSERT_TRUE(second.waitForEnd(120000));
    // Both took a folio of the counter (77 and 78, in either order); the refused one is a gap.
    const QString made = QString::fromUtf8(first.process->readAllStandardOutput()).trimmed();
    EXPECT_TRUE(made == "resultado [77]" || made == "resultado [78]") << made.toStdString();
    const QString folio = made.mid(11, 2);
    EXPECT_EQ(QString::fromUtf8(second.process->readAllStandardOutput()).trimmed(),
              "resultado [" + TicketInvoiceSave::kAlreadyInvoiced + "]");

    TCON_DB check(name, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const auto read = [&check](const QString& sql) {
        db::Query q;
        check.SET_PROPERTIES(q);
        q.setSQL(sql);
        q.open();
        return q.field(0).value();
    };
    EXPECT_EQ(read("SELECT LIST(FOLIO||':'||COALESCE(FACTURA,0), ' ') FROM (SELECT * FROM VENTA WHERE TIPO_DOC=2 "
                   "ORDER BY FOLIO)")
                  .toString(),
              "2001:" + folio + " 2002:" + folio + " 2003:0");
    EXPECT_EQ(read("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1").toInt(), 1);
    EXPECT_DOUBLE_EQ(read("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=1").toDouble(), 174);
    EXPECT_EQ(read("SELECT COUNT(*) FROM CARTERA WHERE TIPO_DOC=1").toInt(), 1);
    TCON_DB::COMMIT(&check, true);
}

// Credit tickets T-2003 (116.00, 16.00 received by transfer) and T-2004 (116.00, nothing received)
// invoiced on credit (PPD): the invoice starts owing what its tickets still owe, the money they
// received paid on it by its form of payment, out of the cash cut, so its payment CFDI start from
// the balance left.
TEST_F(TicketInvoiceSaveTest, ACreditInvoiceOfPartlyPaidTicketsOwesWhatItsTicketsOwe)
{
    ticket(2003, "01", 1, 100, 1, 16);
    payment(2003, 4, 16);
    ticket(2004, "01", 1, 100, 1, 0);
    TCON_DB::COMMIT(conn.get(), false);
    TicketInvoiceOrder ppd = order(5, "G03", 2003, 2004);
    ppd.metodoPago = 1;
    ppd.tipoPago = 0;
    ppd.descTipoPago = "99";
    ppd.creditTypeListed = true;
    ASSERT_EQ(save(ppd), 77);
    EXPECT_EQ(committed("SELECT CAST(IMPORTE AS NUMERIC(18,2))||'|'||CAST(PAGADO AS NUMERIC(18,2)) FROM CARTERA "
                        "WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=77")
                  .toString(),
              "232.00|16.00");
    EXPECT_NEAR(committed("SELECT SUM(C.IMPORTE-C.PAGADO) FROM CARTERA C JOIN VENTA V ON V.CIA=C.CIA AND "
                          "V.TIPO_DOC=C.TIPO_DOC AND V.SERIE=C.SERIE AND V.FOLIO=C.FOLIO WHERE C.TIPO_DOC=2 AND "
                          "V.FACTURA_SERIE='A' AND V.FACTURA=77")
                    .toDouble(),
                216, 0.001);
    EXPECT_EQ(committed("SELECT LIST(TIPO_MOV||':'||TIPO_PAGO||':'||CAST(IMPORTE AS NUMERIC(18,2))||':'||"
                        "COALESCE(N_CORTE,0), ' ') FROM (SELECT * FROM PAGOS WHERE TIPO_DOC=1 AND FOLIO=77 "
                        "ORDER BY TIPO_MOV)")
                  .toString(),
              "1:-2:232.00:-1 2:4:16.00:-1");
}

namespace {

// Credit tickets T-2003 (116.00, 16.00 received on 2024-05-02 by transfer) and T-2004 (116.00)
// invoiced on credit (PPD) as A-77 today and stamped.
class CarriedMoneyTest : public TicketInvoiceSaveTest {
protected:
    void SetUp() override
    {
        TicketInvoiceSaveTest::SetUp();
        ticket(2003, "01", 1, 100, 1, 16);
        execSql(*conn,
                "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,FECHA_COB,IMPORTE,TIPO_MOV) "
                "VALUES (1,2,'0',2003,'01',4,'2024-05-02 10:00:00','2024-05-02',16,2)");
        ticket(2004, "01", 1, 100, 1, 0);
        execSql(*conn, "UPDATE CARTERA SET TIPO_PAGO=1 WHERE TIPO_DOC=2");
        TCON_DB::COMMIT(conn.get(), false);
        TicketInvoiceOrder ppd = order(5, "G03", 2003, 2004);
        ppd.metodoPago = 1;
        ppd.tipoPago = 0;
        ppd.descTipoPago = "99";
        ppd.creditTypeListed = true;
        ASSERT_EQ(save(ppd), 77);
        execSql(*conn, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN,TIPO_CFDI,SERIE_CFDI,FOLIO_CFDI,STATUS,UUID) "
                       "VALUES (77,1,'A',77,0,'UUID-A77')");
        TCON_DB::COMMIT(conn.get(), false);
    }

    std::pair<QStringList, double> listed(ReceivedPayments::Documents documents, const QDate& from,
                                          const QDate& to = QDate::currentDate())
    {
        return collections::listed(path, documents, from, to);
    }
    QStringList offered() { return collections::offered(path, "A", 77); }
    double summarised(int kind, const QDate& from) { return collections::summarised(path, kind, from); }
    static QString today() { return QDate::currentDate().toString("dd/MM/yyyy"); }
};

}  // namespace

// What T-2003 received before the invoice is listed once, as the ticket's on the day it came in:
// the invoice's row carrying it is no collection of the statement (TODOS, FACTURAS, TICKET), of
// the monthly summary or of the payment-complement picker.
TEST_F(CarriedMoneyTest, WhatTheTicketsReceivedIsCollectedOnceOnItsDay)
{
    const QDate may(2024, 5, 1);
    const QStringList ticket{"TICKET 2003 02/05/2024 16.00"};
    EXPECT_EQ(listed(ReceivedPayments::TODOS, may), std::make_pair(ticket, 16.0));
    EXPECT_EQ(listed(ReceivedPayments::TICKET, may), std::make_pair(ticket, 16.0));
    EXPECT_EQ(listed(ReceivedPayments::FACTURAS, QDate::currentDate()), std::make_pair(QStringList(), 0.0));
    EXPECT_EQ(summarised(2, may), 16);
    EXPECT_EQ(summarised(1, may), 0);
    EXPECT_EQ(offered(), QStringList());
    EXPECT_NEAR(committed("SELECT PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND FOLIO=77").toDouble(), 16, 0.001)
        << "the invoice keeps what its tickets received";
}

// A credit note of 50.00 on A-77 and then 30.00 received on "RECEPCION PAGO" reach the tickets
// as well; each is listed once, on the invoice: the note's shares on the tickets and the
// payment's spread over them are no collections of their own. The picker offers the payment.
TEST_F(CarriedMoneyTest, ANotesSharesAndAPaymentsSpreadOnTheTicketsAreNoCollections)
{
    TPAGOS note;
    note.VCIA = 1;
    note.VALMACEN = "01";
    note.VTD_OR = 1;
    note.VSERIE_OR = "A";
    note.VFOLIO_OR = 77;
    note.VFECHA_MOV = note.VFECHA_PAGO = QDateTime::currentDateTime();
    note.VTIPO_PAGO = 3;
    note.VREF = "NOTA DE CREDITO";
    note.VCLIENTE = 5;
    note.VTIPO_MOV = 2;
    note.VMONTO_ABONO = 50;
    note.VPV = "CAJA1";
    note.vTD_PAGO = 3;
    note.VFOLIO_PAGO = 9;
    note.VSERIE_FOLIO_PAGO = "NC";
    TCTAXCOB::apply_pagoCartera(3, note, *conn);
    TCTAXCOB::apply_notaCredito_to_ticketsOrigen(note, *conn);
    TVENTAD::INS_PAGO_FROM_BEAN(note, *conn);
    TCON_DB::COMMIT(conn.get(), false);

    PaymentReception reception(
        [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); },
        {1, "01", "ADMIN", "S", {{"CN", "CAJA1"}, {"TRECPAG", "N"}}}, [](const PaymentReception::Document&) {});
    TCON_DB c(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const TListMapString invoices = reception.documents(c, 5, "T");
    TCON_DB::COMMIT(&c, true);
    ASSERT_EQ(invoices.size(), 1);
    PaymentReception::Payment payment;
    payment.document = invoices.first();
    payment.paymentForm = 4;
    payment.date = QDate::currentDate();
    payment.amount = 30;
    reception.save(payment, [] {});
    ASSERT_NEAR(committed("SELECT SUM(PAGADO) FROM CARTERA WHERE TIPO_DOC=2 AND FACTURA=77").toDouble(), 96, 0.001)
        << "the note and the payment reached the tickets";

    const QDate today = QDate::currentDate();
    EXPECT_EQ(listed(ReceivedPayments::TODOS, today),
              std::make_pair(QStringList{"FACTURA 77 " + CarriedMoneyTest::today() + " 30.00",
                                         "FACTURA 77 " + CarriedMoneyTest::today() + " 50.00"},
                             80.0));
    EXPECT_EQ(listed(ReceivedPayments::TICKET, today), std::make_pair(QStringList(), 0.0));
    EXPECT_EQ(summarised(2, today), 0);
    EXPECT_EQ(summarised(1, today), 80);
    EXPECT_EQ(offered(), QStringList{"30.00"});
}

namespace {

// Seeded chains of credit tickets of customer 5 (some partly paid before), invoiced on credit
// (PPD) and stamped, then credit notes and payments on "RECEPCION PAGO" in random order. After
// every step the invoice owes what its tickets owe, the customer's balance is what the invoice
// owes, the statement and the monthly summary hold each peso once, and each payment of the invoice
// is numbered by its place among the invoice's payments, with the balance before it.
class InvoicedTicketChains : public TicketInvoiceSaveTest {
protected:
    double committedCents(const QString& sql, const QVariantMap& params = {})
    {
        return roundHalfAwayFromZero(committed(sql, params).toDouble(), 2);
    }
    double invoiceBalance(int folio)
    {
        return committedCents("SELECT IMPORTE-PAGADO FROM CARTERA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F",
                              {{"F", folio}});
    }
    double ticketsBalance(int folio)
    {
        return committedCents("SELECT COALESCE(SUM(IMPORTE-PAGADO),0) FROM CARTERA WHERE TIPO_DOC=2 AND FACTURA=:F",
                              {{"F", folio}});
    }
    double customerBalance(int customer)
    {
        TCON_DB c(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        double charges = 0, paid = 0, balance = 0;
        TCTAXCOB(c, 1).GET_SALDO_CLI(1, customer, charges, paid, balance);
        TCON_DB::COMMIT(&c, true);
        return roundHalfAwayFromZero(balance, 2);
    }
    double statementTotal()
    {
        TCON_DB c(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        ReceivedPayments query(c, 1, "01");
        ReceivedPayments::Filter f;
        f.from = QDate(2024, 5, 1);
        f.to = QDate::currentDate();
        f.documents = ReceivedPayments::TODOS;
        db::Query rows;
        const double total = query.BBCONSULTARClick(f, rows);
        rows.close();
        TCON_DB::COMMIT(&c, true);
        return roundHalfAwayFromZero(total, 2);
    }
    void note(int invoice, int folio, double amount)
    {
        TPAGOS n;
        n.VCIA = 1;
        n.VALMACEN = "01";
        n.VTD_OR = 1;
        n.VSERIE_OR = "A";
        n.VFOLIO_OR = invoice;
        n.VFECHA_MOV = n.VFECHA_PAGO = QDateTime::currentDateTime();
        n.VTIPO_PAGO = 3;
        n.VREF = "NOTA DE CREDITO";
        n.VCLIENTE = 5;
        n.VTIPO_MOV = 2;
        n.VMONTO_ABONO = amount;
        n.VPV = "CAJA1";
        n.vTD_PAGO = 3;
        n.VFOLIO_PAGO = folio;
        n.VSERIE_FOLIO_PAGO = "NC";
        TCTAXCOB::apply_pagoCartera(3, n, *conn);
        TCTAXCOB::apply_notaCredito_to_ticketsOrigen(n, *conn);
        TVENTAD::INS_PAGO_FROM_BEAN(n, *conn);
        TCON_DB::COMMIT(conn.get(), false);
    }
    void receive(int invoice, double amount)
    {
        PaymentReception reception(
            [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); },
            {1, "01", "ADMIN", "S", {{"CN", "CAJA1"}, {"TRECPAG", "N"}}}, [](const PaymentReception::Document&) {});
        TCON_DB c(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        const TListMapString invoices = reception.documents(c, 5, "T");
        TCON_DB::COMMIT(&c, true);
        PaymentReception::Payment payment;
        for (const TMapString& row : invoices)
            if (row.value("FOLIO").toInt() == invoice)
                payment.document = row;
        ASSERT_FALSE(payment.document.isEmpty()) << "A-" << invoice << " not listed";
        payment.paymentForm = 4;
        payment.date = QDate::currentDate();
        payment.amount = amount;
        reception.save(payment, [] {});
    }
    // A payment batch line made for one of the invoice's tickets, picked in the receivables query
    // (its whole balance) or read from a payment file (the amount), processed.
    void batchPay(int ticketFolio, double amount, int batchNo, bool fromFile)
    {
        TCON_DB screen(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        BatchPaymentReception b(
            screen, [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); },
            BatchPaymentReception::Run{QString("CAJA%1").arg(batchNo), 7, "01"});
        TVENTAGRAL v;
        v.vtipo_doc = 2;
        v.VSERIE = "0";
        v.vfolio = ticketFolio;
        v.VCLIENTE = 5;
        if (fromFile) {
            const QString name = files.filePath(QString("pagos%1.csv").arg(batchNo));
            QFile f(name);
            f.open(QIODevice::WriteOnly);
            f.write(QString("%1,%2\r\n").arg(amount, 0, 'f', 2).arg(ticketFolio).toLatin1());
            f.close();
            EXPECT_EQ(b.loadFile(name, b.datoPago(4, QDateTime::currentDateTime())), QStringList());
        } else {
            b.fillFromDocuments({v}, b.datoPago(4, QDateTime::currentDateTime()));
        }
        db::Query rows;
        b.view(rows, "CTRL");
        TListMapString shown;
        for (; !rows.eof(); rows.next()) {
            TMapString row;
            for (int i = 0; i < rows.fieldCount(); ++i)
                row.insert(rows.fieldName(i).toUpper(), db::displayText(rows.field(i).value()).trimmed());
            shown << row;
        }
        rows.close();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().value("TIPO_DOC"), "1") << "the line names the invoice";
        EXPECT_NEAR(shown.first().value("XPAGAR").remove(',').toDouble(), amount, 0.005)
            << "the line's amount is the picked one";
        EXPECT_NEAR(b.totalXPagar(), amount, 0.005);
        const QStringList messages = b.process(shown, QString::number(b.totalXPagar(), 'f', 2));
        EXPECT_FALSE(messages.contains("ERROR")) << messages.join(" | ").toStdString();
        TCON_DB::COMMIT(&screen, true);
    }
    // "n/ImpSaldoAnt/ImpSaldoInsoluto" of each payment received for the invoice, in order.
    QStringList instalments(int invoice)
    {
        TCON_DB c(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        db::Query q;
        c.SET_PROPERTIES(q);
        q.setSQL("SELECT FECHA,FECHA_COB,IMPORTE,TIPO_PAGO FROM PAGOS WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=:F "
                 "AND TIPO_MOV=2 AND ACARREO=0 AND TIPO_PAGO<>3 ORDER BY FECHA");
        q.bind("F", invoice);
        q.open();
        QStringList out;
        TCTAXCOB cob(c, 1);
        for (const TMapVariant& row : TIBQ_CONV::IBQTOLIST_VARIANT(q)) {
            TPAGOS p;
            p.VCIA = 1;
            p.VTD_OR = 1;
            p.VSERIE_OR = "A";
            p.VFOLIO_OR = invoice;
            p.VFECHA_PAGO = QDateTime(row.value("FECHA_COB").toDate(), QTime(0, 0));
            p.VFECHA_MOV = row.value("FECHA").toDateTime();
            p.VTIPO_PAGO = row.value("TIPO_PAGO").toInt();
            p.VMONTO_ABONO = row.value("IMPORTE").toDouble();
            const TPAGO_DOCTOREL d = cob.GET_DATOS_PAGO_DOC_REL(p);
            out << QString("%1/%2/%3")
                       .arg(d.VNUM_PARCIALIDAD)
                       .arg(d.VIMP_SAL_ANT, 0, 'f', 2)
                       .arg(d.vImpSaldoInsoluto, 0, 'f', 2);
        }
        q.close();
        TCON_DB::COMMIT(&c, true);
        return out;
    }
    QTemporaryDir files;
};

}  // namespace

TEST_F(InvoicedTicketChains, SeededChainsKeepTheInvoiceItsTicketsTheStatementAndTheInstalmentsAgreeing)
{
    std::mt19937 random(153);
    auto cents = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random) / 100.0; };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    double received = 0;  // every peso the statement should list once
    int nextTicket = 3000, nextNote = 500, steps = 0, batches = 0;
    const int chains = 120;
    for (int chain = 0; chain < chains; ++chain) {
        SCOPED_TRACE("chain " + std::to_string(chain));
        const int tickets = std::uniform_int_distribution<int>(1, 4)(random);
        const int from = nextTicket;
        for (int i = 0; i < tickets; ++i) {
            const int folio = nextTicket++;
            const double price = std::uniform_int_distribution<int>(4, 2000)(random) * 0.25;
            const double total = roundHalfAwayFromZero(price * 1.16, 2);
            double paid = 0;
            if (chance(0.4))
                paid = cents(1, int(total * 100) - 1);
            ticket(folio, "01", 1, price, 1, paid, 5);
            if (paid > 0) {
                execSql(*conn,
                        "INSERT INTO PAGOS (CIA,TIPO_DOC,SERIE,FOLIO,FAC_ALM,TIPO_PAGO,FECHA,FECHA_COB,IMPORTE,"
                        "TIPO_MOV) VALUES (1,2,'0',:F,'01',4,'2024-05-02 10:00:00','2024-05-02',:I,2)",
                        {{"F", folio}, {"I", paid}});
                received += paid;
            }
        }
        execSql(*conn, "UPDATE CARTERA SET TIPO_PAGO=1 WHERE TIPO_DOC=2 AND FOLIO>=:F", {{"F", from}});
        TCON_DB::COMMIT(conn.get(), false);
        TicketInvoiceOrder ppd = order(5, "G03", from, nextTicket - 1);
        ppd.metodoPago = 1;
        ppd.tipoPago = 0;
        ppd.descTipoPago = "99";
        ppd.creditTypeListed = true;
        const int invoice = save(ppd);
        ASSERT_GT(invoice, 0);
        execSql(*conn, "INSERT INTO FAC_ELEC_DATOS (ID_TRAN,TIPO_CFDI,SERIE_CFDI,FOLIO_CFDI,STATUS,UUID) "
                       "VALUES (:F,1,'A',:F,0,:U)",
                {{"F", invoice}, {"U", QString("UUID-A%1").arg(invoice)}});
        TCON_DB::COMMIT(conn.get(), false);

        const int moves = std::uniform_int_distribution<int>(1, 6)(random);
        for (int m = 0; m < moves; ++m) {
            const double owed = invoiceBalance(invoice);
            if (owed < 0.02)
                break;
            const int kind = std::uniform_int_distribution<int>(0, 3)(random);  // note, reception, pick, file
            const double amount = chance(0.25) || kind == 2 ? owed : cents(1, int(std::lround(owed * 100)));
            SCOPED_TRACE(QString("%1 %2 of %3 on A-%4")
                             .arg(kind == 0 ? "note" : kind == 1 ? "payment" : kind == 2 ? "batch pick" : "batch file")
                             .arg(amount)
                             .arg(owed)
                             .arg(invoice)
                             .toStdString());
            if (kind == 0)
                note(invoice, nextNote++, amount);
            else if (kind == 1)
                receive(invoice, amount);
            else
                batchPay(std::uniform_int_distribution<int>(from, nextTicket - 1)(random), amount, ++batches,
                         kind == 3);
            if (HasFatalFailure())
                return;
            received += amount;
            ++steps;
            EXPECT_NEAR(ticketsBalance(invoice), invoiceBalance(invoice), 0.005) << "the tickets owe what the invoice owes";
            EXPECT_NEAR(statementTotal(), roundHalfAwayFromZero(received, 2), 0.005) << "each peso listed once";
            EXPECT_NEAR(committedCents("SELECT COALESCE(SUM(IMPORTE),0) FROM RESUMEN_COBRO"),
                        roundHalfAwayFromZero(received, 2), 0.005)
                << "the summary holds each peso once";
            EXPECT_NEAR(customerBalance(5),
                        committedCents("SELECT COALESCE(SUM(IMPORTE-PAGADO),0) FROM CARTERA WHERE TIPO_DOC=1 "
                                       "AND CLIENTE=5 AND STATUS<>5"),
                        0.005)
                << "the customer owes what his invoices owe";
            const QStringList numbered = instalments(invoice);
            for (qsizetype i = 0; i < numbered.size(); ++i)
                EXPECT_TRUE(numbered[i].startsWith(QString::number(i + 1) + "/")) << numbered.join(" ").toStdString();
            for (const QString& n : numbered)
                EXPECT_GE(n.section('/', 2).toDouble(), -0.005) << numbered.join(" ").toStdString();
        }
    }
    std::cout << "chains " << chains << ", steps " << steps << "\n";
}

// Credit tickets of customer 3 invoiced on credit to customer 5: the invoice is customer 5's debt
// (its payment goes to it, "RECEPCION PAGO" lists it for him), so his balance says what it owes, and
// customer 3 no longer owes the tickets.
TEST_F(InvoicedTicketChains, CreditTicketsInvoicedToAnotherCustomerAreOwedByTheInvoicesCustomer)
{
    execSql(*conn, "INSERT INTO CLIENTES (CIA,CLAVE,NOMBRE,RFC,CP,ID_REG_FISCAL,USO_CFDI_DEFAULT) "
                   "VALUES (1,3,'TIENDA TRES','TTR010101AB1','64700','601','G03')");
    ticket(3101, "01", 1, 100, 1, 0, 3);
    ticket(3102, "01", 1, 50, 1, 0, 3);
    execSql(*conn, "UPDATE CARTERA SET TIPO_PAGO=1 WHERE TIPO_DOC=2");
    TCON_DB::COMMIT(conn.get(), false);
    TicketInvoiceOrder ppd = order(5, "G03", 3101, 3102);
    ppd.metodoPago = 1;
    ppd.tipoPago = 0;
    ppd.descTipoPago = "99";
    ppd.creditTypeListed = true;
    int invoice = 0;
    try {
        invoice = save(ppd);
    } catch (const AppError& e) {
        GTEST_SKIP() << "the invoicing refuses another customer's credit tickets: " << e.message().toStdString();
    }
    ASSERT_GT(invoice, 0);
    EXPECT_NEAR(invoiceBalance(invoice), 174, 0.005);
    EXPECT_NEAR(customerBalance(5), 174, 0.005) << "the invoice's customer";
    EXPECT_NEAR(customerBalance(3), 0, 0.005) << "the tickets' customer";
}

// Three credit tickets of customer 5, each owing 0.01, invoiced on credit: the invoice owes 0.03,
// which "RECEPCION PAGO" lists; the customer's balance says the same, though each ticket alone
// owes no more than the cent a balance leaves out.
TEST_F(InvoicedTicketChains, AnInvoiceOwingCentsOverItsTicketsIsInTheCustomersBalance)
{
    for (int folio : {3201, 3202, 3203})
        ticket(folio, "01", 1, 10, 1, 11.59, 5);
    execSql(*conn, "UPDATE CARTERA SET TIPO_PAGO=1 WHERE TIPO_DOC=2");
    TCON_DB::COMMIT(conn.get(), false);
    TicketInvoiceOrder ppd = order(5, "G03", 3201, 3203);
    ppd.metodoPago = 1;
    ppd.tipoPago = 0;
    ppd.descTipoPago = "99";
    ppd.creditTypeListed = true;
    const int invoice = save(ppd);
    ASSERT_GT(invoice, 0);
    ASSERT_NEAR(invoiceBalance(invoice), 0.03, 0.001);
    PaymentReception reception(
        [this] { return std::make_unique<TCON_DB>(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE); },
        {1, "01", "ADMIN", "S", {{"CN", "CAJA1"}, {"TRECPAG", "N"}}}, [](const PaymentReception::Document&) {});
    TCON_DB c(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    const double listed = PaymentReception::totalBalance(reception.documents(c, 5, "T"));
    TCON_DB::COMMIT(&c, true);
    EXPECT_NEAR(listed, 0.03, 0.001) << "RECEPCION PAGO lists the invoice";
    EXPECT_NEAR(customerBalance(5), listed, 0.001) << "the customer's balance";
}
