#include "sales/ui/TFCAJACHICA.h"
#include "core/base/TCON_DB.h"
#include "core/base/TIBQ_CONV.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include "sales/data/TCAJACHICADAO.h"
#include "sales/rules/PettyCashEntry.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFCAJACHICA::TFCAJACHICA(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("GASTOS");
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    EDDESCRIPCION = new QLineEdit;
    EDDESCRIPCION->setMaxLength(50);
    EDIMPORTE = new QLineEdit;
    fields->addRow("DESCRIPCION", EDDESCRIPCION);
    fields->addRow("IMPORTE", EDIMPORTE);
    layout->addLayout(fields);
    BBGUARDAR = new QPushButton("GUARDAR");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBGUARDAR);
    layout->addLayout(buttons);

    rows_ = new TGridModel(this);
    rows_->setColumns({{"FECHA_MOV", "FECHA", 150, {}},
                       {"IMPORTE", "IMPORTE DEL GASTO", 90, "###,###,###.00"},
                       {"DESCRIPCION_MOV", "DESCRIPCION", 300, {}}});
    DBGRID = new QTableView;
    TGridModel::setUp(DBGRID, rows_, false);
    DBGRID->verticalHeader()->hide();
    layout->addWidget(DBGRID, 1);
    auto* total = new QHBoxLayout;
    EDTOTAL = new QLineEdit;
    EDTOTAL->setReadOnly(true);
    total->addStretch();
    total->addWidget(new QLabel("TOTAL"));
    total->addWidget(EDTOTAL);
    layout->addLayout(total);
    resize(600, 420);

    conn_ = TDMod::current().newConnection();
    BUSCAR_DATOS_SIN_CC();
    connect(BBGUARDAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { guardar(); }); });
}

TFCAJACHICA::~TFCAJACHICA()
{
    try {
        if (conn_)
            TCON_DB::COMMIT(conn_.get(), true);
    } catch (...) {
    }
}

void TFCAJACHICA::show(db::Query& query)
{
    rows_->setRows(TIBQ_CONV::IBQTOLIST(query));
    query.close();
    GETTOTAL();
}

void TFCAJACHICA::BUSCAR_DATOS_SIN_CC()
{
    conn_->SET_PROPERTIES(IBQ);
    TCAJACHICADAO::CONSULTAR_SIN_CORTE_X_PV(IBQ, TMANAGER_LIST::FIND_IN_LIST(TDMod::current().PARAMS, "CN", true));
    show(IBQ);
}

void TFCAJACHICA::BUSCAR_DATOS_CON_CC(int VCC)
{
    conn_->SET_PROPERTIES(IBQ);
    TCAJACHICADAO::CONSULTAR_CON_CORTE_X_PV(IBQ, VCC);
    show(IBQ);
    CONSULTA = true;
    BBGUARDAR->setEnabled(false);
}

void TFCAJACHICA::GETTOTAL()
{
    double total = 0;
    for (int i = 0; i < rows_->rowCount(); ++i)
        total += rows_->row(i).value("IMPORTE").toDouble();
    EDTOTAL->setText(QString::number(total, 'g', 15));
}

void TFCAJACHICA::guardar()
{
    TDMod& dmod = TDMod::current();
    const std::unique_ptr<TCON_DB> saving = dmod.newConnection();
    PettyCashEntry::save(*saving, dmod.PARAMS, dmod.ID_USER, EDDESCRIPCION->text(), EDIMPORTE->text());
    TCON_DB::COMMIT(saving.get(), true);
    EDDESCRIPCION->clear();
    EDIMPORTE->clear();
    TCON_DB::COMMIT(conn_.get(), false);
    BUSCAR_DATOS_SIN_CC();
}

void TFCAJACHICA::done(int r)
{
    ui::guarded(this, [this] {
        if (conn_)
            TCON_DB::COMMIT(conn_.get(), true);
        conn_.reset();
    });
    QDialog::done(r);
}
