#pragma once
#include "core/base/RowTypes.h"
#include "core/ui/Tfwingen2.h"
#include "finance/rules/SupplierDocument.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class TCON_DB;
class TGridModel;
class TMATERIA;

// "GENRACION DE DOCUMENTOS X PAGAR": a supplier's credit note against the selected invoice,
// optionally itemised by product; SupplierDocument records and commits it.
class TFDOCTOSXPAGAR : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFDOCTOSXPAGAR(QWidget* parent = nullptr);
    ~TFDOCTOSXPAGAR() override;

    void buscar();        // BitBtn1
    void guardar();       // BitBtn2
    void ADD_MATERIAL();  // product search into the current row
    void asignar();       // Button1
    void VALIDAR();       // Button2
    void eliminar();      // Button3
    void verCompra();     // double click on an invoice
    // Puts the product into the grid row.
    void setProduct(int row, const TMATERIA& product);

    TGridModel* invoices() const { return invoices_; }
    TGridModel* movements() const { return movements_; }

    QComboBox* CBPROV;
    QCheckBox* CB;
    QPushButton* BitBtn1;
    QTableView* DBGrid2;
    QLabel* LDETFAC;
    QTableView* DBGrid4;
    QLabel* LPROV;
    QLabel* LFOLIO;
    QComboBox* ComboBox1;
    QLineEdit* EDFOL;
    QLineEdit* EDCANTIDAD;
    QLineEdit* edconcepto;
    QPushButton* BitBtn2;
    QTableWidget* SGMATERIAL;
    QLineEdit* EDCANTIDADPROD;
    QLineEdit* EDPRECIO;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QCheckBox* ChbValidarProd;

private:
    int currentInvoice() const;
    void invoiceChanged();
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // The filled rows, in grid order, with their row numbers.
    QList<SupplierDocument::Line> filledLines(QList<int>* rows = nullptr) const;

    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<SupplierDocument> rules_;
    TListMapString rows_;
    TGridModel* invoices_;
    TGridModel* movements_;
};
