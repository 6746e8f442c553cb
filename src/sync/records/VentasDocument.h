#pragma once
#include "core/base/RowTypes.h"
#include "sales/records/TVENTA_.h"
#include <QByteArray>
#include <pugixml.hpp>
#include <string>

// The VENTAS document the central service takes sales in: one VENTA per sale with one ITEM per
// line, built from loaded sales without touching the database. Numbers and dates are written
// in the service's wire format whatever the workstation's locale: numbers in their shortest
// form up to 15 significant digits with a "." ("2.5", "100", "1E-6"), dates "dd/MM/yyyy
// HH:mm:ss".
class VentasDocument {
public:
    // idAlmacen: the run's default warehouse, sent with every sale and line; pvWsvr: the
    // central service's point-of-sale number of every workstation, by computer name.
    VentasDocument(const QString& idAlmacen, const TMapString& pvWsvr);
    VentasDocument(const VentasDocument&) = delete;
    VentasDocument& operator=(const VentasDocument&) = delete;

    void add(const TVENTA_& venta);
    int count() const { return count_; }
    // The document as UTF-8 text, without declaration or indentation.
    QByteArray text() const;

private:
    int idPv(const QString& puntoVenta) const;

    std::string almacen_;
    TMapString pvWsvr_;
    pugi::xml_document doc_;
    pugi::xml_node root_;
    int count_ = 0;
};
