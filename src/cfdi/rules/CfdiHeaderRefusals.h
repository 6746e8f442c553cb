#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

class TXMLNode;

// What the SAT refuses of a CFDI's header: the values its Comprobante carries besides its parties,
// concepts and complements, as a built document holds them or as the builders will write them
// for a document about to be saved. Each check gives the "Error: ..." of its refusal, or an empty
// text when the SAT takes it.
namespace cfdiheader {

struct Header {
    QString version;                // "4.0" or "3.3"
    QString tipoDeComprobante;      // I, E, T or P
    QString metodoPago, formaPago;  // empty when the document carries none
    QString moneda, tipoCambio;
    QDate fecha;
    QString usoCfdi;
    QString tipoRelacion;      // empty when a node of related CFDI has none
    QStringList relacionados;  // the related UUIDs
};

// The header of a built document (root: its Comprobante).
Header of(const TXMLNode& root);

// The only CFDI use the SAT gives a payment document (P): "CP01" under CFDI 4.0, "P01" under 3.3.
QString paymentUse(const QString& version);

// A Moneda other than MXN and XXX without TipoCambio (the day had no rate), or a TipoCambio not
// above 0 (the schemas' minimum is 0.000001).
QString currency(const Header& h);

// How a CFDI 4.0's payment form disagrees with its payment method: paid in parts or deferred
// (PPD) it leaves the form to be defined ("99"); paid in one go (PUE) it names the form it was
// paid with, never "99".
enum class FormFault { None, DeferredNotToBeDefined, ImmediateToBeDefined };
FormFault formFault(const QString& version, const QString& metodoPago, const QString& formaPago);
inline const QString kFormaPorDefinir = "99";  // FormaPago "Por definir"
QString paymentForm(const Header& h);

// A payment document (P) whose use is not paymentUse.
QString paymentUseRefusal(const Header& h);

// The uses of the SAT's catalog c_UsoCFDI of the version, in its order: 3.3's has P01 (por
// definir) and not S01, CP01 nor CN01, which came with 4.0's, which dropped P01. A version other
// than "3.3" is taken as 4.0.
QStringList usesOf(const QString& version);
// Whether the catalog of the version has the use.
bool useInCatalog(const QString& version, const QString& uso);

// The use a CFDI goes with when it names none of its receiver's: "S01" (sin efectos fiscales)
// under CFDI 4.0; "P01" (por definir) under 3.3, whose catalog has no S01.
QString useWithoutEffect(const QString& version);

// A use the catalog of the version ("4.0" or "3.3") lacks: P01 on a CFDI 4.0, S01 on a 3.3.
// Nothing for an empty use, which goes out as the layout's default.
QString useOutsideCatalog(const QString& version, const QString& uso);

// Whether any of the related UUIDs is not empty.
bool relatesAny(const QStringList& relacionados);

// Related UUIDs go inside the node their relation type opens: refused when there are some (not
// empty) and no relation type.
QString relatedWithoutType(const QString& tipoRelacion, const QStringList& relacionados);

// Raises the first refusal of the header: its currency, payment form, payment use, a use outside
// its version's catalog, relation.
void refuse(const Header& h);

}  // namespace cfdiheader
