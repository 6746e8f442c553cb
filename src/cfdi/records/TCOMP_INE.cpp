/*
 * Builds the INE complement as XML from the text values of its editor. INI_XML_INE has to run
 * first, because it creates the document and binds XML_INE to the element that SET_VALUES writes
 * into. A further SET_VALUES call overwrites the attributes of the INE element but adds another
 * Entidad.
 */
#include "cfdi/records/TCOMP_INE.h"
#include "core/base/SystemFormat.h"

namespace {

// The editor's "LOCAL" and "FEDERAL", in any case, as the INE 1.1 schema spells them.
QString ambitoOf(const QString& caption)
{
    if (caption.compare("LOCAL", Qt::CaseInsensitive) == 0)
        return "Local";
    if (caption.compare("FEDERAL", Qt::CaseInsensitive) == 0)
        return "Federal";
    // Other captions pass unchanged and are not rejected here.
    return caption;
}

}  // namespace

void TCOMP_INE::INI_XML_INE(int folioSalida)
{
    // The assignment destroys an earlier document, so XML_INE is bound again straight after it.
    XML_INE_DOC = std::make_unique<TXMLDocument>();
    XML_INE = ine11::GetINE11(*XML_INE_DOC);
    TIPO_DOC = 1;
    FOLIO_SAL = folioSalida;
}

void TCOMP_INE::SET_VALUES(const TMapString& values)
{
    const auto value = [&](const char* key) { return values.value(key).trimmed(); };
    if (!value("TipoProceso").isEmpty())
        XML_INE.Set_TipoProceso(value("TipoProceso"));
    if (!value("Version").isEmpty())
        XML_INE.Set_Version(value("Version"));
    if (!value("TipoComite").isEmpty())
        XML_INE.Set_TipoComite(value("TipoComite"));
    if (!value("IdContabilidadINE").isEmpty())
        XML_INE.Set_IdContabilidad(sysfmt::toIntOrRaise(value("IdContabilidadINE")));

    if (!value("CveEnditad").isEmpty() || !value("Ambito").isEmpty()) {
        ine11::TXMLINE_Entidad entidad = XML_INE.Add();
        if (!value("CveEnditad").isEmpty())
            entidad.Set_ClaveEntidad(value("CveEnditad"));
        if (!value("Ambito").isEmpty())
            entidad.Set_Ambito(ambitoOf(value("Ambito")));
    }
    if (!value("IdContabilidad").isEmpty()) {
        // Converted before an element is added, so a bad number leaves no empty Entidad or
        // Contabilidad behind.
        const int id = sysfmt::toIntOrRaise(value("IdContabilidad"));
        ine11::TXMLINE_Entidad first = XML_INE.Count() > 0 ? XML_INE.Get_Entidad(0) : XML_INE.Add();
        first.Add().Set_IdContabilidad(id);
    }
}
