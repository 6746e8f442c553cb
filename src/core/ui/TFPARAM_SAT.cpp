#include "core/ui/TFPARAM_SAT.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/data/TCATALOGOS_SAT.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFWidgetFunctions.h"
#include "platform/ui/UiMessages.h"
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

TFPARAM_SAT::TFPARAM_SAT(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("PARAMETROS SAT");
    TDMod& dm = TDMod::current();
    DB_SAT = TMANAGER_LIST::FIND_IN_LIST(dm.PARAMS, "DB_SAT", true);
    CON_SAT = std::make_unique<TCON_DB>(DB_SAT, dm.DBZUVA.params.value(0), dm.DBZUVA.params.value(1));
    LIST_D_CATSAT = TCATALOGOSDAO(*CON_SAT).GET_CATALOGO("NAME_CAT", "DESC_NAME_CAT", "CATALOGS_NAME", "NAME_CAT");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("CATALOGOS SAT"));
    CB_CATALOGOSAT = new QComboBox;
    CB_CATALOGOSAT->addItems(LIST_D_CATSAT.LIST_DATO);
    layout->addWidget(CB_CATALOGOSAT);
    layout->addWidget(new QLabel("DATO A BUSCAR"));
    EDCAD = new QLineEdit;
    layout->addWidget(EDCAD);
    auto* kinds = new QGroupBox;
    auto* kindsLayout = new QHBoxLayout(kinds);
    RGIPOBUSQ = new QButtonGroup(this);
    const char* names[] = {"CLAVE", "DESCRIPCION", "TODO"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(names[i]);
        RGIPOBUSQ->addButton(radio, i);
        kindsLayout->addWidget(radio);
    }
    RGIPOBUSQ->button(Descripcion)->setChecked(true);
    layout->addWidget(kinds);
    rows_ = new QStandardItemModel(0, 2, this);
    rows_->setHorizontalHeaderLabels({"CODIGO", "DESCRIPCION"});
    DBG = new QTableView;
    DBG->setModel(rows_);
    DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG->setSelectionMode(QAbstractItemView::SingleSelection);
    DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG->horizontalHeader()->setStretchLastSection(true);
    DBG->installEventFilter(this);
    layout->addWidget(DBG);
    SBAceptar = new QPushButton("Aceptar");
    SBAceptar->setAutoDefault(false);
    layout->addWidget(SBAceptar);

    connect(EDCAD, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.size() >= 2)
            ui::guarded(this, [this] { find_Data(); });
    });
    connect(EDCAD, &QLineEdit::returnPressed, this, [this] {
        ui::guarded(this, [this] { find_Data(); });
        DBG->setFocus();
    });
    connect(RGIPOBUSQ, &QButtonGroup::idClicked, this, [this] { ui::guarded(this, [this] { find_Data(); }); });
    connect(SBAceptar, &QPushButton::clicked, this, [this] {
        SELEC_DATA();
        accept();
    });
    connect(DBG, &QTableView::doubleClicked, this, [this] { chooseAndClose(); });

    dm.SEL_ID_SAT.clear();
    dm.SEL_DESC_SAT.clear();
    dm.SEL_DESC2_SAT.clear();
    FILTRO.clear();
}

TFPARAM_SAT::~TFPARAM_SAT()
{
    IBQDET.close();
    if (CON_SAT && CON_SAT->DB_) {
        try {
            TCON_DB::COMMIT(CON_SAT.get(), true);
        } catch (...) {
        }
    }
}

std::optional<TFPARAM_SAT::Choice> TFPARAM_SAT::pick(QWidget* parent, const QString& catalog, const QString& filter,
                                                     const QStringList& keys)
{
    TFPARAM_SAT dialog(parent);
    dialog.SELEC_TIPO_CATALOGO(catalog);
    dialog.SELEC_FILTRO1_CATALOGO(filter);
    dialog.onlyKeys(keys);
    dialog.exec();
    const TDMod& dm = TDMod::current();
    if (dm.SEL_ID_SAT.isEmpty())
        return std::nullopt;
    return Choice{dm.SEL_ID_SAT, dm.SEL_DESC_SAT, dm.SEL_DESC2_SAT};
}

void TFPARAM_SAT::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    EDCAD->setFocus();
}

void TFPARAM_SAT::SELEC_TIPO_CATALOGO(const QString& IDCATSAT)
{
    const int index = LIST_D_CATSAT.LIST_CVE.indexOf(IDCATSAT);
    if (index < 0) {
        ui::info("CATALOGO NO ENTCONTRADO DEL SAT:" + IDCATSAT, this);
        return;
    }
    CB_CATALOGOSAT->setCurrentIndex(index);
    CB_CATALOGOSAT->setEnabled(false);
}

void TFPARAM_SAT::find_Data()
{
    TDMod& dm = TDMod::current();
    dm.SEL_ID_SAT.clear();
    dm.SEL_DESC_SAT.clear();
    dm.SEL_DESC2_SAT.clear();
    const int kind = RGIPOBUSQ->checkedId();
    if (rows_->rowCount() > 0 && EDCAD->text().isEmpty() && kind != Todo) {
        IBQDET.close();
        rows_->setRowCount(0);
        return;
    }
    if (EDCAD->text().trimmed().size() < 3 && kind != Todo)
        return;
    if (CB_CATALOGOSAT->currentIndex() < 0) {
        ui::info("ELEGIR CATALOGO A BUSCAR ", this);
        return;
    }
    const QString name =
        TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CB_CATALOGOSAT, "CAT SAT", LIST_D_CATSAT);
    TCATALOGOS_SAT::getDataFromDescriptionOrID(IBQDET, *CON_SAT, name, EDCAD->text(), kind, FILTRO);
    fillGrid();
}

void TFPARAM_SAT::fillGrid()
{
    rows_->setRowCount(0);
    for (; !IBQDET.eof(); IBQDET.next()) {
        const QString key = IBQDET.field("ID_CAT").asString().trimmed();
        if (!keys_.isEmpty() && !keys_.contains(key))
            continue;
        auto* code = new QStandardItem(key);
        code->setData(IBQDET.field("DESC_VALOR2").asString().trimmed(), Qt::UserRole);
        rows_->appendRow({code, new QStandardItem(IBQDET.field("DESC_VALOR1").asString().trimmed())});
    }
    if (rows_->rowCount() > 0)
        DBG->setCurrentIndex(rows_->index(0, 0));
}

void TFPARAM_SAT::SELEC_DATA()
{
    TDMod& dm = TDMod::current();
    dm.SEL_ID_SAT.clear();
    dm.SEL_DESC_SAT.clear();
    const QModelIndex current = DBG->currentIndex();
    if (!current.isValid())
        return;
    dm.SEL_ID_SAT = rows_->item(current.row(), 0)->text();
    dm.SEL_DESC_SAT = rows_->item(current.row(), 1)->text();
    dm.SEL_DESC2_SAT = rows_->item(current.row(), 0)->data(Qt::UserRole).toString();
}

void TFPARAM_SAT::chooseAndClose()
{
    if (!DBG->currentIndex().isValid())
        return;
    SELEC_DATA();
    accept();
}

bool TFPARAM_SAT::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DBG && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            chooseAndClose();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFPARAM_SAT::done(int result)
{
    IBQDET.close();
    if (CON_SAT && CON_SAT->DB_)
        ui::guarded(this, [this] { TCON_DB::COMMIT(CON_SAT.get(), true); });
    QDialog::done(result);
    // Opened from the menu it lives in a child window of the main window, which closes with it.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
}
