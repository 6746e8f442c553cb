#pragma once
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// The route manager: lists routes, starts and finishes them, adds and removes their documents,
// records line results and prints the route sheet. In picking mode (INI_TO_CP) it only lets the
// user choose a route, whose number the caller reads from the data module's ID_RUTA_SEL.
class TFRUTAS : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFRUTAS(QWidget* parent = nullptr);
    ~TFRUTAS() override;

    void INI_TO_CP();
    void FIND();
    void START();
    void FINISH();
    void ADD_DOCUMENTS();
    void REMOVE_DOCUMENT();
    void LINE_RESULTS();
    void NEW_ROUTE();
    void EDIT_ROUTE();
    void SHOW_ROUTE();
    void SHOW_DOCUMENT();
    void PRINT();
    void SELECT();
    // The route and document the grids stand on (0 / -1 when none).
    int currentRoute() const;
    int currentDocument() const;

    QPushButton* SB_NEW;
    QPushButton* SB_PRINT;
    QPushButton* SB_EDIT;
    QPushButton* SB_FINISH;
    QPushButton* SB_START;
    QPushButton* sbseleccionar;
    QLineEdit* EdIdRuta;
    QDateEdit* FECHAINI;
    QDateEdit* FECHAFIN;
    QPushButton* SB_FIND;
    QTableView* DBGRUTAS;
    TGridModel* RUTAS;
    QLabel* LINICIO;
    QLabel* LFIN;
    QLabel* LNOTAS;
    QLabel* LIMPORTE;
    QPushButton* SBADDFOLIOS;
    QPushButton* SB_BBELIMINAR;
    QPushButton* BBADD_DET_DET;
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
    void setButtons();
    void listDocuments();
    void changeState(int state);
    void findAndStayOn(int route);

    std::unique_ptr<TCON_DB> conn_;
    db::Query VIBQRUTAS;
    bool onlyConsultas = false;
};
