#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// The JSON replies of the REST stamping provider. Each member is the field's name without its
// leading "F" and with its first letter in lower case (FMessageDetail is "messageDetail"); dates
// are ISO 8601 texts read as UTC. A reply whose data is null or missing has no FData: the
// provider rejected the request.

// The reply to an issue request.
class TStampResponseV4 {
public:
    class TDataClass {
    public:
        QString FCadenaOriginalSAT;
        QString FCfdi;  // the stamped CFDI
        QDateTime FFechaTimbrado;
        QString FNoCertificadoCFDI;
        QString FNoCertificadoSAT;
        QString FQrCode;
        QString FSelloCFDI;
        QString FSelloSAT;
        QString FUuid;
        QString FStatus;
    };

    std::optional<TDataClass> FData = TDataClass();
    QString FMessage;
    QString FMessageDetail;
    QString FStatus;

    // Raises when the text is not a JSON object.
    static TStampResponseV4 FromJsonString(const QString& text);
    QString ToJsonString() const;
};

// The reply to a cancellation request.
class TCancelationResponse {
public:
    class TUuidClass {
    public:
        QString FLista;
    };
    class TDataClass {
    public:
        QString FAcuse;  // the cancellation receipt
        TUuidClass FUuid;
    };

    std::optional<TDataClass> FData = TDataClass();
    QString FMessage;
    QString FMessageDetail;
    QString FStatus;

    // Raises when the text is not a JSON object.
    static TCancelationResponse FromJsonString(const QString& text);
    QString ToJsonString() const;
};
