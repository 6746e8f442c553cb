#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One MIME entity as a double received it: a mail message, a part of one, or a part of
// a multipart form.
class MimePart {
public:
    // Header lines (unfolded), a blank line, then the body.
    static MimePart parse(const QByteArray& raw);

    // The header's value, trimmed; empty when absent.
    QByteArray header(const QByteArray& name) const;
    // The header's value with its encoded words decoded.
    QString text(const QByteArray& name) const;
    // A parameter of a header ("filename" of Content-Disposition, "boundary" ...).
    QByteArray parameter(const QByteArray& headerName, const QByteArray& parameter) const;
    // The body undone from its transfer encoding (Base64, quoted-printable or none).
    QByteArray content() const;
    // The parts of a multipart body.
    QList<MimePart> parts() const;

private:
    QList<QPair<QByteArray, QByteArray>> headers_;
    QByteArray body_;
};
