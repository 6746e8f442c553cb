/*
 * Builds the small catalog screens, each as a constructor that hands CatalogGridScreen a title, a
 * query with its table, key and field list, the grid's columns and the navigator buttons. The
 * constructor bodies then add what sets a screen apart, such as buttons, hooks and pages, and call
 * openRows() last, once that setup is in place. SAT codes reach units, payment types and
 * currencies through the shared pickSat(). The currency screen also hands its choice to other
 * screens through the SEL_ fields of the data module.
 */
#include "core/ui/SmallCatalogs.h"
#include "core/base/TCON_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFPARAM_SAT.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/grid/FieldBinder.h"
#include "platform/ui/UiMessages.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace {

// Clears the four move bits from the full button set and leaves the other bits as they are.
const int kNoMoves =
    DbNavigator::All & ~(DbNavigator::First | DbNavigator::Prior | DbNavigator::Next | DbNavigator::Last);

// Picks a value of a SAT catalog into two fields of the current row and posts it. With
// browsedToo a browsed row is put into edit first; otherwise only a row already being edited
// or inserted takes the value.
void pickSat(EditGridModel& rows, QWidget* parent, const QString& catalog, const QString& idField,
             const QString& descField, bool browsedToo)
{
    // The picker opens before the row is checked, so it appears even over an empty grid. No
    // choice, or no current row, leaves the data untouched.
    const auto choice = TFPARAM_SAT::pick(parent, catalog);
    if (!choice || rows.currentRow() < 0)
        return;
    // A row already in edit or insert skips this block. For a browsed row browsedToo decides:
    // TFUNIDAD passes true and gets edit() first, while TFTIPO_PAGOS and TFMONEDA pass false and
    // the pick is dropped.
    if (!rows.isEditing()) {
        if (!browsedToo)
            return;
        rows.edit();
    }
    rows.setValue(idField, choice->id);
    rows.setValue(descField, choice->desc);
    // Posting here stores the code and its description together, along with whatever else was
    // pending in the row.
    rows.post();
}

// Serves twice in TFALMACEN: as the shown columns and, with three more names added, as the field
// list of the table. A name added here lands in both.
const QStringList kWarehouseGrid = {"CLAVE",       "DESCRIPCION", "UBICACION", "TIPO",      "DIRECCION", "NO_EXTERIOR",
                                    "NO_INTERIOR", "COLONIA",     "LOCALIDAD", "MUNICIPIO", "CP"};
const QHash<QString, QString> kWarehouseCaptions{
    {"CLAVE", "CLAVE ALMACEN"},   {"DESCRIPCION", "NOMBRE DEL ALMACEN"}, {"UBICACION", "UBICACION (1 = ESTE)"},
    {"TIPO", "TIPO (L/M)"},       {"DIRECCION", "CALLE"},                {"NO_EXTERIOR", "NUM. EXTERIOR"},
    {"NO_INTERIOR", "NUM. INTERIOR"}, {"COLONIA", "COLONIA O BARRIO"},    {"LOCALIDAD", "LOCALIDAD O CIUDAD"},
    {"MUNICIPIO", "MUNICIPIO O DELEGACION"}, {"CP", "CODIGO POSTAL"}};

// The supplier page: field, label.
const QList<QPair<QString, QString>> kSupplierFields = {
    {"CVE_PROV", "CVE PROV."},
    {"NOMBRE", "NOMBRE"},
    {"DOMICILIO", "DOMICILIO"},
    {"COLONIA", "COLONIA"},
    {"POBLACION", "POBLACION"},
    {"COD_POSTAL", "COD. POS."},
    {"CVE_EDO", "CVE EDO."},
    {"TELEFONO", "TELEFONO"},
    {"FAX", "FAX"},
    {"RFC", "RFC"},
    {"FECHA_ALTA", "FECHA ALTA"},
    {"CONTACTO", "CONTACTO"},
    {"PLAZO_PAGO", "PLAZO PAGO"},
    {"DESCTO", "DESC."},
    {"ENTREGA", "ENTREGA"},
    {"CIA", "EMPRESA"},
    {"MONEDA", "MONEDA"},
    {"PRODUCTOR", "PRODUCTOR"},
};

}  // namespace

// REFERENCIA, ESTADO and CIA are in the field list but have no column in the grid. CIA is half of
// the key, so two companies can use the same CLAVE.
TFALMACEN::TFALMACEN(QWidget* parent)
        : CatalogGridScreen("ADMINISTRADOR DE ALMACENES",
                            {"select * from ALMACEN where cia=:vcia order by clave",
                             "ALMACEN",
                             {"CIA", "CLAVE"},
                             kWarehouseGrid + QStringList{"REFERENCIA", "ESTADO", "CIA"}},
                            plainColumns(kWarehouseGrid, kWarehouseCaptions), DbNavigator::All, parent)
{
    auto* company = new QLabel("COMPAÑIA: " + TDMod::current().NOM_SYS);
    body()->insertWidget(0, company);
    // Of the screens here, only this one and TFPROV filter their query on :vcia, and both call
    // stampCompany() before openRows().
    stampCompany();
    openRows();
}

// Builds two pages over the same rows: the grid moves into "General", and "Detalle" gets one bound
// editor for each entry of kSupplierFields.
TFPROV::TFPROV(QWidget* parent)
        : CatalogGridScreen("ADMINISTRADOR DE PROVEEDORES",
                            {"select * from proveedor where cia=:vcia order by cve_prov",
                             "PROVEEDOR",
                             {"CIA", "CVE_PROV"},
                             [] {
                                 // Derives the field list from kSupplierFields, so a field added
                                 // there reaches both the page and the list. Leaving out CVE_EDO
                                 // takes the 18 entries down to 17.
                                 QStringList fields;
                                 for (const auto& f : kSupplierFields)
                                     if (f.first != "CVE_EDO")
                                         fields << f.first;
                                 return fields;
                             }()},
                            plainColumns({"CVE_PROV", "NOMBRE", "RFC", "TELEFONO", "CONTACTO", "POBLACION"},
                                         {{"CVE_PROV", "CLAVE PROVEEDOR"}, {"NOMBRE", "NOMBRE DEL PROVEEDOR"},
                                          {"RFC", "R.F.C."}, {"TELEFONO", "TELEFONOS"},
                                          {"CONTACTO", "PERSONA DE CONTACTO"}, {"POBLACION", "POBLACION O CIUDAD"}}),
                            DbNavigator::All, parent)
{
    rows()->setPageSize(200);
    // The list can't be edited in place, which leaves the double click free to open the detail
    // page.
    grid()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pages_ = new QTabWidget;
    // The grid starts out in the body layout, so it is taken out before the tab widget adopts it.
    // The tab widget goes into the body further down.
    body()->removeWidget(grid());
    pages_->addTab(grid(), "General");
    auto* detail = new QWidget;
    auto* form = new QGridLayout(detail);
    auto* binder = new FieldBinder(rows(), this);
    // Read once, while the screen is built, so a currency added later appears in the combo only
    // when the screen is created anew.
    const TLIST_DATOS_CVE currencies =
        TCATALOGOSDAO(connection()).GET_CATALOGO("ID_MONEDA", "DESCRIPCION", "MONEDA", "ID_MONEDA");
    for (int i = 0; i < kSupplierFields.size(); ++i) {
        const auto& [name, label] = kSupplierFields[i];
        QWidget* box = nullptr;
        if (name == "MONEDA") {
            auto* combo = new QComboBox;
            // LIST_DATO and LIST_CVE are read by the same index and must run in parallel. The
            // description is shown and the trimmed key is kept as the item's data.
            for (int c = 0; c < currencies.LIST_CVE.size(); ++c)
                combo->addItem(currencies.LIST_DATO[c], currencies.LIST_CVE[c].trimmed());
            binder->bind(combo, name);
            box = combo;
        } else if (name == "FECHA_ALTA") {
            auto* date = new QDateEdit;
            date->setDisplayFormat("dd/MM/yyyy");
            // QDateEdit shows this blank in place of its minimum date.
            date->setSpecialValueText(" ");
            binder->bind(date, name);
            box = date;
        } else {
            auto* edit = new QLineEdit;
            // CVE_EDO is not in the field list and CIA is part of the key, so neither can be typed
            // over here.
            edit->setReadOnly(name == "CVE_EDO" || name == "CIA");
            binder->bind(edit, name);
            box = edit;
        }
        // field() finds the box by this object name, so it has to be the field name.
        box->setObjectName(name);
        // Two fields share a layout row, each taking a label column and an editor column. Entry 5,
        // COD_POSTAL, goes to row 5 / 2 = 2, with its label in column (5 % 2) * 2 = 2 and its
        // editor in column 3.
        form->addWidget(new QLabel(label), i / 2, (i % 2) * 2);
        form->addWidget(box, i / 2, (i % 2) * 2 + 1);
    }
    // The 18 fields fill rows 0 to 8, so rowCount() is 9 and the stretch goes to the empty row
    // below them, which keeps the fields together at the top.
    form->setRowStretch(form->rowCount(), 1);
    pages_->addTab(detail, "Detalle");
    body()->addWidget(pages_, 1);
    connect(grid(), &QTableView::doubleClicked, this, [this] { pages_->setCurrentIndex(1); });
    // A new supplier can't be typed into the list, so an insert jumps to the page with the
    // editors.
    connect(rows(), &EditGridModel::stateChanged, this, [this](EditGridModel::State s) {
        if (s == EditGridModel::State::Insert)
            pages_->setCurrentIndex(1);
    });
    rows()->onNewRecord = [](EditGridModel& m) { m.setValue("FECHA_ALTA", QDate::currentDate()); };
    rows()->beforePost = [](EditGridModel& m) {
        if (m.text("MONEDA").isEmpty())
            throw AppError("EL CAMPO MONEDA ES OBLIGATORIO");
    };
    stampCompany();
    openRows();
}

// Page 1 is "Detalle", the second tab added, so changing the tab order would break this lookup. A
// name that no box carries gives null.
QWidget* TFPROV::field(const QString& name) const { return pages_->widget(1)->findChild<QWidget*>(name); }

TFCOLORES::TFCOLORES(QWidget* parent)
        : CatalogGridScreen("COLORES",
                            {"select * from COLORES order by COLOR", "COLORES", {"COLOR"}, {"COLOR", "DESCRIPCION"}},
                            plainColumns({"COLOR", "DESCRIPCION"}, {{"COLOR", "CLAVE COLOR"}, {"DESCRIPCION", "NOMBRE DEL COLOR"}}), DbNavigator::All, parent)
{
    openRows();
}

TFBANCOS::TFBANCOS(QWidget* parent)
        : CatalogGridScreen(
            "CATALOGO BANCOS",
            {"select * from BANCOS ORDER BY DESCRIPCION", "BANCOS", {"ID_BANCO"}, {"ID_BANCO", "DESCRIPCION"}},
            plainColumns({"ID_BANCO", "DESCRIPCION"}, {{"ID_BANCO", "CLAVE BANCO"}, {"DESCRIPCION", "NOMBRE DEL BANCO"}}), DbNavigator::All, parent)
{
    openRows();
}

TFUNIDAD::TFUNIDAD(QWidget* parent)
        : CatalogGridScreen(
            "FUNIDAD",
            {"SELECT U.cve_unidad,U.descripcion,ID_UNI_CON,ID_UNIDAD_SAT,DESC_UNIDAD_SAT FROM UNIDAD U ORDER BY "
             "U.CVE_UNIDAD",
             "UNIDAD",
             {"CVE_UNIDAD"},
             {"CVE_UNIDAD", "DESCRIPCION", "ID_UNI_CON", "ID_UNIDAD_SAT", "DESC_UNIDAD_SAT"}},
            plainColumns({"CVE_UNIDAD", "DESCRIPCION", "ID_UNI_CON", "ID_UNIDAD_SAT", "DESC_UNIDAD_SAT"},
                         {{"CVE_UNIDAD", "CLAVE UNIDAD"}, {"DESCRIPCION", "NOMBRE DE LA UNIDAD"},
                          {"ID_UNI_CON", "UNIDAD DE CONVERSION"}, {"ID_UNIDAD_SAT", "CLAVE UNIDAD SAT"},
                          {"DESC_UNIDAD_SAT", "DESCRIPCION UNIDAD SAT"}}),
            DbNavigator::All, parent)
{
    // One lambda serves the button and F1, so both act alike. The true lets a pick change a unit
    // that is only being browsed: the row is put into edit, filled and posted in one go.
    const auto pick = [this] { pickSat(*rows(), this, "c_ClaveUnidad", "ID_UNIDAD_SAT", "DESC_UNIDAD_SAT", true); };
    addButton("CAT SAT (F1)", pick);
    setF1(pick);
    openRows();
}

TFMARCA::TFMARCA(QWidget* parent)
        : CatalogGridScreen("MARCA",
                            {"select CVE_MARCA, DESCRIPCION from MARCA ORDER BY DESCRIPCION",
                             "MARCA",
                             {"CVE_MARCA"},
                             {"CVE_MARCA", "DESCRIPCION"}},
                            plainColumns({"CVE_MARCA", "DESCRIPCION"}, {{"CVE_MARCA", "CLAVE MARCA"}, {"DESCRIPCION", "NOMBRE DE LA MARCA"}}), DbNavigator::All, parent)
{
    openRows();
}

// LIMITE_INF belongs to the key, so one tax can hold several rows. A tax with brackets starting at
// 0 and at 1000 is two rows, listed in that order.
TFIMPUESTOS::TFIMPUESTOS(QWidget* parent)
        : CatalogGridScreen("IMPUESTOS",
                            {"select * from IMPUESTO order by IMPUESTO, LIMITE_INF",
                             "IMPUESTO",
                             {"IMPUESTO", "LIMITE_INF"},
                             {"IMPUESTO", "VALOR", "LIMITE_INF", "LIMITE_SUP"}},
                            plainColumns({"IMPUESTO", "VALOR", "LIMITE_INF", "LIMITE_SUP"},
                                         {{"IMPUESTO", "NOMBRE DEL IMPUESTO"}, {"VALOR", "TASA %"},
                                          {"LIMITE_INF", "LIMITE INFERIOR"}, {"LIMITE_SUP", "LIMITE SUPERIOR"}}), DbNavigator::All, parent)
{
    openRows();
}

TFCLAS::TFCLAS(QWidget* parent)
        : CatalogGridScreen("LÍNEA",
                            {"select * from CLASIFICACION order by ID_CLASIFICACION",
                             "CLASIFICACION",
                             {"ID_CLASIFICACION"},
                             {"ID_CLASIFICACION", "DESC_CLASIFICACION", "ID_CLAS_CON_5", "ID_CLAS_CON_6"}},
                            {{"ID_CLASIFICACION", "ID_LÍNEA", {}, {}, {}},
                             {"DESC_CLASIFICACION", "NOMBRE DE LA LINEA", {}, {}, {}},
                             {"ID_CLAS_CON_5", "CLASIFICACION CONTABLE 5", {}, {}, {}},
                             {"ID_CLAS_CON_6", "CLASIFICACION CONTABLE 6", {}, {}, {}}},
                            DbNavigator::All, parent)
{
    openRows();
}

TFTIPO_PAGOS::TFTIPO_PAGOS(QWidget* parent)
        : CatalogGridScreen(
            "FTIPO_PAGOS",
            {"select * from TIPO_PAGOS ORDER BY ID_TIPO_PAGO",
             "TIPO_PAGOS",
             {"ID_TIPO_PAGO"},
             {"ID_TIPO_PAGO", "DESC_TIPO_PAGO", "ID_TP_SAT", "DESC_METODOPAGO_SAT", "ORDERBY", "B_STATUS"}},
            plainColumns({"ID_TIPO_PAGO", "DESC_TIPO_PAGO", "ID_TP_SAT", "DESC_METODOPAGO_SAT", "ORDERBY", "B_STATUS"},
                         {{"ID_TIPO_PAGO", "CLAVE TIPO PAGO"}, {"DESC_TIPO_PAGO", "TIPO DE PAGO"},
                          {"ID_TP_SAT", "FORMA DE PAGO SAT"}, {"DESC_METODOPAGO_SAT", "DESCRIPCION FORMA DE PAGO SAT"},
                          {"ORDERBY", "ORDEN EN LA LISTA"}, {"B_STATUS", "ACTIVO"}}),
            kNoMoves, parent)
{
    // With false, a pick over a browsed row is dropped, so the user has to start an edit or insert
    // first.
    const auto pick = [this] { pickSat(*rows(), this, "c_FormaPago", "ID_TP_SAT", "DESC_METODOPAGO_SAT", false); };
    addButton("CAT SAT (F1)", pick);
    setF1(pick);
    openRows();
}

// NOMBRE and FECHA_ING carry a trailing true and are absent from the field list, so the two places
// must change together. NOMBRES, APELLIDOS, ALIAS_EMP, PUESTO and TELEFONO are the reverse: fields
// without a column.
TFEMPLEADOS::TFEMPLEADOS(QWidget* parent)
        : CatalogGridScreen("FEMPLEADOS",
                            {"select * from EMPLEADO order by ID_EMPLEADO",
                             "EMPLEADO",
                             {"ID_EMPLEADO"},
                             {"ID_EMPLEADO", "NOMBRES", "APELLIDOS", "ALIAS_EMP", "PUESTO", "TELEFONO", "RFC_EMP",
                              "LICENCIA", "TIPO_FIGURA"}},
                            {{"ID_EMPLEADO", "NUM. EMPLEADO", {}, {}, {}},
                             {"NOMBRE", "NOMBRE DEL EMPLEADO", {}, {}, {}, true},
                             {"FECHA_ING", "FECHA DE INGRESO", {}, {}, {}, true},
                             {"RFC_EMP", "R.F.C.", {}, {}, {}},
                             {"LICENCIA", "NUM. LICENCIA", {}, {}, {}},
                             {"TIPO_FIGURA", "TIPO DE FIGURA", {}, {}, {}}},
                            DbNavigator::All, parent)
{
    openRows();
}

TFCALI::TFCALI(QWidget* parent)
        : CatalogGridScreen("FCALI",
                            {"select * from CAT_CALIFICACION order by ID_CALIFICACION",
                             "CAT_CALIFICACION",
                             {"ID_CALIFICACION"},
                             {"ID_CALIFICACION", "DESC_CALIFICACION"}},
                            plainColumns({"ID_CALIFICACION", "DESC_CALIFICACION"},
                                         {{"ID_CALIFICACION", "CLAVE CALIFICACION"}, {"DESC_CALIFICACION", "CALIFICACION"}}), DbNavigator::All, parent)
{
    openRows();
}

// The newest rates come first. MONEDA is part of the key but has no column, so the user can't
// enter it and the beforePost hook has to supply it.
TFTIPOCAMBIO::TFTIPOCAMBIO(QWidget* parent)
        : CatalogGridScreen("FTIPOCAMBIO",
                            {"select * from TIPO_CAMBIO order by FECHA desc, MONEDA",
                             "TIPO_CAMBIO",
                             {"FECHA", "MONEDA"},
                             {"FECHA", "MONEDA", "TIPO_CAMBIO"}},
                            plainColumns({"FECHA", "TIPO_CAMBIO"}, {{"FECHA", "FECHA DEL TIPO DE CAMBIO"}, {"TIPO_CAMBIO", "TIPO DE CAMBIO"}}), DbNavigator::All, parent)
{
    rows()->setPageSize(200);
    // A new rate starts on today's date, so the grid edits it as a date.
    rows()->onNewRecord = [](EditGridModel& m) { m.setValue("FECHA", QDate::currentDate()); };
    // With MONEDA fixed, the date alone tells rates apart: two for the same day would share the
    // key (FECHA, 1).
    rows()->beforePost = [](EditGridModel& m) { m.setValue("MONEDA", 1); };
    openRows();
}

TFMONEDA::TFMONEDA(QWidget* parent)
        : CatalogGridScreen("FMONEDA",
                            {"select * from MONEDA order by ID_MONEDA",
                             "MONEDA",
                             {"ID_MONEDA"},
                             {"ID_MONEDA", "DESCRIPCION", "VALOR", "SIMBOLO", "DESC_1", "DESC_2", "ID_MON_SAT",
                              "DESC_MON_SAT", "DATO_SAT"}},
                            plainColumns({"ID_MONEDA", "DESCRIPCION", "VALOR", "SIMBOLO", "DESC_1", "DESC_2",
                                          "ID_MON_SAT", "DESC_MON_SAT", "DATO_SAT"},
                                         {{"ID_MONEDA", "CLAVE MONEDA"}, {"DESCRIPCION", "NOMBRE DE LA MONEDA"},
                                          {"VALOR", "VALOR EN PESOS"}, {"SIMBOLO", "SIMBOLO MONETARIO"},
                                          {"DESC_1", "DESCRIPCION 1"}, {"DESC_2", "DESCRIPCION 2"},
                                          {"ID_MON_SAT", "CLAVE MONEDA SAT"}, {"DESC_MON_SAT", "DESCRIPCION MONEDA SAT"},
                                          {"DATO_SAT", "DATO SAT"}}),
                            DbNavigator::All, parent)
{
    TDMod& dm = TDMod::current();
    // Starts the selection empty, so a choice left by an earlier use isn't taken for a new one
    // when the screen closes without SELECCIONAR(). Opening it as an ordinary catalog clears the
    // fields too.
    dm.SEL_ID_SAT.clear();
    dm.SEL_DESC_SAT.clear();
    dm.SEL_DESC2_SAT.clear();
    dm.SEL_ID_MONEDA.clear();
    dm.SEL_DATO_SAT.clear();
    const auto pick = [this] { pickSat(*rows(), this, "c_Moneda", "ID_MON_SAT", "DESC_MON_SAT", false); };
    addButton("CAT SAT (F1)", pick);
    setF1(pick);
    addButton("SELECCIONAR", [this] { SELECCIONAR(); });
    // A double click picks the currency; typing or F2 edits the cell.
    grid()->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(grid(), &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { SELECCIONAR(); }); });
    openRows();
}

// The button and F1 are separate ways to the same pick, so both have to be turned off. The button
// is looked up by its caption, which must stay the same as in the constructor.
void TFMONEDA::setPicker()
{
    button("CAT SAT (F1)")->setEnabled(false);
    setF1(nullptr);
}

// With no current row it returns without closing and leaves the SEL_ fields as they were.
// Otherwise the values are copied before close(), so they are in place when the screen goes away.
void TFMONEDA::SELECCIONAR()
{
    EditGridModel& m = *rows();
    if (m.currentRow() < 0)
        return;
    TDMod& dm = TDMod::current();
    dm.SEL_ID_SAT = m.text("ID_MON_SAT");
    dm.SEL_DESC_SAT = m.text("DESC_MON_SAT");
    dm.SEL_DESC2_SAT = m.text("DESC_2");
    dm.SEL_ID_MONEDA = m.text("ID_MONEDA");
    dm.SEL_DATO_SAT = m.text("DATO_SAT");
    close();
}
