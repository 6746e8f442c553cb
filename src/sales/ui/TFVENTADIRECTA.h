#pragma once
#include "cfdi/rules/CfdiSaveCheck.h"
#include "sales/records/CollectionResult.h"
#include "sales/records/TVENTAEXTRADATABEAN.h"
#include "sales/rules/DirectSaleSave.h"
#include "sales/rules/SalePayments.h"
#include "sales/rules/SaleSave.h"
#include "sales/ui/TFVENTASGRAL.h"
#include <optional>

// The direct sale: products leave the warehouse when the sale is saved.
class TFVENTADIRECTA : public TFVENTASGRAL {
    Q_OBJECT
public:
    explicit TFVENTADIRECTA(QWidget* parent = nullptr);
    void FormCreate() override;
    bool FormShortCut(int key, Qt::KeyboardModifiers modifiers) override;

    // The whole save: header, collection, commission lines, store, and what follows a stored
    // sale (web send, e-invoice monitor, credit message, printouts, next sale).
    void BBSAVEClick() override;
    // Stores the gathered sale; true when stored.
    bool SALVAR();
    // A line of the product with barcode VCB priced at IMPORTE.
    void INSERTAR_PRODCUTO_MANUAL(const QString& VCB, double IMPORTE);
    void INSERTAR_COMISION_VALES(double commission);

protected:
    // For the classes below this one, which open with their own name.
    TFVENTADIRECTA(const QString& className, QWidget* parent);
    // Rows a subclass stores with the document, in its transaction (the consignment's rows).
    virtual SaleSave::BeforeCommit documentRows() const { return {}; }
    // The sale extra-data dialog ("SHOW_VENTAEXTRADATA") of the exit folio and customer; what it
    // saved, none when it was not saved.
    std::optional<TVENTAEXTRADATABEAN> askExtraData(int folSal, int customer);
    // How the save builds the sale's lines from its exit folio (SaleLinesBuilder::read).
    SaleLinesBuilder::Options linesOptions(const SaleLinesView::Sale& sale) const;

private:
    // With "COBRO_EFECTIVO", for a document that collects anything.
    bool cashCollection() const;
    // The collection dialog the gathered sale opens, if any.
    SalePayments::Dialog collectionDialog() const;
    // Before a collection dialog opens: what the store would refuse of the sale as it stands, shown
    // as its refusal; true when refused. A sale that opens no dialog is judged by its store alone.
    bool refusedBeforeCollection();
    // Opens the collection dialog the sale needs and fills the header's payments; the result's
    // go-ahead says whether the save goes on.
    CollectionResult collect();
    // The store's request for the gathered sale and the exit folio's lines.
    DirectSaleSave::Request saveRequest();
    // The collection of a save that did not store: received and change back to "0", no payments,
    // as for a new sale, so the next attempt without a dialog does not store them.
    void forgetCollection();
    void afterStore(const QString& creditMessage, double balance);
    // Work after the store: a failure is shown and the rest goes on.
    void followUp(const std::function<void()>& work);
    // The lines of the detail grid as the save checks them before the folio is taken.
    QList<cfdisave::ShownLine> shownLines() const;

    std::optional<TVENTAEXTRADATABEAN> saleExtra_;  // the run's sale extra data
    TLIST_DATOS_CVE segments_, saleModes_;          // catalogs of the sale extra-data dialog
};
