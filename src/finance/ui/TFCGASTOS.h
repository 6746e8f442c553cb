#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include "finance/rules/JournalQuery.h"
#include "platform/db/Query.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
class TCON_DB;
class TGridModel;

// The query of a journal's lines by period, account, sub-account and sub-account class, with
// their total, the three printouts and the text export.
class TFCGASTOS : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCGASTOS(QWidget* parent = nullptr, const QString& formName = "TFCGASTOS");
    ~TFCGASTOS() override;
    QSize sizeHint() const override { return {980, 560}; }

    int GET_TIPO_GASTOS() const { return tipoGastos_; }
    // Fills the sub-account box with the account's sub-accounts ("-1": left as it is).
    void FIND_SUBCTA(const QString& VCTA);
    // The chosen sub-account's key, "-1" for every one.
    QString GET_IDSUBCTA() const;
    void CBCTAChange();
    void BitBtn1Click();
    // Exports the rows shown, or prints them.
    void BBPRINTClick();

    QComboBox* CBCTA;
    QComboBox* CBSUBCUENTA;
    QDateEdit* DTP1;
    QDateEdit* DTP2;
    QRadioButton* RGTP[3];       // "AMBOS", "NO CONTABLE", "FISCAL"
    QRadioButton* RGTIPOIMP[3];  // "GLOBAL", "DETALLE", "ANUAL"
    QCheckBox* CH_EX;
    QPushButton* BitBtn1;
    QPushButton* BBPRINT;
    QLabel* LTOTAL;
    QTableView* DBGrid1;
    TGridModel* GRID;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    JournalQuery::Filter filter() const;
    QString accountKey() const;

    int tipoGastos_ = 0;
    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<JournalQuery> query_;
    db::Query rows_;
    TLIST_DATOS_CVE LIST_D_CTAMAYOR, LIST_D_CTAAUX;
};

// The income book's query.
class TFCGASTOS2 : public TFCGASTOS {
    Q_OBJECT
public:
    explicit TFCGASTOS2(QWidget* parent = nullptr) : TFCGASTOS(parent, "TFCGASTOS2") {}
};
