#pragma once
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// "DEVOLUCIONES": the returns taken from one sale, with the printout of the selected one.
class TFDEVOLADMPRINT : public QDialog {
    Q_OBJECT
public:
    explicit TFDEVOLADMPRINT(QWidget* parent = nullptr);
    ~TFDEVOLADMPRINT() override;

    // The sale's folio, kind, series and date text (as the sales list shows it).
    void LOAD_DATA_INI(int VFOL, int TD, const QString& SERIE, const QString& FECHA);
    void PRINT();

    QLabel* LTICKET;
    QTableView* DBG;
    TGridModel* GRID;
    QPushButton* BPRINT;

protected:
    void done(int r) override;

private:
    void closeConnection();

    std::unique_ptr<TCON_DB> conn_;
    int folio_ = 0;
    QString serie_;
    QString fecha_;
};
