#pragma once
#include "core/ui/Tfwingen2.h"
#include "inventory/rules/TransferVerification.h"
#include <memory>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TGridModel;

// "VIFIVICACION DE TRASPASO DE MERCANCIA": the transfers addressed to this warehouse that are
// not finished, their lines, and the verification report of a date range.
class TFTRAS_VERIFI : public Tfwingen2 {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {980, 620}; }
    explicit TFTRAS_VERIFI(QWidget* parent = nullptr);
    ~TFTRAS_VERIFI() override;

    TransferVerification& verification() { return *verification_; }
    TGridModel* headers() const { return headers_; }
    TGridModel* lines() const { return lines_; }

    void BUSCAR();
    // Moving to header row.
    void showHeader(int row);
    int currentRow() const;
    void IMPRIMIR();
    // Enter in EDCB.
    void chooseProduct();

    QDateEdit* TP1;
    QDateEdit* TP2;
    QLineEdit* EDCB;
    QCheckBox* CHBALLTRAS;
    QPushButton* BBFIND;
    QPushButton* BBprint;
    QLineEdit* EDFOLIO;
    QCheckBox* CHBTICKET;
    QTableView* DBGrid1;
    QTableView* DBGrid2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // What the verification screen adds when the current header changes.
    virtual void headerChanged(const TMapString* header) { Q_UNUSED(header); }
    // The query screen keeps what was committed; the verification screen discards its edits.
    virtual bool commitOnClose() const { return true; }

    std::unique_ptr<TransferVerification> verification_;
    TGridModel* headers_;
    TGridModel* lines_;
    QWidget* extra_;  // room for the verification screen's controls
};

// "FTRAS_VERIFI_MOD": the counted quantity of each line and a remark, and the verification's
// result, "VERIFICADO CON ERROR" (4) or "VERIFICADO SIN ERROR" (5).
class TFTRAS_VERIFI_MOD : public TFTRAS_VERIFI {
    Q_OBJECT
public:
    explicit TFTRAS_VERIFI_MOD(QWidget* parent = nullptr);

    void SAVE_VERIFICACION(int VSTATUS);

    QPlainTextEdit* MEMOOBS;
    QPushButton* BBSAVE;
    QPushButton* BBSAVEERROR;

protected:
    void headerChanged(const TMapString* header) override;
    bool commitOnClose() const override { return false; }

private:
    int status_ = -1;
};
