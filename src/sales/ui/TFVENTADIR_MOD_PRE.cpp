/*
 * Builds the direct-sale grid in which quantity, price and discount can be typed over, and carries
 * such an edit to the line's row. FormCreate lets the base screen prepare the connection, the
 * settings and the grid model, then adds the columns and hooks. A changed cell reaches
 * ACTUALIZAR_REGISTRO, here APPLY_UPDATE, which posts through the base; recompute runs as the
 * grid's beforePost hook. percentageEdited_ links these steps: an edited percentage or
 * UPDATE_ALL_DESCUENTOS sets it, and recompute reads and clears it.
 */
#include "sales/ui/TFVENTADIR_MOD_PRE.h"
#include "core/base/TCON_DB.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/EditGridModel.h"
#include "core/ui/grid/WholeTitles.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/PriceEditableLine.h"
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QWidget>

namespace {

const QString kExtraFieldsModule = "TFVENTADIR_MOD_PRE_FIELDS";
// What an edited line writes to SAL_PROD.
const QStringList kWritten{"KGS", "IMPORTE_DESC_UNI", "PORC_DESC_UNI", "PRECIOV", "P_VENTA"};

}  // namespace

// FormCreate runs here and not in the protected constructor: a virtual call made inside a base
// constructor would not reach a subclass's override, so a subclass calls it from its own
// constructor.
TFVENTADIR_MOD_PRE::TFVENTADIR_MOD_PRE(QWidget* parent) : TFVENTADIR_MOD_PRE("TFVENTADIR_MOD_PRE", parent)
{
    setWindowTitle("VENTA DIR PRECIO MOD");
    FormCreate();
}

TFVENTADIR_MOD_PRE::TFVENTADIR_MOD_PRE(const QString& className, QWidget* parent) : TFVENTADIRECTA(className, parent) {}

void TFVENTADIR_MOD_PRE::FormCreate()
{
    TFVENTADIRECTA::FormCreate();
    setUpPriceGrid();
    EditGridModel* grid = detailLines();
    grid->beforePost = [this](EditGridModel&) { recompute(); };
    connect(grid, &EditGridModel::fieldChanged, this, [this](const QString& field) {
        if (field.compare("PORC_DESC_UNI", Qt::CaseInsensitive) == 0)
            percentageEdited_ = true;
    });
    // After the base screen's own handling of the change, which refreshes the prices.
    connect(RB_CREDITO, &QRadioButton::toggled, this,
            [this] { ui::guarded(this, [this] { UPDATE_ALL_DESCUENTOS(); }); });
}

void TFVENTADIR_MOD_PRE::setUpPriceGrid()
{
    TCON_DB& conn = *connection();
    const QString module = className(), login = TDMod::instance()->LOGIN;
    const auto perUser = [&](const QString& key) {
        return TPARAMS_DAO::GET_PARAM_TO_BOOLEAN_MAYOR_A_MENOR_JERARQUIA(conn, key, module, login);
    };
    const auto plain = [&](const QString& key) { return TPARAMS_DAO::GET_PARAM_TO_BOOLEAN(conn, key, module); };
    const QString amounts = settings.IBQDETALLE_IMPORTES, quantities = settings.IBQDETALLE_CANTIDAD;
    // The last value in the inner braces is read only, followed by visible and width. With
    // EDIT_CANTIDAD_ off for this login, KGS gets !false = true and cannot be typed in. P_VENTA
    // needs USAR_PU_SI besides the user's permission.
    columns_ = {
        {{"KGS", "CANTIDAD", {}, {}, quantities, !perUser("EDIT_CANTIDAD_")}, true, 80},
        {{"PRODUCTO", "CLAVE", {}, {}, {}, true}, true, 90},
        {{"NOMBRE", "PRODUCTO", {}, {}, {}, true}, !perUser("HIDE_DESC_PROD_"), 260},
        {{"DESC_DET", "DESCRIPCION DETALLADA", {}, {}, {}, true}, perUser("SHOW_DESC_DET_"), 400},
        {{"DES_UNIDAD", "UNIDAD", {}, {}, {}, true}, true, 80},
        {{"N_CAJAS", "NUM. CAJAS", {}, {}, {}, true}, false, 60},
        {{"P_VENTA", "PU", {}, {}, amounts, !(perUser("EDIT_PU_") && settings.USAR_PU_SI)}, perUser("SHOW_PU_"), 90},
        {{"PRECIOV", "PRECIO", {}, {}, amounts, !perUser("EDIT_IMPORTE_")}, true, 90},
        {{"PORC_DESC_UNI", "% DESC", {}, {}, amounts, !perUser("EDIT_PORC_DESC_")}, plain("SHOW_PORC_DESC_ALL"), 70},
        {{"IMPORTE_DESC_UNI", "DESC", {}, {}, amounts, !perUser("EDIT_IMP_DESC_")}, plain("SHOW_IMP_DESC_ALL"), 80},
        {{"PRECIOV_CD", "PRECIO C/DESC", {}, {}, amounts, true}, true, 90},
        {{"TOTAL", "IMPORTE", {}, {}, amounts, true}, true, 100},
    };
    setDetailEditable(kWritten);
    // Called even when no extra fields are configured, since applyColumns inside it is what puts
    // the standard columns on the grid.
    UPDATE_FIELDS(TPARAMS_DAO::GET_PARAMS_OF_ALL_MODULE(conn, kExtraFieldsModule).value_or(TMapString{}));
    TCON_DB::COMMIT(&conn, false);
}

void TFVENTADIR_MOD_PRE::UPDATE_FIELDS(const QMap<QString, QString>& FIELDS)
{
    // A width the shop configured is taken as given, even below its title or 0.
    QList<int> configured;
    for (auto it = FIELDS.cbegin(); it != FIELDS.cend(); ++it) {
        // The index is taken before the column is appended: after the 12 standard columns the
        // first extra one is number 12. A width that is no number becomes 0 through toInt.
        configured << int(columns_.size());
        columns_ << GridColumn{{it.key(), it.key(), {}, {}, {}, true}, true, it.value().toInt()};
    }
    WholeTitles::leaveAlone(DBGDET->horizontalHeader(), configured);
    applyColumns();
}

void TFVENTADIR_MOD_PRE::applyColumns()
{
    QList<EditGridColumn> defs;
    for (const GridColumn& c : columns_)
        defs << c.column;
    detailLines()->setColumns(defs);
    for (int i = 0; i < columns_.size(); ++i) {
        DBGDET->setColumnHidden(i, !columns_[i].visible);
        DBGDET->setColumnWidth(i, columns_[i].width);
    }
}

void TFVENTADIR_MOD_PRE::recompute()
{
    EditGridModel& grid = *detailLines();
    PriceEditableLine::Line line;
    line.iva = grid.text("IVA");
    line.ieps = grid.text("IEPS");
    line.porcIva = grid.value("PORC_IVA").toDouble();
    line.porcIeps = grid.value("PORC_IEPS").toDouble();
    line.grados = grid.value("GRADOS").toDouble();
    // Copied once the taxes are read and before the prices: both sides share the taxes, while line
    // gets the values now in the grid and written the ones it was loaded with.
    PriceEditableLine::Line written = line;
    line.pVenta = grid.value("P_VENTA").toDouble();
    line.precioV = grid.value("PRECIOV").toDouble();
    line.porcDesc = grid.value("PORC_DESC_UNI").toDouble();
    line.importeDesc = grid.value("IMPORTE_DESC_UNI").toDouble();
    written.pVenta = grid.originalValue("P_VENTA").toDouble();
    written.precioV = grid.originalValue("PRECIOV").toDouble();
    written.porcDesc = grid.originalValue("PORC_DESC_UNI").toDouble();
    written.importeDesc = grid.originalValue("IMPORTE_DESC_UNI").toDouble();
    // The field is looked for first because the grid's query may not select DOC_TIPO; without it
    // the line counts as not copied.
    const bool copied = grid.hasField("DOC_TIPO") && grid.value("DOC_TIPO").toInt() != 0;
    PriceEditableLine::posted(line, written, copied, settings.USAR_PU_SI, percentageEdited_, *connection());
    grid.setValue("P_VENTA", line.pVenta);
    grid.setValue("PRECIOV", line.precioV);
    grid.setValue("PORC_DESC_UNI", line.porcDesc);
    grid.setValue("IMPORTE_DESC_UNI", line.importeDesc);
    percentageEdited_ = false;  // setting the percentage above is no edit of the cashier's
}

void TFVENTADIR_MOD_PRE::APPLY_UPDATE()
{
    // A value still in the grid's cell editor (F12 or Enter in the barcode box pressed before
    // leaving the cell) is taken, or refused with the grid's message, before the line is posted.
    if (QWidget* editor = DBGDET->indexWidget(DBGDET->currentIndex()))
        QMetaObject::invokeMethod(DBGDET, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    try {
        // The qualified call matters: the unqualified name is this class's override, which calls
        // APPLY_UPDATE again and would recurse without end.
        TFVENTASGRAL::ACTUALIZAR_REGISTRO();
    } catch (const std::exception& e) {
        throw ui::retold(e, "Error: ACTUALIZAR_REGISTRO:");
    }
}

void TFVENTADIR_MOD_PRE::UPDATE_ALL_DESCUENTOS()
{
    EditGridModel& grid = *detailLines();
    if (TIPO_VENTA_PRECIOS != 1 || !grid.isActive() || !flags.canEdit() || PAN_FIND->isHidden())
        return;
    // Posting refreshes the grid, so the record count is read again on each turn and the row is
    // selected by its position.
    for (int row = 0; row < grid.recordCount(); ++row) {
        grid.setCurrentRow(row);
        if (grid.value("PORC_DESC_UNI").toDouble() <= 0)
            continue;
        // No cell was typed in here, so the flag is set by hand to make recompute treat the
        // percentage as the value that rules.
        percentageEdited_ = true;
        grid.edit();
        APPLY_UPDATE();
    }
}

void TFVENTADIR_MOD_PRE::BBSAVEClick()
{
    // Posting comes first so that the base saves the line as typed; if it throws, the save is not
    // reached.
    APPLY_UPDATE();
    TFVENTADIRECTA::BBSAVEClick();
}

bool TFVENTADIR_MOD_PRE::eventFilter(QObject* watched, QEvent* event)
{
    // A line still in edit is written before the next barcode is taken.
    if (watched == ED_COD_BAR && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            try {
                APPLY_UPDATE();
            } catch (const std::exception& e) {
                ui::error(e, this);
                // The key is swallowed after a failure, so the barcode is not taken while the
                // edited line is still unwritten.
                return true;
            }
        }
    }
    return TFVENTADIRECTA::eventFilter(watched, event);
}
