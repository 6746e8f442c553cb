#pragma once
#include <QDialog>
#include <memory>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// "BUSCAR INVENTARIO": picks closed packing lists of a warehouse for a count or a transfer;
// the choice is left in the run's selected-lists value.
class TFROMANEOFIND : public QDialog {
    Q_OBJECT
public:
    explicit TFROMANEOFIND(QWidget* parent = nullptr);
    ~TFROMANEOFIND() override;

    void SETIDALMCEN(const QString& VID) { VIDALMACEN = VID.trimmed(); }
    void BUSCAR();
    void SELECCIONAR();

    QDateEdit* DTFECHAINI;
    QDateEdit* DTFECHAFIN;
    QCheckBox* CHBCERRADAS;
    QPushButton* BBUSCAR;
    QPushButton* BSELECCIONAR;
    QTableView* DBGrid1;
    TGridModel* lists() const { return lists_; }

private:
    std::unique_ptr<TCON_DB> CONN_C;
    QString VIDALMACEN;
    TGridModel* lists_;
};
