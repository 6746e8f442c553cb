#include "core/ui/TFPROMOS.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TUTILS_DB.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/rules/PromotionEntry.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/TGridModel.h"
#include "platform/ui/UiMessages.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

TFPROMOS::TFPROMOS(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("PROMOMOCIONES");
    conn_ = TDMod::current().newConnection();

    auto* layout = new QVBoxLayout(this);
    GRID = new TGridModel(this);
    GRID->setColumns({{"ID_PROMO", "NUM. PROMOCION", 0, {}},
                      {"FECHA_INI", "FECHA INICIAL", 0, {}},
                      {"FECHA_FIN", "FECHA FINAL", 0, {}},
                      {"DESC_MARCA", "MARCA", 0, {}},
                      {"PORC_DESC", "% DESC", 0, {}},
                      {"DESC_PROMO", "DESCRIPCION DE LA PROMOCION", 0, {}},
                      {"PRECIO_V", "PRECIO PROMOCION", 0, {}}});
    DBG = new QTableView;
    DBG->setModel(GRID);
    DBG->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBG->setSelectionMode(QAbstractItemView::SingleSelection);
    DBG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBG->verticalHeader()->hide();
    layout->addWidget(DBG, 1);

    auto* entry = new QHBoxLayout;
    auto* left = new QFormLayout;
    CHMARCA = new QCheckBox("USAR MARCA");
    CBMARCA = new QComboBox;
    CBMARCA->setEnabled(false);
    auto* brandRow = new QHBoxLayout;
    brandRow->addWidget(CBMARCA, 1);
    brandRow->addWidget(CHMARCA);
    left->addRow("MARCA", brandRow);
    CHLINEA = new QCheckBox("USAR LINEA");
    CBLINEA = new QComboBox;
    CBLINEA->setEnabled(false);
    CBLINEA->setVisible(false);
    auto* lineRow = new QHBoxLayout;
    lineRow->addWidget(CBLINEA, 1);
    lineRow->addWidget(CHLINEA);
    left->addRow("", lineRow);
    EDPORC = new QLineEdit;
    left->addRow("% DESCUENTO", EDPORC);
    EDDESC = new QLineEdit;
    EDDESC->setMaxLength(100);
    left->addRow("DESCRIPCION", EDDESC);
    FECINI = new QDateEdit;
    HORAINI = new QTimeEdit(QTime(0, 0));
    FECFIN = new QDateEdit;
    HORAFIN = new QTimeEdit(QTime(0, 0));
    for (QDateEdit* d : {FECINI, FECFIN}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat("dd/MM/yyyy");
    }
    auto* start = new QHBoxLayout;
    start->addWidget(FECINI);
    start->addWidget(HORAINI);
    left->addRow("INICIO", start);
    auto* end = new QHBoxLayout;
    end->addWidget(FECFIN);
    end->addWidget(HORAFIN);
    left->addRow("FIN", end);
    entry->addLayout(left, 1);

    auto* product = new QGroupBox("PRODUCTO");
    auto* pf = new QFormLayout(product);
    BBUSCAR = new QPushButton("BUSCAR");
    EDCB = new QLineEdit;
    EDCB->setReadOnly(true);
    auto* cbRow = new QHBoxLayout;
    cbRow->addWidget(EDCB, 1);
    cbRow->addWidget(BBUSCAR);
    pf->addRow("CB", cbRow);
    LNOMBRE = new QLabel;
    LCVE = new QLabel;
    LUNIDAD = new QLabel;
    LPRECIO = new QLabel("0");
    pf->addRow("NOMBRE", LNOMBRE);
    pf->addRow("CVE", LCVE);
    pf->addRow("UNIDAD", LUNIDAD);
    pf->addRow("PRECIO VENTA", LPRECIO);
    EDDESC_PRECIO = new QLineEdit("0");
    BVALIDAR = new QPushButton("VALIDAR");
    auto* discountRow = new QHBoxLayout;
    discountRow->addWidget(EDDESC_PRECIO, 1);
    discountRow->addWidget(BVALIDAR);
    pf->addRow("DESC PRECIO", discountRow);
    LPRECIO_NUEVO = new QLabel;
    pf->addRow("PRECIO NUEVO", LPRECIO_NUEVO);
    entry->addWidget(product, 1);
    layout->addLayout(entry);

    auto* buttons = new QHBoxLayout;
    BAGREGAR = new QPushButton("Agregar");
    BBORRAR = new QPushButton("Borrar");
    buttons->addStretch();
    buttons->addWidget(BAGREGAR);
    buttons->addWidget(BBORRAR);
    layout->addLayout(buttons);

    const QDate today = TUTILS_DB::SERVER_DATETIME(*conn_).date();
    FECINI->setDate(today);
    FECFIN->setDate(today);
    TCATALOGOSDAO catalogs(*conn_);
    lines_ = catalogs.GET_CATALOGO("ID_CLASIFICACION", "DESC_CLASIFICACION", "CLASIFICACION", "ID_CLASIFICACION");
    brands_ = catalogs.GET_CATALOGO("CVE_MARCA", "DESCRIPCION", "MARCA", "CVE_MARCA");
    CBLINEA->addItems(lines_.LIST_DATO);
    CBMARCA->addItems(brands_.LIST_DATO);
    CBLINEA->setCurrentIndex(-1);  // a brand or line is chosen, never assumed
    CBMARCA->setCurrentIndex(-1);

    connect(CHMARCA, &QCheckBox::toggled, CBMARCA, &QWidget::setEnabled);
    connect(CHLINEA, &QCheckBox::toggled, CBLINEA, &QWidget::setEnabled);
    connect(BBUSCAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { buscarProducto(); }); });
    connect(BVALIDAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { validar(); }); });
    connect(BAGREGAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { agregar(); }); });
    connect(BBORRAR, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { borrar(); }); });
    EDDESC_PRECIO->installEventFilter(this);

    setMinimumWidth(900);
    listPromotions();
}

TFPROMOS::~TFPROMOS() = default;

void TFPROMOS::listPromotions()
{
    GRID->releaseQuery();
    tPromoDao::get_all_data(*conn_, promos_);
    GRID->setQuery(&promos_);
}

void TFPROMOS::clearProduct()
{
    EDCB->clear();
    LNOMBRE->clear();
    LCVE->clear();
    LUNIDAD->clear();
    LPRECIO->setText("0");
}

void TFPROMOS::buscarProducto()
{
    clearProduct();
    TFindmaterial search(this);
    search.exec();
    const TMATERIA& picked = TDMod::current().MATERIA_SEL;
    if (picked.COD_BAR.isEmpty())
        return;
    EDCB->setText(picked.COD_BAR);
    LNOMBRE->setText(picked.NOMBRE);
    LCVE->setText(picked.MATERIAL);
    LUNIDAD->setText(picked.UNIDAD);
    LPRECIO->setText(QString::number(picked.PRECIO1, 'f', 2));
}

void TFPROMOS::validar()
{
    const PromotionEntry::Validation v = PromotionEntry::validate(LPRECIO->text(), EDDESC_PRECIO->text());
    if (!v.newPrice.isEmpty())
        LPRECIO_NUEVO->setText(v.newPrice);
    if (!v.inRange) {
        ui::info(v.message, this);
        return;
    }
    EDPORC->setText(v.percent);
}

void TFPROMOS::agregar()
{
    TDMod& dm = TDMod::current();
    tPromoDao promo;
    promo.FECHA_INI = QDateTime(FECINI->date(), HORAINI->time());
    promo.FECHA_FIN = QDateTime(FECFIN->date(), HORAFIN->time());
    promo.CVE_MARCA = CHMARCA->isChecked()
                          ? qint16(TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(
                                       brands_.LIST_DATO, CBMARCA->currentText(), "MARCA ", brands_)
                                       .toInt())
                          : qint16(-1);
    promo.ID_CLASIFICACION = CHLINEA->isChecked()
                                 ? qint16(TFFunctions::GET_IDVALUE_OF_STR_LIST_FROM_ITEMS(
                                              lines_.LIST_DATO, CBLINEA->currentText(), "LINEA ", lines_)
                                              .toInt())
                                 : qint16(-1);
    promo.DESCRIPCION = EDDESC->text();
    promo.CB = EDCB->text();
    promo.PRECIO_V = LPRECIO_NUEVO->text().remove(',').toDouble();
    promo.ID_USER = dm.ID_USER;
    promo.FECHA_MOV = promo.fecha_mod = TUTILS_DB::SERVER_DATETIME(*conn_);
    PromotionEntry::add(*conn_, promo, EDPORC->text());
    listPromotions();
    dm.MATERIA_SEL.CLEAR_MATERIA();
    clearProduct();
    EDDESC_PRECIO->setText("0");
    EDPORC->clear();
    LPRECIO_NUEVO->clear();
}

void TFPROMOS::borrar()
{
    const QModelIndex current = DBG->currentIndex();
    if (!current.isValid())
        return;
    PromotionEntry::remove(*conn_, GRID->value(current.row(), "ID_PROMO").toInt());
    listPromotions();
}

bool TFPROMOS::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EDDESC_PRECIO && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded(this, [this] { validar(); });
            return true;
        }
    }
    return Tfwingen2::eventFilter(watched, event);
}

void TFPROMOS::closeEvent(QCloseEvent* event)
{
    GRID->releaseQuery();
    ui::guarded(this, [this] {
        if (conn_->DB_)
            TCON_DB::COMMIT(conn_.get(), true);
    });
    Tfwingen2::closeEvent(event);
}
