#pragma once
#include "einvoice_admin/records/TPLANTILLA_DETBEAN.h"
#include <QDateTime>
#include <QString>

// The head of an invoice template: the customer, the payment terms and the CFDI use.
class TPLANTILLABEAN {
public:
    int ID_PLANTILLA = 0;
    int ID_CLIENTE = 0;
    QString FORMA_PAGO;  // "PPD" makes the sale a credit sale
    QString USOCFDI;
    QString TIPOPAGO;
    QString DESC_FORMA_PAGO;
    QString DESC_USOCFDI;
    QString DESC_TIPOPAGO;
};

// A template with its lines.
class TPLANTILLA {
public:
    TPLANTILLABEAN PLANTILLABEAN;
    TLIST_PLANTILLA_DETBEAN ITEMS_PLANTILLA;
};

// The period of a template: the kind and series it issues and its last run.
class TFAC_PERIODOBean {
public:
    int ID_PLANTILLA = 0;
    int ID_PERIODO = 0;
    int STATUS = 0;
    QDateTime FECHA_INI;
    QDateTime FECHA_ULT_FAC;
    QString SERIE;
    int id_serie = 0;  // the invoice series whose counter numbers the documents
    int TD = 0;
};

// One run of a template.
class TFAC_PERIODO_DETBEAN {
public:
    int ID_PLANTILLA = 0;
    int ID_PERIODO = 0;
    int FOL_SAL_ALM = 0;
    int TD = 0;
    QString SERIE;
    int ID_SERIE = 0;
    int FOLIO = 0;
    QDateTime FECHA_INI;
    QDateTime FECHA_CFDI;
    int STATUS = 0;
};
