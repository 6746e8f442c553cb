#pragma once
#include "cfdi/records/tcomplemento_pago.h"
#include "core/base/RowTypes.h"
#include "finance/records/TPAGOS.h"
#include <QDate>
#include <QList>
#include <QString>

class TCON_DB;
struct SummaryPeriod;
namespace db {
class Query;
}

// The payments received on customer documents of the local warehouse: the statement behind the
// received-payments screen, its total, its export, and the picking of payments for a payment
// complement (the documents the complement covers already are LIST_SEL).
class ReceivedPayments {
public:
    enum Documents { TODOS = 0, FACTURAS = 1, TICKET = 2 };

    struct Filter {
        QDate from, to;  // collection dates, both days included
        Documents documents = TODOS;
        bool credit = true;  // the receivable's TIPO_PAGO: 1 credit, 0 cash
        QString folio;       // empty: by dates
        QString serie;
    };

    ReceivedPayments(TCON_DB& conn, int cia, const QString& warehouse) : conn_(&conn), cia_(cia), warehouse_(warehouse)
    {
    }
    // The connection the statements run on from now on.
    void setConnection(TCON_DB& conn) { conn_ = &conn; }

    // The customer restriction; -1: every customer.
    void set_idcliente(int vcli) { customer_ = vcli; }
    void set_off_idcliente() { customer_ = -1; }

    // The documents of every payment of a payment complement join LIST_SEL.
    void FILL_LISTDETPAGOS(const QList<tcomplemento_pago>& LIST_PAG_GEN);
    // From now on the payments listed are those a payment CFDI may state (StatedPayments) of
    // documents in force: picked for a payment complement, never money of a cancelled document.
    void forComplement() { forComplement_ = true; }

    // Opens the payments of the filter ordered by the grid field given (the folio when it is not
    // one of the grid's); a folio search with "TODOS" finds nothing. Returns the sum of IMPORTE.
    // A folio that is not a whole number raises.
    double BBCONSULTARClick(const Filter& filter, db::Query& rows, const QString& orderField = "FOLIO");
    // Opens the statement of the query, every value bound, and sums its IMPORTE for the callers
    // that return it; vfol 0 searches by dates.
    void load_qry(const QDate& date1, const QDate& date2, const QString& filed_ord, int vfol, int vtd,
                  const QString& vserie, Documents documents, bool credit, db::Query& rows);
    // The ORDER BY expression of a grid field, from a fixed list.
    static QString orderOf(const QString& field);

    // The payment of a listed row; empty UUID when its document has no stamped CFDI.
    TPAGOS pagoOf(const TMapString& row) const;
    bool FIND_SELEC_ON_PAGOS(const TPAGOS& DOCTO_REL_PAGO) const;

    // Picks one row into shared: empty when picked (the screen closes), else the refusal to show
    // (shared's VFOLIO_OR is 0 after it).
    QString pickOne(const TMapString& row, TPAGOS& shared) const;
    // The rows that can be picked, in the order given; the others are left out silently.
    QList<TPAGOS> FILL_PAGOS_SELEC(const TListMapString& rows) const;

    // Writes the rows of the last query as "PAGOS.TXT_..." in the reports folder, read anew so the
    // grid keeps its place.
    void exportRows(const TMapString& settings);
    // The last query again by its dates (folio and series left aside), ordered by a grid field;
    // the sum of IMPORTE.
    double reorder(const QString& field, db::Query& rows);
    // A row drawn apart: a payment a complement covers, under a customer restriction.
    bool marked(const TMapString& row) const;

private:
    // split: the days around the whole months only, whose payments the summaries hold.
    QString where(int vfol, Documents documents, bool split) const;
    // A search by dates of every customer over whole months reads their summaries.
    bool summarised(int vfol, const SummaryPeriod& period) const;
    double sumOf(const QDate& date1, const QDate& date2, int vfol, int vtd, const QString& vserie, Documents documents,
                 bool credit) const;
    void bindAll(db::Query& q, const QDate& date1, const QDate& date2, int vfol, int vtd, const QString& vserie,
                 Documents documents, bool credit) const;

    struct Run {
        QDate date1, date2;
        QString order;
        int vfol = 0, vtd = 0;
        QString vserie;
        Documents documents = TODOS;
        bool credit = true;
    };

    TCON_DB* conn_;
    Run last_;
    int cia_;
    QString warehouse_;
    int customer_ = -1;
    bool forComplement_ = false;
    double total_ = 0;
    QList<tpago_docto_rel> listSel_;
};
