/*
 * Drives whole sales through the direct sale screen and checks what follows each one: the stamp
 * request, the stored XML, the files, the mail and the printed document. The first fixture
 * installs the real monitor dialog between a REST double and an SMTP sink; the second derives from
 * it, swaps in a monitor that does nothing, and stamps the waiting invoices from the
 * administration screen. The sale's final key press blocks in nested modal loops, so the helpers
 * that answer those dialogs are timers armed beforehand. The tests share the parameters in dmod,
 * the recorded messages and the fill list.
 */
#include "Mime.h"
#include "RestStampDouble.h"
#include "SaleUiFixture.h"
#include "SmtpSink.h"
#include "TestCa.h"
#include "cfdi/rules/CfdiProcessRun.h"
#include "cfdi/ui/CfdiMonitorDialog.h"
#include "cfdi/ui/TFAC_ELEC_MONITOR_PROC.h"
#include "cfdi/ui/TFMAIL.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "cfdi/rules/TMAIL.h"
#include "einvoice_admin/rules/CfdiStampingAdmin.h"
#include "einvoice_admin/rules/IneComplementEditing.h"
#include "einvoice_admin/ui/TFAC_ELEC_ADM_TIMBRAR.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/ReportPrinting.h"
#include "reports/print/ReportForm.h"
#include "sales/SaleHeaderData.h"
#include "sales/rules/SaleFollowUps.h"
#include "sales/ui/TFCAMBIO.h"
#include "sales/ui/TFVENTADIRECTA.h"
#include "cfdi/CfdiChecks.h"
#include "support/CfdiChecker.h"
#include "support/TestErrors.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {

const QString kToken = "tok-MONITOR";
const QString kSender = "facturas@empresa.mx";
const QString kSmtpPassword = "secreto";

// What the stand-in of the printed CFDI was handed, one line per fill.
QStringList& filled()
{
    // One list serves the whole process because the registry builds the report objects itself and
    // the tests never hold one. It outlives each test, so SetUp empties it before anything is
    // filled.
    static QStringList list;
    return list;
}

// Stands in for the printed CFDI 4.0 under the class name the registry resolves.
class StandInCfdi : public ReportForm {
public:
    // The label gets its name here because PRINT_RPT looks it up by that same name; renaming one
    // without the other breaks the lookup.
    StandInCfdi() { addReport("QRCFDI").addTitle("TITLE", 20)->addLabel("QRLDOC", {0, 0, 500, 18}); }
    void PRINT_RPT(TDATA_GEN& d) override
    {
        // The pointer is tested before the image, so both a missing bitmap and an empty one end
        // the line in "SIN QR". The first three fields read like "1 A-12" for document type 1,
        // series A, folio 12.
        filled() << QString("%1 %2-%3 %4 %5 %6")
                        .arg(d.TIPO_DOC)
                        .arg(d.SERIE)
                        .arg(d.FOL)
                        .arg(d.ALIAS_CLI, d.USO_CFDI)
                        .arg(d.BITMAP_QR && !d.BITMAP_QR->isNull() ? "QR" : "SIN QR");
        component()->find<rpt::Label>("QRLDOC")->caption = "FACTURA " + d.SERIE + "-" + QString::number(d.FOL);
    }
};

// Takes the place of the real print outlet and only counts, so a test can tell a print from a
// preview without a printer or a window.
class CountingPrinter : public rpt::PrintOutlet {
public:
    void preview(rpt::Report&) override { ++previewed; }
    void print(rpt::Report&) override { ++printed; }
    int printed = 0;
    int previewed = 0;
};

// One outcome line of the monitor and whether it was written in red.
struct Line {
    QString text;
    bool red = false;
    // Lets a whole list of lines be compared in one expectation, text and colour together.
    bool operator==(const Line&) const = default;
};

// GoogleTest finds this by its name and the type's namespace when it prints a failed comparison.
// Whatever is not red is labelled "blue", so the real colour has to be checked through
// MonitorSeen::colours.
void PrintTo(const Line& line, std::ostream* os) { *os << (line.red ? "red: " : "blue: ") << line.text.toStdString(); }

// What the monitor showed when it closed.
struct MonitorSeen {
    QList<Line> lines;
    // Runs parallel to lines: the colour at an index belongs to the line at that index.
    QList<QColor> colours;  // of the lines
    bool closedByItself = false;
    bool mailButton = false;
};

// Catches the monitor the sale opens, makes it tick fast with auto-close on, and keeps its lines
// when it closes (the dialog is gone once the sale's modal call returns).
class MonitorWatch : public QObject {
public:
    MonitorWatch()
    {
        // The timer fires inside the modal loop of the dialog, which is the only time the test can
        // reach the monitor while the sale's call is still blocked.
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // The payment dialog is also modal, but the cast gives null for it, so polling simply
            // goes on until a monitor is on top.
            auto* monitor = qobject_cast<TFAC_ELEC_MONITOR_PROC*>(QApplication::activeModalWidget());
            if (!monitor || monitor == caught_)
                return;
            // Remembered so that later ticks leave this monitor alone; a second pass would connect
            // the finished handler again. The pointer is compared but never dereferenced.
            caught_ = monitor;
            monitor->Timer1->setInterval(10);
            monitor->setautoCloseWindow(true);
            // With the monitor as context the call is dropped if the dialog is destroyed first.
            // When it does fire, the result is Rejected and closedByItself stays false, which
            // turns a hang into a failed expectation.
            QTimer::singleShot(5000, monitor, [monitor] { monitor->reject(); });  // a monitor that stays open fails
            // The signal arrives while the dialog still exists, so everything is copied into seen
            // here. Reading the widgets after the sale returns would be too late.
            connect(monitor, &QDialog::finished, this, [this, monitor](int result) {
                seen.closedByItself = result == QDialog::Accepted;
                seen.mailButton = monitor->SB1->isEnabled();
                seen.lines.clear();
                seen.colours.clear();
                for (QTextBlock b = monitor->RichEdresult->document()->begin(); b.isValid(); b = b.next()) {
                    // Only the first fragment of a block is looked at, so a line in mixed colours
                    // would count as the colour it starts with.
                    const QColor colour = b.begin().fragment().charFormat().foreground().color();
                    seen.lines.append({b.text(), colour == Qt::red});
                    seen.colours.append(colour);
                }
            });
        });
        timer_.start();
    }
    MonitorSeen seen;

private:
    QTimer timer_;
    QObject* caught_ = nullptr;
};

// A direct sale on a company that stamps through the REST double and mails through the sink;
// all four steps of the monitor are on for every user, and the invoice counter of series A
// stands at 11.
class SaleMonitorTest : public SaleUiFixture {
protected:
    // The doubles are members and already exist when this runs, so their address and port can be
    // written to the database. The base SetUp goes first because dmod and path are used from there
    // on.
    void SetUp() override
    {
        SaleUiFixture::SetUp();
        filled().clear();
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());  // the builder's trace copy goes to the working folder
        QDir().mkpath(work.filePath("compartidos/CFDI"));
        cfdiFolder = work.filePath("compartidos/CFDI") + "/";
        // Paths are given with a closing slash because they are joined as plain text:
        // PATH_COMPARTIDOS followed by DIR_CFDI gives ".../compartidos/CFDI/", the same folder as
        // cfdiFolder.
        for (const auto& [key, value] :
             QList<QPair<QString, QString>>{{"DB_SAT", TestDb::satCopy("sale_monitor")},
                                            {"TIPO_VENTA_PRECIOS", "2"},
                                            {"IVA", "16"},
                                            {"COMISION", "0"},
                                            {"COBRO_EFECTIVO", "1"},
                                            {"PATH_COMPARTIDOS", work.filePath("compartidos") + "/"},
                                            {"PATH_APP", work.path() + "/"},
                                            {"DIR_CFDI", "CFDI/"},
                                            {"PRINTER2", "TICKETS"},
                                            {"VERSION_CFDI", "4.0"}})
            dmod->PARAMS.insert(key, value);
        insertSaleHeaderData(path);
        // The blanks around the first address are deliberate: the tests expect it back without
        // them in the monitor, the envelope and the mail header.
        exec("UPDATE CLIENTES SET NOMBRE='FERRETERIA LA NORA', RFC='FER010101AB1', CP='64700', ID_REG_FISCAL='601', "
             "ALIAS_CLIENTE='NORA', MAIL_FACTURAS=' compras@nora.example ', MAIL_FACTURAS_CC='contador@nora.example' "
             "WHERE CLAVE=1");
        exec("UPDATE MONEDA SET ID_MON_SAT='MXN', DATO_SAT='2' WHERE ID_MONEDA=0");
        exec("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')");
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, P_V_ESP, IVA, "
             "PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, 'TOR', '750001', 'TORNILLO', 1, 1, 116, 116, 116, '1', "
             "16, '0', 0, 1)");
        {
            // The block closes this connection before the next statements run, and the commit
            // makes the counters visible to the connections of the screens.
            TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            // The first argument is an increment, and 0 just reads the counter. Adding the target
            // minus the current value lands on the target from any start: a counter at 3 gets 897
            // and stands at 900.
            TUTILS_DB::GET_FOLIO_SALIDA(900 - TUTILS_DB::GET_FOLIO_SALIDA(0, conn), conn);
            // Same arithmetic for the invoice counter, which ends at 11, so the first invoice a
            // test sells takes folio 12 and the next one 13.
            TUTILS_DB::GET_FOLIO_FAC(1, 11 - TUTILS_DB::GET_FOLIO_FAC(1, 0, conn), conn);
            TCON_DB::COMMIT(&conn, true);
        }
        // The password and the token are stored encrypted with the same key constant, and the
        // token must match the one the REST double was built with. The id 5 is what the
        // administration screen later shows as "SERVICIO:5".
        exec("INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT,TOKEN) "
             "VALUES (5,'PRUEBA',:URL,'TimbradoSoap','Timbrado',1,'usuario1',:PASS,0,:TOKEN)",
             {{"URL", rest.baseUrl()},
              {"PASS", TENCRYP_DECRYPT::Cifrar("clave-secreta", CLAVE_CIFRADO)},
              {"TOKEN", TENCRYP_DECRYPT::Cifrar(kToken, CLAVE_CIFRADO)}});
        // The port is asked of the running sink rather than fixed, and user and password repeat
        // what the sink was built with, so the login can succeed.
        for (const auto& [key, value] : QList<QPair<QString, QString>>{
                 {"SmtpServerName", "127.0.0.1"},
                 {"SmtpServerPort", QString::number(sink.port())},
                 {"SmtpServerUser", kSender},
                 {"SmtpServerPassword", TENCRYP_DECRYPT::Cifrar(kSmtpPassword, CLAVE_CIFRADO)},
                 {"UserEmail", kSender},
                 {"msjEnvioFactura", "Le enviamos su factura electronica."}})
            param(key, "TMAIL", value);
        for (const char* step : {"GENERARYTIMBRAR_ALL", "SAVE_FILES_ALL", "SEND_FILES_ALL", "PRINT_CFDI_TICKET_ALL"})
            param(step, "FAC_ELEC_PROC", "true");
        // The name is the key under which the printing code asks for the CFDI report, so the real
        // report is replaced without touching its callers.
        ReportClasses::registerClass("TFQRFAC_CFDI_4_0", [] { return std::make_unique<StandInCfdi>(); });
        // The outlet is a pointer to a fixture member, so TearDown has to put another one in
        // before the fixture is destroyed.
        rpt::setPrintOutlet(&printer);
        SaleFollowUps::setMonitor(std::make_unique<CfdiMonitorDialog>());
    }
    // Undoes the process-wide changes: the print outlet, the follow-up monitor and the working
    // folder. The folder is restored here, before the temporary directory is removed with the
    // fixture's members.
    void TearDown() override
    {
        dmod->CONN_BUSQ = nullptr;
        rpt::installWidgetPrinting();
        SaleFollowUps::setMonitor(nullptr);
        QDir::setCurrent(previous);
    }

    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(path, sql, params); }
    QVariant read(const QString& sql, const QVariantMap& params = {}) { return readCommitted(path, sql, params); }
    void param(const QString& key, const QString& module, const QString& value)
    {
        // Matching on both key and module makes a repeated call overwrite the value. The
        // administration fixture depends on this to turn off steps that were turned on here.
        exec("UPDATE OR INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, :M, :V) "
             "MATCHING (ID_PARAM, MODULO)",
             {{"K", key}, {"M", module}, {"V", value}});
    }

    // Sells one product as an invoice paid in cash and returns what the monitor showed; started
    // runs once the sale has its exit folio.
    MonitorSeen sellInvoice(const std::function<void(int folioSalida)>& started = {})
    {
        auto s = std::make_unique<TFVENTADIRECTA>();
        // The unique_ptr owns the screen, so Qt must not delete it on closing as well.
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        s->resize(1000, 700);
        QTest::keyClick(s->EDFOLSAL, Qt::Key_F6);
        if (started)
            started(s->get_folio_salida());
        QTest::keyClicks(s->ED_COD_BAR, "750001");
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_Return);
        s->RB_FACTURA->setChecked(true);
        s->EDID_USOCFDI->setText("S01");
        // The payment and the watch are both armed before F12, because nothing after that key
        // press runs until the sale is finished.
        payCash("200");
        MonitorWatch watch;
        QTest::keyClick(s->ED_COD_BAR, Qt::Key_F12);
        return watch.seen;
    }
    static void payCash(const QString& received)
    {
        // Capturing by value is needed because the lambda runs after this function has returned.
        // While the change dialog is not yet the active modal widget, the call queues itself again
        // for the next turn of the event loop.
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<TFCAMBIO*>(QApplication::activeModalWidget());
            if (!dialog)
                return payCash(received);
            dialog->EDRECIBO->setText(received);
            dialog->ACEPTAR();
        });
    }
    // A file that cannot be opened reads as empty, so the tests use an empty result to say that a
    // file was not written.
    QByteArray file(const QString& name) const
    {
        QFile f(cfdiFolder + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString storedXml(int folio)
    {
        return read("SELECT XML FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1 AND SERIE_FOLIO_REMISION='A' AND "
                    "FOLIO_REMISION=:F",
                    {{"F", folio}})
            .toString();
    }

    // The CFDI of the last issue request.
    QByteArray sentCfdi() const
    {
        // Needs at least one request, since last() may not be called on an empty list. With
        // several sales it is the latest one that counts.
        const HttpRecord request = rest.requests().last();
        const QByteArray sent = uploadOf(request).data;
        // Targets ending in "b64" carry the document in Base64 and are decoded; the others carry
        // the XML bytes directly. Callers get plain XML either way.
        return request.target.endsWith("b64") ? QByteArray::fromBase64(sent) : sent;
    }

    QTemporaryDir work;
    QString previous;
    QString cfdiFolder;
    // Declared before the REST double because members are built in this order and the double takes
    // the ledger in its constructor. Destruction runs the other way, so the double goes first.
    SatLedger ledger;
    RestStampDouble rest{ledger, kToken};
    SmtpSink sink{kSender, kSmtpPassword, TestCa::trusted().serverContext()};
    CountingPrinter printer;
};

}  // namespace

TEST_F(SaleMonitorTest, ASavedInvoiceIsStampedFiledMailedAndPrintedByTheMonitor)
{
    // The counter stands at 11, so this sale is A-12, the folio in every name and query below.
    const MonitorSeen seen = sellInvoice();
    ASSERT_EQ(read("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1 AND SERIE='A' AND FOLIO=12").toInt(), 1)
        << messages.join("|").toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_TRUE(seen.closedByItself);

    // Stamped once.
    EXPECT_EQ(rest.requests().size(), 1);
    EXPECT_TRUE(CfdiProcessRun::TIMBRADO_OK);
    EXPECT_TRUE(seen.mailButton);
    // The stamp's result and where the mail went, in blue; filing and printing add no line.
    ASSERT_EQ(seen.lines.size(), 2) << ::testing::PrintToString(seen.lines);
    EXPECT_TRUE(seen.lines[0].text.contains("UUID=\"" + rest.uuid + "\"")) << seen.lines[0].text.toStdString();
    EXPECT_EQ(seen.lines[1].text, "Archivos enviados a: compras@nora.example");
    // The line's own flag only says "not red", so the exact blue is checked on its own.
    EXPECT_EQ(seen.colours, QList<QColor>(2, QColor(Qt::blue)));

    // Filed: the stored XML as it is, and the PDF, under one name.
    const QString xml = storedXml(12);
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_EQ(file("FAC_A_12_NORA.xml"), xml.toUtf8());
    EXPECT_TRUE(file("FAC_A_12_NORA.PDF").startsWith("%PDF"));
    // Listing the folder also proves that no other file was left there.
    EXPECT_EQ(QDir(cfdiFolder).entryList(QDir::Files), (QStringList{"FAC_A_12_NORA.PDF", "FAC_A_12_NORA.xml"}));

    // Mailed from the profile's sender to the customer, with the copy, both files.
    ASSERT_EQ(sink.sessions().size(), 1);
    const SmtpSession session = sink.sessions().first();
    EXPECT_TRUE(session.authOverTls);
    // The envelope must name the Cc address too, because the header alone does not deliver the
    // copy.
    EXPECT_EQ(session.rcptTo, (QStringList{"compras@nora.example", "contador@nora.example"}));
    const MimePart message = MimePart::parse(session.message);
    EXPECT_EQ(message.header("From"), kSender.toUtf8());
    EXPECT_EQ(message.header("Reply-To"), kSender.toUtf8());
    EXPECT_EQ(message.header("To"), "compras@nora.example");
    EXPECT_EQ(message.header("Cc"), "contador@nora.example");
    EXPECT_EQ(message.text("Subject"), "ENVIO FACTURA  A-12");
    const QList<MimePart> parts = message.parts();
    // The text comes first, then the XML, then the PDF. The count is asserted because the lines
    // below index into the list.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_TRUE(parts[0].content().startsWith("Le enviamos su factura electronica."));
    EXPECT_EQ(parts[1].parameter("Content-Disposition", "filename"), "FAC_A_12_NORA.xml");
    EXPECT_EQ(parts[1].content(), xml.toUtf8());
    EXPECT_EQ(parts[2].parameter("Content-Disposition", "filename"), "FAC_A_12_NORA.PDF");
    EXPECT_EQ(parts[2].content(), file("FAC_A_12_NORA.PDF"));

    // Printed through the registry: the same printed CFDI, once for the PDF and once printed.
    EXPECT_EQ(filled(), QStringList(2, "1 A-12 NORA S QR"));
    EXPECT_EQ(printer.printed, 1);
    EXPECT_EQ(printer.previewed, 0);

    // With "PREVIEW_DOC" the next invoice is previewed instead.
    dmod->PARAMS.insert("PREVIEW_DOC", "S");
    sellInvoice();
    EXPECT_EQ(rest.requests().size(), 2);
    EXPECT_EQ(printer.printed, 1);
    EXPECT_EQ(printer.previewed, 1);
    EXPECT_FALSE(file("FAC_A_13_NORA.xml").isEmpty());
}

TEST_F(SaleMonitorTest, ARejectedStampIsShownAndTheFileStepFailsAfterIt)
{
    // The next request is scripted to be refused. The sale itself must still be stored, which is
    // why VENTA is checked before the stamp's outcome.
    rest.script({{Step::Reject}});
    const MonitorSeen seen = sellInvoice();
    ASSERT_EQ(read("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=12").toInt(), 1)
        << messages.join("|").toStdString();
    EXPECT_EQ(rest.requests().size(), 1);
    EXPECT_FALSE(CfdiProcessRun::TIMBRADO_OK);
    EXPECT_FALSE(seen.mailButton);
    // The provider's own list, then the file step's failure in red; mail and print do not run.
    EXPECT_EQ(seen.lines, (QList<Line>{{rest.rejectMessage, false},
                                       {rest.rejectDetail, false},
                                       {"Error no se encontro el CFDI timbrado de la nota A-12", true}}));
    EXPECT_TRUE(file("FAC_A_12_NORA.xml").isEmpty());
    EXPECT_TRUE(sink.sessions().isEmpty());
    EXPECT_EQ(printer.printed + printer.previewed, 0);
}

TEST_F(SaleMonitorTest, TheInvoiceCarriesTheIneComplementKeptForItsExitFolio)
{
    // The complement is stored under the exit folio, which exists only once the sale has begun.
    // That is why it is saved from the callback and not before the sale or after it.
    sellInvoice([this](int started) {
        IneComplementEditing::save(dmod->COMPLEMENTOS, started,
                                   {{"Version", "1.1"},
                                    {"TipoProceso", "Campaña"},
                                    {"TipoComite", "Ejecutivo Nacional"},
                                    {"IdContabilidadINE", ""},
                                    {"CveEnditad", "MEX"},
                                    {"Ambito", "FEDERAL"},
                                    {"IdContabilidad", "446"}});
    });
    // Asserted before sentCfdi reads the last request, which would otherwise be taken from an
    // empty list.
    ASSERT_EQ(rest.requests().size(), 1) << messages.join("|").toStdString();
    const QByteArray cfdi = sentCfdi();
    const QString text = QString::fromUtf8(cfdi);
    EXPECT_TRUE(text.contains("<ine:INE ")) << text.toStdString();
    EXPECT_TRUE(text.contains("TipoProceso=\"Campaña\"")) << text.toStdString();
    // The fields change on the way into the XML: the value kept as "FEDERAL" is written as
    // "Federal", and "MEX" under CveEnditad becomes the attribute ClaveEntidad.
    EXPECT_TRUE(text.contains("<Entidad xmlns=\"http://www.sat.gob.mx/ine\" ClaveEntidad=\"MEX\" Ambito=\"Federal\">"))
        << text.toStdString();
    EXPECT_TRUE(cfdichecker::passes(cfdi));
    EXPECT_TRUE(passesSatChecks(cfdi));
    EXPECT_TRUE(CfdiProcessRun::TIMBRADO_OK);

    // Another sale's exit folio leaves the complement out.
    sellInvoice();
    // This reads the second sale's request, because sentCfdi takes the last one.
    EXPECT_FALSE(QString::fromUtf8(sentCfdi()).contains("ine:INE"));
}

namespace {

// Sales stored without a monitor, so they wait unstamped for the stamping administration.
class NoMonitor : public CfdiMonitor {
public:
    void run(TCON_DB&, const CfdiMonitorJob&) override {}
};

// Makes every monitor of a batch tick fast; counts them.
class BatchWatch : public QObject {
public:
    // Unlike MonitorWatch this one handles many monitors in a row and does not switch on
    // auto-close; it speeds up their timer and counts them.
    BatchWatch()
    {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto* monitor = qobject_cast<TFAC_ELEC_MONITOR_PROC*>(QApplication::activeModalWidget());
            if (!monitor || monitor->property("watched").toBool())
                return;
            // The mark sits on the dialog itself. Comparing addresses would not do, since a new
            // monitor may be allocated where a deleted one was and would then go uncounted.
            monitor->setProperty("watched", true);
            monitor->Timer1->setInterval(10);
            ++opened;
            QTimer::singleShot(5000, monitor, [monitor] { monitor->reject(); });
        });
        timer_.start();
    }
    int opened = 0;

private:
    QTimer timer_;
};

// The stamping administration over the invoices sold today; the monitor of a batch only stamps.
class StampingAdminTest : public SaleMonitorTest {
protected:
    // The base SetUp must come first, because the three steps switched off here and the monitor
    // replaced here are the ones it has just set. Stamping alone stays on.
    void SetUp() override
    {
        SaleMonitorTest::SetUp();
        for (const char* step : {"SAVE_FILES_ALL", "SEND_FILES_ALL", "PRINT_CFDI_TICKET_ALL"})
            param(step, "FAC_ELEC_PROC", "false");
        SaleFollowUps::setMonitor(std::make_unique<NoMonitor>());
        dmod->PARAMS.insert("VERSION", "4.0");  // the version the sales record in their extra data
    }
    // Returns the screen with its list already loaded; the customer choice has to be made before
    // the search button is pressed.
    std::unique_ptr<TFAC_ELEC_ADM_TIMBRAR> listed()
    {
        auto s = std::make_unique<TFAC_ELEC_ADM_TIMBRAR>();
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        s->CBCLI->setCurrentText("TODAS LAS NOTAS ...");
        s->BBFIND_CLI->click();
        return s;
    }
    // Gives 0 when no row is current, since an absent value converts to 0.
    static int currentFolio(TFAC_ELEC_ADM_TIMBRAR& s) { return s.currentRow().value_or(TMapString()).value("FOLIO").toInt(); }
    // Finds the row by the folio in column 1 and moves the grid's current row there. FAIL only
    // leaves this helper, so the calling test goes on after the failure is recorded.
    static void select(TFAC_ELEC_ADM_TIMBRAR& s, int folio)
    {
        for (int i = 0; i < s.DBGrid5->model()->rowCount(); ++i)
            if (s.DBGrid5->model()->index(i, 1).data().toInt() == folio)
                return s.DBGrid5->setCurrentIndex(s.DBGrid5->model()->index(i, 0));
        FAIL() << "no row " << folio;
    }
    int stamped() { return read("SELECT COUNT(*) FROM FAC_ELEC_DATOS WHERE TIPO_CFDI=1").toInt(); }
};

}  // namespace

TEST_F(StampingAdminTest, OneInvoiceIsStampedOnRequestAndACancelledNoteIsRefused)
{
    sellInvoice();
    sellInvoice();
    ASSERT_EQ(read("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1").toInt(), 2) << messages.join('|').toStdString();
    // Cleared so that the next comparison sees nothing but the confirmation question.
    messages.clear();
    auto s = listed();
    select(*s, 12);
    EXPECT_TRUE(s->GEN_CFDI->isEnabled());
    s->GEN_CFDI->click();
    EXPECT_EQ(messages, QStringList{"¿ESTAS SEGURO TIMBRAR LA VENTA 12 ?"});
    ASSERT_EQ(rest.requests().size(), 1);
    EXPECT_EQ(s->LRESULT->text(), "TIMBRADO EXITOSAMENTE");
    EXPECT_TRUE(s->Memo1->toPlainText().contains(rest.uuid)) << s->Memo1->toPlainText().toStdString();
    EXPECT_EQ(s->SB_WS->text(), "SERVICIO:5");
    // The list has to come back on the same invoice after stamping, now with its UUID filled in.
    EXPECT_EQ(currentFolio(*s), 12);
    EXPECT_FALSE(s->currentRow()->value("UUID").isEmpty());
    EXPECT_TRUE(cfdichecker::passes(storedXml(12).toUtf8()));
    EXPECT_TRUE(passesSatChecks(storedXml(12).toUtf8(), 5));

    rest.script({{Step::Reject}});
    select(*s, 13);
    s->GEN_CFDI->click();
    EXPECT_EQ(s->LRESULT->text(), "ERROR AL TIMBRAR, INTENTARLO MAS TARDE");
    EXPECT_TRUE(s->Memo1->toPlainText().contains(rest.rejectMessage)) << s->Memo1->toPlainText().toStdString();
    EXPECT_EQ(currentFolio(*s), 13);

    exec("UPDATE VENTA SET STATUS=5 WHERE TIPO_DOC=1 AND FOLIO=13");
    // Searching again loads the cancelled status, which was changed directly in the database, into
    // the listed row.
    s->BBFIND_CLI->click();
    select(*s, 13);
    // Called directly so that the error reaches errorOf. The request count stays at 2, one
    // accepted and one refused, so the cancelled note was never sent.
    EXPECT_EQ(errorOf([&] { s->timbrarVenta(); }), "Error NOTA REMISION CANCELADA ");
    EXPECT_EQ(rest.requests().size(), 2);
    EXPECT_EQ(stamped(), 1);
}

TEST_F(StampingAdminTest, TheBatchStopsAfterFourDocumentsInARowAreNotStamped)
{
    for (int i = 0; i < 10; ++i)
        sellInvoice();
    ASSERT_EQ(read("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=1").toInt(), 10) << messages.join('|').toStdString();
    // Rows in the list's order: 1 and 5 accepted, 2, 3, 4 and 6 to 9 rejected.
    QList<Scripted> steps;
    // The acceptance in row 5 breaks the first run of refusals at three, and rows 6 to 9 then make
    // four in a row. The batch stops there, so nine monitors open, two invoices are stamped, and
    // the acceptance scripted for row 10 is never used.
    for (int row = 1; row <= 10; ++row)
        steps << Scripted{QList<int>{1, 5, 10}.contains(row) ? Step::Accept : Step::Reject};
    rest.script(steps);
    auto s = listed();
    s->CHBTIMBRARALL->setChecked(true);
    BatchWatch watch;
    s->launchTimbrar();
    EXPECT_EQ(watch.opened, 9);
    EXPECT_EQ(rest.requests().size(), 9);
    EXPECT_EQ(stamped(), 2);
    // The folios of the list run from 21 down: rows 1 and 5 are folios 21 and 17.
    EXPECT_EQ(read("SELECT LIST(FOLIO_REMISION) FROM (SELECT FOLIO_REMISION FROM FAC_ELEC_DATOS ORDER BY 1)").toString(),
              "17,21");
    // Ten sales take folios 12 to 21 and are listed from the highest down, so row n holds folio 22
    // - n. Row 9, where the batch stopped, is folio 13.
    EXPECT_EQ(currentFolio(*s), 13);

    // Every row stamped or cancelled: no monitor, and the list comes back on no folio.
    exec("UPDATE VENTA SET STATUS=5 WHERE TIPO_DOC=1 AND FOLIO NOT IN (17, 21)");
    s->BBFIND_CLI->click();
    BatchWatch none;
    s->launchTimbrar();
    EXPECT_EQ(none.opened, 0);
    EXPECT_EQ(rest.requests().size(), 9);
}

TEST_F(StampingAdminTest, AStampedInvoiceIsPrintedSavedMailedAndItsLastAttemptShown)
{
    sellInvoice();
    sellInvoice();
    auto s = listed();
    select(*s, 12);
    // Called directly, without the button. The empty message list at the end of the test shows
    // that the confirmation question belongs to the button.
    s->timbrarVenta();
    ASSERT_EQ(s->LRESULT->text(), "TIMBRADO EXITOSAMENTE");
    QDateTime sold = read("SELECT FECHA FROM VENTA WHERE TIPO_DOC=1 AND FOLIO=12").toDateTime();
    // Rebuilding the time from hour, minute and second drops the milliseconds: 10:15:30.250
    // becomes 10:15:30. The files are dated from the list, so the comparison would fail with them
    // left in.
    sold.setTime(QTime(sold.time().hour(), sold.time().minute(), sold.time().second()));  // as the list shows it

    // Printed as a PDF through the registry, under the note's name, dated as the document.
    s->cbtopdf->setChecked(true);
    EXPECT_TRUE(s->BBPRINT->isEnabled());
    s->BBPRINT->click();
    EXPECT_EQ(s->EDPATH->text(), cfdiFolder + "FAC_A_12_NORA.PDF");
    EXPECT_EQ(dmod->PARAMS.value("FORMATO_FACTURA"), "3");
    EXPECT_EQ(filled(), QStringList{"1 A-12 NORA S01 QR"});
    EXPECT_EQ(QFileInfo(cfdiFolder + "FAC_A_12_NORA.PDF").lastModified(), sold);

    // The stored XML as it is.
    s->BBSAVE->click();
    EXPECT_EQ(file("FAC_A_12_NORA.xml"), storedXml(12).toUtf8());
    EXPECT_EQ(QFileInfo(cfdiFolder + "FAC_A_12_NORA.xml").lastModified(), sold);

    // The mail of the customer's addresses, with the note's files.
    QStringList mail;
    // Must be set up before the click, which opens the dialog modally.
    onNextModal<TFMAIL>([&](TFMAIL* dialog) {
        mail << dialog->LECORREO->text() << dialog->CC_MAIL->text() << dialog->LEFILE->text();
    });
    s->FSEND->click();
    EXPECT_EQ(mail, (QStringList{"compras@nora.example", "contador@nora.example", cfdiFolder}));
    const auto prepared = CfdiStampingAdmin::mailOf(s->connection(), dmod->PARAMS, *s->currentRow());
    EXPECT_EQ(prepared->subject_, "ENVIO FACTURA  A-12");
    EXPECT_EQ(prepared->name_file, "FAC_A_12_NORA");

    // "TODAS" from the first row prints and saves the stamped invoices only.
    QFile::remove(cfdiFolder + "FAC_A_12_NORA.xml");
    filled().clear();
    // The higher folio is listed first, so starting on 13 makes the run pass an unstamped invoice
    // before it reaches 12.
    select(*s, 13);
    s->Button4->click();
    EXPECT_EQ(filled(), QStringList{"1 A-12 NORA S01 QR"});
    EXPECT_EQ(file("FAC_A_12_NORA.xml"), storedXml(12).toUtf8());
    EXPECT_TRUE(file("FAC_A_13_NORA.xml").isEmpty());

    select(*s, 12);
    s->btnshowerror->click();
    EXPECT_FALSE(s->memoXml->toPlainText().isEmpty());
    select(*s, 13);
    s->btnshowerror->click();
    EXPECT_EQ(s->memoerror->toPlainText(), "SIN INTENTOS DE TIMBRADO PARA ESTA NOTA");
    EXPECT_FALSE(s->BBPRINT->isEnabled());
    // The button is disabled for an unstamped invoice, so the handler is called directly to reach
    // its own check.
    EXPECT_EQ(errorOf([&] { s->BBPRINTClick(); }), "Error - FOLIO SIN TIMBRE: 13");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}
