#include "sales/ui/TFDETALLECC.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/TCOR_CAJADAO.h"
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
    QList<TGridModel::Column> columns;
    for (int i = 0; i < IBQ.fieldCount(); ++i)
        columns.append({IBQ.fieldName(i), IBQ.fieldName(i), 0, {}});
    rows_->setColumns(columns);
    // A cut's payments are a day's at most; the rows are kept so the opener may close its connection.
    rows_->setRows(TIBQ_CONV::IBQTOLIST(IBQ));
    IBQ.close();
    TGridModel::setUp(DBGRID, rows_, false);
}

void TFDETALLECC::openDocument(int row)
{
    if (row < 0 || row >= rows_->rowCount())
        return;
    TDMod::current().INI_FORM_DET(rows_->value(row, "SERIE"), rows_->value(row, "FOLIO").toInt(),
                                  rows_->value(row, "TIPO_DOC").toInt(), rows_->value(row, "TIPO_FAC").toInt());
}
