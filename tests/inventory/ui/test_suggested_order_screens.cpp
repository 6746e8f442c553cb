#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "inventory/ui/TFPEDSUGPARAMS.h"
#include "inventory/ui/TFPEDSUG_ADM.h"
#include "inventory/ui/TFPedSugFind.h"
#include "platform/db/DbError.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class SuggestedOrderScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("suggested_order_screens");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->ALMACEN.valm = "ALM1";
        dmod->ALMACEN.vnom = "MATRIZ";
        dmod->NOM_SYS = "ABARROTES DEMO";
        dmod->PARAMS.insert("PATH_COMPARTIDOS", exports.path() + "/");
        dmod->PARAMS.insert("REPORTES", "REPORTES/");
        QDir(exports.path()).mkpath("REPORTES");
        TFormRegistry::registerForm("TFPEDSUG_ADM", [](QWidget* owner) { return new TFPEDSUG_ADM(owner); });
    }

    void order(int id, int status)
    {
        execCommitted(path,
                      "INSERT INTO PEDIDO_SUG (ID_PEDIDO_SUG, FEC_INICIAL, FEC_FINAL, CATEGORIA, FEC_MOV, STATUS, "
                      "NUMDIASCUBIERTOS, FECHACUBIERTA) VALUES (:I, CURRENT_DATE - 7, CURRENT_TIMESTAMP, '0', "
                      "CURRENT_TIMESTAMP, :S, 7, CURRENT_TIMESTAMP + 7)",
                      {{"I", id}, {"S", status}});
    }
    void line(int id, int ctrl, double ped)
    {
        execCommitted(path,
                      "INSERT INTO PEDIDO_SUG_DET (ID_PEDIDO_SUG, CTRL, MATERIAL, CB, CANTIDAD_VEN, CANTIDAD_INV, "
                      "CANTIDAD_SUG, CANTIDAD_SUGXU, CANTIDAD_PED, IMPORTECOMPRA) VALUES (:I, :C, 'P', 'X', 10, 2, 8, "
                      "8, :P, 1.5)",
                      {{"I", id}, {"C", ctrl}, {"P", ped}});
    }
    QVariant read(const QString& sql) const { return readCommitted(path, sql); }
    static QList<int> ctrls(TFPEDSUG_ADM* s)
    {
        QList<int> list;
        for (int i = 0; i < s->lines()->rowCount(); ++i)
            list << s->lines()->value(i, "CTRL").toInt();
        return list;
    }
    static bool columnShown(TFPEDSUG_ADM* s, const QString& field)
    {
        for (int i = 0; i < s->lines()->columns().size(); ++i)
            if (s->lines()->columns().at(i).field == field)
                return !s->DBG->isColumnHidden(i);
        return false;
    }

    QString path;
    QTemporaryDir exports;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

TEST_F(SuggestedOrderScreens, OpensFromItsMenuItemOnTheNewestStartedOrder)
{
    order(7, 1);
    order(9, 2);
    line(7, 1, 2);
    execCommitted(path, "INSERT INTO PARAMS_SYSTEM (ID_PARAM, MODULO, VALOR) VALUES ('VIEW_FIELDS_ALL', "
                        "'TFPEDSUG_ADM', 'S')");
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    main.LLAMAR_FORM("TFPEDSUG_ADM");
    ASSERT_EQ(main.openChildCount(), 1);
    QMdiSubWindow* window = main.childWindows().first();
    QStringList unreachable = unreachableControls(window);
    unreachable.removeIf(
        [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
    EXPECT_EQ(unreachable, QStringList());
    auto* s = qobject_cast<TFPEDSUG_ADM*>(window->widget());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), "FPEDSUG_ADM");
    EXPECT_EQ(s->LFOLIO->text(), "7");
    EXPECT_EQ(s->lstatusDesc->text(), "INICIADO");
    EXPECT_EQ(s->admin().TypeMov(), TPedSugAdmin::TTypeMov::m_new);
    EXPECT_EQ(s->LMUMPRODSUG->text(), "1");
    EXPECT_TRUE(columnShown(s, "CANTIDAD_VEN"));
    EXPECT_TRUE(s->SBsave->isEnabled());
}

TEST_F(SuggestedOrderScreens, EmptyScreenAndModesByStatus)
{
    // Without the "VIEW_FIELDS_" right.
    TFPEDSUG_ADM s;
    EXPECT_EQ(s.LFOLIO->text(), "0");
    for (QWidget* w : std::initializer_list<QWidget*>{s.SBADDPROD, s.SBPrint, s.sbexportfile, s.SBCancel})
        EXPECT_FALSE(w->isEnabled());
    for (const QString field : {"CANTIDAD_VEN", "CANTIDAD_INV", "CS_X_U"})
        EXPECT_FALSE(columnShown(&s, field)) << field.toStdString();

    const struct {
        int status;
        bool edit, upload, print;
    } cases[] = {{4, true, true, true}, {2, false, true, true}, {3, false, false, true},
                 {5, false, false, true}, {6, false, false, true}, {0, false, false, true}};
    for (const auto& c : cases) {
        order(20 + c.status, c.status);
        s.showDatosGenerales(20 + c.status);
        EXPECT_EQ(s.SBsave->isEnabled(), c.edit) << c.status;
        EXPECT_EQ(s.SBADDPROD->isEnabled(), c.edit) << c.status;
        EXPECT_EQ(s.SBUploadPS->isEnabled(), c.upload) << c.status;
        EXPECT_EQ(s.SBCancel->isEnabled(), c.upload) << c.status;
        EXPECT_EQ(s.SBPrint->isEnabled(), c.print) << c.status;
        EXPECT_EQ(s.DBG->editTriggers() != QAbstractItemView::NoEditTriggers, c.edit) << c.status;
    }
}

TEST_F(SuggestedOrderScreens, GeneratesAnOrderCoveringAsManyDaysAsItsPeriod)
{
    TFPEDSUG_ADM s;
    const QDate hoy = s.dtini->date();
    s.dtini->setDate(hoy.addDays(-7));
    EXPECT_EQ(s.LDIAS->text(), "7");
    s.BBADD_DET_DET->click();
    const int folio = s.LFOLIO->text().toInt();
    ASSERT_GT(folio, 0);
    EXPECT_EQ(read(QString("SELECT STATUS FROM PEDIDO_SUG WHERE ID_PEDIDO_SUG=%1").arg(folio)).toInt(), 1);
    EXPECT_EQ(read(QString("SELECT NUMDIASCUBIERTOS FROM PEDIDO_SUG WHERE ID_PEDIDO_SUG=%1").arg(folio)).toInt(), 7);
    EXPECT_EQ(read(QString("SELECT DATEDIFF(SECOND FROM FEC_FINAL TO FECHACUBIERTA) FROM PEDIDO_SUG WHERE "
                           "ID_PEDIDO_SUG=%1")
                       .arg(folio))
                  .toLongLong(),
              7 * 86400);
    EXPECT_EQ(read(QString("SELECT CAST(FEC_INICIAL AS DATE) FROM PEDIDO_SUG WHERE ID_PEDIDO_SUG=%1").arg(folio))
                  .toDate(),
              hoy.addDays(-7));
    EXPECT_EQ(s.lstatusDesc->text(), "INICIADO");
    EXPECT_EQ(messages, QStringList());
}

TEST_F(SuggestedOrderScreens, EditsDeletesFiltersAndCancels)
{
    order(7, 1);
    for (const auto& [ctrl, ped] : {std::pair{1, 2.0}, {2, 0.0}, {3, -1.0}, {4, 5.0}, {5, 1.0}})
        line(7, ctrl, ped);
    TFPEDSUG_ADM s;
    EXPECT_EQ(ctrls(&s), (QList<int>{1, 2, 3, 4, 5}));
    s.CBdif0->setChecked(true);
    EXPECT_EQ(ctrls(&s), (QList<int>{1, 4, 5}));
    s.CBdif0->setChecked(false);

    const int pedida = 9;
    ASSERT_EQ(s.lines()->columns().at(pedida).field, "CANTIDAD_PED");
    ASSERT_TRUE(s.lines()->setData(s.lines()->index(1, pedida), "3", Qt::EditRole));
    QApplication::processEvents();
    EXPECT_EQ(read("SELECT LIST(CTRL || '=' || CAST(CANTIDAD_PED AS INTEGER), ',') FROM "
                   "(SELECT CTRL, CANTIDAD_PED FROM PEDIDO_SUG_DET WHERE ID_PEDIDO_SUG=7 ORDER BY CTRL)")
                  .toString(),
              "1=2,2=3,3=-1,4=5,5=1");

    s.SBTN_SELEC->setChecked(true);
    EXPECT_TRUE(s.SBTN_DEL->isEnabled());
    s.DBG->selectionModel()->select(s.lines()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    s.DBG->selectionModel()->select(s.lines()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    s.SBTN_DEL->click();
    EXPECT_EQ(ctrls(&s), (QList<int>{1, 3, 5}));
    EXPECT_EQ(read("SELECT LIST(CTRL) FROM (SELECT CTRL FROM PEDIDO_SUG_DET WHERE ID_PEDIDO_SUG=7 ORDER BY CTRL)")
                  .toString(),
              "1,3,5");
    s.SBTN_SELEC->setChecked(false);
    EXPECT_FALSE(s.SBTN_DEL->isEnabled());

    s.exportar();
    const QStringList files = QDir(exports.path() + "/REPORTES").entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile exported(exports.path() + "/REPORTES/" + files.first());
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(exported.readAll());
    EXPECT_TRUE(files.first().startsWith("PEDIDO_SUG_")) << files.first().toStdString();
    for (const QString part : {"PEDIDO SUGERIDO", " FOLIO: 7", " DIAS SUGERIDOS:7", " CATEGORIA:TODAS"})
        EXPECT_TRUE(text.contains(part)) << part.toStdString();
    EXPECT_EQ(messages, QStringList{"Reporte exportado ..."});

    messages.clear();
    s.SBCancel->click();
    EXPECT_EQ(messages, QStringList{"¿ESTAS SEGURO DE CANCELAR EL PEDIDO SUGERIDO NUM:7 ?"});
    EXPECT_EQ(read("SELECT STATUS FROM PEDIDO_SUG WHERE ID_PEDIDO_SUG=7").toInt(), 0);
    EXPECT_EQ(s.lstatusDesc->text(), "CANCELADO");
    EXPECT_FALSE(s.SBsave->isEnabled());
}

// An order of three hundred lines, exported: the grid still lists every line.
TEST_F(SuggestedOrderScreens, AfterAnExportEveryLineIsStillListed)
{
    order(7, 1);
    for (int ctrl = 1; ctrl <= 300; ++ctrl)
        line(7, ctrl, 1);
    TFPEDSUG_ADM s;
    s.exportar();
    ASSERT_EQ(QDir(exports.path() + "/REPORTES").entryList(QDir::Files).size(), 1);
    while (s.lines()->canFetchMore({}))
        s.lines()->fetchMore({});
    QList<int> all;
    for (int ctrl = 1; ctrl <= 300; ++ctrl)
        all << ctrl;
    EXPECT_EQ(ctrls(&s), all);
    EXPECT_EQ(messages, QStringList{"Reporte exportado ..."});
}

// The connection the order's lines were read on is lost (the screen told it on its next reading):
// the export has no rows to write, says so and keeps no file, instead of an empty one reported made.
TEST_F(SuggestedOrderScreens, AnExportOfLinesNoLongerReadableSaysSoAndKeepsNoFile)
{
    order(7, 1);
    for (int ctrl = 1; ctrl <= 150; ++ctrl)
        line(7, ctrl, 1);
    TFPEDSUG_ADM s;
    execCommitted(path, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    s.CBdif0->toggle();
    ASSERT_EQ(messages, QStringList{db::kEngineEnded});
    messages.clear();
    s.sbexportfile->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("EXPORTACION INCOMPLETA, NO SE GUARDO EL ARCHIVO PEDIDO_SUG_"))
        << messages.first().toStdString();
    EXPECT_EQ(QDir(exports.path() + "/REPORTES").entryList(QDir::Files), QStringList());
}

TEST_F(SuggestedOrderScreens, ExportFailureShowsTheWritersError)
{
    order(7, 1);
    line(7, 1, 2);
    TFPEDSUG_ADM s;
    dmod->PARAMS.remove("PATH_COMPARTIDOS");
    s.sbexportfile->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_NE(messages.first(), "Reporte exportado ...");
    EXPECT_TRUE(messages.first().contains("PATH_COMPARTIDOS")) << messages.first().toStdString();
}

TEST_F(SuggestedOrderScreens, LineFilterHandsBackTheTickedIds)
{
    auto conn = dmod->newConnection();
    for (const auto& [id, name] : {std::pair{3, "LACTEOS"}, {5, "ABARROTES"}, {6, "LIMPIEZA"}})
        execSql(*conn, "UPDATE OR INSERT INTO CLASIFICACION (ID_CLASIFICACION, DESC_CLASIFICACION) VALUES (:I, :D)",
                {{"I", id}, {"D", name}});
    TLIST_DATOS_CVE lineas;
    lineas.LIST_CVE = {"3", "5", "6"};
    lineas.LIST_DATO = {"LACTEOS", "ABARROTES", "LIMPIEZA"};
    TFPEDSUGPARAMS params(*conn);
    params.cargar(lineas, "6");
    EXPECT_EQ(params.CLBLINEA->item(2)->checkState(), Qt::Checked);
    params.CLBLINEA->item(2)->setCheckState(Qt::Unchecked);
    params.CLBLINEA->item(0)->setCheckState(Qt::Checked);
    params.CLBLINEA->item(1)->setCheckState(Qt::Checked);
    params.SpeedButton1->click();
    EXPECT_EQ(params.seleccion(), "3,5");

    TFPEDSUGPARAMS none(*conn);
    none.cargar(lineas, "3,5");
    none.EdDescripcion->setText("LAC");
    none.SpeedButton2->click();
    ASSERT_EQ(none.CLBLINEA->count(), 1);
    EXPECT_EQ(none.CLBLINEA->item(0)->checkState(), Qt::Unchecked);
    none.SpeedButton1->click();
    EXPECT_EQ(none.seleccion(), "");
}

TEST_F(SuggestedOrderScreens, SearchHandsBackTheChosenOrder)
{
    order(7, 3);
    order(8, 1);
    auto conn = dmod->newConnection();
    TFPedSugFind find(*conn);
    EXPECT_EQ(find.windowTitle(), "Buscar pedidos sugeridos");
    find.SpeedButton3->click();
    ASSERT_EQ(find.model->rowCount(), 2);
    find.grid->setCurrentIndex(find.model->index(1, 0));
    find.sbSelec->click();
    EXPECT_EQ(find.folio(), 7);
    EXPECT_EQ(find.status(), 3);
}

}  // namespace
