#pragma once
#include <QByteArray>
#include <gtest/gtest.h>

// What the SAT checks on every CFDI 4.0 the builder makes, before a provider is asked:
// - no attribute the document's kind forbids (payment documents: no payment terms, discount or
//   exchange rate, currency "XXX", amounts "0" and the one fixed concept; transfers: no payment
//   terms nor discount), and no use of CFDI that 4.0 does not have ("P01");
// - SubTotal - Descuento + transferred - retained = Total, to the cent;
// - the concepts' retentions add up to the document's, per tax;
// - a Pagos 2.0 complement's Totales are in pesos (each payment's amounts times its
//   TipoCambioP), and each payment's taxes are its documents' divided by their EquivalenciaDR.
// Takes the document with or without namespace prefixes.
::testing::AssertionResult passesSatChecks(const QByteArray& xml);
