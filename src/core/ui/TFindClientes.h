#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;
class TCON_DB;

// The customer search: rows whose name, or RFC when that is chosen, contains the typed text
// (a bound pattern, letter case ignored); the chosen customer's key is left in CLAVE_SEL
// (0 when nothing was chosen).
class TFindClientes : public QDialog {
    Q_OBJECT
public:
    explicit TFindClientes(TCON_DB& conn, QWidget* parent = nullptr);

    void buscar(const QString& text);
    int CLAVE_SEL = 0;

    QLineEdit* EDNOMBRE;
    QRadioButton* RBNOMBRE;
    QRadioButton* RBRFC;
    QTableView* DBG;
    QPushButton* BSELECCIONAR;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose();

    TCON_DB& conn_;
    QStandardItemModel* rows_;
};
