#pragma once
#include "core/ui/Tfwingen2.h"
#include "finance/rules/JournalCapture.h"
#include <functional>
#include <memory>

class DbNavigator;
class EditGridModel;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;

// The capture of a journal entry: open a saved entry by number (read-only) or create a new one
// (the next number when none is typed), capture its lines, then save or cancel it as a whole.
// Closing the screen drops what was not saved.
class TFADM_POLIZA : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFADM_POLIZA(QWidget* parent = nullptr, const QString& formName = "TFADM_POLIZA");
    ~TFADM_POLIZA() override;
    // Only the row of controls until an entry is open; then room for its lines.
    QSize sizeHint() const override;

    int GET_TIPO_GASTOS() const { return tipoGastos_; }
    JournalCapture::State state() const { return capture_->state(); }

    void BBFINFClick();
    void BBSABVEClick();
    void BBCANCELClick();
    // Posts the line being typed, reads the lines again and shows the entry's total.
    void UPDATE_DET_POLIZA();

    QLineEdit* EDNUM_POL;
    QDateTimeEdit* DTFECHAMOV;
    QPushButton* BBFINF;
    QPushButton* BBSABVE;
    QPushButton* BBCANCEL;
    QLabel* STTOTAL;
    QWidget* PANDET = nullptr;
    DbNavigator* DBNAV;
    QTableView* DBGDET;
    EditGridModel* IBQDetPol;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void INCIALIZAR_DATOS();
    void STATE_MODIFY();
    void STATE_INSERT();
    void showState(bool capturing);
    // The window takes the size of what it shows, staying inside the main window's area.
    void fitWindow();
    void IBQDetPolAfterInsert();
    void linesChanged();
    void onEntry(const std::function<void()>& work);
    // Saving is open to a new entry with posted lines and none being typed.
    void enableSave();
    bool inSubAccountColumn() const;

    int tipoGastos_ = 0;
    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<JournalCapture> capture_;
};

// The income book's entry capture.
class TFADM_POLIZA2 : public TFADM_POLIZA {
    Q_OBJECT
public:
    explicit TFADM_POLIZA2(QWidget* parent = nullptr) : TFADM_POLIZA(parent, "TFADM_POLIZA2") {}
};
