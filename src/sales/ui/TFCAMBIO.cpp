#include "sales/ui/TFCAMBIO.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/CashCollection.h"
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TDMod& dataModule()
{
    if (!TDMod::instance())
        throw AppError("No hay modulo de datos");
    return *TDMod::instance();
}

bool isEnter(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

QLabel* amountLabel()
{
    auto* label = new QLabel("0");
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = label->font();
    f.setPointSize(14);
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

TFCAMBIO::TFCAMBIO(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("PAGO DE CUENTA");
    const TMapString& settings = dataModule().PARAMS;

    auto* form = new QFormLayout;
    LIMPORTE = amountLabel();
    LTOTAL = amountLabel();
    LCOMISION = amountLabel();
    LCAMBIO = amountLabel();
    EDRECIBO = new QLineEdit;
    EDVALES = new QLineEdit("0");
    for (QLineEdit* edit : {EDRECIBO, EDVALES}) {
        edit->setAlignment(Qt::AlignRight);
        QFont f = edit->font();
        f.setPointSize(14);
        edit->setFont(f);
        edit->installEventFilter(this);
    }
    LVALES = new QLabel("VALES");
    LVALES_COMISION = new QLabel("COMISION VALES");
    form->addRow("IMPORTE", LIMPORTE);
    form->addRow("EFECTIVO", EDRECIBO);
    form->addRow(LVALES, EDVALES);
    form->addRow(LVALES_COMISION, LCOMISION);
    form->addRow("TOTAL", LTOTAL);
    form->addRow("CAMBIO", LCAMBIO);
    bbaceptar = new QPushButton("ACEPTAR");
    bbaceptar->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(bbaceptar);
    setMinimumWidth(360);

    // Opening: the voucher commission rate is 0 and accepting is allowed.
    const bool vouchers = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(settings, "HABILITAR_PAGO_VALES");
    for (QWidget* w : std::initializer_list<QWidget*>{EDVALES, LVALES, LVALES_COMISION, LCOMISION})
        w->setVisible(vouchers);
    checkReceived_ = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(settings, "COMPROBAR_CAMBIO");

    connect(EDRECIBO, &QLineEdit::textChanged, this, [this] { ui::guarded(this, [this] { UPDATE_TOTAL(); }); });
    connect(EDVALES, &QLineEdit::textChanged, this, [this] { ui::guarded(this, [this] { EDVALESChange(); }); });
    connect(bbaceptar, &QPushButton::clicked, this, [this] { ACEPTAR(); });
    EDRECIBO->setFocus();
}

void TFCAMBIO::setImporte(const QString& text)
{
    LIMPORTE->setText(text);
    LTOTAL->setText(text);
    UPDATE_TOTAL();
}

double TFCAMBIO::amount() const { return TCONVERS_::unformatfloat(LIMPORTE->text()); }

void TFCAMBIO::UPDATE_TOTAL()
{
    CashCollection cash(amount());
    cash.setReceived(EDRECIBO->text());
    cash.setVouchers(EDVALES->text());
    LCAMBIO->setText(CashCollection::format(cash.change()));
}

void TFCAMBIO::EDVALESChange()
{
    CashCollection cash(amount());
    cash.setVouchers(EDVALES->text());
    if (CashCollection::readAmount(EDVALES->text()) != 0) {
        LCOMISION->setText(CashCollection::format(cash.commission()));
        LTOTAL->setText(CashCollection::format(cash.total()));
    }
    acceptAllowed_ = !cash.vouchersExceedTotal();
    bbaceptar->setEnabled(acceptAllowed_);
    if (!acceptAllowed_)
        throw AppError(CashCollection::kVouchersAboveTotal);
    UPDATE_TOTAL();
}

void TFCAMBIO::ACEPTAR()
{
    if (!acceptAllowed_)
        return;
    try {
        CashCollection cash(amount());
        cash.setReceived(EDRECIBO->text());
        cash.setVouchers(EDVALES->text());
        result_ = cash.accept(checkReceived_, dataModule().CAMBIO);
    } catch (const std::exception& e) {
        EDRECIBO->setFocus();
        ui::error(e, this);
        return;
    }
    accept();
}

bool TFCAMBIO::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EDRECIBO && isEnter(event)) {
        if (EDRECIBO->text().trimmed().isEmpty())
            LCAMBIO->setText("0");
        if (EDVALES->isVisible())
            EDVALES->setFocus();
        else
            ACEPTAR();
        return true;
    }
    if (watched == EDVALES && isEnter(event)) {
        if (bbaceptar->isEnabled())
            bbaceptar->setFocus();
        ACEPTAR();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
