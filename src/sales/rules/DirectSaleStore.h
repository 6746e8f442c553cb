#pragma once
#include "sales/records/TVENTADETAILBEAN.h"
#include "sales/records/TVENTAEXTRADATABEAN.h"
#include "sales/records/TVENTAGRAL.h"
#include "sales/rules/SaleSave.h"
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TCON_DB;

// Stores a gathered sale from its exit folio: opens or checks the exit folio's pre-sale, takes the
// document's folio and stores the document with its extra data in one transaction of the
// connection it is handed (the store's own, not the screen's).
class DirectSaleStore {
public:
    // folioLetter: the counter of the document's folio ("T" tickets, "H" ...). The number is taken
    // outside the transaction and never given back: a failed store leaves it unused.
    DirectSaleStore(int movAlm, QString folioLetter) : movAlm_(movAlm), folioLetter_(std::move(folioLetter)) {}

    // The sale's extra data; without it, the exit folio's stored one (if any) gets the document.
    void setExtraData(std::optional<TVENTAEXTRADATABEAN> extra) { extra_ = std::move(extra); }

    // Rows of the document that other parts of the system write (kind 8's consignment rows),
    // inside the save's transaction after its extra data.
    void setDocumentRows(SaleSave::BeforeCommit rows) { documentRows_ = std::move(rows); }

    // Stores the sale; VENTA gets its folio and the stored totals. Returns the warning of a
    // stored sale whose cost layers could not be posted (empty when none). Any failure rolls
    // back, writes a LOGS_ERRORS row (module "VENTASD") and raises the reason.
    QString store(TVENTAGRAL& VENTA, QList<TVENTADETAILBEAN>& lines, TCON_DB& conn) const;

    // The same with the lines read on the store's connection once the pre-sale is settled; a
    // failed read is logged as the store's.
    using ReadLines = std::function<QList<TVENTADETAILBEAN>(TCON_DB&)>;
    QString store(TVENTAGRAL& VENTA, const ReadLines& readLines, TCON_DB& conn) const;

    // What store would refuse of the sale as it stands, before it is collected: its pre-sale and
    // its CFDI's trial, as store runs them, waiting for other workstations as store does, all
    // rolled back: nothing stored, no folio taken. Raises and logs as store does. Its payment rows
    // are not tried: store tries them once they are collected.
    void tryOut(const TVENTAGRAL& VENTA, const ReadLines& readLines, TCON_DB& conn) const;

private:
    QString run(TVENTAGRAL& VENTA, const std::function<QList<TVENTADETAILBEAN>&(TCON_DB&)>& linesOf,
                TCON_DB& conn) const;
    // Rolls back, writes the LOGS_ERRORS row of a failed store and raises e again.
    [[noreturn]] void failed(const TVENTAGRAL& venta, TCON_DB& conn) const;
    SaleSave::BeforeCommit documentRows() const;
    void checkPreSale(const TVENTAGRAL& venta, TCON_DB& conn) const;
    void storeExtraData(const TVENTAGRAL& venta, TCON_DB& conn) const;

    int movAlm_;
    QString folioLetter_;
    std::optional<TVENTAEXTRADATABEAN> extra_;
    SaleSave::BeforeCommit documentRows_;
};
