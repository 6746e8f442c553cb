#pragma once
#include "cfdi/records/TADENDABEAN.h"
#include <QList>
#include <QStringList>
#include <optional>

class TCON_DB;
class TVENTA_;

// The buyer's addenda: the one format the program builds ("ADENDA ZF", layout category 100) from
// the document and the grid of its lines, its storage, and its place in a stamped CFDI's file.
class TADENDA_ {
public:
    // The grid's columns, row 0 of the grid.
    static inline const QStringList kCOLUMNAS{"NUM_POS", "NUM_OC ", "CTRL", "DESCRIPCION", "CANTIDAD", "VAL UNI",
                                              "IMPORTE"};
    static inline const QString kSIN_LAYOUT = "Error: NO EXISTE LAYOUT DE ADENDA";
    static inline const QString kXML_INVALIDO = "Error: LA ADENDA NO ES UN XML VALIDO";
    static constexpr int kID_ADENDA = 100;

    // The grid rows of the document's lines (without the header row).
    static QList<QStringList> gridRows(const TVENTA_& venta);
    // The addenda XML of the document from the grid rows (without the header row), pretty-printed.
    // An empty required cell raises its "Error VALOR VACIO ..." text; without a layout of
    // category 100 naming the root it raises kSIN_LAYOUT.
    static QString GET_ADENDA_ZF(const QList<QStringList>& rows, const TVENTA_& venta, TCON_DB& conn);

    // Stores the addenda of the document (kind, folio and series of the bean) and commits; text
    // that is not well-formed XML raises kXML_INVALIDO and stores nothing. A failure rolls back.
    static void save(const TADENDABEAN& bean, TCON_DB& conn);

    // The stored CFDI text with "<cfdi:Addenda>" + addenda + "</cfdi:Addenda> " right after its
    // first "</cfdi:Complemento>"; none when the text has no such tag.
    static std::optional<QString> withAddenda(const QString& cfdi, const QString& addenda);
};
