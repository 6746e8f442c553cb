#pragma once
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TFROMANEOADM;
class TGridModel;

// Per warehouse: opens new packing lists of each kind, finds and reopens lists, and downloads
// the physical counts the central service holds.
class TFROMANEO_LAUNCH : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFROMANEO_LAUNCH(QWidget* parent = nullptr);
    ~TFROMANEO_LAUNCH() override;

    // The new-list buttons: kind, the warehouse set on the list screen or not, and the mode.
    TFROMANEOADM* NUEVO(int kind);
    void BUSCAR();
    TFROMANEOADM* MOSTRAR();
    void DESCARGAR();
    QString selectedAlmacen() const;

    QComboBox* CBALMACEN;
    QDateEdit* DTFECHAINI;
    QDateEdit* DTFECHAFIN;
    QCheckBox* CHBFINALIZADAS;
    QCheckBox* CHBDUPLICAR;
    QPushButton* BVENTA;
    QPushButton* BTRASPASO;
    QPushButton* BCOMPRA;
    QPushButton* BINVENTARIO;
    QPushButton* BVENTAS;
    QPushButton* BBUSCAR;
    QPushButton* BMOSTRAR;
    QPushButton* BDESCARGAR;
    QTableView* DBGrid1;
    QPlainTextEdit* MEMO;
    TGridModel* lists() const { return lists_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void show(TFROMANEOADM* screen);

    std::unique_ptr<TCON_DB> CONN_C;
    TLIST_DATOS_CVE LIST_D_ALMACENES;
    TGridModel* lists_;
};
