/*
 * Rewrites the serializer's unprefixed CFDI 4.0 text by a fixed chain of text replacements,
 * without parsing it. The order of the steps carries the logic, because several complements reuse
 * the CFDI's element names or each other's. The Comercio Exterior block is cut out and prefixed
 * first, so its Emisor and Receptor are not taken for the CFDI's own. The CFDI's elements follow,
 * and then the other complements, each behind a test that it is present.
 */
#include "cfdi/rules/Cfdi40Prefixes.h"
#include <initializer_list>
#include <utility>

namespace cfdi40 {
namespace {

using Replacements = std::initializer_list<std::pair<const char*, const char*>>;

// A pattern ending in a space matches only a tag with attributes and one ending in ">" only a tag
// without them, which is why Impuestos needs an entry for each form. Once prefixed, a tag no
// longer matches its pattern, so later passes leave it alone.
void replaceAll(QString& text, Replacements replacements)
{
    for (const auto& [from, to] : replacements)
        text.replace(QLatin1String(from), QLatin1String(to));
}

// The leading space is part of the text so that removing the declaration does not leave two spaces
// between its neighbours.
const QLatin1String kDefaultNamespace(" xmlns=\"http://www.sat.gob.mx/cfd/4\"");

void removeDefaultNamespace(QString& text)
{
    // The form with the space goes first; the second call catches a declaration preceded by
    // something else, such as a line break. In the opposite order the space would stay behind.
    // Both remove every occurrence, on nested elements too.
    text.remove(kDefaultNamespace);
    text.remove(kDefaultNamespace.mid(1));
}

// The first Comercio Exterior block, taken out wherever it stands and put, prefixed, first
// under Complemento. Every tag of an element the block prefixes is prefixed, opening and
// closing alike, so that a receiver with no attributes or a good with a closing tag still
// leaves a well-formed document.
void moveComercioExterior(QString& text)
{
    const qsizetype start = text.indexOf(QLatin1String("<ComercioExterior"));
    if (start < 0)
        return;
    const QLatin1String close("</ComercioExterior>");
    // Searched from the opening tag onwards. A block with no closing tag has no known end, so the
    // text is then left as it was.
    const qsizetype end = text.indexOf(close, start);
    if (end < 0)
        return;
    // The length runs to the end of the closing tag, which has 19 characters: with start 100 and
    // end 400 the block is 319 long.
    QString block = text.mid(start, end + close.size() - start);
    text.remove(block);
    // Working on the cut-out block alone is what limits these common names to Comercio Exterior:
    // the Emisor and Receptor of the CFDI are still in text, waiting for their own prefix.
    replaceAll(block, {{"<ComercioExterior ", "<cce11:ComercioExterior "},
                       {"</ComercioExterior>", "</cce11:ComercioExterior>"},
                       {"<Emisor ", "<cce11:Emisor "},
                       {"<Emisor>", "<cce11:Emisor>"},
                       {"</Emisor>", "</cce11:Emisor>"},
                       {"<Receptor ", "<cce11:Receptor "},
                       {"<Receptor>", "<cce11:Receptor>"},
                       {"</Receptor>", "</cce11:Receptor>"},
                       {"<Mercancias>", "<cce11:Mercancias>"},
                       {"</Mercancias>", "</cce11:Mercancias>"},
                       {"<Mercancia ", "<cce11:Mercancia "},
                       {"</Mercancia>", "</cce11:Mercancia>"},
                       {"<Domicilio ", "<cce11:Domicilio "}});
    // The bare tag is looked for, so this has to run before prefixed turns it into
    // "<cfdi:Complemento>". The search also follows the removal, because cutting the block shifts
    // the positions after it.
    const QLatin1String complemento("<Complemento>");
    const qsizetype at = text.indexOf(complemento);
    if (at >= 0)
        text.insert(at + complemento.size(), block + " ");
}

}  // namespace

QString prefixed(const QString& xml)
{
    // Work is done on a copy; xml stays as received and still serves the tests for Pagos and INE
    // further down.
    QString text = xml;
    moveComercioExterior(text);
    // The patterns do not reach the payment complement's similar names: "<Impuestos>" is not found
    // in "<ImpuestosDR>", nor "<Traslado " in "<TrasladoDR " or "<Traslados>".
    replaceAll(text, {{"<Comprobante ", "<cfdi:Comprobante "},
                      {"</Comprobante>", "</cfdi:Comprobante>"},
                      {"<Emisor ", "<cfdi:Emisor "},
                      {"<Receptor ", "<cfdi:Receptor "},
                      {"<InformacionGlobal ", "<cfdi:InformacionGlobal "},
                      {"<Conceptos>", "<cfdi:Conceptos>"},
                      {"</Conceptos>", "</cfdi:Conceptos>"},
                      {"<Concepto ", "<cfdi:Concepto "},
                      {"</Concepto>", "</cfdi:Concepto>"},
                      {"<Impuestos>", "<cfdi:Impuestos>"},
                      {"</Impuestos>", "</cfdi:Impuestos>"},
                      {"<Traslados>", "<cfdi:Traslados>"},
                      {"</Traslados>", "</cfdi:Traslados>"},
                      {"<Traslado ", "<cfdi:Traslado "},
                      {"<Impuestos ", "<cfdi:Impuestos "},
                      {"<Complemento>", "<cfdi:Complemento>"},
                      {"</Complemento>", "</cfdi:Complemento>"}});
    // No prefix is declared anywhere in this chain, so the incoming text must already carry
    // xmlns:cfdi and the declarations of the complements it uses.
    removeDefaultNamespace(text);
    // Totales and Pago are prefixed only when the payment complement is there. The elements ending
    // in DR or P are listed one by one, because each pattern matches a complete tag name.
    if (xml.contains(QLatin1String("<Pagos ")))
        replaceAll(text, {{"<Totales ", "<pago20:Totales "},
                          {"<Pagos ", "<pago20:Pagos "},
                          {"</Pagos>", "</pago20:Pagos>"},
                          {"<Pago ", "<pago20:Pago "},
                          {"</Pago>", "</pago20:Pago>"},
                          {"<DoctoRelacionado ", "<pago20:DoctoRelacionado "},
                          {"</DoctoRelacionado>", "</pago20:DoctoRelacionado>"},
                          {"<ImpuestosDR>", "<pago20:ImpuestosDR>"},
                          {"</ImpuestosDR>", "</pago20:ImpuestosDR>"},
                          {"<TrasladosDR>", "<pago20:TrasladosDR>"},
                          {"</TrasladosDR>", "</pago20:TrasladosDR>"},
                          {"<TrasladoDR ", "<pago20:TrasladoDR "},
                          {"<ImpuestosP>", "<pago20:ImpuestosP>"},
                          {"</ImpuestosP>", "</pago20:ImpuestosP>"},
                          {"<TrasladosP>", "<pago20:TrasladosP>"},
                          {"</TrasladosP>", "</pago20:TrasladosP>"},
                          {"<TrasladoP ", "<pago20:TrasladoP "},
                          {"<RetencionesDR>", "<pago20:RetencionesDR>"},
                          {"</RetencionesDR>", "</pago20:RetencionesDR>"},
                          {"<RetencionDR ", "<pago20:RetencionDR "},
                          {"<RetencionesP>", "<pago20:RetencionesP>"},
                          {"</RetencionesP>", "</pago20:RetencionesP>"},
                          {"<RetencionP ", "<pago20:RetencionP "}});
    // The ">" in the test matters: a payment that has only "<RetencionesDR>" or "<RetencionesP>"
    // does not enter here. "<Retencion " likewise leaves "<RetencionDR " alone.
    if (text.contains(QLatin1String("<Retenciones>")))
        replaceAll(text, {{"<Retenciones>", "<cfdi:Retenciones>"},
                          {"</Retenciones>", "</cfdi:Retenciones>"},
                          {"<Retencion ", "<cfdi:Retencion "}});
    // The test stops at the name, but the opening tag is prefixed only when attributes follow it.
    // The plural and singular tags need separate entries, since the trailing space tells them
    // apart.
    if (text.contains(QLatin1String("<CfdiRelacionados")))
        replaceAll(text, {{"<CfdiRelacionados ", "<cfdi:CfdiRelacionados "},
                          {"</CfdiRelacionados>", "</cfdi:CfdiRelacionados>"},
                          {"<CfdiRelacionado ", "<cfdi:CfdiRelacionado "}});
    if (xml.contains(QLatin1String("<INE ")))
        replaceAll(text, {{"<INE ", "<ine:INE "}, {"</INE>", "</ine:INE>"}});
    // This has to come after the Comercio Exterior step. Both complements use Mercancias,
    // Mercancia and Domicilio, and by now those of the moved block read "<cce11:Mercancia " and
    // the like, so what is still bare is taken as Carta Porte.
    if (text.contains(QLatin1String("TipoDeComprobante=\"T\"")))
        replaceAll(text, {{"<CartaPorte ", "<cartaporte30:CartaPorte "},
                          {"</CartaPorte>", "</cartaporte30:CartaPorte>"},
                          {"<Mercancias ", "<cartaporte30:Mercancias "},
                          {"</Mercancias>", "</cartaporte30:Mercancias>"},
                          {"<Mercancia ", "<cartaporte30:Mercancia "},
                          {"</Mercancia>", "</cartaporte30:Mercancia>"},
                          {"<Ubicaciones>", "<cartaporte30:Ubicaciones>"},
                          {"<Ubicacion ", "<cartaporte30:Ubicacion "},
                          {"<Domicilio ", "<cartaporte30:Domicilio "},
                          {"</Ubicaciones>", "</cartaporte30:Ubicaciones>"},
                          {"</Ubicacion>", "</cartaporte30:Ubicacion>"},
                          {"<Autotransporte ", "<cartaporte30:Autotransporte "},
                          {"</Autotransporte>", "</cartaporte30:Autotransporte>"},
                          {"<IdentificacionVehicular ", "<cartaporte30:IdentificacionVehicular "},
                          {"<Seguros ", "<cartaporte30:Seguros "},
                          {"<FiguraTransporte>", "<cartaporte30:FiguraTransporte>"},
                          {"</FiguraTransporte>", "</cartaporte30:FiguraTransporte>"},
                          {"<TiposFigura ", "<cartaporte30:TiposFigura "},
                          {"</TiposFigura>", "</cartaporte30:TiposFigura>"}});
    return text;
}

}  // namespace cfdi40
