#pragma once
#include "cfdi/rules/TComercioExteriorServices.h"
#include "einvoice_admin/ui/TNameBoundEdits.h"
#include <QDialog>
#include <memory>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TCON_DB;

// The Comercio Exterior complement of one document, edited part by part; every part's save
// rewrites the document's whole stored complement (type 2 of its exit folio).
class TFCOMERCIO_EXT : public QDialog {
    Q_OBJECT
public:
    explicit TFCOMERCIO_EXT(QWidget* parent = nullptr);
    ~TFCOMERCIO_EXT() override;

    // Finds or creates the exit folio's complement on the caller's connection (committed) and loads it.
    void INI_COMERCIOEXT(int folsal, int VIDCLIENTE, TCON_DB& VCONDB);
    void LOAD_CP_FROM_IDTRX(int IDTRX);

    int GET_IDTRX() const { return IDTRX; }
    int GET_ID_CLIENTE() const { return ID_CLIENTE; }
    const cce::tComercioExterior* GET_CE_DTO() const { return CE_dto.get(); }

    // The part's controls into the data object (the selected goods for ce_Mercancia).
    void FILL_DATA_TO_DTO_FROM_VIEW_TO_DTO_CE(cce::TSelecPlantilla tipoPlantilla);
    void SAVE_DTO_TO_XML();
    void ADD_NODO_MERCANCIA();
    void DEL_NODO_MERCANCIA_MERCANCIA();
    void SET_DATA_HOME_TO_VIEW(const TMapString& PS);
    void SET_DATA_HOME_TO_VIEW_RECEPTOR(const TMapString& cliente);

    QLineEdit* EDIDCP;
    QTabWidget* tabs;
    QListWidget* LVMercancia;
    QPushButton* SBSaveData;
    QPushButton* SBSaveUbicacion;
    QPushButton* sbhome;
    QPushButton* SpeedButton5;
    QPushButton* SpeedButton6;
    QPushButton* SpeedButton1;
    QPushButton* SB_ADD_NODO_MERCANCIA;
    QPushButton* SB_DEL_NODO_MERCANCIA;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void FILL_ALL_CE();
    void SETMERCANCIAS();
    void SHOW_MERCANCIA(int IDX);
    void SHOW_PLANTILLA_ON_TEDIT(cce::TSelecPlantilla tipoPlantilla);
    void CLEAR_PLANTILLA_ON_TEDIT(cce::TSelecPlantilla tipoPlantilla);
    void CLEAR_ALL_VIEWS();
    void save(const QList<cce::TSelecPlantilla>& kinds);
    // The catalog description of key_ into descName.
    void LOAD_CATALOGOS_UBICACION(const QString& key_, const QString& valorID, const QString& VFILTRO,
                                  const QString& descName);
    void closeConnections();

    int IDTRX = 0;
    int ID_CLIENTE = 0;
    std::unique_ptr<cce::tComercioExterior> CE_dto;
    std::unique_ptr<TCON_DB> CON_SAT;
    std::unique_ptr<TCON_DB> CONDB_CE;
    TNameBoundEdits edits_{*this};
};
