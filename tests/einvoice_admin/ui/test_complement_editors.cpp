/*
 * Drives the Carta Porte and Comercio Exterior editors through their own widgets and checks that
 * the fields on screen, the in-memory DTO and the XML committed in FAC_ELEC_CARTAPORTE agree. The
 * fixture gives each test a fresh database copy; a test opens an editor on an exit folio, fills
 * edits by name, clicks or presses Enter, and reads the row back outside the editor's connection.
 * Messages from the screens collect in one shared list, so a test clears it before an action whose
 * exact messages it compares. The scenarios cover validation, recomputed totals, catalog lookups,
 * deletion, reloading and the final form for stamping.
 */
#include "cfdi/rules/TCartaPorteService.h"
#include "cfdi/rules/TUTILERIAS_CFDI_4_0.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TCategoryPanel.h"
#include "core/ui/TFPARAM_SAT.h"
#include "einvoice_admin/ui/TFCARTAPORTE_ADM.h"
#include "einvoice_admin/ui/TFCOMERCIO_EXT.h"
#include "platform/ui/UiMessages.h"
#include "platform/xml/TXMLDocument.h"
#include "support/CartaPorteFixture.h"
#include "support/CfdiChecker.h"
#include "support/TestDb.h"
#include "support/TestSql.h"
#include "support/TestUi.h"
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QTableView>
#include <QDateEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// A company database and its SAT catalogs, the run's data module on them, and a working folder
// of its own for the complements' trace file.
class ComplementEditors : public ::testing::Test {
protected:
    // The database name, credentials, login and DB_SAT are all set before newConnection() is
    // called, so the connection belongs to this test's copy and not to another database.
    void SetUp() override
    {
        path = TestDb::freshCopy("complement_editors");
        dmod = std::make_unique<TDMod>(TestDb::runDir());
        dmod->DBZUVA.databaseName = path;
        dmod->DBZUVA.params = {TestDb::USER_LINE, TestDb::PASSWORD_LINE};
        dmod->LOGIN = "ADMIN";
        dmod->PARAMS.insert("DB_SAT", TestDb::satCopy("complement_editors"));
        conn = dmod->newConnection();
        previous = QDir::currentPath();
        // Files written under relative names now land in the temporary folder; the former
        // directory is kept because the current directory is process-wide and outlives the test.
        QDir::setCurrent(work.path());
    }
    void TearDown() override
    {
        // The process must leave the temporary folder before the member that owns it is destroyed,
        // or later tests would start in a directory that no longer exists.
        QDir::setCurrent(previous);
        // A test may have installed a handler that captures the fixture, and that handler must not
        // outlive it.
        ui::setMessageHandler(nullptr);
    }

    // Reads by complement id through the database path instead of conn, so a test sees what was
    // really committed and not what the editor's own transaction holds.
    QString stored(int trx) const
    {
        return readCommitted(path, "SELECT XML FROM FAC_ELEC_CARTAPORTE WHERE TRX_CP=:T", {{"T", trx}}).toString();
    }
    // Counts the rows of one complement type for an exit folio; these tests use type 1 for Carta
    // Porte and 2 for Comercio Exterior, which can share a folio.
    int rows(int folioSalida, int type) const
    {
        return readCommitted(path,
                             "SELECT COUNT(*) FROM FAC_ELEC_CARTAPORTE WHERE FOLIO_SALIDA=:F AND TYPE_COMPLEMENTO=:T",
                             {{"F", folioSalida}, {"T", type}})
            .toInt();
    }
    // Finds an edit by its form name. An ASSERT cannot be used in a function that returns a value,
    // so an unknown name is reported here first and the null pointer is still returned to the
    // caller.
    static QLineEdit* field(QWidget& screen, const QString& name)
    {
        QLineEdit* found = TNameBoundEdits(screen).edit(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // Fills the edits in list order. setText() does not emit editingFinished or returnPressed, so
    // lookups tied to those signals have to be triggered separately.
    static void set(QWidget& screen, const QList<std::pair<QString, QString>>& values)
    {
        for (const auto& [name, value] : values)
            field(screen, name)->setText(value);
    }
    // Sends the key press and release straight to this edit, which is how the tests start the
    // lookups that react to Enter.
    static void enter(QLineEdit* edit) { QTest::keyClick(edit, Qt::Key_Return); }

    // A Carta Porte editor opened on exit folio 700, as its openers open it.
    TFCARTAPORTE_ADM* cartaPorte(int td = 0)
    {
        // The caller owns the screen and must delete it or close it. The document data (type,
        // folio 502, series A) is handed over before INI_CARTAPORTE opens the complement; td stays
        // 0 unless a test needs a real document type.
        auto* screen = new TFCARTAPORTE_ADM;
        screen->SET_DATA_CFDI(td, 502, 700, "A");
        screen->INI_CARTAPORTE(700, *conn);
        return screen;
    }
    // A destination (or origin) location filled and saved.
    void location(TFCARTAPORTE_ADM& cp, bool origen, const QString& rfc, const QString& distancia)
    {
        // The new location is already counted when the ID is built, so a destination added second
        // becomes DE000002, the ID fillGood() refers to. The kind is clicked before the ID is
        // typed because it switches the ID mask between DE000000 and OR000000.
        cp.SB_ADD_RUTA->click();
        if (origen)
            cp.RBORIGEN->click();
        set(cp, {{"ED_IDUbicacion", origen ? "OR000001" : "DE00000" + QString::number(cp.LVUBICACIONES->count())},
                 {"ED_RFCRemitenteDestinatario", rfc},
                 {"ED_Municipio", "039"},
                 {"ED_Estado", "NLE"},
                 {"ED_CodigoPostal", "64000"},
                 {"ED_DistanciaRecorrida", distancia}});
        cp.SBSaveUbicacion->click();
    }
    // The good's mandatory fields and its selected quantity's.
    static void fillGood(TFCARTAPORTE_ADM& cp, const QString& peso)
    {
        set(cp, {{"ED_PesoBrutoTotal", "1"},
                 {"ED_UnidadPeso", "KGM"},
                 {"Ed_NumTotalMercancias", "1"},
                 {"ED_BienesTransp", "50131700"},
                 {"ED_Descripcion", "LECHE"},
                 {"ED_Cantidad", "5"},
                 {"ED_ClaveUnidad", "H87"},
                 {"ED_PesoEnKg", peso},
                 {"Ed_CT_Cantidad", "5"},
                 {"ED_IDOrigen", "OR000001"},
                 {"ED_IDDestino", "DE000002"}});
    }

    QString path;
    std::unique_ptr<TDMod> dmod;
    // Declared after dmod so that it is destroyed before the data module that created it.
    std::unique_ptr<TCON_DB> conn;
    QTemporaryDir work;
    QString previous;
    QStringList messages;
    // Holds a reference to messages, so it must be declared after the list and is destroyed before
    // it.
    CapturedUi captured{messages};
};

}  // namespace

// Follows locations from the first click to the stored XML: defaults, a refused save, a good one,
// the distance total and selection.
TEST_F(ComplementEditors, CartaPorteLocations)
{
    TFCARTAPORTE_ADM* cp = cartaPorte();
    EXPECT_TRUE(messages.contains("CARTA PORTE SIN REGISTRO ..."));
    // Opening alone already inserts the row, so the complement has an id before the first save.
    EXPECT_EQ(rows(700, 1), 1);
    const int trx = cp->GET_IDTRX();
    EXPECT_GT(trx, 0);

    cp->SB_ADD_RUTA->click();
    // A new location starts as a destination in MEX, and its ID mask follows that kind.
    ASSERT_EQ(cp->LVUBICACIONES->count(), 1);
    EXPECT_EQ(cp->LVUBICACIONES->item(0)->text(), "1");
    EXPECT_TRUE(cp->RBDESTINO->isChecked());
    EXPECT_EQ(field(*cp, "ED_Pais")->text(), "MEX");
    EXPECT_EQ(cp->idMask(), "DE000000;1;_");

    // An empty RFC stops the save with the focus on it; nothing is written.
    set(*cp, {{"ED_IDUbicacion", "DE000001"},
              {"ED_Municipio", "039"},
              {"ED_Estado", "NLE"},
              {"ED_CodigoPostal", "64000"},
              {"ED_DistanciaRecorrida", "12.5"}});
    const QString before = stored(trx);
    messages.clear();
    cp->SBSaveUbicacion->click();
    EXPECT_EQ(messages, QStringList{"VALIDACION:Error NO PUEDE ESTAR VACIO EL DATO RFCRemitenteDestinatario"});
    // focusWidget() gives the child that last asked for focus even when the window is not active,
    // so the check works without showing the screen.
    EXPECT_EQ(cp->focusWidget(), field(*cp, "ED_RFCRemitenteDestinatario"));
    EXPECT_EQ(stored(trx), before);
    // The add click had already created the location node; an empty head shows that the refused
    // save copied none of the typed fields into it.
    EXPECT_TRUE(cp->dto()->CP_UBICACIONES[0].UBICACION_HEAD.isEmpty());

    field(*cp, "ED_RFCRemitenteDestinatario")->setText("URE180429TM6");
    // Date and time are edited apart but stored as one value: 2024-05-10 and 08:30 become
    // 2024-05-10T08:30:00.
    cp->DT_FECHA->setDate(QDate(2024, 5, 10));
    cp->Dt_hora->setTime(QTime(8, 30));
    cp->SBSaveUbicacion->click();
    EXPECT_TRUE(messages.contains("DATOS GUARDADOS ..."));
    // The reference is used only up to the next added location, since growing the list can move
    // its elements.
    const TCP_ATRIBUTOS& head = cp->dto()->CP_UBICACIONES[0].UBICACION_HEAD;
    EXPECT_EQ(head.value("FechaHoraSalidaLlegada"), "2024-05-10T08:30:00");
    EXPECT_EQ(head.value("TipoUbicacion"), "Destino");
    EXPECT_EQ(head.value("IDUbicacion"), "DE000001");
    const QString xml = stored(trx);
    for (const char* part : {"RFCRemitenteDestinatario=\"URE180429TM6\"", "FechaHoraSalidaLlegada=\"2024-05-10T08:30:00\"",
                             "Municipio=\"039\"", "Estado=\"NLE\"", "CodigoPostal=\"64000\""})
        EXPECT_TRUE(xml.contains(part)) << part << " in " << xml.toStdString();

    // An origin is stored as one whatever its ID says; only destinations add to the distance.
    location(*cp, true, "EKU9003173C9", "7");
    EXPECT_EQ(cp->dto()->CP_UBICACIONES[1].UBICACION_HEAD.value("TipoUbicacion"), "Origen");
    location(*cp, false, "URE180429TM6", "30");
    // The total is 12.5 + 30 = 42.5; the origin's 7 is left out, otherwise it would be 49.5.
    EXPECT_EQ(field(*cp, "ED_TotalDistRec")->text(), "42.5");
    EXPECT_TRUE(stored(trx).contains("TotalDistRec=\"42.5\""));

    // Selecting a location shows it with its kind.
    cp->LVUBICACIONES->setCurrentRow(1);
    // Row 1 is the origin because the list keeps the order of adding: destination, origin,
    // destination.
    EXPECT_TRUE(cp->RBORIGEN->isChecked());
    EXPECT_EQ(cp->idMask(), "OR000000;1;_");
    EXPECT_EQ(field(*cp, "ED_RFCRemitenteDestinatario")->text(), "EKU9003173C9");
    delete cp;
}

// A load that finds nothing must leave the editor on its current complement, with its id and
// locations intact.
TEST_F(ComplementEditors, CartaPorteLoadsOnlyStoredRows)
{
    TFCARTAPORTE_ADM* cp = cartaPorte();
    const int trx = cp->GET_IDTRX();
    location(*cp, false, "URE180429TM6", "12");
    messages.clear();
    cp->EDIDCP->setText("99999");
    cp->SBLOADCP->click();
    EXPECT_EQ(messages, QStringList{"Error: NO EXISTE EL COMPLEMENTO 99999"});
    EXPECT_EQ(cp->GET_IDTRX(), trx);
    // The id box is put back to the open complement, so it does not keep showing the id that was
    // not found.
    EXPECT_EQ(cp->EDIDCP->text(), QString::number(trx));
    EXPECT_EQ(cp->LVUBICACIONES->count(), 1);
    cp->SBSaveData->click();
    // The count has no filter, so a row created under 99999 or any other key by the save after the
    // failed load would show up here.
    EXPECT_EQ(readCommitted(path, "SELECT COUNT(*) FROM FAC_ELEC_CARTAPORTE").toInt(), 1);
    delete cp;
}

TEST_F(ComplementEditors, CartaPorteGoods)
{
    TFCARTAPORTE_ADM* cp = cartaPorte();
    const int trx = cp->GET_IDTRX();
    cp->SB_ADD_NODO_MERCANCIA->click();
    cp->SB_ADD_NODO_MERCANCIA->click();
    ASSERT_EQ(cp->LVMercancia->count(), 2);
    // Goods are captioned from 1, while the quantities below are captioned from 0.
    EXPECT_EQ(cp->LVMercancia->item(1)->text(), "2");
    for (const TMERCANCIA& m : cp->dto()->CP_MERCANCIA->MERCANCIAS)
        EXPECT_EQ(m.MERCANCIA_HEAD.value("MaterialPeligroso"), "No");
    EXPECT_EQ(field(*cp, "ED_MaterialPeligroso")->text(), "No");

    cp->LVMercancia->setCurrentRow(0);
    // Each click adds a quantity to the selected good, which is why the first good is selected
    // beforehand.
    cp->SpeedButton2->click();
    cp->SpeedButton2->click();
    ASSERT_EQ(cp->LVCANTIDADTRANS->count(), 2);
    EXPECT_EQ(cp->LVCANTIDADTRANS->item(0)->text(), "0");
    EXPECT_EQ(cp->LVCANTIDADTRANS->item(1)->text(), "1");

    // The selected quantity is read from its own Cantidad field; a folded road transport is not read.
    cp->CategoryPanelAutotrasnporte->setExpanded(false);
    // The second quantity is selected so that the save must write index 1 and leave index 0 empty.
    cp->LVCANTIDADTRANS->setCurrentRow(1);
    fillGood(*cp, "4.5");
    cp->SpeedButton1->click();
    const TMERCANCIA* first = &cp->dto()->CP_MERCANCIA->MERCANCIAS[0];
    EXPECT_EQ(first->CANTIDAD_TRANSPORTA_LISTA[1],
              (TCP_ATRIBUTOS{{"Cantidad", "5"}, {"IDOrigen", "OR000001"}, {"IDDestino", "DE000002"}}));
    EXPECT_TRUE(first->CANTIDAD_TRANSPORTA_LISTA[0].isEmpty());
    EXPECT_EQ(first->MERCANCIA_HEAD.value("PesoEnKg"), "4.5");
    // fillGood() typed 1 in both totals and the save replaced them: the weight is 4.5 because only
    // the first good has one, and the count is 2 because the unfilled second good counts too.
    EXPECT_EQ(field(*cp, "ED_PesoBrutoTotal")->text(), "4.5");
    EXPECT_EQ(field(*cp, "Ed_NumTotalMercancias")->text(), "2") << messages.join('|').toStdString();
    EXPECT_TRUE(stored(trx).contains("Descripcion=\"LECHE\""));

    // With the detail page active the detail is read, not the quantity.
    cp->PC_MERCANCIA->setCurrentIndex(1);
    set(*cp, {{"ED_UnidadPesoMerc", "KGM"}, {"Ed_PesoBruto", "5"}, {"ED_PesoNeto", "4"}, {"ED_PesoTara", "1"},
              {"Ed_CT_Cantidad", "9"}});
    // The detail is consistent, 5 gross being 4 net plus 1 tare. The quantity was retyped as 9 on
    // the inactive page, so the stored 5 must survive.
    cp->SpeedButton1->click();
    // The pointer is taken again after the save because the list may have been rebuilt meanwhile.
    first = &cp->dto()->CP_MERCANCIA->MERCANCIAS[0];
    EXPECT_EQ(first->DETALLE_MERCANCIA.value("PesoNeto"), "4");
    EXPECT_EQ(first->CANTIDAD_TRANSPORTA_LISTA[1].value("Cantidad"), "5");

    // Collapsed, the goods panel is not read, but the totals are recomputed.
    cp->LVMercancia->setCurrentRow(1);
    // The typed 99s and the description must both be ignored: the second good gets no Descripcion,
    // and the totals come from the goods again as 4.5 and 2.
    cp->CategoryPanelMercancia->setExpanded(false);
    set(*cp, {{"ED_Descripcion", "OTRA"}, {"ED_PesoBrutoTotal", "99"}, {"Ed_NumTotalMercancias", "99"}});
    messages.clear();
    cp->SpeedButton1->click();
    EXPECT_TRUE(messages.contains("DATOS GUARDADOS ...")) << messages.join('|').toStdString();
    EXPECT_FALSE(cp->dto()->CP_MERCANCIA->MERCANCIAS[1].MERCANCIA_HEAD.contains("Descripcion"));
    EXPECT_EQ(cp->dto()->CP_MERCANCIA->CP_MERCANCIA_HEAD.value("PesoBrutoTotal"), "4.5");
    EXPECT_EQ(cp->dto()->CP_MERCANCIA->CP_MERCANCIA_HEAD.value("NumTotalMercancias"), "2");
    delete cp;
}

// Checks that deleting the last good empties both the list and the screen, then that goods can be
// taken from the lines of a transfer document.
TEST_F(ComplementEditors, CartaPorteGoodsDeletedAndFromTheTransfer)
{
    TFCARTAPORTE_ADM* cp = cartaPorte();
    cp->SB_ADD_NODO_MERCANCIA->click();
    field(*cp, "ED_Descripcion")->setText("LECHE");
    cp->SB_DEL_NODO_MERCANCIA->click();
    EXPECT_EQ(cp->LVMercancia->count(), 0);
    EXPECT_TRUE(cp->dto()->CP_MERCANCIA->MERCANCIAS.isEmpty());
    EXPECT_EQ(field(*cp, "ED_Descripcion")->text(), "");
    // Even the default "No" is cleared, since it belongs to a good and none is left.
    EXPECT_EQ(field(*cp, "ED_MaterialPeligroso")->text(), "");

    messages.clear();
    cp->SBADDFROMTRASLADO->click();
    // The editor was opened with document type 0, which the import refuses with this message.
    EXPECT_EQ(messages, QStringList{"NO EXISTE EL TIPO DE DOCUMENTO"});
    delete cp;

    // The lines store the company's own unit number, so this row is needed to link unit 1 to the
    // SAT key H87.
    execCommitted(path, "INSERT INTO UNIDAD (CVE_UNIDAD, DESCRIPCION, ID_UNIDAD_SAT) VALUES (1, 'PIEZA', 'H87')");
    // The lines use type 6, series A and folio 502, the same key that cartaPorte(6) passes to
    // SET_DATA_CFDI; with another key the import would not match them.
    for (int ctrl : {1, 2})
        execCommitted(path,
                      "INSERT INTO FAC_DET (CIA, TIPO_DOC, SERIE, FOLIO, CTRL, PRODUCTO, CB, CANTIDAD, NOMBRE, "
                      "CVE_UNIDAD, FACTOR_CONV) VALUES (1, 6, 'A', 502, :C, 'P', :CB, 2, 'PRODUCTO', 1, 1)",
                      {{"C", ctrl}, {"CB", QString::number(ctrl)}});
    cp = cartaPorte(6);
    cp->SBADDFROMTRASLADO->click();
    EXPECT_EQ(cp->LVMercancia->count(), 2);
    // The import leaves the first good selected, which is why its description is already on
    // screen.
    EXPECT_EQ(cp->LVMercancia->currentRow(), 0);
    EXPECT_EQ(field(*cp, "ED_Descripcion")->text(), "PRODUCTO");
    delete cp;
}

// Covers the descriptions shown beside catalog keys and the picker opened with Enter.
TEST_F(ComplementEditors, CartaPorteLookups)
{
    TFCARTAPORTE_ADM* cp = cartaPorte();
    cp->SB_ADD_RUTA->click();
    set(*cp, {{"ED_CodigoPostal", "99999"}, {"ED_Colonia", "0001"}});
    // Emitted by hand because setText() does not do it. The colony is looked up together with the
    // postal code: 0001 is unknown under 99999 but is Obispado under 64060.
    emit field(*cp, "ED_Colonia")->editingFinished();
    QLineEdit* desc = field(*cp, "ED_DESC_Colonia");
    EXPECT_EQ(desc->text(), "VALOR NO ENCONTRADO");
    EXPECT_TRUE(desc->styleSheet().contains("red"));
    field(*cp, "ED_CodigoPostal")->setText("64060");
    emit field(*cp, "ED_Colonia")->editingFinished();
    EXPECT_EQ(desc->text(), "Obispado");
    EXPECT_TRUE(desc->styleSheet().contains("navy"));

    // The municipality picker lists the state's municipalities only.
    field(*cp, "ED_Estado")->setText("CMX");
    QStringList listed;
    // Must be registered before Enter is pressed, because the picker is modal and enter() returns
    // only once it is closed; by then listed has been filled through the reference.
    onNextModal<TFPARAM_SAT>([&listed](TFPARAM_SAT* picker) {
        picker->RGIPOBUSQ->button(TFPARAM_SAT::Todo)->click();
        // The widest search is asked for, so that only the state chosen in the editor can narrow
        // the list.
        picker->EDCAD->setText("%");
        picker->find_Data();
        for (int r = 0; r < picker->DBG->model()->rowCount(); ++r)
            listed << picker->DBG->model()->index(r, 0).data().toString();
    });
    enter(field(*cp, "ED_Municipio"));
    EXPECT_EQ(listed, (QStringList{"014", "015"})) << listed.join(',').toStdString();
    delete cp;
}

TEST_F(ComplementEditors, CartaPorteCompanyDataNeedsItsRfc)
{
    TFCARTAPORTE_ADM* cp = cartaPorte();
    cp->SB_ADD_RUTA->click();
    // Without the company's RFC the button must stop with this one error.
    dmod->PARAMS.remove("RFC_CIA");
    messages.clear();
    cp->sbhome->click();
    EXPECT_EQ(messages, QStringList{"Error al obetener RFC emisor"});
    // The parameters change while the editor is open and the next click uses them, so they are
    // read at the click and not when the screen opens.
    dmod->PARAMS.insert("RFC_CIA", "EKU9003173C9");
    dmod->PARAMS.insert("IDESTADO", "NLE");
    dmod->PARAMS.insert("IDMUNICIPIO", "039");
    cp->sbhome->click();
    EXPECT_EQ(field(*cp, "ED_RFCRemitenteDestinatario")->text(), "EKU9003173C9");
    EXPECT_EQ(field(*cp, "ED_DESC_Municipio")->text(), "Monterrey");
    EXPECT_EQ(field(*cp, "ED_DESC_Estado")->text(), QString::fromUtf8("Nuevo León"));
    delete cp;
}

// Takes a full complement through saving, a cancelled deletion, editing one of two figures,
// reopening and preparing for stamping.
TEST_F(ComplementEditors, CartaPorteTransportAndFigures)
{
    TFCARTAPORTE_ADM* cp = cartaPorte();
    const int trx = cp->GET_IDTRX();
    // The origin goes first and the destination second, giving OR000001 and DE000002, the IDs
    // fillGood() puts in the quantity.
    location(*cp, true, "EKU9003173C9", "7");
    location(*cp, false, "URE180429TM6", "12");
    cp->SB_ADD_NODO_MERCANCIA->click();
    // A quantity has to exist and be selected before fillGood() types its fields.
    cp->SpeedButton2->click();
    fillGood(*cp, "5");
    set(*cp, {{"ED_PermSCT", "TPAF01"},
              {"ED_NumPermisoSCT", "P-1"},
              {"ED_ConfigVehicular", "C2"},
              {"ED_PlacaVM", "ABC123"},
              {"ED_AnioModeloVM", "2020"},
              {"ED_PesoBrutoVehicular", "3"},
              {"ED_AseguraRespCivil", "SEGUROS"},
              {"ED_PolizaRespCivil", "POL-9"}});
    cp->SpeedButton1->click();
    // An ASSERT because the cancelled deletion below proves nothing unless the road transport was
    // stored first.
    ASSERT_TRUE(stored(trx).contains("PermSCT=\"TPAF01\"")) << stored(trx).toStdString();

    // The Enter in a quantity's origin shows that location's address.
    field(*cp, "ED_DOMICILIO_IDOrigen")->clear();
    // The address was cleared just before, so whatever appears can only come from this Enter.
    enter(field(*cp, "ED_IDOrigen"));
    EXPECT_TRUE(field(*cp, "ED_DOMICILIO_IDOrigen")->text().contains("CP:64000"))
        << field(*cp, "ED_DOMICILIO_IDOrigen")->text().toStdString();

    // Cancel keeps the road transport and the complement is saved all the same.
    ui::setMessageHandler([this](ui::Kind kind, const QString& text) {
        // This handler replaces the capturing one, so it has to go on recording the messages
        // itself.
        messages << text;
        // Answers no to questions only; other kinds of message still get true.
        return kind != ui::Kind::Question;
    });
    messages.clear();
    cp->BBDELAUTOTRANSPORTE->click();
    EXPECT_EQ(messages, (QStringList{"¿ESTAS SEGURO DE ELIMINAR LA INFORMACION DEL NODO AUTOTRANSPORTE?",
                                     "DATOS GUARDADOS ..."}));
    EXPECT_TRUE(stored(trx).contains("PermSCT=\"TPAF01\""));

    // A complement with two figures: the first is edited, the second kept.
    TCARTA_PORTE twoFigures = *cp->dto();
    // The DTO was copied, so the editor's own data stays as it was until the complement is written
    // through the service and loaded again by its id.
    twoFigures.CP_TIPOFIGURA.resize(2);
    twoFigures.CP_TIPOFIGURA[0].TIPO_FIGURA_HEAD = {
        {"TipoFigura", "01"}, {"RFCFigura", "VAAM130719H60"}, {"NumLicencia", "LIC-0001"}};
    twoFigures.CP_TIPOFIGURA[1].TIPO_FIGURA_HEAD = {
        {"TipoFigura", "01"}, {"RFCFigura", "EKU9003173C9"}, {"NumLicencia", "LIC-0002"}, {"NombreFigura", "LUIS"}};
    TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(trx, twoFigures, *conn);
    cp->EDIDCP->setText(QString::number(trx));
    cp->SBLOADCP->click();
    EXPECT_EQ(field(*cp, "ED_NumLicencia")->text(), "LIC-0001");
    // The first figure had no name before, so MARIO in the XML comes from this edit, while
    // LIC-0002 shows that the second figure was not dropped by the save.
    field(*cp, "ED_NombreFigura")->setText("MARIO");
    cp->SBSAVETRANSPORTE->click();
    const QString xml = stored(trx);
    EXPECT_TRUE(xml.contains("NombreFigura=\"MARIO\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("NumLicencia=\"LIC-0002\"")) << xml.toStdString();
    // Taken before closing, because the DTO goes away with the editor.
    const QByteArray shown = TCartaPorteService::CP_TO_XML(*cp->dto());
    cp->close();
    // No event loop is running here, so the deletion posted by close() is delivered by hand; cp
    // must not be used or deleted after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Opened again, the editor shows what was saved, as the stamped document reads it back.
    cp = cartaPorte();
    // The same id shows that opening folio 700 again finds the stored row instead of adding
    // another.
    EXPECT_EQ(cp->GET_IDTRX(), trx);
    EXPECT_EQ(TCartaPorteService::CP_TO_XML(*cp->dto()), shown);
    EXPECT_EQ(cp->LVUBICACIONES->count(), 2);
    EXPECT_EQ(field(*cp, "ED_NombreFigura")->text(), "MARIO");
    EXPECT_EQ(field(*cp, "ED_PlacaVM")->text(), "ABC123");
    EXPECT_EQ(field(*cp, "ED_DESC_Municipio")->text(), "Monterrey");
    TXMLDocument doc;
    // An XML declaration is allowed only at the very start of a document, so it is stripped before
    // the stored complement is nested inside the Comprobante.
    doc.LoadFromXML("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"><cfdi:Complemento>"
                    + stored(trx).toUtf8().replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "")
                    + "</cfdi:Complemento></cfdi:Comprobante>");
    // Child 0 of the root is the cfdi:Complemento node, which is what the loader takes.
    const auto read = TUTILERIAS_CFDI_4_0::LOAD_COMP_cartaporte_FROM_XML(doc.DocumentElement().ChildNode(0));
    ASSERT_TRUE(read);
    EXPECT_EQ(TCartaPorteService::CP_TO_XML(*read), TCartaPorteService::CP_TO_XML(*cp->dto()));
    delete cp;

    // What the editor saved, as it goes to be stamped with the id it gets then, is a complement
    // the SAT accepts.
    TCARTAPORTEBEAN row;
    // The editor is already deleted, so only the id and the stored XML feed the stamping step.
    row.TRX_CP = trx;
    row.XML = stored(trx);
    EXPECT_TRUE(cfdichecker::passes(TCartaPorteService::FOR_STAMPING(row, *conn).toUtf8()));
}

// Both complements can hang from one exit folio; saving Comercio Exterior must not touch the Carta
// Porte row.
TEST_F(ComplementEditors, ComercioExteriorKeepsTheCartaPorte)
{
    TCARTAPORTEBEAN cpRow;
    TCartaPorteService::find_OR_Create_CartaProteDTO(800, *conn, 1, cpRow);
    // The sample is checked first, so the row the editor must preserve is known to be a valid
    // complement.
    ASSERT_TRUE(cfdichecker::passes(storedCartaPorte().toUtf8()));
    execCommitted(path, "UPDATE FAC_ELEC_CARTAPORTE SET XML=:X WHERE TRX_CP=:T",
                  {{"X", storedCartaPorte()}, {"T", cpRow.TRX_CP}});
    TFCOMERCIO_EXT ce;
    ce.INI_COMERCIOEXT(800, 2, *conn);
    EXPECT_TRUE(messages.contains("CARTA PORTE SIN REGISTRO ..."));
    EXPECT_EQ(rows(800, 2), 1);
    // Folio 800 already has a type 1 row, so a lookup that ignored the type would return that id
    // here.
    EXPECT_NE(ce.GET_IDTRX(), cpRow.TRX_CP);
    EXPECT_EQ(field(ce, "ED_Version")->text(), "1.1");
    EXPECT_EQ(field(ce, "ED_TotalUSD")->text(), "");

    // The head with and then without TotalUSD.
    set(ce, {{"ED_TipoOperacion", "2"}, {"ED_TotalUSD", "130.00"}});
    ce.SBSaveData->click();
    EXPECT_TRUE(stored(ce.GET_IDTRX()).contains("TotalUSD=\"130.00\""));
    field(ce, "ED_TotalUSD")->clear();
    ce.SBSaveData->click();
    const QString xml = stored(ce.GET_IDTRX());
    EXPECT_TRUE(xml.contains("Version=\"1.1\" TipoOperacion=\"2\"")) << xml.toStdString();
    // An empty field leaves the attribute out altogether instead of writing it as an empty string.
    EXPECT_FALSE(xml.contains("TotalUSD"));
    EXPECT_EQ(stored(cpRow.TRX_CP), storedCartaPorte());

    // The emitter without Pais: the mandatory message and nothing stored.
    messages.clear();
    set(ce, {{"ED_CodigoPostal", "64000"}, {"ED_Municipio", "039"}, {"ED_Pais", ""}});
    ce.SBSaveUbicacion->click();
    EXPECT_EQ(messages, QStringList{"Error NO PUEDE ESTAR VACIO EL DATO Pais"});
    // Compared with the XML of the last good save, so a partial write of the emitter would be
    // noticed.
    EXPECT_EQ(stored(ce.GET_IDTRX()), xml);
    EXPECT_EQ(ce.focusWidget(), field(ce, "ED_Pais"));

    // Opened again it shows what was stored.
    TFCOMERCIO_EXT again;
    again.INI_COMERCIOEXT(800, 2, *conn);
    EXPECT_EQ(again.GET_IDTRX(), ce.GET_IDTRX());
    EXPECT_EQ(field(again, "ED_TipoOperacion")->text(), "2");
}

TEST_F(ComplementEditors, ComercioExteriorGoods)
{
    TFCOMERCIO_EXT ce;
    ce.INI_COMERCIOEXT(801, 2, *conn);
    for (int i = 0; i < 3; ++i)
        ce.SB_ADD_NODO_MERCANCIA->click();
    ce.LVMercancia->setCurrentRow(1);
    ce.SB_DEL_NODO_MERCANCIA->click();
    ce.SB_ADD_NODO_MERCANCIA->click();
    QStringList captions;
    for (int i = 0; i < ce.LVMercancia->count(); ++i)
        captions << ce.LVMercancia->item(i)->text();
    // Captions keep counting after a deletion: 2 is removed and the next good is 4. Numbering by
    // list size would give a second 3.
    EXPECT_EQ(captions, (QStringList{"1", "3", "4"}));

    // One goods entry saved, then deleted: nothing of it is stored.
    TFCOMERCIO_EXT single;
    single.INI_COMERCIOEXT(802, 2, *conn);
    single.SB_ADD_NODO_MERCANCIA->click();
    set(single, {{"ED_NoIdentificacion", "LEC001"}, {"ED_ValorDolares", "100.00"}});
    single.SpeedButton1->click();
    EXPECT_TRUE(stored(single.GET_IDTRX()).contains("<Mercancia NoIdentificacion=\"LEC001\""));
    messages.clear();
    single.SB_DEL_NODO_MERCANCIA->click();
    // The capturing handler lets the question through, and the deletion saves by itself without
    // another click.
    EXPECT_EQ(messages, (QStringList{"¿ESTAS SEGURO DE ELIMINAR LA INFORMACION DEL NODO MERCANCIA?",
                                     "DATOS GUARDADOS ..."}));
    EXPECT_EQ(field(single, "ED_NoIdentificacion")->text(), "");
    // The trailing space matters: without it the text would also match a <Mercancias> element.
    EXPECT_FALSE(stored(single.GET_IDTRX()).contains("<Mercancia "));
}

TEST_F(ComplementEditors, ComercioExteriorDefaults)
{
    // The client has a foreign residence and postal code but Mexican state and municipality keys,
    // so the catalog descriptions can be checked as well.
    execCommitted(path,
                  "INSERT INTO CLIENTES (CIA, CLAVE, NOMBRE, RFC, DIRECCION, NO_EXTERIOR, IDMUNICIPIO, IDESTADO, "
                  "CP_EXTRANJERO, RESIDENCIAFISCAL, NUMREGIDTRIB) VALUES (1, 45, 'IMPORTADORA', 'XEXX010101000', "
                  "'MAIN ST', '20', '039', 'NLE', '78040', 'USA', '123456789')");
    TFCOMERCIO_EXT ce;
    ce.INI_COMERCIOEXT(803, 45, *conn);
    // A leftover value that the client's record does not supply; loading the defaults must clear
    // it and not mix two addresses.
    field(ce, "ED_RE_NumeroInterior")->setText("X");
    ce.SpeedButton5->click();
    EXPECT_EQ(field(ce, "ED_RE_Calle")->text(), "MAIN ST");
    EXPECT_EQ(field(ce, "ED_RE_Pais")->text(), "USA");
    EXPECT_EQ(field(ce, "ED_RE_CodigoPostal")->text(), "78040");
    EXPECT_EQ(field(ce, "Ed_NumRegIdTrib")->text(), "123456789");
    EXPECT_EQ(field(ce, "ED_RE_NumeroInterior")->text(), "");
    EXPECT_EQ(field(ce, "ED_RE_DESC_Estado")->text(), QString::fromUtf8("Nuevo León"));
    EXPECT_EQ(field(ce, "ED_RE_DESC_Municipio")->text(), "Monterrey");
    // The receiver's fields carry the RE_ prefix; the emitter's description must stay empty when
    // only the receiver is filled.
    EXPECT_EQ(field(ce, "ED_DESC_Estado")->text(), "");
    ce.SpeedButton6->click();
    EXPECT_TRUE(stored(ce.GET_IDTRX()).contains("<Receptor NumRegIdTrib=\"123456789\"><Domicilio Calle=\"MAIN ST\""))
        << stored(ce.GET_IDTRX()).toStdString();

    // The state's Enter shows its description.
    field(ce, "ED_Estado")->setText("NLE");
    enter(field(ce, "ED_Estado"));
    EXPECT_EQ(field(ce, "ED_DESC_Estado")->text(), QString::fromUtf8("Nuevo León"));
}

TEST_F(ComplementEditors, BothScreensFit)
{
    TFCOMERCIO_EXT ce;
    ce.INI_COMERCIOEXT(804, 2, *conn);
    TFCARTAPORTE_ADM* cp = cartaPorte();
    for (QWidget* screen : {static_cast<QWidget*>(&ce), static_cast<QWidget*>(cp)}) {
        // The minimum comes from the layout, so the size can be checked without showing the
        // screens; each must be able to shrink to 1000 by 700.
        const QSize size = screen->minimumSizeHint();
        EXPECT_LE(size.width(), 1000) << screen->windowTitle().toStdString();
        EXPECT_LE(size.height(), 700) << screen->windowTitle().toStdString();
    }
    delete cp;
}
