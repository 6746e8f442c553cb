#pragma once
#include "core/rules/FolioCounters.h"
#include "core/ui/Tfwingen2.h"
#include <memory>

class QLineEdit;
class QPushButton;
class TCON_DB;

// "MOVIMIENTOS DE FOLIOS": the next folio of each counter in a box of its own, moved by its
// "GUARDAR" so that the next document takes the folio typed.
class TFUTILERIAS : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFUTILERIAS(QWidget* parent = nullptr);
    ~TFUTILERIAS() override;

    QLineEdit* box(FolioCounters::Counter counter) const { return boxes_[counter]; }
    QPushButton* saveButton(FolioCounters::Counter counter) const { return saves_[counter]; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void GUARDAR(FolioCounters::Counter counter);

    std::unique_ptr<TCON_DB> conn_;
    QLineEdit* boxes_[3];
    QPushButton* saves_[3];
};
