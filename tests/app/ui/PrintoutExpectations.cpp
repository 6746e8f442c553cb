#include "PrintoutExpectations.h"
#include "support/PdfWords.h"
#include <map>

namespace {

using Table = std::map<QString, PrintoutExpectation>;

// The heading of the cut printouts with one cut.
const QStringList kCutHeading{"CORTE NO.", "FECHA CORTE:", "PUNTO VENTA:"};
const QStringList kCutColumns{"TIPO DOC", "NO. CHEQUE", "FECHA COBRO"};

Table forms()
{
    Table t;
    // Cash cut.
    t["TFCOR_CAJA_CONTA"] = {{"CAJA:", "N CORTE:", "TOTAL DE VENTAS", "TOTAL CONTADO Y PAGOS"},
                             "CORTE CAJA CONTABLE",
                             {"VENTAS TASA", "TOTAL CONTADO Y PAGOS"}};
    t["TFQRCC_GLOBAL"] = {
        {"CORTES NO.", "FECHA CORTE:", "PUNTO VENTA:", "CONSULTA DEL", "AL", "VENTAS DE CONTADO:", "VENTAS A CREDITO:"},
        "CORTE DE CAJA",
        {"VENTAS CONTADO", "TIPO PAGO"}};
    t["TFQRCC_DETAIL"] = {kCutHeading, "CORTE DE CAJA", kCutColumns, true};
    t["TFQRCC_DETAIL_DETAIL"] = {kCutHeading, "CORTE DE CAJA DETALLE", {"FECHA FOLIO IMPORTE"}, true};
    t["TQRCORTEZ"] = {kCutHeading, "REPORTE Z", {"PRODUCTO CANTIDAD P.U.", "TOTAL DE"}, true};
    // "VENTAS DE CONTADO:" and "VENTAS A CREDITO:" are captions without value on this one.
    t["TQRCOR_CAJA"] = {kCutHeading + QStringList{"CONSULTA DEL", "AL"}, "CORTE DE CAJA", kCutColumns, true};
    // Receivables and payables.
    t["TQRTICKET_DET_PAGO_FAC"] = {{"CONSULTA DE FACTURA", "CLIENTE", "TOTAL CARGO", "TOTAL ABONO", "SALDO"},
                                   "CONSULTA DE FACTURA",
                                   {"FACTURA FECHA", "TOTAL CARGO"},
                                   true};
    t["TFQRTICKET_DET_PAGO_COMPRA"] = {
        {"TOTAL CARGO", "TOTAL ABONO", "SALDO"}, "CONSULTA DE FACTURA", {"FACTURA FECHA", "TOTAL CARGO"}, true};
    t["CUENTAS X COBRAR DETALLE"] = {
        {"TOTAL SALDO", "A PAGAR: $", "TOTAL CARGO", "TOTAL ABONO"}, "CONSULTA DE CUENTAS", {"FECHA FACTURA"}};
    t["CUENTAS X COBRAR GENERAL"] = {{"TOTAL SALDO"}, "CONSULTA DE CUENTAS", {"FECHA DOCUMENTO FOLIO"}};
    // "CLIENTE" and "SALDO" are words of its title too.
    t["SALDO CLIENTE"] = {{"TOTAL CARGO", "TOTAL ABONO"}, "CONSULTA SALDO CLIENTE", {"FACTURA FECHA"}};
    t["CUENTAS X PAGAR"] = {
        {"TOTAL SALDO", "TOTAL SALDO MX", "TOTAL SALDO DL"}, "CONSULTA DE CUENTAS", {"FECHA FACTURA IMPORTE"}};
    t["CUENTAS X PAGAR MOVIMIENTOS"] = {{"TOTAL SALDO"}, "CONSULTA DE CUENTAS", {"FECHA FACTURA FECHA VCTO"}};
    t["UTILIDAD"] = {{"UTILIDAD DEL", "AL", "MES:"}, "UTILIDAD DEL", {"PRODUCTO CANTIDAD", "MES:"}};
    t["SALIDA DEL ALMACEN"] = {{"SALIDA DEL ALMACEN", "FOLIO:", "FECHA:", "TOTAL PRODUCTO:"}, "SALIDA DEL ALMACEN", {}};
    t["TFQRALL_FAC"] = {{"TOTAL SALDO"}, "CONSULTA DE FACTURAS", {"CVE CLIENTE"}};
    t["TQRDET_COM"] = {{"FOLIO INTERNO:", "DESCUENTO"}, "COMPRA A PROVEEDOR", {"CVE CANTIDAD PRODUCTO"}};
    // Sales.
    t["TFMASVENDIDO"] = {{"DEL", "AL"}, "LO MAS VENDIDO", {"MATERIA UNIDAD"}};
    t["TFQRVENTAXPROD"] = {{"CONSULTA DEL", "AL"}, "VENTA POR PRODUCTOS", {"FOLIO PRODUCTO"}};
    t["TFQRSAL_ALM_PRECIOS"] = {
        {"CLIENTE:", "FOLIO:", "FECHA:", "TELEFONOS:", "TOTAL $"}, "SALIDA DE ALMACEN", {"P. UNITARIO", "CLIENTE:"}};
    t["TFQRFOL_SAL"] = {{"TOTAL: $"}, {}, {}};
    t["TfQRSAL_ALMXCLAS"] = {{"VENTA:", "TRX", "CLIENTE:"}, "SALIDA DEL ALMACEN:", {"PRODUCTO CANTIDAD", "VENTA:"}};
    t["TFQRDEVOLUCION"] = {{"SISTEMA:", "FOLIO TICKET:", "USUARIO:", "FOLIO DEVOLUCION:", "TOTAL DEVOLUCION:"},
                           "DEVOLUCION",
                           {"CANTIDAD", "SISTEMA:"}};
    t["TQRCOT3"] = {{"COTIZACION", "RAZON SOCIAL:", "RFC:", "FECHA:", "CLIENTE:", "SUBTOTAL $", "IVA $", "TOTAL $"},
                    "COTIZACION",
                    {"PRODUCTO CANTIDAD", "CLIENTE:"}};
    t["TQRFAC_YUX2"] = {{"RFC:", "FOLIO", "FECHA", "CLIENTE", "DIRECCION", "RFC", "TELEFONO", "METODO PAGO", "AGENTE",
                         "CONDICIONES PAGO", "SUBTOTAL", "TOTAL $"},
                        {},
                        {}};
    t["TQRFac"] = {};
    // Roll tickets: the general one (three paper widths) and the layouts of their own.
    const QStringList roll{"RFC:", "TICKET NO.", "USUARIO:", "CLIENTE:", "TOTAL $", "RECIBO:", "CAMBIO:"};
    t["TFQR_TICKET_SUPER"] = {roll + QStringList{"FECHA EXPEDICION:", "ATENDIO:"}, {}, {}};
    t["TFQR_TICKET_SUPER5"] = t["TFQR_TICKET_SUPER"];
    t["TFQR_TICKET_SUPER6"] = {roll + QStringList{"FECHA EXP:"}, {}, {}};
    t["TQRTICKET_VTA_QUIRVAL"] = {{"RFC:", "CAJA:", "FECHA:", "TICKET NO.", "CLIENTE:", "USER:", "TOTAL $"}, {}, {}};
    t["TFQRSUPER1"] = t["TQRTICKET_VTA_QUIRVAL"];
    t["TQRTICKET_VTA"] = {{"RFC:", "CAJA:", "USUARIO:", "FECHA:", "TICKET NO.", "CLIENTE:", "TOTAL $"}, {}, {}};
    t["TQRTICKET_VBLUNTAVIR2"] = t["TQRTICKET_VTA"];
    t["TQRTICKET_VTASARBI"] = {t["TQRTICKET_VTA"].labels + QStringList{"ATENDIO:"}, {}, {}};
    t["TQRTICKET_VTA_QZOV2"] = {
        {"REMISION NO:", "FECHA:", "RFC:", "CLIENTE:", "ATENDIO:", "TOTAL $"}, {}, {"CANTIDAD UM DESCRIPCION"}};
    // Stock.
    t["TFMAXIMOS"] = {{}, "MAXIMOS", {"MATERIA PRODUCTO"}};
    t["TFMINIMOS"] = {{}, "REPORTE DE MINIMOS", {"MATERIA PRODUCTO"}};
    t["TFQRINVEN"] = {{}, "INVENTARIO", {"PRESENTACION"}, true};
    t["TFQRINVPRODXALM"] = {{"TOTAL PRODUCTO:", "TOTAL KGS:"}, "INVENTARIO", {"ALMACEN DESCRIPCION"}, true};
    t["TFQRINVENTICKET"] = {{"IMPRESIÓN:", "ALMACEN:", "USUARIO:"}, {}, {}};
    t["TFQRNOINVEN"] = {{"FECHA:", "ALMACEN:", "USUARIO:"}, "INVENTARIO", {}};
    t["TFQRTICKET_PEDSUG"] = {{"IMPRESIÓN:", "USUARIO:", "FECHA:", "DIAS:", "FOLIO:"}, "PEDIDO SEGURIDO", {}};
    t["TFQRMOV_ALM3"] = {{"CONSULTA MOVIMIENTOS DEL ALMACEN DEL", "INV. INICIAL:", "EXISTENCIAS:"},
                         "CONSULTA MOVIMIENTOS ALMACEN",
                         {"TIPO MOV", "INV. INICIAL:"}};
    t["TFQRMOV_DIRECTOS"] = {
        {"FECHA IMPRESION:", "TRANSACCION:", "SISTEMA:", "TOTAL ENTRADAS", "TOTAL SALIDAS", "SALDO"},
        "REPORTE DE MOVIMIENTOS DIRECTOS",
        {"CLAVE ALM", "TOTAL ENTRADAS"}};
    t["TFQRENT_MAT"] = {{"CONSULTA DEL", "AL"}, "ENTRADA DE MATERIALES X COMPRA", {"FECHA CANTIDAD"}};
    t["TFQRPRODXPROV"] = {{"DEL", "AL"}, "REPORTE DE COMPRAS", {"PRODUCTO FECHA"}};
    t["TFQRTRASPASO2"] = {{"TRASPASO NO:", "FECHA IMPRESION:", "SISTEMA:", "USUARIO:", "ALMACEN ORIGEN:",
                           "ALMACEN DESTINO:", "FECHA TRASPASO:", "TOTAL $"},
                          "TRASPASO NO:",
                          {"ID PROD", "FECHA TRASPASO:"},
                          true};
    t["TFqrtraspasoTICKET"] = {
        {"FECHA IMPRESION:", "TRASPASO NO:", "SISTEMA:", "ORIGEN:", "DESTINO:", "FECHA TRASPASO:", "TOTAL: $"},
        "TRASPASO NO:",
        {"ID PROD", "ORIGEN:"}};
    t["TFQRTraspasosVerifi"] = {{"FECHA IMPRESION:"}, "TRASPASO ENTRE PROCESOS", {}};
    // Logistics.
    // "TOTAL CAJAS:" prints its total as "###,###": blank for no boxes.
    const QStringList packing{"FOLIO :", "FECHA :", "SISTEMA:", "USUARIO:", "TOTAL PESO:"};
    t["TFQRROMANEODET"] = {packing, "ROMANEO DE PRODUCTOS", {"PRODUCTO CAJAS PESO", "FOLIO :"}};
    t["TFQRROMDETBIG"] = t["TFQRROMANEODET"];
    t["TFQRRUTA"] = {{"RUTA:", "FECHA IMPRESION:", "IMPORTE X COBRAR", "NUMERO DE ENTREGAS"}, {}, {}};
    // Journals.
    t["TQRFGASTOSGROUP"] = {{"TOTAL GASTOS"}, "GASTOS", {"ID CUENTA"}};
    t["TFQRGASTOS_DET"] = t["TQRFGASTOSGROUP"];
    t["TFQRGASTOANUAL"] = {{}, "GASTOS", {"NOMBRE CUENTA"}};
    // Labels and the user's card carry no caption.
    t["TFQRETI"] = {};
    t["TFQRUSERQR"] = {};
    return t;
}

// Printouts named after what a screen or a layout key prints, and the form each one is.
const std::map<QString, QString> kAliases{
    {"GENERACION CORTE CAJA", "TQRCOR_CAJA"},
    {"GENERACION IMPUESTOS", "TFCOR_CAJA_CONTA"},
    {"REIMPRESION CORTE CAJA GENERAL", "TFQRCC_GLOBAL"},
    {"REIMPRESION CORTE CAJA", "TFQRCC_DETAIL"},
    {"REIMPRESION IMPUESTOS", "TFCOR_CAJA_CONTA"},
    {"REIMPRESION DETALLE", "TFQRCC_DETAIL_DETAIL"},
    {"REIMPRESION REPORTE Z", "TQRCORTEZ"},
    {"TICKET DE PAGO", "TQRTICKET_DET_PAGO_FAC"},
    {"CUENTAS X COBRAR TICKET DETALLE FACTURA", "TQRTICKET_DET_PAGO_FAC"},
    {"TICKET CONTADO", "TFQR_TICKET_SUPER"},
    {"TICKET CREDITO", "TFQR_TICKET_SUPER"},
    {"CARDEX", "TFQRMOV_ALM3"},
    {"CONSULTA DE VENTAS", "TQRFAC_YUX2"},
    {"COTIZACION", "TQRCOT3"},
    {"COMPRA", "TQRDET_COM"},
    // The layout keys: the invoice and the ticket of each.
    {"QUIRVAL TICKET", "TQRTICKET_VTA_QUIRVAL"},
    {"DESMOR TICKET", "TQRTICKET_VTA_QUIRVAL"},
    {"FENTILOSA FACTURA", "TQRFac"},
    {"FENTILOSA TICKET", "TQRTICKET_VTA_QUIRVAL"},
    {"QZOV TICKET", "TQRTICKET_VTA_QUIRVAL"},
    {"QZOV_2 TICKET", "TQRTICKET_VTA_QZOV2"},
    {"PIRN TICKET", "TQRTICKET_VTA_QUIRVAL"},
    {"CELUM TICKET", "TQRTICKET_VTA_QUIRVAL"},
    {"MUND TICKET", "TQRTICKET_VTA_QUIRVAL"},
    {"TREVO TICKET", "TQRTICKET_VTA"},
    {"SARBI TICKET", "TQRTICKET_VTASARBI"},
    {"NAVERTOLIS TICKET", "TQRTICKET_VTA_QUIRVAL"},
    {"QUIRVAL3 TICKET", "TFQRSUPER1"},
    {"BLUNTAVIR TICKET", "TQRTICKET_VBLUNTAVIR2"},
    {"QUIRVAL4 TICKET", "TFQR_TICKET_SUPER"},
    {"QUIRVAL5 TICKET", "TFQR_TICKET_SUPER5"},
    {"QUIRVAL6 TICKET", "TFQR_TICKET_SUPER6"},
};

// Every other layout key prints its invoice on the plain invoice form.
const QStringList kPlainInvoiceKeys{"QUIRVAL",   "QZOV",     "QZOV_2",   "GOLVER",  "PIRN",       "CELUM",
                                    "VANDRIL",   "MUND",     "TREVO",    "SARBI",   "NAVERTOLIS", "QUIRVAL3",
                                    "BLUNTAVIR", "QUIRVAL4", "QUIRVAL5", "QUIRVAL6"};

const Table& table()
{
    static const Table t = [] {
        Table all = forms();
        // "TODOS LOS CORTES" prints a list of cuts: no one cut's date or till.
        all["REIMPRESION TODOS LOS CORTES"] = all["TFQRCC_GLOBAL"];
        all["REIMPRESION TODOS LOS CORTES"].labels.removeAll("FECHA CORTE:");
        all["REIMPRESION TODOS LOS CORTES"].labels.removeAll("PUNTO VENTA:");
        for (const auto& [name, form] : kAliases)
            all[name] = all.at(form);
        for (const QString& key : kPlainInvoiceKeys)
            all[key + " FACTURA"] = all.at("TQRFAC_YUX2");
        return all;
    }();
    return t;
}

}  // namespace

const PrintoutExpectation* printoutExpectation(const QString& name)
{
    for (const QString& key : {name, name.section(' ', 1)}) {
        const auto found = table().find(key);
        if (found != table().end())
            return &found->second;
    }
    return nullptr;
}

QStringList checkPrintout(const QString& name, const QString& pdfPath)
{
    const QList<PdfWord> words = pdfWords(pdfPath);
    QStringList faults = readingFaults(words, pdfPath);
    if (const PrintoutExpectation* e = printoutExpectation(name)) {
        faults << emptyHeadingFields(words, e->labels);
        if (!e->title.isEmpty()) {
            faults << printedAboveTitle(words, e->title, e->belowTitle);
            if (e->titleOnce && !e->belowTitle.isEmpty())
                faults << laterPagesHeaded(words, e->title, e->belowTitle.first());
        }
    }
    for (QString& fault : faults)
        fault.prepend(name + ": ");
    return faults;
}
