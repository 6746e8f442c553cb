#pragma once
#include "cfdi/records/TCOMPLEMENTOS.h"
#include "cfdi/rules/TRESULT_WS.h"
#include "core/base/RowTypes.h"
#include <QMap>
#include <memory>

// The CFDI version a builder writes; callers hand the factory's answer back to the builder.
enum class TTypeCFDI : quint8 { m_CFDI_3_3 = 0, m_CFDI_4_0 = 1 };

// The job map of one document: SERIE, FOLIO, TIPO_DOC, VAL_LAST_NOT, FOLIO_SALIDA,
// OMITIR_SELLOCFDI and the layout condition keys (CLAVE, CIA, ID_CLAVE, CVE_PROV), all as text.
using TWHERE = TMapString;


// The caller's progress bar as a builder moves it.
class TCFDIProgress {
public:
    virtual ~TCFDIProgress() = default;
    virtual int Max() const = 0;
    // Sets the position and repaints at once.
    virtual void SetPosition(int position) = 0;
};

// Builds and stamps, cancels and asks the SAT's status of a CFDI, whichever version the
// factory chose. Failures of a build raise; the provider's outcome is the result.
class ICFDI {
public:
    virtual ~ICFDI() = default;

    // Builds (or re-sends the logged XML of) the note named in WHERE, stamps it with the active
    // provider and stores the stamp. DEL_LOG forces a rebuild. COMPLEMENTOS may be null.
    virtual TRESULT_WS GENERARYTIMBRARFAC(const TMapString& PARAMS_SYSTEM, TTypeCFDI typeCFDI, const TWHERE& WHERE,
                                          TCFDIProgress& PB, bool DEL_LOG, const QString& valias,
                                          const TCOMPLEMENTOS* COMPLEMENTOS) = 0;
    // Asks the active provider to cancel the stored CFDI VUUID with the SAT's reason and
    // substitute. Once the provider accepted (or answered "202": cancelled before) the CFDI is
    // marked as being cancelled with the remark VOBS, and the cancellation is recorded when the
    // SAT shows the CFDI cancelled; both are committed, with what the caller wrote on the
    // builder's connection before, which a refusal rolls back. Returns the provider's outcome.
    virtual TRESULT_WS CACELAR_CFDI(int VTD, const QString& VUUID, const QString& RFC_EMISOR, TCFDIProgress& PB,
                                    const QString& VOBS, const QString& VID_MOTIVO_CANCEL,
                                    const QString& UUID_SUSTITUYE) = 0;
    // The SAT's status of the stored CFDI VUUID, in CANCEL_cFDI and CODIGO; a call that failed
    // comes back as the provider's client left it, without CANCEL_cFDI.
    virtual TRESULT_WS GET_STATUS_CFDI(int VTD, const QString& VUUID) = 0;
};

using ICFDIPtr = std::shared_ptr<ICFDI>;
