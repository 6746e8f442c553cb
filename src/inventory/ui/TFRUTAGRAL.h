#pragma once
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include <memory>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TCON_DB;

// "ADM RUTA": creates a route, shows or edits its crew and vehicle, and takes its final odometer.
class TFRUTAGRAL : public Tfwingen2 {
    Q_OBJECT
public:
    enum TypeMov { m_alta, m_modify, m_read, m_modify_km };

    explicit TFRUTAGRAL(QWidget* parent = nullptr);
    ~TFRUTAGRAL() override;

    void INI_NUEVA_RUTA();
    void SHOW_RUTA_BY_ID(int id, TypeMov mode);
    void UPDATE_RUTA(int id);
    // Fills "KM INICIO" from the chosen vehicle's latest route.
    void vehicleChosen();
    void GUARDAR();

    TypeMov mode() const { return mode_; }
    int RUTA_ID = 0;

    QLabel* LFOLIO;
    QLabel* LFECHAMOV;
    QLineEdit* EDDESCRIPCION_RUTA;
    QPlainTextEdit* REOBSERVRUTA;
    QComboBox* CBCHOFER;
    QComboBox* CBAYUDANTE;
    QComboBox* CB_VEHICULO;
    QDateTimeEdit* DTINI;
    QDateTimeEdit* DTFIN;
    QLineEdit* EDKMINI;
    QLineEdit* EDKMFIN;
    QLabel* ST_DESC_STATUS;
    QPushButton* BGUARDAR;
    QPushButton* BCANCELAR;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyMode(TypeMov mode);
    static void select(QComboBox* combo, const TLIST_DATOS_CVE& list, int id);

    std::unique_ptr<TCON_DB> conn_;
    TypeMov mode_ = m_alta;
    TLIST_DATOS_CVE LIST_D_VEHICULO, LIST_D_CHOFER, LIST_D_AYUDANTE;
};
