#pragma once
#include "SatLedger.h"
#include "SoapDouble.h"

// Scripted answers of the stamping doubles; rejections use the code and text given here.
struct StampScript {
    QString uuid = "5FB2822E-396D-4725-8521-CDC4BDD20CCF";
    QString rejectCode = "301";
    QString rejectText = "XML mal formado";
    // The cancellation receipt; empty sends the item empty.
    QString receipt = "<Acuse Fecha=\"2024-05-11T10:00:00\" RfcEmisor=\"EKU9003173C9\"><Folios><UUID>{uuid}</UUID>"
                      "<EstatusUUID>201</EstatusUUID></Folios></Acuse>";
    // EsCancelable of a status reply as written; unset, "true" or "false" from the ledger.
    std::optional<QString> cancelable;
};

// The provider of wsTimbradoSoap (row 2): obtenerTimbrado answers the stamp carrying
// esValido, or <Resultado esValido="false"> with the rejection's text.
class WsTimbradoDouble {
public:
    explicit WsTimbradoDouble(SatLedger& ledger, SSL_CTX* tls = nullptr);
    SoapDouble& soap() { return soap_; }
    StampScript script;

private:
    SatLedger& ledger_;
    SoapDouble soap_;
};

// ProFact: TimbradoSoap (TimbraCFDI, sealing and stamping, CancelaCFDI, ConsultaEstatusSat) or the older
// TimbradoSoap3_2 (CancelaCFDIAck), each answering the six-item array. Cancelling a document the
// ledger shows cancelled answers error number "202".
class ProFactDouble {
public:
    enum class Interface { Timbrado, Timbrado3_2 };
    explicit ProFactDouble(SatLedger& ledger, Interface interface = Interface::Timbrado, SSL_CTX* tls = nullptr);
    SoapDouble& soap() { return soap_; }
    StampScript script;

private:
    QString cancel(const SoapCall& call, bool accepted);
    QString status(const SoapCall& call, bool accepted);
    QString stamp(const SoapCall& call, bool accepted);

    SatLedger& ledger_;
    SoapDouble soap_;
};

// The SAT's public CFDI status service: Consulta answers from the ledger by the UUID of
// the printed expression.
class SatStatusDouble {
public:
    explicit SatStatusDouble(SatLedger& ledger, SSL_CTX* tls = nullptr);
    SoapDouble& soap() { return soap_; }

private:
    SatLedger& ledger_;
    SoapDouble soap_;
};
