#pragma once
#include "cfdi/records/TIMPUESTOS.h"
#include <QList>
#include <QString>

// The taxes of one paid document of one payment, in proportion to the amount paid: in each
// entry newBase / NewBase and newImporte are the payment's share.
class TImpuestosCP_bean {
public:
    QString cfdi;  // names the paid document
    qint16 num_pago = 0;
    TIMPUESTOS impuestos;
};

// The paid documents of one payment and their taxes grouped into the payment's totals.
class TImpuestosCP_ALL_DR {
public:
    QList<TImpuestosCP_bean> impuestosDR;
    TLIST_TRASLADOS LIST_IMP_TRASLADO_GLOBAL;    // per tax and rate
    TLIST_TRETENCION list_imp_retenidos_global;  // per tax

    // Each grouping rebuilds its list from impuestosDR: entries of equal tax (and, for transferred
    // taxes, equal rate) compared as exact text; a new entry copies the document's texts and
    // keeps them until a second amount is added to it. An amount that is not a number raises
    // "Error: IMPORTE INVALIDO EN IMPUESTOS DEL DOCUMENTO <cfdi>: <value>" and leaves the list as it was.
    void FILL_IMP_GLOBLAES_TRASPASO();
    void FILL_IMP_GLOBLAES_RETENCION();

    // The last entry of the list with that tax (and rate), nullptr when there is none.
    static TTRASLADO* GET_DATA_IMP_TASLADADO_BY_ID(const QString& impuesto, const QString& tasa, TLIST_TRASLADOS& list);
    static TRETENCION* GET_DATA_IMP_RETENCION_BY_ID(const QString& impuesto, TLIST_TRETENCION& list);
};
