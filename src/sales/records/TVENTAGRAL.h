#pragma once
#include "finance/records/TPAGOS.h"
#include "sales/records/ExitFolio.h"
#include "sales/records/TVENTAEXTRADATABEAN.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class TEXTRADATABEAN;

// Header record of a sale-like document: what a sale screen is about to store, or what was
// loaded of a stored one.
class TVENTAGRAL {
public:
    // One line's part in a discount taken off the finished total: its total with taxes and its
    // VAT and IEPS rates in percent.
    struct LineTotal {
        double total = 0;
        double porcIva = 0;
        double porcIeps = 0;
    };

    // The exit folio by which the rows of the document's exit folio are kept (the related CFDI the
    // sale screens keep while it is entered, its lines, its complements): -1 for a service
    // document, whose VFOL_SAL is a service-order folio that a sale's exit folio may share; its
    // relations go by its key alone, and no row of that exit folio is its own (exitfolio).
    int relationsExitFolio() const { return exitfolio::of(VFOL_SAL, VTIPO_FAC); }

    int vcia = 0;
    int vtipo_doc = 0;  // document kind: 1 invoice, 2 ticket, 3 credit note, ... 10 payment document
    QString VSERIE;
    int vfolio = 0;
    QString VFACTURA;  // for a ticket: the invoice that absorbed it
    QString vFACTURA_SERIE;
    double vdescuento = 0;  // discount without taxes of the whole document
    double VTOT_IEPS = 0;
    double VTOT_IVA = 0;
    double vSUBTOTAL = 0;   // before discount, without VAT
    double vTotISR = 0;     // retained income tax
    double vTotIvaRet = 0;  // retained VAT
    double vISRBase = 0;
    double vTivaRetBase = 0;
    QString vporcISR;      // retained income tax rate, a fraction as text
    QString vporcTivaRet;  // retained VAT rate as text ("0.106666")
    double VDESC_CON_IMPUESTOS = 0;
    QString VMOT_DESC;
    double vtotal = 0;
    int VCLIENTE = 0;
    int VDIAS_CRED = 0;
    int VFOL_SAL = 0;  // exit folio of the pre-sale
    QString vorigen;   // "N" direct document, "T" invoice made from tickets
    int vIDuser = 0;
    QString VUSUARIO;
    QDateTime VFEHAMOV;
    QString VOBSERV;  // stored cut to 120 characters
    QString VVALE;
    QString VCAM_OR;
    QString VCAM_DEST;
    int VUNI = 0;
    QString VALM_MOV;  // warehouse of the document
    QString VPROVEEDOR;
    QString VPUNTO_VENTA;
    double VCOMISION = 0;
    double VPORC_COM = 0;  // the seller's commission percentage
    QString VREFERENCIA;
    QString VDESC_TIPO_PAGO;
    QString VDESC_LIM_CRED;
    int VTIPO_PAGO = 0;
    QString VFORMA_PAGO;  // CFDI payment method ("PUE", "PPD")
    int VTIPO_VENTA = 0;
    int VID_BANCO = 0;
    int VID_CRED_O_CONTADO = 0;  // 0 cash, 1 credit
    int VTIPO_FAC = 0;           // 0 or 2: lines in FAC_DET; other values: service lines
    bool VBAN_EXE_PEPS = false;
    int VSTATUS = 0;
    QString VCONTACTO;
    QString VORDENCOMPRA;
    bool VDESGLOSAR_IEPS = false;
    double VPAGO_VALES = 0;  // paid with vouchers, apart from VLIST_FORMASPAGO
    int VNUM_PAGOS = 0;
    double VRECIBO = 0;
    double VCAMBIO = 0;
    qint16 VMONEDA = 0;
    // What was collected other than vouchers, one entry per payment type.
    QList<TPAGOS_MONTO> VLIST_FORMASPAGO;
    QString VID_RELACION;
    QString VUSOCFDI;
    bool VUSAR_PU_SI = false;  // the lines carry their own price without taxes (VPU_SD)
    int VNO_DOC = 0;
    int VTIPO_DOC_REL = 0;
    QString VSERIE_REL;
    qint16 VTIPO_ENTREGA = 0;
    QString VIDEXPORTACION;
    QString VVERSION;
    int VID_RUTA = 0;
    const TEXTRADATABEAN* EXTRADATABEAN = nullptr;  // owned by the screen; none: no extra data
    std::optional<TVENTAEXTRADATABEAN> VENTAEXTRADATABEAN;
    double vpago = 0;

    // Takes VDESC_CON_IMPUESTOS off the total, spread over the lines in proportion to their
    // totals: each line's share splits into base, IEPS and VAT at that line's own rates; the
    // discount grows by the bases, IEPS and VAT fall by theirs. Nothing without such a discount.
    // It leaves in VDESC_DOC_TASA the discount as a fraction of those line totals.
    void APLY_DESC(const QList<LineTotal>& lines);
    double VDESC_DOC_TASA = 0;
};
