#include "cfdi/rules/CfdiSatRefusals.h"
#include "platform/base/AppError.h"
#include "platform/xml/TXMLNode.h"
#include <QDateTime>
#include <QStringList>

namespace cfdirefusal {

QString globalInformation(const QString& periodicidad, const QString& meses, const QString& anio, const QDate& fecha)
{
    if (periodicidad.trimmed().isEmpty() || meses.trimmed().isEmpty() || anio.trimmed().isEmpty())
        return kGlobalMissing;
    static const QStringList periodicidades = {"01", "02", "03", "04", "05"};
    if (!periodicidades.contains(periodicidad.trimmed()))
        return "Error: LA PERIODICIDAD " + periodicidad.trimmed() + " NO ESTA EN EL CATALOGO DEL SAT (01 A 05)";
    const bool bimestral = periodicidad.trimmed() == "05";
    bool isNumber = false;
    const int mes = meses.trimmed().toInt(&isNumber);
    if (!isNumber || meses.trimmed().size() != 2 || (bimestral ? mes < 13 || mes > 18 : mes < 1 || mes > 12))
        return "Error: LOS MESES " + meses.trimmed() + " NO CORRESPONDEN A LA PERIODICIDAD " + periodicidad.trimmed()
               + (bimestral ? " (13 A 18)" : " (01 A 12)");
    const int year = anio.trimmed().toInt(&isNumber);
    if (!isNumber || (year != fecha.year() && year != fecha.year() - 1))
        return "Error: EL AÑO " + anio.trimmed() + " DEBE SER " + QString::number(fecha.year()) + " O "
               + QString::number(fecha.year() - 1);
    return {};
}

void refuseUnstampable(const TXMLNode& root)
{
    const QDate fecha = QDateTime::fromString(root.Attribute("Fecha"), Qt::ISODate).date();
    const QString moneda = root.Attribute("Moneda");
    if (!moneda.isEmpty() && moneda != "MXN" && moneda != "XXX" && root.Attribute("TipoCambio").isEmpty())
        throw AppError("Error: NO HAY TIPO DE CAMBIO DE " + moneda + " PARA EL " + fecha.toString("dd/MM/yyyy"));
    if (root.Attribute("Version") != "4.0")
        return;
    const TXMLNode receptor = root.FindChild("Receptor", root.NamespaceURI());
    if (!receptor || receptor.Attribute("Rfc") != kPublicoRfc || receptor.Attribute("Nombre") != kPublicoNombre)
        return;
    const TXMLNode global = root.FindChild("InformacionGlobal", root.NamespaceURI());
    const QString refused = global ? globalInformation(global.Attribute("Periodicidad"), global.Attribute("Meses"),
                                                       global.Attribute("Año"), fecha)
                                   : kGlobalMissing;
    if (!refused.isEmpty())
        throw AppError(refused);
}

}  // namespace cfdirefusal
