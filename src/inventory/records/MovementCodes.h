#pragma once

// Stock movement codes (MOVALM.STATUS, named in DESC_MOV): below 20 the stock grows, above 20
// it shrinks; 20 is not used. A transfer is a pair: SALIDA_TRASPASO at the origin and
// ENTRADA_TRASPASO at the destination.
namespace MovCode {
constexpr int ENTRADA_CAJAS = 1;    // weighed-box folio
constexpr int ENTRADA_DIRECTA = 2;  // direct entry, count surplus
constexpr int ENTRADA_TRASPASO = 3;
constexpr int ENTRADA_CAN_FAC = 5;  // cancelled invoice back to stock
constexpr int ENTRADA_FACTURA = 6;  // purchase invoice
constexpr int CANCELACION_TICKET = 7;
constexpr int ENTRADA_DEVOLUCION = 8;  // customer return, cancelled consignment
constexpr int SALIDA_VENTA = 21;
constexpr int SALIDA_DIRECTA = 22;  // direct exit, count shortage
constexpr int SALIDA_TRASPASO = 23;
constexpr int SALIDA_OT = 24;  // work-order material
constexpr int SALIDA_CONSIGNACION = 28;

constexpr bool isEntry(int code) { return code < 20; }
}  // namespace MovCode
