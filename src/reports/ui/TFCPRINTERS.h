#pragma once
#include "core/ui/Tfwingen2.h"
#include <QStringList>
#include <functional>

class QPlainTextEdit;
class QPushButton;

// Lists the names of the installed printers, the names the ticket printer setting must match.
class TFCPRINTERS : public Tfwingen2 {
    Q_OBJECT
public:
    using PrinterSource = std::function<QStringList()>;
    // The printers come from the system unless another source is given.
    explicit TFCPRINTERS(QWidget* parent = nullptr, PrinterSource printers = {});

    // Appends every installed printer's name, one per line.
    void BitBtn1Click();

    QPushButton* BitBtn1;
    QPlainTextEdit* Memo1;

private:
    PrinterSource printers_;
};
