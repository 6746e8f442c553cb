#pragma once
#include "core/base/RowTypes.h"
#include "core/records/TMATERIA.h"
#include "inventory/records/TTOT_MOV.h"
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TCON_DB;

namespace db {
class Database;
class Transaction;
class Query;
}  // namespace db

// The stock-movement poster: the caller fills the record field by field and INS_ALMACEN posts
// it as one MOVALM row in the caller's transaction. One object may post several lines.
class TMOV_DIRECTOS {
public:
    TMOV_DIRECTOS();
    ~TMOV_DIRECTOS();
    TMOV_DIRECTOS(const TMOV_DIRECTOS&) = delete;
    TMOV_DIRECTOS& operator=(const TMOV_DIRECTOS&) = delete;

    QString VALM_MOV;  // recorded by the caller; not sent
    QString VMAT;      // product key
    qint16 VCIA = 0;
    QString VALMACEN;      // warehouse whose stock moves
    QDateTime VFECHA;      // date and time of the movement
    qint16 VSTATUS = 0;    // movement code
    double VCANTIDAD = 0;  // quantity in the line's unit
    qint32 VORDEN = 0;     // document folio or 0
    QString VOBSERV;       // remark; at most 20 characters are stored
    QString VVALE;         // document reference
    QString VCAM_OR;
    QString VCAM_DEST;
    qint32 VUNI = 0;       // boxes or packages
    double VP_COMPRA = 0;  // purchase amount of the whole line
    double VP_VENTA = 0;   // sale amount of the whole line
    double VFAC_CONV = 0;  // line unit to base unit
    QString VPROVEEDOR;
    qint16 VCVE_UNIDAD = 0;
    qint16 VCTRL = 0;  // line number in the document
    QString VFACTURA;
    bool EXISTE = false;          // the last post's product was posted before by this object
    QMap<QString, QString> MAPA;  // products posted by this object
    qint32 CONT = 0;              // posts made by this object
    QDateTime VNEW_FECHA;         // the posted movement's date and time

    // Posts the record through INS_MOVALM2; neither starts, commits nor rolls back. Raises the
    // failure as it came, " TMOV_ALMACEN.INS_ALMACEN: Error en proceso inventarios " before its
    // trail (a database failure keeps its codes, so the caller can tell a conflict).
    void INS_ALMACEN(db::Database* DB, db::Transaction* TR);

    // Quantity in base units as stored: times the factor when the factor is above 0, rounded to
    // 3 decimals (ties to even) in every case.
    static double baseQuantity(double quantity, double factor);
    // A line amount per base unit rounded to 4 decimals; unchanged when the quantity is not above 0.
    static double unitPrice(double amount, double baseQuantity);

    // Count captures (MOV_DIRECTOS): a capture number with one line per product and unit. These
    // work on the connection they are given and never commit.

    // Appends a line to capture VID_MOV, numbered after its highest line (1 for the first).
    static void INSERT_DATOS_MOV_DIRECTOS(int VID_MOV, int viduser, const QDateTime& vfechamov,
                                          const TMATERIA& VMATERIA, TCON_DB& CONN);
    // The capture's first line with that barcode, none without one.
    static std::optional<TMapString> GET_PRODUCTO_BY_TRX_Y_CB(int TRX, const QString& CB, TCON_DB& CONN);
    // Any line of capture FOLIO (a capture number), none without lines.
    static std::optional<TMapString> GET_FIRST_ROW_FROM_MOV_DIR_BY_FOLIO(int FOLIO, TCON_DB& VCONN);
    static void update_status_mov_directos(int id_trans, int vctrl, int vstat, int VID_MOV, TCON_DB& CONN);
    // The highest capture number plus 1 (1 on an empty table).
    static int GET_LAST_FOL_TRANS(TCON_DB& CONN);

    // Kinds of search: the lines posted under a movement folio, or the lines of a capture.
    enum { BUSQ_X_FOLIO = 1, BUSQ_X_TRANS = 2 };
    // Status filter: only posted lines; any other value takes every line.
    static constexpr int SOLO_PROCESADOS = 5;
    // The columns a capture's lines may be ordered by.
    static const QStringList& ORDER_COLUMNS();
    // Opens in VIBQ the lines of a folio or capture of one warehouse with the stock now
    // (EXIS_SYS in the line's unit, TOTAL the stock after the line, IMPORTE_TOT its value).
    // ORDERBY empty orders by product, "CTRL" newest first, another column of ORDER_COLUMNS
    // ascending; any other text raises.
    static void GET_DATA_FROM_mov_directos(bool ONLYDIF, int VSTATUS_SUCCES, const QString& VALM, int VTIPO_BUSQ,
                                           int VID_MOV, const QString& ORDERBY, db::Query& VIBQ, TCON_DB& VCONN);
    // Value of the entries (each factor rounded to 2 decimals first) and of the exits (price times
    // quantity, then cast).
    static TTOT_MOV GET_TOTALES_FROM_mov_directos(int STATUS_TRANX, const QString& VALM, int VTIPO_BUSQ, int VID_MOV,
                                                  TCON_DB& VCONN);
    // The captures made from VF1 through VF2 (whole days), by capture number.
    static void GET_DATA_FROM_mov_directos_DATE_AND_TRANS(const QDate& VF1, const QDate& VF2, db::Query& VIBQ,
                                                          TCON_DB& VCONN);

    // The products of packing lists (numbers joined by ","; each must be a whole number), keyed
    // by product (grouptype 1) or barcode (any other), with the boxes' total in EXISTENCIA_FISICA
    // in the unit of the first box of the key. Box barcodes no product has are listed apart.
    struct Romaneos {
        QMap<QString, TMATERIA> productos;
        QStringList sinProducto;
    };
    enum { AGRUPA_X_PRODUCTO = 1, AGRUPA_X_CB = 2 };
    static Romaneos LOAD_DATA_FROM_IDS_ROMANEO(int grouptype, const QString& IDALMACEN, const QString& IDSROMANEO,
                                              TCON_DB& VCONN);
    // Each product becomes a line of capture GET_FOLIO_TRANS against the stock now; a product
    // the capture already holds raises "Error producto existente" (lines added before stay).
    static void procesarRomaneos(int id_user, int GET_FOLIO_TRANS, const QMap<QString, TMATERIA>& productos,
                                 TCON_DB& VCONN);

private:
    std::unique_ptr<db::Query> call_;  // INS_MOVALM2, kept prepared while the caller's connection lasts
};
