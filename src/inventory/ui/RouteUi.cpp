#include "inventory/ui/RouteUi.h"
#include "core/base/TIBQ_CONV.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFWidgetFunctions.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>

namespace RouteUi {

void showModal(QWidget* screen, QWidget* owner)
{
    screen->setParent(owner, Qt::Dialog);
    screen->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(screen, &QObject::destroyed, &loop, &QEventLoop::quit);
    screen->show();
    loop.exec();
}

QTableView* grid(TGridModel* model, const QList<TGridModel::Column>& columns, bool multiSelect)
{
    model->setColumns(columns);
    auto* view = new QTableView;
    TGridModel::setUp(view, model, multiSelect);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

QGroupBox* dateRange(QDateEdit*& start, QDateEdit*& end, QHBoxLayout** row)
{
    auto* range = new QGroupBox("RANGO DE FECHA");
    auto* rl = new QHBoxLayout(range);
    start = new QDateEdit;
    end = new QDateEdit;
    for (QDateEdit* d : {start, end}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
    }
    rl->addWidget(new QLabel("FECHA INICIAL"));
    rl->addWidget(start);
    rl->addWidget(new QLabel("FECHA FINAL"));
    rl->addWidget(end);
    if (row)
        *row = rl;
    return range;
}

QGroupBox* lineDetail(TGridModel* model, QTableView*& grid, QPlainTextEdit*& remarks)
{
    auto* detail = new QGroupBox("DETALLE");
    auto* dl = new QHBoxLayout(detail);
    grid = RouteUi::grid(model, {{"PRODUCTO", "CLAVE PRODUCTO", 80, {}},
                                 {"DESC_DET_ALL", "DESCRIPCION", 220, {}},
                                 {"CANTIDAD", "CANTIDAD VENDIDA", 70, {}},
                                 {"TOTALMIVA", "IMPORTE", 80, "###,###,##0.00"},
                                 {"TOTAL", "TOTAL LINEA", 80, "###,###,##0.00"},
                                 {"DESC_ESTATUS_DET_DET", "ESTATUS", 110, {}}});
    remarks = new QPlainTextEdit;
    remarks->setReadOnly(true);
    remarks->setMaximumWidth(220);
    dl->addWidget(grid, 1);
    dl->addWidget(remarks);
    return detail;
}

QString dateTimeText(const QString& value)
{
    if (value.trimmed().isEmpty())
        return {};
    QDateTime moment = QDateTime::fromString(value, Qt::ISODate);
    if (!moment.isValid())
        moment = QDateTime::fromString(value, "dd/MM/yyyy hh:mm:ss");
    return moment.isValid() ? moment.toString("dd/MM/yyyy hh:mm:ss") : value;
}

void fill(QComboBox* combo, const TLIST_DATOS_CVE& list)
{
    combo->clear();
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(list.LIST_DATO);
    combo->setCurrentIndex(-1);
}

int chosenId(const QComboBox* combo, const QString& label, const TLIST_DATOS_CVE& list)
{
    return combo->currentText().trimmed().isEmpty() ? 0 : requiredId(combo, label, list);
}

int requiredId(const QComboBox* combo, const QString& label, const TLIST_DATOS_CVE& list)
{
    return TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(combo, label, list).trimmed().toInt();
}

void printRouteSheet(int route, TCON_DB& conn, QWidget* parent)
{
    const TDMod& run = TDMod::current();
    TDATA_GEN datos;
    datos.FOLIO_RUTA = route;
    datos.USUARIO = run.NOMBRE_USUARIO;
    datos.NOM_CIA = run.NOM_SYS;
    datos.CONN = &conn;
    datos.ALM = run.ALMACEN.GET_ALM().trimmed();
    const QString answer = TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRRUTA", 0, datos);
    if (!answer.isEmpty() && answer != "OK")
        ui::info(answer, parent);
}

}  // namespace RouteUi
