#pragma once
#include <QDialog>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class RelatedCfdiEditing;
class TCON_DB;
class TGridModel;

// The stamped CFDI a document relates to, on the editor's own connection: by the exit folio of a
// sale being entered, or by the key of a saved document when no exit folio is set.
class TFREL_CFDI : public QDialog {
    Q_OBJECT
public:
    explicit TFREL_CFDI(QWidget* parent = nullptr);
    ~TFREL_CFDI() override;

    static inline const QString kSIN_FILA = "NO EXISTE NINGUN CFDI SELECCIONADO";

    void SET_FOL_SAL(int folSal);
    // The stamped-CFDI picker lists only the customer's documents.
    void onlyOfCustomer(int customer) { customer_ = customer; }
    int GET_FOL_SAL() const;
    // The document's own exit folio, written with relations made by document key.
    void SET_FOL_SALIDA_VENTA(int folSal);
    void FIND_DATOS(int cia, int td, int folio, const QString& serie);
    // ">>": relates the CFDI picked in the stamped-CFDI picker, if any.
    void BitBtn1Click();
    // "<<": removes the current relation.
    void BitBtn2Click();
    // Enter in the relation type: the SAT picker on "c_TipoRelacion".
    void EDRELCFDI_Enter();

    QLineEdit* EDRELCFDI_;
    QLabel* ST_DESC_REL_CFDI_;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QTableView* DBGrid1;

private:
    void showList();

    std::optional<int> customer_;
    std::unique_ptr<TCON_DB> VCONN;
    std::unique_ptr<RelatedCfdiEditing> editing_;
    TGridModel* IBQ;
};
