#include "StampDoubles.h"
#include "core/base/TCON_DB.h"
#include "core/base/TENCRYP_DECRYPT.h"
#include "core/rules/TDMod.h"
#include "cfdi/ui/TFADENDA.h"
#include "core/ui/TGridModel.h"
#include "einvoice_admin/ui/TFAC_ELEC_ADM_TIMBRAR.h"
#include "einvoice_admin/ui/TFFIXDOCTO.h"
#include "einvoice_admin/ui/TFAC_ELEC_FIND.h"
#include "einvoice_admin/ui/TFCOMPLEMENTOS.h"
#include "einvoice_admin/ui/TFREL_CFDI.h"
#include "finance/ui/TFCRECEP_PAGO.h"
#include "platform/db/Query.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kUuid = "6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B";

// Invoices around 10/05/2024: A-10 at 09/05 23:00, A-11 at 10/05 10:00 (stamped, its cancellation
// asked, on credit with a payment a payment CFDI covers and one it does not), A-12 at 11/05 01:00
// (a cancelled note), A-9 before the first CFDI date; A-13 of company 2. Customer 8 "FERRETERIA"
// bought A-11, customer 9 the others. The status is asked at the SOAP provider double.
class AdminList : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        source_ = new QString(TestDb::freshCopy("admin_list"));
        TCON_DB conn(*source_, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        for (int cia : {1, 2})
            for (const auto& [clave, nombre] : QList<QPair<int, QString>>{{8, "FERRETERIA"}, {9, "PAPELERIA"}})
                execSql(conn, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (:C, :K, :N)",
                        {{"C", cia}, {"K", clave}, {"N", nombre}});
        struct Sale {
            int cia, folio, cliente, formaPago, status;
            QDateTime fecha;
            double total;
        };
        const QList<Sale> sales{
            {1, 9, 9, 0, 0, QDateTime(QDate(2023, 12, 20), QTime(9, 0)), 50},
            {1, 10, 9, 0, 0, QDateTime(QDate(2024, 5, 9), QTime(23, 0)), 100},
            {1, 11, 8, 1, 0, QDateTime(QDate(2024, 5, 10), QTime(10, 0)), 1160},
            {1, 12, 9, 0, 5, QDateTime(QDate(2024, 5, 11), QTime(1, 0)), 70},
            {2, 13, 9, 0, 0, QDateTime(QDate(2024, 5, 10), QTime(11, 0)), 90},
        };
        for (const Sale& s : sales)
            execSql(conn,
                    "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, FORMA_PAGO, STATUS, FECHA, TOTAL) "
                    "VALUES (:C, 1, 'A', :F, :K, :P, :S, :D, :T)",
                    {{"C", s.cia},
                     {"F", s.folio},
                     {"K", s.cliente},
                     {"P", s.formaPago},
                     {"S", s.status},
                     {"D", s.fecha},
                     {"T", s.total}});
        execSql(conn,
                "INSERT INTO FAC_ELEC_DATOS (ID_TRAN, TIPO_CFDI, SERIE_FOLIO_REMISION, FOLIO_REMISION, SERIE_CFDI, "
                "FOLIO_CFDI, UUID, STATUS, TOTAL) VALUES (1, 1, 'A', 11, 'A', 11, :U, 1, 1160)",
                {{"U", kUuid + " "}});
        execSql(conn, "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, IMPORTE, TIPO_MOV, FOLIO_PAGO) "
                      "VALUES (1, 1, 'A', 11, 300, 2, 7)");
        execSql(conn,
                "INSERT INTO PAGOS (CIA, TIPO_DOC, SERIE, FOLIO, IMPORTE, TIPO_MOV) VALUES (1, 1, 'A', 11, 200, 2)");
        TCON_DB::COMMIT(&conn, false);
    }
    static void TearDownTestSuite() { delete source_; }

    void SetUp() override
    {
        path = TestDb::freshCopy("admin_list_case");
        ASSERT_TRUE(QFile::remove(path) && QFile::copy(*source_, path));
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->PARAMS.insert("FECHA_INICIO_CFDI", "01/01/2024");
        previous = QDir::currentPath();
        QDir::setCurrent(work.path());
    }
    void TearDown() override { QDir::setCurrent(previous); }

    // The picker (the list screen with its own button), not shown.
    std::unique_ptr<TFAC_ELEC_FIND> screen()
    {
        auto s = std::make_unique<TFAC_ELEC_FIND>();
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        return s;
    }
    static void search(TFAC_ELEC_ADM& s, const QString& customer, QDate from, QDate to)
    {
        s.CBCLI->setCurrentText(customer);
        s.DTP1->setDate(from);
        s.DTP2->setDate(to);
        s.BBFIND_CLI->click();
    }
    // "SERIE-FOLIO" of each row of the invoice grid.
    static QStringList listed(TFAC_ELEC_ADM& s)
    {
        QStringList out;
        for (int i = 0; i < s.DBGrid5->model()->rowCount(); ++i)
            out << s.DBGrid5->model()->index(i, 0).data().toString() + "-"
                       + s.DBGrid5->model()->index(i, 1).data().toString();
        return out;
    }
    static QString cell(TFAC_ELEC_ADM& s, int row, const QString& title)
    {
        QAbstractItemModel* m = s.DBGrid5->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == title)
                return m->index(row, c).data().toString();
        return "no column " + title;
    }
    void selectRow(TFAC_ELEC_ADM& s, const QString& folio)
    {
        for (int i = 0; i < s.DBGrid5->model()->rowCount(); ++i)
            if (s.DBGrid5->model()->index(i, 1).data().toString() == folio)
                return s.DBGrid5->setCurrentIndex(s.DBGrid5->model()->index(i, 0));
        FAIL() << "no row " << folio.toStdString();
    }

    static inline QString* source_ = nullptr;
    QString path;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
    QTemporaryDir work;
    QString previous;
    const QDate dia{2024, 5, 10};
};

}  // namespace

TEST_F(AdminList, ListsTheChosenDaysWholeOfTheRunsCompany)
{
    auto s = screen();
    EXPECT_EQ(s->CBCLI->itemText(0), "NOTAS SIN TIMBRAR ...");
    EXPECT_EQ(s->CBCLI->itemText(1), "TODAS LAS NOTAS ...");
    EXPECT_EQ(s->CBCLI->count(), 4);

    search(*s, "TODAS LAS NOTAS ...", dia, dia);
    EXPECT_EQ(listed(*s), QStringList{"A-11"});
    EXPECT_EQ(cell(*s, 0, "ABONO"), "300.00");
    EXPECT_EQ(cell(*s, 0, "ESTADO CFDI"), "X CANCELAR");
    EXPECT_EQ(cell(*s, 0, "TIPO DE VENTA"), "CREDITO");
    EXPECT_EQ(cell(*s, 0, "TOTAL NOTA"), "1,160.00");
    EXPECT_EQ(s->LIMPORTEFACTURAR->text(), "1,160.0");
    EXPECT_EQ(s->LNOTREM->text(), "11");
    EXPECT_EQ(s->LIMPORTE->text(), "1,160.0");
    EXPECT_EQ(dmod->TIPO_DOC_ADM, 1);

    const QDate mayo1(2024, 5, 1), mayo31(2024, 5, 31);
    search(*s, "NOTAS SIN TIMBRAR ...", mayo1, mayo31);
    EXPECT_EQ(listed(*s), QStringList{"A-10"});
    search(*s, "PAPELERIA", QDate(2023, 1, 1), mayo31);
    EXPECT_EQ(listed(*s), (QStringList{"A-12", "A-10"}));  // A-9 is before the first CFDI date
    search(*s, "FERRETERIA", mayo1, mayo31);
    EXPECT_EQ(listed(*s), QStringList{"A-11"});
    // Listing again (after a cancellation) keeps the last search's kind and takes the customer chosen now.
    s->CBCLI->setCurrentText("PAPELERIA");
    s->FIND_CLIClick();
    EXPECT_EQ(listed(*s), (QStringList{"A-12", "A-10"}));

    // Changing tabs closes the invoice list.
    s->PC->setCurrentWidget(s->TSNC);
    s->PC->setCurrentWidget(s->TSFACTURAS);
    EXPECT_EQ(s->DBGrid5->model()->rowCount(), 0);

    dmod->CIA = 2;
    auto other = screen();
    search(*other, "TODAS LAS NOTAS ...", dia, dia);
    EXPECT_EQ(listed(*other), QStringList{"A-13"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(AdminList, ASearchNeedsACustomerOfTheListAndATabWithAList)
{
    auto s = screen();
    search(*s, "", dia, dia);
    EXPECT_EQ(messages, QStringList{"NO SE HA ELEGIDO UN CLIENTE "});
    EXPECT_EQ(dmod->TIPO_DOC_ADM, 0);

    messages.clear();
    search(*s, "XYZ", dia, dia);
    EXPECT_EQ(messages, QStringList{"No existe CLIENTE seleccionado"});

    messages.clear();
    s->PC->addTab(new QWidget, "LOGS");
    s->PC->setCurrentIndex(s->PC->count() - 1);
    search(*s, "TODAS LAS NOTAS ...", dia, dia);
    EXPECT_EQ(messages, QStringList{"Error : SELECCIONA UNA OPCION FACTURAS,PAGOS O NC "});
}

TEST_F(AdminList, TheStatusOfAStampedRowIsAskedThroughItsBuilder)
{
    SatLedger ledger;
    ledger.stamped(kUuid);
    ProFactDouble proFact{ledger};
    execCommitted(path,
                  "INSERT INTO FAC_ELEC_WS (ID_WS,DESC_WS,URL,PORT,SERVICE,ACTIVO,USUARIO,PASS,TIMEOUT) "
                  "VALUES (3,'PRUEBA',:URL,'','',1,'usuario1',:PASS,0)",
                  {{"URL", proFact.soap().url()}, {"PASS", TENCRYP_DECRYPT::Cifrar("clave-secreta", CLAVE_CIFRADO)}});
    auto s = screen();
    s->resultPanel->show();
    search(*s, "TODAS LAS NOTAS ...", QDate(2024, 5, 1), QDate(2024, 5, 31));

    selectRow(*s, "10");
    s->BTN_STATUS->click();
    EXPECT_EQ(messages, QStringList{"Validación:  NO ESTÁ TIMBRADA ÉSTA FACTURA, FAVOR DE REVISAR "});
    EXPECT_TRUE(proFact.soap().calls().isEmpty());

    messages.clear();
    selectRow(*s, "11");
    s->BTN_STATUS->click();
    EXPECT_EQ(messages, QStringList{"¿ESTAS SEGURO OBTENER EL ESTATUS DE 11 ?, UUID:" + kUuid});
    EXPECT_EQ(proFact.soap().calls().size(), 1);
    EXPECT_TRUE(s->Memo1->toPlainText().startsWith("EstadoComprobante:Vigente")) << s->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(s->Memo1->toPlainText().contains("\n\n"));
    EXPECT_EQ(s->LRESULT->text(), "LLAMADO ESTATUS EXITOSO");
    QFile trace("LOGBTN.TXT");
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(trace.readAll());
    EXPECT_TRUE(lines.contains("BEFORE BTN STATUS") && lines.contains("AFTER BTN STATUS")) << lines.toStdString();

    execCommitted(path, "UPDATE FAC_ELEC_WS SET URL='http://127.0.0.1:1'");
    s->BTN_STATUS->click();
    EXPECT_EQ(s->LRESULT->text(), "ERROR AL LLAMAR AL ESTATUS CFDI ");
    EXPECT_FALSE(s->Memo1->toPlainText().isEmpty());
}

TEST_F(AdminList, ThePickerTakesOnlyAStampedRowAndTheInvoiceShowsItsPayments)
{
    dmod->CFDI_REL.UUID_REL = "ANTERIOR";
    auto s = screen();
    EXPECT_TRUE(dmod->CFDI_REL.UUID_REL.isEmpty());
    EXPECT_TRUE(s->resultPanel->isHidden());
    search(*s, "TODAS LAS NOTAS ...", QDate(2024, 5, 1), QDate(2024, 5, 31));

    selectRow(*s, "10");
    s->BitBtn1->click();
    EXPECT_EQ(messages, QStringList{"Error : SIN CORRESPONDENCIA DE CONSULTA O SIN TIMBRE FISCAL"});
    EXPECT_TRUE(dmod->CFDI_REL.UUID_REL.isEmpty());

    // "PAGOS" shows the invoice's payments in the received-payments viewer.
    selectRow(*s, "11");
    QString folio, serie, caption;
    onNextModal<TFCRECEP_PAGO>([&](TFCRECEP_PAGO* viewer) {
        folio = viewer->EDFOL->text();
        serie = viewer->EDSERIE->text();
        caption = viewer->windowTitle();
    });
    s->PAGOS->click();
    EXPECT_EQ(caption, "CONSULTA RECEPCION DE PAGOS VENTA A CREDITO");
    EXPECT_EQ(folio, "11");
    EXPECT_EQ(serie, "A");

    s->show();
    s->BitBtn1->click();
    EXPECT_EQ(dmod->CFDI_REL.UUID_REL, kUuid);
    EXPECT_FALSE(s->isVisible());
}

TEST_F(AdminList, TheRelationEditorCommitsEachRelationUnderItsKey)
{
    const auto seenElsewhere = [this] {
        TCON_DB other(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        db::Query q;
        other.SET_PROPERTIES(q);
        q.setSQL("SELECT FOL_SAL, CIA, TIPO_DOC, SERIE, FOLIO, UUID_REL FROM FAC_ELEC_CFDI_REL ORDER BY FOL_SAL");
        QStringList rows;
        for (q.open(); !q.eof(); q.next()) {
            QStringList cols;
            for (const char* c : {"FOL_SAL", "CIA", "TIPO_DOC", "SERIE", "FOLIO", "UUID_REL"})
                cols << (q.field(c).isNull() ? "-" : q.field(c).asString().trimmed());
            rows << cols.join(' ');
        }
        return rows;
    };
    // Picks A-11 in the stamped-CFDI picker the editor opens.
    const auto pickA11 = [this](QSize& size) {
        onNextModal<TFAC_ELEC_FIND>([this, &size](TFAC_ELEC_FIND* picker) {
            size = picker->frameGeometry().size();
            search(*picker, "TODAS LAS NOTAS ...", dia, dia);
            picker->BitBtn1->click();
        });
    };

    {
        TFREL_CFDI sale;
        sale.SET_FOL_SAL(900);
        sale.FIND_DATOS(0, 0, 0, QString());
        sale.BitBtn2->click();
        EXPECT_EQ(messages, QStringList{"NO EXISTE NINGUN CFDI SELECCIONADO"});
        QSize pickerSize;
        pickA11(pickerSize);
        sale.BitBtn1->click();
        EXPECT_EQ(seenElsewhere(), QStringList{"900 - - - - " + kUuid});
        EXPECT_EQ(sale.DBGrid1->model()->rowCount(), 1);
        EXPECT_EQ(dmod->CFDI_REL.FOL_SAL, 900);
        EXPECT_LE(pickerSize.width(), 1024);
        EXPECT_LE(pickerSize.height(), 768);
        EXPECT_LE(sale.width(), 1024);
        EXPECT_LE(sale.height(), 768);
    }
    {
        TFREL_CFDI note;
        note.FIND_DATOS(1, 3, 41, "Z");
        note.SET_FOL_SALIDA_VENTA(950);
        QSize pickerSize;
        pickA11(pickerSize);
        note.BitBtn1->click();
        EXPECT_EQ(seenElsewhere(), (QStringList{"900 - - - - " + kUuid, "950 1 3 Z 41 " + kUuid}));
        ASSERT_EQ(note.DBGrid1->model()->rowCount(), 1);
        EXPECT_EQ(note.DBGrid1->model()->index(0, 0).data().toString(), "Z");

        // Removing the listed relation leaves the sale's.
        note.DBGrid1->setCurrentIndex(note.DBGrid1->model()->index(0, 0));
        note.BitBtn2->click();
        EXPECT_EQ(seenElsewhere(), QStringList{"900 - - - - " + kUuid});
        EXPECT_EQ(note.DBGrid1->model()->rowCount(), 0);
    }
    EXPECT_EQ(messages, QStringList{"NO EXISTE NINGUN CFDI SELECCIONADO"});
}

TEST_F(AdminList, TheIneEditorKeepsOneComplementPerRunForItsExitFolio)
{
    const auto fill = [](TFCOMPLEMENTOS& e, const QString& idConta) {
        e.CB_INE_TIPOPROCESO->setCurrentText("Campaña");
        e.CB_INE_TIPOCOMITE->setCurrentText("Ejecutivo Nacional");
        e.LE_INE_IDCONTA->setText(idConta);
        e.LE_ENTIDAD_CVEENTIDAD->setText("MEX");
        e.CBAMBITO->setCurrentText("FEDERAL");
        e.LE_ENTI_ID_CONTA->setText("446");
    };
    {
        TFCOMPLEMENTOS editor;
        editor.SETFOLSAL(900);
        editor.INI_SET_DATA(900);
        fill(editor, "");
        editor.Button2->click();
        EXPECT_LE(editor.width(), 1024);
        EXPECT_LE(editor.height(), 768);
    }
    ASSERT_EQ(dmod->COMPLEMENTOS.size(), 1);
    const std::shared_ptr<TCOMP_INE> saved = dmod->COMPLEMENTOS.value("COMP_INE");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->FOLIO_SAL, 900);
    QFile trace("COM_INI.XML");
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    EXPECT_TRUE(trace.readAll().contains("ClaveEntidad=\"MEX\""));

    TFCOMPLEMENTOS again;
    again.INI_SET_DATA(900);
    EXPECT_EQ(again.CB_INE_TIPOPROCESO->currentText(), "Campaña");
    EXPECT_EQ(again.CB_INE_TIPOCOMITE->currentText(), "Ejecutivo Nacional");
    EXPECT_EQ(again.CBAMBITO->currentText(), "FEDERAL");
    EXPECT_EQ(again.LE_ENTI_ID_CONTA->text(), "446");
    TFCOMPLEMENTOS another;
    another.INI_SET_DATA(901);
    EXPECT_EQ(another.CB_INE_TIPOPROCESO->currentText(), "Ordinario");
    EXPECT_EQ(another.CB_INE_TIPOCOMITE->currentText(), "");
    EXPECT_EQ(another.CBAMBITO->currentText(), "");
    EXPECT_EQ(another.LE_INE_VERSION->text(), "1.1");

    // A number that is not one fails the save and keeps the complement saved before.
    again.SETFOLSAL(900);
    fill(again, "abc");
    again.Button2->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains("abc")) << messages.first().toStdString();
    EXPECT_EQ(dmod->COMPLEMENTOS.value("COMP_INE"), saved);
}

TEST_F(AdminList, TheStampingScreenListsAnInvoicesTicketsAndExportsTheInvoices)
{
    execCommitted(path, "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, STATUS, FECHA, TOTAL, ORIGEN) "
                        "VALUES (1, 1, 'A', 14, 8, 0, '2024-05-10 12:00:00', 300, 'T')");
    for (int ticket : {1002, 1001})
        execCommitted(path,
                      "INSERT INTO VENTA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, STATUS, FECHA, TOTAL, FACTURA, "
                      "FACTURA_SERIE) VALUES (1, 2, 'T', :F, 8, 0, '2024-05-09 12:00:00', 150, 14, 'A')",
                      {{"F", ticket}});
    QDir(work.path()).mkpath("REP");
    dmod->PARAMS.insert("PATH_COMPARTIDOS", work.path() + "/");
    dmod->PARAMS.insert("REPORTES", "REP/");
    TFAC_ELEC_ADM_TIMBRAR s;
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    search(s, "TODAS LAS NOTAS ...", QDate(2024, 5, 1), QDate(2024, 5, 31));
    selectRow(s, "14");
    EXPECT_TRUE(s.RETICKETS->toPlainText().isEmpty());
    s.CHBSHOWTICKETS->setChecked(true);
    selectRow(s, "11");
    EXPECT_TRUE(s.RETICKETS->toPlainText().isEmpty());
    selectRow(s, "14");
    EXPECT_EQ(s.RETICKETS->toPlainText(), "1001\n1002");

    s.CHBEXPORT->click();
    const QStringList files = QDir(work.path() + "/REP").entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith("EXPORT_FACTURACION")) << files.first().toStdString();
    QFile exported(work.path() + "/REP/" + files.first());
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_TRUE(exported.readAll().startsWith("EXPORT_FACTURACION"));
    EXPECT_EQ(listed(s).size(), 4);  // the grid still shows its list
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // "ADENDA" opens the addenda of the invoice row; it fits the display.
    QString folio;
    QSize size;
    onNextModal<TFADENDA>([&](TFADENDA* addenda) {
        folio = addenda->STFOLIO->text();
        size = addenda->frameGeometry().size();
    });
    s.BitBtn2->click();
    EXPECT_EQ(folio, "14");
    EXPECT_LE(size.width(), 1024);
    EXPECT_LE(size.height(), 768);

    // "CORREGIR" opens the correction of the row's document.
    dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("admin_list_fix"));
    dmod->PARAMS.insert("IDREGIMEN_FISCAL", "601");
    dmod->PARAMS.insert("REGIMEN_FISCAL", "GENERAL DE LEY");
    QString corrected;
    onNextModal<TFFIXDOCTO>([&](TFFIXDOCTO* fix) { corrected = fix->EDSERIE->text() + "-" + fix->EDFOLIO->text(); });
    s.BBFIX->click();
    EXPECT_EQ(corrected, "A-14") << messages.join('|').toStdString();
}
