#pragma once
#include "cfdi/records/RecordList.h"
#include <QString>

// The document-level taxes of a CFDI 3.3 or 4.0 as text. newBase / NewBase and newImporte hold
// the base and the amount in proportion to one payment of a payment complement; Base and
// Importe the document's own values.

// One transferred tax.
class TTRASLADO {
public:
    QString Get_Impuesto() const { return FImpuesto; }
    void Set_Impuesto(const QString& value) { FImpuesto = value; }
    QString Get_Importe() const { return FImporte; }
    void Set_Importe(const QString& value) { FImporte = value; }
    QString Get_Tasa() const { return FTasa; }
    void Set_Tasa(const QString& value) { FTasa = value; }
    QString Get_TipoFactor() const { return FTipoFactor; }
    void Set_TipoFactor(const QString& value) { FTipoFactor = value; }

    QString Base;
    QString newImporte;
    QString newBase;

private:
    QString FImpuesto;  // SAT tax code
    QString FImporte;
    QString FTasa;  // rate or quota, as in "TasaOCuota"
    QString FTipoFactor;
};

// One withheld tax.
class TRETENCION {
public:
    QString Get_Impuesto() const { return FImpuesto; }
    void Set_Impuesto(const QString& value) { FImpuesto = value; }
    QString Get_Importe() const { return FImporte; }
    void Set_Importe(const QString& value) { FImporte = value; }
    QString Get_Tasa() const { return FTasa; }
    void Set_Tasa(const QString& value) { FTasa = value; }
    QString Get_TipoFactor() const { return FTipoFactor; }
    void Set_TipoFactor(const QString& value) { FTipoFactor = value; }
    QString Get_Base() const { return FBase; }
    void Set_Base(const QString& value) { FBase = value; }

    QString newImporte;
    QString NewBase;

private:
    QString FImpuesto;
    QString FImporte;
    QString FTasa;
    QString FTipoFactor;
    QString FBase;
};

class TLIST_TRASLADOS {
public:
    double TOTALPAGOS = 0;  // the amount paid, kept with the payment totals
    QList<TTRASLADO> LIST_TRASLADOS;

    TTRASLADO& GET_TRASLADO(int index) { return listItem(LIST_TRASLADOS, index); }
    void ADD_TRASLADO(const TTRASLADO& item) { LIST_TRASLADOS.append(item); }
};

class TLIST_TRETENCION {
public:
    QList<TRETENCION> LIST_TRETENCION;

    TRETENCION& GET_RETEN(int index) { return listItem(LIST_TRETENCION, index); }
    void ADD_RETEN(const TRETENCION& item) { LIST_TRETENCION.append(item); }
};

class TIMPUESTOS {
public:
    QString Get_TotalImpuestosRetenidos() const { return FTotalImpuestosRetenidos; }
    void Set_TotalImpuestosRetenidos(const QString& value) { FTotalImpuestosRetenidos = value; }
    QString Get_TotalImpuestosTrasladados() const { return FTotalImpuestosTrasladados; }
    void Set_TotalImpuestosTrasladados(const QString& value) { FTotalImpuestosTrasladados = value; }

    TLIST_TRETENCION Retenciones;
    TLIST_TRASLADOS Traslados;

private:
    QString FTotalImpuestosRetenidos;
    QString FTotalImpuestosTrasladados;
};
