#pragma once
#include "core/base/RowTypes.h"
#include "inventory/records/TROMANEOBEAN.h"
#include "platform/db/Query.h"
#include <QDate>
#include <optional>

class TCON_DB;

// The rules of packing lists: opening lists, their status, kind and transfer folio, boxes read
// by barcode and how each box gets its product and weight, and the physical counts the central
// service sends as lists. Nothing here moves stock.
//
// A brand-product row is one row of TROMANEODAO::GET_PRODUCTOS_BY_TAM_CB (NUM_DEC, ID_MARCA,
// CB_PROD, DESC_PRODUCTO_PROD, PESO_FIJO, CONVERSION, DESC_MARCA, DESC_PRODUCTO, MATERIAL,
// CB_SIZE, POS_INI_PESO, POS_FIN_PESO).
class TROM_BUSS {
public:
    static inline const QString OK = "OK";
    static inline const QString SP = "SP";
    static inline const QString BAD = "BAD";
    static inline const QString ERROR_TAMANO =
        "ERROR: NO COINCIDEN EL TAMAÑO DEL CODIGO DE BARRAS, CON EL PRODUCTOR SELECCIONADO ...";

    // Lists.
    // A new open list numbered from the folio counter "K", stored but not committed.
    TROMANEOBEAN NUEVO_ROMANEO(TCON_DB& CONDB, int tipoMov, int IDUSER, const QString& ID_ALMACEN);
    static QString GET_STATUSROM(int STATUS);
    // NOTRX 0 when the list does not exist.
    TROMANEOBEAN GET_ROMANEO_BY_TRX(int TRX, TCON_DB& CONDB);
    TROMANEOBEAN GET_ROMANEO_BY_TRXWEB(int TRX, TCON_DB& CONDB);
    void UPDATE_STATUS_CERRADO_ROMANEO(int TRX, TCON_DB& CONDB);
    void UPDATE_STATUS_INVENTARIADO_ROMANEO(int TRX, TCON_DB& CONDB);
    void UPDATE_STATUS_CANCELADO_ROMANEO(int TRX, TCON_DB& CONDB);
    void UDPATE_STATUS_ROMANEO(int TRX, int STATUS, TCON_DB& CONDB);
    void UDPATE_TIPOMOV_ROMANEO(int TRX, int VTIPOMOV, TCON_DB& CONDB);
    void UDPATE_FOLIOMOV_ROMANEO(int TRX, int VFOLIOMOV, TCON_DB& CONDB);
    // trxRomaneos: list numbers separated by ","; empty items are skipped.
    void UDPATE_FOLIOMOV_ROMANEO_FROM_FOLIOS_STR(const QString& trxRomaneos, int VFOLIOMOV, TCON_DB& CONDB);
    // Lists created from VFECINI through the whole day of VFECFIN; VSTATUS -1: any status.
    void OBTENER_ROMANEOS_BY_RANGE_FECHAS(const QString& VIDALMACEN, int VSTATUS, const QDate& VFECINI,
                                          const QDate& VFECFIN, TCON_DB& CONDB, db::Query& VIBQ);
    // The products of the list with stock and difference (MATERIAL, DESCPROD, CB_PROD, CAJAS,
    // TOTALPESO, EXISTENCIA, DIFERENCIA), as the printouts receive them.
    TListMapString GET_PRODUCTOS_GRAL(bool SHOWONLYDIF, const QString& IDALMACEN, int TRX, TCON_DB& CONDB,
                                      const QString& orderby);

    // Boxes.
    int GET_BOX_BY_CB(int TRX, const QString& CB_BOX, TCON_DB& CONDB);
    std::optional<TROMANEOCAJA> GET_DATA_BOX_BY_TRX_Y_CTRL(int TRX, int CTRL, TCON_DB& CONDB);
    // The box of that code with its product's name.
    std::optional<TROMANEOCAJA> GET_ALL_DATA_BOX_BY_TRX_Y_CBBOX(int TRX, const QString& CBBOX, TCON_DB& CONDB);
    void CHANGE_PESO_CAJA_ASIGNADA(int TRX, int CTRL, double NEW_PESO, TCON_DB& CONDB);
    // A pending box of code CB, committed; "SP" without a code.
    QString INSERTAR_CAJA_ONLY_CB_BOX(int& CTRL, double CANTIDAD, const TROMANEOBEAN& ROMBEAN, const QString& CB,
                                      TCON_DB& CONDB);
    // NUMCAJAS assigned boxes of one product sharing TOTPESO evenly, committed.
    void INSERTAR_CAJAS_Y_PESOTOTAL(int TRX, const QString& CB, const QString& ID_PROD, int NUMCAJAS, double TOTPESO,
                                    TCON_DB& CONDB);
    static QString CODIGO_CAJA_MANUAL(int TRX, int CTRL, const QString& ID_PROD);
    // The weight digits at [POS_INI, POS_FIN) of a producer's code over NUM_DEC's divisor.
    static double GET_PESO_BOX(const QString& CB_BOX, int POS_INI, int POS_FIN, int NUM_DEC);

    // Box identification; each answers OK (assigned and committed), SP, BAD or the size message.
    QString ASIGNAR_PRODUCTOSYPESOACAJA(int TRX, int CTRL, const QString& CBBOX, const TMapString& MARCASELECT1,
                                        TCON_DB& CONDB);
    QString ASIGNAR_PRODUCTOSYPESOACAJADESDEOTRACAJA(int TRX, int CTRL, const QString& CBBOX, TCON_DB& CONDB);
    TListMapString GET_BOX_BY_CBBOX(const QString& CB, TCON_DB& CONDB);
    std::optional<TMapString> GET_FISRT_BOX_BY_CBBOX(const QString& CB, TCON_DB& CONDB);
    // Identifies the pending boxes of the query (CBBOX, CTRL) from earlier kind-1 lists or the one
    // producer product of the code's length; returns the box numbers assigned.
    QList<int> PROCESAR_ALL_CB(int TRX, db::Query& IBQ_ALL_CB, TCON_DB& CONDB);
    // Each pending box of the query is a product barcode counted CANTIDAD times.
    void PROCESAR_ALL_CB_CONTEO_CB(const QString& ID_ALMACEN, int TRX, db::Query& IBQ_ALL_CB, TCON_DB& CONDB);

    // Downloaded physical counts, in this order; the caller commits between the second and third.
    // A web number, quantity or date that does not convert raises its conversion message.
    QList<TROMANEOBEAN> GET_LIST_BEAN_ROMANEO_FROM_LISTA(bool DUPLICAR, TCON_DB& CONDB,
                                                         const TListMapString& LISTROMANEOS);
    QList<TROMANEOCAJA> GET_LIST_BEAN_ROMANEO_DET_FROM_LISTA(TCON_DB& CONDB, const TListMapString& LISTROMANEOSDET,
                                                             const QString& ID_ALMACEN);
    // Stores each list with its boxes, one commit per list; a failing list is rolled back and
    // skipped. Returns the central numbers stored, each followed by ",".
    QString SAVE_INVENTARIOS_FROM_DATADICTIONARY(const QList<TROMANEOBEAN>& INVENTARIOS,
                                                 const QList<TROMANEOCAJA>& INVENTARIODET, TCON_DB& CONSAVE);

private:
    static TROMANEOBEAN beanFrom(db::Query& q);
    static void ensureStockRow(const QString& ID_ALMACEN, const QString& MATERIAL, TCON_DB& CONDB);
};
