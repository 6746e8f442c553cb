/*
 * Edits the Carta Porte complement of a document. INI_CARTAPORTE finds or creates its row and
 * loads it into cp_dto, the in-memory copy that the SHOW methods spread over boxes found by name,
 * "ED_" plus the attribute key. List rows match positions in the copy's lists, and selecting a row
 * shows that element. Typed text returns to the copy through each section's save button, and
 * SAVE_COMPLEMENTO then writes the whole copy as XML under IDTRX. Catalog descriptions come from
 * CON_SAT, while loads and saves use CONDB_CP.
 */
#include "einvoice_admin/ui/TFCARTAPORTE_ADM.h"
#include "cfdi/data/TUTILS_CFDI.h"
#include "cfdi/rules/TCP_PLANTILLA.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/tclientes.h"
#include "core/rules/TDMod.h"
#include "core/ui/TCategoryPanel.h"
#include "core/ui/TFindClientes.h"
#include "core/ui/TFindmaterial.h"
#include "einvoice_admin/ui/ComplementEditorParts.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The attribute keys of each node. Clearing and reading the boxes both go by these lists, so a box
// takes part only if its name matches a key.
const TCP_PLANTILLA kPlantilla;
// These two strings are compared by CLEAR_PLANTILLA to learn which kind of location is being
// edited; the mask the box enforces is set apart in setTipo.
const QString kMaskOrigen = "OR000000;1;_";
const QString kMaskDestino = "DE000000;1;_";

using complementparts::namedButton;

// The scroll area takes ownership of the page and stretches it to its width. The boxes inside
// remain descendants of the screen, so they are still found by name.
QWidget* scrolled(QWidget* page)
{
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setWidget(page);
    return area;
}

// Captioned fields named "ED_" + key in rows of two pairs; mandatory ones get Tag 1, and keys
// listed with descriptions get a read-only "ED_DESC_" + key beside them.
void addFields(QGridLayout& grid, int firstRow, const QStringList& keys, const QStringList& mandatory,
               const QStringList& described = {}, const QString& prefix = "ED_")
{
    int row = firstRow;
    int col = 0;
    for (const QString& key : keys) {
        QLineEdit* edit = TNameBoundEdits::addField(grid, row, col, key, prefix + key);
        if (mandatory.contains(key))
            TNameBoundEdits::markMandatory(edit);
        if (described.contains(key)) {
            auto* desc = new QLineEdit;
            desc->setObjectName("ED_DESC_" + key);
            desc->setReadOnly(true);
            // A described field at column 0 has its description start at grid column 2 and span
            // two, the place of the second pair. Setting col to 2 then forces the next field onto
            // a new row.
            grid.addWidget(desc, row, col * 2 + 2, 1, 2);
            col = 2;
        } else {
            ++col;
        }
        if (col >= 2) {
            col = 0;
            ++row;
        }
    }
}

// The position in this list must equal the value of the TSelecPlantilla enumerator, since
// CLEAR_PLANTILLA indexes it with the kind. A reordering here would clear the boxes of another
// section.
QList<TCP_CLAVES> kindTemplates()
{
    return {kPlantilla.PLANTILLA_MERCANCIAS_MERCANCIA,
            kPlantilla.PLANTILLA_MERCANCIAS_MERCANCIA_DETALLEMERCANCIA,
            kPlantilla.PLANTILLA_MERCANCIAS_MERCANCIA_CANTIDADTRANSPORTA,
            kPlantilla.PLANTILLA_UBICACION_HEAD,
            kPlantilla.PLANTILLA_UBICACION_DOMICILIO,
            kPlantilla.PLANTILLA_AUTOTRASPORTE_HEAD,
            kPlantilla.PLANTILLA_AUTOTRASPORTE_IDENTVEHI,
            kPlantilla.PLANTILLA_AUTOTRASPORTE_SEGUROS,
            kPlantilla.PLANTILLA_TIPOS_FIGURA_HEAD};
}

// Counts on from the last caption, not from the number of items, so a deletion causes no repeats:
// after 1, 2, 3 lose the 2, the next is 4. Captions are therefore labels; the row position is what
// indexes the data.
int nextCaption(const QListWidget* list, int first)
{
    return list->count() == 0 ? first : list->item(list->count() - 1)->text().toInt() + 1;
}

}  // namespace

TFCARTAPORTE_ADM::TFCARTAPORTE_ADM(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CARTA PORTE ADMINISTRACIÓN");
    TDMod& dm = TDMod::current();
    // CON_SAT serves the catalogs, from the database named by DB_SAT. CONDB_CP is a connection of
    // this screen's own for the complement, so its work does not run on the caller's connection.
    CON_SAT = std::make_unique<TCON_DB>(TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "DB_SAT", true),
                                        dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1));
    CONDB_CP = dm.newConnection();
    buildUi();
    // Runs after buildUi because it looks up each box by name.
    wireCatalogFields();
    PC_CARTAPORTE_ITEMS->setCurrentIndex(0);
}

// Covers a screen destroyed without being closed. After a normal close this is the second call, so
// closing has to tolerate connections already gone.
TFCARTAPORTE_ADM::~TFCARTAPORTE_ADM() { closeConnections(); }

void TFCARTAPORTE_ADM::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    // Attached before the boxes are added, so they become children of the screen at once and the
    // lookups by name below can find them.
    layout->addLayout(top);
    const QList<std::pair<QString, QString>> head{
        {"Version", "3.0"}, {"TranspInternac", "No"}, {"TotalDistRec", "0"}, {"IdCCP", "0"}};
    for (int i = 0; i < head.size(); ++i)
        TNameBoundEdits::addField(*top, 0, i, head[i].first, "ED_" + head[i].first)->setText(head[i].second);
    edits_.edit("ED_Version")->setReadOnly(true);
    edits_.edit("ED_TranspInternac")->setReadOnly(true);
    EDIDCP = TNameBoundEdits::addField(*top, 1, 0, "ID CARTA PORTE", "EDIDCP");
    EDTD = TNameBoundEdits::addField(*top, 1, 1, "TIPO DOCUMENTO", "EDTD");
    EDFOLIO = TNameBoundEdits::addField(*top, 1, 2, "FOLIO", "EDFOLIO");
    EDSERIE = TNameBoundEdits::addField(*top, 1, 3, "SERIE", "EDSERIE");
    auto* buttons = new QHBoxLayout;
    SBADDCP = namedButton("SBADDCP", "+");
    SBADDCP->setEnabled(false);  // a route is picked on the transfer screen
    SBLOADCP = namedButton("SBLOADCP", "...");
    SBSaveData = namedButton("SBSaveData", "GUARDAR");
    SBSaveData->setToolTip("GUARDAR DATOS");
    for (QPushButton* b : {SBADDCP, SBLOADCP, SBSaveData})
        buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons, 2, 0, 1, 8);

    PC_CARTAPORTE_ITEMS = new QTabWidget;
    PC_CARTAPORTE_ITEMS->setObjectName("PC_CARTAPORTE_ITEMS");
    PC_CARTAPORTE_ITEMS->addTab(scrolled(buildUbicacionTab()), "UBICACION");
    PC_CARTAPORTE_ITEMS->addTab(scrolled(buildMercanciasTab()), "MERCANCIAS");
    PC_CARTAPORTE_ITEMS->addTab(scrolled(buildTransporteTab()), "TRANSPORTE");
    layout->addWidget(PC_CARTAPORTE_ITEMS, 1);
    // Defaults of fields found by name, now that every tab is in the screen.
    edits_.setText("ED_Pais", "MEX");
    edits_.setText("ED_MaterialPeligroso", "No");
    // A new screen starts as a destination. This needs the IDUbicacion box, so it waits for the
    // location tab.
    setTipo(false);

    // Kept for the user's notes; no operation reads them.
    auto* international = new QHBoxLayout;
    international->addWidget(new QLabel("TRASNPORTE  INTERNACIONAL"));
    auto* internacional = new QComboBox;
    internacional->addItems({"NO", "SI"});
    international->addWidget(internacional);
    international->addWidget(new QLabel("ENTRADA SALIDA MERCANCIA"));
    auto* entrada = new QComboBox;
    entrada->addItems({"ENTRADA", "SALIDA"});
    international->addWidget(entrada);
    international->addWidget(new QLabel("VIA"));
    international->addWidget(new QLineEdit);
    international->addWidget(new QLabel("DISTANCIA"));
    international->addWidget(new QLineEdit);
    layout->addLayout(international);

    connect(SBLOADCP, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SBLOADCPClick(); }); });
    // Saves the header boxes and the in-memory copy as it stands. Text typed in a tab gets there
    // through that section's own save button, not through this one.
    connect(SBSaveData, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SAVE_COMPLEMENTO(); }); });
}

QWidget* TFCARTAPORTE_ADM::buildUbicacionTab()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    SB_ADD_RUTA = namedButton("SB_ADD_RUTA", "AGREGAR");
    LVUBICACIONES = new QListWidget;
    LVUBICACIONES->setObjectName("LVUBICACIONES");
    LVUBICACIONES->setMaximumSize(110, 240);
    SBSaveUbicacion = namedButton("SBSaveUbicacion", "GUARDAR");
    left->addWidget(SB_ADD_RUTA);
    left->addWidget(new QLabel("ITEM"));
    left->addWidget(LVUBICACIONES);
    left->addWidget(SBSaveUbicacion);
    left->addStretch();
    layout->addLayout(left);

    CategoryPanelUBICACION = new TCategoryPanel("EMISOR");
    auto* grid = new QGridLayout(CategoryPanelUBICACION->body());
    SBFINDCLIENTES = namedButton("SBFINDCLIENTES", "CLIENTES");
    sbhome = namedButton("sbhome", "EMPRESA");
    grid->addWidget(SBFINDCLIENTES, 0, 0);
    grid->addWidget(sbhome, 0, 1);
    auto* tipo = new QGroupBox("TIPO UBICACION");
    auto* tipoLayout = new QHBoxLayout(tipo);
    RBORIGEN = new QRadioButton("ORIGEN");
    RBDESTINO = new QRadioButton("DESTINO");
    auto* group = new QButtonGroup(tipo);
    group->addButton(RBORIGEN);
    group->addButton(RBDESTINO);
    tipoLayout->addWidget(RBORIGEN);
    tipoLayout->addWidget(RBDESTINO);
    grid->addWidget(tipo, 0, 2, 1, 2);
    // Eight fields at two per row, starting at row 1, fill rows 1 to 4; that is why the next block
    // starts at row 5. Adding a ninth here means moving the blocks below.
    addFields(*grid, 1,
              {"IDUbicacion", "NumEstacion", "NombreEstacion", "TipoEstacion", "NumRegIdTrib", "DistanciaRecorrida",
               "NombreRemitenteDestinatario", "RFCRemitenteDestinatario"},
              {"RFCRemitenteDestinatario"});
    addFields(*grid, 5, {"ResidenciaFiscal"}, {}, {"ResidenciaFiscal"});
    LFECHAHORA = new QLabel("FECHA HORA SALIDA");
    DT_FECHA = new QDateEdit(QDate::currentDate());
    DT_FECHA->setObjectName("DT_FECHA");
    DT_FECHA->setCalendarPopup(true);
    DT_FECHA->setDisplayFormat("dd/MM/yyyy");
    Dt_hora = new QTimeEdit(QTime::currentTime());
    Dt_hora->setObjectName("Dt_hora");
    Dt_hora->setDisplayFormat("HH:mm:ss");
    grid->addWidget(LFECHAHORA, 6, 0);
    grid->addWidget(DT_FECHA, 6, 1);
    grid->addWidget(Dt_hora, 6, 2);
    auto* domicilio = new QGroupBox("DOMICILIO");
    auto* dg = new QGridLayout(domicilio);
    // Five fields fill rows 0 to 2, the last one half empty, so the described fields start at row
    // 3, each on a row of its own.
    addFields(*dg, 0, {"Calle", "NumeroExterior", "NumeroInterior", "Referencia", "CodigoPostal"},
              {"CodigoPostal"});
    addFields(*dg, 3, {"Colonia", "Localidad", "Municipio", "Estado", "Pais"}, {"Municipio", "Pais"},
              {"Colonia", "Localidad", "Municipio", "Estado", "Pais"});
    grid->addWidget(domicilio, 7, 0, 1, 4);
    layout->addWidget(CategoryPanelUBICACION, 1);

    connect(SB_ADD_RUTA, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { ADD_UBICACION(); }); });
    // Row -1 means no selection and is ignored, as is a selection made before a complement is
    // loaded.
    connect(LVUBICACIONES, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!cp_dto || row < 0)
            return;
        ui::guarded(this, [this, row] {
            // Clearing comes first because SHOW_UBICACION writes just the attributes the location
            // has; a missing one would keep the text of the location shown before. Text typed and
            // not saved is lost here.
            CLEAR_PLANTILLA(mercanciaHead);
            CLEAR_PLANTILLA(mercanciaDomicilio);
            SHOW_UBICACION(row);
        });
    });
    connect(SBSaveUbicacion, &QPushButton::clicked, this,
            [this] { sectionThenSave([this] { SBSaveUbicacionClick(); }); });
    connect(SBFINDCLIENTES, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SBFINDCLIENTESClick(); }); });
    connect(sbhome, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { SET_DATA_HOME(TDMod::current().PARAMS); }); });
    // The clicked signal comes from the user alone. setTipo checks the radio button in code, which
    // does not emit it, so there is no loop.
    connect(RBORIGEN, &QRadioButton::clicked, this, [this] { setTipo(true); });
    connect(RBDESTINO, &QRadioButton::clicked, this, [this] { setTipo(false); });
    return page;
}

QWidget* TFCARTAPORTE_ADM::buildMercanciasTab()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* header = new QGridLayout;
    // Four fields take rows 0 and 1, the unit of weight row 2 and the buttons row 3.
    addFields(*header, 0, {"PesoBrutoTotal", "PesoNetoTotal", "CargoPorTasacion", "NumTotalMercancias"},
              {"PesoBrutoTotal", "NumTotalMercancias"});
    addFields(*header, 2, {"UnidadPeso"}, {"UnidadPeso"}, {"UnidadPeso"});
    SpeedButton1 = namedButton("SpeedButton1", "GUARDAR");
    SBADDFROMTRASLADO = namedButton("SBADDFROMTRASLADO", "AGREGAR DESDE TRASLADO");
    header->addWidget(SpeedButton1, 3, 0);
    header->addWidget(SBADDFROMTRASLADO, 3, 1);
    layout->addLayout(header);

    CategoryPanelMercancia = new TCategoryPanel("MERCANCIA");
    auto* mg = new QGridLayout(CategoryPanelMercancia->body());
    auto* goodsButtons = new QVBoxLayout;
    LVMercancia = new QListWidget;
    LVMercancia->setObjectName("LVMercancia");
    LVMercancia->setMaximumSize(110, 200);
    SB_ADD_NODO_MERCANCIA = namedButton("SB_ADD_NODO_MERCANCIA", "AGREGAR");
    SBADD_PRODUCTO = namedButton("SBADD_PRODUCTO", "Agregar producto");
    SB_DEL_NODO_MERCANCIA = namedButton("SB_DEL_NODO_MERCANCIA", "ELIMINAR");
    goodsButtons->addWidget(LVMercancia);
    for (QPushButton* b : {SB_ADD_NODO_MERCANCIA, SBADD_PRODUCTO, SB_DEL_NODO_MERCANCIA})
        goodsButtons->addWidget(b);
    goodsButtons->addStretch();
    mg->addLayout(goodsButtons, 0, 0, 3, 1);
    auto* goods = new QGridLayout;
    addFields(*goods, 0, {"BienesTransp", "ClaveUnidad"}, {"BienesTransp", "ClaveUnidad"},
              {"BienesTransp", "ClaveUnidad"});
    addFields(*goods, 2,
              {"Descripcion", "Cantidad", "Dimensiones", "MaterialPeligroso", "CveMaterialPeligroso", "PesoEnKg",
               "Embalaje", "ValorMercancia", "Moneda", "FraccionArancelaria", "UUIDComercioExt"},
              {"Descripcion", "Cantidad", "PesoEnKg"});
    mg->addLayout(goods, 0, 1);

    PC_MERCANCIA = new QTabWidget;
    PC_MERCANCIA->setObjectName("PC_MERCANCIA");
    auto* cantidad = new QWidget;
    auto* cg = new QGridLayout(cantidad);
    LVCANTIDADTRANS = new QListWidget;
    LVCANTIDADTRANS->setObjectName("LVCANTIDADTRANS");
    LVCANTIDADTRANS->setMaximumSize(80, 160);
    cg->addWidget(LVCANTIDADTRANS, 0, 0, 4, 1);
    auto* cf = new QGridLayout;
    // The name breaks the "ED_" pattern because the goods panel already has an ED_Cantidad, and
    // two boxes with one name could not be told apart. Each place that reads, shows or clears this
    // key handles the exception.
    TNameBoundEdits::markMandatory(TNameBoundEdits::addField(*cf, 0, 0, "Cantidad", "Ed_CT_Cantidad"));
    addFields(*cf, 1, {"IDOrigen", "IDDestino"}, {"IDOrigen", "IDDestino"});
    addFields(*cf, 2, {"CvesTransporte"}, {}, {"CvesTransporte"});
    // Two read-only lines for the addresses behind the origin and destination ids; SHOW_DOMICILIO
    // fills them by these names.
    for (int i = 0; i < 2; ++i) {
        auto* address = new QLineEdit;
        address->setObjectName(i == 0 ? "ED_DOMICILIO_IDOrigen" : "ED_DOMICILIO_IDDestino");
        address->setReadOnly(true);
        cf->addWidget(address, 3 + i, 0, 1, 4);
    }
    cg->addLayout(cf, 0, 1);
    SpeedButton2 = namedButton("SpeedButton2", "AGREGAR");
    SpeedButton3 = namedButton("SpeedButton3", "ELIMINAR");
    cg->addWidget(SpeedButton2, 4, 0);
    cg->addWidget(SpeedButton3, 5, 0);
    // This tab must stay at index 0 and the detail tab at index 1: SAVE_MERCANCIAS tests the index
    // to decide which one to read.
    PC_MERCANCIA->addTab(cantidad, "CANTIDAD TRANSPORTADA");
    auto* detalle = new QWidget;
    auto* dg = new QGridLayout(detalle);
    addFields(*dg, 0, {"UnidadPesoMerc"}, {"UnidadPesoMerc"}, {"UnidadPesoMerc"});
    addFields(*dg, 1, {"PesoBruto", "PesoNeto", "PesoTara", "NumPiezas"}, {"PesoBruto", "PesoNeto", "PesoTara"});
    BBDEL_MERCANCIA_MERCANCIA_DETALLEMERCANCIA = namedButton("BBDEL_MERCANCIA_MERCANCIA_DETALLEMERCANCIA", "ELIMINAR");
    dg->addWidget(BBDEL_MERCANCIA_MERCANCIA_DETALLEMERCANCIA, 3, 0);
    PC_MERCANCIA->addTab(detalle, "DETALLE MERCANCIA");
    mg->addWidget(PC_MERCANCIA, 1, 1);
    layout->addWidget(CategoryPanelMercancia);

    CategoryPanelAutotrasnporte = new TCategoryPanel("AUTOTRASPORTE");
    auto* ag = new QGridLayout(CategoryPanelAutotrasnporte->body());
    addFields(*ag, 0, {"PermSCT"}, {"PermSCT"}, {"PermSCT"});
    addFields(*ag, 1, {"NumPermisoSCT"}, {"NumPermisoSCT"});
    BBDELAUTOTRANSPORTE = namedButton("BBDELAUTOTRANSPORTE", "ELIMINAR");
    ag->addWidget(BBDELAUTOTRANSPORTE, 1, 2);
    ag->addWidget(new QGroupBox("REMOLQUES"), 2, 0, 1, 4);
    auto* vehiculo = new QGroupBox("IDENTIFICACIÓN VEHICULAR");
    auto* vg = new QGridLayout(vehiculo);
    addFields(*vg, 0, {"ConfigVehicular"}, {"ConfigVehicular"}, {"ConfigVehicular"});
    addFields(*vg, 1, {"PlacaVM", "AnioModeloVM", "PesoBrutoVehicular"},
              {"PlacaVM", "AnioModeloVM", "PesoBrutoVehicular"});
    ag->addWidget(vehiculo, 3, 0, 1, 4);
    auto* seguros = new QGroupBox("SEGUROS");
    auto* sg = new QGridLayout(seguros);
    addFields(*sg, 0,
              {"AseguraRespCivil", "PolizaRespCivil", "AseguraMedAmbiente", "PolizaMedAmbiente", "AseguraCarga",
               "PolizaCarga", "PrimaSeguro"},
              {"AseguraRespCivil", "PolizaRespCivil"});
    ag->addWidget(seguros, 4, 0, 1, 4);
    layout->addWidget(CategoryPanelAutotrasnporte);
    layout->addStretch();

    connect(SpeedButton1, &QPushButton::clicked, this, [this] { sectionThenSave([this] { SpeedButton1Click(); }); });
    connect(SBADDFROMTRASLADO, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { SBADDFROMTRASLADOClick(); }); });
    connect(SB_ADD_NODO_MERCANCIA, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { ADD_MERCANCIA(); }); });
    connect(SBADD_PRODUCTO, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SBADD_PRODUCTOClick(); }); });
    connect(SB_DEL_NODO_MERCANCIA, &QPushButton::clicked, this,
            [this] { sectionThenSave([this] { SB_DEL_NODO_MERCANCIAClick(); }); });
    // The same pattern as for locations: clear the boxes, then show the element whose position
    // equals the row.
    connect(LVMercancia, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!cp_dto || row < 0)
            return;
        ui::guarded(this, [this, row] {
            CLEAR_PLANTILLA(mercancia);
            SHOW_MERCANCIA(row);
        });
    });
    // Adding or deleting a quantity changes the in-memory copy alone; it reaches the database with
    // the next save.
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { ADD_CANTIDAD_TRANSPORTA(); }); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { DEL_CANTIDAD_TRANSPORTA(); }); });
    // A quantity belongs to a good, so both rows must be valid before it can be shown.
    connect(LVCANTIDADTRANS, &QListWidget::currentRowChanged, this, [this](int row) {
        const int good = LVMercancia->currentRow();
        if (!cp_dto || row < 0 || good < 0)
            return;
        ui::guarded(this, [this, good, row] {
            CLEAR_PLANTILLA(mercanciaCantidadTrans);
            SHOW_CANTIDAD(good, row);
        });
    });
    connect(BBDEL_MERCANCIA_MERCANCIA_DETALLEMERCANCIA, &QPushButton::clicked, this,
            [this] { sectionThenSave([this] { BBDEL_DETALLEClick(); }); });
    connect(BBDELAUTOTRANSPORTE, &QPushButton::clicked, this,
            [this] { sectionThenSave([this] { BBDELAUTOTRANSPORTEClick(); }); });
    return page;
}

QWidget* TFCARTAPORTE_ADM::buildTransporteTab()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // The tab has boxes for a single figure, and the code that shows, saves and clears them works
    // on the first element of CP_TIPOFIGURA.
    addFields(*grid, 0, {"TipoFigura"}, {"TipoFigura"}, {"TipoFigura"});
    addFields(*grid, 1, {"RFCFigura", "NumLicencia", "NombreFigura"}, {"RFCFigura", "NumLicencia"});
    SBSAVETRANSPORTE = namedButton("SBSAVETRANSPORTE", "GUARDAR");
    BB_DEL_TRANSPORTE = namedButton("BB_DEL_TRANSPORTE", "ELIMINAR");
    grid->addWidget(SBSAVETRANSPORTE, 3, 0);
    grid->addWidget(BB_DEL_TRANSPORTE, 3, 1);
    grid->setRowStretch(4, 1);
    connect(SBSAVETRANSPORTE, &QPushButton::clicked, this,
            [this] { sectionThenSave([this] { SBSAVETRANSPORTEClick(); }); });
    connect(BB_DEL_TRANSPORTE, &QPushButton::clicked, this,
            [this] { sectionThenSave([this] { BB_DEL_TRANSPORTEClick(); }); });
    return page;
}

// Ties each catalog box to its lookup by way of one table, so a new catalog field needs just a row
// there and a box named "ED_" plus its key.
void TFCARTAPORTE_ADM::wireCatalogFields()
{
    struct Field {
        const char* key;
        const char* catalog;
        const char* filterField;  // the field whose text filters the catalog
        // When true, leaving the box also refreshes the description; otherwise that takes Enter or
        // a direct call.
        bool exitAction;
    };
    // In the SAT catalogs, municipality and locality keys repeat from state to state and colony
    // keys from one postal code to another. Those rows therefore name the box that supplies the
    // filter, without which a key could match several entries.
    const Field fields[] = {
        {"BienesTransp", "c_ClaveProdServ", nullptr, true},
        {"ClaveUnidad", "c_ClaveUnidad", nullptr, true},
        {"UnidadPeso", "c_ClaveUnidadPeso", nullptr, true},
        {"UnidadPesoMerc", "c_ClaveUnidadPeso", nullptr, false},
        {"ConfigVehicular", "c_ConfigAutotransporte", nullptr, true},
        {"PermSCT", "c_TipoPermiso", nullptr, true},
        {"TipoFigura", "c_FiguraTransporte", nullptr, true},
        {"CvesTransporte", "c_CveTransporte", nullptr, false},
        {"ResidenciaFiscal", "c_Pais", nullptr, false},
        {"Estado", "c_Estado", nullptr, true},
        {"Municipio", "c_Municipio", "ED_Estado", true},
        {"Localidad", "c_Localidad", "ED_Estado", true},
        {"Colonia", "c_Colonia", "ED_CodigoPostal", true},
    };
    for (const Field& f : fields) {
        const QString key = f.key;
        const QString filterField = f.filterField ? f.filterField : "";
        QLineEdit* edit = edits_.edit("ED_" + key);
        // Key and filter name are captured by value because the lambda outlives this loop. The
        // texts are read when it runs, so it sees what is typed at that moment.
        const auto describe = [this, key, filterField] {
            showDescription(key, edits_.text("ED_" + key), filterField.isEmpty() ? QString() : edits_.text(filterField));
        };
        const auto filter = [this, filterField] { return filterField.isEmpty() ? QString() : edits_.text(filterField); };
        edits_.onEnter(edit, describe, f.catalog, filter, "ED_DESC_" + key);
        if (f.exitAction)
            connect(edit, &QLineEdit::editingFinished, this, [this, describe] { ui::guarded(this, describe); });
    }
    // The permit number's Enter acts as the permit's.
    edits_.onEnter(
        edits_.edit("ED_NumPermisoSCT"), [this] { showDescription("PermSCT", edits_.text("ED_PermSCT"), {}); },
        "c_TipoPermiso", {}, "ED_DESC_PermSCT");
    edits_.onEnter(edits_.edit("ED_CveMaterialPeligroso"), {}, "c_ClaveProdServ");
    // These ids refer to locations of this same complement and not to a catalog, so Enter shows
    // the address and the catalog name is left empty.
    for (const char* key : {"IDOrigen", "IDDestino"}) {
        const QString k = key;
        edits_.onEnter(edits_.edit("ED_" + k), [this, k] { SHOW_DOMICILIO(k, edits_.text("ED_" + k)); }, {});
    }
}

// Returns the property stored by setTipo, not the mask in force on the box, which is written
// differently.
QString TFCARTAPORTE_ADM::idMask() const { return edits_.edit("ED_IDUbicacion")->property("EditMask").toString(); }

// Puts the radio button, the stored mask and the enforced mask in step. It must run before an id
// is written to the box, because the mask filters the text it receives.
void TFCARTAPORTE_ADM::setTipo(bool origen)
{
    (origen ? RBORIGEN : RBDESTINO)->setChecked(true);
    QLineEdit* id = edits_.edit("ED_IDUbicacion");
    const QString mask = origen ? kMaskOrigen : kMaskDestino;
    id->setProperty("EditMask", mask);
    // The prefix stays as typed text; the mask's "D" would be a digit to the edit.
    id->setInputMask(origen ? "OR000000;_" : "\\DE000000;_");
    // Two letters of prefix and six digits, as in OR000123, make 8 characters.
    id->setMaxLength(8);
}

// Keeps the identity of the document. TD, SERIE and FOLIO are needed later to copy products from
// the transfer, so this has to be called before SBADDFROMTRASLADOClick can work.
void TFCARTAPORTE_ADM::SET_DATA_CFDI(int td, int folio, int folioSalida, const QString& serie)
{
    TD = td;
    FOLIO = folio;
    FOLIOSALIDA = folioSalida;
    SERIE = serie;
    EDFOLIO->setText(QString::number(folio));
    EDSERIE->setText(serie);
}

// The row for the exit folio is found or created on the caller's connection, while its content is
// loaded through CONDB_CP. The id box becomes read-only because the id now follows from the
// document.
void TFCARTAPORTE_ADM::INI_CARTAPORTE(int folioSalida, TCON_DB& conn)
{
    EDIDCP->setReadOnly(true);
    TCARTAPORTEBEAN row;
    TCartaPorteService::find_OR_Create_CartaProteDTO(folioSalida, conn, TCartaPorteService::kCARTA_PORTE, row);
    complementparts::requireId(row.TRX_CP, EDIDCP, SBSaveData);
    LOAD_CP_FROM_IDTRX(row.TRX_CP);
    IDTRX = row.TRX_CP;
    EDIDCP->setText(QString::number(IDTRX));
}

// Leaves cp_dto set in both outcomes: the stored complement or, when there is none, a blank one to
// fill in.
void TFCARTAPORTE_ADM::LOAD_CP_FROM_IDTRX(int id)
{
    cp_dto = TCartaPorteService::GET_CP_DTO(id, *CONDB_CP);
    // The views are emptied before showing, since the SHOW methods write only what the new
    // complement contains.
    CLEAR_ALL_VIEWS();
    if (cp_dto) {
        SHOW_ALL();
        return;
    }
    CategoryPanelUBICACION->setExpanded(false);
    // Methods that edit return at once without cp_dto, so the blank object is what lets the user
    // begin a complement.
    cp_dto = std::make_unique<TCARTA_PORTE>();
    ui::info("CARTA PORTE SIN REGISTRO ...", this);
}

void TFCARTAPORTE_ADM::SBLOADCPClick()
{
    bool number = false;
    const int id = EDIDCP->text().trimmed().toInt(&number);
    // Text that is not a number, an empty box included, returns to the current complement and
    // loads it again.
    if (!number) {
        EDIDCP->setText(QString::number(IDTRX));
        LOAD_CP_FROM_IDTRX(IDTRX);
        return;
    }
    // An id without a row would have every save insert an orphan complement.
    TCARTAPORTEBEAN wanted;
    wanted.TRX_CP = id;
    if (id <= 0 || !TCartaPorteService::FIND_CARTAPORTE(wanted, *CONDB_CP)) {
        // The box goes back to the loaded id before the error is raised, so that the number on
        // screen and the one used for saving stay equal.
        EDIDCP->setText(QString::number(IDTRX));
        throw AppError("Error: NO EXISTE EL COMPLEMENTO " + QString::number(id));
    }
    // Changed only once the row is known to exist, because every save goes to IDTRX.
    IDTRX = id;
    LOAD_CP_FROM_IDTRX(id);
}

void TFCARTAPORTE_ADM::CLEAR_ALL_VIEWS()
{
    for (QListWidget* list : {LVUBICACIONES, LVMercancia, LVCANTIDADTRANS}) {
        // Emptying a list can emit currentRowChanged; the blocker keeps the handlers from showing
        // elements while the screen is being cleared.
        const QSignalBlocker quiet(list);
        list->clear();
    }
    // Relies on the enumerators being consecutive, with mercancia first and tiposFigura last.
    for (int kind = mercancia; kind <= tiposFigura; ++kind)
        CLEAR_PLANTILLA(TSelecPlantilla(kind));
}

void TFCARTAPORTE_ADM::CLEAR_PLANTILLA(TSelecPlantilla kind)
{
    // These boxes do not follow the "ED_" plus key pattern, so the loop over the template would
    // miss them.
    if (kind == mercanciaCantidadTrans)
        for (const char* name : {"Ed_CT_Cantidad", "ED_DOMICILIO_IDOrigen", "ED_DOMICILIO_IDDestino"})
            edits_.setText(name, {});
    const TCP_CLAVES keys = kindTemplates().at(kind);
    for (const QString& key : keys) {
        if (key == "IDUbicacion") {
            // The id is not left blank: it returns to the prefix of the current kind, "OR" or
            // "DE", which the user completes with digits.
            edits_.setText("ED_IDUbicacion", idMask() == kMaskOrigen ? "OR" : "DE");
        } else if (kind == mercanciaCantidadTrans && key == "Cantidad") {
            // The plain name would reach ED_Cantidad and wipe the amount of the good itself.
            edits_.setText("Ed_CT_Cantidad", {});
        } else {
            edits_.setText("ED_" + key, {});
            // Written for each key, whether or not it has a description box, so setText has to
            // accept names that match nothing.
            edits_.setText("ED_DESC_" + key, {});
        }
    }
}

void TFCARTAPORTE_ADM::showDescription(const QString& key, const QString& value, const QString& filter,
                                       const TCP_ATRIBUTOS* source)
{
    // Leaves before the catalog query when there is no box to show its result. That lets showMap
    // call it for each attribute without checking.
    if (!edits_.edit("ED_DESC_" + key))
        return;
    edits_.showDescription("ED_DESC_" + key,
                           TCartaPorteService::LOAD_DESCRIPCION_FROM_CATALOGOS(key, value, *CON_SAT, filter, source));
}

// Copies a node to the boxes named after its keys. For descriptions it passes no filter but hands
// over the whole node, from which the lookup can take related values such as the state of a
// municipality.
void TFCARTAPORTE_ADM::showMap(const TCP_ATRIBUTOS& map, bool descriptions)
{
    for (auto it = map.begin(); it != map.end(); ++it) {
        edits_.setText("ED_" + it.key(), it.value());
        if (descriptions)
            showDescription(it.key(), it.value(), {}, &map);
    }
}

void TFCARTAPORTE_ADM::SHOW_ALL()
{
    for (const char* key : {"Version", "TotalDistRec", "TranspInternac", "IdCCP"})
        edits_.setText(QString("ED_") + key, cp_dto->CP_HEAD.value(key));
    for (int i = 0; i < cp_dto->CP_UBICACIONES.size(); ++i)
        LVUBICACIONES->addItem(QString::number(i + 1));
    // Selecting the first row fires the list's handler, and that is what fills the location boxes.
    if (!cp_dto->CP_UBICACIONES.isEmpty())
        LVUBICACIONES->setCurrentRow(0);
    SHOW_MERCANCIAS();
    if (!cp_dto->CP_TIPOFIGURA.isEmpty())
        showMap(cp_dto->CP_TIPOFIGURA.first().TIPO_FIGURA_HEAD, true);
}

// Also called after products are copied from a transfer, when the list already has rows, so it
// empties the list itself and does not rely on CLEAR_ALL_VIEWS.
void TFCARTAPORTE_ADM::SHOW_MERCANCIAS()
{
    if (!cp_dto->CP_MERCANCIA)
        return;
    const TCP_MERCANCIA& goods = *cp_dto->CP_MERCANCIA;
    showMap(goods.CP_MERCANCIA_HEAD, true);
    {
        const QSignalBlocker quiet(LVMercancia);
        LVMercancia->clear();
    }
    if (!goods.MERCANCIAS.isEmpty()) {
        CLEAR_PLANTILLA(mercancia);
        for (int i = 0; i < goods.MERCANCIAS.size(); ++i)
            LVMercancia->addItem(QString::number(i + 1));
        // With the list rebuilt there is no current row, so choosing row 0 counts as a change and
        // shows the first good with its quantities.
        LVMercancia->setCurrentRow(0);
    }
    for (const TCP_ATRIBUTOS* map : {&goods.AUTOTRANSPORTE.AUTOTRASPORTE_HEAD, &goods.AUTOTRANSPORTE.AUTOTRASPORTE_IDENTVEHI,
                                     &goods.AUTOTRANSPORTE.AUTOTRASPORTE_SEGUROS})
        showMap(*map, true);
}

void TFCARTAPORTE_ADM::SHOW_UBICACION(int i)
{
    if (i < 0 || i >= cp_dto->CP_UBICACIONES.size())
        return;
    const TUBICACION& u = cp_dto->CP_UBICACIONES.at(i);
    const QString tipo = u.UBICACION_HEAD.value("TipoUbicacion");
    if (tipo == "Origen" || tipo == "Destino") {
        const bool origen = tipo == "Origen";
        // Done before the id is written further down: an id beginning with OR would not fit the
        // mask of a destination. A location without a known type, such as one just added, keeps
        // the current choice.
        setTipo(origen);
        CategoryPanelUBICACION->setCaption(origen ? "ORIGEN" : "DESTINO");
        LFECHAHORA->setText(origen ? "HORA SALIDA" : "HORA LLEGADA");
    }
    const QDateTime when = QDateTime::fromString(u.UBICACION_HEAD.value("FechaHoraSalidaLlegada"), Qt::ISODate);
    // A missing or unreadable date leaves both boxes as they were.
    if (when.isValid()) {
        DT_FECHA->setDate(when.date());
        Dt_hora->setTime(when.time());
    }
    // Date and type have widgets of their own, already set above, so they are left out of the copy
    // by name.
    for (auto it = u.UBICACION_HEAD.begin(); it != u.UBICACION_HEAD.end(); ++it)
        if (it.key() != "FechaHoraSalidaLlegada" && it.key() != "TipoUbicacion")
            edits_.setText("ED_" + it.key(), it.value());
    showMap(u.UBICACION_DOMICILIO, true);
}

void TFCARTAPORTE_ADM::SHOW_MERCANCIA(int i)
{
    if (!cp_dto->CP_MERCANCIA || i < 0 || i >= cp_dto->CP_MERCANCIA->MERCANCIAS.size())
        return;
    const TMERCANCIA& m = cp_dto->CP_MERCANCIA->MERCANCIAS.at(i);
    showMap(m.MERCANCIA_HEAD, true);
    // The caller has cleared the good's own boxes; its detail and quantities are cleared here,
    // since the new good may have neither.
    CLEAR_PLANTILLA(mercanciaDetalle);
    showMap(m.DETALLE_MERCANCIA, true);
    CLEAR_PLANTILLA(mercanciaCantidadTrans);
    {
        const QSignalBlocker quiet(LVCANTIDADTRANS);
        LVCANTIDADTRANS->clear();
    }
    for (int j = 0; j < m.CANTIDAD_TRANSPORTA_LISTA.size(); ++j)
        LVCANTIDADTRANS->addItem(QString::number(j + 1));
    // Shows the first quantity through the list's handler, which reads the good's row again, so
    // LVMercancia must already stand on this good.
    if (!m.CANTIDAD_TRANSPORTA_LISTA.isEmpty())
        LVCANTIDADTRANS->setCurrentRow(0);
}

// The good is not range-checked here: the caller must pass a valid row of LVMercancia, whose items
// match MERCANCIAS one to one. Only j is checked.
void TFCARTAPORTE_ADM::SHOW_CANTIDAD(int good, int j)
{
    const TMERCANCIA& m = cp_dto->CP_MERCANCIA->MERCANCIAS.at(good);
    if (j >= m.CANTIDAD_TRANSPORTA_LISTA.size())
        return;
    for (const char* name : {"Ed_CT_Cantidad", "ED_DOMICILIO_IDOrigen", "ED_DOMICILIO_IDDestino"})
        edits_.setText(name, {});
    const TCP_ATRIBUTOS& cantidad = m.CANTIDAD_TRANSPORTA_LISTA.at(j);
    for (auto it = cantidad.begin(); it != cantidad.end(); ++it) {
        if (it.key() == "Cantidad") {
            edits_.setText("Ed_CT_Cantidad", it.value());
            continue;
        }
        edits_.setText("ED_" + it.key(), it.value());
        showDescription(it.key(), it.value(), {}, &cantidad);
        // The node stores just the id of each location; its address is looked up to fill the line
        // below.
        if (it.key() == "IDOrigen" || it.key() == "IDDestino")
            SHOW_DOMICILIO(it.key(), it.value());
    }
}

void TFCARTAPORTE_ADM::SHOW_DOMICILIO(const QString& key, const QString& id)
{
    if (!cp_dto)
        return;
    const TDMod& dm = TDMod::current();
    // The address is taken from the locations in memory, so one that has just been added can be
    // resolved before the complement is reloaded.
    edits_.setText("ED_DOMICILIO_" + key,
                   TCartaPorteService::GET_DOMICILIO(&cp_dto->CP_UBICACIONES, id, dm.PARAMS, dm.DBZUVA.params));
}

void TFCARTAPORTE_ADM::ADD_UBICACION()
{
    if (!cp_dto)
        return;
    CategoryPanelUBICACION->setExpanded(true);
    LVUBICACIONES->addItem(QString::number(nextCaption(LVUBICACIONES, 1)));
    TUBICACION u;
    u.UBICACION_DOMICILIO.insert("Pais", "MEX");
    // The element must be in the copy before its row is selected, since the handler reads it from
    // there by position.
    cp_dto->CP_UBICACIONES.append(u);
    // Sets the destination mask before the row is selected, so that clearing the boxes leaves "DE"
    // in the id. The new location has no type yet and SHOW_UBICACION would not set it.
    setTipo(false);
    LVUBICACIONES->setCurrentRow(LVUBICACIONES->count() - 1);
}

void TFCARTAPORTE_ADM::SBSaveUbicacionClick()
{
    const int i = LVUBICACIONES->currentRow();
    if (!cp_dto || i < 0)
        return;
    if (i >= cp_dto->CP_UBICACIONES.size()) {
        ui::info("ERROR, EL INDICE ES MAYOR", this);
        return;
    }
    // Reads into a new location and replaces the stored one only when everything was read, so a
    // validation error leaves the previous data whole.
    TUBICACION u;
    try {
        u.UBICACION_HEAD.insert("TipoUbicacion", RBDESTINO->isChecked() ? "Destino" : "Origen");
        // The day comes from one box and the time from the other, and the two are joined into a
        // single attribute.
        u.UBICACION_HEAD.insert("FechaHoraSalidaLlegada",
                                TUTILS_CFDI::FechaHoraSEPARATE(QDateTime(DT_FECHA->date(), QTime(0, 0)),
                                                               QDateTime(QDate::currentDate(), Dt_hora->time())));
        u.UBICACION_HEAD.insert("IDUbicacion", edits_.text("ED_IDUbicacion"));
        edits_.readInto(u.UBICACION_HEAD, "ED_", kPlantilla.PLANTILLA_UBICACION_HEAD);
        edits_.readInto(u.UBICACION_DOMICILIO, "ED_", kPlantilla.PLANTILLA_UBICACION_DOMICILIO);
    } catch (const AppError& e) {
        // The message is told again with a validation heading. As it is still an exception,
        // sectionThenSave does not go on to save.
        throw ui::retold(e, "VALIDACION:");
    }
    cp_dto->CP_UBICACIONES[i] = u;
    // A change of distance alters the complement's total. The box must be refreshed too, because
    // SAVE_COMPLEMENTO reads the header back from the boxes and an old figure there would undo the
    // new one.
    TCartaPorteService::VALIDAR_TOTAL_DISTANCIA_RECORRIDA_TOTAL(*cp_dto);
    edits_.setText("ED_TotalDistRec", cp_dto->CP_HEAD.value("TotalDistRec"));
}

void TFCARTAPORTE_ADM::SBFINDCLIENTESClick()
{
    TFindClientes search(*CONDB_CP, this);
    search.exec();
    // The search returns a key of 0 or less when no customer was chosen.
    if (search.CLAVE_SEL <= 0)
        return;
    const TListMapString rows = tclientes(*CONDB_CP, TDMod::current().LOGIN).GET_DATOS_CLI(1, search.CLAVE_SEL);
    if (!rows.isEmpty())
        SET_DATA_CLIENTE(rows.first());
}

// Fills the boxes only; the location itself changes when it is saved.
void TFCARTAPORTE_ADM::SET_DATA_CLIENTE(const TMapString& cliente)
{
    const QString rfc = cliente.value("RFC");
    // XAXX010101000 is the generic RFC that the SAT defines for sales to the general public; it is
    // used when the customer has none.
    edits_.setText("ED_RFCRemitenteDestinatario", rfc.isEmpty() ? "XAXX010101000" : rfc);
    const QList<std::pair<const char*, const char*>> fields{
        {"NombreRemitenteDestinatario", "NOMBRE"}, {"Calle", "DIRECCION"},     {"NumeroExterior", "NO_EXTERIOR"},
        {"NumeroInterior", "NO_INTERIOR"},       {"Referencia", "REFERENCIA"}, {"Colonia", "IDCOLONIA"},
        {"Localidad", "IDLOCALIDAD"},            {"Municipio", "IDMUNICIPIO"}, {"Estado", "IDESTADO"},
        {"CodigoPostal", "CP"}};
    // Every listed box is overwritten, so a column the customer lacks empties its box and no part
    // of the previous address remains.
    for (const auto& [key, column] : fields)
        edits_.setText(QString("ED_") + key, cliente.value(column));
    showAddressDescriptions();
}

void TFCARTAPORTE_ADM::SET_DATA_HOME(const TMapString& settings)
{
    // Checked before any box is touched, so a company without an RFC leaves the screen unchanged.
    if (!settings.contains("RFC_CIA"))
        throw AppError("Error al obetener RFC emisor");
    edits_.setText("ED_RFCRemitenteDestinatario", settings.value("RFC_CIA"));
    // An empty company name does not erase the name already in the box.
    if (!settings.value("NOMBRE").isEmpty())
        edits_.setText("ED_NombreRemitenteDestinatario", settings.value("NOMBRE"));
    const QList<std::pair<const char*, const char*>> fields{
        {"Calle", "CALLE_CIA"},      {"NumeroExterior", "NUMERO_CIA"}, {"NumeroInterior", "NO_INTERIOR"},
        {"Referencia", "REFERENCIA"}, {"Colonia", "IDCOLONIA"},         {"Localidad", "IDLOCALIDAD"},
        {"Municipio", "IDMUNICIPIO"}, {"Estado", "IDESTADO"},           {"CodigoPostal", "CP_CIA"}};
    for (const auto& [key, name] : fields)
        edits_.setText(QString("ED_") + key, settings.value(name));
    showAddressDescriptions();
}

// Text set in code does not emit editingFinished, so the descriptions wired to that signal must be
// asked for here. Locality and municipality are filtered by state, colony by postal code.
void TFCARTAPORTE_ADM::showAddressDescriptions()
{
    const QString estado = edits_.text("ED_Estado");
    showDescription("Colonia", edits_.text("ED_Colonia"), edits_.text("ED_CodigoPostal"));
    showDescription("Localidad", edits_.text("ED_Localidad"), estado);
    showDescription("Estado", estado, {});
    showDescription("Municipio", edits_.text("ED_Municipio"), estado);
}

void TFCARTAPORTE_ADM::SpeedButton1Click() { SAVE_MERCANCIAS(); }

void TFCARTAPORTE_ADM::SAVE_MERCANCIAS()
{
    if (!cp_dto || !cp_dto->CP_MERCANCIA)
        return;
    TCP_MERCANCIA& goods = *cp_dto->CP_MERCANCIA;
    // A collapsed panel is not read, and its data in the copy stays as it was.
    if (CategoryPanelMercancia->isExpanded()) {
        edits_.readInto(goods.CP_MERCANCIA_HEAD, "ED_", kPlantilla.PLANTILLA_MERCANCIAS);
        const int i = LVMercancia->currentRow();
        if (i >= 0 && i < goods.MERCANCIAS.size()) {
            TMERCANCIA& m = goods.MERCANCIAS[i];
            edits_.readInto(m.MERCANCIA_HEAD, "ED_", kPlantilla.PLANTILLA_MERCANCIAS_MERCANCIA);
            const int j = LVCANTIDADTRANS->currentRow();
            // Only the visible tab is read: index 1 is the detail, otherwise the selected
            // quantity. The quantity passes a table of equivalent names because its Cantidad box
            // is called Ed_CT_Cantidad.
            if (PC_MERCANCIA->currentIndex() == 1)
                edits_.readInto(m.DETALLE_MERCANCIA, "ED_", kPlantilla.PLANTILLA_MERCANCIAS_MERCANCIA_DETALLEMERCANCIA);
            else if (j >= 0 && j < m.CANTIDAD_TRANSPORTA_LISTA.size())
                edits_.readInto(m.CANTIDAD_TRANSPORTA_LISTA[j], "ED_",
                                kPlantilla.PLANTILLA_MERCANCIAS_MERCANCIA_CANTIDADTRANSPORTA,
                                TCP_EQUIVALENCIA_CANTIDAD_TRANSPORTA().KEY_EQUIVAL);
        }
    }
    if (CategoryPanelAutotrasnporte->isExpanded()) {
        TAUTOTRASPORTE& a = goods.AUTOTRANSPORTE;
        edits_.readInto(a.AUTOTRASPORTE_HEAD, "ED_", kPlantilla.PLANTILLA_AUTOTRASPORTE_HEAD);
        edits_.readInto(a.AUTOTRASPORTE_IDENTVEHI, "ED_", kPlantilla.PLANTILLA_AUTOTRASPORTE_IDENTVEHI);
        edits_.readInto(a.AUTOTRASPORTE_SEGUROS, "ED_", kPlantilla.PLANTILLA_AUTOTRASPORTE_SEGUROS);
    }
    // Checked after the goods are read, so that it works with the weights just typed; the header
    // is then shown again to reflect the result.
    TCartaPorteService::VALIDAR_PESO_TOTAL_MERCANCIA(*cp_dto);
    showMap(goods.CP_MERCANCIA_HEAD, true);
}

void TFCARTAPORTE_ADM::SBADDFROMTRASLADOClick()
{
    if (!cp_dto)
        return;
    // TD is set by SET_DATA_CFDI; without it there is no transfer to take products from.
    if (TD <= 0) {
        ui::info("NO EXISTE EL TIPO DE DOCUMENTO", this);
        return;
    }
    TCartaPorteService::LOAD_PRODUCTOS_FROM_TRASLADO_TO_CP(SERIE, TD, *cp_dto, *CONDB_CP, FOLIO);
    if (cp_dto->CP_MERCANCIA && !cp_dto->CP_MERCANCIA->MERCANCIAS.isEmpty())
        SHOW_MERCANCIAS();
}

void TFCARTAPORTE_ADM::ADD_MERCANCIA()
{
    if (!cp_dto)
        return;
    LVMercancia->addItem(QString::number(nextCaption(LVMercancia, 1)));
    // The goods node is optional and is created with the first good. SAVE_MERCANCIAS does nothing
    // until it exists.
    if (!cp_dto->CP_MERCANCIA)
        cp_dto->CP_MERCANCIA.emplace();
    TMERCANCIA m;
    m.MERCANCIA_HEAD.insert("MaterialPeligroso", "No");
    cp_dto->CP_MERCANCIA->MERCANCIAS.append(m);
    // Selected after the append, because the handler reads the new good from the copy.
    LVMercancia->setCurrentRow(LVMercancia->count() - 1);
}

void TFCARTAPORTE_ADM::SBADD_PRODUCTOClick()
{
    TFindmaterial search(this);
    search.ALLOW_MULTISELECT();
    search.habilitarProdGral();
    search.exec();
    // The product goes into the boxes of the selected good, so a row is needed as well as a
    // choice.
    if (search.selected().CVE_ALM.isEmpty() || LVMercancia->currentRow() < 0)
        return;
    const TMATERIA& product = search.selected();
    edits_.setText("ED_BienesTransp", product.IDPRODSERVSAT.trimmed());
    edits_.setText("ED_Descripcion", product.NOMBRE.trimmed());
    edits_.setText("ED_ClaveUnidad", product.IDUNIDADSAT.trimmed());
    // The boxes were filled in code, which does not trigger their lookups, so both descriptions
    // are requested here.
    showDescription("ClaveUnidad", edits_.text("ED_ClaveUnidad"), {});
    showDescription("BienesTransp", edits_.text("ED_BienesTransp"), {});
}

void TFCARTAPORTE_ADM::SB_DEL_NODO_MERCANCIAClick()
{
    const int i = LVMercancia->currentRow();
    if (!cp_dto || !cp_dto->CP_MERCANCIA || i < 0) {
        ui::info("SELECCIONAR ITEM MERCANCIA ... ", this);
        return;
    }
    if (!ui::confirm("¿ESTAS SEGURO DE ELIMINAR LA INFORMACION DEL NODO MERCANCIA?", this))
        return;
    // The copy and the list lose the same position, with signals blocked until both agree;
    // otherwise the handler could show a good by a row that no longer matches.
    cp_dto->CP_MERCANCIA->MERCANCIAS.removeAt(i);
    {
        const QSignalBlocker quiet(LVMercancia);
        delete LVMercancia->takeItem(i);
        const QSignalBlocker quietToo(LVCANTIDADTRANS);
        LVCANTIDADTRANS->clear();
    }
    CLEAR_PLANTILLA(mercanciaCantidadTrans);
    CLEAR_PLANTILLA(mercanciaDetalle);
    if (LVMercancia->count() == 0) {
        CLEAR_PLANTILLA(mercancia);
    } else {
        // Removing an item may leave row 0 already current, and setting it again would emit
        // nothing. Passing through -1 forces a change: deleting the first of three goods then
        // shows the former second one.
        LVMercancia->setCurrentRow(-1);
        LVMercancia->setCurrentRow(0);
    }
}

void TFCARTAPORTE_ADM::ADD_CANTIDAD_TRANSPORTA()
{
    const int i = LVMercancia->currentRow();
    if (!cp_dto || !cp_dto->CP_MERCANCIA || i < 0 || i >= cp_dto->CP_MERCANCIA->MERCANCIAS.size()) {
        ui::info("SELECCIONAR ITEM MERCANCIA", this);
        return;
    }
    LVCANTIDADTRANS->addItem(QString::number(nextCaption(LVCANTIDADTRANS, 0)));
    // An empty quantity is added to the copy before its row is selected, so that SHOW_CANTIDAD
    // finds it.
    cp_dto->CP_MERCANCIA->MERCANCIAS[i].CANTIDAD_TRANSPORTA_LISTA.append(TCP_ATRIBUTOS());
    LVCANTIDADTRANS->setCurrentRow(LVCANTIDADTRANS->count() - 1);
}

void TFCARTAPORTE_ADM::DEL_CANTIDAD_TRANSPORTA()
{
    const int i = LVMercancia->currentRow();
    if (!cp_dto || !cp_dto->CP_MERCANCIA || i < 0) {
        ui::info("SELECCIONAR ITEM MERCANCIA ... ", this);
        return;
    }
    const int j = LVCANTIDADTRANS->currentRow();
    if (j < 0) {
        ui::info("SELECCIONAR ITEM CANTIDAD TRANSPORTADA ", this);
        return;
    }
    if (!ui::confirm("¿ESTAS SEGURO DE ELIMINAR LA INFORMACION DEL NODO CANTIDAD TRASNPORTA?", this))
        return;
    // The quantity list has one item per element in the same order, so the row is also the index
    // in the copy. Both must be removed together.
    cp_dto->CP_MERCANCIA->MERCANCIAS[i].CANTIDAD_TRANSPORTA_LISTA.removeAt(j);
    {
        const QSignalBlocker quiet(LVCANTIDADTRANS);
        delete LVCANTIDADTRANS->takeItem(j);
    }
    CLEAR_PLANTILLA(mercanciaCantidadTrans);
}

void TFCARTAPORTE_ADM::BBDEL_DETALLEClick()
{
    const int i = LVMercancia->currentRow();
    if (!cp_dto || !cp_dto->CP_MERCANCIA || i < 0) {
        ui::info("SELECCIONAR ITEM MERCANCIA ... ", this);
        return;
    }
    if (!ui::confirm("¿ESTAS SEGURO DE ELIMINAR LA INFORMACION DEL NODO DETALLE DE MERCANCIA?", this))
        return;
    // Empties the detail attributes; the good and its quantities remain.
    cp_dto->CP_MERCANCIA->MERCANCIAS[i].DETALLE_MERCANCIA.clear();
    CLEAR_PLANTILLA(mercanciaDetalle);
}

void TFCARTAPORTE_ADM::BBDELAUTOTRANSPORTEClick()
{
    if (!cp_dto || !ui::confirm("¿ESTAS SEGURO DE ELIMINAR LA INFORMACION DEL NODO AUTOTRANSPORTE?", this))
        return;
    if (cp_dto->CP_MERCANCIA)
        cp_dto->CP_MERCANCIA->AUTOTRANSPORTE = TAUTOTRASPORTE();
    for (TSelecPlantilla kind : {mercanciaAutotransporteHead, mercanciaAutotransporteIdentVehi, mercanciaAutotransporteSeguros})
        CLEAR_PLANTILLA(kind);
}

void TFCARTAPORTE_ADM::SBSAVETRANSPORTEClick()
{
    if (!cp_dto)
        return;
    // The figure is created on the first save, so first() below has an element to return.
    if (cp_dto->CP_TIPOFIGURA.isEmpty())
        cp_dto->CP_TIPOFIGURA.append(TCP_TIPOFIGURA());
    edits_.readInto(cp_dto->CP_TIPOFIGURA.first().TIPO_FIGURA_HEAD, "ED_", kPlantilla.PLANTILLA_TIPOS_FIGURA_HEAD);
}

void TFCARTAPORTE_ADM::BB_DEL_TRANSPORTEClick()
{
    if (!cp_dto || cp_dto->CP_TIPOFIGURA.isEmpty())
        return;
    // The attributes are emptied but the element stays in the list.
    cp_dto->CP_TIPOFIGURA.first().TIPO_FIGURA_HEAD.clear();
    CLEAR_PLANTILLA(tiposFigura);
}

// Runs the section's work and the save under one guard, so an error in the section prevents the
// save. The guard runs the lambda before returning, which is why capturing the section by
// reference works.
void TFCARTAPORTE_ADM::sectionThenSave(const std::function<void()>& section)
{
    ui::guarded(this, [this, &section] {
        if (!cp_dto)
            return;
        section();
        SAVE_COMPLEMENTO();
    });
}

void TFCARTAPORTE_ADM::SAVE_COMPLEMENTO()
{
    if (!cp_dto)
        return;
    complementparts::saveAndTell(this, [this] {
        // Version and international flag are fixed before the header is read, whatever the loaded
        // complement had in them.
        edits_.setText("ED_Version", "3.0");
        edits_.setText("ED_TranspInternac", "No");
        edits_.readInto(cp_dto->CP_HEAD, "ED_", kPlantilla.PLANTILLA_HEAD);
        // The whole copy is written, not just the section that changed, so earlier additions kept
        // in memory are stored as well.
        TCartaPorteService::SAVE_CP_FROM_DTO_TO_XML(IDTRX, *cp_dto, *CONDB_CP);
    });
}

void TFCARTAPORTE_ADM::closeConnections() { complementparts::closeConnections({&CONDB_CP, &CON_SAT}); }

void TFCARTAPORTE_ADM::closeEvent(QCloseEvent* event)
{
    // Guarded so that an error while closing a connection does not keep the base class from
    // handling the close.
    ui::guarded(this, [this] { closeConnections(); });
    Tfwingen2::closeEvent(event);
}
