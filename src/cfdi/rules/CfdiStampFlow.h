#pragma once
#include "cfdi/records/TFCDI_BEAN.h"
#include "cfdi/rules/ICFDI.h"
#include <functional>

class TCON_DB;
class TWS;
class TXMLDocument;

// What the stamping of a note asks of the builder of one CFDI version.
struct CfdiStampSteps {
    // Builds the note's document anew; stamped: a provider has already stamped it (see
    // CfdiNoteBuilder::buildNote).
    std::function<void(const TMapString& VVAR, bool stamped)> build;
    std::function<void(const QString& xml)> loadLogged;   // takes a logged text as the document
    std::function<TXMLDocument&()> document;              // the document built or loaded
    std::function<TRESULT_WS(TFCDI_BEAN& attempt)> send;  // TIMBRAR_CFDI of the document
};

// The build-and-stamp operation both builders share. The note's sale rows are locked on conn
// until it commits or rolls back, so a second workstation waits and then sees this attempt.
// The note's last attempt decides: refused when stamped (unless its stamp was never stored:
// then stored from the log without a new request), rebuilt when there is none, it was set
// aside or DEL_LOG asks so, else its logged text is sent again as it stands.
TRESULT_WS stampNote(const TWHERE& WHERE, TCFDIProgress& PB, bool DEL_LOG, TCON_DB& conn, const CfdiStampSteps& steps);

// Opens a stamping attempt: its transaction number (counter "Y") and start time. The text to
// send: the one the attempt holds when a logged attempt is re-sent, else the document's.
QString openAttempt(TFCDI_BEAN& attempt, const TXMLDocument& document, TCON_DB& conn);

// Sends the document through ws, the active provider, under the attempt, whose text (traced as
// "PRUEBA.XML" in the working folder) is the one given. On "OK" the attempt takes the document's
// total (none for a payment document) and is stored with its stamped CFDI, and conn committed;
// a stamp that cannot be stored raises "TIMBRADO EXITOSO, ERROR EN INSERTADO DE DATOS" and the
// cause. The provider's outcome is the result.
TRESULT_WS sendAttempt(TWS& ws, const TMapString& PS, TXMLDocument& sent, const QString& text, TFCDI_BEAN& attempt,
                       TCON_DB& conn, const std::function<QString()>& total);
