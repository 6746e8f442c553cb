/*
 * Stateless helpers that turn a job's text into numbers, read the note's header and currency, and
 * resolve layout nodes into field values. Results pass from step to step as arguments: jobOf feeds
 * loadNote, and the moneda that loadNote fills is what currencyDecimals reads. Input that cannot
 * be used mostly ends in an exception, while an INE complement that does not apply is simply a
 * null pointer.
 */
#include "cfdi/rules/CfdiNoteBuild.h"
#include "cfdi/data/TFAC_ELECDAO.h"
#include "cfdi/data/TUTILS_CFDI.h"
#include "core/base/SystemFormat.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/TMONEDADAO.h"
#include "platform/base/AppError.h"
#include "platform/base/FileOut.h"
#include "platform/xml/TXMLDocument.h"
#include "sales/data/SaleLoader.h"

namespace cfdibuild {

Job jobOf(const TWHERE& WHERE)
{
    // SERIE is taken as it comes; the four numeric keys are converted here, so later steps work
    // with plain integers.
    Job job;
    job.serie = WHERE.value("SERIE");
    job.folio = sysfmt::toIntOrRaise(WHERE.value("FOLIO"));
    job.tipoDoc = sysfmt::toIntOrRaise(WHERE.value("TIPO_DOC"));
    job.valLastNot = sysfmt::toIntOrRaise(WHERE.value("VAL_LAST_NOT"));
    job.cia = sysfmt::toIntOrRaise(TMANAGER_LIST::FIND_IN_LIST(WHERE, "CIA", true));
    return job;
}

TVENTAGRAL loadNote(const Job& job, const TMapString& PARAMS_SYSTEM, TMONEDADAO& moneda, TCON_DB& conn)
{
    TVENTAGRAL head = SaleLoader::LOAD_VENTA_GRAL(job.serie, job.folio, job.tipoDoc, job.cia, conn);
    moneda.GET_DATOS_MONEDA(head.VMONEDA, conn);
    if (job.valLastNot == 1) {
        const QString inicio = TMANAGER_LIST::FIND_IN_LIST(PARAMS_SYSTEM, "FECHA_INICIO_CFDI").trimmed();
        // Without a start date every earlier note counts.
        const QDateTime desde = inicio.isEmpty()
                                    ? QDateTime(QDate(1900, 1, 1), QTime(0, 0))
                                    : TMANAGER_LIST::FIND_IN_LIST_TO_DATETIME(PARAMS_SYSTEM, "FECHA_INICIO_CFDI");
        const auto pending = SaleLoader::FIND_LAST_VENTA(job.tipoDoc, job.cia, job.serie, desde, conn);
        // The comparison is strict: with folio 120 in the job, a pending 118 blocks it, while a
        // pending 120 is the note itself and passes.
        if (pending && pending->VENTAG.vfolio < job.folio)
            throw AppError("ERROR PRIMERO DEBES DE TIMBRAR ESTA NOTA DE REMISION:"
                           + QString::number(pending->VENTAG.vfolio));
    }
    if (head.VSTATUS == 5)
        throw AppError("Error: La nota de remision ya fue cancelada");
    return head;
}

int layoutCategory(TTypeCFDI typeCFDI) { return typeCFDI == TTypeCFDI::m_CFDI_4_0 ? 4 : 3; }

QList<TLAYOUT> layoutNodes(TFAC_ELECDAO& engine, int categoria, int conceptNode)
{
    QList<TLAYOUT> nodes = engine.GET_ALL_CAT_LAYOUT(categoria);
    // conceptNode is a zero-based index: with 5 nodes the last valid one is 4, so 5 raises.
    if (nodes.size() <= conceptNode)
        throw AppError("Error: EL LAYOUT NO TIENE NODO DE CONCEPTOS");
    return nodes;
}

TLIST_DATOS nodeFields(TFAC_ELECDAO& engine, int categoria, const TLAYOUT& node, int decimales, const TVENTA_& venta,
                       const TWHERE& WHERE, const TMapString& VVAR)
{
    TLIST_DATOS datos = engine.GET_LAYOUT(categoria, node.ID_LAYOUT, decimales);
    // Filling comes first because GET_VAL_DATO then works on fields that already hold the note's
    // data.
    engine.FILL_FIELDS(venta, datos, WHERE, VVAR);
    for (TDATOS& d : datos)
        TUTILS_CFDI::GET_VAL_DATO(d);
    return datos;
}

int currencyDecimals(const TMONEDADAO& moneda)
{
    const auto decimales = sysfmt::toInt(moneda.VDATO_SAT.trimmed());
    if (!decimales)
        throw AppError("Error al obetenr num. decimales de la moneda");
    return *decimales;
}

void traceBuilt(const TMapString& PARAMS_SYSTEM, const TXMLDocument& document)
{
    // Folder and file name are joined as they stand, so PATH_COMPARTIDOS has to end with a
    // separator.
    fileout::write(TMANAGER_LIST::FIND_IN_LIST(PARAMS_SYSTEM, "PATH_COMPARTIDOS", true) + "PRUEBA.XML", document.XML());
}

std::shared_ptr<TCOMP_INE> ineOfNote(const TCOMPLEMENTOS* COMPLEMENTOS, int folioSalida)
{
    std::shared_ptr<TCOMP_INE> ine = COMPLEMENTOS ? COMPLEMENTOS->value(kCOMP_INE) : nullptr;
    return ine && ine->XML_INE_DOC && ine->FOLIO_SAL == folioSalida ? ine : nullptr;
}

// Dereferences XML_INE_DOC unchecked, so pass only a complement that ineOfNote returned as
// non-null.
void traceIne(const TCOMP_INE& ine) { fileout::write("COMP_INE2.XML", ine.XML_INE_DOC->XML()); }

void writtenRates(QList<tcomplemento_pago>& pagos, int doctoDecimals)
{
    // Both loops bind by reference, so the caller's list itself is rewritten.
    for (tcomplemento_pago& pago : pagos) {
        pago.TipoCambioP = cfditext::rateText(pago.TipoCambioP, cfditext::kTipoCambioDecimals);
        for (tpago_docto_rel& docto : pago.DoctosRelacionados)
            docto.TipoCambioDR = cfditext::rateText(docto.TipoCambioDR, doctoDecimals);
    }
}

QString fechaPago(const QString& stored)
{
    const QDateTime fecha = QDateTime::fromString(stored, Qt::ISODate);
    if (!fecha.isValid())
        throw AppError("Error CONVERSION FECHA " + stored);
    // The stored time of day is dropped: "2024-03-05T18:40:00" becomes "2024-03-05T12:00:00".
    return fecha.date().toString("yyyy-MM-dd") + "T12:00:00";
}

}  // namespace cfdibuild
