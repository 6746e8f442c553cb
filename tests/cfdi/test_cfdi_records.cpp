#include "cfdi/records/TConceptos.h"
#include "cfdi/records/tcomplemento_pago.h"
#include <functional>
#include <gtest/gtest.h>

// Every item getter of the records refuses an index outside the list with the bindings' list-index error.
TEST(CfdiRecords, ItemGettersRefuseAnIndexOutsideTheList)
{
    TConceptos conceptos;
    conceptos.Add(TConceptos_Concepto());
    TConceptos_Concepto& concepto = conceptos.Get_Concepto(0);
    concepto.Get_Impuestos().Get_Traslados().Add({});
    tcomplemento_pago pago;
    pago.DoctosRelacionados.append(tpago_docto_rel());
    TIMPUESTOS& impuestos = pago.DoctosRelacionados.first().ImpuestosCP_ByCfdi.impuestos;
    impuestos.Retenciones.ADD_RETEN({});

    const struct {
        const char* getter;
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {"Get_Concepto", [&] { conceptos.Get_Concepto(1); }, "Índice de lista fuera de límites (1)"},
        {"Get_Traslado", [&] { concepto.Get_Impuestos().Get_Traslados().Get_Traslado(-1); },
         "Índice de lista fuera de límites (-1)"},
        {"Get_Retencion", [&] { concepto.Get_Impuestos().Get_Retenciones().Get_Retencion(0); },
         "Índice de lista fuera de límites (0)"},
        {"GET_TRASLADO", [&] { impuestos.Traslados.GET_TRASLADO(0); }, "Índice de lista fuera de límites (0)"},
        {"GET_RETEN", [&] { impuestos.Retenciones.GET_RETEN(1); }, "Índice de lista fuera de límites (1)"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.getter << " accepted the index";
        } catch (const XmlIndexError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.getter;
        }
    }
    // Getters hand out the stored item: what is added through them stays in the list.
    EXPECT_EQ(conceptos.Get_Concepto(0).Get_Impuestos().Get_Traslados().Traslados.size(), 1);
}
