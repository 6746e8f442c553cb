#pragma once
#include "sales/ui/TFVENTADIR_MOD_PRE.h"

class QLabel;
class QPushButton;

// The credit note (kind 3, folio "Z", relation "01", use "S01"). It starts with the lines of the
// first document its CFDI relates to and shows that document's balance with the note applied and
// what notes may still credit it; a note that document does not take is refused at the save
// before anything is asked (RelatedDocumentBalance::requireRoom).
class TFNOTA_CREDITO_CFDI : public TFVENTADIR_MOD_PRE {
    Q_OBJECT
public:
    explicit TFNOTA_CREDITO_CFDI(QWidget* parent = nullptr);
    void FormCreate() override;
    void GENERAR_VENTAYFOCUSONCB() override;
    void BBSAVEClick() override;
    bool FormShortCut(int key, Qt::KeyboardModifiers modifiers) override;

    // The balance panel: the related document's lines when the note has none, and its balance.
    void REFRESH_SALDO();

    QLabel* LCARGO;
    QLabel* LABONO;
    QLabel* LSALDO;
    QLabel* LPORACREDITAR;
    QPushButton* LFACORIGINAL;

protected:
    void barcodeEnter() override;
    void inicilializar_conf_venta() override;
    // The totals and the balance panel follow the relation.
    void relatedCfdiEdited() override;
};

// The charge note (kind 7, folio "S", relation "02").
class TFNOTA_CARGO_CFDI : public TFVENTADIR_MOD_PRE {
    Q_OBJECT
public:
    explicit TFNOTA_CARGO_CFDI(QWidget* parent = nullptr);
    void FormCreate() override;

protected:
    void inicilializar_conf_venta() override;
};
