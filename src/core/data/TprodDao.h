#pragma once
#include "core/base/RowTypes.h"
#include "core/base/TIBQ_CONV.h"
#include "core/records/TMATERIA.h"
#include "core/records/TTAXES.h"
#include "platform/db/Query.h"
#include <QDate>
#include <functional>
#include <memory>
#include <optional>

class TCON_DB;
class TOBJ_INV_PEPS;
class QImage;
struct TpventaBEAN;

// Product data access: searches by barcode, name or key with prices, taxes, promotion and
// stock, the tax breakdown, new general-product keys and price updates. It holds no
// connection: each operation works on the one it is given and never commits.
class TprodDao {
public:
    // Search kinds.
    enum { CB_EXACTO = 1, CB_PREFIJO = 2, NOMBRE_PARTE = 3, CLAVE_FACTOR_1 = 4 };

    TMATERIA PRODUCTO;  // criteria: COD_BAR, NOMBRE, MATERIAL, CIA, IVA
    QString ALMACEN;    // warehouse whose stock the searches join
    db::Query IBQ;
    QDate FECHA_CONSULTA;  // compared with the promotion windows
    bool VALIDAR_PROMO = false;

    // Builds and opens the product search in VIBQ (already bound to a connection).
    // VSTATUS -1 lists every status; an empty VNUM_CLAS any catalog type.
    void GET_QRY_FIND_PRODUCTO(db::Query& VIBQ, bool VEXIST, bool VSHORTBYDESC, int VSTATUS, int VTIPOBUSQ,
                               const QString& VNUM_CLAS, bool TPRODGRAL);
    // The first match only, with the unrounded stock; kind 4 finds a key's factor-1 presentation.
    void GET_QRY_FIND_PRODUCTO_AND_FCONV_1(db::Query& VIBQ, bool VEXIST, bool VSHORTBYDESC, int VSTATUS, int VTIPOBUSQ,
                                           const QString& VNUM_CLAS, bool TPRODGRAL);
    void GET_PROD_BY_CB(db::Query& VIBQ, TCON_DB& conn, const QString& VNUM_CLAS, int vstat, bool VEXIST,
                        bool VSHORTBYDESC, int VTIPOBUSQ);
    // TIPO_CATALOGO "xmateria" searches presentations by a part of the name, "xproducto"
    // general products; any other text does nothing.
    void GET_PROD_BY_NAME(db::Query& VIBQ, TCON_DB& conn, bool VEXIST, bool VSHORTBYDESC, const QString& TIPO_CATALOGO,
                          const QString& VCLAS_CAT, int VSTATUS, bool CONSUL_PRODGRAL);
    // Every presentation whose barcode starts with PRODUCTO.COD_BAR, by barcode.
    void GET_ALL_PROD_BY_CB(db::Query& VIBQ, int VSTATUS, const QString& VNUM_CLAS);
    static void GET_ONLY_PROD_BY_CB(db::Query& VIBQ, const QString& VCB);

    TListMapString GET_PROD_BY_CB_(TCON_DB& conn, const QString& VNUM_CLAS, int VSTAT);
    // The first match as a bean; MATERIAL and CVE_ALM empty when nothing matches.
    TMATERIA GET_PROD_BY_CB_RETURN_MATERIA(TCON_DB& conn, const QString& VNUM_CLAS, int vstat, bool VEXIST,
                                           bool VSHORTBYDESC, int VTIPOBUSQ);
    static std::optional<TMapString> GET_ONLY_PROD_BY_CB_TO_MAP(TCON_DB& vconn, const QString& VCB);
    static std::unique_ptr<db::Query> GET_PRODUCTOS_BY_ID(const QString& IDMATERIA, TCON_DB& vconn);
    static bool EXIST_PRODUCTOS_ACTIVOS_BY_ID(const QString& IDMATERIA, TCON_DB& vconn);
    static std::optional<TMapString> GET_PRODUCTO_FC_1_BY_ID(const QString& IDMATERIA, TCON_DB& vconn);
    // The presentations of a general product in company VCIA, largest factor first; none without any.
    static std::optional<TListMapString> LIST_PROD_DETALLE_FROM_PRODGRAL(const QString& VPROD, TCON_DB& VCONN,
                                                                         int VCIA = 1);
    static void GET_CAT_PROD_GRAL_DAO(db::Query& VIBQ, int VSTAT);
    static TLIST_DATOS_CVE GET_CAT_PROD_GRAL(db::Query& VIBQ);
    // "OK" when the general product's picture was loaded into IMAGE, else "NIL".
    QString GET_IMAGE_PROD(TCON_DB& conn, int VCIA, const QString& VPROD, QImage& IMAGE);

    // Per-unit breakdown; a graded IEPS rate is read from IMPUESTO by alcohol degrees when
    // the IEPS rate is not above 0.
    TTAXES GET_TAXES(const QString& VIVA, const QString& VIEPS, double VPORC_IVA, double VPORC_IEPS, double VGRADOS,
                     double VPSINIMPUESTOS, double VPTOTAL, TCON_DB& conn);
    // The IEPS rate (percent) a product of those values sells at: 0 without IEPS, its own rate
    // when above 0, else the graded one of its alcohol degrees (0 when none applies).
    static double IEPS_RATE(const QString& VIEPS, double VPORC_IEPS, double VGRADOS, TCON_DB& conn);
    static double DESGLOSA_IMPUESTO(double VPRECIO, double VIVA);
    // The price with VAT added; the rate may be a fraction (0.16) or a percent (16).
    static double AGREGAR_IMPUESTO(double VPRECIO, double VIVA);
    static double AGREGA__PORC_DESC(double VPRECIO, double VPORC);

    // A new product key for a name: its first three letters and the next number of three
    // digits; after 999 the third letter gives way to "1". Raises when no key can be formed.
    QString GET_PK_ON_TABLE_MATERIA(const QString& DESC_MAT, const QString& TABLE, TCON_DB& conn);

    static void UPDATE_DET_CODSAT(TCON_DB& CONN_UPDATE, const QString& vcodprod, const QString& vcodsat, int cia);
    static void CHANGE_IDPROD_TO_MATERIA(const QString& COD_BAR, const QString& NEW_IDPROD, TCON_DB& vconn);
    // True when exactly one row changed; a price not above 0 is left as it is (with neither
    // above 0 no statement runs).
    static bool update_precio_venta_by_CB(const QString& vcb, double vprecio_venta, double vprecio_compra,
                                          TCON_DB& vconn);
    // The rows that could not be updated, result_trx telling why ("ERROR" when no product has the
    // barcode); none when vlist_precios is null. Prices must be numbers from 0 to kMaxFileAmount,
    // one of them above 0. progress, when given, hears (row index, last index) after each row.
    using Progress = std::function<void(int done, int last)>;
    static std::optional<QList<TpventaBEAN>> update_precios_from_list(const QList<TpventaBEAN>* vlist_precios,
                                                                      TCON_DB& vconn, const Progress& progress = {});
    // "" or the message of the first failure (the remaining rows are not sent).
    static QString UPDATE_PRECIOS_VENTA(TCON_DB& VCONN, const QList<TOBJ_INV_PEPS>& MOV_PEPS_LIST, bool UPDATE_VP1,
                                        bool UPDATE_VP2, bool UPDATE_VP3, int VID_USER);
    // The credit, special and counter prices of the product with barcode CB.
    static void UPDATE_PRECIOS_CB(TCON_DB& VCONN, const QString& CB, double P_V_CRED, double P_V_ESP, double P_V_MOST);
    static void EXEC_PROC(TCON_DB& VCONN, const QString& VNAMEPROC, const QVariant& VPARAM1);

private:
    void buildSearch(db::Query& VIBQ, bool firstOnly, bool VEXIST, bool VSHORTBYDESC, int VSTATUS, int VTIPOBUSQ,
                     const QString& VNUM_CLAS, bool TPRODGRAL);
    void bindKind(db::Query& VIBQ, int VTIPOBUSQ);
};
