#pragma once
#include "core/base/RowTypes.h"
#include "platform/db/Query.h"

class TCON_DB;
class QImage;

// Reads the company row of EMPRESA: its fiscal address and the whole row with its pictures.
class TCiaDao {
public:
    explicit TCiaDao(TCON_DB& VCONN);

    TListMapString GET_DIR_CIA(int VCIA);
    // The row as variants with "DATOS_DIR" (the one-line address) and without the pictures,
    // which go into LOGO and CBB when given. No company row: an empty list.
    TListMapVariant GET_PROD_DATOS_CIA(int VCIA, QImage* LOGO = nullptr, QImage* CBB = nullptr);

    // Every company row, by CIA.
    static TListMapVariant GET_ALL_CIAS(TCON_DB& VCONN);
    // The address line: street, then each filled column with its label.
    static QString addressLine(const TMapVariant& row);

private:
    db::Query IBQ;
};
