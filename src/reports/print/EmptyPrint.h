#pragma once
#include <QString>

// What "Imprimir" says on a query with nothing listed to print; nothing is printed then.
inline const QString kNoDataToPrint = "NO HAY DATOS PARA IMPRIMIR";
