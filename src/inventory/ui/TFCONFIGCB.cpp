/*
 * Edits the barcode layout table directly in a grid, with a navigator for moving, adding, saving
 * and deleting. Grid and navigator share one model, which reads and writes through the window's
 * own connection. Clicking a row tells the model which record is current, so that the navigator's
 * actions apply to it.
 */
#include "inventory/ui/TFCONFIGCB.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "platform/ui/UiMessages.h"
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

TFCONFIGCB::TFCONFIGCB(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CONFIGURACION CB");
    TDMod& dm = TDMod::current();
    conn_ = dm.newConnection();
    const QStringList columns{"CIA",         "ID_PROV",      "TAM_CB",       "POS_INI_MAT",
                              "POS_FIN_MAT", "POS_INI_PESO", "POS_FIN_PESO", "POS_INI_FEC",
                              "POS_FIN_FEC", "POS_INI_CAJ",  "POS_FIN_CAJ",  "NOMBRE"};
    model_ = new EditGridModel(this);
    model_->setConnection(conn_.get());
    // The three names after the table are the ones that tell rows apart, so a supplier may have
    // several layouts as long as their code lengths differ.
    model_->setSource({"select * from CB_PROV ORDER BY NOMBRE", "CB_PROV", {"CIA", "ID_PROV", "TAM_CB"}, columns});
    const QHash<QString, QString> captions{
        {"CIA", "EMPRESA"},               {"ID_PROV", "CLAVE PROVEEDOR"},   {"TAM_CB", "LARGO DEL CODIGO"},
        {"POS_INI_MAT", "INICIO PRODUCTO"}, {"POS_FIN_MAT", "FIN PRODUCTO"}, {"POS_INI_PESO", "INICIO PESO"},
        {"POS_FIN_PESO", "FIN PESO"},     {"POS_INI_FEC", "INICIO FECHA"},  {"POS_FIN_FEC", "FIN FECHA"},
        {"POS_INI_CAJ", "INICIO CAJA"},   {"POS_FIN_CAJ", "FIN CAJA"},      {"NOMBRE", "NOMBRE DEL PROVEEDOR"}};
    QList<EditGridColumn> grid;
    // Captions are looked up by field name; a field added to the list without one would get an
    // empty heading.
    for (const QString& c : columns)
        grid.append({c, captions.value(c), {}, {}, {}});
    model_->setColumns(grid);
    // Copied as a number, so a new record takes the company that was current when the window was
    // opened.
    const int cia = dm.CIA;
    model_->onNewRecord = [cia](EditGridModel& m) { m.setValue("CIA", cia); };

    auto* layout = new QVBoxLayout(this);
    NAV = new DbNavigator(model_, DbNavigator::All, this);
    layout->addWidget(NAV);
    DBGrid1 = new QTableView;
    DBGrid1->setModel(model_);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(DBGrid1);
    connect(model_, &EditGridModel::errorRaised, this, [this](const QString& m) { ui::error(m, this); });
    connect(DBGrid1, &QTableView::clicked, this,
            [this](const QModelIndex& i) { ui::guarded(this, [&] { model_->setCurrentRow(i.row()); }); });
    // Opened last, when the columns, the new-record hook and the error handler are in place; an
    // error raised while loading is therefore shown.
    model_->open();
}

TFCONFIGCB::~TFCONFIGCB()
{
    if (conn_ && conn_->DB_)
        TCON_DB::CLOSE_CONN(conn_.get());
}
