#pragma once
#include "core/ui/Tfwingen2.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "CANCELACION DE UN TICKET": the ticket number, the reason and the authorization code; the
// rules and the work are TicketCancellation's.
class TFCAN_TICKET : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCAN_TICKET(QWidget* parent = nullptr);

    static constexpr int kReasonSize = 200;

    QLineEdit* EDFOL;
    QPlainTextEdit* REMOTIVO;
    QLineEdit* EDCODIGO;
    QPushButton* BitBtn1;

private:
    void cancel();
};
