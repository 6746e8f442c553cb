#pragma once
#include "core/records/TDATA_GEN.h"
#include "core/ui/Tfwingen2.h"
#include "reports/data/ReportFilterCatalogs.h"
#include "reports/print/ReportLaunch.h"
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;
class TCON_DB;
class TGridModel;
class CustomerDiscounts;

// The brand, grade and classification lists of the stock report screens.
class FilterBoxes {
public:
    void fill(TCON_DB& conn);
    ReportLaunch::Filters chosen() const;
    QComboBox* CB = nullptr;
    QComboBox* CBCALI = nullptr;
    QComboBox* CBCLA = nullptr;

private:
    ReportFilterCatalogs catalogs_;
};

ReportLaunch::Run currentRun();

// "REPORTES DE PRODUCTOS": best sellers, maximums, minimums and the minimums list.
class TFREPORTES_PROD : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFREPORTES_PROD(QWidget* parent = nullptr);
    ~TFREPORTES_PROD() override;

    void MASVENDIDOS();
    void MAXIMOS();
    void MINIMOS_ADM();
    void MINIMOS();

    QRadioButton* RBAGRUPADO;
    QRadioButton* RBGENERAL;
    QDateEdit* DTPINI;
    QDateEdit* DTPFIN;
    QCheckBox* CHBPDF;
    QCheckBox* CHBEXCEL;
    QCheckBox* CHBPDF2;
    FilterBoxes filters;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TCON_DB> conn_;
};

// "MINIMOS LIMITADO": the minimums list alone.
class TFRPT_MINIMOS_LIM : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFRPT_MINIMOS_LIM(QWidget* parent = nullptr);
    ~TFRPT_MINIMOS_LIM() override;
    void MINIMOS();
    QCheckBox* CHBPDF;
    FilterBoxes filters;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TCON_DB> conn_;
};

// A list of picked products kept while the screen is open.
class TFListProd : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFListProd(QWidget* parent = nullptr);
    // Appends a product to the list and to the list box.
    void addProduct(const TPRECIOS& product);
    void BUSCAR();
    void ELIMINAR();
    const QList<TPRECIOS>& picked() const { return picked_; }

    QLineEdit* EDCODBAR;
    QPushButton* SBBUSCAR;
    QListWidget* LBPROD;
    QPushButton* BELIMINAR;

protected:
    QList<TPRECIOS> picked_;
};

// "COMPRAS X PROVEEDOR": the picked products' purchases by supplier.
class TFCOMPRASXPROV : public TFListProd {
    Q_OBJECT
public:
    explicit TFCOMPRASXPROV(QWidget* parent = nullptr);
    void IMPRIMIR();
    QDateEdit* DTPINI;
    QDateEdit* DTPFIN;
    QPushButton* BPRINT;
};

// "ENTRADA X COMPRAS AL ALMACEN": the stock entries by purchase, of one product or all.
class TFENT_MAT_X_COM : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFENT_MAT_X_COM(QWidget* parent = nullptr, const QString& report = "TFQRENT_MAT",
                             const QString& caption = "ENTRADA X COMPRAS AL ALMACEN");
    void BUSCAR_PRODUCTO();
    void BUSCAR();
    // The product chosen on this screen (key and name).
    void choose(const QString& key, const QString& name);

    QDateEdit* DTPINI;
    QDateEdit* DTPFIN;
    QCheckBox* CHBFILTRAR;
    QPushButton* BPRODUCTO;
    QLabel* LPRODUCTO;
    QPushButton* BBUSCAR;

private:
    QString report_;
    std::optional<QString> product_;
};

// "FVENTASXPROD": sales by product.
class TFVENTASXPROD : public TFENT_MAT_X_COM {
    Q_OBJECT
public:
    explicit TFVENTASXPROD(QWidget* parent = nullptr) : TFENT_MAT_X_COM(parent, "TFQRVENTAXPROD", "FVENTASXPROD") {}
};

// "FCCLIENTEXDESC": the customers' discount table.
class TFCCLIENTEXDESC : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFCCLIENTEXDESC(QWidget* parent = nullptr);
    ~TFCCLIENTEXDESC() override;
    void BUSCAR();

    QComboBox* CBCLIENTE;
    QPushButton* BBUSCAR;
    QTableView* DBG;
    TGridModel* GRID;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<CustomerDiscounts> discounts_;
};
