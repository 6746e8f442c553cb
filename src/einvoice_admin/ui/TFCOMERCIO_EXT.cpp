/*
 * Edits a foreign trade complement held in memory as CE_dto. INI_COMERCIOEXT finds or creates its
 * row, LOAD_CP_FROM_IDTRX reads it into CE_dto and fills the tabs, and each save copies the
 * controls of its part back before the whole object is written to row IDTRX. Controls are reached
 * by name through edits_, with GET_PLANTILLA supplying the keys, prefix and map of a part. Rows of
 * LVMercancia and entries of CE_MERCANCIAS correspond by position. CONDB_CE serves the complement
 * and the customer data, CON_SAT only the catalog descriptions.
 */
#include "einvoice_admin/ui/TFCOMERCIO_EXT.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/tclientes.h"
#include "core/rules/TDMod.h"
#include "einvoice_admin/ui/ComplementEditorParts.h"
#include "platform/base/AppError.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace cce;

namespace {

// Each name is both a label and the end of a control name, after ED_ for the emitter and ED_RE_
// for the receiver. The order sets the place in the grid: Estado, at index 7, goes to row 1 + 7 /
// 2 = 4, column 7 % 2 = 1.
const QStringList kDomicilio{"Calle",     "NumeroExterior", "NumeroInterior", "Colonia", "Localidad",
                             "Referencia", "Municipio",     "Estado",         "Pais",    "CodigoPostal"};

using complementparts::namedButton;

}  // namespace

TFCOMERCIO_EXT::TFCOMERCIO_EXT(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("COMERCIO EXTERIOR ADMINISTRACION");
    TDMod& dm = TDMod::current();
    CON_SAT = std::make_unique<TCON_DB>(TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "DB_SAT", true),
                                        dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1));
    CONDB_CE = dm.newConnection();
    buildUi();
}

// Covers a dialog destroyed without a close event; closeEvent makes the same call.
TFCOMERCIO_EXT::~TFCOMERCIO_EXT() { closeConnections(); }

// Builds the controls under the names that loading and saving look up later, so renaming one here
// cuts it off from its key.
void TFCOMERCIO_EXT::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    layout->addLayout(head);
    const QStringList headFields{"Version",       "CertificadoOrigen", "ClaveDePedimento", "TipoOperacion",
                                 "Incoterm",      "Subdivision",       "TipoCambioUSD",    "TotalUSD"};
    // Eight fields in two rows of four: Subdivision, at index 5, gets row 1, column 1. The ID then
    // takes row 2.
    for (int i = 0; i < headFields.size(); ++i)
        TNameBoundEdits::addField(*head, i / 4, i % 4, headFields[i], "ED_" + headFields[i])->setMinimumWidth(110);
    edits_.edit("ED_Version")->setReadOnly(true);
    EDIDCP = TNameBoundEdits::addField(*head, 2, 0, "ID", "EDIDCP");
    EDIDCP->setReadOnly(true);
    SBSaveData = namedButton("SBSaveData", "GUARDAR");
    head->addWidget(SBSaveData, 2, 3);

    tabs = new QTabWidget;
    // Emitter.
    auto* emisor = new QWidget;
    auto* eg = new QGridLayout(emisor);
    TNameBoundEdits::addField(*eg, 0, 0, "CURP", "ED_Curp");
    for (int i = 0; i < kDomicilio.size(); ++i)
        TNameBoundEdits::addField(*eg, 1 + i / 2, i % 2, kDomicilio[i], "ED_" + kDomicilio[i]);
    // The ten address fields end at row 5, so descriptions use rows 7 and 8 and the buttons row 9.
    // Colonia, at index 2, lands on row 8, column 0.
    for (int i = 0; i < 4; ++i) {
        const QString key = QStringList{"Estado", "Municipio", "Colonia", "Localidad"}[i];
        auto* desc = TNameBoundEdits::addField(*eg, 7 + i / 2, i % 2, "DESC " + key, "ED_DESC_" + key);
        desc->setReadOnly(true);
    }
    sbhome = namedButton("sbhome", "DATOS EMPRESA");
    SBSaveUbicacion = namedButton("SBSaveUbicacion", "GUARDAR");
    eg->addWidget(sbhome, 9, 0);
    eg->addWidget(SBSaveUbicacion, 9, 1);
    tabs->addTab(emisor, "EMISOR");
    // Receiver, its descriptions in its own controls.
    auto* receptor = new QWidget;
    auto* rg = new QGridLayout(receptor);
    TNameBoundEdits::addField(*rg, 0, 0, "NUM REG ID TRIB", "Ed_NumRegIdTrib");
    for (int i = 0; i < kDomicilio.size(); ++i)
        TNameBoundEdits::addField(*rg, 1 + i / 2, i % 2, kDomicilio[i], "ED_RE_" + kDomicilio[i]);
    // There is no Colonia description on this tab, which is why SET_DATA_HOME_TO_VIEW_RECEPTOR
    // looks up only three.
    for (int i = 0; i < 3; ++i) {
        const QString key = QStringList{"Estado", "Municipio", "Localidad"}[i];
        TNameBoundEdits::addField(*rg, 7 + i / 2, i % 2, "DESC " + key, "ED_RE_DESC_" + key)->setReadOnly(true);
    }
    SpeedButton5 = namedButton("SpeedButton5", "DATOS CLIENTE");
    SpeedButton6 = namedButton("SpeedButton6", "GUARDAR");
    rg->addWidget(SpeedButton5, 9, 0);
    rg->addWidget(SpeedButton6, 9, 1);
    tabs->addTab(receptor, "RECEPTOR");
    // Goods.
    auto* mercancias = new QWidget;
    auto* mg = new QGridLayout(mercancias);
    LVMercancia = new QListWidget;
    LVMercancia->setMaximumWidth(120);
    mg->addWidget(LVMercancia, 0, 0, 6, 1);
    auto* fields = new QGridLayout;
    const QStringList goods{"NoIdentificacion", "FraccionArancelaria", "CantidadAduana",
                            "UnidadAduana",     "ValorUnitarioAduana", "ValorDolares"};
    for (int i = 0; i < goods.size(); ++i)
        TNameBoundEdits::addField(*fields, i, 0, goods[i], "ED_" + goods[i]);
    TNameBoundEdits::addField(*fields, 2, 1, "", "ED_DESC_FraccionArancelaria")->setReadOnly(true);
    TNameBoundEdits::addField(*fields, 3, 1, "", "ED_DESC_UnidadAduana")->setReadOnly(true);
    mg->addLayout(fields, 0, 1, 6, 1);
    SB_ADD_NODO_MERCANCIA = namedButton("SB_ADD_NODO_MERCANCIA", "AGREGAR");
    SB_DEL_NODO_MERCANCIA = namedButton("SB_DEL_NODO_MERCANCIA", "ELIMINAR");
    SpeedButton1 = namedButton("SpeedButton1", "GUARDAR");
    mg->addWidget(SB_ADD_NODO_MERCANCIA, 6, 0);
    mg->addWidget(SB_DEL_NODO_MERCANCIA, 7, 0);
    mg->addWidget(SpeedButton1, 6, 1);
    tabs->addTab(mercancias, "MERCANCIAS");
    layout->addWidget(tabs);

    // SET_DATA_HOME_TO_VIEW has no source for the emitter's country, so this preset stays until a
    // loaded complement or the user replaces it. The receiver's is overwritten from the customer's
    // data.
    edits_.setText("ED_Pais", "MEX");
    edits_.setText("ED_RE_Pais", "MEX");
    for (const char* name : {"ED_CodigoPostal", "ED_Pais", "ED_Municipio", "ED_RE_CodigoPostal", "ED_RE_Pais",
                             "ED_NoIdentificacion"})
        TNameBoundEdits::markMandatory(edits_.edit(name));

    // The inner lambda holds its own copy of kinds because it runs on a click, long after buildUi
    // has returned.
    const auto guardedSave = [this](QList<TSelecPlantilla> kinds) {
        return [this, kinds] { ui::guarded(this, [this, kinds] { save(kinds); }); };
    };
    connect(SBSaveData, &QPushButton::clicked, this, guardedSave({ce_Head}));
    connect(SBSaveUbicacion, &QPushButton::clicked, this, guardedSave({ce_Emisor_head, ce_Emisor_Domicilio}));
    connect(SpeedButton6, &QPushButton::clicked, this, guardedSave({ce_Receptor_head, ce_Receptor_Domicilio}));
    connect(SpeedButton1, &QPushButton::clicked, this, guardedSave({ce_Mercancia}));
    connect(SB_ADD_NODO_MERCANCIA, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { ADD_NODO_MERCANCIA(); }); });
    connect(SB_DEL_NODO_MERCANCIA, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { DEL_NODO_MERCANCIA_MERCANCIA(); }); });
    // SHOW_MERCANCIA writes only the keys the goods have, so the fields are cleared first;
    // otherwise values of the previously selected goods would remain. Typed values reach CE_dto
    // only through a save, so changing the row discards unsaved ones. A row of -1 means no
    // selection and is ignored.
    connect(LVMercancia, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && CE_dto) {
            CLEAR_PLANTILLA_ON_TEDIT(ce_Mercancia);
            SHOW_MERCANCIA(row);
        }
    });
    connect(sbhome, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { SET_DATA_HOME_TO_VIEW(TDMod::current().PARAMS); }); });
    // ID_CLIENTE is read at the click, so it is the customer of the last INI_COMERCIOEXT. When no
    // row is found the fields keep their contents.
    connect(SpeedButton5, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            const TListMapString rows = tclientes(*CONDB_CE, TDMod::current().LOGIN).GET_DATOS_CLI(1, ID_CLIENTE);
            if (!rows.isEmpty())
                SET_DATA_HOME_TO_VIEW_RECEPTOR(rows.first());
        });
    });
    edits_.onEnter(
        edits_.edit("ED_Estado"),
        [this] { LOAD_CATALOGOS_UBICACION("Estado", edits_.text("ED_Estado"), {}, "ED_DESC_Estado"); }, "c_Estado",
        {}, "ED_DESC_Estado");
}

// The row is found or created on the caller's connection but loaded through CONDB_CE, so a new row
// has to be committed before the load can see it. IDTRX, the row that saves write to, changes only
// after the load has returned.
void TFCOMERCIO_EXT::INI_COMERCIOEXT(int folsal, int VIDCLIENTE, TCON_DB& VCONDB)
{
    ID_CLIENTE = VIDCLIENTE;
    TCARTAPORTEBEAN row;
    TComercioExteriorServices::find_OR_Create_CartaProteDTO(folsal, VCONDB, row);
    complementparts::requireId(row.TRX_CP, EDIDCP, SBSaveData);
    LOAD_CP_FROM_IDTRX(row.TRX_CP);
    IDTRX = row.TRX_CP;
    EDIDCP->setText(QString::number(IDTRX));
}

// Replaces CE_dto and refills the screen from it. Without a stored complement it leaves an empty
// object rather than null, because saving, adding and deleting goods do nothing while CE_dto is
// null.
void TFCOMERCIO_EXT::LOAD_CP_FROM_IDTRX(int id)
{
    CE_dto = TComercioExteriorServices::GET_CE_DTO(id, *CONDB_CE);
    CLEAR_ALL_VIEWS();
    if (CE_dto) {
        FILL_ALL_CE();
        return;
    }
    // Set after the clearing so that it is not wiped. It is only on screen until a save reads the
    // controls into the new object.
    edits_.setText("ED_Version", "1.1");
    CE_dto = std::make_unique<tComercioExterior>();
    ui::info("CARTA PORTE SIN REGISTRO ...", this);
}

void TFCOMERCIO_EXT::CLEAR_ALL_VIEWS()
{
    CLEAR_PLANTILLA_ON_TEDIT(ce_Head);
    CLEAR_PLANTILLA_ON_TEDIT(ce_Mercancia);
    LVMercancia->clear();
}

void TFCOMERCIO_EXT::FILL_ALL_CE()
{
    // Goods are left out of this loop because they depend on the selected row; SETMERCANCIAS lists
    // them and selects the first.
    for (TSelecPlantilla kind : {ce_Head, ce_Emisor_head, ce_Emisor_Domicilio, ce_Receptor_head, ce_Receptor_Domicilio})
        SHOW_PLANTILLA_ON_TEDIT(kind);
    SETMERCANCIAS();
}

// GET_PLANTILLA returns the keys of the part and sets prefix and map, the latter pointing at the
// data to show. A map left null means there is nothing to show.
void TFCOMERCIO_EXT::SHOW_PLANTILLA_ON_TEDIT(TSelecPlantilla kind)
{
    QString prefix;
    TCP_ATRIBUTOS* map = nullptr;
    const TCP_CLAVES keys = TComercioExteriorServices::GET_PLANTILLA(prefix, kind, map, *CE_dto, 0);
    if (map)
        edits_.show(*map, prefix, keys);
}

// Only the key list is needed, so an empty object and index -1 are passed and the map is not used.
// Clearing therefore works before anything is loaded and when there are no goods.
void TFCOMERCIO_EXT::CLEAR_PLANTILLA_ON_TEDIT(TSelecPlantilla kind)
{
    QString prefix;
    TCP_ATRIBUTOS* map = nullptr;
    tComercioExterior none;
    edits_.clear("ED_", TComercioExteriorServices::GET_PLANTILLA(prefix, kind, map, none, -1));
}

// Appends to LVMercancia, so the list must be empty beforehand; CLEAR_ALL_VIEWS sees to that
// during a load. Selecting row 0 fires the row handler, which fills the fields.
void TFCOMERCIO_EXT::SETMERCANCIAS()
{
    if (CE_dto->CE_MERCANCIAS.isEmpty())
        return;
    CLEAR_PLANTILLA_ON_TEDIT(ce_Mercancia);
    for (int i = 0; i < CE_dto->CE_MERCANCIAS.size(); ++i)
        LVMercancia->addItem(QString::number(i + 1));
    LVMercancia->setCurrentRow(0);
}

// IDX must be a valid position in CE_MERCANCIAS. Keys missing from the map leave their controls
// untouched, so the caller clears them first.
void TFCOMERCIO_EXT::SHOW_MERCANCIA(int IDX)
{
    const TCP_ATRIBUTOS& map = CE_dto->CE_MERCANCIAS.at(IDX).MERCANCIA_HEAD;
    for (auto it = map.begin(); it != map.end(); ++it)
        edits_.setText("ED_" + it.key(), it.value());
}

void TFCOMERCIO_EXT::FILL_DATA_TO_DTO_FROM_VIEW_TO_DTO_CE(TSelecPlantilla kind)
{
    // The index matters only for goods; the other kinds pass 0.
    int index = 0;
    if (kind == ce_Mercancia) {
        index = LVMercancia->currentRow();
        // Thrown before anything is copied, and it leaves save() ahead of the write, so the stored
        // complement stays unchanged.
        if (index < 0)
            throw AppError("SELECCIONA UNA MERCANCIA ...");
    }
    QString prefix;
    TCP_ATRIBUTOS* map = nullptr;
    const TCP_CLAVES keys = TComercioExteriorServices::GET_PLANTILLA(prefix, kind, map, *CE_dto, index);
    if (map)
        edits_.readInto(*map, prefix, keys);
}

// Copies all the given parts first and writes once: the emitter's button reads its head, then its
// address, then stores. Edits on other tabs stay on screen only, while changes already in CE_dto
// are written along.
void TFCOMERCIO_EXT::save(const QList<TSelecPlantilla>& kinds)
{
    if (!CE_dto)
        return;
    for (TSelecPlantilla kind : kinds)
        FILL_DATA_TO_DTO_FROM_VIEW_TO_DTO_CE(kind);
    SAVE_DTO_TO_XML();
}

void TFCOMERCIO_EXT::SAVE_DTO_TO_XML() { TComercioExteriorServices::SAVE_CE_FROM_DTO_TO_XML(IDTRX, *CE_dto, *CONDB_CE); }

void TFCOMERCIO_EXT::ADD_NODO_MERCANCIA()
{
    if (!CE_dto)
        return;
    // The number follows the last label, not the count: after deleting 2 from 1, 2, 3 the next is
    // 4, at row 2. Labels are for display only, and a reload numbers them from 1 again.
    const int last = LVMercancia->count() > 0 ? LVMercancia->item(LVMercancia->count() - 1)->text().toInt() : 0;
    // The object grows before the list does, because selecting the new row makes the handler read
    // CE_MERCANCIAS at that position.
    CE_dto->CE_MERCANCIAS.append(cce::TMERCANCIA());
    LVMercancia->addItem(QString::number(last + 1));
    LVMercancia->setCurrentRow(LVMercancia->count() - 1);
}

void TFCOMERCIO_EXT::DEL_NODO_MERCANCIA_MERCANCIA()
{
    if (!CE_dto)
        return;
    const int row = LVMercancia->currentRow();
    if (row < 0) {
        ui::info("SELECCIONAR ITEM MERCANCIA ... ", this);
    } else if (ui::confirm("¿ESTAS SEGURO DE ELIMINAR LA INFORMACION DEL NODO MERCANCIA?", this)) {
        CE_dto->CE_MERCANCIAS.removeAt(row);
        // takeItem passes ownership of the item to the caller, so it has to be deleted here.
        delete LVMercancia->takeItem(row);
        if (LVMercancia->count() == 0)
            CLEAR_PLANTILLA_ON_TEDIT(ce_Mercancia);
        else
            LVMercancia->setCurrentRow(0);
    }
    complementparts::saveAndTell(this, [this] { SAVE_DTO_TO_XML(); });
}

void TFCOMERCIO_EXT::LOAD_CATALOGOS_UBICACION(const QString& key_, const QString& valorID, const QString& VFILTRO,
                                              const QString& descName)
{
    edits_.showDescription(descName,
                           TCartaPorteService::LOAD_DESCRIPCION_FROM_CATALOGOS(key_, valorID, *CON_SAT, VFILTRO));
}

// Fills the emitter's controls from the company parameters; nothing reaches CE_dto until that tab
// is saved. A parameter that is absent empties its field.
void TFCOMERCIO_EXT::SET_DATA_HOME_TO_VIEW(const TMapString& PS)
{
    const QList<std::pair<const char*, const char*>> fields{
        {"ED_Calle", "CALLE_CIA"},       {"ED_NumeroExterior", "NUMERO_CIA"}, {"ED_NumeroInterior", "NO_INTERIOR"},
        {"ED_Referencia", "REFERENCIA"}, {"ED_Colonia", "IDCOLONIA"},         {"ED_Localidad", "IDLOCALIDAD"},
        {"ED_Municipio", "IDMUNICIPIO"}, {"ED_Estado", "IDESTADO"},           {"ED_CodigoPostal", "CP_CIA"}};
    for (const auto& [control, key] : fields)
        edits_.setText(control, PS.value(key));
    const QString estado = edits_.text("ED_Estado");
    // The lookups read the codes back from the controls, so the loop above must run first. Colonia
    // is filtered by postal code, Localidad and Municipio by state, and Estado has no filter.
    LOAD_CATALOGOS_UBICACION("Colonia", edits_.text("ED_Colonia"), edits_.text("ED_CodigoPostal"), "ED_DESC_Colonia");
    LOAD_CATALOGOS_UBICACION("Localidad", edits_.text("ED_Localidad"), estado, "ED_DESC_Localidad");
    LOAD_CATALOGOS_UBICACION("Estado", estado, {}, "ED_DESC_Estado");
    LOAD_CATALOGOS_UBICACION("Municipio", edits_.text("ED_Municipio"), estado, "ED_DESC_Municipio");
}

void TFCOMERCIO_EXT::SET_DATA_HOME_TO_VIEW_RECEPTOR(const TMapString& cliente)
{
    const QList<std::pair<const char*, const char*>> fields{
        {"ED_RE_Calle", "DIRECCION"},          {"ED_RE_Pais", "RESIDENCIAFISCAL"},   {"ED_RE_Estado", "IDESTADO"},
        {"ED_RE_CodigoPostal", "CP_EXTRANJERO"}, {"Ed_NumRegIdTrib", "NUMREGIDTRIB"}, {"ED_RE_NumeroExterior", "NO_EXTERIOR"},
        {"ED_RE_Colonia", "IDCOLONIA"},        {"ED_RE_Localidad", "IDLOCALIDAD"},   {"ED_RE_Municipio", "IDMUNICIPIO"}};
    for (const auto& [control, key] : fields)
        edits_.setText(control, cliente.value(key));
    // The customer's data is not used for these two, so they are blanked to keep a former address
    // from mixing with the new one.
    edits_.setText("ED_RE_NumeroInterior", {});
    edits_.setText("ED_RE_Referencia", {});
    const QString estado = edits_.text("ED_RE_Estado");
    LOAD_CATALOGOS_UBICACION("Localidad", edits_.text("ED_RE_Localidad"), estado, "ED_RE_DESC_Localidad");
    LOAD_CATALOGOS_UBICACION("Estado", estado, {}, "ED_RE_DESC_Estado");
    LOAD_CATALOGOS_UBICACION("Municipio", edits_.text("ED_RE_Municipio"), estado, "ED_RE_DESC_Municipio");
}

void TFCOMERCIO_EXT::closeConnections() { complementparts::closeConnections({&CONDB_CE, &CON_SAT}); }

// The connections are opened only in the constructor, so a closed dialog has to be constructed
// again rather than shown again.
void TFCOMERCIO_EXT::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] { closeConnections(); });
    QDialog::closeEvent(event);
}
