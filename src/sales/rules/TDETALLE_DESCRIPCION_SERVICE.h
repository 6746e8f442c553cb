#pragma once
#include <QString>

// The rule that moves the end of an over-long product name into the line's description.
class TDETALLE_DESCRIPCION_SERVICE {
public:
    // With a size above 80 and a name longer than 80 characters, the name keeps its first 79
    // characters and the description becomes the rest of the name, a blank and the given
    // description; otherwise both come back as given.
    static void SPLIT_DESCRIPCION(int TAM_DESCRIPCION, const QString& DESCRIPCION_PROD,
                                  const QString& DETALLE_DESCRIPCION, QString& NEW_DESCIPCION_PROD,
                                  QString& NEW_DETALLE_DESCRICPCION);
};
