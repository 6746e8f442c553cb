#include "reports/print/TFQRFAC_CFDI.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/base/TPARAMS_DAO.h"
#include "core/data/TCATALOGOSDAO.h"
#include "core/records/TDATA_GEN.h"
#include "reports/print/CfdiBandRules.h"
#include "reports/print/CfdiDesign.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"

using PrintItems::arial;
using cfdi32::TUTILERIAS_CFDI;
using namespace CfdiDesign;
using printrun::settingsOf;

TFQRFAC_CFDI::TFQRFAC_CFDI() { build(); }

void TFQRFAC_CFDI::stages(TDATA_GEN& DATOS)
{
    const TMapString& settings = settingsOf(DATOS);
    loadSale(DATOS);
    label("QRLAGENTE").caption = VENTA.VENTAG.VCONTACTO;
    label("QRLOC").caption = VENTA.VENTAG.VORDENCOMPRA;
    label("QRLOBSERVACIONES").caption = VENTA.VENTAG.VOBSERV;

    loadStored(DATOS);
    NUM_DECIMALES = TPARAMS_DAO::EXIST_PARAM(*CONN_G, "NUM_DEC_CFDI_IMP", "CFDI")
                        ? qint16(TPARAMS_DAO::GET_PARAM_TO_INT(*CONN_G, "NUM_DEC_CFDI_IMP", "CFDI"))
                        : qint16(2);
    const QString conditions = header_.Get_condicionesDePago();
    label("QRLT_cond_pago").enabled = !conditions.isEmpty();
    label("QRLCON_PAGO").caption = conditions;
    fillIssuerAndStamp(DATOS);
    fillPaymentMethod();
    label("QRLREF").caption = header_.Get_NumCtaPago();

    fillStampLabels(CfdiBandRules::get_fromato_fechahora(header_.Get_fecha(),
                                                         TMANAGER_LIST::FIND_IN_LIST(settings, "FORMATO_FECHA")));
    const cfdv32::TXMLComprobante_Receptor receiver = header_.Find_Receptor();
    label("QRLRFC_RECEPTOR").caption = receiver.Get_rfc();
    label("QRLNOMCLI").caption = receiver.HasAttribute("nombre") ? receiver.Get_nombre() : QString();
    fillSeals(130);

    fillEmitter();
    fillCompany(DATOS);

    trail_.step("NUM CONCEPTOR");
    const bool discountLayout = VENTA.VENTAG.VTIPO_FAC == 2;
    addConceptLines(discountLayout ? "QRSB_DET_CD" : "QRStringsBand1");
    label("QRLTPU_SIN_DESC").enabled = discountLayout;
    label("QRLT_PORC_DESC").enabled = discountLayout;
    double retained = 0;
    fillRetentions(retained);
    fillTransferredTaxes("     %", "     $  ");

    trail_.step("ANTES DE LLENAR PARTES");
    LOAD_PARTES_FROM_VENTAS = TMANAGER_LIST::FIND_IN_LIST_TO_BOOLEAN(settings, "LOAD_ITEMS_FROM_DB");
    PARTES = TPARTES();
    if (LOAD_PARTES_FROM_VENTAS)
        PARTES = TUTILERIAS_CFDI::LOAD_PARTES_FROM_VENTAS(VENTA);
    else
        TUTILERIAS_CFDI::LOAD_PARTES_FROM_XML_(PARTES, lines_, trail_.lines());

    trail_.step("DESPUES DE FUNCION ANTES DE TOTAL");
    const QString discount = header_.Get_descuento();
    const bool discounted = !discount.isEmpty() && sysfmt::toFloatOrRaise(discount) > 0;
    label("QRLT_DESCUENTO").enabled = discounted;
    label("QRLDESC_GLOBAL").enabled = discounted;
    label("QRLDESC_GLOBAL").caption = discounted ? money(discount) : QString();
    if (!discounted)
        checkTotals(retained);

    PrintItems::bandOf<rpt::StringsBand>(report(), "QRSBTOTALES").items = QStringList{QString()};
    fillAmounts();
    fillQr(DATOS);

    trail_.step("TERMINA PRECESO CARGA CFDI");
    fillPromissoryNote();
}

void TFQRFAC_CFDI::fillPaymentMethod()
{
    const QString method = header_.Get_metodoDePago();
    label("QRLTP").caption =
        method.size() == 2 ? method + " - " + TCATALOGOSDAO(*CONN_G).GET_DESC_SAT(method) : method;
}

void TFQRFAC_CFDI::fillRetentions(double& retained)
{
    auto& memo = PrintItems::itemOf<rpt::Memo>(report(), "QRM_ImpRet");
    memo.lines.clear();
    const cfdv32::TXMLComprobante_Impuestos taxes = lines_.Find_Impuestos();
    const cfdv32::TXMLComprobante_Impuestos_Retenciones retentions = taxes.Find_Retenciones();
    if (!retentions)
        return;
    retained = sysfmt::toFloatOrRaise(taxes.Get_totalImpuestosRetenidos());
    for (const char* name : {"QRLTRETENCIONES", "QRLT_IMPRETENIDOS_DET"})
        label(name).enabled = true;
    show("QRLTOT_IMPRET", money(taxes.Get_totalImpuestosRetenidos()));
    memo.enabled = true;
    for (int i = 0; i < retentions.Count(); ++i) {
        const auto tax = retentions.Get_Retencion(i);
        memo.lines << tax.Get_impuesto() + "      " + "$  " + money(tax.Get_importe());
    }
}

void TFQRFAC_CFDI::fillPromissoryNote()
{
    const TVENTAGRAL& sale = VENTA.VENTAG;
    auto& band = PrintItems::bandOf<rpt::StringsBand>(report(), "QRSB_PAGARE");
    band.items.clear();
    if (sale.VID_CRED_O_CONTADO != 1)
        return;
    band.items << QString();
    label("QRLPAG_FOLIO").caption = sale.VSERIE + "-" + QString::number(sale.vfolio);
    label("QRLPAG_TOTAL").caption = label("QRLTOTAL").caption;
    label("QRLPAG_TOTAL2").caption = label("QRLTOTAL").caption;
    label("QRLPAG_NOMCIA").caption = label("QRLNOM_CIA").caption;
    label("QRLPAG_CANTIDAD_LETRA").caption = label("QRLIMP_LETRA").caption;
    label("QRLPAG_FECHA_VENC").caption = sale.VFEHAMOV.date().addDays(sale.VDIAS_CRED).toString("dd/MM/yyyy");
}

double TFQRFAC_CFDI::lineHeight(const rpt::Label& description) const
{
    const int h = CfdiBandRules::get_height_from_cad(description.caption, int(description.rect.width()),
                                                     report().fontOf(description));
    return h >= 15 ? h + 40 : 15;
}

void TFQRFAC_CFDI::QRStringsBand1BeforePrint(int index)
{
    const TPARTE& line = PARTES.GET_PARTE(index);
    label("QRLCANT").caption = TFFunctions::ROUND_TO_2_DECIMALS(line.GetCantidad());
    label("QRLCLAVE").caption = line.GetNoIdentificacion();
    label("QRLUNI").caption = line.GetUnidad();
    label("QRLPRECIO").caption = money(line.GetValorUnitario());
    label("QRLTOT").caption = money(line.GetImporte());
    rpt::Label& description = label("QRLDESC");
    description.caption = line.GetDescripcion();
    const double height = lineHeight(description);
    description.rect.setHeight(height);
    PrintItems::bandOf(report(), "QRStringsBand1").height = height;
}

void TFQRFAC_CFDI::QRSB_DET_CDBeforePrint(int index)
{
    const TPARTE& line = PARTES.GET_PARTE(index);
    label("QRLCANT_").caption = TFFunctions::ROUND_TO_2_DECIMALS(line.GetCantidad());
    label("QRLUNI_").caption = line.GetUnidad();
    label("QRLPRECIO_").caption = money(line.GetValorUnitario());
    label("QRLTOT_").caption = money(line.GetImporte());
    // A document may have more concepts than its sale has lines: those print no sale prices.
    const bool saleLine = index < VENTA.LIST_V.size();
    label("QRLPU_SD").caption = saleLine ? formatFloat("###,###,###.00", VENTA.LIST_V[index].VPU_SD) : QString();
    label("QRLPORC_DESC").caption =
        saleLine ? formatFloat("###,###,###.00", VENTA.LIST_V[index].VPORC_DESC) : QString();
    rpt::Label& description = label("QRLDESC_");
    description.caption = line.GetDescripcion();
    const double height = lineHeight(description);
    description.rect.setHeight(height);
    PrintItems::bandOf(report(), "QRSB_DET_CD").height = height;
}

void TFQRFAC_CFDI::build()
{
    rpt::Report& r = addReport("QRFAC_CFDI");
    letterPage(r);
    buildHeader();
    buildLines();
    buildTotals();
    buildPromissoryNote();
    Cfdi32Form::buildSeals(*r.addSummary("SummaryBand1", 206), 0);
    r.addPageFooter("PageFooterBand1", 18);
}

void TFQRFAC_CFDI::buildHeader()
{
    rpt::Band& t = *report().addTitle("PageHeaderBand1", 302);
    buildIssuer(t, "FACTURA:");
    buildReceiver(t, 128, 250);
    disabled(caption(t, {410, 222, 96, 12}, "CONDICIONES PAGO:", "QRLT_cond_pago"));
    value(t, "QRLCON_PAGO", {508, 222, 289, 12});
    caption(t, {4, 236, 64, 12}, "AGENTE");
    value(t, "QRLAGENTE", {70, 236, 330, 12});
    caption(t, {410, 236, 80, 12}, "ORDEN COMPRA:");
    value(t, "QRLOC", {494, 236, 303, 12});
    buildHeadings(t, 282, {{"CANT", 0}, {"UM", 42}, {"CLAVE", 94}, {"DESCRIPCION", 166}, {"$ PU", 608},
                           {"IMPORTE", 700}});
    disabled(caption(t, {480, 285, 60, 12}, "$ PU", "QRLTPU_SIN_DESC"))->alignment = Qt::AlignRight;
    disabled(caption(t, {545, 285, 55, 12}, "% DESC", "QRLT_PORC_DESC"))->alignment = Qt::AlignRight;
}

void TFQRFAC_CFDI::buildLines()
{
    rpt::Report& r = report();
    rpt::Band& line = *r.addStrings("QRStringsBand1", 15);
    value(line, "QRLCANT", {0, 0, 38, 15}, Qt::AlignRight);
    value(line, "QRLUNI", {42, 0, 50, 15});
    value(line, "QRLCLAVE", {94, 0, 70, 15});
    value(line, "QRLDESC", {166, 0, 440, 15})->wordWrap = true;
    value(line, "QRLPRECIO", {608, 0, 90, 15}, Qt::AlignRight);
    value(line, "QRLTOT", {700, 0, 101, 15}, Qt::AlignRight);
    line.beforePrint = [this](rpt::Band& band, bool&) {
        QRStringsBand1BeforePrint(static_cast<rpt::StringsBand&>(band).index());
    };

    rpt::Band& discounted = *r.addStrings("QRSB_DET_CD", 15);
    value(discounted, "QRLCANT_", {0, 0, 38, 15}, Qt::AlignRight);
    value(discounted, "QRLUNI_", {42, 0, 50, 15});
    value(discounted, "QRLDESC_", {94, 0, 380, 15})->wordWrap = true;
    value(discounted, "QRLPU_SD", {480, 0, 60, 15}, Qt::AlignRight);
    value(discounted, "QRLPORC_DESC", {545, 0, 55, 15}, Qt::AlignRight);
    value(discounted, "QRLPRECIO_", {608, 0, 90, 15}, Qt::AlignRight);
    value(discounted, "QRLTOT_", {700, 0, 101, 15}, Qt::AlignRight);
    discounted.beforePrint = [this](rpt::Band& band, bool&) {
        QRSB_DET_CDBeforePrint(static_cast<rpt::StringsBand&>(band).index());
    };
}

void TFQRFAC_CFDI::buildTotals()
{
    rpt::Band& b = *report().addStrings("QRSBTOTALES", 168);
    buildAmounts(b, 0, true);
    disabled(caption(b, {160, 94, 200, 12}, "IMPUESTOS RETENIDOS", "QRLT_IMPRETENIDOS_DET"));
    b.addMemo("QRM_ImpRet", {160, 106, 420, 28})->enabled = false;
    disabled(caption(b, {570, 18, 130, 12}, "DESCUENTO", "QRLT_DESCUENTO"))->alignment = Qt::AlignRight;
    disabled(value(b, "QRLDESC_GLOBAL", {705, 18, 96, 12}, Qt::AlignRight));
    disabled(caption(b, {570, 46, 130, 12}, "IMPUESTOS RETENIDOS", "QRLTRETENCIONES"))->alignment = Qt::AlignRight;
    disabled(value(b, "QRLTOT_IMPRET", {705, 46, 96, 12}, Qt::AlignRight));
}

void TFQRFAC_CFDI::buildPromissoryNote()
{
    rpt::Band& note = *report().addStrings("QRSB_PAGARE", 100);
    promissoryNoteHead(note);
    caption(note, {0, 58, 801, 12},
            "SIN QUE POR ESTO SE ENTIENDA PRORROGADO EL PLAZO. ESTE DOCUMENTO FORMA PARTE DE UNA SERIE DE DOCUMENTOS")
        ->font = arial(5.5);
    caption(note, {0, 70, 801, 12},
            "POR LO QUE LA FALTA DE PAGO, DE UNO FACULTA APLICAR EL ART. 79 Y 174 DE LA LEY DE TITULOS Y "
            "OPERACIONES DE CREDITO. ")
        ->font = arial(5.5);
    note.addShape("QRShapeFirma", {560, 86, 200, 0}, rpt::Shape::Kind::HorizontalLine);
    caption(note, {560, 87, 200, 12}, "NOMBRE Y FIRMA")->alignment = Qt::AlignHCenter;
}
