#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// The sale documents of one kind with their stored CFDI, their customer, the paid amounts and
// the payments a payment CFDI already covers: the list the e-invoicing administration screens
// share. One query serves every listing; it re-opens on each one, so a grid showing it follows.
class TCOMPROBANTE {
public:
    // Customer filter values besides a customer number.
    static constexpr int kTODAS = -1;        // every document of the kind
    static constexpr int kSIN_TIMBRAR = -2;  // active documents without a stored stamp

    struct Filtro {
        int cia = 1;
        int tipoDoc = 0;
        int cliente = kTODAS;
        QDate desde;  // from its first moment
        QDate hasta;  // to its last moment
        // Documents dated on or before it never appear; none, no lower bound.
        std::optional<QDateTime> inicioCfdi;
    };

    explicit TCOMPROBANTE(TCON_DB& conn);
    ~TCOMPROBANTE();

    // How the list's TOTAL is shown.
    static inline const QString kMASCARA_TOTAL = "###,###,###.00";

    // The list, open on its first row, newest folio first.
    db::Query& CONSULTA_NOTASREMXCLI(const Filtro& filtro);
    // The sum of TOTAL over the rows the same filter lists, summed by the database.
    double getImporteToFac(const Filtro& filtro);
    db::Query& IBQ() { return *IBQ_; }

    // "FECHA_INICIO_CFDI" as the settings hold it: a date "dd/mm/yyyy" with an optional time;
    // empty or unreadable gives none.
    static std::optional<QDateTime> inicioCfdi(const QString& setting);

private:
    TCON_DB& CON_DB;
    std::unique_ptr<db::Query> IBQ_;
};
