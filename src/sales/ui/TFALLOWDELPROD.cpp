#include "sales/ui/TFALLOWDELPROD.h"
#include "core/base/TCON_DB.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/TVENTAD.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QVBoxLayout>

TFALLOWDELPROD::TFALLOWDELPROD(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("ELIMINAR PRODUCTO VENTA");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("CODIGO DE AUTORIZACION"));
    auto* row = new QHBoxLayout;
    EdCode = new QLineEdit;
    EdCode->setEchoMode(QLineEdit::Password);
    EdCode->installEventFilter(this);
    SB_QR = new QToolButton;
    SB_QR->setText("QR");
    row->addWidget(EdCode);
    row->addWidget(SB_QR);
    layout->addLayout(row);
    setMinimumWidth(360);
    connect(SB_QR, &QToolButton::clicked, EdCode, [this] { EdCode->setFocus(); });
    EdCode->setFocus();
}

TFALLOWDELPROD::~TFALLOWDELPROD() = default;

bool TFALLOWDELPROD::validarCode(const QString& code)
{
    if (conn_)
        return TVENTAD::isCorrectCodeAllowDelProd(code, *conn_);
    if (!TDMod::instance())
        return false;
    const std::unique_ptr<TCON_DB> own = TDMod::instance()->newConnection();
    const bool correct = TVENTAD::isCorrectCodeAllowDelProd(code, *own);
    TCON_DB::COMMIT(own.get(), true);
    return correct;
}

void TFALLOWDELPROD::check()
{
    const QString code = EdCode->text();
    if (code.trimmed().isEmpty()) {
        ui::error("SIN DATOS ...", this);
        return;
    }
    allowed_ = validarCode(code);
    allowed_ ? accept() : reject();
}

void TFALLOWDELPROD::done(int r)
{
    QDialog::done(r);
    // Opened from the menu it lives in a child window of the main window, which closes with it.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
}

bool TFALLOWDELPROD::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EdCode && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded(this, [this] { check(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
