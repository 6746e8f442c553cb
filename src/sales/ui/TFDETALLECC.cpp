/*
 * Shows the result of a cash cut query in a grid whose columns follow whatever fields the query
 * returns. GET_DETALLE_CC runs the query on the caller's connection, builds the columns from the
 * field names, copies the rows and closes the query. After that openDocument works from the copied
 * rows alone, looking up values by field name rather than by caption. GET_DETALLE_CC must
 * therefore run before a double click has a row to open.
 */
#include "sales/ui/TFDETALLECC.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/TCOR_CAJADAO.h"
#include <QHash>
#include <QTableView>
#include <QVBoxLayout>

TFDETALLECC::TFDETALLECC(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("DETALLE CORTE");
    setProperty("formClass", "TFDETALLECC");
    auto* layout = new QVBoxLayout(this);
    rows_ = new TGridModel(this);
    DBGRID = new QTableView;
    layout->addWidget(DBGRID);
    resize(900, 450);
    connect(DBGRID, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { ui::guarded(this, [this, index] { openDocument(index.row()); }); });
}

void TFDETALLECC::GET_DETALLE_CC(TCON_DB& VCONN, int VCIA, int VFOL, int VTIPO, const QString& VALM,
                                 const QString& VPV)
{
    VCONN.SET_PROPERTIES(IBQ);
    TCOR_CAJADAO::GET_CC_DETAIL(IBQ, VCIA, VFOL, VTIPO, VALM, VPV);
    // The captions of the cut's payment columns; a column not listed shows under its own name.
    static const QHash<QString, QString> captions{
        {"ID_PAGO", "NUM. PAGO"},         {"CIA", "EMPRESA"},                  {"TIPO_DOC", "TIPO DOCTO"},
        {"SERIE", "SERIE DOCTO"},         {"FOLIO", "FOLIO DOCTO"},            {"FAC_ALM", "ALMACEN"},
        {"TIPO_PAGO", "CLAVE TIPO PAGO"}, {"ID_BANCO", "CLAVE BANCO"},         {"FECHA", "FECHA DEL PAGO"},
        {"FECHA_COB", "FECHA DE COBRO"},  {"NO_CHEQUE", "NUM. CHEQUE"},        {"REFERENCIA", "REFERENCIA PAGO"},
        {"IMPORTE", "IMPORTE PAGADO"},    {"TIPO_MOV", "TIPO MOV."},           {"N_CORTE", "NUM. CORTE"},
        {"PUNTO_VENTA", "PUNTO DE VENTA"}, {"TIPO_CAMBIO", "TIPO DE CAMBIO"},  {"TD_REL", "TIPO DOCTO RELACIONADO"},
        {"FOLIO_PAGO", "FOLIO DEL PAGO"}, {"SERIE_FOLIO_PAGOS", "SERIE DEL PAGO"}, {"DESCRIPCION", "NOMBRE BANCO"},
        {"DOC", "DOCUMENTO"},             {"TPAGO", "TIPO DE PAGO"},           {"NOMBRE", "NOMBRE DEL CLIENTE"},
        {"CLIENTE", "NUM. CLIENTE"},      {"TIPO_FAC", "TIPO FACTURA"},        {"TIPO_VENTA1", "CLAVE TIPO VENTA"},
        {"FORMA_PAGO", "CLAVE FORMA DE PAGO"}, {"F_PAGO", "CLAVE PAGO"},       {"TIPO_VENTA", "TIPO DE VENTA"}};
    // The query must still be open here, because its fields define the columns. Captions are
    // looked up in upper case, so a field "folio" is headed "FOLIO DOCTO", while a field missing
    // from the table keeps its own spelling.
    QList<TGridModel::Column> columns;
    for (int i = 0; i < IBQ.fieldCount(); ++i)
        columns.append({IBQ.fieldName(i), captions.value(IBQ.fieldName(i).toUpper(), IBQ.fieldName(i)), 0, {}});
    rows_->setColumns(columns);
    // A cut's payments are a day's at most; the rows are kept so the opener may close its connection.
    rows_->setRows(TIBQ_CONV::IBQTOLIST(IBQ));
    // Closed only after both the field names and the rows have been taken from it.
    IBQ.close();
    TGridModel::setUp(DBGRID, rows_, false);
}

void TFDETALLECC::openDocument(int row)
{
    // Qt gives row -1 for an invalid index, and rows_ is empty until a cut is loaded. With 3 rows,
    // only 0 to 2 pass.
    if (row < 0 || row >= rows_->rowCount())
        return;
    // The row is identified by series, folio, document type and invoice type, so the query has to
    // return these four fields under exactly these names.
    TDMod::current().INI_FORM_DET(rows_->value(row, "SERIE"), rows_->value(row, "FOLIO").toInt(),
                                  rows_->value(row, "TIPO_DOC").toInt(), rows_->value(row, "TIPO_FAC").toInt());
}
