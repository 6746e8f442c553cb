#pragma once
#include "inventory/records/TCAJA.h"
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// Weighed boxes: supplier barcode layouts, supplier product codes and the box table. Every
// operation works on the connection's transaction and commits nothing.
class TCAJASDAO {
public:
    // The presentation an exit line S (SAL_PROD) stands for, as M (MATERIA) with its unit U: the
    // line's own barcode, else its product's first presentation.
    static inline const QString LINE_PRESENTATION =
        " LEFT JOIN MATERIA M ON M.CIA=S.CIA AND M.CB=COALESCE(NULLIF(TRIM(S.CB),''),(SELECT FIRST 1 M2.CB FROM "
        "MATERIA M2 WHERE M2.CIA=S.CIA AND M2.MATERIAL=S.PRODUCTO ORDER BY M2.FACTOR_CONV,M2.CB)) LEFT JOIN UNIDAD U "
        "ON U.CVE_UNIDAD=M.UNIDAD ";

    // The supplier's layout of that code length (-1: the first of any length); TAM_CB 0 when none.
    static TCB_LAYOUT LOAD_PARAMS(TCON_DB& conn, int cia, const QString& prov, int length);
    // Suppliers with a layout, as (name, key) by name.
    static QList<QPair<QString, QString>> SUPPLIERS(TCON_DB& conn, int cia);

    struct SupplierProduct {
        QString MATERIA;  // product key
        QString NOMBRE;
        double UNIDAD_CONS = 0;
    };
    static std::optional<SupplierProduct> FIND_PRODUCTO(TCON_DB& conn, int cia, const QString& prov,
                                                        const QString& code);

    // The highest date number stored for a supplier product code.
    static std::optional<int> LAST_FECHA(TCON_DB& conn, const QString& material);

    struct StoredBox {
        int STATUS = 0;
        QString ALMACEN;
        double KGS_REST = 0;
    };
    static std::optional<StoredBox> FIND_BOX(TCON_DB& conn, const QString& caja, const QString& material, int fecha);
    // Locks the box row until the transaction ends, so a second workstation waits or fails.
    static std::optional<StoredBox> LOCK_BOX(TCON_DB& conn, const QString& caja, const QString& material, int fecha);

    struct NewBox {
        QString ID_MATERIAL, ID_PROD, ID_ALMACEN, ID_CAJA, PRODUCTO, CB;
        int CIA = 1, ORDEN = 0, FECHA = 0, STATUS = 1, TIPO_ING = 0, FOLIO_ENT = 0, N_CAJAS = 1;
        double KGS = 0, FACTOR_CONV = 1;
        QDateTime FECHA_CAP;
    };
    // Takes the next box number (SP_NUM_CAJA with VTIPO 1).
    static int NUM_CAJA(TCON_DB& conn);
    static void INS_CAJA(TCON_DB& conn, const NewBox& box);
    static void UPDATE_STATUS_CAJA(TCON_DB& conn, const QString& caja, const QString& material, int fecha, int status);
    // Sets the remaining weight and puts the box back in stock (state 2).
    // Exit folios whose lines fall on the days from `from` to `to` (FOLIO, FECHA_VENTA), opened on q.
    static void EXIT_FOLIOS(TCON_DB& conn, db::Query& q, const QDate& from, const QDate& to);
    // The lines of an exit folio with PRODUCTO, NOMBRE, MEDIDA, KGS and STAT (its sale state).
    static void EXIT_LINES(TCON_DB& conn, db::Query& q, int folio);

    // Box folios with boxes waiting to be posted (FOLIO_ENT, TIPO_ING, PROV, FECHA, CAM_OR,
    // CAM_DEST, CAJAS, DESCRIPCION, KGS), opened on q; their boxes and weight in all.
    static void WAITING_FOLIOS(TCON_DB& conn, db::Query& q);
    static QPair<int, double> WAITING_TOTALS(TCON_DB& conn);
    // A waiting folio's boxes by supplier product (ID_MATERIAL, MATERIA, NOMBRE, KGS, CAJAS).
    static void WAITING_DETAIL(TCON_DB& conn, db::Query& q, int folio);

    // Box folios with boxes captured on the days from `from` to `to` (box exits left out), to
    // the destination warehouse given or to any (empty), opened on q.
    static void BOX_FOLIOS(TCON_DB& conn, db::Query& q, const QDate& from, const QDate& to, const QString& destination);
    // A box folio's boxes by producer code (ID_MATERIAL, NOMBRE, KGS, CAJAS) and in all.
    static void BOX_FOLIO_DETAIL(TCON_DB& conn, db::Query& q, int folio);
    static QPair<int, double> BOX_FOLIO_TOTALS(TCON_DB& conn, int folio);

    static void UPDATE_REST(TCON_DB& conn, int cia, const QString& caja, const QString& material, int fecha,
                            double rest);
};
