#pragma once
#include "inventory/records/TRUTABEAN.h"
#include "inventory/records/TRUTADETBEAN.h"
#include <QList>
#include <functional>
#include <memory>

class TCON_DB;

// What the route screens write, each on a connection of its own committed at its end (rolled
// back and raised on a failure): creating and editing routes, starting and finishing them,
// adding and removing documents and recording line results.
class RouteActions {
public:
    using Connect = std::function<std::unique_ptr<TCON_DB>()>;
    explicit RouteActions(Connect connect) : connect_(std::move(connect)) {}

    // A new route in state 0, created now (server time) by login; returns its number.
    int createRoute(TRUTABEAN route, const QString& login) const;
    void updateRoute(TRUTABEAN route) const;
    void saveFinalKm(int route, int km) const;
    void start(int route) const;
    // Finishes the route: 6 when a line of a listed document carries a delivery error, else 5.
    // Returns the state given.
    int finish(int route) const;
    void addDocuments(const QList<TRUTADETBEAN>& documents, int route) const;
    void removeDocument(int route, int folio, int kind, const QString& serie) const;
    // Records a line's result; an error (6) also marks its document 6.
    void saveLineResult(int route, int folio, int kind, const QString& serie, int ctrl, int state,
                        const QString& remark) const;
    // The picker's own writes: a sale's route cleared (its route rows stay), delivered at the branch.
    void clearSaleRoute(int folio, int kind, const QString& serie) const;
    void deliverAtBranch(int folio, int kind, const QString& serie) const;

private:
    void inOwnConnection(const std::function<void(TCON_DB&)>& work) const;
    Connect connect_;
};
