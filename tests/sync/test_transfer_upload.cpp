/*
 * Runs the upload of warehouse transfers and their verification through TWEB_PROCCES, against
 * database rows seeded for each test and a central service whose replies are scripted. A
 * transfer's rows are picked from ENT_CAJAS and INV_CAJAS, turned into one XML document, sent in
 * one SOAP call and answered with pairs of local and web folio. Storing those pairs is a separate
 * call made with the third reply line, and it takes the transfers out of the next upload. The last
 * test covers the purchase status list, which reports failures in its result rather than by
 * exception.
 */
#include "CentralFixture.h"
#include "support/TestErrors.h"
#include "support/TestFiles.h"
#include "sync/rules/TWEB_PROCCES.h"

namespace {

// Seeds three pending transfers: 15 with two boxes, 16 with one and 17 with none. A transfer
// counts as pending while its FOLIO_WEB is null, so tests move transfers in and out of the upload
// by writing that column.
class TransferUpload : public CentralFixture {
protected:
    void SetUp() override
    {
        CentralFixture::SetUp();
        // This is the row for process 5, the id that send() passes on. It starts with STATUS 0 so
        // that a test can see it change to 10 after a successful upload.
        execCommitted(path, "INSERT INTO PROC_WS_VR (ID_PROC,TIPO_PROC,ID_TRANS,STATUS,STATUS_EXEC_SCRIPT,"
                            "ULTIMA_TRANS_EXITOSA) VALUES (5,0,0,0,0,0)");
        execCommitted(path, "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD) VALUES "
                            "(1,'PRO001','7501','AZUCAR',1,1)");
        execCommitted(path, "INSERT INTO MATERIA (CIA,MATERIAL,CB,NOMBRE,FACTOR_CONV,UNIDAD) VALUES "
                            "(1,'PRO002','7502','ACEITE',12,2)");
        transfer(15, "2024-03-05 14:07:09");
        // Box 2 goes in before box 1 on purpose: the expected XML lists item 1 first, so the order
        // must come from the upload and not from insertion.
        box(15, 2, "PRO002", "7502", 3, 0.5, 12);
        box(15, 1, "PRO001", "7501", 12.5, 20, 1);
        transfer(16, "2024-03-06 00:00:00");
        box(16, 1, "PRO001", "7501", 1, 1000000, 1);
        // No box is added to 17, so it must neither appear in the XML nor receive a web folio.
        transfer(17, "2024-03-07 09:00:00");
    }
    void transfer(int folio, const QString& fecha)
    {
        execCommitted(path,
                      "INSERT INTO ENT_CAJAS (CIA,FOLIO,FECHA,TIPO_ING,CAM_OR,CAM_DEST,STATUS) VALUES "
                      "(1,:F,:D,23,'ALM1','ALM2',0)",
                      {{"F", folio}, {"D", fecha}});
    }
    // The factor is a QVariant so that a test can store NULL by passing an empty one. The folio
    // and the 23 match what transfer() writes in ENT_CAJAS.
    void box(int folio, int caja, const QString& producto, const QString& cb, double kgs, double pventa,
             const QVariant& factor)
    {
        // The box number fills both ID_CAJA, as text, and FECHA, as a number, so sorting by either
        // column gives the same item order here.
        execCommitted(path,
                      "INSERT INTO INV_CAJAS (ID_CIA,ID_MATERIAL,PRODUCTO,ID_CAJA,FECHA,KGS,CB,FACTOR_CONV,PVENTA,"
                      "FOLIO_ENT,TIPO_ING) VALUES (1,:P,:P,:C,:N,:K,:CB,:FC,:PV,:F,23)",
                      {{"P", producto},
                       {"C", QString::number(caja)},
                       {"N", caja},
                       {"K", kgs},
                       {"CB", cb},
                       {"FC", factor},
                       {"PV", pventa},
                       {"F", folio}});
    }
    QVariant webFolio(int folio)
    {
        return readCommitted(path, "SELECT FOLIO_WEB FROM ENT_CAJAS WHERE CIA=1 AND FOLIO=:F", {{"F", folio}});
    }
    // Does both halves of an upload, selecting the pending transfers of ALM1 and sending them, but
    // doesn't store the web folios. Calling it twice without UPDATE_LOG_INS_TRAS_WEB in between
    // would find the same transfers pending.
    QStringList send()
    {
        const TListMapString items = TWEB_PROCCES::GET_TRASPASOS_TO_SEND_CURRENTLY(*conn, QDateTime(), "ALM1");
        return TWEB_PROCCES::LOAD_PROCESS_INSERT_TRASPASO(items, 5, 3, "ALM1", "pc", "05/03/2024 15:00:00", "pp",
                                                          *conn);
    }

    // Expected XML for the seeded rows, without the enclosing TRASPASOS element. It pins the
    // formats: 2024-03-05 14:07:09 becomes 05/03/2024 14:07:09, midnight keeps its 00:00:00, and a
    // price of 1000000 is written out in full, not as 1e+06.
    static inline const QString transfers15and16 =
        "<TRASPASO FOLIO=\"15\" FECHA=\"05/03/2024 14:07:09\" ALM_OR=\"ALM1\" ALM_DEST=\"ALM2\">"
        "<ITEM><item>1</item><cb>7501</cb><id_material>PRO001</id_material><cantidad>12.5</cantidad>"
        "<p_venta>20</p_venta><fac_conv>1</fac_conv></ITEM>"
        "<ITEM><item>2</item><cb>7502</cb><id_material>PRO002</id_material><cantidad>3</cantidad>"
        "<p_venta>0.5</p_venta><fac_conv>12</fac_conv></ITEM></TRASPASO>"
        "<TRASPASO FOLIO=\"16\" FECHA=\"06/03/2024 00:00:00\" ALM_OR=\"ALM1\" ALM_DEST=\"ALM2\">"
        "<ITEM><item>1</item><cb>7501</cb><id_material>PRO001</id_material><cantidad>1</cantidad>"
        "<p_venta>1000000</p_venta><fac_conv>1</fac_conv></ITEM></TRASPASO>";
};

}  // namespace

TEST_F(TransferUpload, TransfersWithBoxesAreSentAndTheirWebFoliosStored)
{
    central.reply("altaTraspaso", {"0", "x", "15,901|16,902"});
    const QStringList lines = send();
    // ASSERT rather than EXPECT, because first() on an empty list is not valid and the test has to
    // stop here.
    ASSERT_EQ(central.soap().calls().size(), 1);
    const QString data = central.soap().calls().first().value("data");
    EXPECT_EQ(data.toStdString(), ("<TRASPASOS>" + transfers15and16 + "</TRASPASOS>").toStdString());
    // The upload also leaves the document in two trace files. The second is compared after
    // trimming, so whitespace around it doesn't matter.
    EXPECT_EQ(QString::fromUtf8(readAll(sync_trace::path("TRAS.XML"))), data);
    EXPECT_EQ(QString::fromUtf8(readAll(sync_trace::path("xmltest.xml"))).trimmed(), data);
    // The reply lines come back unchanged with the success text appended, which keeps the folio
    // list at index 2 for the next step.
    EXPECT_EQ(lines, (QStringList{"0", "x", "15,901|16,902", "PROCCESS SUCCESS..."}));
    EXPECT_EQ(readCommitted(path, "SELECT STATUS FROM PROC_WS_VR WHERE ID_PROC=5").toInt(), 10);

    TWEB_PROCCES::UPDATE_LOG_INS_TRAS_WEB(lines.at(2), *conn);
    EXPECT_EQ(webFolio(15).toString(), "901");
    EXPECT_EQ(webFolio(16).toString(), "902");
    EXPECT_TRUE(webFolio(17).isNull());
}

TEST_F(TransferUpload, TheFolioListStoresItsTwoFieldItemsOneByOne)
{
    struct Case {
        QString log;
        QVariant before16;
        QVariant after15;
        QVariant after16;
        bool raises;
    };
    // In order: an empty list changes nothing; an empty item between bars is skipped; an item with
    // three fields is skipped while the next is stored; an existing 555 is overwritten by 902; and
    // a web folio that isn't a number raises, yet 15 keeps the 901 stored before it.
    const QList<Case> cases{
        {"", {}, {}, {}, false},
        {"15,901||16,902", {}, "901", "902", false},
        {"15,901,7|16,902", {}, {}, "902", false},
        {"16,902", "555", {}, "902", false},
        {"15,901|16,9x2", {}, "901", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log.toStdString());
        // The cases share one database, so folios left by the previous case are cleared first.
        execCommitted(path, "UPDATE ENT_CAJAS SET FOLIO_WEB=NULL");
        execCommitted(path, "UPDATE ENT_CAJAS SET FOLIO_WEB=:W WHERE FOLIO=16", {{"W", c.before16}});
        const QString error = errorOf([&] { TWEB_PROCCES::UPDATE_LOG_INS_TRAS_WEB(c.log, *conn); });
        EXPECT_EQ(error, c.raises ? "'9x2' no es un valor entero válido" : "(no error)");
        EXPECT_EQ(webFolio(15), c.after15);
        EXPECT_EQ(webFolio(16), c.after16);
    }
}

TEST_F(TransferUpload, WithoutATransferWithBoxesNothingIsSent)
{
    // Only 17 is still pending, and it has no boxes, so no call is made.
    execCommitted(path, "UPDATE ENT_CAJAS SET FOLIO_WEB='1' WHERE FOLIO IN (15,16)");
    EXPECT_EQ(send(), (QStringList{"", "SIN TRASPASO A ENVIAR ..."}));
    // Now 17 is marked too and the selection itself is empty, which must give the same answer as
    // the case before.
    execCommitted(path, "UPDATE ENT_CAJAS SET FOLIO_WEB='1'");
    EXPECT_TRUE(TWEB_PROCCES::GET_TRASPASOS_TO_SEND_CURRENTLY(*conn, QDateTime(), "ALM1").isEmpty());
    EXPECT_EQ(send(), (QStringList{"", "SIN TRASPASO A ENVIAR ..."}));
    EXPECT_TRUE(central.soap().calls().isEmpty());
}

// A box whose product left the catalog, stored without factor, used to fail the whole
// document on every run, so no transfer reached the service any more.
TEST_F(TransferUpload, ATransferWithAnEmptyValueIsLeftOutAndReportedAndTheRestGoes)
{
    transfer(18, "2024-03-08 10:00:00");
    // PRO009 isn't in MATERIA and the box has a null factor, so no FACTOR_CONV value can be found
    // for transfer 18.
    box(18, 1, "PRO009", "7509", 1, 5, QVariant());
    central.reply("altaTraspaso", {"0", "x", "15,901|16,902"});
    const QStringList lines = send();
    ASSERT_EQ(central.soap().calls().size(), 1);
    EXPECT_EQ(central.soap().calls().first().value("data").toStdString(),
              ("<TRASPASOS>" + transfers15and16 + "</TRASPASOS>").toStdString());
    // The error for 18 is added after the success text, so the folio list stays at index 2 even
    // when a transfer is left out.
    EXPECT_EQ(lines, (QStringList{"0", "x", "15,901|16,902", "PROCCESS SUCCESS...",
                                  "Error traspaso no enviado: 18 |NO SE ENCONTRO PARAMETRO DEL SISTEMA:FACTOR_CONV"}));
    TWEB_PROCCES::UPDATE_LOG_INS_TRAS_WEB(lines.at(2), *conn);
    EXPECT_EQ(webFolio(15).toString(), "901");
    // Without a web folio 18 remains pending, so it is reported again on the next run.
    EXPECT_TRUE(webFolio(18).isNull());

    // Alone, it is reported and nothing is sent.
    EXPECT_EQ(send(), (QStringList{"", "SIN TRASPASO A ENVIAR ...",
                                   "Error traspaso no enviado: 18 |NO SE ENCONTRO PARAMETRO DEL SISTEMA:FACTOR_CONV"}));
    EXPECT_EQ(central.soap().calls().size(), 1);
}

TEST_F(TransferUpload, TheVerificationGoesWithItsValuesAndReturnsTheReplyLines)
{
    central.reply("verificaTraspaso", {"0", "05/03/2024 14:08:00"});
    const QStringList lines = TWEB_PROCCES::LOAD_PROCESS_VERIFY_TRASPASO(
        5, 3, 4, 901, "pc", "pp", "05/03/2024 14:07:09", "ALM2", "FALTA UNA CAJA", *conn);
    // The success text is added after a reply starting with 0; the -1 reply below comes back
    // without it.
    EXPECT_EQ(lines, (QStringList{"0", "05/03/2024 14:08:00", "PROCCESS SUCCESS..."}));
    ASSERT_EQ(central.soap().calls().size(), 1);
    const SoapCall call = central.soap().calls().first();
    EXPECT_EQ(call.value("fechaactualizacion"), "05/03/2024 14:07:09");
    EXPECT_EQ(call.value("statusVerifi"), "4");
    EXPECT_EQ(call.value("idTraspaso"), "901");
    EXPECT_EQ(call.value("observaciones"), "FALTA UNA CAJA");
    EXPECT_EQ(call.value("idalmacen"), "ALM2");

    central.reply("verificaTraspaso", {"-1", "TRASPASO NO EXISTE"});
    EXPECT_EQ(
        TWEB_PROCCES::LOAD_PROCESS_VERIFY_TRASPASO(5, 3, 4, 901, "pc", "pp", "05/03/2024 14:07:09", "ALM2", "", *conn),
        (QStringList{"-1", "TRASPASO NO EXISTE"}));
}

TEST_F(TransferUpload, ThePurchaseStatusListGoesAsProcessNineAndNeverRaises)
{
    auto verify = [&](const QString& list) {
        return TWEB_PROCCES::LOAD_PROCESS_VERIFY(5, "pc", "ALM1", 3, "pp", list, 7, *conn);
    };
    const TRESULT_WS empty = verify("");
    // An empty list returns before any call, with CORRECTO false but no error text, so CORRECTO
    // alone doesn't tell this case from a failure.
    EXPECT_FALSE(empty.CORRECTO);
    EXPECT_TRUE(empty.CODIGO.isEmpty() && empty.ERROR.isEmpty() && empty.result_tresolan.isEmpty());
    EXPECT_TRUE(central.soap().calls().isEmpty());

    const TRESULT_WS sent = verify("3001,1|3002,2");
    EXPECT_EQ(sent.CODIGO, "OK");
    ASSERT_EQ(central.soap().calls().size(), 1);
    const SoapCall call = central.soap().calls().first();
    EXPECT_EQ(call.operation, "sendStatusProc");
    // Both pairs travel unsplit in a single call.
    EXPECT_EQ(call.value("foliosRefList"), "3001,1|3002,2");
    EXPECT_EQ(call.value("proceso"), "9");
    EXPECT_EQ(call.value("modulo"), "UPDATESTATUSFISCOCOMPRA");
    EXPECT_EQ(call.value("descripcion"), "OK EXEC COMPRA ENTREGADA");
    EXPECT_EQ(call.value("status"), "10");
    EXPECT_EQ(call.value("idUser"), "7");

    removeCentralRow();
    // Declared outside because EXPECT_NO_THROW runs its statement in a block of its own, and the
    // result is checked afterwards.
    TRESULT_WS failed;
    EXPECT_NO_THROW(failed = verify("3001,1"));
    EXPECT_FALSE(failed.CORRECTO);
    EXPECT_TRUE(failed.CODIGO.isEmpty());
    EXPECT_TRUE(failed.ERROR.startsWith("Error: NO SE ECONTRO CONFIGURACION DE WS")) << failed.ERROR.toStdString();
}
