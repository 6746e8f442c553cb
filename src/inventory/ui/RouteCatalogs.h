#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class DbNavigator;
class EditGridModel;
class QTableView;
class TCON_DB;
struct EditGridSource;
struct EditGridColumn;

// An editable grid over one catalog table on the screen's own connection: each insert, update
// and delete is written by the row's old key and committed at once; a refused write stays in edit.
class RouteCatalogScreen : public Tfwingen2 {
    Q_OBJECT
public:
    ~RouteCatalogScreen() override;

    EditGridModel* rows() const { return rows_; }
    DbNavigator* navigator() const { return nav_; }
    QTableView* grid() const { return grid_; }

protected:
    RouteCatalogScreen(const QString& caption, const EditGridSource& source, const QList<EditGridColumn>& columns,
                       QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TCON_DB> conn_;
    EditGridModel* rows_;
    DbNavigator* nav_;
    QTableView* grid_;
};

// The company's vehicles.
class TFVEHICULOS : public RouteCatalogScreen {
    Q_OBJECT
public:
    explicit TFVEHICULOS(QWidget* parent = nullptr);
};

// The employees who drive and help on routes (PUESTO and TELEFONO are kept but not shown).
class TFEMPLEADO : public RouteCatalogScreen {
    Q_OBJECT
public:
    explicit TFEMPLEADO(QWidget* parent = nullptr);
};
