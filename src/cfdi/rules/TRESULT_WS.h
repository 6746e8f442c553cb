#pragma once
#include "cfdi/records/Acuse2.h"
#include "cfdi/rules/TCANCEL_CFDI.h"
#include "cfdi/rules/TConectiaReplies.h"
#include <QString>
#include <QStringList>
#include <optional>

// The outcome of one provider call. A rejection or a failed call is a value with CORRECTO
// false, never an exception.
class TRESULT_WS {
public:
    bool CORRECTO = false;
    QString RESULTADO;  // the stamp element, the receipt or the status text
    QString ERROR;
    std::optional<QStringList> LIST_ERRORS;  // made only by the failure branches
    QString CODIGO;                          // "OK"; "-001" a call that raised; "-002" a document declared invalid
    QStringList result_PROFAC;               // ProFact's six-item reply
    QStringList result_tresolan;             // the central service's whole reply on success
    std::optional<TStampResponseV4> resultConectia;  // the REST provider's stamping reply
    QString XML_RESULT;                              // the stamped CFDI the REST provider returned
    std::optional<TCANCEL_CFDI> CANCEL_cFDI;         // the status a builder's status query read
    std::optional<Acuse2> consultaSAT_conectia;      // the SAT's reply to a status query

    qint16 GET_IDWS() const { return SERVICIO_WS; }
    void SET_IDWS(qint16 id) { SERVICIO_WS = id; }

private:
    qint16 SERVICIO_WS = 0;
};
