#pragma once
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// "CONSULTA DE ROMANEO O TRASPASO": the box folios whose boxes were captured in a range of
// days, optionally to one destination, each folio's boxes by product, and its printout.
class TFCRomaneo : public Tfwingen2 {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {980, 600}; }
    explicit TFCRomaneo(QWidget* parent = nullptr);
    ~TFCRomaneo() override;

    void BUSCAR();
    void showFolio(int row);
    int currentFolio() const;
    // "Imprimir": the folio's printout, ticket or page format, through the report registry.
    void IMPRIMIR();
    TGridModel* folios() const { return folios_; }
    TGridModel* detail() const { return detail_; }

    QDateEdit* DTPINI;
    QDateEdit* DTPFIN;
    QComboBox* CBALMACEN;
    QCheckBox* CHBTICKET;
    QPushButton* BBUSCAR;
    QPushButton* BIMPRIMIR;
    QTableView* DBGFOLIOS;
    QTableView* DBGDETALLE;
    QLabel* LCAJAS;
    QLabel* LKGS;

private:
    std::unique_ptr<TCON_DB> conn_;
    QStringList destinations_;  // warehouse keys after "TODOS LOS ALMACENES"
    db::Query folioQuery_;
    db::Query detailQuery_;
    TGridModel* folios_;
    TGridModel* detail_;
};
