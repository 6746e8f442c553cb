#pragma once
#include "core/base/RowTypes.h"
#include <QByteArray>
#include <pugixml.hpp>

// The stock and transfer documents the central service takes, built from rows without
// touching the database, numbers and dates in the wire forms (WireFormat.h). Both are UTF-8
// text without declaration or indentation.

// EXISTENCIAS: one ITEM_INVEN per stock row, in the order of the rows, holding ID_ALMACEN,
// ID_MATERIAL, EXIS_FINAL and FECHA_MOD in this order, each only when not empty.
QByteArray existenciasXml(const TListMapString& rows);

// TRASPASOS: one TRASPASO per transfer, one ITEM per box.
class TraspasosDocument {
public:
    TraspasosDocument();
    TraspasosDocument(const TraspasosDocument&) = delete;
    TraspasosDocument& operator=(const TraspasosDocument&) = delete;

    // item: "folio_mov", "fecha_mov", "id_alm", "id_alm_dest"; lines: the transfer's boxes.
    // Every value is required: an empty one raises the missing-key error naming its column,
    // and the document stays as it was.
    void add(const TMapString& item, const TListMapString& lines);
    int count() const { return count_; }
    QByteArray text() const;

private:
    pugi::xml_document doc_;
    pugi::xml_node root_;
    int count_ = 0;
};
