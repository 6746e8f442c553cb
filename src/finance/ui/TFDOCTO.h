#pragma once
#include "core/ui/Tfwingen2.h"
#include "finance/rules/ManualDocuments.h"
#include <memory>
#include <optional>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class TCON_DB;
class TGridModel;

// Documents added by hand for a customer: a credit invoice, or a credit note against one of
// the customer's invoices. The lists are read on the screen's connection; each document is
// written and committed by ManualDocuments on a connection of its own.
class TFDOCTO : public Tfwingen2 {
    Q_OBJECT
public:
    explicit TFDOCTO(QWidget* parent = nullptr);
    ~TFDOCTO() override;

    // Adds the document the group describes (the AGREGAR button).
    void agregar();

    TGridModel* customers() const { return customers_; }
    TGridModel* documents() const { return documents_; }

    QTabWidget* PAGES;
    QTableView* DBGrid1;  // customers
    QTableView* DBGrid2;  // the selected customer's documents
    QComboBox* CBDOCTO;
    QLineEdit* EDFOL;
    QLineEdit* EdTOT;
    QLabel* DBText1;  // the selected customer's name
    QDateTimeEdit* DateTimePicker1;
    QDateTimeEdit* DateTimePicker2;
    QLineEdit* edalm;
    QLabel* LNC;  // the credit-note number, shown for credit notes
    QPushButton* BitBtn1;

private:
    bool creditNote() const;
    std::optional<int> selectedCustomer() const;
    std::optional<ManualDocuments::Document> selectedDocument() const;
    void listCustomers();
    void listDocuments();
    void kindChanged();
    void followDocument();

    QLabel* lncCaption_;
    std::unique_ptr<TCON_DB> conn_;
    std::unique_ptr<ManualDocuments> rules_;
    TGridModel* customers_;
    TGridModel* documents_;
};
