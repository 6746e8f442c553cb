/*
 * Holds the concepts of a document as nested value records: TConceptos lists the concepts, and
 * each concept owns its transferred and withheld taxes. A filler completes a concept with its
 * taxes, adds it, and sets the document totals itself; a writer or printer then walks the lists by
 * index. Values are stored as the text given, with no check or conversion. The containers copy
 * what is added, while their getters give references into the stored items.
 */
#pragma once
#include "cfdi/records/RecordList.h"
#include <QString>

// The concepts of one CFDI 3.3 or 4.0 as text, between the code that fills them (the builders,
// the read-back of a stamped document) and the code that writes or prints them.

// One tax of a concept, the attributes of its "Traslado" or "Retencion".
class TConceptoImpuesto {
public:
    // The setters take amounts and rates as finished text, so the decimals the filler chose are
    // kept: "0.160000" stays as it is and is not shortened to "0.16".
    QString Get_Base() const { return FBase; }
    void Set_Base(const QString& value) { FBase = value; }
    QString Get_Impuesto() const { return FImpuesto; }
    void Set_Impuesto(const QString& value) { FImpuesto = value; }
    QString Get_TipoFactor() const { return FTipoFactor; }
    void Set_TipoFactor(const QString& value) { FTipoFactor = value; }
    QString Get_TasaOCuota() const { return FTasaOCuota; }
    void Set_TasaOCuota(const QString& value) { FTasaOCuota = value; }
    QString Get_Importe() const { return FImporte; }
    void Set_Importe(const QString& value) { FImporte = value; }

private:
    QString FBase;
    QString FImpuesto;
    QString FTipoFactor;
    QString FTasaOCuota;
    QString FImporte;
};

// Two separate types with the same content, so the compiler refuses a withheld tax where a
// transferred one is expected.
class TConceptos_Concepto_Impuestos_Traslados_Traslado : public TConceptoImpuesto {};
class TConceptos_Concepto_Impuestos_Retenciones_Retencion : public TConceptoImpuesto {};

class TConceptos_Concepto_Impuestos_Traslados {
public:
    QList<TConceptos_Concepto_Impuestos_Traslados_Traslado> Traslados;

    // Gives the stored tax itself, so a change through the reference stays in the list. Do not
    // keep the reference across a later Add, which may move the items.
    TConceptos_Concepto_Impuestos_Traslados_Traslado& Get_Traslado(int index) { return listItem(Traslados, index); }
    void Add(const TConceptos_Concepto_Impuestos_Traslados_Traslado& item) { Traslados.append(item); }
};

class TConceptos_Concepto_Impuestos_Retenciones {
public:
    QList<TConceptos_Concepto_Impuestos_Retenciones_Retencion> Retenciones;

    // Follows the same rule as the transferred taxes: the reference is into the list and may not
    // outlive the next Add.
    TConceptos_Concepto_Impuestos_Retenciones_Retencion& Get_Retencion(int index)
    {
        return listItem(Retenciones, index);
    }
    void Add(const TConceptos_Concepto_Impuestos_Retenciones_Retencion& item) { Retenciones.append(item); }
};

class TConceptos_Concepto_Impuestos {
public:
    TConceptos_Concepto_Impuestos_Traslados& Get_Traslados() { return FTraslados; }
    TConceptos_Concepto_Impuestos_Retenciones& Get_Retenciones() { return FRetenciones; }
    // Counts entries and not their content: a tax with all its texts empty still makes this false.
    bool empty() const { return FTraslados.Traslados.isEmpty() && FRetenciones.Retenciones.isEmpty(); }

private:
    TConceptos_Concepto_Impuestos_Traslados FTraslados;
    TConceptos_Concepto_Impuestos_Retenciones FRetenciones;
};

// One concept. Each IN_CAD_OR_ flag tells whether the value before it joins the builders'
// "|"-joined original chain.
class TConceptos_Concepto {
public:
    QString Get_ClaveProdServ() const { return FClaveProdServ; }
    void Set_ClaveProdServ(const QString& value) { FClaveProdServ = value; }
    QString Get_NoIdentificacion() const { return FNoIdentificacion; }
    void Set_NoIdentificacion(const QString& value) { FNoIdentificacion = value; }
    QString Get_Cantidad() const { return FCantidad; }
    void Set_Cantidad(const QString& value) { FCantidad = value; }
    QString Get_ClaveUnidad() const { return FClaveUnidad; }
    void Set_ClaveUnidad(const QString& value) { FClaveUnidad = value; }
    QString Get_Unidad() const { return FUnidad; }
    void Set_Unidad(const QString& value) { FUnidad = value; }
    QString Get_Descripcion() const { return FDescripcion; }
    void Set_Descripcion(const QString& value) { FDescripcion = value; }
    QString Get_ValorUnitario() const { return FValorUnitario; }
    void Set_ValorUnitario(const QString& value) { FValorUnitario = value; }
    QString Get_Importe() const { return FImporte; }
    void Set_Importe(const QString& value) { FImporte = value; }
    QString Get_Descuento() const { return FDescuento; }
    void Set_Descuento(const QString& value) { FDescuento = value; }
    TConceptos_Concepto_Impuestos& Get_Impuestos() { return FImpuestos; }
    // On the const result only empty() can be called, since both list getters are non-const; code
    // that reads the single taxes needs a non-const concept.
    const TConceptos_Concepto_Impuestos& Get_Impuestos() const { return FImpuestos; }

    // The setters do not touch these flags. A filler that calls Set_Cantidad and wants the
    // quantity in the chain must also set IN_CAD_OR_Cantidad, otherwise it stays out.
    bool IN_CAD_OR_ClaveProdServ = false;
    bool IN_CAD_OR_NoIdentificacion = false;
    bool IN_CAD_OR_Cantidad = false;
    bool IN_CAD_OR_ClaveUnidad = false;
    bool IN_CAD_OR_Unidad = false;
    bool IN_CAD_OR_Descripcion = false;
    bool IN_CAD_OR_ValorUnitario = false;
    bool IN_CAD_OR_Importe = false;
    bool IN_CAD_OR_Descuento = false;
    QString B_IVA;  // the sale line's VAT flag
    // These tax figures are independent of the entries in FImpuestos: nothing in this class
    // derives one from the other, so the filler has to keep them in agreement.
    QString PORC_IEPS;
    QString PORC_IVA;
    QString TOT_IEPS;
    QString TOT_IVA;
    QString IEPSXUNIDAD;
    QString IVAXUNIDAD;
    QString OBJETOIMPUESTO;  // CFDI 4.0 "ObjetoImp"

private:
    QString FClaveProdServ;
    QString FNoIdentificacion;
    QString FCantidad;
    QString FClaveUnidad;
    QString FUnidad;
    QString FDescripcion;
    QString FValorUnitario;
    QString FImporte;
    QString FDescuento;
    TConceptos_Concepto_Impuestos FImpuestos;
};

// The concepts of one document, in the order added, with the document's totals as the filler sets them.
class TConceptos {
public:
    QList<TConceptos_Concepto> Conceptos;
    // Add does not update these totals. After adding concepts of 100 and 50, TOTALSUBTOTAL is
    // still 0 until the filler sets it.
    double TOTALSUBTOTAL = 0;
    double TOTALIMPTRAS = 0;
    double TOTIMPRET = 0;
    double TOTDESCUENTO = 0;
    double TOTAL = 0;

    // Stores a copy, so taxes put into the caller's concept afterwards do not reach the document.
    // Complete the concept first, or change the stored one through Get_Concepto.
    void Add(const TConceptos_Concepto& concepto) { Conceptos.append(concepto); }
    // The reference is valid until the list changes; fetch it again after an Add.
    TConceptos_Concepto& Get_Concepto(int index) { return listItem(Conceptos, index); }
};
