#pragma once
#include "einvoice_admin/ui/TFPagosDiferentes.h"
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QStringList>
#include <QTextEdit>
#include <QTimer>

// The payment warnings shown while it lives, by their texts, each closed as it shows.
class PaymentWarnings : public QObject {
public:
    PaymentWarnings() { qApp->installEventFilter(this); }
    ~PaymentWarnings() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* warning = qobject_cast<TFPagosDiferentes*>(watched);
        if (warning && event->type() == QEvent::Show) {
            shown << warning->REText->toPlainText();
            QTimer::singleShot(0, warning, &QDialog::reject);
        }
        return false;
    }
    QStringList shown;
};
