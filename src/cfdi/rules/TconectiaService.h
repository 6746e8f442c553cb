#pragma once
#include "cfdi/rules/TConectiaReplies.h"
#include <QString>

class TXMLDocument;

// The REST stamping provider: the CFDI uploaded as a multipart form, JSON replies. Requests
// carry "Authorization:Bearer " + token; the body of an HTTP error reply is read like any
// other. Transport failures of the issue raise.
class TconectiaService {
public:
    // Writes the text to "xml.xml" in the working folder (UTF-8 with byte-order mark, then
    // CR LF) and uploads that file to URL + "/cfdi33/issue/v4/" (+ "b64" when base64 is set).
    // The reply's HTTP status goes to httpStatus when given.
    static TStampResponseV4 StampV4(const QString& customId, const QString& URL, bool base64, const QString& xml,
                                    const QString& token, int* httpStatus = nullptr);
    // Fecha_Serie_Folio_Rfc of the CFDI (4.0 or 3.3) and its issuer.
    static QString getIDCostumer(const TXMLDocument& cfdi);
    // Asks to cancel the UUID for the reason; the substitute goes in the address only with reason
    // "01". A transport failure's text is read as the reply (and so raises as no JSON).
    static TCancelationResponse CancelV4(const QString& URL, const QString& token, const QString& rfcEmisor,
                                         const QString& uuid, const QString& reason, const QString& uuidSustituye);
};
