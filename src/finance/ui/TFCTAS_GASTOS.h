#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class DbNavigator;
class EditGridModel;
class QLabel;
class QTableView;
class TCON_DB;

// The account catalog of a journal: its major accounts on the left, the sub-accounts of the
// current one on the right, edited in place; each row is committed when it is posted. An
// account in use keeps its key and is not deleted.
class TFCTAS_GASTOS : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCTAS_GASTOS(QWidget* parent = nullptr, const QString& formName = "TFCTAS_GASTOS");
    ~TFCTAS_GASTOS() override;
    QSize sizeHint() const override { return {900, 520}; }

    int GET_TIPO_GASTOS() const { return tipoGastos_; }

    EditGridModel* IBQMAY;
    EditGridModel* IBQaux;
    QTableView* DBGrid1;
    QTableView* DBGrid2;
    DbNavigator* DBNavigator1;
    DbNavigator* DBNavigator2;
    QLabel* ST_CTAMAY;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SET_TIPO_GASTOS(const QString& formName);
    void DSCTAMAYDataChange();
    void IBQMAYBeforePost();
    void IBQauxBeforePost();

    int tipoGastos_ = 0;
    std::unique_ptr<TCON_DB> conn_;
};

// The income book's catalog.
class TFCTAS_GASTOS2 : public TFCTAS_GASTOS {
    Q_OBJECT
public:
    explicit TFCTAS_GASTOS2(QWidget* parent = nullptr) : TFCTAS_GASTOS(parent, "TFCTAS_GASTOS2") {}
};
