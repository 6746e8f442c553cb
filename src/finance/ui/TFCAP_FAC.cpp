#include "finance/ui/TFCAP_FAC.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "core/ui/TFindmaterial.h"
#include "core/ui/grid/DbNavigator.h"
#include "core/ui/grid/EditGridModel.h"
#include "platform/ui/UiMessages.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <functional>

namespace {

const QString kMoney = "###,###,###.00";

// The line's fields the price of a line is worked out from.
const QStringList kPriceInputs{"PRECIO",    "PRECIO_SD",  "CANTIDAD", "IMPORTE_DESC_UNI",
                               "IVAMAT",    "PORCIVAMAT", "IEPSMAT",  "PORC_IEPSMAT",
                               "PORC_IEPS", "IVA",        "IEPS",     "GRADOS"};

// Grid columns shown but never typed into: the fixed ones, and those the current mode reads only.
class ReadOnlyColumns : public QStyledItemDelegate {
public:
    ReadOnlyColumns(QList<int> columns, std::function<bool(int)> readOnlyNow, QObject* parent)
            : QStyledItemDelegate(parent), columns_(std::move(columns)), readOnlyNow_(std::move(readOnlyNow))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (columns_.contains(index.column()) || readOnlyNow_(index.column()))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    QList<int> columns_;
    std::function<bool(int)> readOnlyNow_;
};

constexpr int kPriceColumn = 6;

void fillCombo(QComboBox* combo, const TListMapString& rows, const QString& key, const QString& text)
{
    combo->clear();
    for (const TMapString& row : rows)
        combo->addItem(row.value(text), row.value(key));
}

}  // namespace

TFCAP_FAC::TFCAP_FAC(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CAPTURA DE FACTURAS");
    TDMod& dm = TDMod::current();
    capture_ = std::make_unique<InvoiceCapture>(
        [&dm] { return dm.newConnection(); },
        InvoiceCapture::Session{dm.CIA, dm.ID_USER, dm.LOGIN, dm.ALMACEN.GET_ALM(), dm.PARAMS},
        [this](const QString& question) { return ui::confirm(question, this); });
    buildUi();

    CBPROV->addItems(capture_->suppliers().LIST_DATO);
    fillCombo(DBLookupComboBox2, capture_->warehouses(), "CLAVE", "DESCRIPCION");
    fillCombo(DBLookupComboBox3, capture_->currencies(), "ID_MONEDA", "DESCRIPCION");
    DBLookupComboBox2->setCurrentIndex(DBLookupComboBox2->findData(dm.ALMACEN.GET_ALM()));
    CHBox->setEnabled(capture_->inventoryChoiceAllowed());
    const QDateTime now = capture_->serverNow();
    DateTimePicker1->setDateTime(now);
    DateTimePicker2->setDate(now.date());
    DateTimePicker3->setDate(now.date());
    if (CBPROV->count() > 0)
        supplierChanged();

    const auto guarded = [this](auto work) { return [this, work] { ui::guarded(this, work); }; };
    connect(CBPROV, &QComboBox::currentIndexChanged, this, guarded([this] { supplierChanged(); }));
    connect(DateTimePicker3, &QDateEdit::dateChanged, this, guarded([this] { showRate(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guarded([this] { continuar(); }));
    connect(EDCB, &QLineEdit::returnPressed, this, guarded([this] { codigoEnter(); }));
    connect(EDCB, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != text.toUpper())
            EDCB->setText(text.toUpper());
    });
    connect(SpeedButton2, &QPushButton::clicked, this, guarded([this] { buscarProducto(); }));
    connect(Parcial_save, &QPushButton::clicked, this, guarded([this] { guardarParcial(); }));
    connect(BBSAVE, &QPushButton::clicked, this, guarded([this] { guardar(); }));
    connect(BBCANCEL, &QPushButton::clicked, this, guarded([this] { cancelar(); }));
}

TFCAP_FAC::~TFCAP_FAC() = default;

void TFCAP_FAC::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    auto* head = new QGroupBox;
    auto* grid = new QGridLayout(head);
    CBPROV = new QComboBox;
    CBPROV->setMinimumWidth(240);
    EDFAC = new QLineEdit;
    EDFAC->setMaxLength(30);
    EDSERIE = new QLineEdit;
    EDSERIE->setMaxLength(4);
    EDSERIE->setMaximumWidth(60);
    EDFOLIN = new QLineEdit;
    EDFOLIN->setMaximumWidth(90);
    CHBfindfolioin = new QCheckBox("Buscar por folio");
    DateTimePicker1 = new QDateTimeEdit;
    DateTimePicker1->setDisplayFormat("dd/MM/yyyy HH:mm");
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker3 = new QDateEdit;
    DateTimePicker2 = new QDateEdit;
    for (QDateEdit* d : {DateTimePicker3, DateTimePicker2}) {
        d->setDisplayFormat("dd/MM/yyyy");
        d->setCalendarPopup(true);
    }
    DBLookupComboBox2 = new QComboBox;
    DBLookupComboBox3 = new QComboBox;
    EDTIPOCAMBIO = new QLineEdit("1");
    EDTIPOCAMBIO->setMaximumWidth(90);
    CBTP = new QComboBox;
    CBTP->addItems({"CONTADO", "CREDITO"});
    CHBox = new QCheckBox("AFECTAR INVENTARIO");
    CHBox->setChecked(true);
    CBPCOMPRA = new QCheckBox("ACTUALIZAR P COMPRA");
    CBPCOMPRA->setChecked(true);
    CBPCOMPRA->setEnabled(false);
    CHBUPDATE_PRECIOSVENTA = new QCheckBox("ACTUALIZAR $ VENTA");
    BitBtn2 = new QPushButton("CONTINUAR");

    const auto label = [](const char* text) { return new QLabel(text); };
    grid->addWidget(label("PROVEEDOR"), 0, 0);
    grid->addWidget(CBPROV, 0, 1, 1, 3);
    grid->addWidget(label("FACTURA"), 0, 4);
    grid->addWidget(EDFAC, 0, 5);
    grid->addWidget(label("SERIE"), 1, 0);
    grid->addWidget(EDSERIE, 1, 1);
    grid->addWidget(label("FOLIO ENTRADA"), 1, 2);
    auto* folio = new QHBoxLayout;
    folio->addWidget(EDFOLIN);
    folio->addWidget(CHBfindfolioin);
    grid->addLayout(folio, 1, 3);
    grid->addWidget(label("ALMACEN"), 1, 4);
    grid->addWidget(DBLookupComboBox2, 1, 5);
    grid->addWidget(label("FECHA RECEPCION"), 2, 0);
    grid->addWidget(DateTimePicker1, 2, 1);
    grid->addWidget(label("FECHA FACTURA"), 2, 2);
    grid->addWidget(DateTimePicker3, 2, 3);
    grid->addWidget(label("FECHA VENCIMIENTO"), 2, 4);
    grid->addWidget(DateTimePicker2, 2, 5);
    grid->addWidget(label("MONEDA"), 3, 0);
    grid->addWidget(DBLookupComboBox3, 3, 1);
    grid->addWidget(label("TIPO CAMBIO"), 3, 2);
    grid->addWidget(EDTIPOCAMBIO, 3, 3);
    grid->addWidget(CBTP, 3, 4);
    grid->addWidget(CHBox, 3, 5);
    auto* options = new QHBoxLayout;
    options->addWidget(CBPCOMPRA);
    options->addWidget(CHBUPDATE_PRECIOSVENTA);
    options->addStretch();
    options->addWidget(BitBtn2);
    grid->addLayout(options, 4, 0, 1, 6);
    layout->addWidget(head);

    Panel2 = new QWidget;
    auto* panel = new QVBoxLayout(Panel2);
    panel->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget;
    auto* detail = new QWidget;
    auto* detailLayout = new QVBoxLayout(detail);
    auto* code = new QHBoxLayout;
    EDCB = new QLineEdit;
    EDCB->setMaximumWidth(200);
    SpeedButton2 = new QPushButton("...");
    SpeedButton2->setToolTip("BUSCAR PRODUCTO");
    CBPRECIOS = new QCheckBox("PRECIOS SIN IMPUESTOS");
    CBPRECIOS->setChecked(true);
    code->addWidget(label("CODIGO"));
    code->addWidget(EDCB);
    code->addWidget(SpeedButton2);
    code->addWidget(CBPRECIOS);
    code->addStretch();

    lines_ = new EditGridModel(this);
    lines_->setConnection(&capture_->purchaseConnection());
    lines_->setCommitEachWrite(false);
    lines_->setSource(
        {InvoiceCapture::LINE_QUERY, "DET_COMPRA", {"CIA", "CTRL", "FACTURA", "PROV"}, InvoiceCapture::LINE_COLUMNS});
    lines_->setColumns({{"CTRL", "RENGLON", {}, {}, {}},
                        {"PROD", "CVE", {}, {}, {}},
                        {"NOMBRE", "DESCRIPCION DEL PRODUCTO", {}, {}, {}},
                        {"DESC_UNIDAD", "UNIDAD", {}, {}, {}},
                        {"CAJAS", "UNIDADES", {}, {}, {}},
                        {"CANTIDAD", "CANTIDAD COMPRADA", {}, {}, {}},
                        {"PRECIO", "PRECIO COMPRA", {}, {}, {}},
                        {"PRECIO_SD", "PRECIO_SI", {}, {}, {}},
                        {"IMPORTE_DESC_UNI", "DESCUENTO POR UNIDAD", {}, {}, {}},
                        {"TOTAL", "IMPORTE", {}, {}, kMoney},
                        {"TOTAL_IVA", "TOTAL IVA", {}, {}, {}},
                        {"TOTAL_IEPS", "TOTAL IEPS", {}, {}, {}},
                        {"PORC_IEPS", "% IEPS", {}, {}, {}},
                        {"PRECIO_COMPRA_NETO", "PRECIO COMPRA NETO", {}, {}, {}}});
    capture_->setScreenLines([this] {
        QList<QVariantMap> rows;
        for (int row = 0; row < lines_->recordCount(); ++row) {
            QVariantMap line;
            for (const QString& column : InvoiceCapture::LINE_COLUMNS)
                line[column] = lines_->valueAt(row, column);
            rows << line;
        }
        return rows;
    });
    // A line is written only into a capture whose transaction holds every line the grid shows.
    lines_->beforeEdit = [this](EditGridModel&) {
        capture_->takeUp();
        if (!capture_->editable())
            throw AppError("FACTURA YA CAPTURADA FAVOR DE VERIFICAR ");
    };
    lines_->beforeDelete = lines_->beforeEdit;
    lines_->beforePost = [this](EditGridModel&) { priceCurrentLine(); };
    lines_->afterPost = [this](EditGridModel&) { showTotals(); };
    // Leaving the price column of the current mode prices the line at once.
    connect(lines_, &EditGridModel::fieldChanged, this, [this](const QString& field) {
        const QString typed = CBPRECIOS->isChecked() ? "PRECIO_SD" : "PRECIO";
        if (!pricing_ && lines_->isEditing() && field.compare(typed, Qt::CaseInsensitive) == 0)
            ui::guarded(this, [this] { priceCurrentLine(); });
    });
    connect(lines_, &EditGridModel::errorRaised, this, [this](const QString& message) { ui::error(message, this); });
    DBGdet = new QTableView;
    DBGdet->setModel(lines_);
    // Prices without taxes are typed in PRECIO_SI; PRECIO is then the priced result.
    DBGdet->setItemDelegate(new ReadOnlyColumns(
        {0, 2, 3, 9, 12}, [this](int column) { return column == kPriceColumn && CBPRECIOS->isChecked(); }, DBGdet));
    DBGdet->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGdet->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGdet->verticalHeader()->hide();
    connect(DBGdet->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& i) {
        if (i.isValid())
            ui::guarded(this, [&] { lines_->setCurrentRow(i.row()); });
    });
    connect(lines_, &EditGridModel::currentRowChanged, this, [this](int row) {
        if (row >= 0 && DBGdet->currentIndex().row() != row)
            DBGdet->setCurrentIndex(lines_->index(row, 0));
    });
    DBNavigator1 = new DbNavigator(lines_, DbNavigator::First | DbNavigator::Prior | DbNavigator::Next
                                               | DbNavigator::Last | DbNavigator::Edit | DbNavigator::Post
                                               | DbNavigator::Cancel | DbNavigator::Delete);
    DBNavigator1->setAfterAction([this](DbNavigator::Button which) {
        if (which == DbNavigator::Delete)
            showTotals();
    });
    code->addWidget(DBNavigator1);
    detailLayout->addLayout(code);
    detailLayout->addWidget(DBGdet, 1);
    PageControl1->addTab(detail, "DETALLE FACTURA");
    PageControl1->addTab(buildSimulationTab(), "SIMULACION PRECIO MOSTRADOR");
    panel->addWidget(PageControl1, 1);

    auto* totals = new QGridLayout;
    LSUB = new QLabel("0");
    EDDESC = new QLineEdit("0");
    EDDESC->setReadOnly(true);
    EDDESC->setMaximumWidth(110);
    LSUBTOT2 = new QLabel("0");
    LIVA = new QLabel("0");
    LIEPS = new QLabel("0");
    LEXCENTO = new QLabel("0");
    LTOT = new QLabel("0");
    const QList<std::pair<const char*, QWidget*>> amounts{
        {"SUBTOTAL", LSUB}, {"DESCUENTO", EDDESC}, {"SUBTOTAL2", LSUBTOT2}, {"IVA", LIVA},
        {"IEPS", LIEPS},    {"EXCENTO", LEXCENTO}, {"TOTAL", LTOT}};
    int column = 0;
    for (const auto& [caption, widget] : amounts) {
        totals->addWidget(label(caption), 0, column);
        totals->addWidget(widget, 1, column++);
    }
    panel->addLayout(totals);
    layout->addWidget(Panel2, 1);
    Panel2->hide();
    layout->addStretch(0);  // keeps the buttons at the bottom while the panel is hidden

    auto* buttons = new QHBoxLayout;
    BBSAVE = new QPushButton("GUARDAR");
    BBSAVE->setEnabled(false);
    Parcial_save = new QPushButton("GUARDAR PARCIALMENTE");
    Parcial_save->setEnabled(false);
    BBCANCEL = new QPushButton("CANCELAR");
    buttons->addStretch();
    buttons->addWidget(Parcial_save);
    buttons->addWidget(BBSAVE);
    buttons->addWidget(BBCANCEL);
    layout->addLayout(buttons);
}

QWidget* TFCAP_FAC::buildSimulationTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* actions = new QHBoxLayout;
    Button2 = new QPushButton("LLENAR");
    Button1 = new QPushButton("Simular");
    actions->addWidget(Button2);
    actions->addWidget(Button1);
    actions->addStretch();
    layout->addLayout(actions);

    Panel3 = new QWidget;
    auto* margins = new QHBoxLayout(Panel3);
    margins->setContentsMargins(0, 0, 0, 0);
    const auto level = [&](const char* caption, QLineEdit*& first, QLineEdit*& second, QCheckBox*& update,
                           const char* updateCaption) {
        auto* box = new QGroupBox(caption);
        auto* grid = new QGridLayout(box);
        first = new QLineEdit("0");
        second = new QLineEdit("0");
        update = new QCheckBox(updateCaption);
        update->setChecked(true);
        grid->addWidget(new QLabel("1.- %"), 0, 0);
        grid->addWidget(first, 0, 1);
        grid->addWidget(new QLabel("2.- %"), 1, 0);
        grid->addWidget(second, 1, 1);
        grid->addWidget(update, 2, 0, 1, 2);
        margins->addWidget(box);
    };
    level("PRECIO VENTA 1", EDPORC1_1, EDPORC1_2, CHBUPDATE_PV1, "ACTUALIZAR $ VENTA 1");
    level("PRECIO VENTA 2", EDPORC2_1, EDPORC2_2, CHBUPDATE_PV2, "ACTUALIZAR $ VENTA 2");
    level("PRECIO VENTA 3", EDPORC3_1, EDPORC3_2, CHBUPDATE_PV3, "ACTUALIZAR $ VENTA 3");
    layout->addWidget(Panel3);

    SG_DET = new QTableWidget(0, 12);
    SG_DET->setHorizontalHeaderLabels({"CTRL", "CVE", "NOMBRE", "", "", "$ COMPRA", "&VENTA1_1", "&VENTA1_2",
                                       "&VENTA2_1", "&VENTA2_2", "&VENTA3_1", "&VENTA3_2"});
    SG_DET->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_DET->verticalHeader()->hide();
    layout->addWidget(SG_DET, 1);

    const auto guarded = [this](auto work) { return [this, work] { ui::guarded(this, work); }; };
    connect(Button2, &QPushButton::clicked, this, guarded([this] { llenar(); }));
    connect(Button1, &QPushButton::clicked, this, guarded([this] { simular(); }));
    return tab;
}

void TFCAP_FAC::llenar()
{
    postPendingLine();
    capture_->fillSimulation();
    FILL_PRECIOVENTA(capture_->simulation());
}

void TFCAP_FAC::simular()
{
    capture_->simulate({EDPORC1_1->text(), EDPORC1_2->text(), EDPORC2_1->text(), EDPORC2_2->text(),
                        EDPORC3_1->text(), EDPORC3_2->text()},
                       LSUB->text(), EDDESC->text());
    update_ganancia(capture_->simulation());
}

namespace {

void setCells(QTableWidget* grid, int row, int firstColumn, const QList<double>& values)
{
    for (int i = 0; i < values.size(); ++i)
        grid->setItem(row, firstColumn + i, new QTableWidgetItem(QString::number(values[i], 'g', 15)));
}

}  // namespace

void TFCAP_FAC::FILL_PRECIOVENTA(const QList<TDETALLE_COMPRA>& LISTA_DET)
{
    SG_DET->clearContents();
    SG_DET->setRowCount(int(LISTA_DET.size()));
    for (int row = 0; row < LISTA_DET.size(); ++row) {
        const TDETALLE_COMPRA& d = LISTA_DET[row];
        SG_DET->setItem(row, 0, new QTableWidgetItem(QString::number(d.VCTRL)));
        SG_DET->setItem(row, 1, new QTableWidgetItem(d.VPROD));
        SG_DET->setItem(row, 2, new QTableWidgetItem(d.VNOM));
        setCells(SG_DET, row, 3,
                 {d.VPRECIOSINIVA, d.VPRECIOSINIVA, d.VPRECIO_COMPRA_NETO, d.VIMPORTE_GANANCIA1_1,
                  d.VIMPORTE_GANANCIA2_2});
    }
}

void TFCAP_FAC::update_ganancia(const QList<TDETALLE_COMPRA>& LISTA_DET)
{
    for (int row = 0; row < LISTA_DET.size() && row < SG_DET->rowCount(); ++row) {
        const TDETALLE_COMPRA& d = LISTA_DET[row];
        setCells(SG_DET, row, 3,
                 {d.VPRECIOSINIVA, d.VPRECIO_CD_SI, d.VPRECIO_COMPRA_NETO, d.VIMPORTE_GANANCIA1_1,
                  d.VIMPORTE_GANANCIA1_2, d.VIMPORTE_GANANCIA2_1, d.VIMPORTE_GANANCIA2_2, d.VIMPORTE_GANANCIA3_1,
                  d.VIMPORTE_GANANCIA3_2});
    }
}

void TFCAP_FAC::supplierChanged()
{
    const int currency = capture_->supplierCurrency(capture_->supplierKey(CBPROV->currentText()));
    DBLookupComboBox3->setCurrentIndex(DBLookupComboBox3->findData(QString::number(currency)));
    showRate();
}

void TFCAP_FAC::showRate()
{
    const int currency = DBLookupComboBox3->currentData().toInt();
    EDTIPOCAMBIO->setText(QString::number(capture_->rateFor(currency, DateTimePicker3->date()), 'g', 15));
}

InvoiceCapture::Header TFCAP_FAC::header() const
{
    InvoiceCapture::Header h;
    h.porFolio = CHBfindfolioin->isChecked();
    if (!h.porFolio || capture_->capturing())
        h.proveedor = capture_->supplierKey(CBPROV->currentText());
    h.factura = EDFAC->text();
    h.serie = EDSERIE->text();
    h.folio = EDFOLIN->text();
    h.recepcion = DateTimePicker1->dateTime();
    h.fechaFactura = DateTimePicker3->date();
    h.vencimiento = DateTimePicker2->date();
    h.almacen = DBLookupComboBox2->currentData().toString();
    h.moneda = DBLookupComboBox3->currentData().toInt();
    h.tipoCambio = EDTIPOCAMBIO->text();
    h.tipoPago = CBTP->currentIndex();
    h.afectarInventario = CHBox->isChecked();
    h.actualizarPrecioVenta = CHBUPDATE_PRECIOSVENTA->isChecked();
    h.precioVenta1 = CHBUPDATE_PV1->isChecked();
    h.precioVenta2 = CHBUPDATE_PV2->isChecked();
    h.precioVenta3 = CHBUPDATE_PV3->isChecked();
    return h;
}

void TFCAP_FAC::showHeader(const InvoiceCapture::Header& h, bool stored)
{
    const int supplier = int(capture_->suppliers().LIST_CVE.indexOf(h.proveedor));
    if (supplier < 0) {
        for (int i = 0; i < capture_->suppliers().LIST_CVE.size(); ++i)
            if (capture_->suppliers().LIST_CVE[i].trimmed() == h.proveedor)
                CBPROV->setCurrentIndex(i);
    } else {
        CBPROV->setCurrentIndex(supplier);
    }
    EDFAC->setText(h.factura);
    EDSERIE->setText(h.serie);
    EDFOLIN->setText(h.folio);
    const int warehouse = DBLookupComboBox2->findData(h.almacen);
    if (warehouse >= 0)
        DBLookupComboBox2->setCurrentIndex(warehouse);
    if (stored) {
        DateTimePicker1->setDateTime(h.recepcion);
        DateTimePicker3->setDate(h.fechaFactura);
        DateTimePicker2->setDate(h.vencimiento);
        DBLookupComboBox3->setCurrentIndex(DBLookupComboBox3->findData(QString::number(h.moneda)));
        EDTIPOCAMBIO->setText(h.tipoCambio);
    }
}

void TFCAP_FAC::lockHeader(bool locked)
{
    for (QWidget* w : std::initializer_list<QWidget*>{CBPROV, EDFAC, EDSERIE, EDFOLIN, CHBfindfolioin})
        w->setEnabled(!locked);
}

void TFCAP_FAC::continuar()
{
    InvoiceCapture::Header h = header();
    const InvoiceCapture::Opened opened = capture_->continuar(h);
    showHeader(h, opened.status != -1);
    lockHeader(true);
    const bool editable = capture_->editable();
    BBSAVE->setEnabled(editable);
    Parcial_save->setEnabled(editable);
    BBCANCEL->setEnabled(true);
    DBNavigator1->setEnabled(editable);
    DBGdet->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
    if (!opened.message.isEmpty())
        ui::show(ui::Kind::Warning, opened.message, this);
    openLines();
    Panel2->show();
}

void TFCAP_FAC::openLines()
{
    capture_->takeUp();
    const QVariantMap params = capture_->lineParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        lines_->bindParam(it.key(), it.value());
    lines_->open();
    lines_->last();
    // Each column as wide as its caption or its widest value, so no caption is cut.
    DBGdet->resizeColumnsToContents();
    showTotals();
}

void TFCAP_FAC::showTotals()
{
    const InvoiceCapture::Totals& t = capture_->recalculate();
    LSUB->setText(formatFloat(kMoney, t.subtotal));
    EDDESC->setText(formatFloat(kMoney, t.descuento));
    LSUBTOT2->setText(formatFloat(kMoney, t.subtotal2));
    LIVA->setText(formatFloat(kMoney, t.iva));
    LIEPS->setText(formatFloat(kMoney, t.ieps));
    LEXCENTO->setText(formatFloat(kMoney, 0));
    LTOT->setText(formatFloat(kMoney, t.total));
}

void TFCAP_FAC::priceCurrentLine()
{
    QVariantMap row;
    for (const QString& field : kPriceInputs)
        row[field] = lines_->value(field);
    const QVariantMap priced = capture_->priceLine(row, CBPRECIOS->isChecked());
    pricing_ = true;
    try {
        for (auto it = priced.cbegin(); it != priced.cend(); ++it)
            lines_->setValue(it.key(), it.value());
    } catch (...) {
        pricing_ = false;
        throw;
    }
    pricing_ = false;
}

void TFCAP_FAC::postPendingLine()
{
    if (lines_->isEditing())
        lines_->post();
}

void TFCAP_FAC::codigoEnter()
{
    if (!capture_->editable())
        return;
    if (EDCB->text().trimmed().isEmpty()) {
        buscarProducto();
        return;
    }
    postPendingLine();
    const QString message = capture_->addByBarcode(EDCB->text());
    if (!message.isEmpty()) {
        ui::show(ui::Kind::Error, message, this);
        return;
    }
    EDCB->clear();
    openLines();
}

void TFCAP_FAC::buscarProducto()
{
    if (!capture_->editable())
        return;
    postPendingLine();
    TFindmaterial search(this);
    search.ALLOW_MULTISELECT();
    search.STATUS_BUSQ = -1;
    if (search.exec() != QDialog::Accepted)
        return;
    QList<TMATERIA> picked = search.selectedList();
    if (picked.isEmpty() && !search.selected().CVE_ALM.isEmpty())
        picked << search.selected();
    capture_->addProducts(picked);
    openLines();
}

void TFCAP_FAC::guardarParcial()
{
    postPendingLine();
    InvoiceCapture::Header h = header();
    const QString message = capture_->partialSave(h);
    EDFOLIN->setText(h.folio);
    ui::info(message, this);
}

void TFCAP_FAC::guardar()
{
    postPendingLine();
    InvoiceCapture::Header h = header();
    InvoiceCapture::Saved saved;
    try {
        saved = capture_->save(h);
    } catch (...) {
        // A failed save rolled the capture back: the grid shows what is left.
        openLines();
        throw;
    }
    if (!saved.saved)
        return;
    EDFOLIN->setText(h.folio);
    for (const QString& message : saved.messages)
        ui::info(message, this);
    limpiar_form();
}

void TFCAP_FAC::cancelar()
{
    if (capture_->editable() && lines_->rowCount() > 0
        && !ui::confirm("SE PERDERAN LAS LINEAS CAPTURADAS DESDE EL ULTIMO GUARDADO. ¿DESEA CANCELAR LA CAPTURA?", this))
        return;
    if (lines_->isEditing())
        lines_->cancel();
    capture_->cancel();
    BBSAVE->setEnabled(false);
    Parcial_save->setEnabled(false);
    lockHeader(false);
    openLines();
    Panel2->hide();
}

void TFCAP_FAC::limpiar_form()
{
    lines_->close();
    for (QLabel* l : {LSUB, LSUBTOT2, LIVA, LIEPS, LEXCENTO, LTOT})
        l->setText("0");
    EDDESC->setText("0");
    SG_DET->setRowCount(0);
    BBSAVE->setEnabled(false);
    Parcial_save->setEnabled(false);
    EDFAC->clear();
    BitBtn2->setEnabled(true);
    Panel2->hide();
    DBGdet->setEnabled(true);
    lockHeader(false);
}

void TFCAP_FAC::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] {
        lines_->close();
        capture_->close();
    });
    Tfwingen2::closeEvent(event);
}
