// Every binding module and the CFDI 4.0 builder take their namespaces from one table, and each
// is the target namespace the SAT publishes.
#include "cfdi/records/CfdiNamespaces.h"
#include "cfdi/records/cartaporte30.h"
#include "cfdi/records/cfdv32.h"
#include "cfdi/records/cfdv33.h"
#include "cfdi/records/cfdv40.h"
#include "cfdi/records/comercioexterior11.h"
#include "cfdi/records/ine11.h"
#include "cfdi/records/pagos10.h"
#include "cfdi/records/pagos20.h"
#include <functional>
#include <gtest/gtest.h>

// Runs each module's accessor on an empty document and inspects the root it creates, so a wrong
// row in the shared table and a module that ignores the table both show.
TEST(CfdiNamespaces, EachModuleCreatesItsRootInThePublishedNamespace)
{
    // The published column is spelled out here rather than taken from cfdins, otherwise the
    // comparison would only prove the table equal to itself. CFDI 3.2 and 3.3 share one namespace,
    // so their rows differ only in accessor and root name.
    const struct {
        const char* module;
        const char* tableRow;
        const char* published;
        // std::function accepts any accessor whose result converts to TXMLNode, letting the
        // modules share one column.
        std::function<TXMLNode(TXMLDocument&)> accessor;
        const char* root;
    } modules[] = {
        {"cfdv32", cfdins::cfdv32.uri, "http://www.sat.gob.mx/cfd/3", cfdv32::GetComprobante32, "cfdi:Comprobante"},
        {"cfdv33", cfdins::cfdv33.uri, "http://www.sat.gob.mx/cfd/3", cfdv33::GetComprobante33, "Comprobante"},
        {"cfdv40", cfdins::cfdv40.uri, "http://www.sat.gob.mx/cfd/4", cfdv40::GetComprobante40, "Comprobante"},
        {"Pagos10", cfdins::Pagos10.uri, "http://www.sat.gob.mx/Pagos", Pagos10::GetPagos10, "pago10:Pagos"},
        {"Pagos20", cfdins::Pagos20.uri, "http://www.sat.gob.mx/Pagos20", Pagos20::GetPagos20, "Pagos"},
        {"CartaPorte30", cfdins::CartaPorte30.uri, "http://www.sat.gob.mx/CartaPorte30",
         CartaPorte30::GetCartaPorte30, "CartaPorte"},
        {"ComercioExterior11", cfdins::ComercioExterior11.uri, "http://www.sat.gob.mx/ComercioExterior11",
         ComercioExterior11::GetComercioExterior11, "ComercioExterior"},
        {"ine11", cfdins::INE11.uri, "http://www.sat.gob.mx/ine", ine11::GetINE11, "ine:INE"},
    };
    for (const auto& m : modules) {
        EXPECT_STREQ(m.tableRow, m.published) << m.module;
        // A new document per module forces the accessor to create the root instead of finding one.
        TXMLDocument doc;
        const TXMLNode root = m.accessor(doc);
        // Compares the qualified name: some modules write a prefix, such as pago10:Pagos, and
        // others none.
        EXPECT_EQ(root.NodeName(), m.root) << m.module;
        EXPECT_EQ(root.NamespaceURI(), m.published) << m.module;
        EXPECT_EQ(doc.DocumentElement().ChildCount(), 0) << m.module;
    }
    EXPECT_EQ(cfdv32::TargetNamespace, cfdins::cfdv32.uri);
    EXPECT_EQ(CartaPorte30::TargetNamespace, cfdins::CartaPorte30.uri);
    EXPECT_EQ(ComercioExterior11::TargetNamespace, cfdins::ComercioExterior11.uri);
    EXPECT_EQ(ine11::TargetNamespace, cfdins::INE11.uri);
}
