#pragma once
#include "core/ui/Tfwingen2.h"
#include "sales/data/SalesQueries.h"
#include <QHash>
#include <memory>

class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// "REPORTE DE COMISIONES": the commission each user earned in a period, their total, and the
// documents behind the commission of the user picked.
class TFCOMISION : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCOMISION(QWidget* parent = nullptr);
    ~TFCOMISION() override;

    void CONSULTAR();
    void SELECT_USER(const QString& user);

    QDateEdit* DTPINI;
    QDateEdit* DTPFIN;
    QPushButton* BCONSULTAR;
    QLabel* LIMPORTE;
    QListWidget* LB;
    QLabel* STUSER;
    QLabel* COM_USER;
    QTableView* DBG;
    TGridModel* GRID;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void closeConnection();

    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<TCOMISION> comision_;
    QHash<QString, QString> commissions_;
};
