#pragma once
#include <QString>

// A sale's extra data: whom the invoice is for, segment, internal remarks, delivery and sale
// mode. One per company and exit folio; the document's kind, series and folio join it when
// the sale is stored.
class TVENTAEXTRADATABEAN {
public:
    int cia = 0;
    int tipoDoc = 0;
    int folio = 0;
    QString serie{};
    int fol_sal = 0;
    int ID_CLIENTE_FACTURA = 0;
    QString BAN_FACTURA = "0";  // "1" an invoice is required
    int ID_SEGMENTO = 0;
    QString OBS_INT{};
    qint16 TIPO_ENTREGA = 0;
    qint16 modeVenta = 0;
};
