#pragma once
#include <QDateTime>
#include <QString>

// A purchase header to write, with the first movement of its payable.
struct TCUENTABEAN {
    int VCIA = 0;
    int VTIPO_DOC = 0;  // document kind of the first movement (1 invoice)
    QString VFOLIO;     // invoice number as captured
    QString VFAC_ALM;   // receiving warehouse
    QString VCVE_PROV;
    QDateTime VFECHA_CAP;
    QDateTime VFECHA_RECEP;
    QDateTime VFECHA_VCTO;
    QDateTime VFECHA_DOC;
    QString VFACTURA;
    double VIMPORTE_ORIGINAL = 0;  // invoice total
    double VIMPORTE = 0;           // subtotal without taxes
    double VPAGADO = 0;
    double VIEPS = 0;
    double VDESC = 0;
    int VTIPO_PAGO = 0;  // 0 cash, 1 credit
    double VIVA = 0;
    int VMONEDA = 0;
    int VSTATUS = 0;  // 0 captured, 5 cancelled, 10 partially captured
    int VFOLIO_IN = 0;
    QString VSERIE;
    int VTRX_WEB = 0;
    QDateTime VFECHAWEB;
    int VIDUSER = 0;
    double VTIPOCAMBIO = 0;
    int VID_BANCO = 0;
    QDateTime VFECHACOBRO;  // null: the first movement has no collection date
    int VTIPOMOV = 0;
    int VIDSOCIO = 0;
    int VSTATUSFISICO = 0;
};

// A purchase line with its counter-price simulation.
struct TDETALLE_COMPRA {
    int VCIA = 0;
    int VCTRL = 0;
    int VIVA = 0;  // 1 when VAT applies
    QString VPROV;
    QString VFAC;
    QString VPROD;
    QString VNOM;
    QString VCB;
    double VPRECIOSINIVA = 0;
    double VPRECIO_CD_SI = 0;        // after the global discount
    double VPRECIO_COMPRA_NETO = 0;  // with 16 % VAT
    double VIMPORTE_GANANCIA1_1 = 0;
    double VIMPORTE_GANANCIA1_2 = 0;
    double VIMPORTE_GANANCIA2_1 = 0;
    double VIMPORTE_GANANCIA2_2 = 0;
    double VIMPORTE_GANANCIA3_1 = 0;
    double VIMPORTE_GANANCIA3_2 = 0;
};

// A purchase's physical status as exchanged with the central service.
struct TCOMPRABEAN {
    int cia = 0;
    QDateTime fecha;
    QDateTime FECHA_CAP;
    QDateTime FECHA_VEN;
    QDateTime FECHA_FAC;
    QString ALMACEN;
    QString id_prov;
    QString FACTURA;
    double IMPORTE = 0;
    double total = 0;
    double PAGADO = 0;
    int MONEDA = 0;
    int STATUS = 0;
    double IVA = 0;
    double IEPS = 0;
    double DESCUENTO = 0;
    int TIPO_PAGO = 0;
    int FOLIO_ENTRADA = 0;
    QString SERIE;
    int TRX_WEB = 0;
    int STATUS_FISICO = 0;
};
