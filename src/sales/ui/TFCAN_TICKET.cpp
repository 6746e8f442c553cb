#include "sales/ui/TFCAN_TICKET.h"
#include "core/base/SystemFormat.h"
#include "core/rules/TDMod.h"
#include "platform/ui/UiMessages.h"
#include "sales/rules/TicketCancellation.h"
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFCAN_TICKET::TFCAN_TICKET(QWidget* parent) : Tfwingen2(parent)
{
    setWindowTitle("CANCELACION DE UN TICKET");
    EDFOL = new QLineEdit;
    REMOTIVO = new QPlainTextEdit;
    REMOTIVO->setMaximumHeight(110);
    EDCODIGO = new QLineEdit;
    BitBtn1 = new QPushButton("CANCELAR");
    auto* form = new QFormLayout;
    form->addRow("NUM. TICKET", EDFOL);
    form->addRow("MOTIVO:", REMOTIVO);
    form->addRow("CODIGO", EDCODIGO);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(BitBtn1, 0, Qt::AlignRight);
    layout->addStretch();
    resize(520, 300);

    connect(REMOTIVO, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = REMOTIVO->toPlainText();
        if (text.size() > kReasonSize)
            REMOTIVO->setPlainText(text.left(kReasonSize));
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { cancel(); }); });
}

void TFCAN_TICKET::cancel()
{
    const TDMod& run = TDMod::current();
    TicketCancellation::Request r;
    r.cia = run.CIA;
    r.reason = REMOTIVO->toPlainText();
    r.code = EDCODIGO->text();
    r.login = run.LOGIN;
    r.userId = run.ID_USER;
    r.warehouse = run.ALMACEN.GET_ALM();
    r.nomSys = run.PARAMS.value("NOM_SYS");
    r.folio = sysfmt::toInt(EDFOL->text().trimmed()).value_or(0);
    const TicketCancellation cancellation({run.DBZUVA.databaseName, run.DBZUVA.params});
    const QStringList shown = cancellation.cancel(r, [this](const QString& q) { return ui::confirm(q, this); });
    for (const QString& text : shown)
        text == TicketCancellation::kDone ? ui::info(text, this) : ui::error(text, this);
}
