#include "finance/ui/TFPAGO_COM.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/ScreenParts.h"
#include "core/ui/TFWidgetFunctions.h"
#include "core/ui/TGridModel.h"
#include "finance/rules/SupplierPayment.h"
#include "finance/ui/PaymentForm.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/TLOAD_REPORT.h"
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kMoney = "###,###,###.00";

}  // namespace

TFPAGO_COM::TFPAGO_COM(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("PAGOS A PROVEEDORES");
    TDMod& dm = TDMod::current();
    conn_ = dm.newConnection();
    rules_ = std::make_unique<SupplierPayment>([&dm] { return dm.newConnection(); }, dm.CIA);

    auto* layout = new QVBoxLayout(this);
    auto* supplier = new QHBoxLayout;
    CB_PROV = new QComboBox;
    CB_PROV->setEditable(true);
    CB_PROV->setInsertPolicy(QComboBox::NoInsert);
    CB_PROV->setMinimumWidth(360);
    BitBtn1 = new QPushButton("BUSCAR");
    supplier->addWidget(new QLabel("PROVEEDOR"));
    supplier->addWidget(CB_PROV, 1);
    supplier->addWidget(BitBtn1);
    supplier->addStretch();
    layout->addLayout(supplier);

    PageControl1 = new QTabWidget;
    auto* balance = new QWidget;
    auto* balanceLayout = new QVBoxLayout(balance);
    invoices_ = new TGridModel(this);
    invoices_->setColumns({{"FOLIO", "FOLIO FACTURA", 90, {}},
                           {"FECHA_DOCTO", "FECHA DOCTO", 120, {}},
                           {"FECHA_VCTO", "FECHA DE VENCIMIENTO", 120, {}},
                           {"IMPORTE", "IMPORTE FACTURA", 90, kMoney},
                           {"PAGADO", "ABONO", 90, kMoney},
                           {"SALDO", "SALDO FACTURA", 90, kMoney},
                           {"DIAS", "DIAS DE ATRASO", 45, {}},
                           {"DESC_MONEDA", "MONEDA", 100, {}}});
    invoices_->setColourRule([](const TMapString& row, const QString&) {
        return TGridModel::Colours{-1, screenparts::bgrOf(SupplierPayment::rowColour(row.value("DIAS").toInt()))};
    });
    DBGrid2 = new QTableView;
    TGridModel::setUp(DBGrid2, invoices_, false);
    balanceLayout->addWidget(DBGrid2, 3);
    auto* total = new QHBoxLayout;
    LDIF = new QLabel(formatFloat(kMoney, 0));
    total->addStretch();
    total->addWidget(new QLabel("SALDO"));
    total->addWidget(LDIF);
    balanceLayout->addLayout(total);
    movements_ = new TGridModel(this);
    movements_->setColumns({{"FECHA", "FECHA DEL MOVIMIENTO", 120, {}},
                            {"PAGO", "TIPO", 90, {}},
                            {"CONCEPTO", "CONCEPTO DEL MOVIMIENTO", 110, {}},
                            {"ID_BANCO", "CVE", 35, {}},
                            {"DESCRIPCION", "NOMBRE BANCO", 100, {}},
                            {"NO_CHEQUE", "NUM. CHEQUE", 80, {}},
                            {"FECHA_COB", "F. COBRO", 90, {}},
                            {"CARGO", "CARGOS", 80, kMoney},
                            {"ABONO", "ABONOS", 80, kMoney},
                            {"CONVER", "IMPORTE CONVERTIDO", 80, kMoney}});
    DBGrid1 = new QTableView;
    TGridModel::setUp(DBGrid1, movements_, false);
    balanceLayout->addWidget(DBGrid1, 2);
    PageControl1->addTab(balance, "CONSULTA DE SALDO");

    auto* payment = new QWidget;
    auto* paymentLayout = new QHBoxLayout(payment);
    paying_ = new TGridModel(this);
    paying_->setColumns({{"SERIE", "SERIE FACTURA", 45, {}},
                         {"FOLIO_ENTRADA", "FOLIO DE ENTRADA", 70, {}},
                         {"FOLIO", "FOLIO FACTURA", 90, {}},
                         {"SALDO", "SALDO FACTURA", 90, kMoney},
                         {"DESC_MONEDA", "MONEDA", 90, {}}});
    DBGrid3 = new QTableView;
    TGridModel::setUp(DBGrid3, paying_, false);
    paymentLayout->addWidget(DBGrid3, 1);
    DBText1 = new QLabel;
    DBLookupComboBox3 = new QComboBox;
    EDREF = new QLineEdit;
    EDREF->setMaxLength(70);
    DBLookupComboBox1 = new QComboBox;
    EDNO_CHEQUE = new QLineEdit;
    EDNO_CHEQUE->setMaxLength(12);
    DTP = new QDateEdit;
    DTP->setCalendarPopup(true);
    DTP->setDisplayFormat("dd/MM/yyyy");
    EdIMP = new QLineEdit("0");
    LSAL2 = new QLabel(formatFloat(kMoney, 0));
    LABONO = new QLabel("0");
    LTOTAL = new QLabel("0");
    LTC = new QLineEdit("1");
    LTC->setEnabled(false);
    LCONVERS = new QLabel("0");
    BBSAVE = new QPushButton("GUARDAR");
    BBSAVE->setEnabled(false);
    BBPRINT2 = new QPushButton("Imprimir");
    BBPRINT2->hide();
    const QList<std::pair<const char*, QWidget*>> fields{{"A LA FACTURA", DBText1},
                                                         {"TIPO PAGO", DBLookupComboBox3},
                                                         {"REFERENCIA", EDREF},
                                                         {"BANCO", DBLookupComboBox1},
                                                         {"NUMERO CHEQUE", EDNO_CHEQUE},
                                                         {"FECHA  PAGO/COBRO", DTP},
                                                         {"IMPORTE", EdIMP},
                                                         {"SALDO", LSAL2},
                                                         {"ABONO", LABONO},
                                                         {"TOTAL", LTOTAL},
                                                         {"T. CAMBIO", LTC},
                                                         {"CONVERSION", LCONVERS}};
    paymentLayout->addLayout(paymentform::fields(fields, BBSAVE, BBPRINT2), 1);
    PageControl1->addTab(payment, "GENERAR PAGO");
    layout->addWidget(PageControl1, 1);
    DBGrid2->setMinimumSize(720, 170);
    DBGrid3->setMinimumWidth(380);
    DBGrid1->setMinimumHeight(110);
    resize(940, 580);

    // INI_DATOS. The bank box starts on no bank; the payment type on the lowest one.
    DBLookupComboBox1->addItem(QString(), QVariant());
    for (const TMapString& row : SupplierPayment::banks(*conn_))
        DBLookupComboBox1->addItem(row.value("DESCRIPCION"), row.value("ID_BANCO").toInt());
    for (const TMapString& row : SupplierPayment::paymentTypes(*conn_))
        DBLookupComboBox3->addItem(row.value("DESC_TIPO_PAGO"), row.value("ID_TIPO_PAGO").toInt());
    suppliers_ = SupplierPayment::suppliers(*conn_);
    CB_PROV->addItems(suppliers_.LIST_DATO);
    CB_PROV->setCurrentIndex(-1);
    DTP->setDate(TUTILS_DB::SERVER_DATETIME(*conn_).date());

    const auto guarded = [this](auto work) { return [this, work] { ui::guarded(this, work); }; };
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { buscar(); }));
    connect(BBSAVE, &QPushButton::clicked, this, guarded([this] { guardar(); }));
    connect(BBPRINT2, &QPushButton::clicked, this, guarded([this] { imprimir(); }));
    connect(EdIMP, &QLineEdit::textChanged, this, guarded([this] { amountChanged(); }));
    connect(LTC, &QLineEdit::editingFinished, this, guarded([this] { amountChanged(); }));
    connect(DTP, &QDateEdit::dateChanged, this, guarded([this] {
                EdIMP->setText("0");
                FIND_TC();
            }));
    connect(PageControl1, &QTabWidget::currentChanged, this, guarded([this] {
                const int row = currentInvoice();
                LSAL2->setText(row >= 0 ? formatFloat(kMoney, rows_[row].value("SALDO").toDouble()) : "0");
            }));
    connect(DBGrid2, &QTableView::doubleClicked, this, guarded([this] { showPaymentPage(); }));
    screenparts::keepOnSameRow(DBGrid2, DBGrid3);
    connect(DBGrid2->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded([this] { invoiceChanged(); }));
}

TFPAGO_COM::~TFPAGO_COM()
{
    invoices_->clear();
    paying_->clear();
    movements_->clear();
}

int TFPAGO_COM::currentInvoice() const
{
    const QModelIndex index = DBGrid2->currentIndex();
    return index.isValid() && index.row() < rows_.size() ? index.row() : -1;
}

int TFPAGO_COM::currency() const
{
    const int row = currentInvoice();
    return row >= 0 ? rows_[row].value("MONEDA").toInt() : 0;
}

void TFPAGO_COM::buscar()
{
    if (CB_PROV->currentText().trimmed().isEmpty()) {
        rows_.clear();
        invoices_->clear();
        paying_->clear();
        movements_->clear();
        BBSAVE->setEnabled(false);
        return;
    }
    prov_ = TFWidgetFunctions::GET_IDVALUE_OF_STR_LIST_FROM_TCOMBOBOX(CB_PROV, "PROVEEDOR", suppliers_).trimmed();
    FIND_FAC(prov_);
}

void TFPAGO_COM::FIND_FAC(const QString& prov)
{
    rows_ = SupplierPayment::invoices(*conn_, prov);
    invoices_->setRows(rows_);
    paying_->setRows(rows_);
    BBSAVE->setEnabled(!rows_.isEmpty());
    LDIF->setText(formatFloat(kMoney, 0));
    LSAL2->setText(formatFloat(kMoney, 0));
    if (rows_.isEmpty()) {
        movements_->clear();
        ui::info("SIN FACTURAS A PAGAR ", this);
        return;
    }
    selectInvoice(0);
}

void TFPAGO_COM::selectInvoice(int row)
{
    row = std::clamp(row, 0, int(rows_.size()) - 1);
    if (currentInvoice() == row)
        invoiceChanged();
    else
        DBGrid2->selectRow(row);
}

void TFPAGO_COM::invoiceChanged()
{
    const int row = currentInvoice();
    if (row < 0) {
        movements_->clear();
        DBText1->clear();
        return;
    }
    const TMapString& invoice = rows_[row];
    movements_->setRows(SupplierPayment::movements(*conn_, invoice.value("FOLIO"), invoice.value("CVE_PROV")));
    DBText1->setText(invoice.value("FOLIO"));
    LSAL2->setText(formatFloat(kMoney, invoice.value("SALDO").toDouble()));
    EdIMP->setText("0");
    FIND_TC();
}

void TFPAGO_COM::showPaymentPage()
{
    const int row = currentInvoice();
    if (row >= 0)
        LSAL2->setText(formatFloat(kMoney, rows_[row].value("SALDO").toDouble()));
    PageControl1->setCurrentIndex(1);
}

void TFPAGO_COM::FIND_TC()
{
    const int money = currency();
    LTC->setEnabled(money != 0);
    if (money == 0) {
        LTC->setText("1");
        return;
    }
    const SupplierPayment::Rate rate = SupplierPayment::rateFor(*conn_, money, DTP->date(), "1");
    LTC->setText(TCONVERS_::FLOATTOSTR_(rate.value));
}

void TFPAGO_COM::VALODACION_TC()
{
    BBSAVE->setEnabled(!rows_.isEmpty());
    const SupplierPayment::Rate rate = SupplierPayment::rateFor(*conn_, currency(), DTP->date(), LTC->text());
    rateUnstored_ = rate.unstored;
    if (!rate.unstored || sysfmt::toFloat(LTC->text().trimmed()))
        LTC->setText(TCONVERS_::FLOATTOSTR_(rate.value));
    const double amount = sysfmt::toFloat(EdIMP->text().trimmed()).value_or(0);
    LCONVERS->setText(TCONVERS_::FLOATTOSTR_(rate.value * amount));
}

void TFPAGO_COM::amountChanged()
{
    VALODACION_TC();
    paymentform::showPaid(EdIMP->text(), LSAL2, LABONO, LTOTAL);
}

void TFPAGO_COM::guardar()
{
    const int row = currentInvoice();
    if (row < 0)
        return;
    const TMapString invoice = rows_[row];
    SupplierPayment::Payment payment;
    payment.amount = SupplierPayment::readAmount(EdIMP->text(), invoice.value("SALDO").toDouble());
    if (!ui::confirm("¿ESTAS SEGURO DE GUARDAR LOS DATOS?", this))
        return;
    // The invoices listed are those of the last search, whatever the supplier box says now.
    payment.prov = invoice.value("CVE_PROV");
    payment.folio = invoice.value("FOLIO");
    payment.currency = invoice.value("MONEDA").toInt();
    payment.rate = {SupplierPayment::readRate(LTC->text(), payment.currency), rateUnstored_};
    payment.paymentType = DBLookupComboBox3->currentData().toInt();
    payment.bank = DBLookupComboBox1->currentData();
    payment.date = DTP->date();
    payment.cheque = EDNO_CHEQUE->text();
    payment.reference = EDREF->text();
    rules_->save(payment);

    BBSAVE->setEnabled(false);
    EdIMP->setText("0");
    FIND_FAC(payment.prov);
    BBPRINT2->show();
    BBPRINT2->setEnabled(true);
    if (!rows_.isEmpty())
        selectInvoice(row);
}

void TFPAGO_COM::imprimir()
{
    if (rules_->lastPaidFolio().isEmpty())
        return;
    TDMod& dm = TDMod::current();
    auto conn = dm.newConnection();
    inTransaction(*conn, true, [&] {
        TDATA_GEN datos;
        datos.CONN = conn.get();
        datos.VCIA = qint16(dm.CIA);
        datos.PARAMS_S = &dm.PARAMS;
        datos.FAC_COMPRA = rules_->lastPaidFolio();
        datos.ID_PROV = rules_->lastPaidSupplier();
        TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRTICKET_DET_PAGO_COMPRA", 0, datos);
    });
}
