/*
 * Copies a payment and its related documents into tcomplemento_pago through templates, so the
 * reader types of both versions work as long as their getters have the same names.
 * readPagoAndDoctos drives the rest: it fills the payment, then builds one tpago_docto_rel for
 * each document and appends it in source order.
 */
#pragma once
#include "cfdi/records/tcomplemento_pago.h"

// The fields a payment and its paid documents carry alike in Pagos 1.0 and 2.0.
template <class Pago>
void readPagoFields(const Pago& p, tcomplemento_pago& pago)
{
    pago.FechaPago = p.Get_FechaPago();
    pago.FormaDePagoP = p.Get_FormaDePagoP();
    pago.MonedaP = p.Get_MonedaP();
    pago.TipoCambioP = p.Get_TipoCambioP();
    pago.Monto = p.Get_Monto();
    pago.NumOperacion = p.Get_NumOperacion();
    pago.RfcEmisorCtaOrd = p.Get_RfcEmisorCtaOrd();
    pago.NomBancoOrdExt = p.Get_NomBancoOrdExt();
    pago.CtaOrdenante = p.Get_CtaOrdenante();
    pago.RfcEmisorCtaBen = p.Get_RfcEmisorCtaBen();
    pago.CtaBeneficiario = p.Get_CtaBeneficiario();
    pago.TipoCadPago = p.Get_TipoCadPago();
    pago.CertPago = p.Get_CertPago();
    pago.CadPago = p.Get_CadPago();
    pago.SelloPago = p.Get_SelloPago();
}

// Leaves TipoCambioDR and MetodoDePagoDR as they were, so the readVersion callback has to set
// whichever of them its version carries.
template <class Docto>
void readDoctoFields(const Docto& d, tpago_docto_rel& doc)
{
    doc.IdDocumento = d.Get_IdDocumento();
    doc.Serie = d.Get_Serie();
    doc.Folio = d.Get_Folio();
    doc.MonedaDR = d.Get_MonedaDR();
    doc.NumParcialidad = d.Get_NumParcialidad();
    doc.ImpSaldoAnt = d.Get_ImpSaldoAnt();
    doc.ImpPagado = d.Get_ImpPagado();
    doc.ImpSaldoInsoluto = d.Get_ImpSaldoInsoluto();
}

// A payment and its paid documents, each given to readVersion(d, doc) after the fields the two
// versions share.
template <class Pago, class ReadVersion>
tcomplemento_pago readPagoAndDoctos(const Pago& p, ReadVersion readVersion)
{
    tcomplemento_pago pago;
    readPagoFields(p, pago);
    const auto docs = p.Get_DoctoRelacionado();
    for (int i = 0; i < docs.Count(); ++i) {
        const auto d = docs.Get_Item(i);
        tpago_docto_rel doc;
        readDoctoFields(d, doc);
        // Has to come before the append, which stores a copy of doc: anything written to doc later
        // would not reach the payment.
        readVersion(d, doc);
        pago.DoctosRelacionados << doc;
    }
    return pago;
}
