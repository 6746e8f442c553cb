#pragma once
#include "cfdi/records/TCARTA_PORTE.h"
#include "core/ui/Tfwingen2.h"
#include "einvoice_admin/ui/TNameBoundEdits.h"
#include <functional>
#include <memory>

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class TCON_DB;
class TCategoryPanel;

// The stored Carta Porte complement of one document, edited section by section: each section's
// save copies its fields into the complement and rewrites the whole complement in its row.
class TFCARTAPORTE_ADM : public Tfwingen2 {
    Q_OBJECT
public:
    // The template kinds whose fields are cleared together.
    enum TSelecPlantilla {
        mercancia,
        mercanciaDetalle,
        mercanciaCantidadTrans,
        mercanciaHead,
        mercanciaDomicilio,
        mercanciaAutotransporteHead,
        mercanciaAutotransporteIdentVehi,
        mercanciaAutotransporteSeguros,
        tiposFigura
    };

    explicit TFCARTAPORTE_ADM(QWidget* parent = nullptr);
    ~TFCARTAPORTE_ADM() override;

    void SET_DATA_CFDI(int td, int folio, int folioSalida, const QString& serie);
    // Finds or creates the exit folio's Carta Porte row on conn (committed) and loads it.
    void INI_CARTAPORTE(int folioSalida, TCON_DB& conn);
    void LOAD_CP_FROM_IDTRX(int id);

    int GET_IDTRX() const { return IDTRX; }
    const TCARTA_PORTE* dto() const { return cp_dto.get(); }
    // The ID field's mask as the screen keeps it ("OR000000;1;_" or "DE000000;1;_").
    QString idMask() const;

    // The user's actions, as their buttons run them.
    void SBLOADCPClick();
    void ADD_UBICACION();
    void SBSaveUbicacionClick();
    void SBFINDCLIENTESClick();
    void SET_DATA_HOME(const TMapString& settings);
    void SET_DATA_CLIENTE(const TMapString& cliente);
    void SpeedButton1Click();
    void SBADDFROMTRASLADOClick();
    void ADD_MERCANCIA();
    void SBADD_PRODUCTOClick();
    void SB_DEL_NODO_MERCANCIAClick();
    void ADD_CANTIDAD_TRANSPORTA();
    void DEL_CANTIDAD_TRANSPORTA();
    void BBDEL_DETALLEClick();
    void BBDELAUTOTRANSPORTEClick();
    void SBSAVETRANSPORTEClick();
    void BB_DEL_TRANSPORTEClick();
    void CLEAR_PLANTILLA(TSelecPlantilla kind);

    QLineEdit* EDIDCP;
    QLineEdit* EDTD;
    QLineEdit* EDFOLIO;
    QLineEdit* EDSERIE;
    QPushButton* SBADDCP;
    QPushButton* SBLOADCP;
    QPushButton* SBSaveData;
    QTabWidget* PC_CARTAPORTE_ITEMS;
    QListWidget* LVUBICACIONES;
    QPushButton* SB_ADD_RUTA;
    QPushButton* SBSaveUbicacion;
    TCategoryPanel* CategoryPanelUBICACION;
    QPushButton* SBFINDCLIENTES;
    QPushButton* sbhome;
    QRadioButton* RBORIGEN;
    QRadioButton* RBDESTINO;
    QDateEdit* DT_FECHA;
    QTimeEdit* Dt_hora;
    QLabel* LFECHAHORA;
    QPushButton* SpeedButton1;
    QPushButton* SBADDFROMTRASLADO;
    TCategoryPanel* CategoryPanelMercancia;
    QListWidget* LVMercancia;
    QPushButton* SB_ADD_NODO_MERCANCIA;
    QPushButton* SBADD_PRODUCTO;
    QPushButton* SB_DEL_NODO_MERCANCIA;
    QTabWidget* PC_MERCANCIA;
    QListWidget* LVCANTIDADTRANS;
    QPushButton* SpeedButton2;
    QPushButton* SpeedButton3;
    QPushButton* BBDEL_MERCANCIA_MERCANCIA_DETALLEMERCANCIA;
    TCategoryPanel* CategoryPanelAutotrasnporte;
    QPushButton* BBDELAUTOTRANSPORTE;
    QPushButton* SBSAVETRANSPORTE;
    QPushButton* BB_DEL_TRANSPORTE;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    QWidget* buildUbicacionTab();
    QWidget* buildMercanciasTab();
    QWidget* buildTransporteTab();
    void wireCatalogFields();
    void CLEAR_ALL_VIEWS();
    void SHOW_ALL();
    void SHOW_MERCANCIAS();
    void SHOW_UBICACION(int i);
    void SHOW_MERCANCIA(int i);
    void SHOW_CANTIDAD(int good, int j);
    void SHOW_DOMICILIO(const QString& key, const QString& id);
    void setTipo(bool origen);
    // The map's values into their fields; with their descriptions (node's filter) when asked.
    void showMap(const TCP_ATRIBUTOS& map, bool descriptions);
    void showDescription(const QString& key, const QString& value, const QString& filter,
                         const TCP_ATRIBUTOS* source = nullptr);
    void showAddressDescriptions();
    void SAVE_MERCANCIAS();
    // Runs a section and then writes the complement; a section failure stops the write.
    void sectionThenSave(const std::function<void()>& section);
    void SAVE_COMPLEMENTO();
    void closeConnections();

    int IDTRX = 0;
    int TD = 0;
    int FOLIO = 0;
    QString SERIE;
    int FOLIOSALIDA = 0;
    std::unique_ptr<TCARTA_PORTE> cp_dto;
    std::unique_ptr<TCON_DB> CONDB_CP;
    std::unique_ptr<TCON_DB> CON_SAT;
    TNameBoundEdits edits_{*this};
};
