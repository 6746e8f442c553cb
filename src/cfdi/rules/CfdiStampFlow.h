#pragma once
#include "cfdi/records/TFCDI_BEAN.h"
#include "cfdi/rules/ICFDI.h"
#include "cfdi/rules/StampedReply.h"
#include <functional>

class TCON_DB;
class TXMLDocument;

// What the stamping of a note asks of the builder of one CFDI version.
struct CfdiStampSteps {
    std::function<void(const TMapString& VVAR)> build;    // builds the note's document anew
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

// Stores the record with its stamped CFDI and commits conn.
void storeStamp(TFCDI_BEAN& record, const StampedCfdi& stamped, TCON_DB& conn);

// Raises "TIMBRADO EXITOSO, ERROR EN INSERTADO DE DATOS" followed by the cause.
[[noreturn]] void raiseStoreFailure(const std::exception& e);

// Writes the text sent as "PRUEBA.XML" in the working folder.
void traceSent(const QString& text);
