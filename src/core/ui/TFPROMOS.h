#pragma once
#include "core/base/TIBQ_CONV.h"
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimeEdit;
class TCON_DB;
class TGridModel;

// Promotions: a discount percentage for one presentation inside a date-time window, made from
// a discount amount on its counter price; listed and deleted. Each add and delete commits.
class TFPROMOS : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFPROMOS(QWidget* parent = nullptr);
    ~TFPROMOS() override;

    void validar();
    void agregar();
    void borrar();
    void buscarProducto();
    void listPromotions();

    QTableView* DBG;
    TGridModel* GRID;
    QComboBox* CBMARCA;
    QCheckBox* CHMARCA;
    QComboBox* CBLINEA;
    QCheckBox* CHLINEA;
    QLineEdit* EDPORC;
    QLineEdit* EDDESC;
    QDateEdit* FECINI;
    QTimeEdit* HORAINI;
    QDateEdit* FECFIN;
    QTimeEdit* HORAFIN;
    QPushButton* BBUSCAR;
    QLineEdit* EDCB;
    QLabel* LNOMBRE;
    QLabel* LCVE;
    QLabel* LUNIDAD;
    QLabel* LPRECIO;
    QLineEdit* EDDESC_PRECIO;
    QPushButton* BVALIDAR;
    QLabel* LPRECIO_NUEVO;
    QPushButton* BAGREGAR;
    QPushButton* BBORRAR;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void clearProduct();

    std::unique_ptr<TCON_DB> conn_;
    db::Query promos_;
    TLIST_DATOS_CVE lines_;
    TLIST_DATOS_CVE brands_;
};
