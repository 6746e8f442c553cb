#pragma once
#include <QStringList>

// ProFact's stamping reply, read: the six items, and the UUID and date of the stamp.
class TResultadoTimbre {
public:
    explicit TResultadoTimbre(const QStringList& items);

    QString _cadenaTimbre;
    QString _descripcion;
    QString _numeroError;
    QString _tipoExcepcion;
    QString _xml;
    QString codigoBidimensional;
    QString FolioUUID;
    QString No_Certificado;
    QString No_Certificado_SAT;
    QString FechaCertificacion;
    QString SelloCFDI;
    QString SelloSAT;
};

// The stamp element of a text: from "<tfd:TimbreFiscalDigital" through the first "/>" after
// it; empty when either is missing.
QString stampElement(const QString& text);
