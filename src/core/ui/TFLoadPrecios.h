#pragma once
#include "core/base/TFile.h"
#include "core/ui/Tfwingen2.h"
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class TCON_DB;

// Loads sale prices from a price file: shows the prices read and the lines refused, applies
// them in one transaction the user confirms or undoes ("Procesar"), exports the list, and runs
// the price procedure of a product line ("EJECUTAR PROCESO"). Closing undoes what is not
// confirmed.
class TFLoadPrecios : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFLoadPrecios(QWidget* parent = nullptr);
    ~TFLoadPrecios() override;

    // Reads the file with the reader of "TIPO" and shows what it read.
    void CARGAR_DATOS(const QString& file);
    void PROCESAR();
    // The file written, empty when nothing was.
    QString EXPORTAR();
    void EJECUTAR_PROCESO();

    QComboBox* TIPO;
    QListWidget* LPRECIOS;  // barcode, tab, sale price
    QListWidget* LLOG;      // lines the reader refused
    QListWidget* LERRORES;  // prices not applied
    QPushButton* BCARGAR;
    QPushButton* BPROCESAR;
    QPushButton* BEXPORTAR;
    QPushButton* BEJECUTAR;
    QLineEdit* EDLINEA;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TCON_DB> conn_;
    QList<TpventaBEAN> prices_;
    QLabel* LARCHIVO;
    QProgressBar* PROGRESO;
    QTabWidget* PAGES;
};
