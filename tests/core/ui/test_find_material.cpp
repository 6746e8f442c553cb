#include "core/rules/TDMod.h"
#include "core/test_product_fixture.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/WholeTitles.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class FindMaterialTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db = new ProductDb("find_material");
        db->add({"LEC001", "880100", "LECHE ENTERA", 1, 20, 19, 18});
        db->add({"LEC001", "8801001", "LECHE ENTERA CAJA", 6, 110, 108, 100, 1, 2});
        db->add({"LEC002", "880200", "LECHE LIGHT", 1, 0, 21, 20});
        db->add({"LEC003", "880300", "LECHE DESLACTOSADA", 1, 24, 23, 22, 0});
        db->add({"AZU001", "770100", "AZUCAR ESTANDAR", 1, 30, 29, 28, 1, 1, {}, "1", 8});
        db->move("ALM1", "LEC001", 12);
        auto c = db->connect();
        ProductDb::exec(*c, "UPDATE ALMACEN SET TIPO = 'L' WHERE CLAVE = 'ALM1'");
        ProductDb::exec(*c, "INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION, TIPO) VALUES (1, 'ALM2', "
                            "'BODEGA', 0, 'L')");
        TCON_DB::COMMIT(c.get(), true);
        db->move("ALM2", "LEC001", 30);
    }
    static void TearDownTestSuite() { delete db; }

    void SetUp() override
    {
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = db->path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->ALMACEN.valm = "ALM1";
        dmod->ALMACEN.vnom = "ALMACEN GENERAL";
        dmod->LOGIN = "ADMIN";
        dmod->PARAMS.insert("IVA", "16");
        dmod->PARAMS.insert("FECHA_IN", "01/03/2026 09:00:00");
        dmod->MATERIA_SEL.INS_MAT("X", "", "OLD", "", "", "", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, true, "",
                                  "");
    }

    std::unique_ptr<TFindmaterial> open()
    {
        auto dialog = std::make_unique<TFindmaterial>();
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    static QStringList barcodes(const TFindmaterial& d)
    {
        QStringList out;
        for (int i = 0; i < d.results()->rowCount(); ++i)
            out << d.results()->value(i, "CB");
        return out;
    }

    static inline ProductDb* db = nullptr;
    std::unique_ptr<TDMod> dmod;
};

TEST_F(FindMaterialTest, TypingSearchesFromTheThresholdAndCancelPicksNothing)
{
    dmod->PARAMS.insert("FIND_PRODUCT_CHAR", "3");
    auto d = open();
    EXPECT_TRUE(dmod->MATERIA_SEL.CVE_ALM.isEmpty());  // cleared on opening
    QTest::keyClicks(d->nameField(), "le");
    EXPECT_EQ(d->nameField()->text(), "LE");
    EXPECT_EQ(d->results()->rowCount(), 0);
    QTest::keyClicks(d->nameField(), "c");
    EXPECT_EQ(barcodes(*d), (QStringList{"880100", "8801001", "880200"}));  // active ones, by barcode
    EXPECT_EQ(d->results()->data(d->results()->index(0, 4), Qt::DisplayRole).toString(), "20.00");

    QTest::keyClick(d->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(dmod->MATERIA_SEL.CVE_ALM.isEmpty());
    EXPECT_TRUE(dmod->LISTA_MATERIA_SEL.isEmpty());
}

TEST_F(FindMaterialTest, InactiveRowsInRedAndASinglePick)
{
    auto d = open();
    d->STATUS_BUSQ = -1;
    d->MOSTRAR_EXISTENCIA = true;
    d->ORDEN_X_DESC = true;
    QTest::keyClicks(d->nameField(), "LECHE");
    ASSERT_EQ(barcodes(*d), (QStringList{"880300", "880100", "8801001", "880200"}));
    EXPECT_EQ(d->results()->data(d->results()->index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(d->results()->data(d->results()->index(1, 1), Qt::ForegroundRole).isValid());

    d->grid()->setCurrentIndex(d->results()->index(2, 0));
    QTest::keyClick(d->nameField(), Qt::Key_Return);  // to the grid
    QTest::keyClick(d->grid(), Qt::Key_Return);       // picks
    EXPECT_FALSE(d->isVisible());
    const TMATERIA& m = dmod->MATERIA_SEL;
    EXPECT_EQ(m.CVE_ALM, "ALM1");
    EXPECT_EQ(m.ALMACEN, "ALMACEN GENERAL");
    EXPECT_EQ(m.COD_BAR, "8801001");
    EXPECT_EQ(m.UNIDAD, "CAJA");
    EXPECT_DOUBLE_EQ(m.PRECIO1, 110);
    EXPECT_DOUBLE_EQ(m.PRECIO2, 108);
    EXPECT_DOUBLE_EQ(m.EXIS, 2);
    EXPECT_DOUBLE_EQ(m.FAC_CONV, 6);
    EXPECT_DOUBLE_EQ(m.POR_IVA, 16);
    EXPECT_TRUE(m.IDPRODSERVSAT.isEmpty());  // general-product data not asked for
}

TEST_F(FindMaterialTest, MultiplePickSkipsZeroPricesAndKeepsEachRate)
{
    auto d = open();
    d->ALLOW_MULTISELECT();
    d->SIN_PRECIO_CERO = true;
    d->habilitarProdGral();
    QTest::keyClicks(d->nameField(), "E");
    ASSERT_EQ(barcodes(*d), (QStringList{"770100", "880100", "8801001", "880200"}));
    auto* sel = d->grid()->selectionModel();
    for (int row : {0, 1, 3})
        sel->select(d->results()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    d->pick();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(dmod->MATERIA_SEL.CVE_ALM.isEmpty());
    ASSERT_EQ(dmod->LISTA_MATERIA_SEL.size(), 2);
    EXPECT_EQ(dmod->LISTA_MATERIA_SEL[0].COD_BAR, "770100");
    EXPECT_DOUBLE_EQ(dmod->LISTA_MATERIA_SEL[0].POR_IVA, 8);  // its own rate, not the run's 16
    EXPECT_NEAR(dmod->LISTA_MATERIA_SEL[0].PU1, 30 / 1.08, 1e-6);
    EXPECT_EQ(dmod->LISTA_MATERIA_SEL[0].IDPRODSERVSAT, "50181900");
    EXPECT_EQ(dmod->LISTA_MATERIA_SEL[1].COD_BAR, "880100");
    EXPECT_DOUBLE_EQ(dmod->LISTA_MATERIA_SEL[1].POR_IVA, 16);
}

TEST_F(FindMaterialTest, ZeroPriceRefusedForASinglePick)
{
    auto d = open();
    d->SIN_PRECIO_CERO = true;
    QTest::keyClicks(d->nameField(), "LIGHT");
    ASSERT_EQ(barcodes(*d), QStringList{"880200"});
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    QTest::keyClick(d->grid(), Qt::Key_Return);
    EXPECT_EQ(shown, "NO PUEDES ELEGIR UN PRODUCTO CON PRECIO 0");
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(dmod->MATERIA_SEL.CVE_ALM.isEmpty());
}

TEST_F(FindMaterialTest, BarcodeExactOrPrefixAndGeneralProducts)
{
    auto d = open();
    QTest::keyClick(d.get(), Qt::Key_F7);
    EXPECT_TRUE(d->barcodeField()->isVisible());
    EXPECT_FALSE(d->nameField()->isVisible());
    QTest::keyClicks(d->barcodeField(), "880100");
    QTest::keyClick(d->barcodeField(), Qt::Key_Return);
    EXPECT_EQ(barcodes(*d), QStringList{"880100"});
    EXPECT_TRUE(d->barcodeField()->text().isEmpty());
    QTest::keyClick(d.get(), Qt::Key_F8);  // TODOS
    QTest::keyClicks(d->barcodeField(), "880100");
    QTest::keyClick(d->barcodeField(), Qt::Key_Return);
    EXPECT_EQ(barcodes(*d), (QStringList{"880100", "8801001"}));
    d->close();

    auto g = open();
    g->TIPO_BUSQ_PROD = "xproducto";
    QTest::keyClicks(g->nameField(), "AZU");
    ASSERT_EQ(barcodes(*g), QStringList{"AZU001"});
    g->pick();
    EXPECT_EQ(dmod->MATERIA_SEL.MATERIAL, "AZU001");
    EXPECT_EQ(dmod->MATERIA_SEL.NOMBRE, "AZUCAR ESTANDAR");
    EXPECT_TRUE(dmod->MATERIA_SEL.COD_BAR.isEmpty());
    EXPECT_EQ(dmod->MATERIA_SEL.CVE_ALM, "ALM1");
    EXPECT_EQ(g->selected().MATERIAL, "AZU001");
}

TEST_F(FindMaterialTest, F9CyclesThePanelAndShowsStockPerWarehouse)
{
    auto d = open();
    QTest::keyClicks(d->nameField(), "ENTERA");
    ASSERT_EQ(d->panelWidth(), 6);
    EXPECT_EQ(d->stockTotal(), "0.0");
    const int widths[] = {3, 250, 3};
    for (int w : widths) {
        QTest::keyClick(d.get(), Qt::Key_F9);
        EXPECT_EQ(d->panelWidth(), w);
        if (w == 250) {
            EXPECT_EQ(d->stockPanel()->rowCount(), 2);
            EXPECT_EQ(d->stockTotal(), "42.0");
            EXPECT_EQ(d->ALMACENES, "\"ALM1\",\"ALM2\"");
        }
    }
}

TEST_F(FindMaterialTest, ColumnsFromParametersAndPriceEditing)
{
    {
        auto c = db->connect();
        ProductDb::exec(*c, "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('P_V_ESP', "
                            "'TFINDMATERIAL_FIELDS', '77')");
        TCON_DB::COMMIT(c.get(), true);
    }
    auto d = open();
    EXPECT_EQ(d->results()->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), "P_V_ESP");
    EXPECT_EQ(d->grid()->columnWidth(5), 77);
    d->ALLOW_UPDATE_PROC();
    QTest::keyClicks(d->nameField(), "DESLACTOSADA");
    EXPECT_TRUE(d->results()->rowCount() == 0);  // inactive: not listed with status 1
    d->STATUS_BUSQ = -1;
    d->nameField()->setText("DESLACTOSADA ");
    d->nameField()->setText("DESLACTOSADA");
    ASSERT_EQ(d->results()->rowCount(), 1);
    EXPECT_TRUE(d->results()->setData(d->results()->index(0, 5), "25.5", Qt::EditRole));
    EXPECT_FALSE(d->results()->setData(d->results()->index(0, 1), "OTRO", Qt::EditRole));
    d->reject();
    auto row = TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(*db->connect(), "880300");
    EXPECT_EQ(row->value("P_V_ESP"), "25.5");
    auto c = db->connect();
    ProductDb::exec(*c, "DELETE FROM PARAMS_SYSTEM WHERE MODULO = 'TFINDMATERIAL_FIELDS'");
    TCON_DB::COMMIT(c.get(), true);
}

// A width the shop configured holds after the dialog shows, lists and sorts, below its title or
// 0, while the titles of the other columns stay whole.
TEST_F(FindMaterialTest, ConfiguredWidthsHoldBesideWholeTitles)
{
    WholeTitles watching;
    {
        auto c = db->connect();
        ProductDb::exec(*c, "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('P_COMPRA', "
                            "'TFINDMATERIAL_FIELDS', '0')");
        ProductDb::exec(*c, "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('P_V_ESP', "
                            "'TFINDMATERIAL_FIELDS', '20')");
        TCON_DB::COMMIT(c.get(), true);
    }
    auto d = open();
    QTest::keyClicks(d->nameField(), "LECHE");
    ASSERT_GT(d->results()->rowCount(), 0);
    d->grid()->sortByColumn(6, Qt::AscendingOrder);
    QCoreApplication::processEvents();
    QHeaderView* header = d->grid()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(5), 0);
    EXPECT_EQ(header->sectionSize(6), 20);
    for (int c : {0, 1, 2, 3, 4, 10})
        EXPECT_GE(header->sectionSize(c), WholeTitles::titleWidth(header, c)) << c;
    d->reject();
    auto c = db->connect();
    ProductDb::exec(*c, "DELETE FROM PARAMS_SYSTEM WHERE MODULO = 'TFINDMATERIAL_FIELDS'");
    TCON_DB::COMMIT(c.get(), true);
}

TEST_F(FindMaterialTest, PickAfterEditingTheCounterPriceTakesTheNewPrice)
{
    auto d = open();
    d->ALLOW_UPDATE_PROC();
    d->SIN_PRECIO_CERO = true;
    QTest::keyClicks(d->nameField(), "LIGHT");
    ASSERT_EQ(barcodes(*d), QStringList{"880200"});
    ASSERT_EQ(d->results()->column(4).field, "P_V_MOST");
    ASSERT_TRUE(d->results()->setData(d->results()->index(0, 4), "22.5", Qt::EditRole));
    d->grid()->setCurrentIndex(d->results()->index(0, 0));
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    QTest::keyClick(d->grid(), Qt::Key_Return);
    EXPECT_EQ(shown, "");
    EXPECT_EQ(dmod->MATERIA_SEL.COD_BAR, "880200");
    EXPECT_DOUBLE_EQ(dmod->MATERIA_SEL.PRECIO1, 22.5);
    d.reset();
    auto c = db->connect();
    ProductDb::exec(*c, "UPDATE MATERIA SET P_V_MOST = 0 WHERE CB = '880200'");
    TCON_DB::COMMIT(c.get(), true);
}

TEST_F(FindMaterialTest, CallersConnectionIsCommittedAndLeftOpen)
{
    auto conn = db->connect();
    dmod->CONN_BUSQ = conn.get();
    {
        auto d = open();
        QTest::keyClicks(d->nameField(), "AZUCAR");
        EXPECT_EQ(d->results()->rowCount(), 1);
        d->reject();
    }
    db::Query q;
    conn->SET_PROPERTIES(q);
    q.setSQL("SELECT COUNT(*) N FROM MATERIA");
    q.open();
    EXPECT_EQ(q.field("N").asInt(), 5);
    TCON_DB::COMMIT(conn.get(), true);
}

TEST_F(FindMaterialTest, EveryNumberColumnShowsItsValuesWithOneMask)
{
    auto d = open();
    d->MOSTRAR_EXISTENCIA = true;
    d->STATUS_BUSQ = -1;
    QTest::keyClicks(d->nameField(), "LECHE");
    ASSERT_EQ(d->results()->rowCount(), 4);
    // "###,###.00"; blank where the product has no stock row
    const QRegularExpression mask(R"(^((\d{1,3}(,\d{3})*)?\.\d\d)?$)");
    QStringList unmasked;
    for (const char* field : {"EXIS", "P_V_MOST", "P_V_CRED", "PORC_DESC", "UNIDADES"}) {
        int column = 0;
        while (column < d->results()->columnCount() && d->results()->column(column).field != field)
            ++column;
        ASSERT_LT(column, d->results()->columnCount()) << field;
        for (int row = 0; row < d->results()->rowCount(); ++row) {
            const QString shown = d->results()->index(row, column).data().toString();
            if (!mask.match(shown).hasMatch())
                unmasked << QString(field) + "=" + shown;
        }
    }
    EXPECT_EQ(unmasked, QStringList());
}

// Every shown column is at least as wide as its caption, so each title reads whole; the stock in
// boxes or packages is titled as such, not as the pack size.
TEST_F(FindMaterialTest, EveryCaptionReadsWhole)
{
    auto d = open();
    EXPECT_EQ(d->results()->headerData(10, Qt::Horizontal, Qt::DisplayRole).toString(), "CAJAS EN EXISTENCIA");
    QHeaderView* header = d->grid()->horizontalHeader();
    int shown = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (d->grid()->isColumnHidden(c))
            continue;
        ++shown;
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
            << d->results()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().toStdString();
    }
    EXPECT_GT(shown, 5);
}

TEST_F(FindMaterialTest, OpenedFromTheMainWindowItClosesWholeAndKeepsThePick)
{
    QStringList messages;
    CapturedUi capture{messages};
    TFormRegistry::registerForm("TFindmaterial", [](QWidget* owner) { return new TFindmaterial(owner); });
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    for (const QString button : {"Aceptar", "Cancelar"}) {
        main.LLAMAR_FORM("BTFindmaterial");  // the tool button "BUSCAR"
        ASSERT_EQ(main.openChildCount(), 1);
        QMdiSubWindow* window = main.childWindows().first();
        EXPECT_TRUE(main.mdiArea()->viewport()->rect().contains(window->geometry()));
        auto* d = qobject_cast<TFindmaterial*>(window->widget());
        ASSERT_NE(d, nullptr);
        QTest::keyClicks(d->nameField(), "AZUCAR");
        ASSERT_EQ(d->results()->rowCount(), 1);
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == button)
                b->click();
        QApplication::processEvents();
        EXPECT_EQ(main.openChildCount(), 0) << button.toStdString();  // no empty frame left behind
        EXPECT_EQ(dmod->MATERIA_SEL.COD_BAR, button == "Aceptar" ? "770100" : "");
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

}  // namespace
