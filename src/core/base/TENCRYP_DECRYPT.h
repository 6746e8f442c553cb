#pragma once
#include "platform/base/AppError.h"
#include <QString>

class ECipherException : public AppError {
    using AppError::AppError;
};

// The reversible string cipher of every value kept enciphered (settings, parameters,
// passwords, QR cards). Its bytes are fixed: values already stored must stay readable.
class TENCRYP_DECRYPT {
public:
    // Base64 of the enciphered Windows-1252 bytes of Str; a blank Str gives "".
    static QString Cifrar(const QString& Str, const QString& Clave);
    // The text enciphered by Cifrar; a blank Str gives "". Raises ECipherException on
    // "Invalid Base64 Character" and "Invalid file format".
    static QString Descifrar(const QString& Str, const QString& Clave);
};

inline constexpr const char* CLAVE_CIFRADO = "5820471396";
