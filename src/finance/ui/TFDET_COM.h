#pragma once
#include "core/ui/TFDETFAC.h"

class QLineEdit;

// "DETALLE COMPRA PROVEEDOR": the lines of one supplier invoice with their total and the
// supplier's name above them, on the document-detail window.
class TFDET_COM : public TFDETFAC {
    Q_OBJECT
public:
    explicit TFDET_COM(QWidget* parent = nullptr);
    // Fills the window with invoice VFOL of supplier VPROV and shows it modally.
    void LOAD_FORM(const QString& VFOL, const QString& VPROV);
    // The same filling without showing.
    void fill(const QString& VFOL, const QString& VPROV);

    QLineEdit* PROVEEDOR;
};
