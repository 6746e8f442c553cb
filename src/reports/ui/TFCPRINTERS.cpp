/*
 * Fills a read-only text box with printer names taken from a replaceable source function.
 */
#include "reports/ui/TFCPRINTERS.h"
#include "platform/ui/UiMessages.h"
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

// An empty source is replaced by the system's printer list, so printers_ can be called without a
// test.
TFCPRINTERS::TFCPRINTERS(QWidget* parent, PrinterSource printers)
        : Tfwingen2(parent), printers_(printers ? std::move(printers) : &QPrinterInfo::availablePrinterNames)
{
    setWindowTitle("IMPRESORAS");
    auto* layout = new QVBoxLayout(this);
    BitBtn1 = new QPushButton("LISTAR IMPRESORAS");
    BitBtn1->setObjectName("BitBtn1");
    layout->addWidget(BitBtn1);
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    QFont bold = Memo1->font();
    bold.setBold(true);
    Memo1->setFont(bold);
    Memo1->setStyleSheet("color: navy");
    layout->addWidget(Memo1);
    resize(420, 300);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ui::guarded(this, [this] { BitBtn1Click(); }); });
}

void TFCPRINTERS::BitBtn1Click()
{
    // Memo1 is not cleared first: with two printers, two clicks leave four lines.
    for (const QString& name : printers_())
        Memo1->appendPlainText(name);
}
