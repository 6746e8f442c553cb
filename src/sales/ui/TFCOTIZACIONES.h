#pragma once
#include "core/base/TIBQ_CONV.h"
#include "platform/db/Query.h"
#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

enum class MoodFrmCotizaciones { mood_Consulta, mood_Exportar };

// The quotations ("COTIZACIONES") of a date range and customer, with the lines of the chosen
// one, on a connection of its own: printed, exported to a text file, or, in pick mode, handed
// to the caller (a transfer) as selectedId().
class TFCOTIZACIONES : public QDialog {
    Q_OBJECT
public:
    explicit TFCOTIZACIONES(QWidget* parent = nullptr);
    ~TFCOTIZACIONES() override;

    // Pick mode: printing and exporting off, the pick button on.
    void iniFrmMoodExportacion();
    MoodFrmCotizaciones moodFrm() const { return mood_; }
    // The quotation picked, 0 when none.
    int selectedId() const { return picked_; }

    void buscar();
    void mostrarDetalle();
    void imprimir();
    void exportar();
    void elegir();

    QDateEdit* DTFECINI;
    QDateEdit* DTFECFIN;
    QComboBox* CBCLI;
    QPushButton* BBUSCAR;
    QTableView* DBGRAL;
    QTableView* DBDET;
    QLabel* LDETALLE;
    QLabel* LTOTAL;
    QCheckBox* CHB_DESGLOSAR;
    QPushButton* BBPRINT;
    QPushButton* BBEXPORTAR;
    QPushButton* BBELEGIR;
    TGridModel* quotations() const { return gral_; }
    TGridModel* lines() const { return det_; }

public slots:
    void done(int r) override;

private:
    int currentQuotation() const;
    void closeConnection();

    std::unique_ptr<TCON_DB> conn_;
    db::Query IBQGRAL;
    db::Query IBQDET;
    TGridModel* gral_;
    TGridModel* det_;
    TLIST_DATOS_CVE customers_;
    MoodFrmCotizaciones mood_ = MoodFrmCotizaciones::mood_Consulta;
    int picked_ = 0;
};
