/*
 * Exercises the master data screens, from the company and the small catalogs to folios, price
 * loading and product relations, by pressing their real buttons and keys and then reading the
 * tables. The screens work through the data module, while the fixture keeps a connection of its
 * own to prepare rows and to see only what was committed. Pickers and searches are modal, so the
 * answer for one is registered just before the key or click that opens it. A second fixture runs
 * the same setup through a private server, which can cut a screen's connection in the middle of an
 * edit.
 */
#include "core/base/KeptWork.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/MasterDataScreens.h"
#include "core/ui/SmallCatalogs.h"
#include "core/ui/TFEMPRESA.h"
#include "core/ui/TFLoadPrecios.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/TFRELACION.h"
#include "core/ui/TFUTILERIAS.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TGridModel.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "platform/ui/UiMessages.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestServer.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// In the next SAT picker: lists the whole catalog (under the caller's filter), records the codes
// listed and chooses `code` (nothing when empty: the picker is closed).
void pickSatInNextDialog(const QString& code, QStringList* listed = nullptr)
{
    // Must be called before the action that opens the picker, since that action blocks until the
    // dialog closes. The listed pointer is written during that time, so the caller's list has to
    // be still alive.
    onNextModal<TFPARAM_SAT>([code, listed](TFPARAM_SAT* dialog) {
        dialog->RGIPOBUSQ->button(TFPARAM_SAT::Todo)->click();
        QAbstractItemModel* rows = dialog->DBG->model();
        for (int r = 0; r < rows->rowCount(); ++r) {
            if (listed)
                *listed << rows->index(r, 0).data().toString() + " " + rows->index(r, 1).data().toString();
            // Only moves the current row; the choice is made by the accept button below. A code
            // that is not listed leaves the current row as it was.
            if (rows->index(r, 0).data().toString() == code)
                dialog->DBG->setCurrentIndex(rows->index(r, 0));
        }
        if (!code.isEmpty())
            dialog->SBAceptar->click();
    });
}

// Picks the first presentation whose name holds the text in the next product search.
void pickInNextSearch(const QString& name)
{
    // The name is captured by copy because the function returns before the search opens.
    onNextModal<TFindmaterial>([name](TFindmaterial* search) {
        QTest::keyClicks(search->nameField(), name);
        ASSERT_GT(search->results()->rowCount(), 0);
        search->grid()->setCurrentIndex(search->results()->index(0, 0));
        search->pick();
    });
}

// Fills in by hand the session values a login would provide, with no main window. Each test gets a
// new copy of the database, so rows do not pass from one test to another.
class MasterDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        database = TestDb::freshCopy("master_data");
        conn = std::make_unique<TCON_DB>(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        // The slash matters: the price export expects its file name directly after this path,
        // inside the temporary folder.
        dmod = std::make_unique<TDMod>(home.path() + "/");
        // DataModuleCreate is not called here, so the database, the parameters and the user have
        // to be set one by one.
        dmod->DBZUVA.databaseName = database;
        dmod->DBZUVA.params = QStringList{TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->PARAMS["DB_SAT"] = TestDb::satCopy("master_data_sat");
        dmod->PARAMS["IVA"] = "0.16";
        dmod->LOGIN = "ADMIN";
        dmod->ID_USER = 1;
        dmod->CIA = 1;
        dmod->NOM_SYS = "DEMOSTRACION";
        registerMasterDataScreens();
    }
    // Commits at once while keeping the transaction open, so screens on other connections can see
    // the rows prepared here.
    void run(const QString& sql, const QVariantMap& params = {})
    {
        execSql(*conn, sql, params);
        conn->commitRetaining();
    }
    // Returns the first column of the first row. The result is null both when no row matches and
    // when the column is NULL.
    QVariant value(const QString& sql)
    {
        // A transaction that keeps its snapshot would go on showing the old rows, so the current
        // one is ended before each read.
        TCON_DB::COMMIT(conn.get(), false);  // sees what the screens committed
        db::Query q;
        conn->SET_PROPERTIES(q);
        q.setSQL(sql);
        q.open();
        return q.eof() ? QVariant() : q.field(0).value();
    }
    // A general product of line 1 with its presentations: (barcode, factor, counter price).
    void product(const QString& material, const QList<std::tuple<QString, double, double>>& presentations)
    {
        // UPDATE OR INSERT lets the same product be prepared again without a key error.
        run("UPDATE OR INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE, ID_CLASIFICACION) VALUES (1, :M, :M, 1) "
            "MATCHING (CIA, MATERIAL)",
            {{"M", material}});
        // The price goes into the three price columns alike. For product PAN001, ("7501", 1, 9)
        // becomes the presentation "PAN001 7501" with factor 1 and 9 in each of them.
        for (const auto& [cb, factor, price] : presentations)
            run("INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, UNIDAD, FACTOR_CONV, P_V_MOST, P_V_CRED, P_V_ESP, "
                "STATUS) VALUES (1, :M, :CB, :N, 1, :F, :P, :P, :P, 1)",
                {{"M", material}, {"CB", cb}, {"N", material + " " + cb}, {"F", factor}, {"P", price}});
    }
    QString writeFile(const QString& name, const QStringList& lines)
    {
        const QString path = home.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // Lines are joined by CR LF and written as Latin-1, with no line end after the last one.
        f.write(lines.join("\r\n").toLatin1());
        return path;
    }

    QTemporaryDir home;
    QString database;
    std::unique_ptr<TCON_DB> conn;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    // Needs messages to exist already, so it is declared after it; being the last member, it is
    // also the first one released.
    CapturedUi capture{messages};
};

TEST_F(MasterDataTest, EachScreenOpensFromItsMenuItemOrClassNameAndFitsTheSmallestDisplay)
{
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    const char* menuItems[] = {"TFEMPRESA",    "TFALMACEN",    "TFPROV",      "TFUNIDAD",      "TFMARCA",
                               "TFIMPUESTOS",  "TFCLAS",       "TFCALI",      "TFMONEDA",      "TFBANCOS",
                               "TFTIPO_PAGOS", "TFTIPOCAMBIO", "TFUTILERIAS", "TFLoadPrecios", "TFRELACION"};
    // Opens one screen, looks for controls that cannot be reached in a 1024 by 768 window, and
    // closes it again. Every call has to leave no child open, because the next one expects a count
    // of exactly 1.
    const auto check = [&](const QString& name, const std::function<void()>& open) {
        open();
        ASSERT_EQ(main.openChildCount(), 1) << name.toStdString() << messages.join('|').toStdString();
        QMdiSubWindow* window = main.childWindows().first();
        EXPECT_EQ(unreachableControls(window), QStringList()) << name.toStdString();
        window->close();
        // Runs the events left by the close, so the count that follows no longer includes this
        // window.
        QApplication::processEvents();
        EXPECT_EQ(main.openChildCount(), 0) << name.toStdString();
    };
    for (const char* item : menuItems) {
        ASSERT_NE(main.menuAction(item), nullptr) << item;
        check(item, [&] { main.menuAction(item)->trigger(); });
    }
    // These two are opened by class name through the dispatcher, not through a menu item.
    for (const char* name : {"TFCOLORES", "TFEMPLEADOS"})
        check(name, [&] { main.LLAMAR_FORM(name); });
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Without the SAT database parameter the company screen must refuse to open: one message and
    // no empty window.
    dmod->PARAMS.remove("DB_SAT");
    main.menuAction("TFEMPRESA")->trigger();
    EXPECT_EQ(messages, QStringList{"NO SE ENCONTRO PARAMETRO DEL SISTEMA:DB_SAT"});
    EXPECT_EQ(main.openChildCount(), 0);
}

TEST_F(MasterDataTest, CompanyLocationCodesComeFromTheSatCatalogsUnderTheirParent)
{
    // The state NLE and the postal code 64000 are the parents that limit the lists below. The
    // descriptions start out empty, so any text found later came from a pick or from the screen.
    run("UPDATE EMPRESA SET IDESTADO='NLE', ESTADO=NULL, IDMUNICIPIO=NULL, IDCOLONIA=NULL, CODPOS=64000");
    TFEMPRESA screen;
    screen.show();
    EditGridModel& company = *screen.company();

    pickSatInNextDialog("603");
    QTest::keyClick(screen.edit("ID_REG_FISCAL_SAT"), Qt::Key_Return);
    EXPECT_EQ(company.text("REGIMEN_FISCAL"), "Personas Morales con Fines no Lucrativos");

    QStringList listed;
    // Under postal code 64000 the whole catalog shrinks to a single colony, and choosing it fills
    // both the code and its description.
    pickSatInNextDialog("0001", &listed);
    QTest::keyClick(screen.edit("IDCOLONIA"), Qt::Key_Return);
    EXPECT_EQ(listed, QStringList{"0001 Monterrey Centro"});
    EXPECT_EQ(company.text("IDCOLONIA"), "0001");
    EXPECT_EQ(company.text("COLONIA"), "Monterrey Centro");

    listed.clear();
    // Five municipalities are listed under the state. Leaving without a choice must keep the code
    // empty and the municipality's text unchanged.
    pickSatInNextDialog("", &listed);  // closed without a choice
    QTest::keyClick(screen.edit("IDMUNICIPIO"), Qt::Key_Return);
    EXPECT_EQ(listed.size(), 5) << listed.join('|').toStdString();
    EXPECT_TRUE(listed.contains("039 Monterrey"));
    EXPECT_EQ(company.text("IDMUNICIPIO"), "");
    EXPECT_EQ(company.text("MUNICIPIO"), "MONTERREY");

    struct Typed {
        const char* code;
        const char* description;
    };
    // A code already typed is resolved without the picker, so no dialog is awaited here. JAL
    // brings its description, while the unknown XXX must blank the old "ANTERIOR" rather than
    // leave it beside the wrong code.
    for (const Typed& t : {Typed{"JAL", "Jalisco"}, Typed{"XXX", ""}}) {
        SCOPED_TRACE(t.code);
        company.setValue("ESTADO", "ANTERIOR");
        company.setValue("IDESTADO", t.code);
        QTest::keyClick(screen.edit("IDESTADO"), Qt::Key_Return);
        EXPECT_EQ(company.text("ESTADO"), t.description);
        EXPECT_EQ(screen.edit("ESTADO")->text(), t.description);
    }
    screen.navigator()->button(DbNavigator::Post)->click();
    // The unknown code XXX is still saved; only its description is missing, and the next check
    // expects that to be stored as NULL and not as an empty string.
    EXPECT_EQ(value("SELECT IDCOLONIA || '|' || COLONIA || '|' || IDESTADO || '|' || ID_REG_FISCAL_SAT FROM EMPRESA "
                    "WHERE CIA=1")
                  .toString(),
              "0001|Monterrey Centro|XXX|603");
    EXPECT_TRUE(value("SELECT ESTADO FROM EMPRESA WHERE CIA=1").isNull());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// The locality text was edited but never written; it is stored now, and the pictures take the
// chosen file's bytes whether bitmap or JPEG.
TEST_F(MasterDataTest, CompanyKeepsItsLocalityAndPictures)
{
    // Returns the bytes of the encoded file and not the pixels, so the later comparison shows that
    // the file was stored without being converted.
    const auto picture = [&](const QString& name, const char* format, Qt::GlobalColor colour) {
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = home.filePath(name);
        image.save(path, format);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return std::make_pair(path, f.readAll());
    };
    const auto [jpeg, jpegBytes] = picture("logo.jpg", "JPG", Qt::red);
    const auto [bmp, bmpBytes] = picture("marca.bmp", "BMP", Qt::blue);
    // The logo starts as a JPEG and is replaced by the bitmap, while the empty watermark receives
    // the JPEG, so each format is stored once.
    run("UPDATE EMPRESA SET LOGO_CIA=:L WHERE CIA=1", {{"L", jpegBytes}});
    {
        TFEMPRESA screen;
        screen.show();
        EXPECT_FALSE(screen.logo()->pixmap().isNull());
        EXPECT_TRUE(screen.watermark()->pixmap().isNull());
        // The locality is posted before any picture is chosen, so saving the pictures afterwards
        // must not undo it.
        screen.navigator()->button(DbNavigator::Edit)->click();
        screen.edit("LOCALIDAD")->clear();
        QTest::keyClicks(screen.edit("LOCALIDAD"), "CIUDAD SATELITE");
        screen.navigator()->button(DbNavigator::Post)->click();
        screen.chooseLogo(bmp);
        screen.saveLogo();
        screen.chooseWatermark(jpeg);
        screen.saveWatermark();
        EXPECT_FALSE(screen.watermark()->pixmap().isNull());
        screen.close();
    }
    EXPECT_EQ(value("SELECT LOGO_CIA FROM EMPRESA WHERE CIA=1").toByteArray(), bmpBytes);
    EXPECT_EQ(value("SELECT CBB FROM EMPRESA WHERE CIA=1").toByteArray(), jpegBytes);
    // A second screen, built after the first was closed, has to read the locality from the table
    // and not from a field that still holds it.
    TFEMPRESA again;
    EXPECT_EQ(again.edit("LOCALIDAD")->text(), "CIUDAD SATELITE");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(MasterDataTest, CatalogRowsTakeTheCompanyAndCurrencyTheScreenFixes)
{
    {
        TFALMACEN warehouses;
        warehouses.show();
        warehouses.navigator()->button(DbNavigator::Insert)->click();
        warehouses.rows()->setValue("CLAVE", "ALM9");
        // A company set by hand is overruled: 7 is entered, 1 is stored, the company of the
        // session.
        warehouses.rows()->setValue("CIA", 7);
        warehouses.navigator()->button(DbNavigator::Post)->click();
    }
    EXPECT_EQ(value("SELECT CIA FROM ALMACEN WHERE CLAVE='ALM9'").toInt(), 1);

    // A currency whose key is 0, so that the supplier check must tell "zero" from "not filled in".
    run("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION) VALUES (0, 'PESOS')");
    {
        TFPROV suppliers;
        suppliers.show();
        suppliers.navigator()->button(DbNavigator::Insert)->click();
        QTest::keyClicks(static_cast<QLineEdit*>(suppliers.field("CVE_PROV")), "GRJ");
        suppliers.rows()->setValue("CIA", 3);
        suppliers.navigator()->button(DbNavigator::Post)->click();
        // The refused row stays in insert state, so the missing currency can be added and the same
        // row posted again. Its company, entered as 3, is stored as 1.
        EXPECT_EQ(messages, QStringList{"EL CAMPO MONEDA ES OBLIGATORIO"});
        suppliers.rows()->setValue("MONEDA", 0);
        suppliers.navigator()->button(DbNavigator::Post)->click();
    }
    EXPECT_EQ(value("SELECT CIA || '|' || MONEDA FROM PROVEEDOR WHERE CVE_PROV='GRJ'").toString(), "1|0");

    {
        TFTIPOCAMBIO rates;
        rates.show();
        rates.navigator()->button(DbNavigator::Insert)->click();
        rates.rows()->setValue("FECHA", QDate(2024, 5, 9));
        // Exchange rates are kept for one currency: the 2 entered here is stored as 1.
        rates.rows()->setValue("MONEDA", 2);
        rates.rows()->setValue("TIPO_CAMBIO", 17.25);
        rates.navigator()->button(DbNavigator::Post)->click();
    }
    EXPECT_EQ(value("SELECT MONEDA FROM TIPO_CAMBIO WHERE FECHA='2024-05-09'").toInt(), 1);

    run("INSERT INTO EMPLEADO (ID_EMPLEADO, NOMBRE, NOMBRES) VALUES (1, 'JUAN PEREZ', 'JUAN')");
    {
        TFEMPLEADOS employees;
        employees.show();
        // Position of NOMBRE in this grid. The cell refuses editing, and the value set directly on
        // the model below must not reach the table either.
        const int nombre = 1;
        EXPECT_FALSE(employees.rows()->flags(employees.rows()->index(0, nombre)) & Qt::ItemIsEditable);
        employees.rows()->setValue("NOMBRE", "OTRO NOMBRE");
        // A hiring date set here is not stored, while the RFC set next to it is: the screen
        // decides which of the columns it writes.
        employees.rows()->setValue("FECHA_ING", QDate(2024, 1, 2));
        employees.rows()->setValue("RFC_EMP", "PEPJ800101AAA");
        employees.navigator()->button(DbNavigator::Post)->click();
    }
    EXPECT_EQ(value("SELECT NOMBRE || '|' || RFC_EMP FROM EMPLEADO WHERE ID_EMPLEADO=1").toString(),
              "JUAN PEREZ|PEPJ800101AAA");
    EXPECT_TRUE(value("SELECT FECHA_ING FROM EMPLEADO WHERE ID_EMPLEADO=1").isNull());
    // The one message is the supplier's missing currency; the four screens together must raise no
    // other.
    EXPECT_EQ(messages.size(), 1) << messages.join('|').toStdString();
}

// The supplier page: its labels, and a state key that is shown but not typed in.
TEST_F(MasterDataTest, SupplierPageLabelsItsFieldsAndKeepsTheStateKeyReadOnly)
{
    TFPROV suppliers;
    suppliers.show();
    QStringList labels;
    for (const QLabel* label : suppliers.pages()->widget(1)->findChildren<QLabel*>())
        labels << label->text();
    // Both lists are sorted because only the set of labels matters here, not their order on the
    // page.
    labels.sort();
    QStringList expected{"CVE PROV.", "NOMBRE",  "COLONIA", "POBLACION",  "COD. POS.", "CVE EDO.",
                         "TELEFONO",  "FAX",     "RFC",     "FECHA ALTA", "CONTACTO",  "PLAZO PAGO",
                         "DESC.",     "ENTREGA", "EMPRESA", "DOMICILIO",  "MONEDA",    "PRODUCTOR"};
    expected.sort();
    EXPECT_EQ(labels, expected);

    // The row is put into insert state first, when fields accept typing, so an empty state key
    // shows that this field refuses it.
    suppliers.navigator()->button(DbNavigator::Insert)->click();
    auto* state = static_cast<QLineEdit*>(suppliers.field("CVE_EDO"));
    QTest::keyClicks(state, "19");
    EXPECT_EQ(state->text(), "");
    EXPECT_TRUE(suppliers.rows()->value("CVE_EDO").isNull());
    suppliers.navigator()->button(DbNavigator::Cancel)->click();
}

TEST_F(MasterDataTest, DuplicateKeyIsRefusedAndTheRowStaysInEdit)
{
    run("INSERT INTO BANCOS (ID_BANCO, DESCRIPCION) VALUES (1, 'BANCO UNO')");
    run("INSERT INTO COLORES (COLOR, DESCRIPCION) VALUES (1, 'ROJO')");
    // Posts a row whose key is already taken and expects exactly one message and the row still in
    // insert state, so that what was typed is not lost.
    const auto tryDuplicate = [&](CatalogGridScreen& screen, const QString& key) {
        SCOPED_TRACE(screen.windowTitle().toStdString());
        messages.clear();
        screen.show();
        screen.navigator()->button(DbNavigator::Insert)->click();
        screen.rows()->setValue(key, 1);
        screen.navigator()->button(DbNavigator::Post)->click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(screen.rows()->state(), EditGridModel::State::Insert);
        // Drops the refused row, so the screen does not close with an unsaved insert.
        screen.navigator()->button(DbNavigator::Cancel)->click();
    };
    TFBANCOS banks;
    tryDuplicate(banks, "ID_BANCO");
    TFCOLORES colours;
    tryDuplicate(colours, "COLOR");
    EXPECT_EQ(value("SELECT COUNT(*) FROM BANCOS").toInt(), 1);
}

TEST_F(MasterDataTest, SatPickWithF1StoresOnBrowsedUnitsOnlyAndThePickerHandsBackTheCurrency)
{
    run("INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')");
    run("INSERT INTO TIPO_PAGOS (ID_TIPO_PAGO, DESC_TIPO_PAGO) VALUES (0, 'EFECTIVO')");
    {
        TFUNIDAD units;
        units.show();
        pickSatInNextDialog("H87");
        // On a browsed unit the pick is written and posted in one step: the grid is back in browse
        // state and the table holds H87 with its description.
        QTest::keyClick(units.grid(), Qt::Key_F1);
        EXPECT_EQ(units.rows()->state(), EditGridModel::State::Browse);
    }
    EXPECT_EQ(value("SELECT ID_UNIDAD_SAT || '|' || DESC_UNIDAD_SAT FROM UNIDAD").toString(), "H87|Pieza");
    {
        TFTIPO_PAGOS payments;
        payments.show();
        pickSatInNextDialog("01");
        // The same key and pick on a payment type, also from browse state, must store nothing.
        QTest::keyClick(payments.grid(), Qt::Key_F1);
        EXPECT_EQ(payments.rows()->state(), EditGridModel::State::Browse);
    }
    EXPECT_TRUE(value("SELECT ID_TP_SAT FROM TIPO_PAGOS").isNull());

    // Two of the values carry spaces at their ends; the picker is expected to hand them back
    // trimmed, as "USD" and "DLS".
    run("INSERT INTO MONEDA (ID_MONEDA, DESCRIPCION, DESC_2, ID_MON_SAT, DESC_MON_SAT, DATO_SAT) "
        "VALUES (2, 'DOLARES', ' DLS ', 'USD ', 'Dolar americano', 'USD1')");
    // An old choice left in the shared data module. Opening the picker must clear it, so that
    // closing without a choice cannot be taken for a new one.
    dmod->SEL_ID_SAT = "ANTES";
    auto* picker = new TFMONEDA;
    picker->setPicker();
    picker->show();
    EXPECT_EQ(dmod->SEL_ID_SAT, "");
    EXPECT_FALSE(picker->button("CAT SAT (F1)")->isEnabled());
    // The screen was created with new and may delete itself on closing, so it is watched through a
    // guarded pointer and both outcomes, deleted or hidden, are accepted.
    QPointer<TFMONEDA> alive(picker);
    picker->button("SELECCIONAR")->click();
    QApplication::processEvents();
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    EXPECT_EQ(QStringList(
                  {dmod->SEL_ID_SAT, dmod->SEL_DESC_SAT, dmod->SEL_DESC2_SAT, dmod->SEL_ID_MONEDA, dmod->SEL_DATO_SAT}),
              QStringList({"USD", "Dolar americano", "DLS", "2", "USD1"}));

    // Opened as a plain catalog and closed with nothing selected: the "USD" of the previous pick
    // has to be gone.
    auto* closed = new TFMONEDA;
    closed->show();
    closed->close();
    EXPECT_EQ(dmod->SEL_ID_SAT, "");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(MasterDataTest, FolioBoxMovesTheCounterToTheFolioTypedWhateverOthersTook)
{
    // Moves the counter to 99. The box shows the folio to be given next, so it reads 100; in the
    // same way the second series, moved to 20, shows 21.
    TUTILS_DB::GET_FOLIO("F", 99, *conn);
    TUTILS_DB::GET_FOLIO("G", 20, *conn);
    TFUTILERIAS screen;
    screen.show();
    QLineEdit* invoices = screen.box(FolioCounters::Invoices1);
    EXPECT_EQ(invoices->text(), "100");

    const auto save = [&](FolioCounters::Counter counter, const QString& text) {
        screen.box(counter)->setText(text);
        screen.saveButton(counter)->click();
    };
    save(FolioCounters::Invoices1, "150");
    // An increment of 0 reads the counter without taking a folio. After saving 150 the counter
    // stands at 149, so the next invoice gets 150.
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_FAC(1, 0, *conn) + 1, 150);
    // The counter can also go back: a lower folio is stored as typed.
    save(FolioCounters::Invoices1, "140");
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_FAC(1, 0, *conn) + 1, 140);
    // Another workstation takes folio 150 after the box was set to it; 140 is still the next one saved.
    save(FolioCounters::Invoices1, "150");
    // Takes folio 150 behind the screen's back. Saving 140 must then set the counter from its
    // present value, not from the one the box last knew, so the next folio taken is 140.
    TUTILS_DB::GET_FOLIO_FAC(1, 1, *conn);
    save(FolioCounters::Invoices1, "140");
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_FAC(1, 1, *conn), 140);

    const int tickets = TUTILS_DB::GET_FOLIO("T", 0, *conn);
    // Saving a box nobody changed must leave the counter alone, and so must a text that is not a
    // number.
    screen.saveButton(FolioCounters::Tickets)->click();  // unchanged
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("T", 0, *conn), tickets);
    save(FolioCounters::Tickets, "abc");
    EXPECT_EQ(messages, QStringList{"'abc' no es un valor entero válido"});
    EXPECT_EQ(TUTILS_DB::GET_FOLIO("T", 0, *conn), tickets);

    EXPECT_EQ(screen.box(FolioCounters::Invoices2)->text(), "21");
    save(FolioCounters::Invoices2, "300");
    EXPECT_EQ(TUTILS_DB::GET_FOLIO_FAC(2, 1, *conn), 300);
}

TEST_F(MasterDataTest, PriceFileIsAppliedOnlyWhenConfirmedAndLinePricesFollowTheBasePresentation)
{
    product("PAN001", {{"7501", 1, 9}, {"7501012", 12, 100}});
    // The three lines take three paths: 7501 is good, 7502 has no readable price and goes to the
    // log, and 9999 looks valid but has no product, which shows only when it is applied.
    const QString file = writeFile("precios.csv", {"7501,12.50", "7502,abc", "9999,10.00"});
    TFLoadPrecios screen;
    screen.show();
    screen.CARGAR_DATOS(file);
    EXPECT_EQ(screen.LPRECIOS->count(), 2);
    EXPECT_EQ(screen.LLOG->count(), 1);
    EXPECT_TRUE(screen.BPROCESAR->isEnabled());

    QStringList asked;
    bool confirmLast = false;
    // Takes the place of the fixture's handler, so texts go to asked instead of messages. The
    // first question is always accepted and the closing one is answered by confirmLast.
    ui::setMessageHandler([&](ui::Kind kind, const QString& text) {
        asked << text;
        return kind != ui::Kind::Question || text.startsWith("Estas") || confirmLast;
    });
    screen.BPROCESAR->click();
    ASSERT_EQ(screen.LERRORES->count(), 1);
    EXPECT_EQ(screen.LERRORES->item(0)->text(), "9999 - 10.00 :ERROR: ERROR");
    // The last question was refused, so the price already applied is taken back from 12.50 to 9.
    EXPECT_DOUBLE_EQ(value("SELECT P_V_MOST FROM MATERIA WHERE CB='7501'").toDouble(), 9);
    confirmLast = true;
    screen.BPROCESAR->click();
    EXPECT_DOUBLE_EQ(value("SELECT P_V_MOST FROM MATERIA WHERE CB='7501'").toDouble(), 12.5);
    // Two texts for each of the two runs: the question at the start and the one that confirms the
    // result.
    EXPECT_EQ(asked.size(), 4);

    // The line procedure: the factor-12 presentation takes twelve times the base price.
    run("UPDATE MATERIA SET P_V_MOST=10, P_V_CRED=10.004, P_V_ESP=11 WHERE CB='7501'");
    asked.clear();
    screen.EDLINEA->setText("1.5");
    screen.BEJECUTAR->click();
    EXPECT_EQ(asked, QStringList{"'1.5' no es un valor entero válido"});
    screen.EDLINEA->setText("1");
    // The base prices 10, 10.004 and 11 are multiplied by the factor 12: 120, 120.048 rounded to
    // 120.05, and 132. The base presentation itself keeps its 10.
    screen.BEJECUTAR->click();
    EXPECT_EQ(asked.last(), "PROCESO TERMINADO ...");
    EXPECT_DOUBLE_EQ(value("SELECT P_V_MOST FROM MATERIA WHERE CB='7501012'").toDouble(), 120);
    EXPECT_DOUBLE_EQ(value("SELECT P_V_CRED FROM MATERIA WHERE CB='7501012'").toDouble(), 120.05);
    EXPECT_DOUBLE_EQ(value("SELECT P_V_ESP FROM MATERIA WHERE CB='7501012'").toDouble(), 132);
    EXPECT_DOUBLE_EQ(value("SELECT P_V_MOST FROM MATERIA WHERE CB='7501'").toDouble(), 10);

    // Writes the loaded list, not the table: 9999 is exported although no product has it. The
    // price keeps the two decimals of the source file.
    const QString exported = screen.EXPORTAR();
    EXPECT_TRUE(exported.startsWith(home.path() + "/LISTA_PRECIOS_")) << exported.toStdString();
    QFile out(exported);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString(out.readAll()).split("\r\n", Qt::SkipEmptyParts), QStringList({"7501\t12.50", "9999\t10.00"}));

    // With no usable line left the process button must go off again, although the previous file
    // had enabled it.
    screen.CARGAR_DATOS(writeFile("vacio.csv", {"7502,abc", ""}));
    EXPECT_FALSE(screen.BPROCESAR->isEnabled());
    // The handler above refers to local variables that end with this test, so one that uses only
    // the fixture is installed before they disappear.
    ui::setMessageHandler([this](ui::Kind, const QString& text) {
        messages << text;
        return true;
    });
}

// A procedure that fails part way leaves nothing behind once the screen closes.
TEST_F(MasterDataTest, ClosingAfterAFailedLineProcedureKeepsThePrices)
{
    // Two products of the same line, so the procedure can have updated the first before it fails
    // on the second.
    product("PAN001", {{"7501", 1, 10}, {"7501012", 12, 100}});
    product("PAN002", {{"7502", 1, 10}, {"7502012", 12, 100}});
    run("CREATE EXCEPTION E_PRUEBA 'falla de prueba'");
    // Makes the database itself refuse the update of 7502012, which breaks the procedure off in
    // the middle of the line.
    run("CREATE TRIGGER T_FALLA FOR MATERIA BEFORE UPDATE AS BEGIN IF (NEW.CB = '7502012') THEN "
        "EXCEPTION E_PRUEBA; END");
    {
        TFLoadPrecios screen;
        screen.show();
        screen.EDLINEA->setText("1");
        screen.BEJECUTAR->click();
        EXPECT_EQ(messages.size(), 1);
        screen.close();
    }
    // The screen closed without keeping its partial work: the first product stays at 100 instead
    // of the 120 that 12 times 10 would give.
    EXPECT_DOUBLE_EQ(value("SELECT P_V_MOST FROM MATERIA WHERE CB='7501012'").toDouble(), 100);
}

TEST_F(MasterDataTest, RelationToolRelatesSelectedOldCodesAndSortsOnlyByItsColumns)
{
    // The old codes are inserted as C, A, B, D, while the screen is expected to begin at A. A and
    // C share barcode 111, which matters when relations are removed.
    product("ACE001", {{"750100", 1, 80}});
    run("INSERT INTO T_RELACION (PRODUCTO_OLD, FAC_CONV, CB, NOMBRE) VALUES ('C', 1, '111', 'ACEITE C')");
    run("INSERT INTO T_RELACION (PRODUCTO_OLD, FAC_CONV, CB, NOMBRE) VALUES ('A', 1, '111', 'ACEITE A')");
    run("INSERT INTO T_RELACION (PRODUCTO_OLD, FAC_CONV, CB, NOMBRE) VALUES ('B', 12, '222', 'ACEITE B')");
    run("INSERT INTO T_RELACION (PRODUCTO_OLD, FAC_CONV, CB, NOMBRE) VALUES ('D', 1, '333', 'OTRO')");
    TFRELACION screen;
    screen.show();
    EditGridModel& relacion = *screen.relacion();
    EXPECT_EQ(relacion.text("PRODUCTO_OLD"), "A");

    // With no new product chosen yet, relating must only answer with a message.
    screen.BRELACIONAR->click();
    EXPECT_EQ(messages, QStringList{"NO EXISTE PRODUCTO A RELACIONAR"});

    pickInNextSearch("ACE001");
    screen.BBUSCAR->click();
    EXPECT_EQ(screen.presentaciones()->text("CB"), "750100");
    QItemSelectionModel* selection = screen.relacionGrid()->selectionModel();
    // The first three rows are A, B and C, so D stays without a relation.
    for (int r = 0; r < 3; ++r)
        selection->select(relacion.index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    screen.BRELACIONAR->click();
    EXPECT_EQ(screen.nuevos()->recordCount(), 3);
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_RELACION WHERE PRODUCTO_NEW='ACE001'").toInt(), 3);

    // A title click orders by that column, and the order outlives "SAVE".
    screen.relacionGrid()->horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(relacion.text("NOMBRE"), "ACEITE A");
    EXPECT_EQ(relacion.valueAt(3, "NOMBRE").toString(), "OTRO");
    // Column 1 holds the factor. Of 1, 1, 1 and 12 the last row must be 12, and it has to stay
    // there after saving.
    screen.relacionGrid()->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(relacion.valueAt(3, "FAC_CONV").toDouble(), 12);
    screen.BSAVE->click();
    EXPECT_EQ(relacion.valueAt(3, "FAC_CONV").toDouble(), 12);

    // Removing relations is possible only while this box is checked.
    screen.VERIFICAR->setChecked(true);
    ASSERT_TRUE(screen.BQUITAR->isEnabled());
    ASSERT_TRUE(screen.nuevos()->locate("CB", "111"));
    // One removal frees both codes with barcode 111, A and C. Together with D that makes three
    // rows without a product, and B is the only relation left.
    screen.BQUITAR->click();
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_RELACION WHERE PRODUCTO_NEW IS NULL").toInt(), 3);
    EXPECT_EQ(screen.nuevos()->recordCount(), 1);

    screen.CORREGIR();
    EXPECT_EQ(messages.last(), "proceso terminado");
    EXPECT_EQ(messages.size(), 2) << messages.join('|').toStdString();
}

TEST_F(MasterDataTest, RelationPairsPageKeepsItsEditsUntilSavedOrUndone)
{
    product("ACE001", {{"750100", 1, 80}});
    run("INSERT INTO RELACION_T (PRODUCTO_T1, CB_T1, FC_T1, NOMBRE_T1) VALUES ('A', '111', 1, 'ACEITE A')");
    TFRELACION screen;
    screen.show();
    // The pairs are not loaded until their page is shown, so a test has to turn to page 2 before
    // using them.
    EXPECT_FALSE(screen.pares()->isActive());
    screen.pages()->setCurrentIndex(2);
    ASSERT_EQ(screen.pares()->recordCount(), 1);
    EXPECT_FALSE(screen.BGUARDAR_T->isEnabled());

    screen.EDITAR->setChecked(true);
    pickInNextSearch("ACE001");
    screen.BBUSCAR_T->click();
    EXPECT_TRUE(screen.BGUARDAR_T->isEnabled());
    EXPECT_TRUE(screen.BCANCELAR_T->isEnabled());
    // Read through the fixture's own connection: the edit shows on the screen but is not
    // committed, so the table still holds NULL.
    EXPECT_TRUE(value("SELECT PRODUCTO_T2 FROM RELACION_T").isNull());
    // Undoing must clear the pair on the screen as well, and a new search has to be possible
    // afterwards.
    screen.BCANCELAR_T->click();
    EXPECT_EQ(screen.pares()->text("PRODUCTO_T2"), "");

    pickInNextSearch("ACE001");
    screen.BBUSCAR_T->click();
    screen.BGUARDAR_T->click();
    // Once saved nothing is pending, so the save button goes off until the next edit.
    EXPECT_FALSE(screen.BGUARDAR_T->isEnabled());
    EXPECT_EQ(value("SELECT PRODUCTO_T2 || '|' || CB_T2 FROM RELACION_T").toString(), "ACE001|750100");
    EXPECT_DOUBLE_EQ(value("SELECT FC_T2 FROM RELACION_T").toDouble(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// The master data on the private server, so that the server can end a screen's attachment while
// its transaction holds unsaved edits.
class MasterDataOnServer : public MasterDataTest {
protected:
    // Prepares everything as the base fixture does, then moves the test's connection and the data
    // module to the server's name for the same database.
    void SetUp() override
    {
        // Checked before anything is prepared: without a server the test is skipped and not
        // failed, and its body does not run.
        if (!TestServer::installed())
            GTEST_SKIP() << "sin servidor Firebird";
        server = std::make_unique<TestServer>();
        MasterDataTest::SetUp();
        // The connection that opened the file directly is released before the same database is
        // opened through the server.
        conn.reset();
        database = server->remoteName(database);
        conn = std::make_unique<TCON_DB>(database, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        dmod->DBZUVA.databaseName = database;
    }

    std::unique_ptr<TestServer> server;
};

// Pair A is edited, the server ends the pairs' attachment with the edit unsaved, then pair B is
// edited (again when that answers) and the pairs saved. Both edits are stored, or, once the user
// is told that what was typed before was not kept, neither: never B alone without a word.
TEST_F(MasterDataOnServer, RelationPairsWhoseTransactionTheServerEndedAreSavedWholeOrTheUserIsTold)
{
    product("ACE001", {{"750100", 1, 80}});
    product("ACE002", {{"750200", 1, 90}});
    run("INSERT INTO RELACION_T (PRODUCTO_T1, CB_T1, FC_T1, NOMBRE_T1) VALUES ('A', '111', 1, 'ACEITE A')");
    run("INSERT INTO RELACION_T (PRODUCTO_T1, CB_T1, FC_T1, NOMBRE_T1) VALUES ('B', '222', 1, 'ACEITE B')");
    TCON_DB::COMMIT(conn.get(), false);
    TFRELACION screen;
    screen.show();
    screen.pages()->setCurrentIndex(2);
    ASSERT_EQ(screen.pares()->recordCount(), 2);
    screen.EDITAR->setChecked(true);
    pickInNextSearch("ACE001");
    screen.BBUSCAR_T->click();
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Passes the number of the test's own connection, the one that is still used afterwards to
    // read what was stored.
    server->endAttachments(database, value("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toInt());

    const auto editB = [&] {
        screen.pares()->setCurrentRow(1);
        pickInNextSearch("ACE002");
        screen.BBUSCAR_T->click();
    };
    editB();
    QStringList told = messages;
    // A message at the first attempt means the screen noticed the lost connection. The user then
    // repeats the edit of pair B, and this second attempt must go through quietly.
    if (!messages.isEmpty()) {
        messages.clear();
        editB();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        told += messages;
    }
    messages.clear();
    // After a loss there may be nothing left to save, and then the button is off. Either way, what
    // is told at this point counts with the earlier messages.
    if (screen.BGUARDAR_T->isEnabled())
        screen.BGUARDAR_T->click();
    told += messages;
    // Puts both pairs into one text, with "-" where no new product is stored. "A:- B:ACE002" would
    // be the forbidden half, and neither of the outcomes below accepts it.
    const QString stored = value("SELECT LIST(PRODUCTO_T1 || ':' || COALESCE(PRODUCTO_T2, '-'), ' ') FROM (SELECT * "
                                 "FROM RELACION_T ORDER BY PRODUCTO_T1)")
                               .toString();
    if (told.contains(KeptWork::MSG_LOST))
        EXPECT_EQ(stored, QString("A:- B:-"));
    else
        EXPECT_EQ(stored, QString("A:ACE001 B:ACE002")) << told.join('|').toStdString();
}

}  // namespace
