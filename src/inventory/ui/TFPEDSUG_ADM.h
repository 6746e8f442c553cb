#pragma once
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include "inventory/rules/TPedSugAdmin.h"
#include "platform/db/Query.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;
class TCON_DB;
class TGridModel;
struct TDATA_GEN;

// Suggested purchase orders ("FPEDSUG_ADM"): generates an order for a period and category,
// shows its lines, lets the user correct the packages to order ("C PEDIDA"), add products,
// delete lines, cancel, upload, print the ticket and export the lines.
class TFPEDSUG_ADM : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFPEDSUG_ADM(QWidget* parent = nullptr);
    ~TFPEDSUG_ADM() override;

    TPedSugAdmin& admin() { return *admin_; }
    TGridModel* lines() const { return model_; }

    void showDatosGenerales(int idPedido);
    void showPedidoSug(const QString& orderBy);
    void REFRESH_PERMISOS();
    void nuevoPedido();
    void agregarProductos();
    void borrarSeleccion();
    void buscar();
    void filtrarLineas();
    void cancelar();
    void subir();
    void imprimir();
    void exportar();
    // The record the ticket reads.
    TDATA_GEN datosImpresion();
    // Room for the whole grid; the main window bounds it to its area.
    QSize sizeHint() const override { return {1000, 620}; }

    QLabel* LFOLIO;
    QLabel* LDIAS;
    QLabel* LMUMPRODSUG;
    QLabel* lstatusDesc;
    QDateEdit* dtini;
    QComboBox* CB_CATE;
    QCheckBox* CBdif0;
    QCheckBox* chbTraspasos;
    QPushButton* BBADD_DET_DET;
    QPushButton* SpeedButton2;
    QPushButton* SBFind;
    QPushButton* sbexportfile;
    QToolButton* SBTN_SELEC;
    QToolButton* SBTN_DEL;
    QToolButton* SBADDPROD;
    QToolButton* SBCancel;
    QToolButton* SBsave;
    QToolButton* SBUploadPS;
    QToolButton* SBPrint;
    QTableView* DBG;

private:
    void buildUi();
    void setSeleccion(bool on);
    void mostrarDias();
    void guardarCantidad(int ctrl, const QString& text);

    std::unique_ptr<TCON_DB> condb_;
    std::unique_ptr<TPedSugAdmin> admin_;
    db::Query ibqDetailPS_;
    TGridModel* model_ = nullptr;
    QString lastColumByOrder_ = "CTRL";
    TLIST_DATOS_CVE LIST_D_LINEA;
};
