#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "reports/print/EmptyPrint.h"
#include "inventory/ui/TFCAP_CAJA.h"
#include "inventory/ui/TFCRomaneo.h"
#include "inventory/ui/TFTraspaso.h"
#include "platform/base/AppError.h"
#include "reports/print/ReportForm.h"
#include "TransferPrintRecorder.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class TransferScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("traspaso_ui");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->ALMACEN.valm = "ALM1";
        for (const char* sql :
             {"INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (1, 'ALM2', 'SUCURSAL', 0)",
              "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD) VALUES (1, 'P', 'CB-P', "
              "'PRODUCTO P', 1, 3)",
              "INSERT INTO CB_PROV (CIA, ID_PROV, TAM_CB, POS_INI_MAT, POS_FIN_MAT, POS_INI_PESO, POS_FIN_PESO, "
              "POS_INI_FEC, POS_FIN_FEC, POS_INI_CAJ, POS_FIN_CAJ, NOMBRE) VALUES (1, 'ABC', 18, 1, 4, 5, 6, 11, 4, "
              "15, 4, 'PROVEEDOR ABC')",
              "INSERT INTO MAT_PROD (PRODUCTOR, CVE_PRODUCTO, MATERIA, UNIDAD_CONS) VALUES ('ABC', 'ABCD', 'P', 0)"})
            execCommitted(path, sql);
        TFormRegistry::registerForm("TFTRASPASO", [](QWidget* owner) { return new TFTraspaso(owner); });
        TFormRegistry::registerForm("TFCROMANEO", [](QWidget* owner) { return new TFCRomaneo(owner); });
    }

    // Opens the screen by class name in a 1024x768 main window; every control reachable.
    template <class Screen>
    Screen* open(TFMAIN& main, const QString& item)
    {
        main.LLAMAR_FORM(item);
        EXPECT_EQ(main.openChildCount(), 1);
        QMdiSubWindow* window = main.childWindows().last();
        QStringList unreachable = unreachableControls(window);
        unreachable.removeIf(
            [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
        EXPECT_EQ(unreachable, QStringList()) << item.toStdString();
        return qobject_cast<Screen*>(window->widget());
    }

    void enter(TFTraspaso* s, const QString& code)
    {
        s->EDCB->setText(code);
        QTest::keyClick(s->EDCB, Qt::Key_Return);
    }

    // A box of folio `folio` captured at `when`, of kind `kind`.
    void box(int folio, const QString& caja, double kgs, const QString& when, int kind = 2)
    {
        execCommitted(path,
                      "INSERT INTO INV_CAJAS (ID_CIA, ID_MATERIAL, ID_PROD, ID_ALMACEN, ID_CAJA, FECHA, KGS, KGS_REST, "
                      "STATUS, FECHA_CAP, TIPO_ING, FOLIO_ENT, PRODUCTO) VALUES (1, 'ABCD', 'ABC', 'ALM1', :C, 1, :K, "
                      ":K, 1, :W, :T, :F, 'P')",
                      {{"C", caja}, {"K", kgs}, {"W", when}, {"T", kind}, {"F", folio}});
    }
    void header(int folio, const QString& destination)
    {
        execCommitted(path,
                      "INSERT INTO ENT_CAJAS (FOLIO, PROV, FECHA, CAJAS, TIPO_ING, CAM_OR, CAM_DEST) VALUES (:F, 'ABC', "
                      "'2024-03-05', 1, 3, 'ALM1', :D)",
                      {{"F", folio}, {"D", destination}});
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(TransferScreens, BoxTransferScreenScansCapturesByHandAndSaves)
{
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* s = open<TFTraspaso>(main, "TFTRASPASO");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->Panel4->isVisible());
    EXPECT_FALSE(s->BBprint->isVisible());
    s->DBLBALMA->setCurrentIndex(s->DBLBALMA->findData("ALM1"));
    EXPECT_EQ(s->windowTitle(), "TRAPASO DE CAJAS (SALIDA)");
    EXPECT_EQ(s->Label4->text(), "FOLIO DE SALIDA");
    ASSERT_EQ(s->DBLBALMA2->count(), 1);
    EXPECT_EQ(s->DBLBALMA2->currentData().toString(), "ALM2");

    s->BBACEPTAR->click();
    EXPECT_FALSE(s->BBACEPTAR->isEnabled());
    EXPECT_FALSE(s->DBLBALMA->isEnabled());
    EXPECT_TRUE(s->Panel4->isVisible());
    const int folio = s->LFOL->text().toInt();
    EXPECT_GT(folio, 0);
    EXPECT_EQ(s->LN_CAJAS->text(), "0");

    enter(s, "ABCD00125024010007");
    enter(s, "ABCD00125024010007");
    EXPECT_EQ(s->LPRODUCTO->text(), "ERROR: ESTA CAJA YA ESTA EN ESTE FOLIO");
    enter(s, "ABCD0012502401000");
    EXPECT_EQ(s->LPRODUCTO->text(), "ERROR: EL CB NO COINCIDE CON LA CONFIGURACION, FAVOR DE REPORTAR ESTA CAJA");
    EXPECT_TRUE(s->EDCB->text().isEmpty());
    // A weight that is not a number: an error box, and the code stays to be seen.
    enter(s, "ABCDXX125024010009");
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(s->EDCB->text(), "ABCDXX125024010009");

    // By hand: the dialog offers the origin only and one box.
    onNextModal<TFCAP_CAJA>([](TFCAP_CAJA* d) {
        EXPECT_EQ(d->warehouses()->rowCount(), 1);
        EXPECT_EQ(d->warehouses()->value(0, "CLAVE"), "ALM1");
        EXPECT_TRUE(d->EDCAJAS->isReadOnly());
        d->DBGPRODUCTOS->selectRow(0);
        d->EDCANTIDAD->setText("10");
        d->GUARDAR();
    });
    s->captureDirect();
    EXPECT_EQ(s->LN_CAJAS->text(), "2");
    EXPECT_EQ(s->LCVE->text(), "P");
    EXPECT_EQ(s->LBcajas->item(0)->text(), "2-10");
    EXPECT_EQ(s->LPESO->text(), "10");

    s->BBSAVE->click();
    EXPECT_FALSE(s->BBSAVE->isEnabled());
    EXPECT_EQ(messages.size(), 1) << messages.join("|").toStdString();
    const QString vale = QString::number(folio);
    EXPECT_DOUBLE_EQ(
        readCommitted(path, "SELECT SUM(CANTIDAD) FROM MOVALM WHERE ALMACEN='ALM1' AND STATUS=23 AND VALE='" + vale + "'")
            .toDouble(),
        22.5);
    EXPECT_DOUBLE_EQ(
        readCommitted(path, "SELECT SUM(CANTIDAD) FROM MOVALM WHERE ALMACEN='ALM2' AND STATUS=3 AND VALE='" + vale + "'")
            .toDouble(),
        22.5);
    main.childWindows().last()->close();
    QApplication::processEvents();
    EXPECT_EQ(main.openChildCount(), 0);
}

TEST_F(TransferScreens, BoxFolioQueryListsTheDaysFoliosAndPrintsThem)
{
    header(10, "ALM1");
    box(10, "0001", 12.5, "2024-03-05 00:00:00");
    box(10, "0002", 10, "2024-03-05 23:59:59");
    header(11, "ALM1");
    box(11, "0003", 5, "2024-03-05 10:00:00", 3);  // box exits are left out
    box(11, "0004", 5, "2024-03-05 10:00:00", 4);
    box(11, "0005", 5, "2024-03-05 10:00:00", 8);
    header(12, "ALM2");
    box(12, "0006", 7, "2024-03-05 12:00:00", 7);
    header(13, "ALM1");
    box(13, "0007", 7, "2024-03-06 00:00:00");  // the next day

    transfer_print::install();
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* q = open<TFCRomaneo>(main, "TFCROMANEO");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->windowTitle(), "CONSULTA DE ROMANEO O TRASPASO");
    ASSERT_EQ(q->CBALMACEN->itemText(0), "TODOS LOS ALMACENES");
    EXPECT_EQ(q->CBALMACEN->count(), 3);
    // Nothing listed yet: "Imprimir" says so and prints nothing.
    messages.clear();
    q->BIMPRIMIR->click();
    EXPECT_EQ(messages, QStringList{kNoDataToPrint});
    messages.clear();

    const auto folios = [q] {
        QStringList list;
        for (int r = 0; r < q->folios()->rowCount(); ++r)
            list << q->folios()->value(r, "FOLIO_ENT");
        return list;
    };
    q->DTPINI->setDate(QDate(2024, 3, 5));
    q->DTPFIN->setDate(QDate(2024, 3, 5));
    q->BBUSCAR->click();
    EXPECT_EQ(folios(), (QStringList{"10", "12"}));
    EXPECT_EQ(q->folios()->value(0, "CAJAS"), "2");
    EXPECT_EQ(q->detail()->rowCount(), 1);
    EXPECT_EQ(q->detail()->value(0, "NOMBRE"), "PRODUCTO P");
    EXPECT_EQ(q->LCAJAS->text(), "2");
    EXPECT_EQ(q->LKGS->text(), "22.50");
    q->CBALMACEN->setCurrentIndex(q->CBALMACEN->findText("SUCURSAL"));
    q->BBUSCAR->click();
    EXPECT_EQ(folios(), QStringList{"12"});

    // Printing: the ticket or the page format, with the company name of the settings.
    dmod->PARAMS.insert("NOM_SYS", "EMPRESA DEMO");
    q->CHBTICKET->setChecked(true);
    q->BIMPRIMIR->click();
    EXPECT_EQ(transfer_print::report, "TICKET");
    EXPECT_EQ(transfer_print::folio, 12);
    EXPECT_EQ(transfer_print::company, "EMPRESA DEMO");
    q->CHBTICKET->setChecked(false);
    q->BIMPRIMIR->click();
    EXPECT_EQ(transfer_print::report, "PAGINA");
    transfer_print::report.clear();
    messages.clear();
    dmod->PARAMS.remove("NOM_SYS");
    q->BIMPRIMIR->click();
    EXPECT_EQ(messages, QStringList{"NO SE ENCONTRO PARAMETRO DEL SISTEMA:NOM_SYS"});
    EXPECT_TRUE(transfer_print::report.isEmpty());
    main.childWindows().last()->close();
    QApplication::processEvents();
}
