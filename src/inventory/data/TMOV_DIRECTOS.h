#pragma once
#include <QDateTime>
#include <QMap>
#include <QString>
#include <memory>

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

    // Posts the record through INS_MOVALM2; neither starts, commits nor rolls back. Raises
    // " TMOV_ALMACEN.INS_ALMACEN: Error en proceso inventarios " followed by the reason (a
    // database failure keeps its codes, so the caller can tell a conflict).
    void INS_ALMACEN(db::Database* DB, db::Transaction* TR);

    // Quantity in base units as stored: times the factor when the factor is above 0, rounded to
    // 3 decimals (ties to even) in every case.
    static double baseQuantity(double quantity, double factor);
    // A line amount per base unit rounded to 4 decimals; unchanged when the quantity is not above 0.
    static double unitPrice(double amount, double baseQuantity);

private:
    std::unique_ptr<db::Query> call_;  // INS_MOVALM2, kept prepared while the caller's connection lasts
};
