#include "reports/print/TQRFAC_YUX2.h"
#include "cfdi/rules/TUTILERIAS_CFDI_3_2.h"
#include "core/base/FormatFloat.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/TMONEDADAO.h"
#include "core/data/tclientes.h"
#include "core/records/TDATA_GEN.h"
#include "reports/print/LayoutParts.h"
#include "reports/print/PrintItems.h"
#include "reports/print/PrintRun.h"
#include "sales/data/SaleLoader.h"
#include <QImage>
#include <cmath>

using namespace PrintItems;

namespace {

const QString kMoney = "###,###,###.00";

struct Col {
    double x, w;
};
constexpr Col kQty{0, 60}, kUnit{64, 70}, kDesc{138, 380}, kPrice{522, 100}, kAmount{626, 114};

}  // namespace

TQRFAC_YUX2::TQRFAC_YUX2() { build(); }

void TQRFAC_YUX2::build()
{
    rpt::Report& r = addReport("QRFAC_YUX2");
    r.page = rpt::PageSetup::letter();
    r.font = arial(8);
    const double w = r.contentWidth();

    rpt::Band* title = r.addTitle("QRBTITULO", 228);
    title->addImage("QRLOGO", {0, 0, 150, 84});
    put(*title, "QRLNOMSYS", {160, 0, 380, 18})->font = arial(12, true);
    put(*title, "QRLNOMBRE", {160, 20, 380, 14});
    put(*title, "QRLRFC", {160, 36, 380, 14});
    put(*title, "QRLDIRCIA", {160, 52, 380, 28})->wordWrap = true;
    put(*title, "QRLTEL", {160, 82, 190, 14});
    put(*title, "QRLMAIL", {354, 82, 190, 14});
    put(*title, "QRLT_REGIMEN", {160, 98, 60, 14}, "REGIMEN:");
    put(*title, "QRLREGIMEN", {222, 98, 320, 14});
    put(*title, "QRLT_PREVENTA", {560, 0, w - 560, 18}, "PREVENTA", Qt::AlignHCenter)->font = arial(12, true);
    put(*title, "QRLT_SINFOLIO", {550, 20, w - 550, 14}, "DOCUMENTO SIN FOLIO FISCAL", Qt::AlignHCenter)->font =
        arial(8, true);
    put(*title, "QRLT_FOLIO", {560, 40, 60, 14}, "FOLIO");
    put(*title, "QRLFOLIO", {622, 40, w - 622, 14}, {}, Qt::AlignRight)->font = arial(10, true);
    put(*title, "QRLT_FECHA", {560, 58, 60, 14}, "FECHA");
    put(*title, "QRLFECHA", {622, 58, w - 622, 14}, {}, Qt::AlignRight);

    double y = 122;
    // The customer's address takes two lines, as the company's does; the other values one, cut
    // before the right-hand column.
    for (const auto& [titleName, caption, valueName, lines] :
         std::initializer_list<std::tuple<const char*, const char*, const char*, int>>{
             {"QRLT_CLIENTE", "CLIENTE", "QRLCLIENTE", 1},
             {"QRLT_DIRECCION", "DIRECCION", "QRLDIRECCION", 2},
             {"QRLT_RFCCLI", "RFC", "QRLRFCCLI", 1},
             {"QRLT_TELEFONO", "TELEFONO", "QRLTELEFONO", 1}}) {
        put(*title, titleName, {0, y, 70, 14}, caption)->font = arial(8, true);
        put(*title, valueName, {72, y, 400, 14.0 * lines})->wordWrap = true;
        y += 14.0 * lines + 2;
    }
    y = 122;
    // The values start after the widest caption ("CONDICIONES PAGO" in bold), not against it.
    const double valueX = 480 + std::ceil(rpt::textWidth("CONDICIONES PAGO", arial(8, true))) + 6;
    for (const auto& [titleName, caption, valueName] :
         std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"QRLT_REF", "REF:", "QRLREF"},
             {"QRLT_METODO", "METODO PAGO", "QRLMETODO"},
             {"QRLT_AGENTE", "AGENTE", "QRLAGENTE"},
             {"QRLT_CONDICIONES", "CONDICIONES PAGO", "QRLCONDICIONES"},
             {"QRLT_ORDEN", "ORDEN COMPRA", "QRLORDEN"}}) {
        put(*title, titleName, {480, y, valueX - 482, 14}, caption)->font = arial(8, true);
        put(*title, valueName, {valueX, y, w - valueX, 14})->wordWrap = true;
        y += 16;
    }
    y = 208;
    for (const auto& [name, caption, col, align] :
         std::initializer_list<std::tuple<const char*, const char*, Col, Qt::Alignment>>{
             {"QRLT_CANTIDAD", "CANTIDAD", kQty, Qt::AlignRight},
             {"QRLT_UNIDAD", "UNIDAD", kUnit, Qt::AlignLeft},
             {"QRLT_DESCRIPCION", "DESCRIPCION", kDesc, Qt::AlignLeft},
             {"QRLT_PU", "P. UNITARIO", kPrice, Qt::AlignRight},
             {"QRLT_IMPORTE", "IMPORTE", kAmount, Qt::AlignRight}})
        put(*title, name, {col.x, y, col.w, 14}, caption, align)->font = arial(8, true);
    title->addShape("QRSHAPETIT", {0, y + 16, w, 0}, rpt::Shape::Kind::HorizontalLine);

    auto* concepts = r.addStrings("QRSBDET", 15);
    put(*concepts, "QRLCANT", {kQty.x, 0, kQty.w, 14}, {}, Qt::AlignRight);
    put(*concepts, "QRLUNIDAD", {kUnit.x, 0, kUnit.w, 14});
    put(*concepts, "QRLDESCRIPCION", {kDesc.x, 0, kDesc.w, 15})->wordWrap = true;
    put(*concepts, "QRLPU", {kPrice.x, 0, kPrice.w, 14}, {}, Qt::AlignRight);
    put(*concepts, "QRLIMPORTE", {kAmount.x, 0, kAmount.w, 14}, {}, Qt::AlignRight);
    concepts->beforePrint = [this, concepts](rpt::Band&, bool&) { QRSBDETBeforePrint(concepts->index()); };

    rpt::Band* summary = r.addSummary("QRBSUMARIO", 100);
    summary->addShape("QRSHAPESUM", {0, 1, w, 0}, rpt::Shape::Kind::HorizontalLine);
    put(*summary, "QRLT_IMPLETRA", {0, 4, 200, 14}, "IMPORTE CON LETRA")->font = arial(8, true);
    put(*summary, "QRLIMPLETRA", {0, 20, 460, 42})->wordWrap = true;
    y = 4;
    for (const auto& [titleName, caption, valueName] :
         std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"QRLT_SUBTOTAL", "SUBTOTAL", "QRLSUBTOTAL"},
             {"QRLT_IVA", "IVA", "QRLIVA"},
             {"QRLT_TOTAL", "TOTAL $", "QRLTOTAL"}}) {
        put(*summary, titleName, {500, y, 120, 14}, caption, Qt::AlignRight)->font = arial(9, true);
        put(*summary, valueName, {624, y, w - 624, 14}, {}, Qt::AlignRight)->font = arial(9, true);
        y += 16;
    }
    put(*summary, "QRLT_NOCFDI", {0, 76, w, 16}, "ESTE DOCUMENTO NO ES UNA FACTURA CFDI", Qt::AlignHCenter)->font =
        arial(10, true);
}

void TQRFAC_YUX2::setText(const QString& name, const QString& text) const
{
    layoutparts::setCaption(report(), name, text);
}

int TQRFAC_YUX2::get_height_from_cad(const QString& vcad, double vWidth) const
{
    const rpt::Label& description = layoutparts::labelOf(report(), "QRLDESCRIPCION");
    return int(std::ceil(rpt::textHeight(vcad, report().fontOf(description), vWidth)));
}

void TQRFAC_YUX2::PRINT_RPT(TDATA_GEN& DATOS)
{
    TCON_DB& conn = printrun::connectionOf(DATOS);
    const TMapString& s = printrun::settingsOf(DATOS);
    rpt::Report& r = report();

    for (const char* name : {"QRLCLIENTE", "QRLDIRECCION", "QRLRFCCLI", "QRLTELEFONO"})
        setText(name, QString());
    QImage logo;
    const TMapVariant company = layoutparts::companyRow(conn, DATOS.VCIA, &logo);
    r.find<rpt::Image>("QRLOGO")->picture = logo;
    setText("QRLDIRCIA", TMANAGER_LIST::FIND_IN_LISTVARIANT_TO_STRING(company, "DATOS_DIR"));
    setText("QRLNOMSYS", TMANAGER_LIST::FIND_IN_LIST(s, "NOM_SYS"));
    setText("QRLTEL", TMANAGER_LIST::FIND_IN_LIST(s, "TEL_CIA"));
    setText("QRLMAIL", TMANAGER_LIST::FIND_IN_LIST(s, "MAIL_CIA"));

    const TVENTA_ venta = SaleLoader::LOAD_VENTA(DATOS.SERIE, DATOS.FOL, DATOS.TIPO_DOC, DATOS.VCIA, conn);
    partes_ = cfdi32::TUTILERIAS_CFDI::LOAD_PARTES_FROM_VENTAS(venta);
    QStringList entries;
    for (qsizetype i = 0; i < partes_.LIST_PARTE.size(); ++i)
        entries << QString();
    bandOf<rpt::StringsBand>(r, "QRSBDET").items = entries;

    const TVENTAGRAL& sale = venta.VENTAG;
    setText("QRLREF", sale.VREFERENCIA);
    setText("QRLMETODO", sale.VDESC_TIPO_PAGO);
    setText("QRLFECHA", sysfmt::fromDateTime(sale.VFEHAMOV));
    setText("QRLFOLIO", QString::number(DATOS.FOL));
    setText("QRLAGENTE", sale.VCONTACTO);
    setText("QRLCONDICIONES", QString::number(sale.VDIAS_CRED));
    setText("QRLORDEN", sale.VORDENCOMPRA);

    const TMapString customer =
        tclientes(conn, DATOS.USUARIO).GET_PROD_DATOS_CLI(DATOS.VCIA, DATOS.ID_CLI).value_or(TMapString());
    setText("QRLCLIENTE", customer.value("NOMBRE"));
    setText("QRLDIRECCION", customer.value("DATOS_DIR"));
    setText("QRLRFCCLI", TMANAGER_LIST::FIND_IN_LIST(customer, "RFC", true));
    setText("QRLTELEFONO", customer.value("TELEFONO"));

    setText("QRLSUBTOTAL", formatFloat(kMoney, sale.vSUBTOTAL));
    setText("QRLIVA", formatFloat(kMoney, sale.VTOT_IVA));
    setText("QRLTOTAL", formatFloat(kMoney, sale.vtotal));
    TMONEDADAO currency;
    currency.GET_DATOS_MONEDA(sale.VMONEDA, conn);
    setText("QRLIMPLETRA", layoutparts::amountInWords(sale.vtotal, currency.VDESC1, currency.VDESC2));

    setText("QRLREGIMEN", TMANAGER_LIST::FIND_IN_LIST(s, "REGIMEN_FISCAL", true));
    setText("QRLNOMBRE", TMANAGER_LIST::FIND_IN_LIST(s, "NOMBRE", true));
    setText("QRLRFC", "RFC: " + TMANAGER_LIST::FIND_IN_LIST(s, "RFC_CIA", true));
}

void TQRFAC_YUX2::QRSBDETBeforePrint(int index)
{
    const TPARTE& parte = partes_.GET_PARTE(index);
    setText("QRLCANT", TFFunctions::ROUND_TO_2_DECIMALS(parte.GetCantidad()));
    setText("QRLUNIDAD", parte.GetUnidad());
    setText("QRLDESCRIPCION", parte.GetDescripcion());
    setText("QRLPU", TFFunctions::FORMAT_STRING_TO_MONEY_FLOAT("###,###,##0.", parte.GetValorUnitario(), 2));
    setText("QRLIMPORTE", TFFunctions::FORMAT_STRING_TO_MONEY_FLOAT("###,###,##0.", parte.GetImporte(), 2));

    rpt::Label& description = layoutparts::labelOf(report(), "QRLDESCRIPCION");
    const int h = get_height_from_cad(parte.GetDescripcion(), description.rect.width());
    const double height = h < 15 ? 15 : h + 40;
    description.rect.setHeight(height);
    bandOf(report(), "QRSBDET").height = height;
}
