#pragma once
#include "sales/records/TPREVENTABEAN.h"
#include <QDateTime>
#include <QString>
#include <optional>

class SaleLineFlags;
class TCON_DB;

// The exit folio a sale is entered on: a new one from the exit-folio counter, or the folio of
// an existing pre-sale, quotation or copy source; and the pre-sale row (PREVENTA) the sale-entry
// screen keeps for it. Works on the screen's connection and commits nothing (the counter moves
// outside the transaction, so a folio once taken stays taken).
class SaleExitFolio {
public:
    static inline const QString kNoFolio = "NO TIENE FOLIO DE SALIDA O NUM DE COTIZACION";
    static inline const QString kNoCustomer = "Error en cliente, seleccionar de nuevo ";
    static inline const QString kNoLines = "No existen datos con este folio de salida";

    // The pre-sale row of a sale in progress, as the screen's controls give it.
    struct PreSale {
        int folio = 0;
        std::optional<int> customer;  // none when no customer is selected
        int profile = 0;              // discount profile
        QString login;
        qint16 saleKind = 0;  // RGventa index
        bool promo = false;   // "APLICAR PROMO"
    };
    // save_preventa: inserts the row, or updates customer, sale kind, profile and promotion of
    // the row already there. Raises kNoCustomer (writing nothing) without a customer.
    static void savePreventa(const PreSale& pre, const QDateTime& serverTime, TCON_DB& conn);

    // A new exit folio from the counter ("SP_FOL_SAL").
    static int takeNew(TCON_DB& conn);

    // The pre-sale of an entered exit folio. Raises "NO EXISTE UNA SALIDA CON ESTE FOLIO:" +
    // folioText when there is none, and "NO PUEDES USAR ESTA PREVENTA DESPUES DE  " + maxDays +
    // " DIAS" when it was made more than maxDays days before today (maxDays 0: no limit).
    static TPREVENTABEAN find(int folio, const QString& folioText, int maxDays, const QDate& today, TCON_DB& conn);

    // A new exit folio with the lines and line texts of source; returns the new folio.
    static int copy(int cia, int source, TCON_DB& conn);
    // The lines and line texts of source added to target (the area calculator's lines).
    static void copyLines(int cia, int source, int target, TCON_DB& conn);

    // What may be done with the lines of a pre-sale reused as it is (flags as a just-opened
    // sale). A sold pre-sale raises "SALIDA CON VENTA YA EXISTENTE " + its folio; a quotation
    // is read-only unless it may be modified; a warehouse exit (kinds 6 and 7) takes no edit,
    // delete or further lines.
    static void limitReuse(const TPREVENTABEAN& pre, bool allowModifyQuotation, SaleLineFlags& flags, TCON_DB& conn);
};
