#pragma once
#include <QDateTime>

class TCON_DB;
class TMATERIA;

// Writes the lines of an exit folio from a product bean, on the caller's connection; nothing is
// committed.
class TSALALMDAO {
public:
    // One line numbered vpartida of vcanti units at price type vtipoprecio (0 counter, 1 credit,
    // 2 special, others price 0), with the promotion discount when the bean applies promotions.
    // A bean without warehouse key writes nothing.
    static void ins_salidaDAO(const QDateTime& fechahora, const TMATERIA& VPROD, int vfol, int vpartida, double vcanti,
                              int vtipoprecio, TCON_DB& condb);
};
