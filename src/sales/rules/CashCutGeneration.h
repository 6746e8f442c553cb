#pragma once
#include "core/base/RowTypes.h"
#include <QString>
#include <functional>

class TCON_DB;

// The cash cut of one point of sale (till) in the run's warehouse and company: what its open
// payments add up to, and the cut itself, which numbers them, records the cut in CORTE_CAJA and
// closes the till's open petty cash in one transaction.
class CashCutGeneration {
public:
    struct Amounts {
        double CONTADO = 0;  // money received: cash sales and payments of credit sales
        double CREDITO = 0;  // credit charged
        double IMPORTE() const;
        // The payments of cut `cut` in the warehouse and company, or with cut 0 the open ones of
        // point of sale `pv`.
        static Amounts read(TCON_DB& conn, int cia, const QString& warehouse, int cut, const QString& pv);
    };
    struct Cut {
        int number = 0;
        Amounts amounts;
    };
    static const QString NO_DATA;  // "Validacion: Corte sin datos ... "

    // `work` holds the counter and the reads of the screen.
    CashCutGeneration(TCON_DB& work, int cia, const QString& warehouse);

    // The point of sale a user may cut: empty (every one) for "TIPO_USUARIO" "ADM" or with the
    // parameter "GENERAR_ALL_CC_" + login on, else the workstation's "CN" (which must exist).
    static QString listedPointOfSale(TCON_DB& conn, const TMapString& settings, const QString& login);

    // The open payments of point of sale `pv`.
    Amounts amounts(const QString& pv) const;

    // Draws the cut's number (reported through numberDrawn as soon as it is taken, and used
    // even when the cut fails), stamps the till's open payments on `generation`, reads the cut's
    // amounts from the rows stamped, writes CORTE_CAJA and closes the open petty cash, and
    // commits. Raises NO_DATA when nothing that counts is open, before or after the stamp, and
    // "ERROR INESPERADO:" + the reason when the stamp fails; nothing is written then.
    Cut generate(const QString& pv, TCON_DB& generation, const std::function<void(int)>& numberDrawn = {});

private:
    int drawNumber();
    Amounts stamp(const QString& pv, int number, TCON_DB& generation) const;

    TCON_DB& work_;
    int cia_;
    QString warehouse_;
};
