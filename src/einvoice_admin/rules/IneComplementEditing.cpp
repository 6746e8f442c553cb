#include "einvoice_admin/rules/IneComplementEditing.h"
#include "platform/base/AppError.h"
#include "platform/base/FileOut.h"

namespace IneComplementEditing {

TMapString load(const TCOMPLEMENTOS& complements, int folSal)
{
    const std::shared_ptr<TCOMP_INE> ine = complements.value(kCOMP_INE);
    if (!ine || !ine->XML_INE_DOC || ine->FOLIO_SAL != folSal)
        return {};
    TMapString values;
    values.insert("TipoProceso", ine->XML_INE.Get_TipoProceso());
    values.insert("TipoComite", ine->XML_INE.Get_TipoComite());
    if (const auto id = ine->XML_INE.Get_IdContabilidad())
        values.insert("IdContabilidadINE", QString::number(*id));
    if (ine->XML_INE.Count() > 0) {
        const ine11::TXMLINE_Entidad entidad = ine->XML_INE.Get_Entidad(0);
        values.insert("CveEnditad", entidad.Get_ClaveEntidad());
        values.insert("Ambito", entidad.Get_Ambito().toUpper());  // the editor's caption
        if (entidad.Count() > 0)
            if (const auto id = entidad.Get_Contabilidad(0).Get_IdContabilidad())
                values.insert("IdContabilidad", QString::number(*id));
    }
    return values;
}

void save(TCOMPLEMENTOS& complements, int folSal, const TMapString& values)
{
    auto ine = std::make_shared<TCOMP_INE>();
    ine->INI_XML_INE(folSal);
    ine->SET_VALUES(values);
    fileout::write("COM_INI.XML", ine->XML_INE_DOC->XML());
    complements.insert(kCOMP_INE, ine);
}

}  // namespace IneComplementEditing
