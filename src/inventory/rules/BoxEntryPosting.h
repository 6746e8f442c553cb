#pragma once
#include <QString>

class TCON_DB;
class TDMod;

// Posting of box folios to stock: the boxes captured on a folio (state 1) become stock
// movements through the movement poster and are marked in stock (state 2).
class BoxEntryPosting {
public:
    // Posts the boxes of box folio VFOL captured before now, one product group at a time on a
    // connection of its own, each group in one transaction with its layer work (an entry at the
    // product's last known cost for kind 1; for a transfer kind, 3 or 23, the pair of movements
    // and one transfer of the origin's oldest layers). VTIPO_ING is the folio kind and the
    // movement code; VCO and VCD its origin and destination warehouses. A group whose product is
    // unknown or whose posting fails is left in state 1; the others are posted. Returns empty
    // text, or "No se guardaron los datos causa:" with one line per group left.
    static QString SAVE_ENT_ROM(TDMod& dmod, int VFOL, int VTIPO_ING, const QString& VCO, const QString& VCD);

    // Gives the pending boxes of capture group VTRX the box folio VFOL and posts every box of it
    // on VCONN, box by box, with movement VTIPO_ING (3 or 23) and its pair; marks them in stock.
    // Records no layer work (the caller does) and never commits: any failure raises, and the
    // caller rolls back. A box whose barcode matches no product fails the whole posting.
    static void traspaso(TDMod& dmod, int VTRX, int VFOL, int VTIPO_ING, const QString& VCO, const QString& VCD,
                         TCON_DB& VCONN);

    static inline const QString NO_GUARDADO = "No se guardaron los datos causa:";
    static inline const QString NO_EXISTE_PRODUCTO = "NO EXISTE EL PRODUCTO DADO DE ALTA FAVOR DE VERIFICAR";
};
