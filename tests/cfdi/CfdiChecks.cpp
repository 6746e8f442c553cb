/*
 * Parses a CFDI XML document and tests it against SAT rules that can be computed from the XML
 * itself, answering with a gtest assertion result. The two public functions at the end differ only
 * in whether schema findings are added. Both run one routine that hands the root element to the
 * rule functions, which pass the same Faults collector along and append a Spanish message for each
 * breach. Success means the collector stayed empty. Elements are looked up by local name through
 * small helpers that tolerate missing nodes, so a rule can follow a path without testing each
 * step.
 */
#include "CfdiChecks.h"
#include "support/SatSchema.h"
#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cmath>
#include <pugixml.hpp>

namespace {

// Element names without their namespace prefix.
QString localName(const pugi::xml_node& n)
{
    // With no colon indexOf gives -1, so mid(0) keeps the whole name; "cfdi:Concepto" has its
    // colon at 4 and yields "Concepto".
    const QString name = QString::fromUtf8(n.name());
    return name.mid(name.indexOf(u':') + 1);
}

// Direct child elements only, in document order. A null parent has no first child and gives an
// empty list, which lets callers nest these lookups.
QList<pugi::xml_node> children(const pugi::xml_node& parent, const QString& name)
{
    QList<pugi::xml_node> found;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == name)
            found << c;
    return found;
}

// The first match, or a null node when there is none. The null node tests false, and its
// attributes read as empty text, so it can be passed straight on to the other helpers.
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
        // The search goes on below a matching element too, so nested matches are also returned,
        // each after the element that holds it. The parent itself is not tested.
        found << descendants(c, name);
    }
    return found;
}

// Presence, not content: an attribute written as empty text still counts here, whereas text()
// gives an empty string for both an empty and a missing one.
bool has(const pugi::xml_node& n, const char* attribute) { return bool(n.attribute(attribute)); }
QString text(const pugi::xml_node& n, const char* attribute)
{
    return QString::fromUtf8(n.attribute(attribute).value());
}
// The fallback serves only a missing attribute. One that is present but holds no number reads as
// 0, not as the fallback, which matters where the fallback is an exchange rate of 1.
double number(const pugi::xml_node& n, const char* attribute, double absent = 0)
{
    return has(n, attribute) ? n.attribute(attribute).as_double() : absent;
}
// Equal within half a cent: 10.004 matches 10.00, while 10.01 does not. This absorbs
// floating-point noise and the extra decimals of unrounded sums.
bool sameCents(double a, double b) { return std::abs(a - b) < 0.005; }
// Rounds to two decimals, halves away from zero, so 86.206897 becomes 86.21.
double cents(double value) { return std::round(value * 100) / 100; }

// Collects messages instead of stopping at the first, so one failed assertion shows everything
// found in the document.
class Faults {
public:
    void add(const QString& fault) { list_ << fault; }
    // Reports each listed attribute that is present, even with an empty value, and gives the
    // reason in parentheses.
    void forbid(const pugi::xml_node& n, std::initializer_list<const char*> attributes, const QString& why)
    {
        for (const char* a : attributes)
            if (has(n, a))
                add(localName(n) + " lleva " + a + " (" + why + ")");
    }
    // Compares text exactly, so where "0" is expected, "0.00" is a fault. Amounts that may be
    // written with differing decimals belong in sameAmount.
    void equal(const QString& what, const QString& actual, const QString& expected)
    {
        if (actual != expected)
            add(what + " es \"" + actual + "\", no \"" + expected + "\"");
    }
    // Prints six decimals so that a difference hidden by two-decimal rounding can be seen in the
    // message.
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

// The fixed shape of a payment document: no money at its own level, currency XXX and one standard
// concept. The amounts live in the Pagos complement, which checkPagos examines.
void checkPaymentDocument(const pugi::xml_node& root, bool version33, Faults& f)
{
    f.forbid(root, {"FormaPago", "CondicionesDePago", "MetodoPago", "Descuento", "TipoCambio"}, "pago");
    f.equal("Moneda", text(root, "Moneda"), "XXX");
    f.equal("SubTotal", text(root, "SubTotal"), "0");
    f.equal("Total", text(root, "Total"), "0");
    if (child(root, "Impuestos"))
        f.add("un pago lleva Impuestos");
    const QList<pugi::xml_node> conceptos = children(child(root, "Conceptos"), "Concepto");
    // The comparison below needs exactly one concept, so any other count is reported and ends this
    // check.
    if (conceptos.size() != 1) {
        f.add("un pago lleva " + QString::number(conceptos.size()) + " conceptos");
        return;
    }
    const pugi::xml_node c = conceptos.first();
    QStringList expected = {"ClaveProdServ=84111506", "Cantidad=1", "ClaveUnidad=ACT", "Descripcion=Pago",
                            "ValorUnitario=0",        "Importe=0"};
    // ObjetoImp arrived with CFDI 4.0, so a 3.3 concept must not carry it.
    if (!version33)
        expected << "ObjetoImp=01";
    QStringList actual;
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
        actual << QString::fromUtf8(a.name()) + "=" + QString::fromUtf8(a.value());
    // Both lists are sorted before joining, so attribute order is irrelevant, yet a missing,
    // additional or differently written attribute still makes the texts differ.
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
    // Running sum in pesos of the payments, compared at the end with MontoTotalPagos.
    double monto = 0;
    QMap<QString, double> totales;  // Totales attribute -> the sum it should hold
    for (const pugi::xml_node& pago : children(pagos, "Pago")) {
        // A missing rate counts as 1, as for pesos.
        const double tipoCambio = number(pago, "TipoCambioP", 1);
        // Rounded to cents before conversion: a Monto of 100.00 at 17.5 adds 1750.
        monto += cents(number(pago, "Monto")) * tipoCambio;

        // Per tax (and rate) the documents' amounts in the payment's currency.
        QMap<QString, double> bases, importes;
        double pagado = 0;
        for (const pugi::xml_node& docto : children(pago, "DoctoRelacionado")) {
            // Dividing by the equivalence brings a document's amount into the payment's currency:
            // 1750 paid at 17.5 counts as 100. A missing equivalence counts as 1.
            const double equivalencia = number(docto, "EquivalenciaDR", 1);
            pagado += number(docto, "ImpPagado") / equivalencia;
            const pugi::xml_node impuestos = child(docto, "ImpuestosDR");
            for (const pugi::xml_node& t : descendants(impuestos, "TrasladoDR")) {
                // The key joins tax and rate, as in "T002|0.160000". The rate is kept as text, so
                // the document and the payment must write it identically to meet under one key.
                const QString key = "T" + text(t, "ImpuestoDR") + "|" + text(t, "TasaOCuotaDR");
                bases[key] += number(t, "BaseDR") / equivalencia;
                importes[key] += number(t, "ImporteDR") / equivalencia;
            }
            // Retentions are keyed by tax alone, as in "R001", so different rates of one tax are
            // summed together. The leading letter keeps them apart from transferred taxes in the
            // same map.
            for (const pugi::xml_node& r : descendants(impuestos, "RetencionDR"))
                importes["R" + text(r, "ImpuestoDR")] += number(r, "ImporteDR") / equivalencia;
        }
        // Only an excess over Monto is a fault, with a cent of tolerance for converted amounts;
        // documents adding up to less are accepted.
        if (pagado > number(pago, "Monto") + 0.01)
            f.add("los documentos pagados suman " + QString::number(pagado, 'f', 6) + ", más que el Monto");

        const pugi::xml_node impuestosP = child(pago, "ImpuestosP");
        // Used as a set of the keys found in ImpuestosP, for the reverse check after both loops.
        QMap<QString, double> stated;
        for (const pugi::xml_node& t : descendants(impuestosP, "TrasladoP")) {
            const QString key = "T" + text(t, "ImpuestoP") + "|" + text(t, "TasaOCuotaP");
            // value() gives 0 for an unknown key, so a tax stated by the payment but by none of
            // its documents is compared with 0.
            f.sameAmount("BaseP " + key, number(t, "BaseP"), bases.value(key));
            f.sameAmount("ImporteP " + key, number(t, "ImporteP"), importes.value(key));
            stated[key] = 1;
            if (text(t, "ImpuestoP") == "002") {
                const QString rate = text(t, "TasaOCuotaP");
                const QString suffix = rate == "0.160000"   ? "16"
                                       : rate == "0.080000" ? "8"
                                       : rate == "0.000000" ? "0"
                                                            : "";
                // Totals build on the payment's stated amounts, not on the sums from its
                // documents, each rounded before conversion: 86.206897 at 20 adds 86.21 * 20 =
                // 1724.20.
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
        // The opposite direction: a tax that the documents carry must appear in ImpuestosP. A zero
        // amount counts as well, because += has already created its key.
        for (auto it = importes.cbegin(); it != importes.cend(); ++it)
            if (!stated.contains(it.key()))
                f.add("ImpuestosP no lleva " + it.key());
    }
    const pugi::xml_node t = child(pagos, "Totales");
    f.sameAmount("MontoTotalPagos", number(t, "MontoTotalPagos"), monto);
    // An expected attribute that is missing reads as 0 and so fails against any sum of half a cent
    // or more.
    for (auto it = totales.cbegin(); it != totales.cend(); ++it)
        f.sameAmount(it.key(), number(t, it.key().toUtf8().constData()), it.value());
    // Then the attributes actually written: one that no payment tax contributed to is a fault even
    // if its value is 0.
    for (pugi::xml_attribute a = t.first_attribute(); a; a = a.next_attribute()) {
        const QString name = QString::fromUtf8(a.name());
        if (name != "MontoTotalPagos" && !totales.contains(name))
            f.add("Totales lleva " + name + " sin impuestos que lo sumen");
    }
}

// Total must equal subtotal less discount, plus transferred, less retained taxes: 1000 - 100 + 144
// - 0 = 1044. Missing attributes count as 0, so a document without taxes needs no special case.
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
    // Walks direct children from the document's own Impuestos, so the retentions inside concepts
    // are not counted on this side.
    for (const pugi::xml_node& r : children(child(impuestos, "Retenciones"), "Retencion"))
        documento[text(r, "Impuesto")] += number(r, "Importe");
    double retenido = 0;
    for (auto it = documento.cbegin(); it != documento.cend(); ++it)
        retenido += it.value();
    // The stated total is checked only when present, since a document without retentions may omit
    // it.
    if (has(impuestos, "TotalImpuestosRetenidos"))
        f.sameAmount("TotalImpuestosRetenidos", number(impuestos, "TotalImpuestosRetenidos"), retenido);
    // Takes the keys of both maps, so a tax found on one side only is compared with 0 on the
    // other.
    for (const QString& tax : QStringList(conceptos.keys()) + documento.keys())
        f.sameAmount("las retenciones " + tax + " de los conceptos", conceptos.value(tax), documento.value(tax));
}

const QString kPublicoRfc = "XAXX010101000";
const QString kPublicoNombre = "PUBLICO EN GENERAL";

// An invoice to the general public under the counter customer's name carries its global
// information: Periodicidad 01 to 05, Meses 01 to 12 (13 to 18 only bimonthly, 05) and Año the
// year of Fecha or the year before.
void checkGlobalInformation(const pugi::xml_node& root, Faults& f)
{
    const pugi::xml_node receptor = child(root, "Receptor");
    // Both name and RFC must match. The generic RFC under another name needs no global
    // information, though checkReceiver still applies to it.
    if (text(receptor, "Rfc") != kPublicoRfc || text(receptor, "Nombre") != kPublicoNombre)
        return;
    const pugi::xml_node global = child(root, "InformacionGlobal");
    // Without the node there is nothing further to read, so the checks below are skipped.
    if (!global) {
        f.add("una factura al público en general sin InformacionGlobal");
        return;
    }
    static const QStringList periodicidades = {"01", "02", "03", "04", "05"};
    const QString periodicidad = text(global, "Periodicidad");
    if (!periodicidades.contains(periodicidad))
        f.add("Periodicidad \"" + periodicidad + "\" fuera del catálogo");
    bool isNumber = false;
    const int meses = text(global, "Meses").toInt(&isNumber);
    const bool bimestral = periodicidad == "05";
    // The length test refuses "1" and "001", which would convert to a valid month. Under "05",
    // "13" passes and "12" fails; under any other value it is the reverse.
    if (!isNumber || text(global, "Meses").size() != 2 || (bimestral ? meses < 13 || meses > 18 : meses < 1 || meses > 12))
        f.add("Meses \"" + text(global, "Meses") + "\" no corresponde a la Periodicidad " + periodicidad);
    // The first ten characters of Fecha are its date, as in 2026-01-05, for which both 2026 and
    // 2025 are accepted.
    const int year = QDate::fromString(text(root, "Fecha").left(10), Qt::ISODate).year();
    const int anio = QString::fromUtf8(global.attribute("Año").value()).toInt();
    if (anio != year && anio != year - 1)
        f.add("Año " + QString::number(anio) + " no es el de la Fecha ni el anterior");
}

// A document to the generic RFC is received with use S01 (CP01 on a payment) under regime 616, as
// a foreign receiver (XEXX010101000) is under regime 616; and the SAT's catalog c_UsoCFDI gives
// regime 616 none of the uses G01, G03, I01 to I08 and D01 to D10.
void checkReceiver(const pugi::xml_node& root, Faults& f)
{
    const pugi::xml_node receptor = child(root, "Receptor");
    const QString regimen = text(receptor, "RegimenFiscalReceptor");
    if (text(receptor, "Rfc") == "XEXX010101000")
        f.equal("RegimenFiscalReceptor de XEXX010101000", regimen, "616");
    static const QRegularExpression refusedTo616("^(G01|G03|I0[1-8]|D0[1-9]|D10)$");
    // This applies to any receiver under regime 616, whatever its RFC, and so comes before the
    // return that leaves only the generic one.
    if (regimen == "616" && refusedTo616.match(text(receptor, "UsoCFDI")).hasMatch())
        f.add("UsoCFDI " + text(receptor, "UsoCFDI") + " con RegimenFiscalReceptor 616");
    if (text(receptor, "Rfc") != kPublicoRfc)
        return;
    f.equal("UsoCFDI de XAXX010101000", text(receptor, "UsoCFDI"),
            text(root, "TipoDeComprobante") == "P" ? "CP01" : "S01");
    f.equal("RegimenFiscalReceptor de XAXX010101000", text(receptor, "RegimenFiscalReceptor"), "616");
}

// The SAT's pattern of a Carta Porte 3.0 id, an origin and a destination, and the civil-liability
// insurance of the motor transport and the licence of its operator (figure kind 01).
void checkCartaPorte(const pugi::xml_node& cartaPorte, Faults& f)
{
    static const QRegularExpression idCcp(
        "^CCC[0-9a-fA-F]{5}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$");
    // The pattern is demanded only of version 3.0; an id in another version is not examined here.
    if (text(cartaPorte, "Version") == "3.0" && !idCcp.match(text(cartaPorte, "IdCCP")).hasMatch())
        f.add("IdCCP \"" + text(cartaPorte, "IdCCP") + "\" no sigue el patrón del SAT");
    QStringList tipos;
    for (const pugi::xml_node& u : children(child(cartaPorte, "Ubicaciones"), "Ubicacion"))
        tipos << text(u, "TipoUbicacion");
    // At least one of each kind is needed; their order and number do not matter.
    for (const char* tipo : {"Origen", "Destino"})
        if (!tipos.contains(tipo))
            f.add(QString("la Carta Porte no lleva Ubicacion de ") + tipo);
    for (const pugi::xml_node& a : descendants(cartaPorte, "Autotransporte")) {
        const pugi::xml_node seguros = child(a, "Seguros");
        // A missing Seguros node and an empty attribute both read as empty text, so either is
        // reported, once per attribute.
        for (const char* attribute : {"AseguraRespCivil", "PolizaRespCivil"})
            if (text(seguros, attribute).isEmpty())
                f.add(QString("Autotransporte sin Seguros ") + attribute);
    }
    // The licence is asked for only when the goods travel by Autotransporte; blanks alone do not
    // count as one.
    if (!descendants(cartaPorte, "Autotransporte").isEmpty())
        for (const pugi::xml_node& figura : children(child(cartaPorte, "FiguraTransporte"), "TiposFigura"))
            if (text(figura, "TipoFigura") == "01" && text(figura, "NumLicencia").trimmed().isEmpty())
                f.add("el operador " + text(figura, "NombreFigura") + " del Autotransporte sin NumLicencia");
}

// c_ObjetoImp: a concept "02" carries its taxes; one "01", "03" or "04" carries none.
void checkObjetoImp(const pugi::xml_node& root, Faults& f)
{
    // Counts concepts from 1 so that a message can point at the right one.
    int n = 0;
    for (const pugi::xml_node& c : children(child(root, "Conceptos"), "Concepto")) {
        ++n;
        const QString objeto = text(c, "ObjetoImp");
        const pugi::xml_node impuestos = child(c, "Impuestos");
        // Code 02 needs a Traslados or Retenciones group, so an empty Impuestos does not satisfy
        // it, while for the other codes even an empty Impuestos is a fault.
        const bool carries = child(impuestos, "Traslados") || child(impuestos, "Retenciones");
        if (objeto == "02" && !carries)
            f.add("el concepto " + QString::number(n) + " lleva ObjetoImp 02 sin Impuestos");
        if ((objeto == "01" || objeto == "03" || objeto == "04") && impuestos)
            f.add("el concepto " + QString::number(n) + " lleva Impuestos con ObjetoImp " + objeto);
    }
}

// Chooses the rules by version, document type and storedFromIdWs, then runs the arithmetic for
// every document and the complement checks for those present.
void checkDocument(const pugi::xml_node& root, int storedFromIdWs, Faults& f)
{
    const bool version33 = text(root, "Version") == "3.3";
    const QString tipo = text(root, "TipoDeComprobante");
    if (tipo == "P")
        checkPaymentDocument(root, version33, f);
    if (tipo == "T")
        f.forbid(root, {"FormaPago", "CondicionesDePago", "MetodoPago", "Descuento"}, "traslado");
    // Anything not marked 3.3, including a missing Version, is held to the 4.0 rules.
    if (!version33) {
        if (text(child(root, "Receptor"), "UsoCFDI") == "P01")
            f.add("UsoCFDI P01 no existe en CFDI 4.0");
        checkGlobalInformation(root, f);
        checkReceiver(root, f);
        checkObjetoImp(root, f);
    }
    const QString moneda = text(root, "Moneda");
    // Pesos and XXX, the code for no currency, need no exchange rate; any other stated currency
    // does.
    if (!moneda.isEmpty() && moneda != "MXN" && moneda != "XXX" && text(root, "TipoCambio").isEmpty())
        f.add("Moneda " + moneda + " sin TipoCambio");
    // Only these values demand the seal and certificate attributes; with any other, a document may
    // still lack them.
    if (storedFromIdWs == 5 || storedFromIdWs == 3 || storedFromIdWs == 97 || storedFromIdWs == 98)
        for (const char* attribute : {"Sello", "NoCertificado", "Certificado"})
            if (text(root, attribute).isEmpty())
                f.add(QString("el CFDI guardado no lleva ") + attribute);
    checkArithmetic(root, f);
    for (const pugi::xml_node& complemento : children(root, "Complemento")) {
        // Only version 2.0 of Pagos has the Totales and per-payment taxes that checkPagos reads,
        // so older ones are passed over.
        if (const pugi::xml_node pagos = child(complemento, "Pagos"); pagos && text(pagos, "Version") == "2.0")
            checkPagos(pagos, f);
        for (const pugi::xml_node& cartaPorte : children(complemento, "CartaPorte"))
            checkCartaPorte(cartaPorte, f);
        // Without an INE complement the list is empty. An Entidad may omit Ambito, but one that is
        // written must be one of the two values.
        for (const pugi::xml_node& entidad : descendants(child(complemento, "INE"), "Entidad"))
            if (has(entidad, "Ambito") && text(entidad, "Ambito") != "Local" && text(entidad, "Ambito") != "Federal")
                f.add("Ambito \"" + text(entidad, "Ambito") + "\" fuera de la lista del INE");
    }
}

}  // namespace

namespace {

::testing::AssertionResult check(const QByteArray& xml, int storedFromIdWs, bool withSchemas)
{
    // Owns the parsed tree; every node used below is only a handle into it, so it must stay alive
    // until the checks end.
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size())))
        return ::testing::AssertionFailure() << "no es XML: " << xml.toStdString();
    const pugi::xml_node root = doc.document_element();
    Faults f;
    // Schema findings join the same list, and the remaining rules still run after them.
    if (withSchemas)
        for (const QString& finding : satschema::findings(xml))
            f.add("esquema del SAT, " + finding);
    // A Carta Porte may also come as the root by itself; it then gets only its own rules, and
    // storedFromIdWs plays no part.
    if (localName(root) == "CartaPorte")
        checkCartaPorte(root, f);
    else
        checkDocument(root, storedFromIdWs, f);
    if (f.empty())
        return ::testing::AssertionSuccess();
    // The XML follows the faults so that a failing test can be diagnosed from its output alone.
    return ::testing::AssertionFailure() << f.text().toStdString() << "\n" << xml.toStdString();
}

}  // namespace

::testing::AssertionResult passesSatChecks(const QByteArray& xml, int storedFromIdWs)
{
    return check(xml, storedFromIdWs, true);
}

::testing::AssertionResult passesSatRulesOfAPart(const QByteArray& xml, int storedFromIdWs)
{
    // Leaves out the schema findings but keeps every other rule, for XML that is not meant to
    // validate as a whole.
    return check(xml, storedFromIdWs, false);
}
