/*
 * Runs CfdiProcessRun through filing, mailing, printing and a failing stamp, using a database
 * copy, a local SMTP sink and recording view and report classes. The fixture stores the step
 * switches in PARAMS_SYSTEM, and storeCfdi adds a CFDI that is already stamped. run() reads the
 * switches into a job and starts it, so a test changes them before that call. Results are then
 * read from the view's lines, the report calls, the files in the folder and the messages the sink
 * received.
 */
#include "Mime.h"
#include "SmtpSink.h"
#include "TestCa.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/rules/CfdiProcessRun.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TPARAMS_DAO.h"
#include "platform/db/Query.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The filing test compares the saved file with this text byte for byte, including the final
// newline.
const char* kStoredXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" Serie=\"A\" Folio=\"12\" "
    "Total=\"1160.00\" Sello=\"abcdefgh12345678\"><cfdi:Emisor Rfc=\"EKU9003173C9\"/>"
    "<cfdi:Receptor Rfc=\"CNO150101AB3\"/><cfdi:Complemento><tfd:TimbreFiscalDigital "
    "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" UUID=\"UUID-A-12\"/></cfdi:Complemento>"
    "</cfdi:Comprobante>\n";

struct Line {
    QString text;
    bool red;
    // Compares colour as well as text, so an expected list also fails when a line has the right
    // words but the wrong red flag.
    bool operator==(const Line&) const = default;
};

// Serves as both the view and the builder's progress, handing itself out in builderProgress. Only
// lines is emptied by the view calls; boxes, step, buttons and mailDialogs keep adding up or keep
// their last value over several runs in one test.
class RecordingView : public CfdiProcessView, public TCFDIProgress {
public:
    void clearLines() override { lines.clear(); }
    void addLine(const QString& text, bool red) override { lines.append({text, red}); }
    // The incoming list carries no colour, so these lines count as not red.
    void replaceLines(const QStringList& list) override
    {
        lines.clear();
        for (const QString& text : list)
            lines.append({text, false});
    }
    void setStepMaximum(int maximum) override { stepMaximum = maximum; }
    void advanceStep() override { ++step; }
    // Buttons are numbered from 1 to 3, so button 2 lands in buttons[1].
    void setButtonEnabled(int button, bool enabled) override { buttons[button - 1] = enabled; }
    void setImageEnabled(int, bool) override {}
    QString failureText(const std::exception& e) override { return errorText(e); }
    void showError(const QString& text) override { boxes << text; }
    void showInfo(const QString& text) override { boxes << text; }
    void showMailDialog(const std::shared_ptr<TMAIL>&) override { ++mailDialogs; }
    TCFDIProgress& builderProgress() override { return *this; }
    int Max() const override { return 100; }
    QList<Line> red() const
    {
        QList<Line> out;
        for (const Line& line : lines)
            if (line.red)
                out << line;
        return out;
    }
    void SetPosition(int) override {}

    QList<Line> lines;
    QStringList boxes;
    int stepMaximum = -1;
    int step = 0;
    bool buttons[3] = {false, false, false};
    int mailDialogs = 0;
};

// Stands in for the report registry: the PDF export writes a file where the registry would.
class RecordingReports : public CfdiReports {
public:
    // Notes the call before it can fail, so a throwing export still appears in calls. An entry is
    // name and mode, such as "TFQRFAC_CFDI:2". In these tests mode 2 exports the PDF, 1 prints and
    // 0 previews.
    QString CHOOSE_SIMPLE_REPORT(const QString& name, qint16 mode, TDATA_GEN& datos) override
    {
        calls << QString("%1:%2").arg(name).arg(mode);
        hadQr = datos.BITMAP_QR && !datos.BITMAP_QR->isNull();
        data = QString("%1 %2-%3 %4 %5 %6")
                   .arg(datos.TIPO_DOC)
                   .arg(datos.SERIE)
                   .arg(datos.FOL)
                   .arg(datos.ALIAS_CLI, datos.USO_CFDI, datos.PRINT2);
        // Thrown ahead of the PDF branch, so a failed export leaves no file behind.
        if (!failWith.isEmpty())
            throw AppError(failWith);
        if (mode == 2) {
            // The name has to match the one the run looks for when it attaches the PDF. folder
            // must end in a slash because the name is simply appended.
            QFile pdf(folder + "FAC_A_12_CONORTE.PDF");
            pdf.open(QIODevice::WriteOnly);
            pdf.write("%PDF-1.4");
        }
        return "OK";
    }
    QString folder;
    QString failWith;
    QStringList calls;
    bool hadQr = false;
    QString data;  // of the last call
};

class CfdiProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = std::make_unique<TCON_DB>(TestDb::freshCopy("cfdi_process"), TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // Equals PATH_COMPARTIDOS or PATH_APP followed by DIR_CFDI, which is why those settings
        // end in slashes too.
        folder = dir.path() + "/CFDI/";
        QDir().mkpath(folder);
        reports.folder = folder;
        settings = {{"PATH_COMPARTIDOS", dir.path() + "/"},
                    {"PATH_APP", dir.path() + "/"},
                    {"DIR_CFDI", "CFDI/"},
                    {"PRINTER2", "TICKETS"},
                    {"VERSION_CFDI", "4.0"},
                    {"URL_VERIFICAION_CFDI", "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx"}};
        // Overwrites client 2 if the copy already has one. The alias becomes the last part of the
        // file names, and the two addresses become the two recipients of the mail.
        execSql(*conn, "UPDATE OR INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, ALIAS_CLIENTE, RFC, MAIL_FACTURAS, "
                       "MAIL_FACTURAS_CC) VALUES (1, 2, 'COMERCIALIZADORA DEL NORTE', 'CONORTE', 'CNO150101AB3', "
                       "'facturas@conorte.example', 'contador@conorte.example') MATCHING (CIA, CLAVE)");
        // Each test starts with stamping off and saving, mailing and printing on for all users.
        for (const char* step : {"GENERARYTIMBRAR_ALL", "SAVE_FILES_ALL", "SEND_FILES_ALL", "PRINT_CFDI_TICKET_ALL"})
            setParam(step, "FAC_ELEC_PROC", step == QString("GENERARYTIMBRAR_ALL") ? "false" : "true");
    }

    // The row is matched on key and module, so a second call with the same pair replaces the value
    // instead of adding a row.
    void setParam(const QString& key, const QString& module, const QString& value)
    {
        execSql(*conn,
                "UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM,MODULO,VALOR) VALUES (:K,:M,:V) "
                "MATCHING (ID_PARAM,MODULO)",
                {{"K", key}, {"M", module}, {"V", value}});
    }

    // Needs the port of a running sink, so the sink is created first. The password is stored
    // encrypted and must decrypt to the one the sink was given.
    void mailProfile(quint16 port)
    {
        const QList<QPair<QString, QString>> profile{
            {"SmtpServerName", "127.0.0.1"},
            {"SmtpServerPort", QString::number(port)},
            {"SmtpServerUser", "facturas@empresa.mx"},
            {"SmtpServerPassword", TENCRYP_DECRYPT::Cifrar("secreto", CLAVE_CIFRADO)},
            {"UserEmail", "facturas@empresa.mx"},
            {"msjEnvioFactura", "Su factura"}};
        for (const auto& [key, value] : profile)
            setParam(key, "TMAIL", value);
    }

    // Series A and folio 12 are the ones run() puts in its job; with other values the file step
    // would not find this CFDI.
    void storeCfdi()
    {
        TFCDI_BEAN bean;
        bean.ID_TRAN = 41;
        bean.TIPO_CFDI = 1;
        bean.SERIE_CFDI = "A";
        bean.FOLIO_CFDI = 12;
        bean.FECHA_VENTA = "2024-05-10T10:00:00";
        bean.FECHA_TIMBRADO = "2024-05-10T10:01:02";
        bean.XML = kStoredXml;
        bean.SERIE_REMISION = "A";
        bean.FOLIO_REMISION = 12;
        bean.UUID = "UUID-A-12";
        bean.TOTAL = 1160;
        bean.FEC_INI = QDateTime(QDate(2024, 5, 10), QTime(10, 0));
        TCFDI_DAO::INS_TIMBRE_CFDI(bean, *conn);
    }

    // Builds a new monitor for each call, but view, reports and settings live on in the fixture. A
    // test that runs twice therefore clears reports.calls when it wants only the second run's
    // calls. The job has to be set before INI_VAR, which carries out the steps.
    void run(const QString& login = "CAJERO")
    {
        CfdiProcessRun monitor(*conn, settings, login, "ALM1", reports, view);
        CfdiProcessJob job{1, 1, 12, 2, 880, "A", TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(*conn, "FAC_ELEC_PROC")};
        monitor.SET_PROC_cFDI(job);
        monitor.INI_VAR();
    }

    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<TCON_DB> conn;
    // The run also writes here: FORMATO_FACTURA appears in this map afterwards.
    TMapString settings;
    RecordingView view;
    RecordingReports reports;
};

}  // namespace

TEST_F(CfdiProcess, FilesTheStoredCfdiUnderOneNameMailsItAndPrintsIt)
{
    SmtpSink sink("facturas@empresa.mx", "secreto", TestCa::trusted().serverContext());
    mailProfile(sink.port());
    storeCfdi();
    run();

    // The order matters: the PDF is exported first, for filing and mailing, and the print follows.
    EXPECT_EQ(reports.calls, (QStringList{"TFQRFAC_CFDI:2", "TFQRFAC_CFDI:1"}));
    EXPECT_TRUE(reports.hadQr);
    EXPECT_EQ(settings.value("FORMATO_FACTURA"), "3");
    // The name is built from series, folio and client alias: A, 12 and CONORTE.
    QFile xml(folder + "FAC_A_12_CONORTE.xml");
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_EQ(xml.readAll(), QByteArray(kStoredXml));
    // Filing and printing add no line; the mail says where it went.
    EXPECT_EQ(view.lines, (QList<Line>{{"Archivos enviados a: facturas@conorte.example", false}}));
    // These are buttons 2 and 3, since the array counts from 0.
    EXPECT_TRUE(view.buttons[1] && view.buttons[2]);
    // Filing, mailing and printing an existing CFDI must not pass for a new stamp.
    EXPECT_FALSE(CfdiProcessRun::TIMBRADO_OK);

    // Stops the test here if no mail arrived, because first() below needs an entry.
    ASSERT_EQ(sink.sessions().size(), 1);
    EXPECT_EQ(sink.sessions().first().rcptTo, (QStringList{"facturas@conorte.example", "contador@conorte.example"}));
    const MimePart message = MimePart::parse(sink.sessions().first().message);
    EXPECT_EQ(message.text("Subject"), "ENVIO FACTURA  A-12");
    EXPECT_EQ(message.header("Reply-To"), "facturas@empresa.mx");
    // The text body comes first, then the XML and the PDF, in that order.
    ASSERT_EQ(message.parts().size(), 3);
    EXPECT_EQ(message.parts()[1].parameter("Content-Disposition", "filename"), "FAC_A_12_CONORTE.xml");
    EXPECT_EQ(message.parts()[2].parameter("Content-Disposition", "filename"), "FAC_A_12_CONORTE.PDF");

    // Preview instead of print.
    settings.insert("PREVIEW_DOC", "S");
    reports.calls.clear();
    run();
    // The PDF export still comes first; only the final call changes, from mode 1 to mode 0.
    EXPECT_EQ(reports.calls.last(), "TFQRFAC_CFDI:0");
}

TEST_F(CfdiProcess, MailOutcomesAreToldAsTheyAre)
{
    SmtpSink sink("facturas@empresa.mx", "secreto", TestCa::trusted().serverContext());
    mailProfile(sink.port());
    storeCfdi();

    // The sink takes the connection but refuses the message, and its reply must reach the user
    // unchanged.
    sink.setRejectMessage(true, "550 5.1.1 Buzon inexistente");
    run();
    ASSERT_EQ(view.red().size(), 1);
    const QString failure = view.red()[0].text;
    EXPECT_TRUE(failure.startsWith("Error en el envio:")) << failure.toStdString();
    EXPECT_TRUE(failure.contains("550 5.1.1 Buzon inexistente"));
    // The same text goes to the red line and to a message box, once each.
    EXPECT_EQ(view.boxes, QStringList{failure});
    EXPECT_EQ(reports.calls.last(), "TFQRFAC_CFDI:1");  // the print still runs

    // Without an address the step gives its own red line. The rejection from the first run is gone
    // because each run clears the lines.
    execSql(*conn, "UPDATE CLIENTES SET MAIL_FACTURAS = NULL WHERE CIA = 1 AND CLAVE = 2");
    run();
    EXPECT_EQ(view.red(), (QList<Line>{{"ARCHIVOS NO ENVIADOS: CLIENTE SIN CORREO", true}}));
    // Still the one session from the first run: no connection is opened when there is nobody to
    // write to.
    EXPECT_EQ(sink.sessions().size(), 1);
}

TEST_F(CfdiProcess, AFailedFileStepStopsMailAndPrint)
{
    SmtpSink sink("facturas@empresa.mx", "secreto", TestCa::trusted().serverContext());
    mailProfile(sink.port());
    storeCfdi();
    reports.failWith = "Error: NO EXISTE LA CLASE TFQRFAC_CFDI_4_0";
    run();
    EXPECT_EQ(view.lines, (QList<Line>{{"Error: NO EXISTE LA CLASE TFQRFAC_CFDI_4_0", true}}));
    // The one call is the failed export; a print would have added a second.
    EXPECT_EQ(reports.calls.size(), 1);
    // The XML must be absent as well, so a failed export leaves no half-filed document.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(sink.sessions().isEmpty());

    // Without a stored CFDI the file step says so and nothing else runs.
    execSql(*conn, "DELETE FROM FAC_ELEC_DATOS");
    reports.failWith.clear();
    reports.calls.clear();
    run();
    EXPECT_EQ(view.red(), (QList<Line>{{"Error no se encontro el CFDI timbrado de la nota A-12", true}}));
    EXPECT_TRUE(reports.calls.isEmpty());
}

TEST_F(CfdiProcess, SwitchesAreReadPerUserAtEachStep)
{
    storeCfdi();
    // Stamping is on for all users but off for CAJERO, the login run() uses by default. Were the
    // shared row to win, the run would try to stamp instead of going straight to the stored CFDI.
    setParam("GENERARYTIMBRAR_ALL", "FAC_ELEC_PROC", "true");
    setParam("SEND_FILES_ALL", "FAC_ELEC_PROC", "false");
    // The user's own row wins over "ALL": no stamping, the stored CFDI is filed and printed.
    setParam("GENERARYTIMBRAR_USER_CAJERO", "FAC_ELEC_PROC", "false");
    run();
    EXPECT_TRUE(view.red().isEmpty());
    EXPECT_EQ(reports.calls, (QStringList{"TFQRFAC_CFDI:2", "TFQRFAC_CFDI:1"}));

    // Saving off and printing on: the print still gets the whole document data, and so the
    // same printed CFDI.
    setParam("SAVE_FILES_USER_CAJERO", "FAC_ELEC_PROC", "false");
    // This printer shows up in the report data as FACTURAS, although PRINTER2 still says TICKETS.
    settings.insert("PRINTER_FAC", "FACTURAS");
    // Removed so that the check below proves this run set it again, not that the first run left it
    // there.
    settings.remove("FORMATO_FACTURA");
    reports.calls.clear();
    run();
    EXPECT_EQ(reports.calls, QStringList{"TFQRFAC_CFDI:1"});
    EXPECT_TRUE(reports.hadQr);
    // Reads as document type 1, series A, folio 12, client alias, USO_CFDI and printer.
    EXPECT_EQ(reports.data, "1 A-12 CONORTE S FACTURAS");
    EXPECT_EQ(settings.value("FORMATO_FACTURA"), "3");

    // No switches at all: the run only clears its lines.
    CfdiProcessRun monitor(*conn, settings, "CAJERO", "ALM1", reports, view);
    monitor.SET_PROC_cFDI({1, 1, 12, 2, 880, "A", std::nullopt});
    // A line put in beforehand makes the clearing visible; an empty list would prove nothing.
    view.lines = {{"antes", false}};
    reports.calls.clear();
    monitor.INI_VAR();
    EXPECT_TRUE(view.lines.isEmpty());
    EXPECT_TRUE(reports.calls.isEmpty());
}

// A stamping step that fails (here the note cannot even be built: no provider and no sale) is
// its one red line: nothing is stored and the steps that need the stamp do not run.
TEST_F(CfdiProcess, AFailedStampIsItsOneRedLineAndNothingAfterItRuns)
{
    setParam("GENERARYTIMBRAR_ALL", "FAC_ELEC_PROC", "true");
    execSql(*conn, "DELETE FROM FAC_ELEC_WS");
    run();
    // value(0) gives an empty Line when the list has no entries, so the failure text can be built
    // even then. ASSERT keeps lines[0] below from being reached in that case.
    ASSERT_EQ(view.lines.size(), 1) << view.lines.value(0).text.toStdString();
    EXPECT_TRUE(view.lines[0].red);
    EXPECT_TRUE(view.lines[0].text.startsWith("ERROR EN LA GENARACION DEL XML")) << view.lines[0].text.toStdString();
    EXPECT_TRUE(reports.calls.isEmpty());
    EXPECT_FALSE(CfdiProcessRun::TIMBRADO_OK);
    // With no stamp, none of the three buttons may become available.
    EXPECT_FALSE(view.buttons[0] || view.buttons[1] || view.buttons[2]);
    db::Query q;
    // Ties the query to the fixture's connection, which it needs before it can be opened.
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT COUNT(*) FROM FAC_ELEC_DATOS");
    q.open();
    // This test never calls storeCfdi, so a row here could only have been written by the failed
    // stamping.
    EXPECT_EQ(q.field(0).asInt(), 0);
}
