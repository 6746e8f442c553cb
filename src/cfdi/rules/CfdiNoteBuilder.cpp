/*
 * Opens and closes the build of a note: openNote loads the state the build reads, closeBuild
 * traces the document and applies the refusals, and buildNote sets the flag that turns those
 * refusals off.
 */
#include "cfdi/rules/CfdiNoteBuilder.h"
#include "cfdi/rules/CfdiFigureRefusals.h"
#include "cfdi/rules/CfdiNoteBuild.h"
#include "cfdi/rules/CfdiSatRefusals.h"
#include "cfdi/rules/CfdiTrial.h"
#include <QScopeGuard>

TVENTA_ CfdiNoteBuilder::openNote(const cfdibuild::Job& job, const TMapString& PARAMS_SYSTEM)
{
    FCIA = job.cia;
    // Cleared so that a relation type from an earlier build cannot reach this note.
    tipoRelacion.clear();
    TVENTA_ venta;
    MONEDA = std::make_unique<TMONEDADAO>();
    venta.VENTAG = cfdibuild::loadNote(job, PARAMS_SYSTEM, *MONEDA, *CON_DB);
    Origen_fac = venta.VENTAG.vorigen;
    MOSTRAR_DESCUENTOS = venta.VENTAG.VTIPO_FAC == 2;
    Desglosar_Ieps = venta.VENTAG.VDESGLOSAR_IEPS;
    return venta;
}

TXMLDocument& CfdiNoteBuilder::closeBuild(const TMapString& PARAMS_SYSTEM)
{
    if (tracesBuilds && !cfditrial::running())
        cfdibuild::traceBuilt(PARAMS_SYSTEM, *fDocumentoXML);
    // Released before the refusals, since one that raises would skip it.
    MONEDA.reset();
    if (!stampGiven) {
        cfdirefusal::refuseWithoutConcepts(fDocumentoXML->DocumentElement());
        cfdirefusal::refuseUnstampable(fDocumentoXML->DocumentElement());
        cfdirefusal::refuseExportWithoutComplement(fDocumentoXML->DocumentElement());
        cfdirefusal::refuseUnbalanced(fDocumentoXML->DocumentElement());
    }
    return *fDocumentoXML;
}

void CfdiNoteBuilder::buildNote(bool stamped, const std::function<void()>& build)
{
    stampGiven = stamped;
    // The guard also runs when build throws, so the next build is checked again.
    const auto restore = qScopeGuard([this] { stampGiven = false; });
    build();
}
