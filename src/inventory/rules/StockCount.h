#pragma once
#include "core/base/KeptWork.h"
#include "core/records/TMATERIA.h"
#include "inventory/records/TTOT_MOV.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class TCON_DB;
namespace db {
class Query;
}

// A physical count of a warehouse (or a batch of direct adjustments) captured against the system
// stock in MOV_DIRECTOS and posted as one adjustment per line under one movement folio.
// A capture is opened by CONTINUAR; lines come by scan, search, packing lists or the TEMPORAL
// table and stay in the capture connection's transaction until a partial save, the processing or
// the end of the count commits them. Processing takes the "Q" folio once and posts line by line,
// each line's movement, status mark and layer work in one transaction; the layers are posted
// after each commit. When the capture's transaction was lost with the server, the next call rolls
// back what it holds and raises KeptWork::MSG_LOST: the lines since the last save are gone and the
// grid may show only the differences, so nothing can write them again; the call after goes on.
class StockCount {
public:
    struct Run {
        QString database, line1, line2;
        int cia = 1;
        int userId = 0;
        QString almacenDefault;
        QString iva;             // the company's VAT rate, as the product search takes it
        bool showExist = false;  // the product search shows stock
    };

    explicit StockCount(Run run);
    // Commits the capture (unsaved lines included, unless lost with the server) and closes its
    // connection.
    ~StockCount();
    StockCount(const StockCount&) = delete;
    StockCount& operator=(const StockCount&) = delete;

    TCON_DB& conn() { return *conn_; }
    const QString& almacen() const { return almacen_; }
    int trans() const { return trans_; }
    int folio() const { return folio_; }
    bool editable() const { return editable_; }

    // Opens capture transText (byTrans), the capture posted under folioText, or with both empty
    // a new capture numbered from counter "J". Every line still captured: editable.
    void continuar(const QString& almacen, bool byTrans, const QString& transText, const QString& folioText);

    // Opens the capture's lines in q (only differences when onlyDif) in orderBy's order.
    void lines(db::Query& q, bool onlyDif, const QString& orderBy);
    TTOT_MOV totals();

    // Adds one line per product against its stock now. A product the capture already holds is
    // not added: message "PRODUCTO YA EXISTE EN CAPTURA:" + its barcode and ctrl its line. A
    // barcode of no product gives "CODIGOS SIN PRODUCTO: " + the barcode.
    struct Added {
        QString message;
        int ctrl = 0;
    };
    Added addScan(const QString& barcode, const QString& fisico);
    Added addProducts(const QList<TMATERIA>& products, const QString& fisico);
    // Counts from packing lists (numbers joined by ","): empty text, or "CODIGOS SIN PRODUCTO: "
    // and the box barcodes no product has, once the rest is loaded. The lists become counted (15)
    // when the capture is saved or processed.
    QString loadPackingLists(const QString& ids);
    // Counts from table TEMPORAL against the stock at the start of date; the keys of no product.
    QStringList loadTemporal(const QDate& date);
    // Commits the capture and marks its packing lists counted.
    void partialSave();

    // A line as edited on the grid: the count rule runs again from its system stock.
    struct Line {
        int ctrl = 0;
        double exisSys = 0;
        double fisico = 0;
        QString observ;
        double precioCompra = 0;
        double unidadesFisica = 0;
    };
    // False (nothing written) when the capture is read-only.
    bool editLine(const Line& line);
    bool deleteLine(int ctrl);

    // Posts every line of the capture in orderBy's order. The messages to show, in order.
    QStringList process(const QString& orderBy);

    static inline const QString MSG_GUARDADO = "DATOS GUARDADOS CORRECTAMENTE EN EL INVENTARIO";

private:
    Added add(TMATERIA product, double fisico);
    void markPackingLists(TCON_DB& conn);
    void requireEditable() const;

    Run run_;
    std::unique_ptr<TCON_DB> conn_;
    KeptWork kept_;
    QString almacen_;
    int trans_ = 0;
    int folio_ = 0;
    bool editable_ = false;
    QString romaneos_;  // packing lists loaded and not yet marked counted
};
