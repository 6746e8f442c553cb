#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include <QStringList>

class TCON_DB;

// "DESCUENTOS CLIENTES": the discount table of one customer or of all of them, with the
// customer's name and the classification's description.
class CustomerDiscounts {
public:
    static const QString kAll;         // "TODOS LOS CLIENTES ..."
    static const QString kNoCustomer;  // "NO SE HA ELEGIDO UN CLIENTE "

    // The customers of company cia the user may see.
    CustomerDiscounts(TCON_DB& conn, int cia, const QString& login);

    // kAll first, then each customer's text.
    QStringList customerTexts() const;
    // The rows of the customer whose text is `text` (kAll: every customer): ID_CLIENTE,
    // NOMBRE_CLI, DESC_CLASIFI and PORC_DESCUENTO with two decimals. An empty text raises
    // kNoCustomer; one that names no customer "No existe CLIENTE seleccionado".
    TListMapString search(const QString& text) const;

private:
    TCON_DB& conn_;
    TLIST_DATOS_CVE customers_;
};
