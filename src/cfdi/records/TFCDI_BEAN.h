#pragma once
#include <QChar>
#include <QDateTime>
#include <QString>

class TCON_DB;

// One stored CFDI (FAC_ELEC_DATOS) or one stamping or cancellation attempt (FAC_ELEC_LOGS_TIMB),
// as builders, provider clients and screens hand it to the two stores.
class TFCDI_BEAN {
public:
    QDateTime FEC_INI;  // start of the attempt
    QDateTime FEC_FIN;  // end of the attempt, the server's time
    int ID_TRAN = 0;
    int TIPO_CFDI = 0;  // 1, 3, 4, 6, 7, 10 the document kind; 50 a cancellation
    QString SERIE_CFDI;
    int FOLIO_CFDI = 0;
    QString XML;          // the stored XML, or the logged one of an attempt
    QString XML_TO_SEND;  // what goes to the provider, written to the attempt row
    QString DESC_RESULTADO;
    int STATUS = 0;
    qint16 STATUS_LOG = 0;
    int FOLIO_APLICADO_CFDI = 0;
    QString SERIE_FOLIO_APLICADO_CFDI;
    QString SERIE_REMISION;  // the sale document the CFDI was made from
    int FOLIO_REMISION = 0;
    QChar GENERATOR;  // 'E' a stamping, 'U' a cancellation; not stored
    QString FECHA_TIMBRADO;
    QString FECHA_VENTA;  // the CFDI's issue date-time
    QString UUID;
    double TOTAL = 0;
    QString MOTIVO_CANCELACION;
    QString UUID_SUSTITUYE;  // handed on to the provider, not stored

    // A date-time in the system format ("dd/mm/yyyy hh:nn:ss"); raises the conversion error.
    void SET_FEC_INI(const QString& text);
    // The server's current time (GET_DATE of the kind S_DATE) on the connection.
    void SET_FEC_FIN(const QString& S_DATE, TCON_DB& CONN);
};
