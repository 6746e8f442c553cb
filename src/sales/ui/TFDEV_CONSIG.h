#pragma once
#include "core/base/RowTypes.h"
#include "core/ui/Tfwingen2.h"
#include "platform/db/Query.h"
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCON_DB;
class TGridModel;

// The settlement of a consignment ("DEVOLUCION DE PRODUCTOS EN CONSIGNACION"): a consignment is
// chosen ("BUSCAR" or its folio), the quantities returned are typed per line (and the
// presentation they come back in picked), the screen shows what was sold, and "GUARDAR" puts
// the consigned goods back into stock. The typed returns are written on the screen's own
// connection; the settlement runs on a second one.
class TFDEV_CONSIG : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFDEV_CONSIG(QWidget* parent = nullptr);
    ~TFDEV_CONSIG() override;

    // The consignment of the run (chosen in the picker), or with folio -1 none.
    void loadConsignment(int kind, int folio, const QString& serie, int customer);
    void BUSCARClick();
    // "...": the folio typed in EDFOL_CONSIG, kind 8, series "0".
    void FINDClick();
    void SELECCIONAR_PRODUCTOClick();
    void GUARDARClick();

    QLineEdit* EDFOL_CONSIG;
    QPushButton* BBFIND;
    QPushButton* BBUSCAR;
    QPushButton* BBPRODUCTO;
    QPushButton* BBGUARDAR;
    QLabel* LFOLIO;
    QLabel* LSERIE;
    QLabel* LCLIENTE;
    QLabel* LVENTA;
    QLabel* LCONSIGNACION;
    QTableView* DBG;
    TGridModel* lines() const { return model_; }
    TCON_DB* connection() const { return conn_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Reopens the lines on the current row and shows both amounts.
    void reload();
    bool saveReturned(int ctrl, const QString& text);
    // A barcode typed as the return presentation: taken only when it is one the picker offers.
    bool saveReturnBarcode(const TMapString& line, const QString& barcode);
    TListMapString returnPresentations(const TMapString& line);
    void setReturnPresentation(const TMapString& line, const TMapString& presentation);

    std::unique_ptr<TCON_DB> conn_;  // CONN_C
    db::Query query_;
    TGridModel* model_;
    int kind_ = 0, folio_ = -1;
    QString serie_;
};
