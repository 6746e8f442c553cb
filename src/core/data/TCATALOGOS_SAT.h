#pragma once
#include "core/records/TPROD_SATBEAN.h"
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// Lookups in the SAT catalog database (CAT_SAT); every call gets a connection to it.
class TCATALOGOS_SAT {
public:
    // One value of catalog vcat; the code is cut to its first 12 characters. No row: nullopt.
    static std::optional<TPROD_SATBEAN> getDatafromID(const QString& vcat, const QString& vid, const QString& VFILTRO,
                                                      TCON_DB& vcon);
    // Opens ibqdet on the values of vcat (under the parent key vFiltro when given):
    // vtypefind 0 codes that begin with vcad, 1 descriptions that contain it, else all.
    static void getDataFromDescriptionOrID(db::Query& ibqdet, TCON_DB& vcon, const QString& vcat, const QString& vcad,
                                           int vtypefind, const QString& vFiltro);
};

// The SAT product/service keys the company's products use (CAT_SAT_PROD, company database).
// Nothing is committed here.
class TCAT_SAT_PROD {
public:
    static std::optional<TPROD_SATBEAN> GET_PROD_DATA(const QString& ID_PRODSERV_SAT, TCON_DB& VCONN);
    static void INSERT_DATA(const TPROD_SATBEAN& PRODSATBEAN, TCON_DB& VCONN);
    static void UPDATE_DATA(const TPROD_SATBEAN& PRODSATBEAN, TCON_DB& VCONN);
    static void VALID_INSERT(const TPROD_SATBEAN& PRODSATBEAN, TCON_DB& VCONN);
};

// The CFDI 4.0 catalogs asked for by enumeration.
class TCFDI4_0_CAT {
public:
    enum id_cat_4_0 { c_Periodicidad = 0, c_Meses = 1, c_UsoCFDI = 2 };
    static QString getIDCat(id_cat_4_0 id_Desc_Cat);
    static std::optional<TPROD_SATBEAN> detDescCatByIDYClas(id_cat_4_0 id_class, const QString& key, TCON_DB& VCON_SAT);
};
