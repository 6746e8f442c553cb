#include "finance/data/TCOMPRA_DAO.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/TprodDao.h"
#include "finance/data/NullableDates.h"
#include "finance/data/TCTAXPAG.h"
#include "inventory/data/TMOV_DIRECTOS.h"
#include "inventory/records/MovementCodes.h"
#include "platform/base/AppError.h"

namespace {

const QString INSERT_PAGO =
    "INSERT INTO PAGOS_COMPRAS (CIA, TIPO_DOC, FACTURA, TIPO_PAGO, ID_BANCO, FECHA, FECHA_COB, NO_CHEQUE, IMPORTE, "
    "TIPO_MOV, NO_DOC, ID_PROV, CONCEPTO, TIPO_CAMBIO) VALUES (:VCIA, :VTIPO_DOC, :VFOLIO, :VTIPO_PAGO, :VID_BANCO, "
    ":VFECHA, :VFECHA_COB, :VNO_CHEQUE, :VIMPORTE, :VTIPO_MOV, :VNO_DOC, :VID_PROV, :VCON, :VTIPO_CAMBIO)";

// The kind of payment movement of an invoice's charge.
constexpr int kTipoPagoNuevaFactura = 20;

}  // namespace

void TCOMPRA_DAO::INS_COMPRA_FROM_BEAN(const TCUENTABEAN& COMPRABEAN, const QDateTime& FECHAUPDATEWEB, int ID_USER,
                                       TCON_DB& VCONN)
{
    TCTAXPAG::EXEC_INS_DEUDA(COMPRABEAN,
                             {COMPRABEAN.VFACTURA, COMPRABEAN.VIMPORTE, dateOrNull(FECHAUPDATEWEB), ID_USER}, VCONN);
    TCTAXPAG(VCONN).INSERTAR_CARTERA(COMPRABEAN);
    INS_PAGO_PROV_FROM_BEAN(COMPRABEAN, VCONN);
}

void TCOMPRA_DAO::INS_PAGO_PROV_FROM_BEAN(const TCUENTABEAN& COMPRABEAN, TCON_DB& VCONN)
{
    // The invoice's charge as a captured purchase books it, so that the movement lists show it
    // and the payable owes the total with taxes.
    INS_PAGO_PROV(COMPRABEAN.VCIA, 1, COMPRABEAN.VFACTURA, kTipoPagoNuevaFactura, 0, COMPRABEAN.VFECHA_RECEP, QDate(),
                  QString(), COMPRABEAN.VIMPORTE_ORIGINAL, 0, 1, 0, COMPRABEAN.VCVE_PROV, "NUEVA FACTURA", VCONN);
}

void TCOMPRA_DAO::INS_PAGO_PROV(int VCIA, int VTIPO_DOC, const QString& VFOLIO, int VTIPO_PAGO, int VID_BANCO,
                                const QDateTime& VFECHA, const QDate& VFECHA_COB, const QString& VNO_CHEQUE,
                                double VIMPORTE, double VTC, int VTIPO_MOV, int VNO_DOC, const QString& VID_PROV,
                                const QString& VCONCEP, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL(INSERT_PAGO);
    q.bind("VCIA", VCIA)
        .bind("VTIPO_DOC", VTIPO_DOC)
        .bind("VFOLIO", VFOLIO)
        .bind("VTIPO_PAGO", VTIPO_PAGO)
        .bind("VID_BANCO", VID_BANCO)
        .bind("VFECHA", dateTimeOrNull(VFECHA))
        .bind("VFECHA_COB", VFECHA_COB.isValid() ? QVariant(VFECHA_COB) : QVariant())
        .bind("VNO_CHEQUE", VNO_CHEQUE)
        .bind("VIMPORTE", VIMPORTE)
        .bind("VTIPO_MOV", VTIPO_MOV)
        .bind("VNO_DOC", VNO_DOC)
        .bind("VID_PROV", VID_PROV)
        .bind("VCON", VCONCEP)
        .bind("VTIPO_CAMBIO", VTC);
    q.exec();
}

int TCOMPRA_DAO::UPDATE_CARGO_PROV(int VCIA, const QString& VFOLIO, const QString& VID_PROV, double VIMPORTE,
                                   TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("UPDATE PAGOS_COMPRAS SET IMPORTE=:VIMPORTE WHERE CIA=:VCIA AND TIPO_DOC=1 AND FACTURA=:VFOLIO AND "
             "ID_PROV=:VID_PROV AND TIPO_MOV=1");
    q.bind("VIMPORTE", VIMPORTE).bind("VCIA", VCIA).bind("VFOLIO", VFOLIO).bind("VID_PROV", VID_PROV);
    q.exec();
    return q.rowsAffected();
}

int TCOMPRA_DAO::GET_CTRL(const QString& FAC, const QString& PROV, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT MAX(CTRL) AS NUM FROM DET_COMPRA WHERE CIA=:VCIA AND PROV=:VPROV AND FACTURA=:VFAC");
    q.bind("VCIA", 1).bind("VPROV", PROV).bind("VFAC", FAC);
    q.open();
    return q.field(0).asInt() + 1;
}

void TCOMPRA_DAO::INS_PROD_COMPRA(const TMATERIA& PROD, TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("INSERT INTO DET_COMPRA (CIA, CTRL, PROD, CANTIDAD, PROV, FACTURA, SALIDAS, PRECIO, TOTAL, CAJAS, UNIDAD, "
             "CANTIDAD_TOTAL, FACTOR_CONV, NOMBRE, CB, IVA, IEPS, PORC_IEPS, GRADOS, TOTAL_IVA, TOTAL_IEPS) VALUES "
             "(:VCIA, :VCTRL, :VPROD, :VCANTIDAD, :VPROV, :VFACTURA, :VSALIDAS, :VPRECIO, :VTOTAL, :VCAJAS, :VUNIDAD, "
             ":VCANTIDAD_TOTAL, :VFACTOR_CONV, :VNOMBRE, :VCB, :VIVA, :VIEPS, :VPORC_IEPS, :VGRADOS, :VTOTAL_IVA, "
             ":VTOTAL_IEPS)");
    q.bind("VCIA", PROD.CIA)
        .bind("VCTRL", PROD.CTRL)
        .bind("VPROD", PROD.MATERIAL)
        .bind("VCANTIDAD", PROD.CANTIDAD)
        .bind("VPROV", PROD.PROV)
        .bind("VFACTURA", PROD.FACTURA)
        .bind("VSALIDAS", PROD.SALIDAS)
        .bind("VPRECIO", PROD.PRECIO_COMPRA)
        .bind("VTOTAL", PROD.CANTIDAD * PROD.PRECIO_COMPRA)
        .bind("VCAJAS", PROD.CAJAS)
        .bind("VUNIDAD", PROD.CVE_UNIDAD)
        .bind("VCANTIDAD_TOTAL", PROD.CANTIDAD_TOT)
        .bind("VFACTOR_CONV", PROD.FAC_CONV)
        .bind("VNOMBRE", PROD.NOMBRE)
        .bind("VCB", PROD.COD_BAR)
        .bind("VIVA", PROD.IVA)
        .bind("VIEPS", PROD.IEPS)
        .bind("VPORC_IEPS", PROD.POR_IEPS)
        .bind("VGRADOS", PROD.GRADOS)
        .bind("VTOTAL_IVA", PROD.IMPORTE_IVA)
        .bind("VTOTAL_IEPS", PROD.IMPORTE_IEPS);
    q.exec();
}

void TCOMPRA_DAO::INS_PROD_MOVALM(const QString& ALM_OR, const QString& ALM_DET, int vstatus, const QString& vobs,
                                  const QDateTime& VFECHAMOV, const TMATERIA& PROD, TCON_DB& VCONN)
{
    TMOV_DIRECTOS mov;
    mov.VALM_MOV = PROD.CVE_ALM;
    mov.VALMACEN = PROD.CVE_ALM;
    mov.VCIA = static_cast<qint16>(PROD.CIA);
    mov.VMAT = PROD.MATERIAL.trimmed();
    mov.VFECHA = VFECHAMOV;
    mov.VSTATUS = static_cast<qint16>(vstatus);
    mov.VCANTIDAD = PROD.CANTIDAD;
    mov.VFAC_CONV = PROD.FAC_CONV;
    mov.VORDEN = 0;
    mov.VOBSERV = vobs;
    mov.VVALE = PROD.FACTURA;
    mov.VCAM_OR = ALM_OR;
    mov.VCAM_DEST = ALM_DET;
    mov.VUNI = PROD.CAJAS;
    mov.VP_COMPRA = PROD.CANTIDAD * PROD.PRECIO_COMPRA;
    mov.VP_VENTA = 0;
    mov.VPROVEEDOR = PROD.PROV;
    mov.VCVE_UNIDAD = static_cast<qint16>(PROD.CVE_UNIDAD);
    mov.VCTRL = PROD.CTRL;
    mov.VFACTURA = PROD.FACTURA;
    mov.INS_ALMACEN(VCONN.DB_.get(), VCONN.DBT_.get());
}

TLIST_INV_PEPS TCOMPRA_DAO::INS_ITEMS_COMPRA(const QList<TMATERIA>& LISTMATBEAN, const QDateTime& VFECHAMOV,
                                             TCON_DB& VCONN)
{
    const QString obs = "ENTRADA X FACTURA";
    TLIST_INV_PEPS layers;
    for (const TMATERIA& line : LISTMATBEAN) {
        if (!TprodDao::GET_ONLY_PROD_BY_CB_TO_MAP(VCONN, line.COD_BAR))
            throw AppError("Error PRODUCTO NO ENCONTRADO:" + line.FACTURA + ":" + QString::number(line.CTRL) + ":"
                           + line.COD_BAR);
        INS_PROD_COMPRA(line, VCONN);
        INS_PROD_MOVALM("0", "0", MovCode::ENTRADA_FACTURA, obs, VFECHAMOV, line, VCONN);

        TOBJ_INV_PEPS layer;
        layer.FECHA = VFECHAMOV;
        layer.VCIA = line.CIA;
        layer.PK_ALMACEN = line.CVE_ALM;
        layer.PK_ALM_MOV = line.CVE_ALM;
        layer.PK_MATERIAL = line.MATERIAL.trimmed();
        layer.C_TIPO_MOV = MovCode::ENTRADA_FACTURA;
        layer.PK_VALE = line.FACTURA;
        layer.C_CAN = line.CANTIDAD;
        layer.C_VCO = "0";
        layer.C_VCD = "0";
        layer.P_COMPRA = line.CANTIDAD * line.PRECIO_COMPRA;
        layer.UNIDAD = line.CVE_UNIDAD;
        layer.CB = line.COD_BAR;
        layer.FAC_CONV = line.FAC_CONV;
        layer.VCTRL_IN = line.CTRL;
        layer.VPROV_IN = line.PROV;
        layers.append(layer);
    }
    return layers;
}

bool TCOMPRA_DAO::EXISTE_ENTRADA_FACTURA(int VCIA, const QString& VFACTURA, const QString& VPROV, int VCTRL,
                                         TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT FIRST 1 1 FROM MOVALM WHERE CIA=:VCIA AND STATUS=:VSTATUS AND VALE=:VFACTURA AND "
             "PROVEEDOR=:VPROV AND CTRL=:VCTRL");
    q.bind("VCIA", VCIA)
        .bind("VSTATUS", MovCode::ENTRADA_FACTURA)
        .bind("VFACTURA", VFACTURA)
        .bind("VPROV", VPROV)
        .bind("VCTRL", VCTRL);
    q.open();
    return !q.eof();
}

TMATERIA TCOMPRA_DAO::INS_MAPA_TO_BEANPROD(const TMapString& MAPA)
{
    using L = TMANAGER_LIST;
    const auto number = [&](const char* key) { return MAPA.value(key).trimmed().toDouble(); };
    TMATERIA m;
    m.CIA = static_cast<int>(number("CIA"));
    m.CTRL = static_cast<qint16>(number("CTRL"));
    m.MATERIAL = MAPA.value("MATERIAL");
    m.CANTIDAD = number("CANTIDAD");
    m.PROV = MAPA.value("PROV");
    m.FACTURA = MAPA.value("FACTURA");
    m.SALIDAS = number("SALIDAS");
    m.PRECIO1 = number("PRECIO");
    m.TOTAL = number("TOTAL");
    m.CAJAS = static_cast<qint16>(number("CAJAS"));
    m.UNIDAD = MAPA.value("UNIDAD");
    m.CVE_UNIDAD = L::FIND_IN_LIST_TO_INT(MAPA, "UNIDAD");
    m.CANTIDAD_TOT = number("CANTIDAD_TOTAL");
    m.FAC_CONV = number("FACTOR_CONV");
    m.IEPS = MAPA.value("IEPS");
    m.IVA = MAPA.value("IVA");
    m.GRADOS = number("GRADOS");
    m.NOMBRE = MAPA.value("NOMBRE");
    m.COD_BAR = MAPA.value("CB");
    return m;
}

void TCOMPRA_DAO::GET_SIM_PRECIO_MOST(QList<TDETALLE_COMPRA>& L_DET, double VPORC_GAN1_1, double VPORC_GAN1_2,
                                      double VPORC_GAN2_1, double VPORC_GAN2_2, double VPORC_GAN3_1,
                                      double VPORC_GAN3_2, double VTOTAL, double VDESC_GLOBAL)
{
    const double descuento = VTOTAL == 0 ? 0 : 100 * VDESC_GLOBAL / VTOTAL;
    for (TDETALLE_COMPRA& d : L_DET) {
        d.VPRECIO_CD_SI = TprodDao::AGREGA__PORC_DESC(d.VPRECIOSINIVA, descuento);
        // The counter prices always carry 16 % VAT, whatever the line's own VAT.
        d.VPRECIO_COMPRA_NETO = TprodDao::AGREGAR_IMPUESTO(d.VPRECIO_CD_SI, 16);
        d.VIMPORTE_GANANCIA1_1 = TprodDao::AGREGAR_IMPUESTO(d.VPRECIO_COMPRA_NETO, VPORC_GAN1_1);
        d.VIMPORTE_GANANCIA1_2 = TprodDao::AGREGAR_IMPUESTO(d.VIMPORTE_GANANCIA1_1, VPORC_GAN1_2);
        d.VIMPORTE_GANANCIA2_1 = TprodDao::AGREGAR_IMPUESTO(d.VPRECIO_COMPRA_NETO, VPORC_GAN2_1);
        d.VIMPORTE_GANANCIA2_2 = TprodDao::AGREGAR_IMPUESTO(d.VIMPORTE_GANANCIA2_1, VPORC_GAN2_2);
        d.VIMPORTE_GANANCIA3_1 = TprodDao::AGREGAR_IMPUESTO(d.VPRECIO_COMPRA_NETO, VPORC_GAN3_1);
        d.VIMPORTE_GANANCIA3_2 = TprodDao::AGREGAR_IMPUESTO(d.VIMPORTE_GANANCIA3_1, VPORC_GAN3_2);
    }
}

bool TCOMPRA_DAO::validarPorcentajeUtilidadXcompra(db::Query& ibqcompra, double VPORCENTAJEUTILIDADALLOWED,
                                                   TCON_DB& VCONN, QString& productoBad)
{
    bool ok = true;
    for (ibqcompra.first(); ok && !ibqcompra.eof(); ibqcompra.next()) {
        const double factor = ibqcompra.field("FACTOR_CONV").asDouble();
        if (factor == 0)
            throw AppError("Error factor de conversion en 0:" + ibqcompra.field("NOMBRE").asString().trimmed());
        const double unitCost = ibqcompra.field("PRECIO").asDouble() / factor;
        ok = ALLOW_UTILIDAD_PERMITIDA(ibqcompra.field("PROD").asString(), unitCost, VPORCENTAJEUTILIDADALLOWED, VCONN,
                                      productoBad);
    }
    return ok;
}

bool TCOMPRA_DAO::ALLOW_UTILIDAD_PERMITIDA(const QString& VPRODUCTO, double VPC_UNITARIO,
                                           double VPORCENTAJEUTILIDADALLOWED, TCON_DB& VCONN, QString& productoBad)
{
    productoBad.clear();
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT FACTOR_CONV, P_V_MOST, CB, NOMBRE FROM MATERIA M WHERE M.CIA=1 AND M.MATERIAL=:VMAT AND "
             "M.STATUS=1");
    q.bind("VMAT", VPRODUCTO);
    q.open();
    for (; !q.eof(); q.next()) {
        const double cost = q.field("FACTOR_CONV").asDouble() * VPC_UNITARIO;
        const double margin = cost == 0 ? 0 : 100 * (q.field("P_V_MOST").asDouble() - cost) / cost;
        if (margin < VPORCENTAJEUTILIDADALLOWED) {
            productoBad = ("pcXP:" + QString::number(cost, 'g', 15) + ":PU:" + QString::number(margin, 'g', 15) + ":"
                           + q.field("CB").asString().trimmed() + ":" + q.field("NOMBRE").asString())
                              .trimmed();
            return false;
        }
    }
    return true;
}

int TCOMPRA_DAO::GET_LAST_TRXWEB(TCON_DB& VCONN)
{
    db::Query q;
    VCONN.SET_PROPERTIES(q);
    q.setSQL("SELECT FIRST 1 TRX_WEB FROM DEUDAS D WHERE D.CIA=1 AND D.TRX_WEB>0 ORDER BY TRX_WEB DESC");
    q.open();
    return q.eof() ? 0 : q.field(0).asInt();
}
