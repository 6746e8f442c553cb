#pragma once
#include <QString>

class TCON_DB;

// Starting and closing a service place, each committed at once.
namespace ServicePlaces {

inline const QString kStarted = "SERVICIO INICIADO ...";
inline const QString kNotStarted = "EL SERVICIO NO SE HA INICIADO ...";
inline const QString kCloseQuestion = "¿ESTAS SEGURO DE CERRAR ESTE SERVICIO?";

// Records the sale's exit folio on a free place; false when the place is not free, or when
// another workstation is starting it at the same moment (it waits a second for that one).
bool start(int place, int folSal, TCON_DB& conn);
void close(int place, TCON_DB& conn);

}  // namespace ServicePlaces
