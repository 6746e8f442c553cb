#pragma once
#include "sales/records/TITEM_DET_BEAN.h"
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TCON_DB;

// The free text of one sale line ("DESCRIPCION ADICIONAL DETALLE DE VENTA"), on the sale
// screen's connection; the sale screen commits it later. "ACEPTAR" stores the text (an empty
// one deletes it); Escape closes without storing.
class TFDET_ITEM : public QDialog {
    Q_OBJECT
public:
    // The line (company, exit folio and line number) and its product's name.
    TFDET_ITEM(TCON_DB& conn, const TITEM_DET_BEAN& line, const QString& product, QWidget* parent = nullptr);

    void LOAD_DETALLE();
    void SALVAR();

    static constexpr int kMaxLength = 1000;

    QLabel* LPRODUCTO;
    QPlainTextEdit* MemoDET;
    QPushButton* Button1;

private:
    TCON_DB& conn_;
    TITEM_DET_BEAN line_;
    bool stored_ = false;
};
