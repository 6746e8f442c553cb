#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFMAIN.h"
#include "core/ui/TFormRegistry.h"
#include "core/ui/TGridModel.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/rules/DirectMovement.h"
#include "inventory/ui/TFCINVXMES.h"
#include "inventory/ui/TFCMOV_DIR.h"
#include "inventory/ui/TFINVENTARIO_COSTO.h"
#include "inventory/ui/TFinventario.h"
#include "inventory/ui/TFmov_gen.h"
#include "inventory/ui/TGENINVXMES.h"
#include "platform/base/AppError.h"
#include "platform/report/Report.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportOutput.h"
#include "reports/print/EmptyPrint.h"
#include "reports/print/InventoryPrintouts.h"
#include "support/PrintTo.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestTools.h"
#include "support/TestUi.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What the screens hand the printouts of other subsystems: kept, nothing printed.
struct Handed {
    QString report;
    TDATA_GEN datos;
};
Handed handed;

class HandedPrintout : public ReportForm {
public:
    explicit HandedPrintout(const QString& name) : name_(name) { addReport("QR"); }
    void PRINT_RPT(TDATA_GEN& datos) override
    {
        handed.report = name_;
        handed.datos = datos;
    }

private:
    QString name_;
};

// Previews become PDF text.
class PdfOutlet : public rpt::PrintOutlet {
public:
    explicit PdfOutlet(QString path) : path_(std::move(path)) {}
    void preview(rpt::Report& report) override
    {
        rpt::exportPdf(report, path_);
        text = pdfPages(path_).join('\n');
        title = rpt::render(report).title;
        ++previews;
    }
    void print(rpt::Report&) override {}
    QString text;
    QString title;  // what the preview window is named
    int previews = 0;

private:
    QString path_;
};

class StockInquiryScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = TestDb::freshCopy("consultas_inventario_ui");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ALMACENISTA";
        dmod->ALMACEN.valm = "ALM1";
        dmod->ALMACEN.vnom = "ALMACEN GENERAL";
        dmod->PARAMS.insert("CN", "CAJA1");
        dmod->PARAMS.insert("NOM_SYS", "ABARROTES DEMO");
        dmod->PARAMS.insert("PATH_COMPARTIDOS", files.path() + "/");
        dmod->PARAMS.insert("REPORTES", "");
        dmod->PARAMS.insert("PATH_APP", files.path() + "/");
        dmod->PARAMS.insert("DIR_CFDI", "cfdi");
        for (const char* sql : {"INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (1, 'PIEZA')",
                                "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION) VALUES (2, 'CAJA')"})
            execCommitted(path, sql);
        for (const char* name : {"TFQRMOV_DIRECTOS", "TFQRMOV_ALM3", "TFQRINVPRODXALM", "TFQRINVEN"})
            ReportClasses::registerClass(name, [name] { return std::make_unique<HandedPrintout>(name); });
        ReportClasses::registerClass("TFQRNOINVEN", [] { return std::make_unique<NoInventariadosForm>(); });
        TFormRegistry::registerForm("TFINVENTARIO_COSTO", [](QWidget* o) { return new TFINVENTARIO_COSTO(o); });
        TFormRegistry::registerForm("TGENINVXMES", [](QWidget* o) { return new TGENINVXMES(o); });
        TFormRegistry::registerForm("TFCINVXMES", [](QWidget* o) { return new TFCINVXMES(o); });
        TFormRegistry::registerForm("TFCMOV_DIR", [](QWidget* o) { return new TFCMOV_DIR(o); });
        TFormRegistry::registerForm("TFinventario", [](QWidget* o) { return new TFinventario(o); });
        TFormRegistry::registerForm("TFmov_gen", [](QWidget* o) { return new TFmov_gen(o); });
        rpt::setPrintOutlet(&outlet);
        handed = {};
    }
    void TearDown() override { rpt::setPrintOutlet(nullptr); }

    void product(const QString& material, const QString& cb, double factor, int unidad, double precio,
                 double compra = 0)
    {
        if (!readCommitted(path, "SELECT COUNT(*) FROM PRODUCTO_GRAL WHERE MATERIAL=:M", {{"M", material}}).toInt())
            execCommitted(path, "INSERT INTO PRODUCTO_GRAL (CIA, MATERIAL, NOMBRE) VALUES (1, :M, :N)",
                          {{"M", material}, {"N", "PRODUCTO " + material}});
        execCommitted(path,
                      "INSERT INTO MATERIA (CIA, MATERIAL, CB, NOMBRE, FACTOR_CONV, UNIDAD, STATUS, P_V_MOST, "
                      "P_COMPRA) VALUES (1, :M, :CB, :CB, :F, :U, 1, :P, :C)",
                      {{"M", material}, {"CB", cb}, {"F", factor}, {"U", unidad}, {"P", precio}, {"C", compra}});
    }
    // A direct entry or exit in pieces through the direct-movement rules (movement and layers).
    void move(DirectMovement::Kind tipo, const QString& cb, const QString& cantidad, const QString& precio = "0")
    {
        DirectMovement rules({path, TestDb::USER_LINE, TestDb::PASSWORD_LINE, 1, 1, "ALM1", "", dmod->PARAMS});
        const TMATERIA p = rules.lookup(cb).product;
        ASSERT_TRUE(rules.save({tipo, "ALM1", p.MATERIAL.trimmed(), cantidad, precio}, p).saved);
    }
    // A movement at a given time, without layers.
    void dated(const QString& material, int status, double cantidad, const QDateTime& when)
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TMOV_DIRECTOS mov;
        mov.VCIA = 1;
        mov.VALMACEN = mov.VALM_MOV = "ALM1";
        mov.VMAT = material;
        mov.VFECHA = when;
        mov.VSTATUS = status;
        mov.VCANTIDAD = cantidad;
        mov.VFAC_CONV = 1;
        mov.VVALE = "0";
        mov.VCAM_OR = mov.VCAM_DEST = "0";
        mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());
        TCON_DB::COMMIT(&conn, true);
    }

    // One line of a count capture in ALM1, captured today.
    void f_line(int trans, int ctrl, const QString& material, int tipo, double cantidad, double precio, int status)
    {
        execCommitted(path,
                      "INSERT INTO MOV_DIRECTOS (ID_TRANS, CTRL, FECHA_MOV, ALM, PRODUCTO, UNIDAD, CANTIDAD, "
                      "FACTOR_CONV, CB, TIPO_MOV, CIA, STATUS_TRANS, PRECIO_COMPRA) VALUES (:T, :C, CURRENT_TIMESTAMP, "
                      "'ALM1', :P, 1, :Q, 1, :CB, :TM, 1, :S, :PC)",
                      {{"T", trans}, {"C", ctrl}, {"P", material}, {"Q", cantidad}, {"CB", "CB-" + material},
                       {"TM", tipo}, {"S", status}, {"PC", precio}});
    }

    template <class Screen>
    Screen* open(TFMAIN& main, const QString& item)
    {
        main.LLAMAR_FORM(item);
        QMdiSubWindow* window = main.childWindows().last();
        QStringList unreachable = unreachableControls(window);
        unreachable.removeIf(
            [](const QString& c) { return c.startsWith("QHeaderView:") || c.startsWith("QTableCornerButton:"); });
        EXPECT_EQ(unreachable, QStringList()) << item.toStdString();
        return qobject_cast<Screen*>(window->widget());
    }
    QStringList exported(const QString& prefix) const
    {
        const QStringList names = QDir(files.path()).entryList({prefix + "*"}, QDir::Files);
        return names.isEmpty() ? QStringList() : TFile::read_file2(files.filePath(names.last()));
    }

    QTemporaryDir files;
    PdfOutlet outlet{files.filePath("vista.pdf")};
    QString path;
    std::unique_ptr<TDMod> dmod;
    QStringList messages;
    CapturedUi captured{messages};
};

TEST_F(StockInquiryScreens, InvestmentAndLayerValuation)
{
    // 24 pieces of a product whose first active presentation is the box of 12.
    product("I", "CB-I12", 12, 1, 120, 60);
    product("I", "CB-I", 1, 2, 11);
    move(DirectMovement::ENTRADA, "CB-I", "24", "5");
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    {
        auto* s = open<TFINVENTARIO_COSTO>(main, "TFINVENTARIO_COSTO");
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->inversion()->rowCount(), 1);
        EXPECT_EQ(s->inversion()->data(s->inversion()->index(0, 2), Qt::DisplayRole).toString(), "2.00");
        EXPECT_EQ(s->STTOTAL->text(), "240.00");
        EXPECT_EQ(s->STTOTAL_COMPRA->text(), "120.00");
        EXPECT_EQ(s->STGANANCIA->text(), "120.00");
        EXPECT_FALSE(s->BEXPORT->isEnabled());
        main.childWindows().last()->close();
    }

    execCommitted(path, "DELETE FROM MATERIA WHERE MATERIAL='I'");
    product("V", "CB-V", 1, 1, 7);
    move(DirectMovement::ENTRADA, "CB-V", "8", "4");
    move(DirectMovement::ENTRADA, "CB-V", "6", "5");
    move(DirectMovement::SALIDA, "CB-V", "4");
    auto* s = open<TFINVENTARIO_COSTO>(main, "TFINVENTARIO_COSTO");
    s->BPROCESAR->click();
    ASSERT_EQ(s->peps()->rowCount(), 2) << messages.join('|').toStdString();
    int v = s->peps()->value(0, "MATERIA") == "V" ? 0 : 1;
    EXPECT_EQ(s->peps()->data(s->peps()->index(v, 5), Qt::DisplayRole).toString(), "46.00");
    EXPECT_EQ(s->peps()->data(s->peps()->index(v, 6), Qt::DisplayRole).toString(), "70.00");
    ASSERT_TRUE(s->BEXPORT->isEnabled());
    s->BEXPORT->click();
    EXPECT_EQ(messages.last(), "EXPORTACION TERMINADA");
    const QStringList lines = exported("INVENTATIO_");
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.at(0), "INVENTARIO AL ");
    EXPECT_TRUE(lines.contains("V\tPRODUCTO V\t10.0\t4.6\t7.0\t46.0\t70.0\t")) << lines.join('\n').toStdString();
}

TEST_F(StockInquiryScreens, MonthCloseAndMonthlyStockQuery)
{
    product("P", "CB-P", 1, 1, 1);
    dated("P", 2, 20, QDateTime(QDate(2025, 8, 15), QTime(10, 0)));
    dated("P", 2, 5, QDateTime(QDate(2025, 9, 3), QTime(9, 0)));
    dated("P", 22, 8, QDateTime(QDate(2025, 9, 20), QTime(18, 0)));
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* g = open<TGENINVXMES>(main, "TGENINVXMES");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->EDANIO->text(), "2014");
    EXPECT_EQ(g->CBMES->currentIndex(), -1);
    g->EDANIO->setText("2025");
    g->BPROCESAR->click();
    EXPECT_EQ(messages, QStringList{"ERROR EN EL MES VERIFICAR ..."});
    g->CBMES->setCurrentIndex(0);
    g->EDANIO->setText("20x4");
    g->BPROCESAR->click();
    g->EDANIO->setText("2004");
    g->BPROCESAR->click();
    EXPECT_EQ(messages.mid(1), (QStringList{"Error EN AÑO VERIFICAR ", "Error RANGO DE AÑO VERIFICAR "}));
    g->EDANIO->setText("2025");
    g->BTODOS->click();
    EXPECT_EQ(messages.size(), 3);
    EXPECT_EQ(g->STREG->text(), "1/1");
    EXPECT_EQ(readCommitted(path, "SELECT M_01_TOTAL||'|'||M_08_TOTAL||'|'||M_09_TOTAL||'|'||M_12_TOTAL FROM "
                                  "EXISTENCIASXMES WHERE ANIO=2025 AND PRODUCTO='P'")
                  .toString()
                  .remove(QRegularExpression("\\.0+(?=\\||$)")),
              "0|20|17|17");

    auto* q = open<TFCINVXMES>(main, "TFCINVXMES");
    ASSERT_NE(q, nullptr);
    // A year without rows has nothing to export: the screen says so and writes no file.
    q->EDANIO->setText("2019");
    q->CHBEXPORTAR->setChecked(true);
    messages.clear();
    q->BIMPRIMIR->click();
    EXPECT_EQ(messages, QStringList{kNoDataToPrint});
    EXPECT_TRUE(exported("INVENTARIOXMES.TXT").isEmpty());
    q->CHBEXPORTAR->setChecked(false);
    q->EDANIO->setText("2025");
    q->RBAMBOS->setChecked(true);
    q->BBUSCAR->click();
    ASSERT_EQ(q->meses()->rowCount(), 1);
    EXPECT_EQ(q->meses()->value(0, "M_09_SALIDAS").toDouble(), 8);
    q->CHBEXPORTAR->setChecked(true);
    q->BIMPRIMIR->click();
    const QStringList lines = exported("INVENTARIOXMES.TXT");
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(0), "INVENTARIO X MES 2025");
}

TEST_F(StockInquiryScreens, CountCaptureQueryBalanceColoursAndPrintouts)
{
    for (const char* p : {"A", "B", "C", "D"})
        product(p, QString("CB-") + p, 1, 1, 1);
    f_line(3, 1, "A", 0, 10, 3.0, 5);    // entry 30.00
    f_line(3, 2, "B", 1, 6, 2.1, 5);     // exit 12.60
    f_line(3, 3, "C", 0, 0, 9.0, 5);     // no difference
    f_line(4, 1, "A", 0, 3, 5.1, 5);     // entry 15.30
    f_line(6, 1, "D", 0, 2, 1.0, 0);     // never posted
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* s = open<TFCMOV_DIR>(main, "TFCMOV_DIR");
    ASSERT_NE(s, nullptr);
    // Nothing listed yet: "Imprimir" says so and prints nothing.
    s->BitBtn2->click();
    EXPECT_EQ(messages, QStringList{kNoDataToPrint});
    EXPECT_TRUE(handed.report.isEmpty());
    messages.clear();
    EXPECT_EQ(s->CBCLAS->itemText(1), "SIN CLASIFICAR");
    s->EdFOLINI->setText("3");
    s->EdFOLFIN->setText("5");  // 5 has no lines: skipped
    s->BALANCE->click();
    EXPECT_EQ(s->ST_IMPORTEENTRADAS->text(), "45");
    EXPECT_EQ(s->ST_IMPORTESALIDAS->text(), "13");
    EXPECT_EQ(s->ST_IMPORTESALDO->text(), "33");

    s->DTP1->setDate(QDate::currentDate().addDays(-1));
    s->Button1->click();
    ASSERT_EQ(s->captures()->rowCount(), 3) << messages.join('|').toStdString();
    s->DBGrid2->setCurrentIndex(s->captures()->index(2, 0));
    ASSERT_EQ(s->lines()->rowCount(), 1);
    EXPECT_EQ(s->lines()->data(s->lines()->index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 219, 206));
    s->DBGrid2->setCurrentIndex(s->captures()->index(0, 0));
    ASSERT_EQ(s->lines()->rowCount(), 3);
    EXPECT_EQ(s->lines()->data(s->lines()->index(0, 3), Qt::BackgroundRole).value<QColor>(), QColor(228, 243, 236));
    s->CBDIFERIENCIAS->setChecked(true);
    EXPECT_EQ(s->lines()->rowCount(), 2);

    s->BitBtn2->click();
    EXPECT_EQ(handed.report, "TFQRMOV_DIRECTOS");
    EXPECT_EQ(handed.datos.FOL, 3);
    EXPECT_EQ(handed.datos.ALM, "ALM1");
    EXPECT_EQ(handed.datos.NOM_CIA, "ABARROTES DEMO");
    EXPECT_TRUE(handed.datos.B_BOOLEAN);

    // Not counted since transaction 4: B and C have stock and no posted line from 4 on.
    dated("B", 2, 5, QDateTime::currentDateTime());
    dated("C", 2, 0.4, QDateTime::currentDateTime());
    dated("A", 2, 5, QDateTime::currentDateTime());
    dated("D", 22, 0.6, QDateTime::currentDateTime());
    s->EDTRXINI->setText("4");
    s->SpeedButton1->click();
    ASSERT_EQ(outlet.previews, 2) << messages.join('|').toStdString();
    for (const QString part : {"ALMACEN GENERAL", "ALM1", "ALMACENISTA", "TRANSACCION: 4 :", "PRODUCTO B", "PRODUCTO D"})
        EXPECT_TRUE(outlet.text.contains(part)) << part.toStdString() << "\n" << outlet.text.toStdString();
    for (const QString part : {"PRODUCTO A", "PRODUCTO C"})
        EXPECT_FALSE(outlet.text.contains(part)) << part.toStdString();
}

TEST_F(StockInquiryScreens, MovementReport)
{
    product("M", "CB-M", 1, 1, 1);
    const QDate day1(2025, 3, 1);
    dated("M", 2, 10, QDateTime(day1, QTime(8, 0)));
    dated("M", 22, 4, QDateTime(day1.addDays(1), QTime(23, 59)));
    dated("M", 22, 3, QDateTime(day1.addDays(2), QTime(0, 0)));
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    auto* s = open<TFmov_gen>(main, "TFMOV_GEN");
    ASSERT_NE(s, nullptr);
    s->DTPINI->setDate(day1);
    s->DTPFIN->setDate(day1.addDays(1));
    s->BACEPTAR->click();
    ASSERT_EQ(s->movements()->rowCount(), 2) << messages.join('|').toStdString();
    EXPECT_EQ(s->STENTRADAS->text(), "10.00");
    EXPECT_EQ(s->STSALIDAS->text(), "4.00");
    EXPECT_EQ(s->STDIFERENCIA->text(), "6.00");
    EXPECT_EQ(s->STINVINI->text(), "0");
    EXPECT_EQ(s->movements()->data(s->movements()->index(0, 0), Qt::BackgroundRole).value<QColor>(),
              QColor("#F4FDE3"));
    EXPECT_EQ(s->movements()->data(s->movements()->index(1, 0), Qt::BackgroundRole).value<QColor>(),
              QColor("#F2F1E1"));
    // No product chosen yet: no card, previewed or exported, and the screen says what to choose.
    for (const bool exportar : {false, true}) {
        s->CHBEXPORTAR->setChecked(exportar);
        messages.clear();
        s->BIMPRIMIR->click();
        EXPECT_TRUE(handed.report.isEmpty()) << exportar;
        EXPECT_EQ(messages, QStringList{TFmov_gen::kChooseProduct}) << exportar;
    }
    s->CHBEXPORTAR->setChecked(false);
    EXPECT_EQ(outlet.previews, 0);
    // Exit kinds alone: only exits.
    s->CHBTODAS_SAL->setChecked(true);
    s->BACEPTAR->click();
    EXPECT_EQ(s->movements()->rowCount(), 1);
    EXPECT_EQ(s->STENTRADAS->text(), ".00");
    // A title click orders by that field in the database.
    s->CHBTODAS_SAL->setChecked(false);
    s->BACEPTAR->click();
    s->sortBy("CAN_ENT");  // an exit has none, and comes first
    EXPECT_EQ(s->movements()->value(0, "STATUS").toInt(), 22);

    // With product and warehouse, "INV. INI:" is the stock at the start date.
    s->CHBPRODUCTO->setChecked(true);
    s->CHBALMACEN->setChecked(true);
    s->CBALMACEN->setCurrentIndex(s->CBALMACEN->findData("ALM1"));
    s->setProducto("M", "PRODUCTO M");
    s->DTPINI->setDate(day1.addDays(1));
    s->BACEPTAR->click();
    EXPECT_EQ(s->STINVINI->text(), "10");

    // Exports: the movements as text, the kardex as PDF with the end date.
    s->CHBEXPORTAR->setChecked(true);
    s->RBTXT->setChecked(true);
    s->BIMPRIMIR->click();
    const QStringList lines = exported("CARDEX_MOV.TXT");
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).startsWith("CARDEX DE PRODUCTOS ")) << lines.at(0).toStdString();
    s->RBPDF->setChecked(true);
    s->BIMPRIMIR->click();
    EXPECT_EQ(handed.report, "TFQRMOV_ALM3");
    EXPECT_EQ(handed.datos.FEC_FIN, day1.addDays(1));
    EXPECT_EQ(handed.datos.PRODUCTO, "M");
    EXPECT_FALSE(exported("CARDEX DE PRODUCTOS").isEmpty());
    // The preview hands the same chosen end date: the card itself reads that day whole.
    s->CHBEXPORTAR->setChecked(false);
    handed = {};
    s->BIMPRIMIR->click();
    EXPECT_EQ(handed.datos.FEC_FIN, day1.addDays(1));
    EXPECT_EQ(handed.datos.PRODUCTO, "M");
    EXPECT_EQ(handed.datos.ALM, "ALM1");
    EXPECT_EQ(outlet.previews, 1);
    // The card is of the product shown and the warehouse in the combo, also with the list's
    // filters off; with no warehouse in the combo there is none.
    s->CHBPRODUCTO->setChecked(false);
    s->CHBALMACEN->setChecked(false);
    for (const bool exportar : {false, true}) {
        s->CHBEXPORTAR->setChecked(exportar);
        handed = {};
        s->BIMPRIMIR->click();
        EXPECT_EQ(handed.report, "TFQRMOV_ALM3") << exportar;
        EXPECT_EQ(handed.datos.PRODUCTO, "M") << exportar;
        EXPECT_EQ(handed.datos.ALM, "ALM1") << exportar;

        s->CBALMACEN->setCurrentIndex(-1);
        handed = {};
        messages.clear();
        s->BIMPRIMIR->click();
        EXPECT_TRUE(handed.report.isEmpty()) << exportar;
        EXPECT_EQ(messages, QStringList{TFmov_gen::kChooseProduct}) << exportar;
        s->CBALMACEN->setCurrentIndex(s->CBALMACEN->findData("ALM1"));
    }
    EXPECT_EQ(outlet.previews, 2);
    s->CHBEXPORTAR->setChecked(false);
    s->CHBPRODUCTO->setChecked(true);
    s->CHBALMACEN->setChecked(true);

    // A range without movements previews the no-movement sheet with the stock as balance, in a
    // window named for the sheet.
    s->DTPINI->setDate(day1.addDays(5));
    s->DTPFIN->setDate(day1.addDays(6));
    s->BIMPRIMIR->click();
    ASSERT_EQ(outlet.previews, 3) << messages.join('|').toStdString();
    EXPECT_EQ(outlet.title, "CONSULTA MOVIMIENTOS DEL ALMACEN");
    for (const QString part : {"CONSULTA MOVIMIENTOS DEL ALMACEN", "SIN MOVIMIENTOS ENTRE ESTAS FECHAS",
                               "PRODUCTO M", "INV. INICIAL:", "3.00", "ENTRADAS: 0", "SALIDAS: 0", "SALDO: 3.00"})
        EXPECT_TRUE(outlet.text.contains(part)) << part.toStdString() << "\n" << outlet.text.toStdString();
}

TEST_F(StockInquiryScreens, StockInquiry)
{
    product("S", "CB-S", 1, 1, 1);
    move(DirectMovement::ENTRADA, "CB-S", "1234.5", "1");
    TFMAIN main(*dmod);
    main.resize(1024, 768);
    main.show();
    {
        TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
        TMOV_DIRECTOS mov;
        mov.VCIA = 1;
        mov.VALMACEN = mov.VALM_MOV = "ALM2";
        mov.VMAT = "S";
        mov.VFECHA = QDateTime::currentDateTime();
        mov.VSTATUS = 2;
        mov.VCANTIDAD = 100;
        mov.VFAC_CONV = 1;
        mov.VVALE = "0";
        mov.VCAM_OR = mov.VCAM_DEST = "0";
        execSql(conn, "INSERT INTO ALMACEN (CIA, CLAVE, DESCRIPCION, UBICACION) VALUES (1, 'ALM2', 'SUCURSAL', 0)");
        mov.INS_ALMACEN(conn.DB_.get(), conn.DBT_.get());
        TCON_DB::COMMIT(&conn, true);
    }
    auto* s = open<TFinventario>(main, "TFINVENTARIO");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->CBMARCA->itemText(0), "TODAS LAS MARCAS");
    EXPECT_EQ(s->CBCALIFICACION->itemText(0), "TODAS LAS CALIFICACIONES");
    ASSERT_EQ(s->warehouses()->rowCount(), 2);
    const int alm1 = s->warehouses()->value(0, "ALMACEN").trimmed() == "ALM1" ? 0 : 1;

    // "BUSCAR" on "PRODUCTOS" does nothing.
    s->PAGES->setCurrentIndex(1);
    s->DBGALMACENES->setCurrentIndex(s->warehouses()->index(alm1, 0));
    s->BBUSCAR->click();
    EXPECT_EQ(s->products()->rowCount(), 0);
    s->PAGES->setCurrentIndex(0);
    s->BBUSCAR->click();
    ASSERT_EQ(s->products()->rowCount(), 1);
    EXPECT_EQ(s->products()->value(0, "MATERIAL").trimmed(), "S");

    // No warehouse checked: the product in every warehouse and their sum.
    s->setProducto("S", "PRODUCTO S", "CB-S");
    EXPECT_EQ(s->productStock()->rowCount(), 2);
    EXPECT_EQ(s->STTOTAL->text(), "1,334.5");
    s->CLBALMACENES->item(0)->setCheckState(Qt::Checked);  // ALMACEN GENERAL
    s->showProduct();
    EXPECT_EQ(s->productStock()->rowCount(), 1);

    const QString today = QDate::currentDate().toString("dd/MM/yyyy");
    s->CHBEXPORTAR->setChecked(true);
    s->PAGES->setCurrentIndex(1);
    s->BIMPRIMIR->click();
    QStringList lines = exported("INVENTARIOxALMACENES.TXT");
    ASSERT_GE(lines.size(), 3) << messages.join('|').toStdString();
    EXPECT_EQ(lines.at(0), "INVENTARIO AL " + today);
    s->PAGES->setCurrentIndex(0);
    s->BIMPRIMIR->click();
    lines = exported("INVENTARIO.TXT");
    ASSERT_GE(lines.size(), 3) << messages.join('|').toStdString();
    EXPECT_EQ(lines.at(0), "INVENTARIO AL " + today);
    s->CHBEXPORTAR->setChecked(false);
    s->BIMPRIMIR->click();
    EXPECT_EQ(handed.report, "TFQRINVEN");
    EXPECT_EQ(handed.datos.ALM, "ALM1");
    EXPECT_EQ(handed.datos.STATUS, 1);
    s->PAGES->setCurrentIndex(1);
    s->BIMPRIMIR->click();
    EXPECT_EQ(handed.report, "TFQRINVPRODXALM");
    EXPECT_EQ(handed.datos.PRODUCTO, "S");
    EXPECT_EQ(handed.datos.ALMACENES, "\"ALM1\"");
}

}  // namespace
