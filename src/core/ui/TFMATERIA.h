#pragma once
#include "core/ui/Tfwingen2.h"
#include <QHash>
#include <memory>

class DbNavigator;
class EditGridModel;
class FieldBinder;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;
class TCON_DB;

// The product catalog: general products ("PRODUCTOS"), the presentations of one of them
// ("GENERAL"), the presentation editor with customer prices, combo components and the move to
// another general product ("DETALLE"), and the catalog export ("IMPRESION"). Every post and
// delete is committed at once.
class TFMATERIA : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFMATERIA(QWidget* parent = nullptr);
    ~TFMATERIA() override;

    EditGridModel* generales() const { return general_; }
    EditGridModel* presentaciones() const { return pres_; }
    EditGridModel* preciosClientes() const { return custPrices_; }
    EditGridModel* combo() const { return combo_; }
    QLineEdit* edit(const QString& field) const { return edits_.value(field); }

    // Stores a picture file on the current general product ("Elegir >>" after the file choice).
    void loadPicture(const QString& file);
    // The general product list in another order ("MATERIAL", "NOMBRE" or "DESC_CLAS").
    void sortGeneral(const QString& column);
    void loadPresentations();
    void addComboComponent();
    void deleteComboComponent();
    void saveComboComponent();
    void chooseNewProduct();
    void applyProductChange();
    void rebuildHistory();
    void findProduct();
    void findGeneralProduct();
    void findPresentation();
    void exportCatalog();

    QTabWidget* PAGES;
    QTableView* DBGPROD;
    QTableView* DBGPRES;
    QTableView* DBGIMP;
    QLabel* IMAGEN;
    QPushButton* BELEGIR;
    QPushButton* BBUSCAR_CAT;
    QPushButton* BBUSCAR_PROD;
    QPushButton* BBUSCAR_PRES;
    DbNavigator* NAVPROD;
    DbNavigator* NAVPRES;
    DbNavigator* NAVCLI;
    QLineEdit* SIN_IVA_MOST;
    QLineEdit* SIN_IVA_CRED;
    QLineEdit* SIN_IVA_ESP;
    QLineEdit* GANANCIA;
    QCheckBox* CHIVA;
    QCheckBox* CHIEPS;
    QCheckBox* CHACTIVO;
    QLabel* DESC_OBJ_IMP;
    QPushButton* BHISTORIA;
    QPushButton* BADD;
    QPushButton* BDEL;
    QPushButton* BSAVE;
    QPushButton* BBUSCAR_NUEVO;
    QLabel* NUEVO_PRODUCTO;
    QLabel* NUEVO_NOMBRE;
    QPushButton* BAPLICAR;
    QListWidget* LISTA_IMP;
    QCheckBox* CHEXPO;
    QPushButton* BIMPRIMIR;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildProductsPage();
    QWidget* buildGeneralPage();
    QWidget* buildDetailPage();
    QWidget* buildPrintPage();
    QLineEdit* field(const QString& name, FieldBinder* binder);
    void showGeneral();
    void showPresentation();
    void presentationStateChanged();
    void setVat(bool on);
    void setIeps(bool on);
    void setActive(bool on);
    void priceWithoutVatEntered();
    void pickTaxObject();
    void pickSatKey();
    void recomputeCombo();
    void loadCombo();
    QString generalKey() const;
    double vatRate() const;

    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<TCON_DB> satConn_;
    EditGridModel* general_;
    EditGridModel* pres_;
    EditGridModel* custPrices_;
    EditGridModel* combo_;
    FieldBinder* generalBinder_;
    FieldBinder* presBinder_;
    QHash<QString, QLineEdit*> edits_;
    QString generalOrder_ = "MATERIAL";
    QString newKey_;
    bool showing_ = false;
};
