#pragma once
#include "platform/db/Query.h"
#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// "DETALLE DE LA FACTURA O TICKET": the lines of one sale document with their total; a goods
// line with a detail text prints its label. The viewer reads on a connection of its own, open
// exactly as long as the window.
class TFDETFAC : public QDialog {
    Q_OBJECT
public:
    TFDETFAC(const QString& VSERIE, int VFOL, int DOC, QWidget* parent = nullptr);
    ~TFDETFAC() override;

    // Loads the lines of the line kind (0 or 2 goods, else services), the title and the total.
    void load(int TF);
    // The label of the current line ("Imprimir Etiqueta").
    void printLabel();
    // Installs this viewer as the data module's document viewer.
    static void install();

    QLabel* TITULO;
    QTableView* DBG;
    TGridModel* GRID;
    QLabel* TOTAL;
    QPushButton* BETIQUETA;
    const QString VSERIE;
    const int VFOL;
    const int DOC;

protected:
    void done(int r) override;

    std::unique_ptr<TCON_DB> VCONN;
    db::Query lines_;

private:
    void currentLineChanged();
};
