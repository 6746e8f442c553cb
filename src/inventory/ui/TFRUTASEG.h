#pragma once
#include "core/ui/Tfwingen2.h"
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// "SEGUIMIENTO": the routes that carry one sale document, their documents and line results.
class TFRUTASEG : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFRUTASEG(QWidget* parent = nullptr);
    ~TFRUTASEG() override;

    void SET_INI_DATA(int folio, int td, const QString& serie);
    void FIND_RUTAS();
    void REFRESH_DATA();
    void PRINT();

    QLabel* LFOLIO;
    QLabel* LDOCUMENTO;
    QLabel* LSERIE;
    QPushButton* SB_FIND;
    QPushButton* SB_PRINT;
    QTableView* DBGRUTAS;
    TGridModel* RUTAS;
    QTableView* DBGDETALLE;
    TGridModel* DETALLE;
    QTableView* DBGDETDET;
    TGridModel* DETDET;
    QPlainTextEdit* REOBSERVA;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void moveToRoute();
    void moveToDocument();
    void moveToLine();
    int currentRoute() const;

    std::unique_ptr<TCON_DB> conn_;
    int VFOL = 0;
    int VTD = 0;
    QString VSERIE;
};
