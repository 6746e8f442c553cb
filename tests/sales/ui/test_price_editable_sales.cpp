/*
 * Works the sale screens derived from TFVENTASGRAL (sale with editable prices, return, pre-sale,
 * warehouse exit) much as a cashier does, and checks what they leave in the database, on the
 * screen and at the printer. SetUp builds a stocked company and sets the folio counters, so a test
 * can name the folios it expects. Helpers start a sale, scan and save through the widgets, while
 * read and count look at committed rows. Reports write what they got into the static seen(),
 * emptied for each test. A save can stop at a modal dialog, so its answer is queued beforehand.
 */
#include "SaleUiFixture.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/ui/ScreenErrorLog.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/grid/WholeTitles.h"
#include "platform/db/EngineErrors.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/ReportPrinting.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/ReportForm.h"
#include "sales/SaleHeaderData.h"
#include "sales/TillTicket.h"
#include "sales/ui/TFCAMBIO.h"
#include "sales/ui/TFDEVOLUCIONVENTA.h"
#include "sales/ui/TFPREVENTA.h"
#include "sales/ui/TFSAL_ALMACEN.h"
#include "sales/ui/TFVENTADIR_MOD_PRE.h"
#include "sales/ui/TFVENTA_EXTRADATA.h"
#include "support/TestTools.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace {

// What the exit ticket was handed, and whether its barcode picture was there when it printed.
struct TicketSeen {
    int fol = 0;
    QString pathCodbar, print2, header, footer;
    bool pictureThere = false;
};

struct Seen {
    QList<TicketSeen> tickets;
    int printed = 0;
    int previewed = 0;
    QString previewText;  // the last preview as pdftotext reads it
};

// The registry creates the report objects, so a test has no pointer to them; they leave their
// findings in this one record instead.
Seen& seen()
{
    static Seen s;
    return s;
}

class RecordingExitTicket : public ReportForm {
public:
    RecordingExitTicket() { addReport("SALIDA"); }
    void PRINT_RPT(TDATA_GEN& d) override
    {
        TicketSeen t;
        t.fol = d.FOL;
        t.pathCodbar = d.PATH_CODBAR;
        t.print2 = d.PRINT2;
        // Without PARAMS_R the header and the footer stay empty.
        t.header = d.PARAMS_R ? d.PARAMS_R->value("MSG_HEADER_PREV") : QString();
        t.footer = d.PARAMS_R ? d.PARAMS_R->value("MSG_FOOT_PREV") : QString();
        // The path comes without its extension: "cb_folsal.1" stands for the file
        // "cb_folsal.1.bmp". Looking for it here, during the print, shows that the picture was
        // written before the ticket was filled.
        t.pictureThere = QFile::exists(d.PATH_CODBAR + ".bmp");
        seen().tickets << t;
    }
};

class RecordingPrinter : public rpt::PrintOutlet {
public:
    void preview(rpt::Report& report) override
    {
        ++seen().previewed;
        const QString pdf = dir.filePath("vista.pdf");
        rpt::exportPdf(report, pdf);
        // simplified() turns each run of blanks, line ends and page breaks into one blank, so a
        // search such as "TOTAL $" does not depend on the layout.
        seen().previewText = pdfPages(pdf).join("\f").simplified();
    }
    // Only counted: a printed report is not exported, so previewText keeps the text of the last
    // preview.
    void print(rpt::Report&) override { ++seen().printed; }
    QTemporaryDir dir;
};

// A company with three products at 116.00, 116.00 and 58.00 and ten units of each in ALM1 with
// their cost layers; exit folios from 901, returns ("H") from 8.
class PriceEditableSaleTest : public SaleUiFixture {
protected:
    void SetUp() override
    {
        SaleUiFixture::SetUp();
        // The record is static and still holds what the test before left in it.
        seen() = Seen();
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("price_editable"));
        dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", "2");
        dmod->PARAMS.insert("IVA", "16");
        dmod->PARAMS.insert("COMISION", "0");
        dmod->PARAMS.insert("EJEC_INV_PEPS_EN_VENTAS", "1");
        dmod->PARAMS.insert("COBRO_EFECTIVO", "0");
        dmod->PARAMS.insert("PRINTER2", "TICKETERA");
        for (const char* key : {"NOM_SYS", "RFC_CIA", "NOMBRE"})
            dmod->PARAMS.insert(key, "EMPRESA");
        insertSaleHeaderData(path);
        exec("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')");
        product("REF", "750001", "REFRESCO", 116);
        product("JUG", "750003", "JUGO", 116);
        product("GAL", "750002", "GALLETAS", 58);
        till::enterStock(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, {"REF", "JUG", "GAL"}, 10, "INICIAL");
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // A call with 0 gives the counter as it stands, and the difference then moves it to 900:
        // from 12 the step is 888. The first sale of a test so gets exit folio 901, and by the
        // same sum on the next line the first return gets 8.
        TUTILS_DB::GET_FOLIO_SALIDA(900 - TUTILS_DB::GET_FOLIO_SALIDA(0, conn), conn);
        TUTILS_DB::GET_FOLIO("H", 7 - TUTILS_DB::GET_FOLIO("H", 0, conn), conn);
        // Stock rows, parameters and folios are read by the screens on connections of their own,
        // so the counters must be committed before a screen opens.
        TCON_DB::COMMIT(&conn, true);
        ReportClasses::registerClass("TFQRFOL_SAL", [] { return std::make_unique<RecordingExitTicket>(); });
        rpt::setPrintOutlet(&printer);
    }
    void TearDown() override
    {
        dmod->CONN_BUSQ = nullptr;
        // The outlet points to the fixture's own printer, which is destroyed with the test.
        rpt::installWidgetPrinting();
    }

    // exec commits at once and read sees only committed data, so a check never passes on something
    // a screen has written but not yet committed.
    void exec(const QString& sql, const QVariantMap& params = {}) { execCommitted(path, sql, params); }
    QVariant read(const QString& sql, const QVariantMap& params = {}) { return readCommitted(path, sql, params); }
    int count(const QString& sql, const QVariantMap& params = {}) { return read(sql, params).toInt(); }
    double number(const QString& sql, const QVariantMap& params = {}) { return read(sql, params).toDouble(); }
    void param(const QString& key, const QString& module, const QString& value = "1")
    {
        exec("INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES (:K, :M, :V)",
             {{"K", key}, {"M", module}, {"V", value}});
    }
    // The prices include 16 percent tax, so 116 is 100 without it. The credit price follows the
    // normal one unless a positive credit is given: REF gets 116 for both, MES gets 250 and 270.
    void product(const QString& key, const QString& cb, const QString& name, double price, double credit = 0)
    {
        exec("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, P_V_MOST, P_V_CRED, P_V_ESP, IVA, "
             "PORC_IVA, IEPS, PORC_IEPS, STATUS) VALUES (1, :K, :CB, :N, 1, 1, :P, :C, :P, '1', 16, '0', 0, 1)",
             {{"K", key}, {"CB", cb}, {"N", name}, {"P", price}, {"C", credit > 0 ? credit : price}});
    }
    void customer(int key, const QString& name)
    {
        exec(
            "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, LIM_CRED, CLIENTE_ESP) VALUES (1, :K, :N, 'XEXX010101000', "
            "30, 0)",
            {{"K", key}, {"N", name}});
    }
    // The unique_ptr owns the screen, so WA_DeleteOnClose is turned off; otherwise closing the
    // screen would delete it a second time. The screen is not shown here: tests that check
    // visibility or widths call showAndWait themselves.
    template <class Screen>
    std::unique_ptr<Screen> open()
    {
        auto screen = std::make_unique<Screen>();
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->resize(1000, 700);
        return screen;
    }
    static void startSale(TFVENTASGRAL& s) { s.BBGENERAR->click(); }
    static void openFolio(TFVENTASGRAL& s, int folio)
    {
        // While the screen is set to take a new folio, Enter in the field leaves that mode first.
        // Then BBGENERAR opens the folio typed in instead of taking the next one.
        if (s.newFolioMode())
            QTest::keyClick(s.EDFOLSAL, Qt::Key_Return);
        s.EDFOLSAL->setText(QString::number(folio));
        s.BBGENERAR->click();
    }
    static void scan(TFVENTASGRAL& s, const QString& cb, const QString& quantity = "1")
    {
        // The quantity goes in first, because Enter in the barcode field adds the line with the
        // quantity found at that moment.
        s.EDCAN->setText(quantity);
        QTest::keyClicks(s.ED_COD_BAR, cb);
        QTest::keyClick(s.ED_COD_BAR, Qt::Key_Return);
    }
    static void save(TFVENTASGRAL& s) { QTest::keyClick(s.ED_COD_BAR, Qt::Key_F12); }
    static void selectCustomer(TFVENTASGRAL& s, const QString& name)
    {
        // The name only has to match at its start; if none does, findText gives -1 and the box is
        // left with no customer. Setting the index from code moves no focus, so the step for
        // leaving the field is called by hand.
        s.CBCLI->setCurrentIndex(s.CBCLI->findText(name, Qt::MatchStartsWith));
        s.CBCLIExit();
    }
    // Finds a column by its title as shown, not by its field name. Gives -1 when the screen has no
    // such column, so callers check the result before they use it as an index.
    static int column(TFVENTASGRAL& s, const QString& title)
    {
        const EditGridModel* grid = s.detailLines();
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        return -1;
    }
    static int row(TFVENTASGRAL& s, const QString& product)
    {
        const EditGridModel* grid = s.detailLines();
        for (int r = 0; r < grid->recordCount(); ++r)
            if (grid->valueAt(r, "PRODUCTO").toString().trimmed() == product)
                return r;
        return -1;
    }
    // Types value into a cell of the detail grid, as the cashier does; the line is written once
    // the grid has taken it.
    static void edit(TFVENTASGRAL& s, const QString& product, const QString& title, const QVariant& value)
    {
        EditGridModel* grid = s.detailLines();
        // A failed ASSERT leaves only this helper, not the test that called it, so the checks
        // after the call still run and fail as well.
        ASSERT_GE(column(s, title), 0) << title.toStdString();
        ASSERT_GE(row(s, product), 0) << product.toStdString();
        const QModelIndex cell = grid->index(row(s, product), column(s, title));
        ASSERT_TRUE(grid->flags(cell) & Qt::ItemIsEditable) << title.toStdString();
        grid->setData(cell, value);
        // The write to the database waits in the event queue; running the events here lets the
        // caller read SAL_PROD right after.
        QCoreApplication::processEvents();
    }
    double line(int folio, const QString& product, const QString& field)
    {
        // A column name cannot be bound as a parameter, so the field is put into the text, while
        // folio and product are bound.
        return number(QString("SELECT %1 FROM SAL_PROD WHERE FOLIO=:F AND PRODUCTO=:P").arg(field),
                      {{"F", folio}, {"P", product}});
    }
    // Stock, ledger and open layers of a product in ALM1 are all `units`.
    void expectUnits(const QString& product, double units)
    {
        // A connection of its own sees only what has been committed, so lines in a sale that is
        // still open count only if they have really moved stock.
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        const till::StockWays ways = till::stockWays(conn, product);
        TCON_DB::COMMIT(&conn, true);
        EXPECT_DOUBLE_EQ(ways.stock, units) << product.toStdString();
        EXPECT_DOUBLE_EQ(ways.ledger, units) << product.toStdString();
        EXPECT_DOUBLE_EQ(ways.layers, units) << product.toStdString();
    }
    // Answers the cash dialog of a direct sale with the amount received.
    static void payCash(const QString& received)
    {
        // Call this before save(): the dialog runs modally inside it, and the answer comes from
        // the event loop of the dialog. If the timer fires before the dialog is up, the function
        // queues itself again, so it keeps trying for as long as no such dialog appears.
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<TFCAMBIO*>(QApplication::activeModalWidget());
            if (!dialog)
                return payCash(received);
            dialog->EDRECIBO->setText(received);
            dialog->ACEPTAR();
        });
    }
    // Answers the sale extra-data dialog with a segment, a sale mode and a remark.
    static void answerExtraData()
    {
        // Queued and repeated as in payCash, and used up by one dialog: each save that asks for
        // the extra data needs a call of its own.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TFVENTA_EXTRADATA*>(QApplication::activeModalWidget());
            if (!dialog)
                return answerExtraData();
            // Chosen by text, so extraDataCatalogs has to fill the lists before the screen opens;
            // a text that is not found would leave the box empty.
            dialog->CBSEGMENTOS->setCurrentIndex(dialog->CBSEGMENTOS->findText("MENUDEO"));
            dialog->CBTIPOVENTA->setCurrentIndex(dialog->CBTIPOVENTA->findText("TELEFONO"));
            dialog->RE_OBSERV_INT->setPlainText("LLAMAR ANTES");
            dialog->guardar();
        });
    }
    void extraDataCatalogs()
    {
        // Rows already there for these two catalogs would mix with the ones the test adds, or
        // clash with their ids.
        exec("DELETE FROM CATALOGOS_DET WHERE IDCATALOGOSYS IN (1, 2)");
        for (const auto& [catalog, id, text] : {std::tuple{1, 1, "MAYOREO"}, std::tuple{1, 2, "MENUDEO"},
                                                std::tuple{2, 1, "MOSTRADOR"}, std::tuple{2, 2, "TELEFONO"}})
            exec("INSERT INTO CATALOGOS_DET (IDCATALOGOSYS, IDCATALOGODET, VALOR_1) VALUES (:C, :I, :T)",
                 {{"C", catalog}, {"I", id}, {"T", text}});
    }
    QString said() const { return messages.join("|"); }

    RecordingPrinter printer;
};

}  // namespace

TEST_F(PriceEditableSaleTest, AnEditedLineIsRecomputedAndWrittenToItsOwnRowOnly)
{
    param("EDIT_IMPORTE_ALL", "TFVENTADIR_MOD_PRE");
    param("SHOW_PU_ALL", "TFVENTADIR_MOD_PRE");
    param("SHOW_PORC_DESC_ALL", "TFVENTADIR_MOD_PRE");
    param("SHOW_IMP_DESC_ALL", "TFVENTADIR_MOD_PRE");
    param("EDIT_IMP_DESC_ALL", "TFVENTADIR_MOD_PRE");
    param("GRADOS", "TFVENTADIR_MOD_PRE_FIELDS", "60");
    // A price the database refuses (the screen's connection knows the tables as they were when it
    // opened).
    exec("CREATE EXCEPTION E_PRUEBA 'PRECIO NO PERMITIDO'");
    // Refuses only a price of exactly 999, so the other edits of the test pass through the same
    // trigger unchanged.
    exec("CREATE TRIGGER NO_999 FOR SAL_PROD BEFORE UPDATE AS BEGIN IF (NEW.PRECIOV = 999) THEN EXCEPTION E_PRUEBA; "
         "END");
    auto s = open<TFVENTADIR_MOD_PRE>();
    showAndWait(*s);
    startSale(*s);
    scan(*s, "750001");
    scan(*s, "750003");
    ASSERT_EQ(s->detailLines()->recordCount(), 2) << said().toStdString();

    // The switches of the columns.
    EditGridModel* grid = s->detailLines();
    // The SHOW_ switches make a column visible and the EDIT_ switches make it editable, each on
    // its own: % DESC is shown but stays locked.
    const int percent = column(*s, "% DESC"), pu = column(*s, "PU"), grados = column(*s, "GRADOS");
    ASSERT_GE(percent, 0);
    EXPECT_FALSE(s->DBGDET->isColumnHidden(percent));
    EXPECT_FALSE(grid->flags(grid->index(0, percent)) & Qt::ItemIsEditable);  // no "EDIT_PORC_DESC_"
    ASSERT_GE(pu, 0);
    EXPECT_FALSE(s->DBGDET->isColumnHidden(pu));
    EXPECT_FALSE(grid->flags(grid->index(0, pu)) & Qt::ItemIsEditable);  // "EDIT_PU_" needs "USAR_PU_SI"
    ASSERT_GE(grados, 0);
    EXPECT_EQ(s->DBGDET->columnWidth(grados), 60);
    EXPECT_FALSE(s->DBGDET->isColumnHidden(column(*s, "PRODUCTO")));
    EXPECT_TRUE(s->DBGDET->isColumnHidden(column(*s, "DESCRIPCION DETALLADA")));

    // A new price recomputes the price without taxes of that line and nothing else.
    edit(*s, "REF", "PRECIO", 150.8);
    EXPECT_DOUBLE_EQ(line(901, "REF", "PRECIOV"), 150.8) << said().toStdString();
    EXPECT_DOUBLE_EQ(line(901, "REF", "P_VENTA"), 130);
    EXPECT_DOUBLE_EQ(line(901, "JUG", "PRECIOV"), 116);
    EXPECT_DOUBLE_EQ(line(901, "JUG", "P_VENTA"), 100);
    EXPECT_FALSE(grid->isEditing());
    EXPECT_EQ(s->LTOT->text(), "266.80");

    // A discount amount gives the percentage of the line's price.
    edit(*s, "JUG", "DESC", 29);
    EXPECT_DOUBLE_EQ(line(901, "JUG", "PORC_DESC_UNI"), 25);
    EXPECT_DOUBLE_EQ(line(901, "JUG", "IMPORTE_DESC_UNI"), 29);
    EXPECT_DOUBLE_EQ(line(901, "REF", "IMPORTE_DESC_UNI"), 0);

    // A write the database refuses is told and the line stays in edit.
    messages.clear();
    // The trigger refuses 999: the database keeps 150.8, while the grid holds the typed value and
    // stays in edit.
    edit(*s, "REF", "PRECIO", 999);
    ASSERT_EQ(messages.size(), 1) << said().toStdString();
    EXPECT_TRUE(messages[0].startsWith("Error: ACTUALIZAR_REGISTRO:")) << said().toStdString();
    EXPECT_TRUE(messages[0].contains("PRECIO NO PERMITIDO")) << said().toStdString();
    EXPECT_TRUE(grid->isEditing());
    EXPECT_DOUBLE_EQ(line(901, "REF", "PRECIOV"), 150.8);
    // Saving writes the line first, so the refusal stops the save too.
    messages.clear();
    save(*s);
    // value(0) gives an empty text when nothing was told, so a silent save fails the check instead
    // of reading past the end of the list.
    EXPECT_TRUE(messages.value(0).startsWith("Error: ACTUALIZAR_REGISTRO:")) << said().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA"), 0);
}

// The widths of the columns the shop adds hold as configured, below the title or 0, once the
// grid shows its lines; the titles of the screen's own columns stay whole.
TEST_F(PriceEditableSaleTest, ConfiguredColumnWidthsHoldBesideWholeTitles)
{
    param("GRADOS", "TFVENTADIR_MOD_PRE_FIELDS", "20");
    param("PORC_IEPS", "TFVENTADIR_MOD_PRE_FIELDS", "0");
    // Lives through the whole test, so the configured widths are measured while the titles of the
    // other columns are being kept whole.
    WholeTitles watching;
    auto s = open<TFVENTADIR_MOD_PRE>();
    showAndWait(*s);
    startSale(*s);
    scan(*s, "750001");
    ASSERT_EQ(s->detailLines()->recordCount(), 1) << said().toStdString();
    // Lets the pending layout work of the grid run before the widths are measured.
    QCoreApplication::processEvents();
    QHeaderView* header = s->DBGDET->horizontalHeader();
    EXPECT_EQ(header->sectionSize(column(*s, "GRADOS")), 20);
    EXPECT_EQ(header->sectionSize(column(*s, "PORC_IEPS")), 0);
    for (const QString title : {"CANTIDAD", "CLAVE", "UNIDAD", "PRECIO", "PRECIO C/DESC", "IMPORTE"})
        EXPECT_GE(header->sectionSize(column(*s, title)), WholeTitles::titleWidth(header, column(*s, title)))
            << title.toStdString();
}

TEST_F(PriceEditableSaleTest, WithoutTaxesInThePriceTheUnitPriceGivesThePrice)
{
    param("USAR_PU_SI", "TFVENTADIR_MOD_PRE");
    param("EDIT_PU_ALL", "TFVENTADIR_MOD_PRE");
    param("SHOW_PU_ALL", "TFVENTADIR_MOD_PRE");
    param("EDIT_PORC_DESC_ALL", "TFVENTADIR_MOD_PRE");
    auto s = open<TFVENTADIR_MOD_PRE>();
    startSale(*s);
    scan(*s, "750001");
    // The typed price is the one without taxes, so the sale price follows from it: 200 * 1.16 =
    // 232.
    edit(*s, "REF", "PU", 200);
    EXPECT_DOUBLE_EQ(line(901, "REF", "PRECIOV"), 232) << said().toStdString();
    EXPECT_DOUBLE_EQ(line(901, "REF", "P_VENTA"), 200);
    // 10 percent is taken from the price with taxes: 23.2 of 232, which leaves 208.80 to pay.
    edit(*s, "REF", "% DESC", 10);
    EXPECT_NEAR(line(901, "REF", "IMPORTE_DESC_UNI"), 23.2, 1e-9);
    EXPECT_EQ(s->LTOT->text(), "208.80");
}

TEST_F(PriceEditableSaleTest, InPriceModeOneADiscountPercentageFollowsThePriceOfTheNewSaleKind)
{
    // Replaces the "2" set by SetUp, and does so before the screen is opened.
    dmod->PARAMS.insert("TIPO_VENTA_PRECIOS", "1");
    param("EDIT_PORC_DESC_ALL", "TFVENTADIR_MOD_PRE");
    product("MES", "750250", "MESA", 250, 270);
    auto s = open<TFVENTADIR_MOD_PRE>();
    startSale(*s);
    selectCustomer(*s, "COMERCIALIZADORA");
    scan(*s, "750250");
    // At the cash price the discount is 10 percent of 250, that is 25.
    edit(*s, "MES", "% DESC", 10);
    EXPECT_NEAR(line(901, "MES", "IMPORTE_DESC_UNI"), 25, 1e-9) << said().toStdString();
    // Credit changes the price to 270. The percentage stays at 10 and the amount is worked out
    // again as 27; keeping the old 25 would no longer be 10 percent.
    s->RB_CREDITO->setChecked(true);
    EXPECT_NEAR(line(901, "MES", "IMPORTE_DESC_UNI"), 27, 1e-9) << said().toStdString();
    EXPECT_DOUBLE_EQ(line(901, "MES", "PORC_DESC_UNI"), 10);
}

TEST_F(PriceEditableSaleTest, AReturnBringsTheGoodsBackUnderItsOwnFolioAndLayers)
{
    auto s = open<TFDEVOLUCIONVENTA>();
    showAndWait(*s);
    ASSERT_TRUE(s->RB_DEVOLUCION->isChecked());
    EXPECT_FALSE(s->RGTIPO_IMP->isEnabled());
    EXPECT_FALSE(s->EDFOLSAL->isEnabled());
    EXPECT_EQ(s->L_TIT_FOLIO->text(), "FOLIO DEVOLUCION");
    EXPECT_EQ(s->LFOLIO->text(), "8");

    startSale(*s);
    // Two units at 116 give 232.
    scan(*s, "750001", "2");
    ASSERT_EQ(s->LTOT->text(), "232.00") << said().toStdString();
    save(*s);
    // The return is stored as a document of type 5 with two numbers: its own folio 8 from the "H"
    // counter and the exit folio 901, under which its stock movement is found.
    ASSERT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=5 AND FOLIO=8 AND FOLIO_SAL=901"), 1)
        << said().toStdString();
    EXPECT_DOUBLE_EQ(number("SELECT TOTAL FROM VENTA WHERE TIPO_DOC=5"), 232);
    // The first count takes in every movement of the folio and the second only the expected one,
    // so both being 1 rules out a second movement of another kind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE VALE='901'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE VALE='901' AND STATUS=8 AND MATERIAL='REF' AND CANTIDAD=2 "
                    "AND OBSERV='ENTRADA X DEVOLUCION'"),
              1);
    // The ten units in stock and the two returned.
    expectUnits("REF", 12);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PEPS_PENDIENTE"), 0);

    // The next return keeps the print kind and takes a new exit folio.
    EXPECT_TRUE(s->RB_DEVOLUCION->isChecked());
    EXPECT_FALSE(s->RGTIPO_IMP->isEnabled());
    EXPECT_EQ(s->L_TIT_FOLIO->text(), "FOLIO DEVOLUCION");
    // Started on the same screen without opening it again, so what the first return left behind
    // must not reach the second, which gets return folio 9 and exit folio 902.
    startSale(*s);
    EXPECT_EQ(s->EDFOLSAL->text(), "902");
    scan(*s, "750003");
    save(*s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=5 AND FOLIO=9 AND FOLIO_SAL=902"), 1)
        << said().toStdString();
    expectUnits("JUG", 11);
}

// Another screen's open sale (folio 901, three REF, not saved) beside the returns screen: after
// each stored return the exit folio field stays disabled, so the cashier's Enter, 901 and F6
// only take the return a new folio, and the open sale keeps its lines, its pre-sale and its stock.
TEST_F(PriceEditableSaleTest, EveryReturnTakesANewExitFolioAndLeavesAnotherScreensOpenSaleAlone)
{
    auto sale = open<TFVENTADIR_MOD_PRE>();
    showAndWait(*sale);
    startSale(*sale);
    scan(*sale, "750001", "3");
    ASSERT_EQ(sale->EDFOLSAL->text(), "901");
    ASSERT_EQ(sale->LTOT->text(), "348.00") << said().toStdString();

    // The cashier's way to an exit folio: Enter in the field, the folio, F6. A disabled field
    // takes no key, and F6 starts the next document.
    const auto openAsCashier = [](TFVENTASGRAL& s, int folio) {
        if (s.EDFOLSAL->isEnabled())
            openFolio(s, folio);
        else
            startSale(s);
    };
    auto returns = open<TFDEVOLUCIONVENTA>();
    showAndWait(*returns);
    startSale(*returns);
    // The first round stores exit folio 902 and must then show 903; the second stores 903 and must
    // show 904.
    for (int stored = 1; stored <= 2; ++stored) {
        ASSERT_EQ(returns->EDFOLSAL->text(), QString::number(901 + stored)) << said().toStdString();
        scan(*returns, "750003");
        save(*returns);
        ASSERT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE TIPO_DOC=5 AND FOLIO_SAL=:F", {{"F", 901 + stored}}), 1)
            << said().toStdString();
        EXPECT_FALSE(returns->EDFOLSAL->isEnabled()) << stored;
        openAsCashier(*returns, 901);
        EXPECT_EQ(returns->EDFOLSAL->text(), QString::number(902 + stored)) << stored;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA"), 2);
    // From here on the open sale is checked: no document or movement under 901, its pre-sale still
    // at STATUS 0, and its three units still on the line.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE FOLIO_SAL=901"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE VALE='901'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PREVENTA WHERE ID_PREVENTA=901 AND STATUS=0"), 1);
    EXPECT_DOUBLE_EQ(number("SELECT SUM(KGS) FROM SAL_PROD WHERE FOLIO=901 AND PRODUCTO='REF'"), 3);
    // The three units of the open sale have not left stock, so REF still has 10; JUG has 10 and
    // one from each of the two returns.
    expectUnits("REF", 10);
    expectUnits("JUG", 12);
    sale->ACTULIZAR_VENTAS();
    EXPECT_EQ(sale->LTOT->text(), "348.00");
}

TEST_F(PriceEditableSaleTest, APreSaleKeepsOneRowItsExtraDataAndAFailureChangesNothing)
{
    customer(5, "ABARROTES CINCO");
    customer(7, "TIENDA SIETE");
    // Customer 3 is the discount profile chosen further down, where selectedProfile() must give 3.
    exec("INSERT INTO CLIENTEXDESCUENTO (ID_CLIENTE, ID_CLASIFICACION, PORC_DESCUENTO, STATUS) VALUES (3, 1, 5, 1)");
    param("ALLOW_DESCU_X_CLI_IND_ALL", "TFVENTASGRAL");
    param("SHOW_VENTAEXTRADATA", "TFPREVENTA");
    param("SHOW_MSG_VENTACREDITO", "TFPREVENTA", "SALDO PENDIENTE:");
    // Customer 7 owes 800 with nothing paid, the balance told when the pre-sale is saved under
    // that customer.
    exec("INSERT INTO CARTERA (CIA, TIPO_DOC, SERIE, FOLIO, CLIENTE, IMPORTE, PAGADO, TIPO_PAGO, STATUS) "
         "VALUES (1, 2, 'A', 900, 7, 800, 0, 1, 0)");
    extraDataCatalogs();
    auto s = open<TFPREVENTA>();
    showAndWait(*s);
    EXPECT_TRUE(s->RGventa->isHidden());
    EXPECT_TRUE(s->RGTIPO_IMP->isHidden());
    EXPECT_TRUE(s->Panel7->isHidden());
    EXPECT_TRUE(s->RGPRECIOS->isHidden());
    startSale(*s);
    scan(*s, "750001");
    selectCustomer(*s, "ABARROTES CINCO");

    // A save that fails after its extra data was written leaves neither.
    exec("CREATE EXCEPTION E_PRUEBA 'PREVENTA FORZADA'");
    // The trigger stands on UPDATE because the row of the pre-sale exists from the start of the
    // sale, and saving changes that row.
    exec("CREATE TRIGGER FALLA_PREVENTA FOR PREVENTA BEFORE UPDATE AS BEGIN EXCEPTION E_PRUEBA; END");
    messages.clear();
    answerExtraData();
    save(*s);
    // Dropped before the checks, so that the second save can go through.
    exec("DROP TRIGGER FALLA_PREVENTA");
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_FALSE(messages[0].contains("PREVENTA.SAVE")) << said().toStdString();
    EXPECT_TRUE(messages[0].contains("PREVENTA FORZADA")) << said().toStdString();
    // The extra data goes in before the pre-sale fails, so finding no row shows that both are
    // undone together.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA_EXTRADATA"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LOGS_ERRORS WHERE MODULO='PREVENTA' AND ERROR_DESC LIKE '%|FOL SAL:901|'"),
              1);
    // The button stays enabled, so the same pre-sale can be saved again, as the next step does.
    EXPECT_TRUE(s->BBSAVE->isEnabled());

    // Saved: the dialog's data is stored, the pre-sale is closed for printing.
    answerExtraData();
    save(*s);
    EXPECT_EQ(count("SELECT ID_CLIENTE FROM PREVENTA WHERE ID_PREVENTA=901"), 5) << said().toStdString();
    EXPECT_EQ(read("SELECT OBSERVACIONES_INT FROM VENTA_EXTRADATA WHERE FOL_SAL=901").toString(), "LLAMAR ANTES");
    // MENUDEO is entry 2 of the segment catalog.
    EXPECT_EQ(count("SELECT ID_SEGMENTO FROM VENTA_EXTRADATA WHERE FOL_SAL=901"), 2);
    EXPECT_FALSE(s->BBSAVE->isEnabled());
    EXPECT_TRUE(s->BBPRINT->isEnabled());
    EXPECT_TRUE(seen().tickets.isEmpty());  // no "IMP_AUTO_TICKET_AL_SALVAR"

    // Saved again with another customer and a profile, printed at once (once with
    // "NUM_IMPRESIONES" 0); the customer owes, so its balance is told.
    dmod->PARAMS.insert("IMP_AUTO_TICKET_AL_SALVAR", "1");
    param("NUM_IMPRESIONES", "TFPREVENTA", "0");
    // A second screen opens the stored folio 901, so the save must change the row that is there
    // and not add another.
    auto again = open<TFPREVENTA>();
    openFolio(*again, 901);
    selectCustomer(*again, "TIENDA SIETE");
    again->CBCLIDESCU->setCurrentIndex(again->CBCLIDESCU->findText("JUAN PEREZ", Qt::MatchStartsWith));
    ASSERT_EQ(again->selectedProfile(), 3);
    // Changed past the open screen: the save has to bring FORMA_VENTA back to 0 and APPLY_PROMO to
    // false, which shows that it writes these fields and does not just leave them.
    exec("UPDATE PREVENTA SET FORMA_VENTA=1, APPLY_PROMO=TRUE WHERE ID_PREVENTA=901");
    messages.clear();
    answerExtraData();
    save(*again);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PREVENTA"), 1) << said().toStdString();
    const QString row = "SELECT %1 FROM PREVENTA WHERE ID_PREVENTA=901";
    EXPECT_EQ(count(row.arg("ID_CLIENTE")), 7);
    EXPECT_EQ(count(row.arg("ID_CLIENTE_DESCUENTO")), 3);
    EXPECT_EQ(count(row.arg("TIPO_MOV")), 1);
    EXPECT_EQ(count(row.arg("FORMA_VENTA")), 0);
    EXPECT_FALSE(read(row.arg("APPLY_PROMO")).toBool());
    EXPECT_EQ(count(row.arg("STATUS")), 0);
    EXPECT_TRUE(messages.contains("SALDO PENDIENTE: 800")) << said().toStdString();
    EXPECT_EQ(seen().tickets.size(), 1);
    EXPECT_EQ(seen().previewed, 1);  // no "IMP_PREVENTA"
}

TEST_F(PriceEditableSaleTest, TheExitTicketCarriesTheFolioInItsBarcodePicture)
{
    for (const auto& [key, text] : {std::pair{"MSG_HEADER_PREV", "BIENVENIDO"}, std::pair{"MSG_FOOT_PREV", "GRACIAS"}})
        param(key, "TFQRFOL_SAL", text);
    const QString picture = dmod->PATH_APP + "cb_folsal.1.bmp";
    // A picture left by an earlier run would pass for the one this test expects.
    QFile::remove(picture);
    auto s = open<TFPREVENTA>();
    startSale(*s);
    scan(*s, "750001");
    save(*s);
    ASSERT_TRUE(s->BBPRINT->isEnabled()) << said().toStdString();
    s->BBPRINT->click();
    ASSERT_EQ(seen().tickets.size(), 1) << said().toStdString();
    const TicketSeen& t = seen().tickets[0];
    EXPECT_TRUE(t.pictureThere);
    EXPECT_EQ(t.fol, 901);
    EXPECT_EQ(t.pathCodbar, dmod->PATH_APP + "cb_folsal.1");
    EXPECT_EQ(t.print2, "TICKETERA");
    EXPECT_EQ(t.header, "BIENVENIDO");
    EXPECT_EQ(t.footer, "GRACIAS");
    EXPECT_EQ(seen().previewed, 1);
    EXPECT_EQ(seen().printed, 0);
    // Reads the barcode back from the picture, so the check covers what a scanner would get and
    // not only that a file exists. The tool ends its output with a line break, hence trimmed().
    EXPECT_EQ(runTool("zbarimg", {"-q", "--raw", picture}).trimmed(), "901");
    const QImage bmp(picture);
    // Pixels divided by pixels per millimetre give the size on paper: 560 pixels at 8000 dots per
    // metre are 560 / 8 = 70 mm.
    EXPECT_NEAR(bmp.width() / (bmp.dotsPerMeterX() / 1000.0), 70, 0.5);
    EXPECT_NEAR(bmp.height() / (bmp.dotsPerMeterY() / 1000.0), 39, 0.5);

    // With "IMP_PREVENTA" the ticket is printed.
    param("IMP_PREVENTA", "TFPREVENTA");
    auto printing = open<TFPREVENTA>();
    ASSERT_TRUE(printing->imprimirPV);
    startSale(*printing);
    scan(*printing, "750003");
    save(*printing);
    printing->BBPRINT->click();
    EXPECT_EQ(seen().printed, 1) << said().toStdString();
    // value(1) gives an empty ticket with folio 0 when there is no second one, so the check fails
    // without reading past the list.
    EXPECT_EQ(seen().tickets.value(1).fol, 902);
    // Both tickets use the same file, so it must now hold the second folio and not the first.
    EXPECT_EQ(runTool("zbarimg", {"-q", "--raw", picture}).trimmed(), "902");
    QFile::remove(picture);
}

TEST_F(PriceEditableSaleTest, APreSalePrintedAsAQuotationIsStoredAndNoLongerSaved)
{
    auto s = open<TFPREVENTA>();
    startSale(*s);
    scan(*s, "750001");
    // Ticking the quotation box enables the printing of a pre-sale that has not been saved.
    s->CHB_COT->click();
    ASSERT_TRUE(s->BBPRINT->isEnabled());
    s->BBPRINT->click();
    // The quotation is stored under the exit folio of the pre-sale, and it goes out as a report of
    // its own: one preview and no exit ticket.
    EXPECT_EQ(count("SELECT COUNT(*) FROM COTIZACIONES WHERE ID_COT=901"), 1) << said().toStdString();
    EXPECT_EQ(seen().previewed, 1);
    EXPECT_TRUE(seen().previewText.contains("TOTAL $")) << seen().previewText.toStdString();
    EXPECT_TRUE(seen().tickets.isEmpty());
    EXPECT_FALSE(s->BBSAVE->isEnabled());
}

TEST_F(PriceEditableSaleTest, AWarehouseExitTakesTheGoodsOnceAndTheSaleOfItsFolioMovesNoStock)
{
    TCON_DB counter(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
    // Takes one folio on another connection, so the exit must get 902, the next free one, and not
    // a number fixed beforehand.
    TUTILS_DB::GET_FOLIO_SALIDA(1, counter);  // 901 is taken elsewhere
    TCON_DB::COMMIT(&counter, true);
    auto s = open<TFSAL_ALMACEN>();
    showAndWait(*s);
    EXPECT_TRUE(s->Panel7->isHidden());
    EXPECT_TRUE(s->CPOBS->isHidden());
    startSale(*s);
    ASSERT_EQ(s->EDFOLSAL->text(), "902");
    scan(*s, "750001", "2");
    scan(*s, "750003");
    scan(*s, "750002", "3");
    s->PCDETALLEVENTA->setCurrentIndex(1);
    ASSERT_EQ(s->groupedLines()->rowCount(), 3);
    // The cursor stands on the last of the three grouped rows, so three movements show that
    // posting starts from the first row and not from the current one.
    s->DBGGEN->setCurrentIndex(s->groupedLines()->index(2, 0));
    save(*s);
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE VALE='902' AND STATUS=21 AND OBSERV='SALIDA X VENTA' "
                    "AND ALMACEN='ALM1'"),
              3)
        << said().toStdString();
    EXPECT_EQ(count("SELECT TIPO_MOV FROM PREVENTA WHERE ID_PREVENTA=902"), 6);
    // An exit only moves goods: it must leave no sale, no payment and no debt.
    for (const char* table : {"VENTA", "PAGOS", "CARTERA"})
        EXPECT_EQ(count(QString("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
    // Ten of each, less the 2, 1 and 3 units scanned.
    expectUnits("REF", 8);
    expectUnits("JUG", 9);
    expectUnits("GAL", 7);
    EXPECT_FALSE(s->BBSAVE->isEnabled());
    EXPECT_TRUE(s->BBPRINT->isEnabled());
    messages.clear();
    s->BBPRINT->click();  // the printout is not written yet: the registry says so
    EXPECT_EQ(messages, QStringList{"No se encontró la clase TFQRSAL_ALM_PRECIOS"});

    // A second exit of the folio is refused and posts nothing.
    auto second = open<TFSAL_ALMACEN>();
    openFolio(*second, 902);
    // The button is enabled although the goods have already left; the refusal comes only when the
    // exit is saved.
    ASSERT_TRUE(second->BBSAVE->isEnabled()) << said().toStdString();
    messages.clear();
    save(*second);
    EXPECT_TRUE(messages.contains("Error al guardar:LA SALIDA DEL FOLIO 902 YA FUE REGISTRADA"))
        << said().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE VALE='902'"), 3);

    // The sale of the folio stores the ticket and moves no stock.
    dmod->PARAMS.insert("COBRO_EFECTIVO", "1");
    auto sale = open<TFVENTADIRECTA>();
    openFolio(*sale, 902);
    // Covers the total: 2 * 116 + 116 + 3 * 58 = 522.
    payCash("600");
    save(*sale);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENTA WHERE FOLIO_SAL=902"), 1) << said().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE VALE='902'"), 3);
    expectUnits("REF", 8);
    expectUnits("JUG", 9);
    expectUnits("GAL", 7);

    // A product the poster refuses stops the whole exit.
    exec("CREATE EXCEPTION E_PRUEBA 'PRODUCTO BLOQUEADO'");
    // Refuses only GAL, which is scanned after REF, so a movement already posted for REF would
    // have to be undone with the rest.
    exec("CREATE TRIGGER SIN_GALLETAS FOR MOVALM BEFORE INSERT AS BEGIN IF (NEW.MATERIAL = 'GAL') THEN "
         "EXCEPTION E_PRUEBA; END");
    auto blocked = open<TFSAL_ALMACEN>();
    startSale(*blocked);
    ASSERT_EQ(blocked->EDFOLSAL->text(), "903");
    scan(*blocked, "750001");
    scan(*blocked, "750002");
    messages.clear();
    save(*blocked);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("Error al guardar:")) << said().toStdString();
    EXPECT_TRUE(messages.last().contains("PRODUCTO BLOQUEADO")) << said().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM MOVALM WHERE VALE='903'"), 0);
    // The pre-sale keeps TIPO_MOV 1 and does not become 6, the value a stored exit leaves, so this
    // folio can still be saved.
    EXPECT_EQ(count("SELECT TIPO_MOV FROM PREVENTA WHERE ID_PREVENTA=903"), 1);
    EXPECT_TRUE(blocked->BBSAVE->isEnabled());
    expectUnits("REF", 8);
}

// The database refuses a save in its own words (a required value left empty): the pre-sale and the
// warehouse exit tell it in Spanish, after their own words; the engine's go to the error log, under
// the screen that told it.
TEST_F(PriceEditableSaleTest, ASaveTheEngineRefusesIsToldInSpanishAloneAndLoggedWhole)
{
    installScreenErrorLog();
    // A NULL in a NOT NULL column makes the engine raise its own validation error, in its own
    // words; an exception declared by the test would carry a text of the test instead.
    exec("CREATE TABLE VETO (FALLA INTEGER NOT NULL)");
    const auto refuse = [&](const QString& table) {
        exec("CREATE TRIGGER VETO_" + table + " FOR " + table
             + " BEFORE INSERT OR UPDATE AS BEGIN INSERT INTO VETO (FALLA) VALUES (NULL); END");
    };
    const struct {
        const char* screen;
        // Gives each screen as its base type, so both go through the same steps in one loop.
        std::function<std::unique_ptr<TFVENTASGRAL>()> open;
        QString refusingTable;
        QString told;
    } cases[] = {
        {"TFPREVENTA", [this] { return std::unique_ptr<TFVENTASGRAL>(open<TFPREVENTA>()); }, "PREVENTA",
         "EL CAMPO FALLA ES OBLIGATORIO"},
        {"TFSAL_ALMACEN", [this] { return std::unique_ptr<TFVENTASGRAL>(open<TFSAL_ALMACEN>()); }, "MOVALM",
         "Error al guardar:EL CAMPO FALLA ES OBLIGATORIO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        const std::unique_ptr<TFVENTASGRAL> s = c.open();
        startSale(*s);
        scan(*s, "750001");
        // Set up only after the scan, so the rows written by starting the sale and adding the line
        // are not refused and the error comes from the save.
        refuse(c.refusingTable);
        messages.clear();
        save(*s);
        // Removed before the checks, so a failed one cannot leave the trigger in the way of the
        // next screen.
        exec("DROP TRIGGER VETO_" + c.refusingTable);
        ASSERT_FALSE(messages.isEmpty());
        EXPECT_EQ(messages.last(), c.told) << said().toStdString();
        EXPECT_FALSE(said().contains("validation error")) << said().toStdString();
        // The newest entry of this screen's module: the engine's words must be there, although the
        // message shown does not contain them.
        const QString logged = read("SELECT FIRST 1 ERROR_DESC FROM LOGS_ERRORS WHERE MODULO = :M ORDER BY ID_ERROR "
                                    "DESC",
                                    {{"M", c.screen}})
                                   .toString();
        EXPECT_TRUE(logged.contains("validation error for column \"VETO\".\"FALLA\"")) << logged.toStdString();
        EXPECT_TRUE(s->BBSAVE->isEnabled());
    }
    // Takes away the log installed at the start, so later tests run without it.
    db::setFailureLog({});
}

TEST_F(PriceEditableSaleTest, TheScreensOpenFromTheirMenuItemsAndFitTheSmallestDisplay)
{
    // The menu items open their screens by name through the registry, so the four classes are
    // registered before the main window is used.
    TFormRegistry::registerForm("TFVENTADIR_MOD_PRE", [](QWidget* owner) { return new TFVENTADIR_MOD_PRE(owner); });
    TFormRegistry::registerForm("TFDEVOLUCIONVENTA", [](QWidget* owner) { return new TFDEVOLUCIONVENTA(owner); });
    TFormRegistry::registerForm("TFPREVENTA", [](QWidget* owner) { return new TFPREVENTA(owner); });
    TFormRegistry::registerForm("TFSAL_ALMACEN", [](QWidget* owner) { return new TFSAL_ALMACEN(owner); });
    TFMAIN main(*dmod);
    main.admin(true);
    main.resize(1024, 768);
    main.show();
    for (const char* name : {"TFVENTADIR_MOD_PRE", "TFDEVOLUCIONVENTA", "TFPREVENTA", "TFSAL_ALMACEN"}) {
        SCOPED_TRACE(name);
        QAction* item = main.menuAction(name);
        ASSERT_TRUE(item);
        item->trigger();
        // Exactly one window: the item has opened its screen and the one of the round before is
        // gone.
        ASSERT_EQ(main.openChildCount(), 1) << said().toStdString();
        QMdiSubWindow* window = main.childWindows().first();
        auto* sale = qobject_cast<TFVENTASGRAL*>(window->widget());
        ASSERT_TRUE(sale);
        EXPECT_EQ(sale->className(), name);
        startSale(*sale);
        scan(*sale, "750001");
        // Checked with a sale in progress and a line in the grid, inside the window that the main
        // window gave the screen at 1024 x 768.
        EXPECT_EQ(unreachableControls(window), QStringList());
        window->close();
        // Lets the closing finish, or the old window could still be counted when the next item
        // opens its own.
        QApplication::processEvents();
    }
    EXPECT_TRUE(messages.isEmpty()) << said().toStdString();
}
