#pragma once
#include "sales/data/TicketConcept.h"
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class TCON_DB;

// The IEPS rate a ticket's line goes to an invoice at. A line sold at an IEPS rate the SAT's
// catalogue c_TasaOCuota does not hold (its product was stored with a mistyped rate, as a
// download may bring one) goes at its product's rate once that is one the SAT holds: the amount
// without VAT its ticket charged is split again between its base and its IEPS at that rate, its
// VAT and its total staying the ticket's. While its product's rate is still one the SAT does not
// hold, an invoice that shows the IEPS apart is refused naming the product, its tickets and what
// mends it; one whose IEPS goes in the price goes as the tickets were. Reads the products on the
// caller's connection.
class TicketIepsRates {
public:
    TicketIepsRates(int cia, bool iepsApart, TCON_DB& conn);

    // The line of the product of barcode cb, sold in the ticket of the series and folio.
    void correct(CopiedTicketLine& line, const QString& cb, const QString& serie, int folio);
    // Raises, when the IEPS goes apart, the refusal of the lines correct left at a rate the SAT
    // does not hold.
    void refuseUnlisted() const;

private:
    struct Product {
        QString name;
        std::optional<double> rate;  // percent; none when the product is not found
    };
    const Product& product(const QString& cb);

    int cia_;
    bool iepsApart_;
    TCON_DB& conn_;
    QHash<QString, Product> products_;
    // The products left at a rate the SAT does not hold, in the order met: name, rate and tickets.
    struct Unlisted {
        QString product, rate;
        QList<std::pair<QString, int>> tickets;  // series and folio
    };
    QList<Unlisted> unlisted_;
};
