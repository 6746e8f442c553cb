#include "finance/ui/TFRECEP_PAGOS_ALL.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/rules/TDMod.h"
#include "core/ui/TGridModel.h"
#include "finance/ui/TFCcuentas.h"
#include "inventory/ui/RouteUi.h"
#include "inventory/ui/TFRUTAS.h"
#include "platform/ui/UiMessages.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString AMOUNT = "###,###,###.00";

QPushButton* glyph(QStyle::StandardPixmap picture, const QString& hint)
{
    auto* b = new QPushButton;
    b->setIcon(b->style()->standardIcon(picture));
    b->setToolTip(hint);
    return b;
}

QLabel* amountLabel()
{
    auto* l = new QLabel;
    l->setMinimumWidth(110);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    return l;
}

// The payment fields both windows show: date, payment type, amount, currency and rate.
QGroupBox* paymentPanel(QDateTimeEdit*& date, QComboBox*& type, QLineEdit*& amount, const QString& amountCaption,
                        QComboBox*& currency, QLineEdit*& rate)
{
    date = new QDateTimeEdit;
    date->setDisplayFormat("dd/MM/yyyy HH:mm");
    date->setCalendarPopup(true);
    type = new QComboBox;
    amount = new QLineEdit;
    currency = new QComboBox;
    rate = new QLineEdit("1");
    auto* box = new QGroupBox("DATOS PAGO");
    auto* layout = new QGridLayout(box);
    layout->addWidget(new QLabel("FECHA_PAGO"), 0, 0);
    layout->addWidget(date, 0, 1);
    layout->addWidget(new QLabel("FORMADEPAGO"), 1, 0);
    layout->addWidget(type, 1, 1);
    layout->addWidget(new QLabel(amountCaption), 2, 0);
    layout->addWidget(amount, 2, 1);
    layout->addWidget(new QLabel("MONEDAP"), 0, 2);
    layout->addWidget(currency, 0, 3);
    layout->addWidget(new QLabel("TIPO CAMBIO"), 1, 2);
    layout->addWidget(rate, 1, 3);
    return box;
}

// The combo's entry whose id is the one given.
void select(QComboBox* combo, const TLIST_DATOS_CVE& list, int id)
{
    for (int i = 0; i < list.LIST_CVE.size(); ++i)
        if (list.LIST_CVE[i].trimmed().toInt() == id)
            combo->setCurrentIndex(i);
}

}  // namespace

TFRECEP_PAGOS_ALL::TFRECEP_PAGOS_ALL(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("RECEPCION PAGO CLIENTES");
    TDMod& run = TDMod::current();
    CONN = run.newConnection();
    batch_ = std::make_unique<BatchPaymentReception>(
        *CONN, [] { return TDMod::current().newConnection(); },
        BatchPaymentReception::Run{TMANAGER_LIST::FIND_IN_LIST(run.PARAMS, "CN", true), run.ID_USER,
                                   run.ALMACEN.GET_ALM()});

    QGroupBox* payment = paymentPanel(DTPAGO, CBFP, EDPago, "MONTO PAGO", CBMONEDA, edTipoCambio);
    DTPAGO->setDateTime(batch_->idFecha());
    RouteUi::fill(CBFP, batch_->paymentTypes());
    RouteUi::fill(CBMONEDA, batch_->currencies());
    select(CBFP, batch_->paymentTypes(), 0);
    select(CBMONEDA, batch_->currencies(), 0);
    EDPago->setText("0.00");
    LXPAGAR = amountLabel();
    auto* total = static_cast<QGridLayout*>(payment->layout());
    total->addWidget(new QLabel("X PAGAR"), 2, 2);
    total->addWidget(LXPAGAR, 2, 3);

    CB_CLI2 = new QComboBox;
    LCARGOS = amountLabel();
    LABONOS = amountLabel();
    LSALDO = amountLabel();
    auto* account = new QGroupBox("ESTADO DE CUENTA");
    auto* accountLayout = new QGridLayout(account);
    accountLayout->addWidget(CB_CLI2, 0, 0, 1, 2);
    int row = 1;
    for (const auto& [caption, value] :
         {std::pair{"CARGOS", LCARGOS}, std::pair{"ABONOS", LABONOS}, std::pair{"SALDO", LSALDO}}) {
        accountLayout->addWidget(new QLabel(caption), row, 0);
        accountLayout->addWidget(value, row++, 1);
    }

    SBTRASPASOADD = glyph(QStyle::SP_ArrowDown, "AGREGAR DESDE RUTA");
    SBEXPORT = glyph(QStyle::SP_DialogOpenButton, "CARGAR ARCHIVO DE PAGOS");
    SB_ADD_RUTA = glyph(QStyle::SP_FileDialogContentsView, "AGREGAR DESDE CUENTAS POR COBRAR");
    BitBtn1 = glyph(QStyle::SP_FileDialogDetailedView, "EDITAR PAGO");
    SB_BBELIMINAR = glyph(QStyle::SP_TrashIcon, "ELIMINAR PAGO");
    BitBtn2 = glyph(QStyle::SP_DialogApplyButton, "PROCESAR PAGOS");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {SBTRASPASOADD, SBEXPORT, SB_ADD_RUTA, BitBtn1, SB_BBELIMINAR, BitBtn2})
        buttons->addWidget(b);
    buttons->addStretch();

    REMSG = new QTextEdit;
    REMSG->setMaximumHeight(110);
    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(payment);
    left->addLayout(buttons);
    top->addLayout(left);
    top->addWidget(account);
    top->addWidget(REMSG, 1);

    GRID = new TGridModel(this);
    GRID->setColumns({{"CTRL", "RENGLON", 45, {}},
                      {"FECHAPAGO", "FECHA", 140, {}},
                      {"FOLIO", "FACTURA", 70, {}},
                      {"SERIE", "SERIE DEL FOLIO", 45, {}},
                      {"IMPORTE", "IMPORTE $", 90, AMOUNT},
                      {"ABONO", "ABONOS", 90, AMOUNT},
                      {"XPAGAR", "POR PAGAR", 90, AMOUNT},
                      {"SALDOIMPORTE", "SALDO", 90, AMOUNT},
                      {"FORMAPAGO", "FORMA PAGO", 110, {}},
                      {"NOMBRECLIENTE", "CLIENTE", 200, {}},
                      {"DESC_ESTATUS", "ESTADO", 90, {}}});
    GRID->setColourRule([](const TMapString& r, const QString&) {
        return TGridModel::Colours{-1, BatchPaymentReception::lineColour(r)};
    });
    DBGrid1 = new QTableView;
    TGridModel::setUp(DBGrid1, GRID, false);
    // A title click reads the batch again in that order.
    DBGrid1->setSortingEnabled(false);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    auto* docs = new QGroupBox("DOCTOS");
    auto* docsLayout = new QVBoxLayout(docs);
    docsLayout->addWidget(DBGrid1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(docs, 1);

    connect(SBTRASPASOADD, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { SBTRASPASOADDClick(); }); });
    connect(SB_ADD_RUTA, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SB_ADD_RUTAClick(); }); });
    connect(SBEXPORT, &QPushButton::clicked, this, [this] {
        ui::guarded(this, [this] {
            const QString path = QFileDialog::getOpenFileName(this);
            if (!path.isEmpty())
                loadFile(path);
        });
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn1Click(); }); });
    connect(SB_BBELIMINAR, &QPushButton::clicked, this,
            [this] { ui::guarded(this, [this] { SB_BBELIMINARClick(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn2Click(); }); });
    connect(EDPago, &QLineEdit::textChanged, this, [this] { validartotalXPagar(); });
    connect(EDPago, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text != text.toUpper())
            EDPago->setText(text.toUpper());
    });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { ui::guarded(this, [this, column] { DBGrid1TitleClick(column); }); });
    resize(sizeHint());
}

TFRECEP_PAGOS_ALL::~TFRECEP_PAGOS_ALL() { GRID->releaseQuery(); }

TMapString TFRECEP_PAGOS_ALL::datoPago() const
{
    return batch_->datoPago(RouteUi::requiredId(CBFP, "TIPO PAGO", batch_->paymentTypes()), DTPAGO->dateTime());
}

void TFRECEP_PAGOS_ALL::SBTRASPASOADDClick()
{
    TDMod& run = TDMod::current();
    run.ID_RUTA_SEL = 0;
    auto* routes = new TFRUTAS;
    routes->INI_TO_CP();
    RouteUi::showModal(routes, this);
    const TMapString dato = datoPago();
    batch_->fillFromRoute(run.ID_RUTA_SEL, dato);
    updateDetalle();
}

void TFRECEP_PAGOS_ALL::SB_ADD_RUTAClick()
{
    auto* query = new TFCcuentas;
    query->modeSelecforPagos();
    RouteUi::showModal(query, this);
    const QList<TVENTAGRAL> picked = TDMod::current().LISTA_VENTAS;
    if (picked.isEmpty())
        return;
    updateDetalle();
    batch_->fillFromDocuments(picked, datoPago());
    updateDetalle();
}

void TFRECEP_PAGOS_ALL::loadFile(const QString& path)
{
    REMSG->setPlainText(path);
    const QStringList messages = batch_->loadFile(path, datoPago());
    updateDetalle();
    for (const QString& message : messages)
        REMSG->append(message);
}

void TFRECEP_PAGOS_ALL::updateDetalle()
{
    GRID->releaseQuery();
    batch_->view(ibqDetalle, orderBy);
    GRID->setQuery(&ibqDetalle);
    totalXpagar = batch_->totalXPagar();
    LXPAGAR->setText(formatFloat(AMOUNT, totalXpagar));
    validartotalXPagar();
}

void TFRECEP_PAGOS_ALL::showCheck(bool ok)
{
    const QString colour = ok ? "navy" : "red";
    EDPago->setStyleSheet("color: " + colour);
    REMSG->setTextColor(ok ? QColor("navy") : QColor("red"));
}

QString TFRECEP_PAGOS_ALL::validartotalXPagar()
{
    const QString answer = BatchPaymentReception::check(totalXpagar, EDPago->text());
    REMSG->clear();
    showCheck(answer == "OK");
    REMSG->setPlainText(answer == "OK" ? "TOTALES DE PAGOS CORRECTOS ..."
                                       : "Los totales del pago, con el detalle no coinciden ...");
    return answer;
}

void TFRECEP_PAGOS_ALL::BitBtn1Click()
{
    const int row = DBGrid1->currentIndex().row();
    if (row < 0)
        return;
    const TMapString& r = GRID->row(row);
    const BatchPaymentReception::Run& run = batch_->run();
    const PaymentLineEditor::Line line{run.pv,
                                       run.idUser,
                                       batch_->idFecha(),
                                       r.value("CTRL").toInt(),
                                       r.value("FOLIO").toInt(),
                                       r.value("TIPO_DOC").toInt(),
                                       r.value("SERIE"),
                                       r.value("XPAGAR").toDouble()};
    GRID->releaseQuery();
    ibqDetalle.close();
    TFDETALLEPAGO dialog(*CONN, line, batch_->paymentTypes(), batch_->currencies(),
                         RouteUi::requiredId(CBFP, "TIPO PAGO", batch_->paymentTypes()), CBMONEDA->currentText(),
                         sysfmt::toDateTime(r.value("FECHAPAGO")).value_or(QDateTime()), this);
    dialog.exec();
    TCON_DB::COMMIT(CONN.get(), false);
    updateDetalle();
}

void TFRECEP_PAGOS_ALL::SB_BBELIMINARClick()
{
    if (!ui::confirm("Estas seguro de eliminar este pago?", this))
        return;
    const int row = DBGrid1->currentIndex().row();
    if (row < 0)
        return;
    const int ctrl = GRID->value(row, "CTRL").toInt();
    GRID->releaseQuery();
    ibqDetalle.close();
    batch_->remove(ctrl);
    updateDetalle();
}

void TFRECEP_PAGOS_ALL::BitBtn2Click()
{
    if (validartotalXPagar() != "OK") {
        ui::error("No coincide el total a pagar con el detalle de los pagos ...", this);
        return;
    }
    updateDetalle();
    GRID->fetchAll();
    TListMapString rows;
    for (int i = 0; i < GRID->rowCount(); ++i)
        rows << GRID->row(i);
    GRID->releaseQuery();
    ibqDetalle.close();
    const QStringList messages = batch_->process(rows, EDPago->text());
    updateDetalle();
    REMSG->setPlainText(messages.join('\n'));
    ui::info("Proceso terminado validar pagos ...", this);
}

void TFRECEP_PAGOS_ALL::DBGrid1TitleClick(int column)
{
    orderBy = GRID->columns().at(column).field;
    updateDetalle();
}

void TFRECEP_PAGOS_ALL::closeEvent(QCloseEvent* event)
{
    GRID->releaseQuery();
    ibqDetalle.close();
    ui::guarded(this, [this] { TCON_DB::COMMIT(CONN.get(), true); });
    Tfwingen2::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------

TFDETALLEPAGO::TFDETALLEPAGO(TCON_DB& conn, const PaymentLineEditor::Line& line, const TLIST_DATOS_CVE& paymentTypes,
                             const TLIST_DATOS_CVE& currencies, int paymentType, const QString& currency,
                             const QDateTime& paymentDate, QWidget* parent)
        : QDialog(parent), editor_(conn, line), paymentTypes_(paymentTypes)
{
    setWindowTitle("DETALLE PAGO");
    LCLIENTE = new QLabel(editor_.customer());
    LFOLIO = new QLabel(QString::number(line.folio));
    LSERIE = new QLabel(line.serie);
    LDOC = new QLabel(editor_.documentName());
    LIMPORTE = new QLabel(formatFloat(AMOUNT, editor_.total()));
    auto* document = new QGridLayout;
    document->addWidget(LCLIENTE, 0, 0, 1, 4);
    int column = 0;
    for (const auto& [caption, value] : {std::pair{"FOLIO:", LFOLIO}, std::pair{"SERIE:", LSERIE},
                                         std::pair{"DOCUMENTO:", LDOC}, std::pair{"IMPORTE:", LIMPORTE}}) {
        document->addWidget(new QLabel(caption), 1 + column / 2, (column % 2) * 2);
        document->addWidget(value, 1 + column / 2, (column % 2) * 2 + 1);
        ++column;
    }

    QGroupBox* payment = paymentPanel(DTPAGO, CBFP, EDPago, "MONTO", CBMONEDA, edTipoCambio);
    RouteUi::fill(CBFP, paymentTypes);
    select(CBFP, paymentTypes, paymentType);
    RouteUi::fill(CBMONEDA, currencies);
    CBMONEDA->setCurrentText(currency);
    DTPAGO->setDateTime(paymentDate);
    LABONOS = amountLabel();
    LABONOS->setText(formatFloat(AMOUNT, editor_.paid()));
    LSALDO = amountLabel();
    auto* figures = new QHBoxLayout;
    figures->addWidget(new QLabel("ABONOS"));
    figures->addWidget(LABONOS);
    figures->addWidget(new QLabel("SALDO"));
    figures->addWidget(LSALDO);
    SpeedButton1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QString());
    SpeedButton1->setToolTip("GUARDAR");
    figures->addWidget(SpeedButton1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(document);
    layout->addWidget(payment);
    layout->addLayout(figures);

    EDPago->setText(formatFloat(AMOUNT, editor_.proposed()));
    updateImportes();
    connect(EDPago, &QLineEdit::textChanged, this, [this] {
        if (bupdate)
            ui::guarded(this, [this] { updateImportes(); });
    });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { SpeedButton1Click(); }); });
}

void TFDETALLEPAGO::updateImportes()
{
    double typed = 0;
    try {
        typed = TCONVERS_::unformatfloat(EDPago->text());
    } catch (const AppError&) {
        return;
    }
    const double amount = editor_.updateImportes(typed);
    if (amount != typed) {
        bupdate = false;
        EDPago->setText(formatFloat(AMOUNT, amount));
        bupdate = true;
    }
    LSALDO->setText(formatFloat(AMOUNT, editor_.balance()));
}

void TFDETALLEPAGO::SpeedButton1Click()
{
    const double amount = TCONVERS_::unformatfloat(EDPago->text());
    editor_.save(amount, DTPAGO->date(), RouteUi::requiredId(CBFP, "TIPO PAGO", paymentTypes_));
    accept();
}
