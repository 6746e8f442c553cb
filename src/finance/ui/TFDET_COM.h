#pragma once
#include <QDialog>
#include <memory>

class QLabel;
class QTableView;
class TCON_DB;
class TGridModel;

// "DETALLE COMPRA PROVEEDOR": the lines of one supplier invoice with their total, read on a
// connection of its own that lives as long as the window.
class TFDET_COM : public QDialog {
    Q_OBJECT
public:
    explicit TFDET_COM(QWidget* parent = nullptr);
    ~TFDET_COM() override;

    // Fills the window for the supplier's invoice.
    void fill(const QString& VFOL, const QString& VPROV);
    // Fills it and shows it modally.
    void LOAD_FORM(const QString& VFOL, const QString& VPROV);

    QLabel* PROVEEDOR;
    QLabel* LDOC;
    QTableView* DBG;
    TGridModel* GRID;
    QLabel* LTOT;

private:
    std::unique_ptr<TCON_DB> VCONN;
};
