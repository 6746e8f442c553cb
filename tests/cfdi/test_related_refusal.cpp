/*
 * Feeds small Comprobante documents to the check that runs before stamping and compares its error
 * text. A table crosses both CFDI versions with empty and filled relation nodes, and one loop
 * builds, parses and checks each row.
 */
#include "cfdi/rules/CfdiSatRefusals.h"
#include "platform/xml/TXMLDocument.h"
#include "support/TestErrors.h"
#include <gtest/gtest.h>

// A CfdiRelacionados that relates no CFDI is not sent, in either version: the SAT's schemas
// want at least one CfdiRelacionado in it. One that relates a CFDI goes.
TEST(CfdiSatRefusals, AnEmptyCfdiRelacionadosIsRefused)
{
    const QString empty = "<cfdi:CfdiRelacionados TipoRelacion=\"%1\"/>";
    const QString one = "<cfdi:CfdiRelacionados TipoRelacion=\"%1\"><cfdi:CfdiRelacionado "
                        "UUID=\"6F2E8C1A-3B4D-4E5F-9A0B-1C2D3E4F5A6B\"/></cfdi:CfdiRelacionados>";
    // The row with one + empty holds a good node followed by an empty one, so a check that stopped
    // at the first node would let it pass.
    const struct {
        const char *version, *namespaceUri, *relation;
        QString related;
        bool refused;
    } cases[] = {
        {"4.0", "http://www.sat.gob.mx/cfd/4", "01", empty, true},
        {"4.0", "http://www.sat.gob.mx/cfd/4", "02", one, false},
        {"4.0", "http://www.sat.gob.mx/cfd/4", "04", one + empty, true},  // 4.0 takes several
        {"3.3", "http://www.sat.gob.mx/cfd/3", "01", empty, true},
        {"3.3", "http://www.sat.gob.mx/cfd/3", "01", one, false},
    };
    for (const auto& c : cases) {
        TXMLDocument doc;
        // The inner arg puts the relation type in the node first, and it replaces both %1 marks
        // when the row holds two nodes. The outer arg then fills %1 to %3 in a single pass.
        doc.LoadFromXML(QString("<cfdi:Comprobante xmlns:cfdi=\"%1\" Version=\"%2\" Fecha=\"2026-05-04T10:00:00\" "
                                "Moneda=\"MXN\" Exportacion=\"01\" TipoDeComprobante=\"E\">%3</cfdi:Comprobante>")
                            .arg(c.namespaceUri, c.version, c.related.arg(c.relation))
                            .toUtf8());
        // errorOf gives "(no error)" when nothing is thrown, so accepted and refused rows share
        // one comparison. The message has to quote the TipoRelacion of the row.
        EXPECT_EQ(errorOf([&] { cfdirefusal::refuseUnstampable(doc.DocumentElement()); }),
                  c.refused ? QString("Error: EL NODO CfdiRelacionados (TipoRelacion %1) NO RELACIONA NINGUN CFDI Y EL "
                                      "SAT NO LO ACEPTA ASI: RELACIONE EL CFDI POR SU UUID")
                                  .arg(c.relation)
                            : QString("(no error)"))
            << c.version << " " << c.related.arg(c.relation).toStdString();
    }
}
