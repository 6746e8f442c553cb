#pragma once
#include "cfdi/records/RecordList.h"
#include <QString>

// One printable line of an older-format CFDI or of a sale, all values as text. The CFDI fills
// the six line values from its concept; a sale fills the taxes too.
class TPARTE {
public:
    QString GetCantidad() const { return FCantidad; }
    void SetCantidad(const QString& value) { FCantidad = value; }
    QString GetUnidad() const { return FUnidad; }
    void SetUnidad(const QString& value) { FUnidad = value; }
    QString GetNoIdentificacion() const { return FNoIdentificacion; }
    void SetNoIdentificacion(const QString& value) { FNoIdentificacion = value; }
    QString GetDescripcion() const { return FDescripcion; }
    void SetDescripcion(const QString& value) { FDescripcion = value; }
    QString GetValorUnitario() const { return FValorUnitario; }
    void SetValorUnitario(const QString& value) { FValorUnitario = value; }
    QString GetImporte() const { return FImporte; }
    void SetImporte(const QString& value) { FImporte = value; }

    QString PORC_IEPS;
    QString PORC_IVA;
    QString TOT_IEPS;
    QString TOT_IVA;

private:
    QString FCantidad;
    QString FUnidad;
    QString FNoIdentificacion;
    QString FDescripcion;
    QString FValorUnitario;
    QString FImporte;
};

// The lines of one printout in the order they were added.
class TPARTES {
public:
    QList<TPARTE> LIST_PARTE;

    void ADD_PARTE(const TPARTE& parte) { LIST_PARTE.append(parte); }
    const TPARTE& GET_PARTE(int index) const { return listItem(LIST_PARTE, index); }
};
