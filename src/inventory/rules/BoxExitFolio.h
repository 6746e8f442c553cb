#pragma once
#include "core/base/RowTypes.h"
#include "inventory/records/TCAJA.h"
#include <QDateTime>
#include <QString>
#include <memory>

class TCON_DB;

// An exit folio of weighed boxes taken out of the warehouse for a later sale. The folio lives
// in a transaction of its own connection from its first accepted box until it is saved or
// dropped, so no other screen's commit commits half of it; each scan is a unit inside it (a
// refused scan leaves the earlier ones). Saving posts one sale exit per product and warehouse
// with its layer work and writes the folio's pre-sale row, so a later sale of the folio moves
// no stock again.
class BoxExitFolio {
public:
    struct Run {
        QString database, line1, line2;
        int cia = 1;
        QString login;
        int userId = 0;
        int numProd = 0;  // the most products one folio may hold
    };
    explicit BoxExitFolio(Run run);
    ~BoxExitFolio();
    BoxExitFolio(const BoxExitFolio&) = delete;
    BoxExitFolio& operator=(const BoxExitFolio&) = delete;

    // Supplier (the last by name) and its first layout, the folio to come, the warehouse of
    // boxes the table does not know (the first local warehouse by name).
    void open();
    const TCB_LAYOUT& layout() const { return layout_; }
    const QString& supplier() const { return supplier_; }
    int folio() const { return folio_; }
    bool folioTaken() const { return taken_; }
    bool saved() const { return saved_; }

    // One scanned code: empty text when the box went onto the folio, else the message shown.
    QString scan(const QString& code);
    // A product entered by hand (one unit, a new box number).
    QString addDirect(const QString& product, const QString& warehouse, int unit, const QString& cb);

    struct Line {
        QString material, caja;
        int fecha = 0;
    };
    // Puts the line's box back in stock and drops the line.
    void removeLine(const Line& line);
    // The line keeps quantity units and no box; the rest of its box goes back to stock.
    QString changeQuantity(const Line& line, double quantity);

    // Lines (with NOMBRE and MEDIDA) and lines by product and warehouse (CAJAS, KGS, FACTOR_CONV).
    TListMapString lines();
    TListMapString groups();
    double totalUnits();

    // Posts the folio: empty text, or the message (nothing posted, the folio stays open for a
    // product limit; dropped as a whole for a failure).
    QString save();
    // Drops everything the folio did ("No" at closing).
    void drop();

    static inline const QString CB_NO_COINCIDE =
        "ERROR: EL CB NO COINCIDE CON LA CONFIGURACION, FAVOR DE REPORTAR ESTA CAJA";
    static inline const QString YA_VENDIDA = "ESTA CAJA YA FUE VENDIDA, AVISAR A ADMINISTRACION";
    static inline const QString EN_USO = "ESTA CAJA ESTA EN USO EN OTRA ESTACION, VERIFICAR";
    static inline const QString CANTIDAD_NO_VALIDA = "Cantidad no válida, favor de verificar ...";

private:
    QString placeBox(TCAJA& box, int tipoIng, const QString& supplierKey);
    void takeFolio();
    TListMapString folioRows(const QString& sql);
    template <typename Work>
    QString inScanUnit(Work&& work);

    Run run_;
    std::unique_ptr<TCON_DB> conn_;
    TCB_LAYOUT layout_;
    QString supplier_;
    QString looseWarehouse_;
    int folio_ = 0;
    bool taken_ = false;
    bool saved_ = false;
};
