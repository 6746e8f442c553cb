#pragma once
#include <QString>

struct TDATA_GEN;

// The warehouse exit sheets of a document, one per product classification, each on the printer
// configured for that classification (PARAMS_SYSTEM rows of module "IMPRESION_SAL_ALMXCLAS").
class TSAL_ALM_X_CLAS {
public:
    static inline const QString kModule = "IMPRESION_SAL_ALMXCLAS";

    // Prints the sheet of every classification of the document; one that fails does not stop
    // the others: it is written to LOGS_ERRORS and named in the answer. Empty when none failed.
    static QString IMPRIMIR_ALL_SALIDAXCLAS(TDATA_GEN& DATOS);
    // Prints the sheet of DATOS.INDICE_CLAS when its classification has a printer; raises when
    // the printout fails.
    static void IMPRIMIR_SALIDAXCLAS(TDATA_GEN& DATOS);
};
