#include "cfdi/rules/TUTILERIAS_CFDI_3_2.h"
#include "cfdi/data/TCFDI_DAO.h"
#include "cfdi/rules/TUTILERIAS_CFDI.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "platform/base/AppError.h"
#include "platform/db/EngineErrors.h"
#include "platform/xml/TXMLDocument.h"
#include "sales/records/TVENTA_.h"

namespace cfdi32 {

namespace {

const QString kNoStamp = "Error no se encontro el timbrado en el xml";

// The stamp among the complements: other complements may come first.
TXMLNode findStamp(const TXMLNode& complemento)
{
    if (!complemento)
        return {};
    const QList<TXMLNode> children = complemento.ChildNodes();
    for (const TXMLNode& child : children)
        if (child.LocalName() == "TimbreFiscalDigital")
            return child;
    for (const TXMLNode& child : children)
        if (child.HasAttribute("UUID"))
            return child;
    return {};
}

// At least ten integer digits and exactly six decimals: 1234.5 gives 0000001234.500000.
QString paddedTotal(double total)
{
    const QString digits = QString::number(std::abs(total), 'f', 6);
    return (total < 0 ? "-" : "") + digits.rightJustified(17, '0');
}

}  // namespace

void TTIMBRES::LOAD_TIMBRE_FROM_XMLDOC(TXMLDocument& XMLDOC)
{
    const TXMLNode stamp = findStamp(cfdv32::GetComprobante32(XMLDOC).Find_Complemento());
    if (!stamp)
        throw AppError(kNoStamp);
    UUID = stamp.Attribute("UUID");
    FECHA_TIMBRE = stamp.Attribute("FechaTimbrado");
    selloCFD = stamp.Attribute("selloCFD");
    selloSAT = stamp.Attribute("selloSAT");
    noCertificadoSAT = stamp.Attribute("noCertificadoSAT");
    VERSION = stamp.Attribute("version");
}

QString TTIMBRES::GET_CAD_OR_SAT() const
{
    try {
        return "||" + VERSION + "|" + UUID + "|" + FECHA_TIMBRE + "|" + selloCFD + "|" + noCertificadoSAT + "||";
    } catch (const std::exception& e) {
        throw db::retold(e, "Error AL GENERAR CADENA ORIGINAL SAT: ");
    }
}

void TUTILERIAS_CFDI::LOAD_PARTES_FROM_XML_(TPARTES& PARTES_, const cfdv32::TXMLComprobante& comprobante,
                                            QStringList& SL)
{
    try {
        const cfdv32::TXMLComprobante_Conceptos conceptos = comprobante.Find_Conceptos();
        const int count = conceptos.Count();
        for (int i = 0; i < count; ++i) {
            const cfdv32::TXMLComprobante_Conceptos_Concepto concepto = conceptos.Get_Concepto(i);
            TPARTE parte;
            parte.SetCantidad(GET_VALOR(concepto, "cantidad", &SL));
            parte.SetUnidad(GET_VALOR(concepto, "unidad", &SL));
            parte.SetDescripcion(GET_VALOR(concepto, "descripcion", &SL));
            parte.SetValorUnitario(GET_VALOR(concepto, "valorUnitario", &SL));
            parte.SetImporte(GET_VALOR(concepto, "importe", &SL));
            parte.SetNoIdentificacion(GET_VALOR(concepto, "noIdentificacion", &SL));
            PARTES_.ADD_PARTE(parte);
        }
    } catch (const std::exception& e) {
        throw db::retold(e, "Error LLENADO PARTES  ");
    }
}

TPARTES TUTILERIAS_CFDI::LOAD_PARTES_FROM_XML(const cfdv32::TXMLComprobante& comprobante, QStringList& SL)
{
    TPARTES partes;
    try {
        SL << "ANTES DE EL TRY";
        const cfdv32::TXMLComprobante_Conceptos conceptos = comprobante.Find_Conceptos();
        const int count = conceptos.Count();
        SL << "NUM. PARTES 2: " + QString::number(count);
        for (int i = 0; i < count; ++i) {
            SL << "ENTRA A FOR";
            const cfdv32::TXMLComprobante_Conceptos_Concepto concepto = conceptos.Get_Concepto(i);
            SL << "ENTRA A WITH";
            SL << "INDICE:" + QString::number(i);
            TPARTE parte;
            parte.SetCantidad(GET_VALOR(concepto, "cantidad", &SL));
            SL << "PARTE: " + parte.GetCantidad();
            parte.SetUnidad(GET_VALOR(concepto, "unidad", &SL));
            SL << "UNIDAD: " + parte.GetUnidad();
            parte.SetDescripcion(GET_VALOR(concepto, "descripcion", &SL));
            parte.SetValorUnitario(GET_VALOR(concepto, "valorUnitario", &SL));
            parte.SetImporte(GET_VALOR(concepto, "importe", &SL));
            SL << "ANTES DE ADD PARTES ";
            partes.ADD_PARTE(parte);
            SL << "TERMINA ADD PARTES ";
        }
        SL << "ANTES DE SALIR ";
    } catch (const std::exception& e) {
        throw db::retold(e, "Error  ");
    }
    return partes;
}

TPARTES TUTILERIAS_CFDI::LOAD_PARTES_FROM_VENTAS(const TVENTA_& VENTA)
{
    TPARTES partes;
    for (const TVENTADETAILBEAN& line : VENTA.LIST_V) {
        TPARTE parte;
        parte.SetCantidad(TCONVERS_::FLOATTOSTR_(line.vcantidad));
        parte.SetUnidad(line.VDESC_UNIDAD);
        parte.SetNoIdentificacion(line.vproducto);
        parte.SetDescripcion(line.VDESC_PROD + "   " + line.VDETALLE_PROD);
        parte.SetValorUnitario(TCONVERS_::FLOATTOSTR_(line.VSUBTOTAL_ITEM));
        parte.SetImporte(TCONVERS_::FLOATTOSTR_(line.VSUBTOTAL_ITEM * line.vcantidad));
        parte.PORC_IVA = TCONVERS_::FLOATTOSTR_(line.VPORC_IVA);
        parte.PORC_IEPS = TCONVERS_::FLOATTOSTR_(line.VPORC_IEPS);
        parte.TOT_IVA = TCONVERS_::FLOATTOSTR_(line.VIVA * line.vcantidad);
        parte.TOT_IEPS = TCONVERS_::FLOATTOSTR_(line.VPRECIOIEPS * line.vcantidad);
        partes.ADD_PARTE(parte);
    }
    return partes;
}

QString TUTILERIAS_CFDI::GET_VALOR(const TXMLNode& N_ITEM, const QString& VVAL, const QStringList*)
{
    return N_ITEM.Attribute(VVAL);
}

QString TUTILERIAS_CFDI::GET_DIRECCION(const TXMLNode& DIR)
{
    if (!DIR || !DIR.HasAttribute("calle"))
        return {};
    static const std::pair<const char*, const char*> kParts[] = {
        {" NUM. ", "noExterior"},     {" NUM. INT. ", "noInterior"},   {" COL. ", "colonia"},
        {" MUN.:  ", "municipio"},    {" LOCALIDAD: ", "localidad"},   {" C.P. ", "codigoPostal"},
        {" ", "estado"},              {" ", "pais"},
    };
    QString address = DIR.Attribute("calle");
    for (const auto& [separator, attribute] : kParts)
        if (DIR.HasAttribute(attribute))
            address += separator + DIR.Attribute(attribute);
    return address;
}

QString TUTILERIAS_CFDI::GET_REGIMEN(const cfdv32::TXMLComprobante_Emisor_RegimenFiscalList& REGIMEN)
{
    if (!REGIMEN)
        throw AppError(kNoStamp);
    return REGIMEN.Count() > 0 ? REGIMEN.Get_Item(0).Get_Regimen() : QString();
}

QString TUTILERIAS_CFDI::GET_CBB(const QString& RFC_E, const QString& RFC_R, const QString& VTOT,
                                 const QString& VUUID, const QString&)
{
    return "?re=" + RFC_E + "&rr=" + RFC_R + "&tt=" + paddedTotal(sysfmt::toFloatOrRaise(VTOT)) + "&id=" + VUUID;
}

QString TUTILERIAS_CFDI::LOAD_CAD_FOR_CBB(int VTD, const QString& VSERIE, const QString& VNOT_REM, TCON_DB& VCONN)
{
    const auto stored = TCFDI_DAO::GET_FAC_CFDI(VTD, VSERIE, VNOT_REM, TCFDI_DAO::BY_NOTE, VCONN);
    if (!stored)
        throw AppError(::TUTILERIAS_CFDI::missingStampedCfdi(VSERIE, VNOT_REM));
    TXMLDocument doc;
    doc.LoadFromXML(stored->XML.toUtf8());
    const cfdv32::TXMLComprobante comprobante = cfdv32::GetComprobante32(doc);
    return GET_CBB(comprobante.Find_Emisor().Get_rfc(), comprobante.Find_Receptor().Get_rfc(),
                   comprobante.Get_total(), stored->UUID.trimmed());
}

QString TUTILERIAS_CFDI::corregir_codificacion_apos(const QString& CAD)
{
    return QString(CAD).replace("&amp;apos;", "&apos;");
}

QString TUTILERIAS_CFDI::ESCAPAR_CARACTERES(const QString& CAD) { return QString(CAD).replace("'", "&apos;"); }

}  // namespace cfdi32
