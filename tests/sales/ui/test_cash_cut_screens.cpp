#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/CashCutPrintouts.h"
#include "reports/print/ReportForm.h"
#include "sales/CashCutFixture.h"
#include "sales/ui/TFCAJACHICA.h"
#include "sales/ui/TFCCOR_CAJA.h"
#include "sales/ui/TFCOR_CAJA.h"
#include "sales/ui/TFDETALLECC.h"
#include "support/TestTools.h"
#include "support/TestUi.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every preview becomes a PDF whose text is kept.
class PdfOutlet : public rpt::PrintOutlet {
public:
    void preview(rpt::Report& report) override
    {
        const QString pdf = dir.filePath(QString("vista%1.pdf").arg(texts.size()));
        rpt::exportPdf(report, pdf);
        texts << pdfPages(pdf).join("\f").simplified();
    }
    void print(rpt::Report& report) override { preview(report); }
    QTemporaryDir dir;
    QStringList texts;
};

class CashCutScreens : public CashCutFixture {
protected:
    void SetUp() override
    {
        CashCutFixture::SetUp();
        exec("SET GENERATOR FOLIO_CORTE_CAJA TO 6");
        TCON_DB::COMMIT(conn.get(), false);
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "CAJERO";
        dmod->ID_USER = 4;
        dmod->NOM_SYS = "EMPRESA DEMOSTRACION SA DE CV";
        dmod->PARAMS = {{"CN", "CAJA1"}, {"LOGIN", "CAJERO"}, {"TIPO_USUARIO", "ADM"}, {"PRINTER2", "TICKETS"},
                        {"NOM_SYS", "EMPRESA DEMOSTRACION SA DE CV"}};
        dmod->ALMACEN.valm = "ALM1";
        rpt::setPrintOutlet(&outlet);
        ReportClasses::registerClass("TFCOR_CAJA_CONTA", [] { return std::make_unique<TFCOR_CAJA_CONTA>(); });
        ReportClasses::registerClass("TFQRCC_GLOBAL", [] { return std::make_unique<TFQRCC_GLOBAL>(); });
        ReportClasses::registerClass("TFQRCC_DETAIL", [] { return std::make_unique<TFQRCC_DETAIL>(); });
        ReportClasses::registerClass("TFQRCC_DETAIL_DETAIL", [] { return std::make_unique<TFQRCC_DETAIL_DETAIL>(); });
        ReportClasses::registerClass("TQRCORTEZ", [] { return std::make_unique<TQRCORTEZ>(); });
        TFormRegistry::registerForm("TFCOR_CAJA", [](QWidget* owner) { return new TFCOR_CAJA(owner); });
        TFormRegistry::registerForm("TFCCOR_CAJA", [](QWidget* owner) { return new TFCCOR_CAJA(owner); });
        TDMod::setDetailViewer([this](const QString& serie, int folio, int doc, int lineKind) {
            opened << QString("%1 %2 %3 %4").arg(serie).arg(folio).arg(doc).arg(lineKind);
        });
    }

    void TearDown() override
    {
        TDMod::setDetailViewer({});
        rpt::setPrintOutlet(nullptr);
    }

    // Opens the screen from its menu item in a 1024x768 main window; every control reachable.
    template <class Screen>
    Screen* open(TFMAIN& main, const QString& item)
    {
        main.LLAMAR_FORM(item);
        QMdiSubWindow* window = main.childWindows().value(0);
        if (!window)
            return nullptr;
        QStringList unreachable = unreachableControls(window);
        unreachable.removeIf(
            [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
        EXPECT_EQ(unreachable, QStringList()) << item.toStdString();
        return qobject_cast<Screen*>(window->widget());
    }

    static QStringList texts(const TGridModel* model, const QString& field)
    {
        QStringList values;
        for (int i = 0; i < model->rowCount(); ++i)
            values << model->value(i, field);
        return values;
    }

    int seen(const QString& sql)
    {
        TCON_DB::COMMIT(conn.get(), false);
        return count(sql);
    }

    // The detail window the last link opened.
    TFDETALLECC* lastDetail(TFMAIN& main)
    {
        QMdiSubWindow* window = main.childWindows().value(main.openChildCount() - 1);
        return window ? qobject_cast<TFDETALLECC*>(window->widget()) : nullptr;
    }

    std::unique_ptr<TDMod> dmod;
    QStringList messages, opened;
    CapturedUi captured{messages};
    PdfOutlet outlet;
};

}  // namespace

// CAJA1's open payments, a cut refused and then made, its prints, and the till shown again.
TEST_F(CashCutScreens, TheGenerationScreenCutsTheSelectedTill)
{
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* s = open<TFCOR_CAJA>(main, "TFCOR_CAJA");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "CORTES DE CAJA");
    EXPECT_EQ(texts(s->pointsOfSale(), "PUNTO_VENTA"), QStringList({"CAJA1", "CAJA2"}));
    EXPECT_EQ(s->EDCONTADO->text(), "606.92");
    EXPECT_EQ(s->EDCREDITO->text(), "232.00");
    EXPECT_EQ(s->LIMPORTE->text(), "838.92");
    EXPECT_EQ(texts(s->breakdown(1), "T_IMPORTE"), QStringList({"448.92", "58"}));
    EXPECT_EQ(texts(s->breakdown(1), "TPAGO"), QStringList({"EFECTIVO", "TARJETA"}));
    EXPECT_EQ(texts(s->breakdown(2), "T_IMPORTE"), QStringList({"232"}));
    EXPECT_EQ(texts(s->breakdown(3), "T_IMPORTE"), QStringList({"100"}));
    EXPECT_EQ(s->EDFOLIO->text(), "0");
    EXPECT_FALSE(s->BBPRINT->isEnabled());

    // The detail windows list the selected till's open payments only; a row opens its document.
    s->LVENTAS->click();
    TFDETALLECC* detail = lastDetail(main);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(texts(detail->rows(), "FOLIO"), QStringList({"1", "2", "3", "4"}));
    detail->openDocument(2);
    EXPECT_EQ(opened, QStringList({"0 3 2 0"}));
    detail->parentWidget()->close();

    // No writes nothing and draws no number.
    QStringList asked;
    ui::setMessageHandler([&](ui::Kind kind, const QString& text) {
        if (kind == ui::Kind::Question)
            asked << text;
        else
            messages << text;
        return false;
    });
    s->BBGENERAR->click();
    EXPECT_EQ(asked, QStringList({"¿ESTAS SEGURO DE GENERAR CORTE DE CAJA DE CAJA1"}));
    EXPECT_EQ(seen("SELECT COUNT(*) FROM CORTE_CAJA"), 0);
    EXPECT_EQ(seen("SELECT GEN_ID(FOLIO_CORTE_CAJA, 0) FROM RDB$DATABASE"), 6);

    ui::setMessageHandler([&](ui::Kind, const QString& text) {
        messages << text;
        return true;
    });
    s->BBGENERAR->click();
    EXPECT_EQ(messages, QStringList({"¿ESTAS SEGURO DE GENERAR CORTE DE CAJA DE CAJA1"}));
    messages.clear();
    EXPECT_EQ(s->EDFOLIO->text(), "7");
    EXPECT_EQ(s->LIMPORTE->text(), "838.92");
    EXPECT_EQ(seen("SELECT COUNT(*) FROM CORTE_CAJA WHERE CIA=1 AND N_CORTE=7 AND IMPORTE=838.92 AND "
                   "PUNTO_VENTA='CAJA1'"),
              1);
    EXPECT_EQ(seen("SELECT COUNT(*) FROM PAGOS WHERE N_CORTE IS NULL AND PUNTO_VENTA='CAJA2'"), 2);
    EXPECT_TRUE(s->BBPRINT->isEnabled());
    EXPECT_FALSE(s->BBGENERAR->isEnabled());

    s->CBPRINT->setCurrentText("CORTE CAJA");
    s->BBPRINT->click();
    s->CBPRINT->setCurrentText("IMPUESTOS");
    s->BBPRINT->click();
    EXPECT_EQ(messages, QStringList());
    ASSERT_EQ(outlet.texts.size(), 2);
    EXPECT_TRUE(outlet.texts[0].contains("CORTE DE CAJA")) << outlet.texts[0].toStdString();
    EXPECT_TRUE(outlet.texts[0].contains("ABARROTES LUNA")) << outlet.texts[0].toStdString();
    // The cut of the day: its period is today's, its till the one cut.
    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    for (const QString& heading : {"CONSULTA DEL " + today + " AL " + today, QString("PUNTO VENTA: CAJA1")})
        EXPECT_TRUE(outlet.texts[0].simplified().contains(heading)) << outlet.texts[0].toStdString();
    EXPECT_TRUE(outlet.texts[1].contains("CORTE CAJA CONTABLE")) << outlet.texts[1].toStdString();
    EXPECT_TRUE(outlet.texts[1].contains("N CORTE: 7")) << outlet.texts[1].toStdString();

    s->DBUSUARIOS->setCurrentIndex(s->pointsOfSale()->index(1, 0));
    s->DBUSUARIOS->setCurrentIndex(s->pointsOfSale()->index(0, 0));
    EXPECT_EQ(s->LIMPORTE->text(), ".00");
    EXPECT_EQ(s->EDCONTADO->text(), ".00");
    main.mdiArea()->closeAllSubWindows();
}

// Who sees which till, amounts hidden from a user, and a warehouse with nothing to cut.
TEST_F(CashCutScreens, TillsListedAmountsHiddenAndNothingToCut)
{
    dmod->PARAMS.insert("TIPO_USUARIO", "GEN");
    dmod->PARAMS.insert("CN", "CAJA2");
    exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('HIDE_IMPORTES_CC_USER_CAJERO', 'TFCOR_CAJA', "
         "'S')");
    TCON_DB::COMMIT(conn.get(), false);
    {
        TFCOR_CAJA s;
        EXPECT_EQ(texts(s.pointsOfSale(), "PUNTO_VENTA"), QStringList({"CAJA2"}));
        EXPECT_TRUE(s.HIDE_IMPORTES);
        EXPECT_TRUE(s.LIMPORTE->isHidden() && s.PANCONTADO->isHidden() && s.PANCREDITO->isHidden());
        s.BBGENERAR->click();
        EXPECT_EQ(s.EDFOLIO->text(), "7");
        EXPECT_FALSE(s.BBPRINT->isEnabled());
        s.close();
    }
    messages.clear();
    dmod->ALMACEN.valm = "ALM3";
    TFCOR_CAJA s;
    EXPECT_EQ(messages, QStringList({"CORTE DE CAJA SIN DATOS "}));
    EXPECT_FALSE(s.BBGENERAR->isEnabled());
    s.close();
}

// The petty cash of the workstation: two movements written down, an amount that is not a
// number, and a closed cut shown without "GUARDAR".
TEST_F(CashCutScreens, PettyCashDialog)
{
    TFCAJACHICA dialog;
    dialog.EDDESCRIPCION->setText("PAPEL");
    dialog.EDIMPORTE->setText("150.00");
    dialog.BBGUARDAR->click();
    dialog.EDDESCRIPCION->setText("AGUA");
    dialog.EDIMPORTE->setText("49.50");
    dialog.BBGUARDAR->click();
    EXPECT_EQ(dialog.EDTOTAL->text(), "199.5");
    EXPECT_EQ(dialog.EDDESCRIPCION->text(), "");
    EXPECT_EQ(dialog.rows()->rowCount(), 2);
    dialog.EDDESCRIPCION->setText("LUZ");
    dialog.EDIMPORTE->setText("abc");
    dialog.BBGUARDAR->click();
    EXPECT_EQ(messages, QStringList({"'abc' no es un valor de punto flotante válido"}));
    EXPECT_EQ(seen("SELECT COUNT(*) FROM CAJA_CHICA WHERE PUNTO_VENTA='CAJA1' AND TIPO_MOV='E' AND ID_USER=4"), 2);
    dialog.reject();

    exec("UPDATE CAJA_CHICA SET N_CORTE=7");
    TCON_DB::COMMIT(conn.get(), false);
    TFCAJACHICA closed;
    EXPECT_EQ(closed.rows()->rowCount(), 0);
    closed.BUSCAR_DATOS_CON_CC(7);
    EXPECT_EQ(closed.rows()->rowCount(), 2);
    EXPECT_FALSE(closed.BBGUARDAR->isEnabled());
    closed.reject();
}

// Cuts 5, 6 and 7 of a day, the breakdown of one computed again after a cancellation, its
// payments, its petty cash and the six printouts.
TEST_F(CashCutScreens, TheQueryListsCutsAndPrintsThem)
{
    stampCut(5, SALE_TIME.addSecs(3600), "CAJA2");
    exec("UPDATE CORTE_CAJA SET IMPORTE=29 WHERE N_CORTE=5");
    exec("INSERT INTO CORTE_CAJA (CIA, N_CORTE, FECHA, IMPORTE, PUNTO_VENTA) VALUES (1, 6, :D, 0, 'CAJA3')",
         {{"D", SALE_TIME.addSecs(5400)}});
    stampCut(7);
    exec("INSERT INTO CAJA_CHICA (PUNTO_VENTA, FECHA_MOV, TIPO_MOV, DESCRIPCION_MOV, IMPORTE, N_CORTE, ID_USER) "
         "VALUES ('CAJA1', :D, 'E', 'PAPEL', 150, 7, 4)",
         {{"D", SALE_TIME}});
    TCON_DB::COMMIT(conn.get(), false);

    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* s = open<TFCCOR_CAJA>(main, "TFCCOR_CAJA");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "CONSULTA CORTE DE CAJA");
    s->DTFECINI->setDate(SALE_TIME.date());
    s->DTFECFIN->setDate(SALE_TIME.date());
    s->BBUSCAR->click();
    EXPECT_EQ(texts(s->cuts(), "N_CORTE"), QStringList({"5", "6", "7"}));
    EXPECT_EQ(s->LTOTAL->text(), "867.92");
    s->DBCORTES->setCurrentIndex(s->cuts()->index(2, 0));
    EXPECT_EQ(s->EDPUNTOVENTA->text(), "CAJA1");
    EXPECT_EQ(s->EDCONTADO->text(), "606.92");
    EXPECT_EQ(s->EDIMPORTE->text(), "838.92");

    // Ticket A cancelled after the cut: the breakdown follows, the list keeps the amount stored.
    exec("UPDATE VENTA SET STATUS=5 WHERE TIPO_DOC=2 AND FOLIO=1");
    TCON_DB::COMMIT(conn.get(), false);
    s->BBUSCAR->click();
    s->DBCORTES->setCurrentIndex(s->cuts()->index(2, 0));
    EXPECT_EQ(s->EDCONTADO->text(), "490.92");
    EXPECT_EQ(s->EDIMPORTE->text(), "722.92");
    EXPECT_EQ(s->cuts()->value(2, "IMPORTE"), "838.92");

    s->LVENTAS->click();
    TFDETALLECC* detail = lastDetail(main);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(texts(detail->rows(), "FOLIO"), QStringList({"2", "3", "4"}));
    detail->parentWidget()->close();

    onNextModal<TFCAJACHICA>([](TFCAJACHICA* d) {
        EXPECT_EQ(d->rows()->rowCount(), 1);
        EXPECT_EQ(d->EDTOTAL->text(), "150");
        EXPECT_FALSE(d->BBGUARDAR->isEnabled());
    });
    s->BBGASTOS->click();

    struct Choice {
        QString name, title, number;
    };
    const QList<Choice> choices{{"CORTE CAJA GENERAL", "CORTE DE CAJA", "7"},
                                {"TODOS LOS CORTES", "CORTE DE CAJA", "5,6,7"},
                                {"CORTE CAJA", "CORTE DE CAJA", "CORTE NO. 7"},
                                {"IMPUESTOS", "CORTE CAJA CONTABLE", "N CORTE: 7"},
                                {"DETALLE", "CORTE DE CAJA DETALLE", "CORTE NO. 7"},
                                {"REPORTE Z", "REPORTE Z", "7"}};
    for (const Choice& c : choices) {
        s->DBCORTES->setCurrentIndex(s->cuts()->index(2, 0));
        s->CBPRINT->setCurrentText(c.name);
        const qsizetype before = outlet.texts.size();
        s->BBPRINT->click();
        ASSERT_EQ(outlet.texts.size(), before + 1) << c.name.toStdString() << messages.join("|").toStdString();
        const QString& text = outlet.texts.last();
        EXPECT_TRUE(text.contains(c.title) && text.contains(c.number)) << c.name.toStdString() << ": "
                                                                         << text.toStdString();
    }
    EXPECT_EQ(messages, QStringList());

    dmod->PARAMS.remove("NOM_SYS");
    s->CBPRINT->setCurrentText("IMPUESTOS");
    s->BBPRINT->click();
    EXPECT_EQ(messages, QStringList({"NO SE ENCONTRO PARAMETRO DEL SISTEMA:NOM_SYS"}));

    s->DTFECINI->setDate(SALE_TIME.date().addDays(3));
    s->DTFECFIN->setDate(SALE_TIME.date().addDays(3));
    s->BBUSCAR->click();
    EXPECT_EQ(s->cuts()->rowCount(), 0);
    EXPECT_EQ(s->LTOTAL->text(), ".00");
    EXPECT_EQ(s->EDIMPORTE->text(), ".00");
    main.mdiArea()->closeAllSubWindows();
}
