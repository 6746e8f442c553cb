#include "CfdiChecks.h"
#include <QMap>
#include <QString>
#include <QStringList>
#include <cmath>
#include <pugixml.hpp>

namespace {

// Element names without their namespace prefix.
QString localName(const pugi::xml_node& n)
{
    const QString name = QString::fromUtf8(n.name());
    return name.mid(name.indexOf(u':') + 1);
}

QList<pugi::xml_node> children(const pugi::xml_node& parent, const QString& name)
{
    QList<pugi::xml_node> found;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == name)
            found << c;
    return found;
}

pugi::xml_node child(const pugi::xml_node& parent, const QString& name)
{
    const QList<pugi::xml_node> found = children(parent, name);
    return found.isEmpty() ? pugi::xml_node() : found.first();
}

// Every element named so under parent, at any depth.
QList<pugi::xml_node> descendants(const pugi::xml_node& parent, const QString& name)
{
    QList<pugi::xml_node> found;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        if (localName(c) == name)
            found << c;
        found << descendants(c, name);
    }
    return found;
}

bool has(const pugi::xml_node& n, const char* attribute) { return bool(n.attribute(attribute)); }
QString text(const pugi::xml_node& n, const char* attribute)
{
    return QString::fromUtf8(n.attribute(attribute).value());
}
double number(const pugi::xml_node& n, const char* attribute, double absent = 0)
{
    return has(n, attribute) ? n.attribute(attribute).as_double() : absent;
}
bool sameCents(double a, double b) { return std::abs(a - b) < 0.005; }
double cents(double value) { return std::round(value * 100) / 100; }

class Faults {
public:
    void add(const QString& fault) { list_ << fault; }
    void forbid(const pugi::xml_node& n, std::initializer_list<const char*> attributes, const QString& why)
    {
        for (const char* a : attributes)
            if (has(n, a))
                add(localName(n) + " lleva " + a + " (" + why + ")");
    }
    void equal(const QString& what, const QString& actual, const QString& expected)
    {
        if (actual != expected)
            add(what + " es \"" + actual + "\", no \"" + expected + "\"");
    }
    void sameAmount(const QString& what, double actual, double expected)
    {
        if (!sameCents(actual, expected))
            add(what + " es " + QString::number(actual, 'f', 6) + ", no " + QString::number(expected, 'f', 6));
    }
    bool empty() const { return list_.isEmpty(); }
    QString text() const { return list_.join("\n"); }

private:
    QStringList list_;
};

void checkPaymentDocument(const pugi::xml_node& root, Faults& f)
{
    f.forbid(root, {"FormaPago", "CondicionesDePago", "MetodoPago", "Descuento", "TipoCambio"}, "pago");
    f.equal("Moneda", text(root, "Moneda"), "XXX");
    f.equal("SubTotal", text(root, "SubTotal"), "0");
    f.equal("Total", text(root, "Total"), "0");
    if (child(root, "Impuestos"))
        f.add("un pago lleva Impuestos");
    const QList<pugi::xml_node> conceptos = children(child(root, "Conceptos"), "Concepto");
    if (conceptos.size() != 1) {
        f.add("un pago lleva " + QString::number(conceptos.size()) + " conceptos");
        return;
    }
    const pugi::xml_node c = conceptos.first();
    const QStringList expected = {"ClaveProdServ=84111506", "Cantidad=1", "ClaveUnidad=ACT", "Descripcion=Pago",
                                  "ValorUnitario=0",        "Importe=0",  "ObjetoImp=01"};
    QStringList actual;
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
        actual << QString::fromUtf8(a.name()) + "=" + QString::fromUtf8(a.value());
    actual.sort();
    QStringList sorted = expected;
    sorted.sort();
    f.equal("el concepto del pago", actual.join(" "), sorted.join(" "));
    if (c.first_child())
        f.add("el concepto del pago lleva nodos");
}

// Totales in pesos, and each payment's taxes in its own currency from its documents'.
void checkPagos(const pugi::xml_node& pagos, Faults& f)
{
    double monto = 0;
    QMap<QString, double> totales;  // Totales attribute -> the sum it should hold
    for (const pugi::xml_node& pago : children(pagos, "Pago")) {
        const double tipoCambio = number(pago, "TipoCambioP", 1);
        monto += cents(number(pago, "Monto")) * tipoCambio;

        // Per tax (and rate) the documents' amounts in the payment's currency.
        QMap<QString, double> bases, importes;
        double pagado = 0;
        for (const pugi::xml_node& docto : children(pago, "DoctoRelacionado")) {
            const double equivalencia = number(docto, "EquivalenciaDR", 1);
            pagado += number(docto, "ImpPagado") / equivalencia;
            const pugi::xml_node impuestos = child(docto, "ImpuestosDR");
            for (const pugi::xml_node& t : descendants(impuestos, "TrasladoDR")) {
                const QString key = "T" + text(t, "ImpuestoDR") + "|" + text(t, "TasaOCuotaDR");
                bases[key] += number(t, "BaseDR") / equivalencia;
                importes[key] += number(t, "ImporteDR") / equivalencia;
            }
            for (const pugi::xml_node& r : descendants(impuestos, "RetencionDR"))
                importes["R" + text(r, "ImpuestoDR")] += number(r, "ImporteDR") / equivalencia;
        }
        if (pagado > number(pago, "Monto") + 0.01)
            f.add("los documentos pagados suman " + QString::number(pagado, 'f', 6) + ", más que el Monto");

        const pugi::xml_node impuestosP = child(pago, "ImpuestosP");
        QMap<QString, double> stated;
        for (const pugi::xml_node& t : descendants(impuestosP, "TrasladoP")) {
            const QString key = "T" + text(t, "ImpuestoP") + "|" + text(t, "TasaOCuotaP");
            f.sameAmount("BaseP " + key, number(t, "BaseP"), bases.value(key));
            f.sameAmount("ImporteP " + key, number(t, "ImporteP"), importes.value(key));
            stated[key] = 1;
            if (text(t, "ImpuestoP") == "002") {
                const QString rate = text(t, "TasaOCuotaP");
                const QString suffix = rate == "0.160000"   ? "16"
                                       : rate == "0.080000" ? "8"
                                       : rate == "0.000000" ? "0"
                                                            : "";
                totales["TotalTrasladosBaseIVA" + suffix] += cents(number(t, "BaseP")) * tipoCambio;
                totales["TotalTrasladosImpuestoIVA" + suffix] += cents(number(t, "ImporteP")) * tipoCambio;
            }
        }
        for (const pugi::xml_node& r : descendants(impuestosP, "RetencionP")) {
            const QString key = "R" + text(r, "ImpuestoP");
            f.sameAmount("ImporteP " + key, number(r, "ImporteP"), importes.value(key));
            stated[key] = 1;
            const QString name = text(r, "ImpuestoP") == "001" ? "TotalRetencionesISR" : "TotalRetencionesIVA";
            totales[name] += cents(number(r, "ImporteP")) * tipoCambio;
        }
        for (auto it = importes.cbegin(); it != importes.cend(); ++it)
            if (!stated.contains(it.key()))
                f.add("ImpuestosP no lleva " + it.key());
    }
    const pugi::xml_node t = child(pagos, "Totales");
    f.sameAmount("MontoTotalPagos", number(t, "MontoTotalPagos"), monto);
    for (auto it = totales.cbegin(); it != totales.cend(); ++it)
        f.sameAmount(it.key(), number(t, it.key().toUtf8().constData()), it.value());
    for (pugi::xml_attribute a = t.first_attribute(); a; a = a.next_attribute()) {
        const QString name = QString::fromUtf8(a.name());
        if (name != "MontoTotalPagos" && !totales.contains(name))
            f.add("Totales lleva " + name + " sin impuestos que lo sumen");
    }
}

void checkArithmetic(const pugi::xml_node& root, Faults& f)
{
    const pugi::xml_node impuestos = child(root, "Impuestos");
    const double expected = number(root, "SubTotal") - number(root, "Descuento")
                            + number(impuestos, "TotalImpuestosTrasladados")
                            - number(impuestos, "TotalImpuestosRetenidos");
    f.sameAmount("Total", number(root, "Total"), expected);

    // The concepts' retentions add up to the document's, per tax.
    QMap<QString, double> conceptos, documento;
    for (const pugi::xml_node& c : children(child(root, "Conceptos"), "Concepto"))
        for (const pugi::xml_node& r : descendants(child(c, "Impuestos"), "Retencion"))
            conceptos[text(r, "Impuesto")] += number(r, "Importe");
    for (const pugi::xml_node& r : children(child(impuestos, "Retenciones"), "Retencion"))
        documento[text(r, "Impuesto")] += number(r, "Importe");
    double retenido = 0;
    for (auto it = documento.cbegin(); it != documento.cend(); ++it)
        retenido += it.value();
    if (has(impuestos, "TotalImpuestosRetenidos"))
        f.sameAmount("TotalImpuestosRetenidos", number(impuestos, "TotalImpuestosRetenidos"), retenido);
    for (const QString& tax : QStringList(conceptos.keys()) + documento.keys())
        f.sameAmount("las retenciones " + tax + " de los conceptos", conceptos.value(tax), documento.value(tax));
}

}  // namespace

::testing::AssertionResult passesSatChecks(const QByteArray& xml)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return ::testing::AssertionFailure() << "no es XML: " << xml.toStdString();
    const pugi::xml_node root = doc.document_element();
    Faults f;
    const QString tipo = text(root, "TipoDeComprobante");
    if (tipo == "P")
        checkPaymentDocument(root, f);
    if (tipo == "T")
        f.forbid(root, {"FormaPago", "CondicionesDePago", "MetodoPago", "Descuento"}, "traslado");
    if (text(child(root, "Receptor"), "UsoCFDI") == "P01")
        f.add("UsoCFDI P01 no existe en CFDI 4.0");
    checkArithmetic(root, f);
    if (const pugi::xml_node pagos = child(child(root, "Complemento"), "Pagos"))
        checkPagos(pagos, f);
    if (f.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << f.text().toStdString() << "\n" << xml.toStdString();
}
