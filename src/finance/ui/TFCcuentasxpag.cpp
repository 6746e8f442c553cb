#include "finance/ui/TFCcuentasxpag.h"
#include "core/base/FormatFloat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TUTILS_DB.h"
#include "core/records/TDATA_GEN.h"
#include "core/rules/TDMod.h"
#include "core/ui/ScreenParts.h"
#include "core/ui/TGridModel.h"
#include "finance/ui/DueChoices.h"
#include "finance/ui/TFDET_COM.h"
#include "platform/report/ReportOutput.h"
#include "platform/ui/UiMessages.h"
#include "reports/print/PayablesPrintouts.h"
#include "reports/print/TLOAD_REPORT.h"
#include "reports/print/TQRDET_COM.h"
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kMoney = "###,###,###.00";

using screenparts::colourLegend;
using screenparts::datePicker;

QTableView* grid(TGridModel* model, bool titleClicks = false)
{
    auto* view = new QTableView;
    TGridModel::setUp(view, model, false);
    // Selected cells: light blue with black text.
    QPalette p = view->palette();
    p.setColor(QPalette::Highlight, QColor(166, 202, 240));
    p.setColor(QPalette::HighlightedText, Qt::black);
    view->setPalette(p);
    if (titleClicks) {
        view->setSortingEnabled(false);
        view->horizontalHeader()->setSectionsClickable(true);
    }
    return view;
}

void setMoney(QLabel* label, double value) { label->setText(formatFloat(kMoney, value)); }

// One line per currency, such as "MX $ 1,320.05", never a sum of two; "0" when there is none.
QString perCurrency(const QList<PayablesQuery::Totals>& totals, double PayablesQuery::Totals::*amount)
{
    QStringList lines;
    for (const PayablesQuery::Totals& t : totals)
        lines << t.currency + " " + formatFloat(kMoney, t.*amount);
    return lines.isEmpty() ? "0" : lines.join('\n');
}

}  // namespace

TFCcuentasxpag::TFCcuentasxpag(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CONSULTA ESTADO DE CUENTAS POR PAGAR");
    FormCreate();
}

TFCcuentasxpag::~TFCcuentasxpag()
{
    for (TGridModel* model : {GRID1, GRID3, GRID4, GRID5})
        model->releaseQuery();
}

void TFCcuentasxpag::FormCreate()
{
    TDMod& run = TDMod::current();
    CON = run.newConnection();
    query_ = std::make_unique<PayablesQuery>(*CON, run.CIA);

    PAGES = new QTabWidget;
    PAGES->addTab(summaryPage(), "SALDOS POR PROVEEDOR");
    PAGES->addTab(invoicesPage(), "FACTURAS X DIAS DE ATRASO");
    PAGES->addTab(periodPage(), "FACTURAS");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PAGES);
    connect(PAGES, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == page_)
            return;
        if (!pageChangeAllowed(page_, index)) {
            const QSignalBlocker block(PAGES);
            PAGES->setCurrentIndex(page_);
            return;
        }
        page_ = index;
    });

    query_->openSummary(IBQSUMMARY);
    GRID1->setQuery(&IBQSUMMARY);
    const QList<PayablesQuery::Totals> totals = query_->totals();
    LCRED->setText(perCurrency(totals, &PayablesQuery::Totals::importe));
    LPAG->setText(perCurrency(totals, &PayablesQuery::Totals::pagado));
    LDIF->setText(perCurrency(totals, &PayablesQuery::Totals::saldo));

    suppliers_ = query_->suppliers();
    CBPROV->addItem("TODOS LOS PROVEEDORES");
    for (const TMapString& supplier : suppliers_)
        CBPROV->addItem(supplier.value("NOMBRE"));
    CBPROV->setCurrentIndex(0);
    const QDate serverDay = TUTILS_DB::SERVER_DATETIME(*CON).date();
    DTP1->setDate(serverDay);
    DTP2->setDate(serverDay);
    SBFINDFACClick();
    resize(sizeHint());
}

QWidget* TFCcuentasxpag::summaryPage()
{
    GRID1 = new TGridModel(this);
    GRID1->setColumns({{"ID_PROV", "PROVEEDOR", 90, {}},
                       {"NOMBRE", "NOMBRE DEL PROVEEDOR", 260, {}},
                       {"DESC_MONEDA", "MONEDA", 80, {}},
                       {"NUM_FAC", "FACTURAS", 70, {}},
                       {"IMPORTE", "TOTAL FACTURADO", 120, kMoney},
                       {"PAGADO", "TOTAL PAGADO", 120, kMoney},
                       {"SALDO", "SALDO TOTAL", 120, kMoney}});
    DBGrid1 = grid(GRID1, true);  // the summary keeps its order by name
    LCRED = new QLabel;
    LPAG = new QLabel;
    LDIF = new QLabel;
    auto* totals = new QHBoxLayout;
    totals->addStretch();
    for (const auto& [caption, label] : {std::pair{"TOTAL CREDITO", LCRED}, {"TOTAL ABONO", LPAG}, {"SALDO $", LDIF}}) {
        totals->addWidget(new QLabel(caption));
        label->setMinimumWidth(110);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        totals->addWidget(label);
    }
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(totals);
    return page;
}

QWidget* TFCcuentasxpag::invoicesPage()
{
    CBPROV = new QComboBox;
    CBPROV->setMinimumWidth(260);
    BitBtn1 = new QPushButton("BUSCAR");
    const DueChoices due;
    RB1 = due.all;
    rb2 = due.overdue;
    RB3 = due.dueSoon;
    EDDIAS = due.days;
    CB = due.paid;
    auto* invoices = new QGroupBox("FACTURAS");
    auto* invoicesLayout = new QGridLayout(invoices);
    invoicesLayout->addWidget(RB1, 0, 0);
    invoicesLayout->addWidget(rb2, 0, 1);
    invoicesLayout->addWidget(RB3, 0, 2);
    invoicesLayout->addWidget(CB, 1, 0);
    invoicesLayout->addWidget(EDDIAS, 1, 2);
    CHBOXFECHA = new QCheckBox("RANGO DE FECHA");
    DTP1 = datePicker(QDate::currentDate());
    DTP2 = datePicker(QDate::currentDate());
    CBCANCEL = new QCheckBox("CANCELADAS");
    auto* filters = new QGridLayout;
    filters->addWidget(CBPROV, 0, 0);
    filters->addWidget(BitBtn1, 1, 0);
    filters->addWidget(invoices, 0, 1, 2, 1);
    auto* dates = new QHBoxLayout;
    dates->addWidget(CHBOXFECHA);
    dates->addWidget(DTP1);
    dates->addWidget(DTP2);
    filters->addLayout(dates, 0, 2);
    filters->addWidget(CBCANCEL, 1, 2);
    filters->setColumnStretch(3, 1);

    GRID3 = new TGridModel(this);
    GRID3->setColumns({{"FACTURA", "NUM. FACTURA", 90, {}},
                       {"FECHA_FAC", "FECHA FACTURA", 130, {}},
                       {"FECHA_VCTO", "FECHA DE VENCIMIENTO", 130, {}},
                       {"DIAS", "DIAS DE ATRASO", 45, {}},
                       {"IMPORTE", "IMPORTE FACTURA", 90, kMoney},
                       {"PAGADO", "IMPORTE PAGADO", 90, kMoney},
                       {"SALDO", "SALDO FACTURA", 90, kMoney},
                       {"NOMBRE", "NOMBRE DEL PROVEEDOR", 200, {}},
                       {"DESC_MONEDA", "MONEDA", 70, {}},
                       {"SERIE", "SERIE FACTURA", 45, {}},
                       {"FOLIO_ENTRADA", "FOLIO DE ENTRADA", 90, {}},
                       {"DESC_TIPOVENTA", "TIPO VENTA", 80, {}},
                       {"DESC_TP", "TIPO PAGO", 80, {}},
                       {"ID_PROV", "CLAVE PROVEEDOR", 70, {}}});
    GRID3->setColourRule([](const TMapString& row, const QString&) {
        return TGridModel::Colours{
            -1, PayablesQuery::invoiceColour(row.value("SALDO").toDouble(), row.value("DIAS").toInt())};
    });
    DBGrid3 = grid(GRID3, true);
    LSALMX = new QLabel(".00");
    LSALDL = new QLabel(".00");
    auto* balances = new QHBoxLayout;
    for (QLabel* l : dueLegends())
        balances->addWidget(l);
    balances->addStretch();
    for (const auto& [caption, label] : {std::pair{"MX $", LSALMX}, {"DL $", LSALDL}}) {
        balances->addWidget(new QLabel(caption));
        label->setMinimumWidth(110);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        balances->addWidget(label);
    }

    GRID4 = new TGridModel(this);
    GRID4->setColumns({{"FECHA", "FECHA DEL MOVIMIENTO", 130, {}},
                       {"PAGO", "TIPO", 100, {}},
                       {"ID_BANCO", "CVE", 40, {}},
                       {"DESCRIPCION", "NOMBRE BANCO", 150, {}},
                       {"NO_CHEQUE", "NUM. CHEQUE", 90, {}},
                       {"FECHA_COB", "F. COBRO", 130, {}},
                       {"CARGO", "CARGOS", 90, kMoney},
                       {"ABONO", "ABONOS", 90, kMoney},
                       {"CONVER", "IMPORTE CONVERTIDO", 90, kMoney}});
    DBGrid4 = grid(GRID4);
    DBGrid4->setMaximumHeight(150);

    RBPRINT1 = new QRadioButton("GENERAL");
    RBPRINT2 = new QRadioButton("DETALLE");
    RBPRINT3 = new QRadioButton("PAGOS");
    RBPRINT1->setChecked(true);
    BBPRINT = new QPushButton("IMPRIMIR");
    BBPRINT->setEnabled(false);
    auto* printing = new QGroupBox("TIPO DE IMPRESION");
    auto* printingLayout = new QVBoxLayout(printing);
    for (QWidget* w : std::initializer_list<QWidget*>{RBPRINT1, RBPRINT2, RBPRINT3, BBPRINT})
        printingLayout->addWidget(w);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(DBGrid4, 1);
    bottom->addWidget(printing);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(filters);
    layout->addWidget(DBGrid3, 1);
    layout->addLayout(balances);
    layout->addLayout(bottom);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn1Click(); }); });
    for (QRadioButton* choice : {RB1, rb2, RB3})
        connect(choice, &QRadioButton::toggled, this, [this] { dueChoiceChanged(); });
    connect(CBPROV, &QComboBox::activated, this, [this] { BitBtn1->setFocus(); });
    connect(DBGrid3->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { ui::guarded(this, [this, column] { DBGrid3TitleClick(column); }); });
    connect(DBGrid3, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { DBGrid3DblClick(); }); });
    connect(DBGrid3->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { ui::guarded(this, [this] { currentInvoiceChanged(); }); });
    connect(BBPRINT, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BBPRINTClick(); }); });
    return page;
}

QWidget* TFCcuentasxpag::periodPage()
{
    DTPINI = datePicker(QDate::currentDate());
    DTPFIN = datePicker(QDate::currentDate());
    RBCAN = new QRadioButton("CANCELADAS");
    RBACT = new QRadioButton("ACTIVAS");
    RBALL = new QRadioButton("TODAS");
    RBALL->setChecked(true);
    auto* status = new QGroupBox("STATUS");
    auto* statusLayout = new QVBoxLayout(status);
    for (QRadioButton* b : {RBCAN, RBACT, RBALL})
        statusLayout->addWidget(b);
    EDFAC = new QLineEdit;
    SBFINDFAC = new QPushButton("BUSCAR");
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel("INICIO"));
    filters->addWidget(DTPINI);
    filters->addWidget(new QLabel("FIN"));
    filters->addWidget(DTPFIN);
    filters->addWidget(new QLabel("FACTURA"));
    filters->addWidget(EDFAC);
    filters->addWidget(SBFINDFAC);
    filters->addStretch();

    GRID5 = new TGridModel(this);
    GRID5->setColumns({{"FOLIO", "FOLIO FACTURA", 90, {}},
                       {"CVE_PROV", "CLAVE PROVEEDOR", 70, {}},
                       {"NOMBRE", "NOMBRE DEL PROVEEDOR", 200, {}},
                       {"FECHA", "FECHA DEL MOVIMIENTO", 130, {}},
                       {"FECHA_VCTO", "FECHA DE VENCIMIENTO", 130, {}},
                       {"DIAS", "DIAS DE ATRASO", 45, {}},
                       {"IMPORTE", "IMPORTE FACTURA", 90, kMoney},
                       {"PAGADO", "IMPORTE PAGADO", 90, kMoney},
                       {"SALDO", "SALDO FACTURA", 90, kMoney},
                       {"STATUS", "ESTADO", 50, {}},
                       {"VALOR_1", "DATO ADICIONAL", 120, {}},
                       {"STATUS_FISICO", "ESTADO FISICO", 60, {}},
                       {"TRX_WEB", "TRANSACCION WEB", 60, {}},
                       {"FECHA_UPDATE_TRXWEB", "FECHA TRANSACCION WEB", 100, {}}});
    GRID5->setColourRule([](const TMapString& row, const QString& field) {
        return TGridModel::Colours{
            -1, PayablesQuery::periodColour(field, row.value("STATUS").toInt(), row.value("STATUS_FISICO").toInt())};
    });
    DBGrid5 = grid(GRID5);

    RGGENERAL = new QRadioButton("REPORTE GENERAL");
    RGINDIVIDUALES = new QRadioButton("COMPRAS INDIVIDUALES");
    RGGENERAL->setChecked(true);
    auto* exports = new QGroupBox("TIPO DE EXPORTACION");
    auto* exportsLayout = new QVBoxLayout(exports);
    exportsLayout->addWidget(RGGENERAL);
    exportsLayout->addWidget(RGINDIVIDUALES);
    CHBEXPORT = new QCheckBox("EXPORTAR");
    BitBtn2 = new QPushButton("IMPRIMIR");
    auto* side = new QVBoxLayout;
    side->addWidget(status);
    side->addWidget(exports);
    side->addWidget(CHBEXPORT);
    side->addWidget(BitBtn2);
    side->addStretch();
    side->addWidget(colourLegend("ACTIVAS", 0xDDF4E0));
    side->addWidget(colourLegend("CANCELADAS", 0x6986FA));
    auto* body = new QHBoxLayout;
    body->addWidget(DBGrid5, 1);
    body->addLayout(side);

    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(filters);
    layout->addLayout(body, 1);

    connect(SBFINDFAC, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SBFINDFACClick(); }); });
    for (QRadioButton* b : {RBCAN, RBACT, RBALL})
        connect(b, &QRadioButton::clicked, this, [this] { ui::guarded(this, [this] { SBFINDFACClick(); }); });
    connect(DBGrid5, &QTableView::doubleClicked, this, [this] { ui::guarded(this, [this] { DBGrid5DblClick(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn2Click(); }); });
    return page;
}

void TFCcuentasxpag::dueChoiceChanged()
{
    EDDIAS->setVisible(RB3->isChecked());
    CB->setVisible(RB1->isChecked());
}

PayablesQuery::Search TFCcuentasxpag::search() const
{
    PayablesQuery::Search s;
    const int supplier = CBPROV->currentIndex();
    if (supplier > 0)
        s.supplier = suppliers_.at(supplier - 1).value("CVE_PROV");
    s.due = RB3->isChecked()   ? PayablesQuery::Due::POR_VENCER
            : rb2->isChecked() ? PayablesQuery::Due::VENCIDAS
                               : PayablesQuery::Due::TODAS;
    s.days = EDDIAS->value();
    s.pagadas = !CB->isHidden() && CB->isChecked();
    if (CHBOXFECHA->isChecked())
        s.range = std::pair{DTP1->date(), DTP2->date()};
    s.canceladas = CBCANCEL->isChecked();
    return s;
}

void TFCcuentasxpag::buscar_facturas(const QString& order_by)
{
    GRID3->releaseQuery();
    GRID4->releaseQuery();
    GRID4->clear();
    const PayablesQuery::Balances balances = query_->buscar_facturas(search(), order_by, IBQFACS);
    GRID3->setQuery(&IBQFACS);
    setMoney(LSALMX, balances.mx);
    setMoney(LSALDL, balances.dl);
    BBPRINT->setEnabled(GRID3->rowCount() > 0);
    if (GRID3->rowCount() > 0)
        DBGrid3->setCurrentIndex(GRID3->index(0, 0));
}

void TFCcuentasxpag::DBGrid3TitleClick(int column)
{
    buscar_facturas(query_->letterForTitle(GRID3->columns().at(column).field));
}

void TFCcuentasxpag::currentInvoiceChanged()
{
    const int row = DBGrid3->currentIndex().row();
    if (row < 0)
        return;
    FIND_ABO(GRID3->value(row, "FACTURA"), GRID3->value(row, "ID_PROV"));
}

void TFCcuentasxpag::FIND_ABO(const QString& VDOC, const QString& VID_PROV)
{
    GRID4->releaseQuery();
    query_->FIND_ABO(VDOC, VID_PROV, IBQMOV);
    GRID4->setQuery(&IBQMOV);
}

void TFCcuentasxpag::DBGrid3DblClick()
{
    const int row = DBGrid3->currentIndex().row();
    if (row < 0)
        return;
    TFDET_COM(this).LOAD_FORM(GRID3->value(row, "FACTURA"), GRID3->value(row, "ID_PROV"));
}

void TFCcuentasxpag::BBPRINTClick()
{
    if (RBPRINT1->isChecked()) {
        TQRCUENTASXPAG report;
        report.print(*CON, query_->params());
        rpt::preview(report.report());
    } else if (RBPRINT2->isChecked()) {
        query_->params().insert("VORDERBY", "N");
        TQRCUENTASXPAG2 report;
        report.print(query_->params(), *CON);
        rpt::preview(report.report());
    } else {
        const int row = DBGrid3->currentIndex().row();
        if (row < 0)
            return;
        TDMod& run = TDMod::current();
        std::unique_ptr<TCON_DB> conn = run.newConnection();
        TDATA_GEN datos;
        datos.CONN = conn.get();
        datos.VCIA = qint16(run.CIA);
        datos.FAC_COMPRA = GRID3->value(row, "FACTURA");
        datos.ID_PROV = GRID3->value(row, "ID_PROV");
        TLOAD_REPORT().CHOOSE_SIMPLE_REPORT("TFQRTICKET_DET_PAGO_COMPRA", 0, datos);
        TCON_DB::COMMIT(conn.get(), true);
    }
}

int TFCcuentasxpag::STATUS_FACTURAS() const
{
    if (RBCAN->isChecked())
        return int(PayablesQuery::Status::CANCELADAS);
    if (RBACT->isChecked())
        return int(PayablesQuery::Status::ACTIVAS);
    return int(PayablesQuery::Status::TODAS);
}

void TFCcuentasxpag::SBFINDFACClick()
{
    GRID5->releaseQuery();
    query_->facturas(PayablesQuery::Status(STATUS_FACTURAS()), DTPINI->date(), DTPFIN->date(), EDFAC->text().trimmed(),
                     IBQPERIOD);
    GRID5->setQuery(&IBQPERIOD);
    if (GRID5->rowCount() > 0)
        DBGrid5->setCurrentIndex(GRID5->index(0, 0));
}

void TFCcuentasxpag::DBGrid5DblClick()
{
    const int row = DBGrid5->currentIndex().row();
    if (row < 0)
        return;
    TFDET_COM(this).LOAD_FORM(GRID5->value(row, "FOLIO"), GRID5->value(row, "CVE_PROV"));
}

QList<std::pair<QString, QString>> TFCcuentasxpag::listedPurchases()
{
    // The listed invoices read anew, so the grid keeps its place.
    db::Query rows;
    query_->facturas(PayablesQuery::Status(STATUS_FACTURAS()), DTPINI->date(), DTPFIN->date(), EDFAC->text().trimmed(),
                     rows);
    QList<std::pair<QString, QString>> invoices;
    for (; !rows.eof(); rows.next())
        invoices << std::pair{rows.field("FOLIO").asString(), rows.field("CVE_PROV").asString()};
    return invoices;
}

void TFCcuentasxpag::BitBtn2Click()
{
    const TMapString& settings = TDMod::current().PARAMS;
    if (!CHBEXPORT->isChecked()) {
        const int row = DBGrid5->currentIndex().row();
        if (row < 0)
            return;
        TQRDET_COM form;
        form.PRINT_COMPRA(GRID5->value(row, "FOLIO"), GRID5->value(row, "CVE_PROV"));
        rpt::preview(form.report());
    } else if (RGGENERAL->isChecked()) {
        db::Query rows;
        query_->facturas(PayablesQuery::Status(STATUS_FACTURAS()), DTPINI->date(), DTPFIN->date(),
                         EDFAC->text().trimmed(), rows);
        PayablesQuery::exportList(settings, rows);
    } else {
        TQRDET_COM::EXPORT_EACH(listedPurchases(), TUTILS_DB::GET_PATH_SAVE_REPORTS(settings));
    }
}

void TFCcuentasxpag::closeEvent(QCloseEvent* event)
{
    for (TGridModel* model : {GRID1, GRID3, GRID4, GRID5})
        model->releaseQuery();
    for (db::Query* q : {&IBQSUMMARY, &IBQFACS, &IBQMOV, &IBQPERIOD})
        q->close();
    ui::guarded(this, [this] {
        if (CON && CON->DB_)
            TCON_DB::COMMIT(CON.get(), true);
    });
    Tfwingen2::closeEvent(event);
}
