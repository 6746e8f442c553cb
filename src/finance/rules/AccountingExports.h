#pragma once
#include "core/base/RowTypes.h"
#include <QDate>
#include <QString>

class TCON_DB;

// The accountant's extracts of a period as tab-separated text files: the sales per product
// ("VENTAS.TXT" beside the program), the purchases (in the reports folder, or the detailed
// file beside the program) and a day's cash cut ("CORTE_CAJA.TXT" beside the program).
class AccountingExports {
public:
    struct SalesOptions {
        bool day = true;
        bool month = true;
        bool year = true;
        bool detail = true;       // "DETALLE" prices; else "GLOBAL"
        int order = 2;            // 2 "FECHA", 1 "NOMBRE", 0 "CANTIDAD"
        bool byTicket = false;    // "TICKET Y FECHA"; else "NORMAL"
        QString brand;            // a brand key whose products are left out; empty: none
    };
    // Writes "VENTAS.TXT"; returns "REPORTE GENERADO ".
    static QString sales(TCON_DB& conn, const QDate& first, const QDate& last, const SalesOptions& options);

    // Writes "COMPRAS_CONTA_GENERAL.TXT" + the time + ".TXT" in the reports folder (general) or
    // "COMPRAS_CONTA_DETALLE.TXT" beside the program; returns "REPORTE TERMINADO".
    static QString purchases(TCON_DB& conn, const TMapString& settings, const QDate& first, const QDate& last,
                             bool general);

    // Writes "CORTE_CAJA.TXT" with the day's sums; returns "REPORTE GENERADO".
    static QString cashCut(TCON_DB& conn, const QDate& day, const QString& brand);

    // The brand filter of a box: -1 when empty, else its integer (the conversion message
    // otherwise).
    static int brandOf(const QString& text);
    // "dd/mm/yyyy", as titles show dates.
    static QString shortDate(const QDate& day);
};
