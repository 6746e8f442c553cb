#pragma once
#include "cfdi/records/TADENDABEAN.h"
#include "core/ui/Tfwingen2.h"
#include "sales/records/TVENTA_.h"
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TCON_DB;

// The buyer's addenda of one document: its lines with the buyer's position and purchase-order
// numbers, the addenda built from them, edited, stored or deleted on the screen's connection.
class TFADENDA : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFADENDA(QWidget* parent = nullptr);
    ~TFADENDA() override;

    static inline const QString kERROR_ELIMINAR = "ERROR AL ELIMINAR ";

    void SET_VCIA(int v) { cia = v; }
    void SET_VSERIE(const QString& v) { serie = v; }
    void SET_VFOLIO(int v) { folio = v; }
    void SET_VTIPODOC(int v) { tipodoc = v; }
    // Loads the document, its stored addenda and the grid of its lines.
    void find_venta();

    void BBPROCClick();
    void BBSAVEClick();
    void BitBtn1Click();

    QLabel* STFOLIO;
    QLabel* STSERIE;
    QLabel* STORDCOMPRA;
    QTableWidget* SG_DET;
    QPlainTextEdit* RICHRESULT;
    QPushButton* BBPROC;
    QPushButton* BBSAVE;
    QPushButton* BitBtn1;
    QCheckBox* CHBEDIT;

private:
    QList<QStringList> rows() const;

    int tipodoc = 0;
    QString serie;
    int folio = 0;
    int cia = 0;
    TVENTA_ VENTA;
    std::unique_ptr<TCON_DB> vconn;
    std::optional<TADENDABEAN> ADENDA_BEAN;
};
