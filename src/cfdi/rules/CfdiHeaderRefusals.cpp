#include "cfdi/rules/CfdiHeaderRefusals.h"
#include "cfdi/rules/SatReceiverCatalog.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLNode.h"
#include <QDateTime>
#include <algorithm>

namespace cfdiheader {

Header of(const TXMLNode& root)
{
    Header h;
    h.version = root.Attribute("Version");
    h.tipoDeComprobante = root.Attribute("TipoDeComprobante");
    h.metodoPago = root.Attribute("MetodoPago");
    h.formaPago = root.Attribute("FormaPago");
    h.moneda = root.Attribute("Moneda");
    h.tipoCambio = root.Attribute("TipoCambio");
    h.fecha = QDateTime::fromString(root.Attribute("Fecha"), Qt::ISODate).date();
    if (const TXMLNode receptor = root.FindChild("Receptor", root.NamespaceURI()))
        h.usoCfdi = receptor.Attribute("UsoCFDI");
    // CFDI 4.0 may hold several nodes of related CFDI, each with its type; 3.3 holds one.
    bool untyped = false;
    for (const TXMLNode& node : root.ChildNodes()) {
        if (node.LocalName() != "CfdiRelacionados")
            continue;
        bool related = false;
        for (const TXMLNode& relacionado : node.ChildNodes()) {
            if (relacionado.LocalName() == "CfdiRelacionado") {
                h.relacionados << relacionado.Attribute("UUID");
                related = true;
            }
        }
        const QString tipo = node.Attribute("TipoRelacion");
        untyped = untyped || (related && tipo.isEmpty());
        if (h.tipoRelacion.isEmpty())
            h.tipoRelacion = tipo;
    }
    if (untyped)
        h.tipoRelacion.clear();
    return h;
}

QString paymentUse(const QString& version) { return version == "3.3" ? "P01" : "CP01"; }

QString currency(const Header& h)
{
    if (!h.moneda.isEmpty() && h.moneda != "MXN" && h.moneda != "XXX" && h.tipoCambio.isEmpty())
        return "Error: NO HAY TIPO DE CAMBIO DE " + h.moneda + " PARA EL " + h.fecha.toString("dd/MM/yyyy");
    if (!h.tipoCambio.isEmpty() && !(h.tipoCambio.toDouble() > 0))
        return "Error: EL TipoCambio " + h.tipoCambio + " NO LO ACEPTA EL SAT: DEBE SER MAYOR QUE 0";
    return {};
}

FormFault formFault(const QString& version, const QString& metodoPago, const QString& formaPago)
{
    if (version != "4.0")
        return FormFault::None;
    const QString forma = formaPago.trimmed();
    if (metodoPago == "PPD" && forma != kFormaPorDefinir)
        return FormFault::DeferredNotToBeDefined;
    if (metodoPago == "PUE" && forma == kFormaPorDefinir)
        return FormFault::ImmediateToBeDefined;
    return FormFault::None;
}

QString paymentForm(const Header& h)
{
    switch (formFault(h.version, h.metodoPago, h.formaPago)) {
    case FormFault::DeferredNotToBeDefined:
        return "Error: LA FormaPago " + h.formaPago + " NO LA ACEPTA EL SAT CON MetodoPago PPD: DEBE SER "
               + kFormaPorDefinir + " (POR DEFINIR)";
    case FormFault::ImmediateToBeDefined:
        return "Error: LA FormaPago " + kFormaPorDefinir
               + " (POR DEFINIR) NO LA ACEPTA EL SAT CON MetodoPago PUE: ELIJA LA FORMA CON QUE SE PAGA, O HAGALA A "
                 "CREDITO (PPD)";
    case FormFault::None:
        break;
    }
    return {};
}

QString paymentUseRefusal(const Header& h)
{
    const QString uso = paymentUse(h.version);
    if (h.tipoDeComprobante != "P" || h.usoCfdi == uso)
        return {};
    return "Error: EL UsoCFDI " + h.usoCfdi + " NO LO ACEPTA EL SAT EN UN CFDI DE PAGO: DEBE SER " + uso;
}

QStringList usesOf(const QString& version)
{
    static const QStringList catalog33 = {"G01", "G02", "G03", "I01", "I02", "I03", "I04", "I05", "I06", "I07", "I08",
                                          "D01", "D02", "D03", "D04", "D05", "D06", "D07", "D08", "D09", "D10", "P01"};
    return version == "3.3" ? catalog33 : satreceiver::uses();
}

bool useInCatalog(const QString& version, const QString& uso) { return usesOf(version).contains(uso); }

QString useWithoutEffect(const QString& version) { return version == "3.3" ? "P01" : "S01"; }

QString useOutsideCatalog(const QString& version, const QString& uso)
{
    if (uso.isEmpty() || (version != "4.0" && version != "3.3") || useInCatalog(version, uso))
        return {};
    return "Error: EL UsoCFDI " + uso + " NO EXISTE EN CFDI " + version + ": ELIJA EL USO DEL CFDI DEL CLIENTE";
}

bool relatesAny(const QStringList& relacionados)
{
    return std::any_of(relacionados.cbegin(), relacionados.cend(),
                       [](const QString& uuid) { return !uuid.trimmed().isEmpty(); });
}

QString relatedWithoutType(const QString& tipoRelacion, const QStringList& relacionados)
{
    if (!relatesAny(relacionados) || !tipoRelacion.trimmed().isEmpty())
        return {};
    return "Error: EL DOCUMENTO TIENE CFDI RELACIONADOS Y NO TIENE TIPO DE RELACION";
}

void refuse(const Header& h)
{
    for (const QString& refused :
         {currency(h), paymentForm(h), paymentUseRefusal(h), useOutsideCatalog(h.version, h.usoCfdi),
          relatedWithoutType(h.tipoRelacion, h.relacionados)}) {
        if (!refused.isEmpty())
            throw AppError(refused);
    }
}

}  // namespace cfdiheader
