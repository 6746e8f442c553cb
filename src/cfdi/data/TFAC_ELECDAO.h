#pragma once
#include "cfdi/data/TQUERY.h"
#include "cfdi/records/TDATOS.h"
#include "core/base/RowTypes.h"
#include "platform/db/Query.h"

class TCON_DB;
class TVENTA_;

// The layout engine: reads the node layouts of a category and the fields of a node, and fills
// the fields' values for the document being built, on the caller's connection (in its
// transaction; nothing is committed).
class TFAC_ELECDAO {
public:
    explicit TFAC_ELECDAO(TCON_DB& VCONN);
    TFAC_ELECDAO(const TFAC_ELECDAO&) = delete;
    TFAC_ELECDAO& operator=(const TFAC_ELECDAO&) = delete;

    // The category's node layouts in ID_LAYOUT order.
    QList<TLAYOUT> GET_ALL_CAT_LAYOUT(int VIDCATGRAL);
    // The fields of one node layout in POSICION order, each with the currency's decimals.
    TLIST_DATOS GET_LAYOUT(int ID_CAT_GRAL, int ID_LAYOUT, int NUM_DEC_MONEDA);
    // Fills every field's VALOR for the sale: one statement per source table, its rows chosen by
    // the keys of COND (the job map); the fields of no table ("SIN_TABLA") get the value computed
    // from the sale and VVAR. The lines of a service document (TIPO_FAC neither 0 nor 2) are read
    // as its FAC_DET lines. Every value is checked by VALIDAR_DATO. Nothing runs when a table's
    // key is missing from COND or a field names no column of its table.
    void FILL_FIELDS(const TVENTA_& VENTA, TLIST_DATOS& DATOS, const TMapString& COND, const TMapString& VVAR);
    // Whether a field's NOM_CAMPO (ALIAS_CAMPO) is the name; IND is the first such field, else -1.
    bool CONTAIN_VALUE(const TLIST_DATOS& DATOS, const QString& VALOR);
    bool CONTAIN_VALUE_ALIAS(const TLIST_DATOS& DATOS, const QString& VALOR);

    // One fetched value checked against its field: an empty value gives the default (and is an
    // error when the field is required and has none); a value is checked and written by the
    // field's kind and length limits.
    static QString VALIDAR_DATO(const TDATOS& DATO, const QString& VALOR);

    int IND = -1;

private:
    TCON_DB& CONN;
    db::Query IBQ;
    TQUERY QUERY;  // keeps the catalogue's columns for the whole build
};
