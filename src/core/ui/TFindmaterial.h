#pragma once
#include "core/data/TprodDao.h"
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QRadioButton;
class QSplitter;
class QTableView;
class TCON_DB;
class TDMod;
class TGridModel;

// The product search of every document screen: by a part of the name or by barcode, one
// product or several, with the stock of the presentation and, on demand, its stock in every
// local warehouse. The caller sets the options, shows it modally and reads the pick from the
// data module: MATERIA_SEL (an empty CVE_ALM means nothing was picked) or LISTA_MATERIA_SEL.
class TFindmaterial : public QDialog {
    Q_OBJECT
public:
    explicit TFindmaterial(QWidget* parent = nullptr);
    ~TFindmaterial() override;

    // The pick of the last accept (also in the data module's MATERIA_SEL and LISTA_MATERIA_SEL):
    // one product, or several when multiple selection is on.
    const TMATERIA& selected() const;
    const QList<TMATERIA>& selectedList() const;

    void ALLOW_MULTISELECT();
    void habilitarProdGral();
    // The three sale prices become editable in the grid; edits are saved when the dialog closes.
    void ALLOW_UPDATE_PROC();

    // Search options, set by the caller before showing the dialog.
    QString TIPO_BUSQ_PROD = "xmateria";  // "xmateria" presentations, "xproducto" general products
    int STATUS_BUSQ = 1;                  // -1 every status
    bool FILTRO_TIPO_CAT = true;
    bool MOSTRAR_EXISTENCIA = false;
    bool SIN_PRECIO_CERO = false;
    bool CON_PROD_GRAL = false;
    bool ORDEN_X_DESC = false;
    bool VALIDA_PROMO = false;
    QString FECHA_BUSQ;
    QString ALMACEN_BUSQ;

    QString ALMACENES;  // warehouse list of the stock panel, built on first use

    // VALMACENES when not empty; else the run's local warehouses as a quoted list (kept in
    // ALMACENES when there is one).
    QString GET_ALMACENES(const QString& VALMACENES);
    // The stock panel for one product.
    void BUSCAR_ALMA(const QString& CVEMAT);
    // The stock panel for the current row, while the panel is open wider than 200.
    void FIND_PROD_IN_ALMACENES();
    // Columns named by the parameters of module "TFINDMATERIAL_FIELDS".
    void UPDATE_FIELDS();

    // The pick (Aceptar, Enter or double-click in the grid).
    void pick();

    // Widgets, for the callers that adjust them and for tests.
    QLineEdit* nameField() const { return name_; }
    QLineEdit* barcodeField() const { return barcode_; }
    QTableView* grid() const { return grid_; }
    TGridModel* results() const { return model_; }
    TGridModel* stockPanel() const { return stockModel_; }
    QString stockTotal() const;
    int panelWidth() const;

public slots:
    void reject() override;
    void done(int r) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void readOptions();
    void searchByName(const QString& text);
    void searchByBarcode();
    // masked: the number columns show the price mask.
    void showResult(std::unique_ptr<db::Query> result, bool masked);
    void switchSearchField();
    void toggleTodosUnico();
    void togglePanel();
    void setPanelWidth(int width);
    TMATERIA beanOf(int row, const QString& porcIva) const;
    void closeConnection();
    void guarded(const std::function<void()>& work);

    TDMod& dmod_;
    TprodDao DAO_BUSQ;
    TCON_DB* CONN_PROPIA = nullptr;
    std::unique_ptr<TCON_DB> ownConnection_;
    std::unique_ptr<db::Query> result_;
    db::Query stockQuery_;
    bool editable_ = false;
    bool closed_ = false;

    QLineEdit* name_ = nullptr;
    QLineEdit* barcode_ = nullptr;
    QLabel* nameLabel_ = nullptr;
    QLabel* barcodeLabel_ = nullptr;
    QRadioButton* byName_ = nullptr;
    QRadioButton* byBarcode_ = nullptr;
    QRadioButton* todos_ = nullptr;
    QRadioButton* unico_ = nullptr;
    QTableView* grid_ = nullptr;
    TGridModel* model_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QTableView* stockGrid_ = nullptr;
    TGridModel* stockModel_ = nullptr;
    QLabel* total_ = nullptr;
};
