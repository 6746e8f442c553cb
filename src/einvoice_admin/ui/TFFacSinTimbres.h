#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class QLineEdit;
class QPushButton;
class TCON_DB;

// Previews the plain invoice layout of a cancelled invoice that was never stamped
// (UnstampedInvoicePrint), by series and folio, on a connection the screen keeps open.
class TFFacSinTimbres : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFFacSinTimbres(QWidget* parent = nullptr);
    ~TFFacSinTimbres() override;

    void BBPRINTClick();

    QLineEdit* EDSERIE;
    QLineEdit* EDFOLIO;
    QPushButton* BBPRINT;

private:
    std::unique_ptr<TCON_DB> VCONN;
};
