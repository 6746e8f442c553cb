#include "StockFixture.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "inventory/records/MovementCodes.h"
#include "inventory/ui/TFORDENTR2ADMMATERIAL.h"
#include "inventory/ui/TFOT_ADM_MAT.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Line grid columns.
constexpr int kCantidad = 4;
constexpr int kFabricada = 5;

class WorkOrderScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = f.path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->ALMACEN.valm = StockFixture::ALM1;
        dmod->ALMACEN.vnom = "MATRIZ";
        execCommitted(f.path, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 1, 'UNO')");
        execCommitted(f.path, "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE) VALUES (1, 2, 'DOS')");
        execCommitted(f.path, "INSERT INTO ORDEN_TRABAJO VALUES (40, 1, '2026-01-05 10:00', 10, 700)");
        execCommitted(f.path, "INSERT INTO ORDEN_TRABAJO VALUES (30, 2, '2026-01-02 10:00', 60, 300)");
        execCommitted(f.path, "INSERT INTO ORDEN_TRABAJO_DET (FOLIO_OT, CTRL, CB, CANTIDAD, STATUS) "
                              "VALUES (40, 1, 'CBPF', 12, 50)");
        auto conn = f.connect();
        TUTILS_DB::GET_FOLIO("R", 40, *conn);
        TCON_DB::COMMIT(conn.get(), true);
    }

    QVariant read(const QString& sql) const { return readCommitted(f.path, sql); }
    static QList<int> column(const EditGridModel* m, const QString& field)
    {
        QList<int> values;
        for (int r = 0; r < m->recordCount(); ++r)
            values << m->valueAt(r, field).toInt();
        return values;
    }
    // The colour a grid paints behind a cell that is neither selected nor in focus.
    static QColor background(QTableView* view, int row, int col)
    {
        QImage image(60, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        option.rect = QRect(0, 0, 60, 20);
        const QModelIndex index = view->model()->index(row, col);
        view->itemDelegateForIndex(index)->paint(&painter, option, index);
        painter.end();
        return image.pixelColor(55, 2);
    }

    StockFixture f{"work_order_screens"};
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

}  // namespace

TEST_F(WorkOrderScreens, OpenFromTheirMenuItemsInsideTheWindow)
{
    TFormRegistry::registerForm("TFORDENTRv2", [](QWidget* owner) { return new TFORDENTRv2(owner); });
    TFormRegistry::registerForm("TFORDENT_ADM", [](QWidget* owner) { return new TFORDENT_ADM(owner); });
    TFormRegistry::registerForm("TFORDENTR2ADMMATERIAL",
                                [](QWidget* owner) { return new TFORDENTR2ADMMATERIAL(owner); });
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    const auto reachable = [](QMdiSubWindow* window) {
        QStringList unreachable = unreachableControls(window);
        unreachable.removeIf(
            [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
        return unreachable;
    };
    const auto windowOf = [&main](const std::function<bool(QWidget*)>& match) -> QMdiSubWindow* {
        for (QMdiSubWindow* w : main.childWindows())
            if (match(w->widget()))
                return w;
        return nullptr;
    };
    for (const char* name : {"TFORDENTRv2", "TFORDENT_ADM", "TFORDENTR2ADMMATERIAL"}) {
        main.LLAMAR_FORM(name);
        QMdiSubWindow* window = windowOf([name](QWidget* w) { return QString(w->metaObject()->className()) == name; });
        ASSERT_NE(window, nullptr) << name;
        EXPECT_EQ(window->widget()->windowTitle(), QString(name).mid(1)) << name;
        EXPECT_EQ(reachable(window), QStringList()) << name;
        if (auto* s = qobject_cast<TFORDENTR2ADMMATERIAL*>(window->widget())) {
            s->BUSCAR();
            s->abrirOrden(1);
            TFOT_ADM_MAT* material = s->abrirMaterial(0);
            ASSERT_NE(material, nullptr);
            QMdiSubWindow* second = windowOf([material](QWidget* w) { return w == material; });
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(material->windowTitle(), "FOT_ADM_MAT");
            EXPECT_EQ(reachable(second), QStringList());
            second->close();
        }
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(messages, QStringList());
}

TEST_F(WorkOrderScreens, SearchColoursAndDetailOfAnOrder)
{
    auto* s = new TFORDENTRv2;
    EXPECT_EQ(s->CB_CLIG->itemText(0), "TODOS LOS CLIENTES");
    EXPECT_FALSE(s->CBRPTGRAL->isChecked());
    QStringList legend;
    for (QLabel* panel : s->leyenda)
        legend << panel->text() + "=" + panel->palette().color(QPalette::Window).name().toUpper();
    EXPECT_EQ(legend,
              (QStringList{"POR CONFIRMAR=#F3F7B3", "EN PROCESO=#98DE9B", "TERMINADO=#ABFAF8", "CANCELADO=#FA8669"}));

    s->BBFIND->click();
    ASSERT_EQ(s->orders()->rowCount(), 2);
    EXPECT_EQ(s->orders()->value(0, "NUM_ORDENT"), "30");
    EXPECT_EQ(s->orders()->value(1, "NUM_ORDENT"), "40");
    EXPECT_EQ(s->orders()->data(s->orders()->index(0, 2), Qt::BackgroundRole).value<QColor>(), QColor("#FA8669"));
    EXPECT_EQ(s->orders()->data(s->orders()->index(1, 2), Qt::BackgroundRole).value<QColor>(), QColor("#98DE9B"));
    s->CB_CLIG->setCurrentIndex(s->CB_CLIG->findText("UNO"));
    s->BBFIND->click();
    ASSERT_EQ(s->orders()->rowCount(), 1);
    EXPECT_EQ(s->orders()->value(0, "NUM_ORDENT"), "40");

    // The detail shows the chosen order's own customer number and date, whichever was shown before.
    s->abrirOrden(0);
    EXPECT_EQ(s->PageControl1->currentIndex(), 1);
    EXPECT_EQ(s->NO_ORDEN->text(), "40");
    EXPECT_EQ(s->ID_NO_CLI->text(), "700");
    EXPECT_EQ(s->DTFECHA->date(), QDate(2026, 1, 5));
    EXPECT_EQ(s->CBCLI->currentText(), "UNO");
    EXPECT_EQ(s->CBSTATUS->currentText(), "EN PROCESO");
    ASSERT_EQ(s->lines()->recordCount(), 1);
    EXPECT_EQ(background(s->DBGDET, 0, 3), QColor("#ABFAF8"));
    EXPECT_EQ(s->lines()->data(s->lines()->index(0, 14), Qt::DisplayRole).toString(), "TERMINADO");
    s->PageControl1->setCurrentIndex(0);
    s->CB_CLIG->setCurrentIndex(0);
    s->BBFIND->click();
    s->abrirOrden(0);
    EXPECT_EQ(s->NO_ORDEN->text(), "30");
    EXPECT_EQ(s->ID_NO_CLI->text(), "300");
    EXPECT_EQ(s->DTFECHA->date(), QDate(2026, 1, 2));
    EXPECT_EQ(s->lines()->recordCount(), 0);
    s->close();
    EXPECT_EQ(messages, QStringList());
}

TEST_F(WorkOrderScreens, ANewOrderAndItsLinesAreStoredTogetherAtGuardar)
{
    QPointer<TFORDENT_ADM> s = new TFORDENT_ADM;
    s->PageControl1->setCurrentIndex(1);
    EXPECT_TRUE(s->BBNEW->isEnabled());
    EXPECT_FALSE(s->BBSAVE->isEnabled());
    EditGridModel* lines = s->lines();
    QToolButton* insert = s->DBNavigator1->button(DbNavigator::Insert);
    // No order on screen: a line would belong to none.
    insert->click();
    EXPECT_EQ(lines->recordCount(), 0);
    EXPECT_EQ(messages, QStringList{"NO HAY ORDEN DE TRABAJO SELECCIONADA"});
    messages.clear();

    s->BBNEW->click();
    EXPECT_EQ(s->NO_ORDEN->text(), "41");
    EXPECT_FALSE(s->BBNEW->isEnabled());
    EXPECT_FALSE(s->BBMOD->isEnabled());
    EXPECT_TRUE(s->BBSAVE->isEnabled());

    // What is left to make is worked out as the made quantity is typed.
    const struct {
        QVariant made;
        double dif;
    } cases[] = {{7.6, 2}, {2.5, 8}, {QVariant(), 10}};
    for (const auto& c : cases) {
        insert->click();
        ASSERT_TRUE(lines->setData(lines->index(lines->currentRow(), kCantidad), 10, Qt::EditRole));
        ASSERT_TRUE(lines->setData(lines->index(lines->currentRow(), kFabricada), c.made, Qt::EditRole));
        EXPECT_DOUBLE_EQ(lines->value("DIF").toDouble(), c.dif) << c.made.toString().toStdString();
    }
    s->CBCLI->setCurrentIndex(s->CBCLI->findText("DOS"));
    s->CBSTATUS->setCurrentIndex(s->CBSTATUS->findText("EN PROCESO"));
    s->DTFECHA->setDate(QDate(2026, 6, 1));
    s->ID_NO_CLI->setText("77");
    EXPECT_EQ(read("SELECT COUNT(*) FROM ORDEN_TRABAJO_DET WHERE FOLIO_OT = 41").toInt(), 0);
    s->BBSAVE->click();
    EXPECT_EQ(read("SELECT CLIENTE || '|' || CAST(FECHA_OT AS DATE) || '|' || STATUS_GRAL || '|' || ID_NO_CLI "
                   "FROM ORDEN_TRABAJO WHERE NUM_ORDENT = 41")
                  .toString(),
              "2|2026-06-01|10|77");
    EXPECT_EQ(read("SELECT LIST(CTRL, ',') FROM (SELECT CTRL FROM ORDEN_TRABAJO_DET WHERE FOLIO_OT = 41 ORDER BY CTRL)")
                  .toString(),
              "1,2,3");
    EXPECT_EQ(column(lines, "CTRL"), (QList<int>{1, 2, 3}));
    EXPECT_EQ(column(lines, "FOLIO_OT"), (QList<int>{41, 41, 41}));
    EXPECT_TRUE(s->BBNEW->isEnabled());
    EXPECT_FALSE(s->BBSAVE->isEnabled());

    // Closed before "GUARDAR": neither the order nor its line, and its number stays taken.
    s->BBNEW->click();
    EXPECT_EQ(s->NO_ORDEN->text(), "42");
    insert->click();
    ASSERT_TRUE(lines->setData(lines->index(lines->currentRow(), kCantidad), 5, Qt::EditRole));
    lines->post();
    EXPECT_EQ(column(lines, "CTRL"), (QList<int>{1}));
    s->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(s.isNull());
    EXPECT_EQ(read("SELECT COUNT(*) FROM ORDEN_TRABAJO_DET WHERE FOLIO_OT = 42").toInt(), 0);
    EXPECT_EQ(read("SELECT COUNT(*) FROM ORDEN_TRABAJO WHERE NUM_ORDENT = 42").toInt(), 0);
    auto conn = f.connect();
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("R", 1, *conn), 43);
    EXPECT_EQ(messages, QStringList());
}

// A new order starts with no customer and no status: each is chosen, never taken from the first
// entry; one left unchosen refuses the save.
TEST_F(WorkOrderScreens, ANewOrderStoresOnlyTheCustomerAndStatusChosen)
{
    QPointer<TFORDENT_ADM> s = new TFORDENT_ADM;
    s->PageControl1->setCurrentIndex(1);
    s->BBNEW->click();
    ASSERT_EQ(s->NO_ORDEN->text(), "41");
    EXPECT_EQ(s->CBCLI->currentIndex(), -1);
    EXPECT_EQ(s->CBSTATUS->currentIndex(), -1);
    const struct {
        const char* customer;
        const char* status;
        const char* refusal;
    } unchosen[] = {{"", "EN PROCESO", "No existe CLIENTE seleccionado"}, {"DOS", "", "No existe STATUS seleccionado"}};
    for (const auto& c : unchosen) {
        s->CBCLI->setCurrentIndex(s->CBCLI->findText(c.customer));
        s->CBSTATUS->setCurrentIndex(s->CBSTATUS->findText(c.status));
        messages.clear();
        s->BBSAVE->click();
        EXPECT_EQ(messages, QStringList{c.refusal});
        EXPECT_EQ(read("SELECT COUNT(*) FROM ORDEN_TRABAJO WHERE NUM_ORDENT = 41").toInt(), 0) << c.refusal;
    }
    s->CBCLI->setCurrentIndex(s->CBCLI->findText("UNO"));
    s->CBSTATUS->setCurrentIndex(s->CBSTATUS->findText("TERMINADO"));
    messages.clear();
    s->BBSAVE->click();
    EXPECT_EQ(read("SELECT CLIENTE || '|' || STATUS_GRAL FROM ORDEN_TRABAJO WHERE NUM_ORDENT = 41").toString(), "1|50");
    EXPECT_EQ(messages, QStringList());
    s->close();
}

TEST_F(WorkOrderScreens, ModifyingAnOrderUpdatesItsHeaderAndLines)
{
    auto* s = new TFORDENT_ADM;
    s->BBFIND->click();
    s->abrirOrden(1);
    ASSERT_EQ(s->NO_ORDEN->text(), "40");
    // Editing a line while browsing is modifying the order.
    ASSERT_TRUE(s->lines()->setData(s->lines()->index(0, kFabricada), 4, Qt::EditRole));
    EXPECT_FALSE(s->BBMOD->isEnabled());
    EXPECT_TRUE(s->BBSAVE->isEnabled());
    s->CBCLI->setCurrentIndex(s->CBCLI->findText("DOS"));
    s->CBSTATUS->setCurrentIndex(s->CBSTATUS->findText("TERMINADO"));
    s->DTFECHA->setDate(QDate(2026, 2, 9));
    s->ID_NO_CLI->setText("5");
    s->BBSAVE->click();
    EXPECT_EQ(
        read(
            "SELECT CLIENTE || '|' || CAST(FECHA_OT AS DATE) || '|' || STATUS_GRAL || '|' || ID_NO_CLI || '|' "
            "|| (SELECT CAST(CANT_FABRICADA AS INTEGER) FROM ORDEN_TRABAJO_DET WHERE FOLIO_OT = 40) FROM ORDEN_TRABAJO "
            "WHERE NUM_ORDENT = 40")
            .toString(),
        "2|2026-02-09|50|700|4");

    s->BBMOD->click();
    EXPECT_TRUE(s->BBSAVE->isEnabled());
    s->CBSTATUS->setCurrentIndex(s->CBSTATUS->findText("CANCELADO"));
    s->BBSAVE->click();
    EXPECT_EQ(read("SELECT STATUS_GRAL FROM ORDEN_TRABAJO WHERE NUM_ORDENT = 40").toInt(), 60);
    s->close();
    EXPECT_EQ(messages, QStringList());
}

TEST_F(WorkOrderScreens, MaterialOfALineLeavesStockAndGoesBack)
{
    f.postCommitted({.status = MovCode::ENTRADA_DIRECTA, .cantidad = 10});
    ASSERT_EQ(f.postLayers({StockFixture::layerRow(StockFixture::ALM1, "P1", MovCode::ENTRADA_DIRECTA, 10, 50)}), "");
    const auto balanced = [this] {
        const double stock = f.stock(StockFixture::ALM1, "P1").final;
        EXPECT_DOUBLE_EQ(stock, f.scalar("SELECT SUM(IIF(STATUS < 20, CANTIDAD, -CANTIDAD)) FROM MOVALM "
                                         "WHERE CIA=1 AND ALMACEN='ALM1' AND MATERIAL='P1'"));
        EXPECT_DOUBLE_EQ(stock, f.scalar("SELECT SUM(CANTIDAD_ENT-CANTIDAD_SAL) FROM DET_INV_PEPS "
                                         "WHERE CIA=1 AND ALMACEN='ALM1' AND PRODUCTO='P1'"));
        return stock;
    };
    TMATERIA p1;
    p1.CVE_ALM = StockFixture::ALM1;
    p1.MATERIAL = "P1 ";
    p1.COD_BAR = "CB1 ";
    p1.NOMBRE = "LAMINA";
    p1.FAC_CONV = 1;
    p1.CVE_UNIDAD = 1;

    auto* s = new TFORDENTR2ADMMATERIAL;
    s->BBFIND->click();
    s->abrirOrden(1);
    // Material leaves stock at once, so an order with changes not saved assigns none.
    s->BBMOD->click();
    EXPECT_THROW(s->abrirMaterial(0), std::exception);
    s->PageControl1->setCurrentIndex(0);
    s->PageControl1->setCurrentIndex(1);

    QPointer<TFOT_ADM_MAT> m = s->abrirMaterial(0);
    ASSERT_FALSE(m.isNull());
    EXPECT_EQ(m->LOT->text(), "40");
    EXPECT_EQ(m->LCTRL->text(), "1");
    EXPECT_EQ(m->LPRODFINAL->text(), "CBPF");
    EXPECT_EQ(m->LCANTIDAD->text(), "12");

    m->EDCANTIDADASIGNAR->setText("4");
    m->btnAdd->click();
    m->setProducto(p1);
    EXPECT_EQ(m->LEXISTENCIA->text(), "10");
    EXPECT_EQ(m->LCLAVE->text(), "P1");
    m->EDCANTIDADASIGNAR->setText("abc");
    m->btnAdd->click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0], "Error NO EXISTE PRODUCTO A ASIGNAR...");
    EXPECT_TRUE(messages[1].startsWith("error:")) << messages[1].toStdString();
    EXPECT_EQ(f.scalar("SELECT COUNT(*) FROM MOVALM WHERE STATUS=24") + f.scalar("SELECT COUNT(*) FROM OT_MATERIAL"),
              0);

    m->TD_FECHAASIG->setDateTime(QDateTime(QDate(2026, 3, 2), QTime(8, 30)));
    for (const char* cantidad : {"4", "3"}) {
        m->setProducto(p1);
        m->EDCANTIDADASIGNAR->setText(cantidad);
        m->btnAdd->click();
        EXPECT_EQ(m->EDCB->text(), "");
        EXPECT_EQ(m->aAsignar().material, "");
    }
    ASSERT_EQ(m->material()->rowCount(), 2);
    EXPECT_EQ(m->material()->value(0, "CTRL") + "=" + m->material()->value(0, "CANTIDAD"), "1=4");
    EXPECT_EQ(m->material()->value(1, "CTRL") + "=" + m->material()->value(1, "CANTIDAD"), "2=3");
    EXPECT_EQ(
        f.scalar("SELECT COUNT(*) FROM MOVALM WHERE STATUS=24 AND VALE='40' AND CAST(FECHA AS DATE)='2026-03-02'"), 2);
    EXPECT_DOUBLE_EQ(balanced(), 3);

    m->DBGMAT->setCurrentIndex(m->material()->index(0, 0));
    m->btnDel->click();
    ASSERT_EQ(m->material()->rowCount(), 1);
    EXPECT_EQ(m->material()->value(0, "CTRL"), "2");
    EXPECT_DOUBLE_EQ(balanced(), 7);
    const auto layers = f.openLayers(StockFixture::ALM1, "P1");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_DOUBLE_EQ(layers[0].remaining, 7);
    EXPECT_DOUBLE_EQ(layers[0].price, 5);
    EXPECT_EQ(messages.size(), 2);
    m->close();
    s->close();
}
