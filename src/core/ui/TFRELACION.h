#pragma once
#include "core/base/KeptWork.h"
#include "core/ui/Tfwingen2.h"
#include <memory>

class DbNavigator;
class EditGridModel;
class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class TCON_DB;

// Relates the products of an earlier catalog (work tables T_RELACION, TPROD_VENTA and
// RELACION_T) to today's products, corrects a presentation's factor and rebuilds the monthly
// stock of its barcode. Every change is committed when it is made; the RELACION_T page keeps
// its edits until "GUARDAR" (or undoes them with "CANCELAR").
class TFRELACION : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFRELACION(QWidget* parent = nullptr);
    ~TFRELACION() override;

    // T_RELACION page.
    EditGridModel* relacion() const { return relacion_; }
    QTableView* relacionGrid() const { return GRELACION; }
    EditGridModel* presentaciones() const { return presentaciones_; }
    EditGridModel* nuevos() const { return nuevos_; }
    QPushButton *BBUSCAR, *BRELACIONAR, *BQUITAR, *BSAVE, *BCORREGIR;
    QCheckBox* VERIFICAR;
    QDateEdit *FINI, *FFIN;
    // Shows a product and its related old codes ("" closes both lists).
    void loadProduct(const QString& material);
    void RELACIONAR();
    void QUITAR();
    void SAVE();
    void CORREGIR();

    // TPROD_VENTA page.
    EditGridModel* ventas() const { return ventas_; }
    QTableView* ventasGrid() const { return GVENTAS; }
    QPushButton *BBUSCAR_PV, *BSALVAR;
    void SALVAR();

    // RELACION_T page.
    EditGridModel* pares() const { return pares_; }
    QPushButton *BBUSCAR_T, *BGUARDAR_T, *BCANCELAR_T;
    QCheckBox* EDITAR;
    void GUARDAR_T();
    void CANCELAR_T();

    QTabWidget* pages() const { return PAGES; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildRelacionPage();
    void buildVentasPage();
    void buildParesPage();
    // Reads a sorted list again by its remembered column.
    void sortBy(EditGridModel* rows, const QString& table, const QString& column);
    // The product chosen in the product search, if any: key, barcode, factor and name.
    bool searchProduct();
    void putSearchedIntoVentas();
    void putSearchedIntoPares();
    // "GUARDAR" and "CANCELAR" are enabled while the pairs page has unsaved edits.
    void setPendingPares(bool pending);
    void updateQuitar();

    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<TCON_DB> paresConn_;
    std::unique_ptr<KeptWork> keptPares_;  // the pairs' unsaved edits
    EditGridModel* relacion_;
    EditGridModel* presentaciones_;
    EditGridModel* nuevos_;
    EditGridModel* ventas_;
    EditGridModel* pares_;
    QTableView *GRELACION, *GPRESENTACIONES, *GNUEVOS, *GVENTAS, *GPARES;
    QLabel* LPRODUCTO;
    QTabWidget* PAGES;
    QString material_;  // the product shown, empty when none
    QString relacionSort_ = "PRODUCTO_OLD";
    QString ventasSort_ = "PROD_NEW";
};
