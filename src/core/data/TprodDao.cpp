/*
 * Finds products in MATERIA and PRODUCTO_GRAL, works out their taxes and discounts, proposes new
 * keys and writes prices. The searches take their criteria from PRODUCTO, ALMACEN, FECHA_CONSULTA
 * and VALIDAR_PROMO, which the caller sets beforehand, and most of them end in buildSearch, which
 * writes the SQL, binds it and leaves the query open. Some methods reuse the member IBQ and so
 * replace whatever result it held; others open a local query or the one passed in. Updates run on
 * the caller's connection, and committing is left to the caller.
 */
#include "core/data/TprodDao.h"
#include "core/base/Rounding.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFile.h"
#include "inventory/records/TOBJ_INV_PEPS.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include <QImage>

namespace {

// A column a search may not carry reads as empty.
QString text(const db::Query& q, const QString& name)
{
    return q.hasField(name) ? q.field(name).asString().trimmed() : QString();
}

// The same rule for amounts: an absent column counts as 0.
double number(const db::Query& q, const QString& name) { return q.hasField(name) ? q.field(name).asDouble() : 0; }

// Binds a numeric catalog type as an integer and anything else as trimmed text: " 3 " becomes 3,
// "A1" stays "A1".
QVariant catalogType(const QString& VNUM_CLAS)
{
    bool ok = false;
    const int n = VNUM_CLAS.trimmed().toInt(&ok);
    return ok ? QVariant(n) : QVariant(VNUM_CLAS.trimmed());
}

}  // namespace

// Gives values to the parameters that the matching case in buildSearch wrote into the SQL. The two
// switches must change together, or a parameter is left without a value or a value without a
// parameter.
void TprodDao::bindKind(db::Query& VIBQ, int VTIPOBUSQ)
{
    switch (VTIPOBUSQ) {
    case CB_EXACTO:
    case CB_PREFIJO:
        VIBQ.bind("VCB", PRODUCTO.COD_BAR);
        break;
    case NOMBRE_PARTE:
        // An empty name becomes "%%", which matches every product that has a name.
        VIBQ.bind("VNOMBRE", "%" + PRODUCTO.NOMBRE + "%");
        break;
    case CLAVE_FACTOR_1:
        VIBQ.bind("VCVE_PROD", PRODUCTO.MATERIAL).bind("VFACCONV", 1);
        break;
    default:
        break;
    }
}

// Works in two passes, first the text and then the parameters. Each optional piece of SQL is
// guarded by a condition that is repeated when binding, so a new filter needs both halves.
void TprodDao::buildSearch(db::Query& VIBQ, bool firstOnly, bool VEXIST, bool VSHORTBYDESC, int VSTATUS, int VTIPOBUSQ,
                           const QString& VNUM_CLAS, bool TPRODGRAL)
{
    QString sql;
    // The two column lists differ in more than FIRST 1: only the full one carries ID_UNIDAD_SAT
    // and PORC_IVA, and further down ID_PRODSERV_SAT and UNIDADES.
    if (firstOnly)
        sql = "select FIRST 1 M.material,M.nombre,M.STATUS,M.CB,U.descripcion DESC_UNIDAD,M.UNIDAD, M.p_v_cred ,"
              "M.p_v_most ,M.FACTOR_CONV,M.IEPS,M.IVA,M.GRADOS,M.PORC_IEPS, M.p_v_most PRECIOV,M.P_COMPRA, "
              "M.P_V_ESP,TRIM(M.UBICACION) UBICACION ";
    else
        sql = "select M.material,M.nombre,M.STATUS,M.CB,U.descripcion DESC_UNIDAD,U.ID_UNIDAD_SAT,M.UNIDAD, "
              "M.p_v_cred ,M.p_v_most ,M.FACTOR_CONV,M.IEPS,M.IVA,M.PORC_IVA,M.GRADOS,M.PORC_IEPS, "
              "M.p_v_most PRECIOV,M.P_COMPRA, M.P_V_ESP,TRIM(M.UBICACION) UBICACION ";
    if (TPRODGRAL)
        sql += ",PG.can_min,TRIM(CL.desc_clasificacion) desc_clasificacion,TRIM(MA.descripcion) DESC_MARCA,"
               "trim(CC.desc_calificacion) desc_calificacion"
               + QString(firstOnly ? " " : ", PG.ID_PRODSERV_SAT ");
    // EXIS is the stock counted in this presentation: FINAL 24 at FACTOR_CONV 12 gives 2. The full
    // search rounds it to one decimal. Without stock the columns are still there as 0, so readers
    // find the same names.
    if (VEXIST)
        sql += firstOnly ? " ,E.FINAL/M.FACTOR_CONV EXIS " : " ,ROUND(E.FINAL/M.FACTOR_CONV,1) EXIS  ,E.UNIDADES  ";
    else
        sql += firstOnly ? " ,0 EXIS " : " ,0 EXIS  ,0 UNIDADES  ";
    sql += VALIDAR_PROMO ? ",P.PORC_DESC " : ",0 PORC_DESC ";

    sql += " FROM MATERIA M ";
    if (TPRODGRAL)
        sql += " LEFT JOIN PRODUCTO_GRAL PG ON M.CIA=PG.CIA AND M.MATERIAL=PG.MATERIAL "
               " LEFT JOIN CAT_CALIFICACION CC ON PG.ID_CALIFICACION=CC.ID_CALIFICACION "
               " LEFT JOIN MARCA MA ON PG.CVE_MARCA=MA.CVE_MARCA "
               " LEFT JOIN CLASIFICACION CL ON PG.ID_CLASIFICACION=CL.ID_CLASIFICACION ";
    // The window includes FECHA_INI and excludes FECHA_FIN: a promotion from the 1st to the 10th
    // no longer applies on the 10th. The dates stand in the join and not in WHERE, so a product
    // without a current promotion is still listed, with a null PORC_DESC.
    if (VALIDAR_PROMO)
        sql += " LEFT JOIN PROMOS P ON M.ID_PROMO=P.ID_PROMO AND P.FECHA_INI<=:VFEC AND P.FECHA_FIN>:VFEC ";
    if (VEXIST)
        sql += firstOnly ? " LEFT JOIN EXISTENCIA E ON E.MATERIAL=M.MATERIAL AND E.ALMACEN=:VALM "
                         : " LEFT JOIN EXISTENCIA E ON E.CIA=M.CIA AND E.MATERIAL=M.MATERIAL AND E.ALMACEN=:VALM ";
    // A left join, so a product whose unit is not in the table still appears, without a unit
    // description.
    sql += " LEFT JOIN unidad U ON M.unidad = U.cve_unidad ";

    sql += " WHERE  M.CIA=:VCIA ";
    if (VSTATUS != -1)
        sql += " AND M.STATUS = :VSTAT ";
    // A kind outside these four adds no criterion, and the search then returns whatever the
    // remaining filters let through.
    switch (VTIPOBUSQ) {
    case CB_EXACTO:
        sql += " AND M.CB = :VCB ";
        break;
    case CB_PREFIJO:
        sql += " AND M.CB STARTING WITH :VCB ";
        break;
    case NOMBRE_PARTE:
        sql += " AND M.NOMBRE LIKE :VNOMBRE ";
        break;
    case CLAVE_FACTOR_1:
        // Only the first-match search has these two parameters; the call to bindKind below tests
        // the same condition.
        if (firstOnly)
            sql += " AND M.MATERIAL= :VCVE_PROD   AND M.FACTOR_CONV=:VFACCONV ";
        break;
    default:
        break;
    }
    // A catalog type of blanks counts as no filter, here and at the bind.
    if (!VNUM_CLAS.trimmed().isEmpty())
        sql += " AND M.TIPO_CATALOGO = :VNUM_CLAS ";
    // With FIRST 1 the order also decides which row is returned: the first name or the lowest
    // barcode.
    sql += VSHORTBYDESC ? " ORDER BY M.NOMBRE " : " ORDER BY M.CB ";

    // The caller may pass a query still open from an earlier search, so it is closed before its
    // text changes.
    VIBQ.close();
    VIBQ.setSQL(sql);
    VIBQ.bind("VCIA", PRODUCTO.CIA);
    if (VSTATUS != -1)
        VIBQ.bind("VSTAT", VSTATUS);
    if (VALIDAR_PROMO)
        VIBQ.bind("VFEC", FECHA_CONSULTA);
    if (VEXIST)
        VIBQ.bind("VALM", ALMACEN);
    if (VTIPOBUSQ != CLAVE_FACTOR_1 || firstOnly)
        bindKind(VIBQ, VTIPOBUSQ);
    if (!VNUM_CLAS.trimmed().isEmpty())
        VIBQ.bind("VNUM_CLAS", catalogType(VNUM_CLAS));
    VIBQ.open();
}

void TprodDao::GET_QRY_FIND_PRODUCTO(db::Query& VIBQ, bool VEXIST, bool VSHORTBYDESC, int VSTATUS, int VTIPOBUSQ,
                                     const QString& VNUM_CLAS, bool TPRODGRAL)
{
    buildSearch(VIBQ, false, VEXIST, VSHORTBYDESC, VSTATUS, VTIPOBUSQ, VNUM_CLAS, TPRODGRAL);
}

void TprodDao::GET_QRY_FIND_PRODUCTO_AND_FCONV_1(db::Query& VIBQ, bool VEXIST, bool VSHORTBYDESC, int VSTATUS,
                                                 int VTIPOBUSQ, const QString& VNUM_CLAS, bool TPRODGRAL)
{
    buildSearch(VIBQ, true, VEXIST, VSHORTBYDESC, VSTATUS, VTIPOBUSQ, VNUM_CLAS, TPRODGRAL);
}

void TprodDao::GET_PROD_BY_CB(db::Query& VIBQ, TCON_DB& conn, const QString& VNUM_CLAS, int vstat, bool VEXIST,
                              bool VSHORTBYDESC, int VTIPOBUSQ)
{
    VIBQ.close();
    conn.SET_PROPERTIES(VIBQ);
    // The general product is joined in each barcode search, which is what makes ID_PRODSERV_SAT
    // available to GET_PROD_BY_CB_RETURN_MATERIA.
    GET_QRY_FIND_PRODUCTO(VIBQ, VEXIST, VSHORTBYDESC, vstat, VTIPOBUSQ, VNUM_CLAS, true);
}

void TprodDao::GET_PROD_BY_NAME(db::Query& VIBQ, TCON_DB& conn, bool VEXIST, bool VSHORTBYDESC,
                                const QString& TIPO_CATALOGO, const QString& VCLAS_CAT, int VSTATUS,
                                bool CONSUL_PRODGRAL)
{
    if (TIPO_CATALOGO == "xmateria") {
        VIBQ.close();
        conn.SET_PROPERTIES(VIBQ);
        GET_QRY_FIND_PRODUCTO(VIBQ, VEXIST, VSHORTBYDESC, VSTATUS, NOMBRE_PARTE, VCLAS_CAT, CONSUL_PRODGRAL);
    } else if (TIPO_CATALOGO == "xproducto") {
        VIBQ.close();
        conn.SET_PROPERTIES(VIBQ);
        // The product key is returned a second time as CB, so code that reads a CB column works
        // with general products too. Stock, order, status and catalog type have no effect in this
        // branch.
        VIBQ.setSQL(" select PG.material CB, PG.material,PG.nombre   FROM  producto_gral PG    WHERE PG.cia=:VCIA "
                    "AND PG.nombre LIKE :VNOMBRE ");
        VIBQ.bind("VCIA", PRODUCTO.CIA).bind("VNOMBRE", "%" + PRODUCTO.NOMBRE + "%");
        VIBQ.open();
    }
}

// Runs on the connection VIBQ already has; unlike GET_PROD_BY_CB it sets none. Stock is not looked
// up, and EXIS is a constant 0.
void TprodDao::GET_ALL_PROD_BY_CB(db::Query& VIBQ, int VSTATUS, const QString& VNUM_CLAS)
{
    QString sql = "select M.material,M.nombre,M.STATUS,M.CB,U.descripcion DESC_UNIDAD,M.UNIDAD, M.p_v_cred ,"
                  "M.p_v_most,M.P_COMPRA ,M.FACTOR_CONV,IEPS,IVA,PORC_IVA,GRADOS,PORC_IEPS, M.p_v_most PRECIOV, "
                  "M.P_V_ESP, 0 EXIS ";
    sql += VALIDAR_PROMO ? ",P.PORC_DESC " : ",0 PORC_DESC ";
    sql += " FROM MATERIA M ";
    if (VALIDAR_PROMO)
        sql += " LEFT JOIN PROMOS P ON M.ID_PROMO=P.ID_PROMO AND P.FECHA_INI<=:VFEC AND P.FECHA_FIN>:VFEC ";
    // An inner join, unlike the one in buildSearch: a presentation whose unit is not in the table
    // is left out.
    sql += " INNER JOIN unidad U ON M.unidad = U.cve_unidad ";
    sql += "WHERE  M.CIA=:VCIA AND M.CB STARTING WITH :VCB ";
    if (VSTATUS != -1)
        sql += " AND M.STATUS = :VSTAT ";
    if (!VNUM_CLAS.trimmed().isEmpty())
        sql += " AND M.TIPO_CATALOGO = :VNUM_CLAS";
    sql += " ORDER BY M.CB ";
    VIBQ.close();
    VIBQ.setSQL(sql);
    VIBQ.bind("VCIA", PRODUCTO.CIA).bind("VCB", PRODUCTO.COD_BAR);
    if (VALIDAR_PROMO)
        VIBQ.bind("VFEC", FECHA_CONSULTA);
    if (VSTATUS != -1)
        VIBQ.bind("VSTAT", VSTATUS);
    if (!VNUM_CLAS.trimmed().isEmpty())
        VIBQ.bind("VNUM_CLAS", catalogType(VNUM_CLAS));
    VIBQ.open();
}

// The barcode alone decides: neither company nor status is filtered. VIBQ needs its connection set
// before the call.
void TprodDao::GET_ONLY_PROD_BY_CB(db::Query& VIBQ, const QString& VCB)
{
    VIBQ.close();
    VIBQ.setSQL("SELECT * FROM MATERIA M WHERE M.CB=:VCB");
    VIBQ.bind("VCB", VCB);
    VIBQ.open();
}

// Searches by the prefix in PRODUCTO.COD_BAR, without stock, in barcode order. It goes through the
// member IBQ, so an earlier result there is lost.
TListMapString TprodDao::GET_PROD_BY_CB_(TCON_DB& conn, const QString& VNUM_CLAS, int VSTAT)
{
    GET_PROD_BY_CB(IBQ, conn, VNUM_CLAS, VSTAT, false, false, CB_PREFIJO);
    return TIBQ_CONV::IBQTOLIST(IBQ);
}

TMATERIA TprodDao::GET_PROD_BY_CB_RETURN_MATERIA(TCON_DB& conn, const QString& VNUM_CLAS, int vstat, bool VEXIST,
                                                 bool VSHORTBYDESC, int VTIPOBUSQ)
{
    // The order is by barcode whatever the caller asks, so a prefix search yields the matching
    // product with the lowest barcode.
    Q_UNUSED(VSHORTBYDESC);
    db::Query q;
    GET_PROD_BY_CB(q, conn, VNUM_CLAS, vstat, VEXIST, false, VTIPOBUSQ);
    TMATERIA m;
    if (q.isEmpty())
        return m;
    // PRECIOV is the search's second name for P_V_MOST, and EXIS arrives rounded to one decimal. A
    // blank IVA or IEPS flag turns into 0.
    m.INS_MAT(ALMACEN, "", text(q, "MATERIAL"), text(q, "NOMBRE"), "", text(q, "DESC_UNIDAD"), text(q, "CB"),
              text(q, "PORC_IVA"), number(q, "P_V_CRED"), number(q, "PRECIOV"), number(q, "P_V_ESP"),
              number(q, "P_COMPRA"), number(q, "EXIS"), 0, int(number(q, "UNIDAD")), number(q, "FACTOR_CONV"),
              qint16(text(q, "IVA").toInt()), qint16(text(q, "IEPS").toInt()), number(q, "PORC_IEPS"),
              number(q, "GRADOS"), number(q, "PORC_DESC"), true, text(q, "ID_PRODSERV_SAT"), text(q, "ID_UNIDAD_SAT"));
    return m;
}

// Keeps just the first row and returns no value, instead of an empty map, when the barcode is
// unknown.
std::optional<TMapString> TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(TCON_DB& vconn, const QString& VCB)
{
    db::Query q;
    vconn.SET_PROPERTIES(q);
    GET_ONLY_PROD_BY_CB(q, VCB);
    const TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// The caller owns the returned query, which is already open on its first row if there is one. It
// covers active presentations of company 1, largest factor first.
std::unique_ptr<db::Query> TprodDao::GET_PRODUCTOS_BY_ID(const QString& IDMATERIA, TCON_DB& vconn)
{
    auto q = std::make_unique<db::Query>();
    vconn.SET_PROPERTIES(*q);
    q->setSQL("SELECT M.MATERIAL,M.CB,M.NOMBRE NOMBREPROD,M.FACTOR_CONV,M.UNIDAD,P_COMPRA,U.DESCRIPCION DESC_UNIDAD  "
              "FROM  (MATERIA M LEFT JOIN UNIDAD U ON M.UNIDAD = U.CVE_UNIDAD) WHERE M.CIA=1 AND M.MATERIAL =:VMAT "
              "AND M.STATUS=1 order by M.FACTOR_CONV DESC");
    q->bind("VMAT", IDMATERIA);
    q->open();
    return q;
}

bool TprodDao::EXIST_PRODUCTOS_ACTIVOS_BY_ID(const QString& IDMATERIA, TCON_DB& vconn)
{
    db::Query q;
    vconn.SET_PROPERTIES(q);
    q.setSQL("SELECT COUNT(M.MATERIAL) NUMREG  FROM  MATERIA M  WHERE M.CIA=1 AND M.MATERIAL =:VMAT AND M.STATUS=1 ");
    q.bind("VMAT", IDMATERIA);
    q.open();
    // COUNT gives one row even when nothing matches, so the field can be read without testing for
    // an empty result.
    return q.field("NUMREG").asInt() > 0;
}

// The map holds a single column, P_V_MOST, the price of the active presentation with factor 1 in
// company 1.
std::optional<TMapString> TprodDao::GET_PRODUCTO_FC_1_BY_ID(const QString& IDMATERIA, TCON_DB& vconn)
{
    db::Query q;
    vconn.SET_PROPERTIES(q);
    q.setSQL("SELECT FIRST 1 M.P_V_MOST  FROM MATERIA M WHERE M.CIA=1 AND M.MATERIAL =:VMAT AND M.STATUS=1 "
             "AND M.FACTOR_CONV=1");
    q.bind("VMAT", IDMATERIA);
    q.open();
    const TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

std::optional<TListMapString> TprodDao::LIST_PROD_DETALLE_FROM_PRODGRAL(const QString& VPROD, TCON_DB& VCONN, int VCIA)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    // Status is not filtered, so inactive presentations are included, unlike in
    // GET_PRODUCTOS_BY_ID.
    q.setSQL("select * from materia m where m.MATERIAL=:vmat and m.cia=:vcia ORDER BY M.FACTOR_CONV DESC");
    q.bind("vmat", VPROD).bind("vcia", VCIA);
    q.open();
    TListMapString rows = TIBQ_CONV::IBQTOLIST(q);
    if (rows.isEmpty())
        return std::nullopt;
    return rows;
}

void TprodDao::GET_CAT_PROD_GRAL_DAO(db::Query& VIBQ, int VSTAT)
{
    VIBQ.close();
    // The status tested is that of the presentation: a product is listed when at least one of its
    // presentations has it. Grouping folds several presentations into one row.
    VIBQ.setSQL(" SELECT M.MATERIAL,M.NOMBRE   FROM ( materia ma    LEFT JOIN PRODUCTO_GRAL M ON "
                "MA.material=M.material )  WHERE  ma.status=:vstat_mat group by   M.MATERIAL,M.nombre "
                "ORDER BY M.nombre ");
    VIBQ.bind("vstat_mat", VSTAT);
    VIBQ.open();
}

TLIST_DATOS_CVE TprodDao::GET_CAT_PROD_GRAL(db::Query& VIBQ)
{
    GET_CAT_PROD_GRAL_DAO(VIBQ, 1);
    return TIBQ_CONV::IBQTOLIST_DATO_CLAVE(VIBQ, "MATERIAL", "NOMBRE");
}

// A missing row, a null picture, undecodable bytes and a database error all come back as "NIL", so
// the caller cannot tell them apart. The query is the member IBQ, whose earlier result is
// replaced.
QString TprodDao::GET_IMAGE_PROD(TCON_DB& conn, int VCIA, const QString& VPROD, QImage& IMAGE)
{
    try {
        IBQ.close();
        conn.SET_PROPERTIES(IBQ);
        IBQ.setSQL("SELECT IMAGEN FROM PRODUCTO_GRAL WHERE CIA=:VCIA AND MATERIAL=:VMAT");
        IBQ.bind("VCIA", VCIA).bind("VMAT", VPROD);
        IBQ.open();
        if (IBQ.isEmpty() || IBQ.field("IMAGEN").isNull())
            return "NIL";
        // Decoding goes into a local image first, so IMAGE keeps its old content when it fails.
        QImage picture;
        if (!picture.loadFromData(IBQ.field("IMAGEN").asBytes(), "JPG"))
            return "NIL";
        IMAGE = picture;
        return "OK";
    } catch (const std::exception&) {
        return "NIL";
    }
}

TTAXES TprodDao::GET_TAXES(const QString& VIVA, const QString& VIEPS, double VPORC_IVA, double VPORC_IEPS,
                           double VGRADOS, double VPSINIMPUESTOS, double VPTOTAL, TCON_DB& conn)
{
    // The IEPS percentage is resolved before the breakdown, so compute receives the rate that
    // really applies and not the raw column value.
    return TTAXES::compute(VIVA, VIEPS, VPORC_IVA, IEPS_RATE(VIEPS, VPORC_IEPS, VGRADOS, conn), VPSINIMPUESTOS,
                           VPTOTAL);
}

double TprodDao::IEPS_RATE(const QString& VIEPS, double VPORC_IEPS, double VGRADOS, TCON_DB& conn)
{
    // The flag is compared as text: anything but exactly "1" means no IEPS, even if a rate is
    // given.
    if (VIEPS != "1")
        return 0;
    if (VPORC_IEPS > 0)
        return VPORC_IEPS;
    if (VGRADOS <= 0)
        return 0;
    db::Query q;
    conn.SET_PROPERTIES(q);
    // Each band excludes its lower limit and includes its upper one, so adjoining bands never both
    // match: with bands 0 to 10 and 10 to 20, 10 degrees falls in the first. The IVA row is
    // excluded because it lives in the same table.
    q.setSQL(" SELECT VALOR FROM IMPUESTO I WHERE  I.limite_inf < :VGRADOS  AND  I.limite_sup >= :VGRADOS  "
             "AND  I.impuesto <> :IMPUESTO");
    q.bind("VGRADOS", VGRADOS).bind("IMPUESTO", "IVA");
    q.open();
    return q.isEmpty() ? 0 : q.field("VALOR").asDouble();
}

double TprodDao::DESGLOSA_IMPUESTO(double VPRECIO, double VIVA)
{
    return TIMPUESTOS_TOOLS::DESGLOSA_IMPUESTO(VPRECIO, VIVA);
}

double TprodDao::AGREGAR_IMPUESTO(double VPRECIO, double VIVA)
{
    // Below 1 the rate is a fraction, from 1 up a percentage: 0.16 and 16 both give 0.16, while 1
    // means one percent.
    const double rate = VIVA < 1 ? VIVA : VIVA / 100;
    // The tax is rounded to six decimals before it is added, and the sum to four: 9.99 at 16 gives
    // a tax of 1.5984 and a price of 11.5884.
    return roundBankers(VPRECIO + roundBankers(VPRECIO * rate, 6), 4);
}

// VPORC is a percentage in every case, without the fraction form AGREGAR_IMPUESTO accepts: 50 less
// 10 gives 45.
double TprodDao::AGREGA__PORC_DESC(double VPRECIO, double VPORC)
{
    return roundBankers(VPRECIO - VPRECIO * VPORC / 100, 6);
}

namespace {

// The highest number of three digits after the prefix among the keys of the table, -1 when none.
int lastKeyNumber(db::Query& q, const QString& table, const QString& prefix)
{
    q.close();
    // The table name becomes part of the SQL, so callers must pass one already checked against a
    // fixed list.
    q.setSQL(" select Material from " + table + " where material STARTING WITH :VPREFIJO  order by Material desc ");
    q.bind("VPREFIJO", prefix);
    q.open();
    // Keys come in descending order, so the first one of the right shape carries the highest
    // number. Others with the same prefix are skipped: COCA01 has a letter in fourth place, while
    // COC015 gives 15.
    for (; !q.eof(); q.next()) {
        const QString key = q.field("MATERIAL").asString().trimmed().toUpper();
        if (key.size() == 6 && key.at(3).isDigit() && key.at(4).isDigit() && key.at(5).isDigit())
            return key.mid(3).toInt();
    }
    return -1;
}

// Raises only a to z; accented letters and ñ stay as they are, so "añe" becomes "AñE".
QString upperAscii(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= 'a' && c <= 'z')
            c = c.toUpper();
    return r;
}

}  // namespace

// The key is computed and not reserved: until the caller inserts it, the same call returns the
// same key again.
QString TprodDao::GET_PK_ON_TABLE_MATERIA(const QString& DESC_MAT, const QString& TABLE, TCON_DB& conn)
{
    static const QStringList tables = {"PRODUCTO_GRAL", "MATERIA"};
    const QString table = TABLE.trimmed().toUpper();
    if (!tables.contains(table))
        throw AppError("TABLA NO VALIDA PARA GENERAR CLAVE: " + TABLE);
    const QString prefix = upperAscii(DESC_MAT.left(3));
    if (prefix.size() < 3)
        throw AppError("NO SE PUEDE GENERAR UNA CLAVE PARA: " + DESC_MAT);
    IBQ.close();
    conn.SET_PROPERTIES(IBQ);
    // Without earlier keys (-1) numbering starts at 001; after 15 comes 016, the zeros keeping the
    // key at six characters, the length lastKeyNumber looks for.
    const auto next = [](const QString& start, int last) {
        return start + QString::number(last < 0 ? 1 : last + 1).rightJustified(3, '0');
    };
    const int last = lastKeyNumber(IBQ, table, prefix);
    if (last < 999)
        return next(prefix, last);
    // Once COC999 exists, the name moves on to prefix CO1, whose numbers are shared by all names
    // starting with CO. When CO1999 is taken as well, the method raises.
    const QString second = prefix.left(2) + "1";
    const int lastSecond = lastKeyNumber(IBQ, table, second);
    if (lastSecond < 999)
        return next(second, lastSecond);
    throw AppError("NO SE PUEDE GENERAR UNA CLAVE PARA: " + DESC_MAT);
}

// The SAT code is stored on the general product, so one update serves all its presentations.
void TprodDao::UPDATE_DET_CODSAT(TCON_DB& CONN_UPDATE, const QString& vcodprod, const QString& vcodsat, int cia)
{
    db::Query q;
    CONN_UPDATE.SET_PROPERTIES(q);
    q.setSQL("update PRODUCTO_GRAL  set ID_PRODSERV_SAT = :vcodsat where CIA=:vcia and MATERIAL=:vcodprod ");
    q.bind("vcodsat", vcodsat).bind("vcia", cia).bind("vcodprod", vcodprod);
    q.exec();
}

// Moves the rows with this barcode to another general product. Company is not part of the
// condition, and PRODUCTO_GRAL is not touched.
void TprodDao::CHANGE_IDPROD_TO_MATERIA(const QString& COD_BAR, const QString& NEW_IDPROD, TCON_DB& vconn)
{
    db::Query q;
    vconn.SET_PROPERTIES(q);
    q.setSQL("update materia set MATERIAL=:VIDMAT where cb=:vcb  ");
    q.bind("VIDMAT", NEW_IDPROD).bind("vcb", COD_BAR);
    q.exec();
}

bool TprodDao::update_precio_venta_by_CB(const QString& vcb, double vprecio_venta, double vprecio_compra,
                                         TCON_DB& vconn)
{
    if (vprecio_venta <= 0 && vprecio_compra <= 0)
        return false;  // nothing to set
    // Only prices above 0 enter the SET list, and the comma is needed only when the sale price was
    // written before. The binds below repeat the same tests.
    QString sql = "update materia set ";
    if (vprecio_venta > 0)
        sql += " P_V_MOST=:vprecio_v ";
    if (vprecio_compra > 0)
        sql += QString(vprecio_venta > 0 ? "," : "") + " P_COMPRA=:vprecio_c ";
    sql += " where cb=:vcb  ";
    db::Query q;
    vconn.SET_PROPERTIES(q);
    q.setSQL(sql);
    if (vprecio_venta > 0)
        q.bind("vprecio_v", vprecio_venta);
    if (vprecio_compra > 0)
        q.bind("vprecio_c", vprecio_compra);
    q.bind("vcb", vcb);
    q.exec();
    // Zero rows means an unknown barcode. Several rows also give false, with their prices already
    // changed in the caller's transaction.
    return q.rowsAffected() == 1;
}

namespace {

// Why a row of a price list cannot be applied, empty when it can; a blank purchase price is 0.
QString priceRowFault(const QString& sale, const QString& purchase)
{
    QString fault = fileAmountFault(sale, QStringLiteral("PRECIO"));
    if (fault.isEmpty() && !purchase.isEmpty())
        fault = fileAmountFault(purchase, QStringLiteral("PRECIO DE COMPRA"));
    // Reached with both amounts already accepted. A sale price of 0 with a purchase price of 5
    // passes and updates only the purchase price; 0 with a blank purchase is refused.
    if (fault.isEmpty() && sysfmt::toFloat(sale) == 0.0 && sysfmt::toFloat(purchase).value_or(0) == 0)
        fault = QStringLiteral("SIN PRECIO MAYOR A 0 QUE GUARDAR");
    return fault;
}

}  // namespace

std::optional<QList<TpventaBEAN>> TprodDao::update_precios_from_list(const QList<TpventaBEAN>* vlist_precios,
                                                                     TCON_DB& vconn, const Progress& progress)
{
    // No value means there was no list, while an empty result means that no row was rejected.
    if (!vlist_precios)
        return std::nullopt;
    QList<TpventaBEAN> rejected;
    const int last = int(vlist_precios->size()) - 1;
    for (int i = 0; i < vlist_precios->size(); ++i) {
        const TpventaBEAN& row = vlist_precios->at(i);
        const QString sale = row.PRECIO_VENTA.trimmed();
        const QString purchase = row.PRECIO_COMPRA.trimmed();
        QString result = priceRowFault(sale, purchase);
        if (result.isEmpty()) {
            // Errors are caught row by row, so one failing update does not stop the rest. The sale
            // amount can be dereferenced because priceRowFault has accepted it.
            try {
                if (!update_precio_venta_by_CB(row.CB, *sysfmt::toFloat(sale), sysfmt::toFloat(purchase).value_or(0),
                                               vconn))
                    result = QStringLiteral("ERROR");
            } catch (const std::exception& e) {
                result = db::toldAndLogged(e, "TprodDao");
            }
        }
        // The rejected row carries the prices as they were received, untrimmed, next to the
        // reason.
        if (!result.isEmpty())
            rejected.append(TpventaBEAN{row.CB, row.PRECIO_VENTA, row.PRECIO_COMPRA, result});
        // Rejected rows are reported too: a list of three gives (0,2), (1,2) and (2,2).
        if (progress)
            progress(i, last);
    }
    return rejected;
}

QString TprodDao::UPDATE_PRECIOS_VENTA(TCON_DB& VCONN, const QList<TOBJ_INV_PEPS>& MOV_PEPS_LIST, bool UPDATE_VP1,
                                       bool UPDATE_VP2, bool UPDATE_VP3, int VID_USER)
{
    // Stops at the first error. Rows sent before it are not undone here, so the caller decides
    // whether to roll them back.
    for (const TOBJ_INV_PEPS& row : MOV_PEPS_LIST) {
        try {
            db::StoredProc sp = VCONN.storedProc("SP_UPDATE_PVENTA");
            sp.bind("VMAT", row.PK_MATERIAL).bind("VCB", row.CB);
            sp.bind("VP1", row.P_VENTA1).bind("VP2", row.P_VENTA2).bind("VP3", row.P_VENTA3);
            // The three prices are sent in every call; the 1 or 0 flags tell the procedure which
            // of them to update.
            sp.bind("UPDATE_P1", UPDATE_VP1 ? 1 : 0).bind("UPDATE_P2", UPDATE_VP2 ? 1 : 0);
            sp.bind("UPDATE_P3", UPDATE_VP3 ? 1 : 0).bind("ID_USER", VID_USER);
            sp.execProc();
        } catch (const std::exception& e) {
            return db::toldAndLogged(e, "TprodDao");
        }
    }
    return QString();
}

// Suits procedures that take one argument named IDLINEA, the only parameter bound here.
void TprodDao::EXEC_PROC(TCON_DB& VCONN, const QString& VNAMEPROC, const QVariant& VPARAM1)
{
    db::StoredProc sp = VCONN.storedProc(VNAMEPROC);
    sp.bind("IDLINEA", VPARAM1);
    sp.execProc();
}

// Writes the three prices just as given, zeros included, where update_precio_venta_by_CB would
// skip them. It does not report whether the barcode existed.
void TprodDao::UPDATE_PRECIOS_CB(TCON_DB& VCONN, const QString& CB, double P_V_CRED, double P_V_ESP, double P_V_MOST)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("UPDATE MATERIA SET P_V_CRED=:P_V_CRED, P_V_ESP=:P_V_ESP, P_V_MOST=:P_V_MOST WHERE CB=:CB");
    q.bind("P_V_CRED", P_V_CRED).bind("P_V_ESP", P_V_ESP).bind("P_V_MOST", P_V_MOST).bind("CB", CB);
    q.exec();
}
