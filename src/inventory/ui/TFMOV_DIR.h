#pragma once
#include "core/base/RowTypes.h"
#include "core/ui/Tfwingen2.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QToolButton;
class StockCount;
class TGridModel;
namespace db {
class Query;
}

// A physical count of a warehouse and its adjustment: lines by scan, search, packing lists or the
// TEMPORAL table, saved part-way and resumed by number, then posted. StockCount does the work;
// the screen gathers input and shows the capture.
class TFMOV_DIR : public Tfwingen2 {
    Q_OBJECT
public:
    QSize sizeHint() const override { return {1000, 660}; }
    explicit TFMOV_DIR(QWidget* parent = nullptr);
    ~TFMOV_DIR() override;

    StockCount& count() { return *count_; }
    TGridModel* lines() const { return lines_; }

    void CONTINUAR();
    // Enter in "CB": the barcode's product, or the products picked in the search when empty.
    void scan();
    void CARGAR_INVENTARIO();
    void CARGA_TEMPORAL();
    void GUARDADO_PARCIAL();
    void PROCESAR();
    void BUSCAR_PRODUCTO();
    void MATCH();
    void EXPORT();
    void deleteLine();
    // Reads the lines and totals again, staying on the same line.
    void reload();
    void sortBy(const QString& column);

    QComboBox* CBALMACEN;
    QLineEdit* Edit2;
    QLineEdit* edfol;
    QLineEdit* EDFOL_TRANS;
    QCheckBox* CHB_BUSCAR_X_TRANS;
    QPushButton* Button1;
    QLineEdit* EDALMAC;
    QLineEdit* EDCB;
    QLineEdit* EDCAN_FIS;
    QTableView* DBGrid1;
    QToolButton* BDELETE;
    QLabel* STTOT_IN;
    QLabel* ST_TOT_OUT;
    QLabel* ST_TOT_SALDOS;
    QCheckBox* CBDIFERIENCIAS;
    QPushButton* bbsaveparcial;
    QPushButton* BTNPROCESAR;
    QPushButton* Button3;
    QPushButton* Button2;
    QDateEdit* DT;
    QPlainTextEdit* RE;
    QPushButton* FINDPROD;
    QPushButton* BitBtn1;
    QCheckBox* chbexport;
    QPushButton* SpeedButton1;

protected:
    // Enter in the grid reads the lines again and goes back to "CB".
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setEditable(bool editable);
    void moveToLine(int ctrl);
    // Writes a line edited on the grid; false when the capture is read-only.
    bool saveLine(const TMapString& row);

    std::unique_ptr<StockCount> count_;
    std::unique_ptr<db::Query> query_;
    TGridModel* lines_;
    QString orderby;
};
