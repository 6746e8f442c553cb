#include "DemoSession.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/ui/TFADENDA.h"
#include "core/base/TCON_DB.h"
#include "einvoice_admin/ui/TFAC_ELEC_ADM_CANCELAR.h"
#include "einvoice_admin/ui/TFAC_ELEC_ADM_TIMBRAR.h"
#include "einvoice_admin/ui/TFCARTAPORTE_ADM.h"
#include "einvoice_admin/ui/TFCOMERCIO_EXT.h"
#include "einvoice_admin/ui/TFCOMPLEMENTOS.h"
#include "einvoice_admin/ui/TFREL_CFDI.h"
#include "sales/ui/TFVENTADIRECTA.h"
#include "support/CartaPorteFixture.h"
#include "support/CfdiChecker.h"
#include <QDir>
#include <QMdiSubWindow>
#include <QTest>

namespace {

template <class T>
T* openedWindow(TFMAIN& main, const QString& menuItem, QMdiSubWindow** window)
{
    main.LLAMAR_FORM(menuItem);
    for (QMdiSubWindow* w : main.childWindows())
        if (auto* s = qobject_cast<T*>(w->widget())) {
            *window = w;
            return s;
        }
    return nullptr;
}

}  // namespace

// The Carta Porte editor opens from its menu item and fits the main window's area.
TEST(DemoComplements, TheCartaPorteEditorOpensFromItsMenuItem)
{
    DemoSession demo;
    QMdiSubWindow* window = nullptr;
    auto* editor = openedWindow<TFCARTAPORTE_ADM>(*demo.main, "TFCARTAPORTE_ADM", &window);
    ASSERT_NE(editor, nullptr) << demo.messages.join('|').toStdString();
    EXPECT_EQ(editor->windowTitle(), "CARTA PORTE ADMINISTRACIÓN");
    EXPECT_EQ(unreachableControls(window), QStringList()) << unreachableControls(window).join('|').toStdString();
}

// The CFDI cancellation screen opens from "CANCELAR CFDI" and fits the main window's area.
TEST(DemoComplements, TheCancellationScreenOpensFromItsMenuItem)
{
    DemoSession demo;
    QMdiSubWindow* window = nullptr;
    auto* screen = openedWindow<TFAC_ELEC_ADM_CANCELAR>(*demo.main, "TFAC_ELEC_ADM_CANCELAR", &window);
    ASSERT_NE(screen, nullptr) << demo.messages.join('|').toStdString();
    EXPECT_EQ(screen->windowTitle(), "FAC_ELEC_ADM_CANCELAR");
    EXPECT_EQ(unreachableControls(window), QStringList()) << unreachableControls(window).join('|').toStdString();

}

// The CFDI document screens open from their menu items and fit the main window's area.
TEST(DemoComplements, TheCfdiDocumentScreensOpenFromTheirMenuItems)
{
    DemoSession demo;
    for (const char* item : {"TFNOTA_CREDITO_CFDI", "TFNOTA_CARGO_CFDI", "TFPAGOS_CFDI_2", "TFANTICIPOS_CFDI",
                             "TFTRASLADOS", "TFFacSinTimbres", "TFRECEP_PAGO_CFDI"}) {
        SCOPED_TRACE(item);
        const int before = int(demo.main->childWindows().size());
        demo.main->LLAMAR_FORM(item);
        ASSERT_EQ(int(demo.main->childWindows().size()), before + 1) << demo.messages.join('|').toStdString();
        QMdiSubWindow* window = demo.main->childWindows().last();
        EXPECT_EQ(window->widget()->metaObject()->className(), QString(item));
        // The line grids of the sale screen are hidden until a document starts.
        for (const QString& control : unreachableControls(window))
            EXPECT_TRUE(control.startsWith("QHeaderView:") || control.startsWith("QTableCornerButton:")) << control.toStdString();
        window->close();
    }
}

// The sale's "COMERCIO EXTERIOR" edits the exit folio's own complement: a Carta Porte row of
// the same folio stays as it was.
TEST(DemoComplements, TheSaleOpensItsComercioExterior)
{
    DemoSession demo;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(demo.dir.path());
    QMdiSubWindow* window = nullptr;
    auto* sale = openedWindow<TFVENTADIRECTA>(*demo.main, "TFVENTADIRECTA", &window);
    ASSERT_NE(sale, nullptr);
    QTest::keyClick(sale->EDFOLSAL, Qt::Key_F6);
    const int folio = sale->get_folio_salida();
    ASSERT_GT(folio, 0);
    TCARTAPORTEBEAN cartaPorte;
    {
        auto conn = demo.dmod->newConnection();
        TCartaPorteService::find_OR_Create_CartaProteDTO(folio, *conn, 1, cartaPorte);
    }
    ASSERT_TRUE(cfdichecker::passes(storedCartaPorte().toUtf8()));
    execCommitted(demo.database(), "UPDATE FAC_ELEC_CARTAPORTE SET XML=:X WHERE TRX_CP=:T",
                  {{"X", storedCartaPorte()}, {"T", cartaPorte.TRX_CP}});

    QString version;
    int trx = 0;
    QSize size;
    QTimer::singleShot(0, [&] {
        auto* editor = qobject_cast<TFCOMERCIO_EXT*>(QApplication::activeModalWidget());
        if (!editor)
            return;
        version = editor->findChild<QLineEdit*>("ED_Version")->text();
        trx = editor->GET_IDTRX();
        size = editor->size();
        editor->close();
    });
    sale->Button1->click();
    QDir::setCurrent(previous);
    EXPECT_EQ(version, "1.1") << demo.messages.join('|').toStdString();
    EXPECT_GT(trx, cartaPorte.TRX_CP);
    EXPECT_LE(size.width(), 1024);
    EXPECT_LE(size.height(), 768);
    const QVariantMap folioParam{{"F", folio}};
    EXPECT_EQ(demo.number("SELECT COUNT(*) FROM FAC_ELEC_CARTAPORTE WHERE FOLIO_SALIDA=:F AND TYPE_COMPLEMENTO=2",
                          folioParam),
              1);
    EXPECT_EQ(readCommitted(demo.database(), "SELECT XML FROM FAC_ELEC_CARTAPORTE WHERE TRX_CP=:T",
                            {{"T", cartaPorte.TRX_CP}})
                  .toString(),
              storedCartaPorte());
}

// The sale's "<<MOSTRAR RELACION DE DOCUMENTOS>>" and "Complementos" open the related-CFDI editor
// on the sale's exit folio, with its relation type fixed, and the INE editor once a sale is started.
TEST(DemoComplements, TheSaleOpensItsRelatedCfdiAndComplementEditors)
{
    DemoSession demo;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(demo.dir.path());
    QMdiSubWindow* window = nullptr;
    auto* sale = openedWindow<TFVENTADIRECTA>(*demo.main, "TFVENTADIRECTA", &window);
    ASSERT_NE(sale, nullptr);
    sale->Label5->click();
    EXPECT_EQ(demo.messages, QStringList{"INICIA LA VENTA PARA PODER HACER UN COMPLEMENTO"});
    QTest::keyClick(sale->EDFOLSAL, Qt::Key_F6);
    const int folio = sale->get_folio_salida();
    sale->EDRELCFDI->setText("04");

    int folSal = 0;
    bool typeFixed = false;
    QString type;
    QSize relSize, complementSize;
    onNextModal<TFREL_CFDI>([&](TFREL_CFDI* editor) {
        folSal = editor->GET_FOL_SAL();
        typeFixed = !editor->EDRELCFDI_->isEnabled();
        type = editor->EDRELCFDI_->text();
        relSize = editor->frameGeometry().size();
    });
    sale->StaticText13->click();
    onNextModal<TFCOMPLEMENTOS>([&](TFCOMPLEMENTOS* editor) {
        complementSize = editor->frameGeometry().size();
        editor->Button2->click();
    });
    sale->Label5->click();
    QDir::setCurrent(previous);

    EXPECT_EQ(demo.messages, QStringList{"INICIA LA VENTA PARA PODER HACER UN COMPLEMENTO"});
    EXPECT_EQ(folSal, folio);
    EXPECT_TRUE(typeFixed);
    EXPECT_EQ(type, "04");
    ASSERT_TRUE(demo.dmod->COMPLEMENTOS.value("COMP_INE"));
    EXPECT_EQ(demo.dmod->COMPLEMENTOS.value("COMP_INE")->FOLIO_SAL, folio);
    for (const QSize& size : {relSize, complementSize}) {
        EXPECT_GT(size.width(), 0);
        EXPECT_LE(size.width(), 1024);
        EXPECT_LE(size.height(), 768);
    }
}

// The menu item "ADENDAS" opens the addenda screen without a document; it fits the window's area.
TEST(DemoComplements, TheAddendaScreenOpensFromItsMenuItem)
{
    DemoSession demo;
    QMdiSubWindow* window = nullptr;
    auto* addenda = openedWindow<TFADENDA>(*demo.main, "TFADENDA", &window);
    ASSERT_NE(addenda, nullptr) << demo.messages.join('|').toStdString();
    EXPECT_EQ(unreachableControls(window), QStringList()) << unreachableControls(window).join('|').toStdString();
}

// The stamping administration opens from its menu item and from its tool button, and fits.
TEST(DemoComplements, TheStampingAdministrationOpensFromItsMenuItemAndToolButton)
{
    for (const QString name : {"TFAC_ELEC_ADM_TIMBRAR", "BTFAC_ELEC_ADM_TIMBRAR"}) {
        DemoSession demo;
        QMdiSubWindow* window = nullptr;
        auto* screen = openedWindow<TFAC_ELEC_ADM_TIMBRAR>(*demo.main, name, &window);
        ASSERT_NE(screen, nullptr) << name.toStdString() << demo.messages.join('|').toStdString();
        EXPECT_EQ(screen->windowTitle(), "FAC_ELEC_ADM_TIMBRAR");
        EXPECT_EQ(unreachableControls(window), QStringList()) << unreachableControls(window).join('|').toStdString();
        EXPECT_FALSE(screen->GEN_CFDI->isEnabled());
    }
}
