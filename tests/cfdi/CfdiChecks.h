#pragma once
#include <QByteArray>
#include <gtest/gtest.h>

// What the SAT checks on every CFDI the builders make, before a provider is asked:
// - what its schemas refuse (support/SatSchema.h), in libxml2's words;
// - no attribute the document's kind forbids (payment documents: no payment terms, discount or
//   exchange rate, currency "XXX", amounts "0" and the one fixed concept; transfers: no payment
//   terms nor discount), and no use of CFDI that 4.0 does not have ("P01");
// - SubTotal - Descuento + transferred - retained = Total, to the cent;
// - the concepts' retentions add up to the document's, per tax;
// - a Pagos 2.0 complement's Totales are in pesos (each payment's amounts times its
//   TipoCambioP), and each payment's taxes are its documents' divided by their EquivalenciaDR.
// - an invoice to XAXX010101000 "PUBLICO EN GENERAL" carries InformacionGlobal whose Meses fit
//   its Periodicidad and whose Año is the year of Fecha or the one before;
// - a 4.0 to XAXX010101000, under any name, has UsoCFDI S01 (CP01 on a payment) and
//   RegimenFiscalReceptor 616; a 4.0 to XEXX010101000 has RegimenFiscalReceptor 616; a receiver
//   of regime 616 has none of the uses G01, G03, I01 to I08 and D01 to D10;
// - a Moneda other than MXN and XXX comes with its TipoCambio;
// - a Carta Porte 3.0 has an IdCCP of the SAT's pattern, an origin and a destination, and its
//   Autotransporte the Seguros AseguraRespCivil and PolizaRespCivil and the NumLicencia of each
//   figure of kind 01 (its operator); an INE Ambito is "Local" or
//   "Federal";
// - a 4.0 concept with ObjetoImp 02 carries its Impuestos, one with 01, 03 or 04 none.
// A document stored from a provider that seals it (ID_WS 5, 3, 97, 98: storedFromIdWs) carries
// Sello, NoCertificado and Certificado. Takes either version, with or without namespace prefixes,
// or a Carta Porte alone as it is stored for its document (FAC_ELEC_CARTAPORTE), checked as the
// complement it will be.
::testing::AssertionResult passesSatChecks(const QByteArray& xml, int storedFromIdWs = 0);
// The same rules without the schemas, for a part of a document a test builds to show one rule
// (it is no whole CFDI, so the schemas refuse it); every document a builder makes goes through
// passesSatChecks.
::testing::AssertionResult passesSatRulesOfAPart(const QByteArray& xml, int storedFromIdWs = 0);
