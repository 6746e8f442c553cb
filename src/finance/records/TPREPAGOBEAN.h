#pragma once
#include <QDateTime>
#include <QString>

// One line of a payment batch (PREPAGO). The batch is ID_FECHA (the server's instant the
// batch screen opened), PUNTOVENTA (the computer name) and ID_USER; CTRL numbers its lines.
class TPREPAGOBEAN {
public:
    static constexpr int WAITING = 1, APPLIED = 10, REMOVED = -1;

    QDateTime ID_FECHA;
    QString PUNTOVENTA;
    int ID_USER = 0;
    int CTRL = 0;
    int TIPO_DOC = 0;
    int FOLIO = 0;
    QString SERIE;
    int CLIENTE = 0;
    double ABONO = 0;  // paid on the document, the batch's earlier pending lines included
    double SALDO = 0;
    double IMPORTE = 0;  // the document's total
    double XPAGAR = 0;   // what this line pays
    int TIPO_PAGO = 0;
    int STATUS = WAITING;
    QDateTime FECHAPAGO;
};
