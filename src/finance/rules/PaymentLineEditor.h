#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

class TCON_DB;

// One line of a payment batch as its editor shows it: the document, what is paid on it (the
// batch's other waiting lines included) and the amount this line pays, which never takes the
// paid amount above the document's charges.
class PaymentLineEditor {
public:
    struct Line {
        QString pv;
        int idUser = 0;
        QDateTime idFecha;
        int ctrl = 0;
        int folio = 0;
        int kind = 0;
        QString serie;
        double xpagar = 0;
    };

    PaymentLineEditor(TCON_DB& conn, const Line& line);

    const Line& line() const { return line_; }
    QString documentName() const { return line_.kind == 1 ? "FACTURA" : "TICKET"; }
    double total() const { return total_; }
    const QString& customer() const { return customer_; }
    double charges() const { return cargo_; }
    double paid() const { return abono_; }
    double balance() const { return saldo_; }
    // The amount first proposed: the line's, at most what it may pay.
    double proposed() const { return proposed_; }

    // The amount as it may stand (cut to charges less paid); the balance follows it.
    double updateImportes(double amount);
    // Stores the amount, payment date and type, recomputes the document's lines and commits.
    // Raises "Error: EL IMPORTE NO PUEDE SER NEGATIVO" for a negative amount.
    void save(double amount, const QDate& paymentDate, int paymentType);

private:
    TCON_DB& conn_;
    Line line_;
    double total_ = 0, cargo_ = 0, abono_ = 0, saldo_ = 0, proposed_ = 0;
    QString customer_;
};
