#pragma once
#include "cfdi/records/TCOMPLEMENTOS.h"
#include "core/base/RowTypes.h"

// The INE complement as its editor reads and writes it in the run's complements map: the values
// of the editor's controls by their keys ("Version", "TipoProceso", "TipoComite",
// "IdContabilidadINE", "CveEnditad", "Ambito", "IdContabilidad").
namespace IneComplementEditing {

// The values the editor shows for the exit folio: those of the INE object in the map when it
// belongs to that exit folio, else none (the editor keeps its initial ones). "Version" is not read.
TMapString load(const TCOMPLEMENTOS& complements, int folSal);

// Builds the complement for the exit folio from the (trimmed) values, writes it to "COM_INI.XML"
// in the working folder and puts it under "COMP_INE", replacing an earlier one. A value that must
// be a whole number and is not raises the conversion error, and the map stays as it was.
void save(TCOMPLEMENTOS& complements, int folSal, const TMapString& values);

}  // namespace IneComplementEditing
