#include "reports/print/CartaPorteBands.h"
#include "cfdi/rules/TCartaPorteService.h"
#include "reports/print/CfdiDesign.h"
#include "reports/print/PrintItems.h"
#include <QHash>

using namespace CfdiDesign;

namespace {

const QString kNotFound = "VALOR NO ENCONTRADO";
const TCP_PLANTILLA kTemplate;

rpt::Label* heading(rpt::Band& band, const QRectF& rect, const QString& text)
{
    rpt::Label* l = caption(band, rect, text);
    l->font = PrintItems::arial(8, true);
    return l;
}

}  // namespace

void CartaPorteBands::build(rpt::Report& r, Labels labels)
{
    const bool v40 = labels == Labels::Cfdi40;
    head_ = r.addStrings("QRSB_CARTAPORTE", 50);
    heading(*head_, {0, 2, 200, 14}, "CARTA PORTE");
    caption(*head_, {0, 18, 50, 12}, "VERSION:");
    value(*head_, "QRLVersion", {52, 18, 60, 12});
    caption(*head_, {130, 18, 110, 12}, "DISTANCIA RECORRIDA");
    value(*head_, "QRLTotalDistRec", {242, 18, 80, 12});
    caption(*head_, {340, 18, 140, 12}, "TRANSPORTE INTRNACIONAL");
    value(*head_, "QRLTranspInternac", {482, 18, 60, 12});
    if (v40) {
        caption(*head_, {550, 18, 40, 12}, "IdCCP:");
        value(*head_, "QRLIdCCP", {592, 18, 209, 12});
    }
    heading(*head_, {0, 34, 200, 14}, "UBICACION");

    locations_ = r.addStrings("QRSBUBICACION", 64);
    locations_->addShape("QRShapeUbicacion", {0, 1, 801, 0}, rpt::Shape::Kind::HorizontalLine);
    caption(*locations_, {0, 4, 30, 12}, "TIPO:");
    value(*locations_, "QRLTipoUbicacion", {32, 4, 80, 12});
    caption(*locations_, {120, 4, 20, 12}, "ID:");
    value(*locations_, "QRLIDUbicacion", {142, 4, 80, 12});
    caption(*locations_, {230, 4, 40, 12}, "FECHA");
    value(*locations_, "QRLFechaHoraSalidaLlegada", {272, 4, 120, 12});
    caption(*locations_, {400, 4, 110, 12}, "DISTANCIA RECORRIDA");
    value(*locations_, "QRLDistanciaRecorrida", {512, 4, 80, 12});
    caption(*locations_, {0, 18, 30, 12}, "RFC:");
    value(*locations_, "QRLRFCRemitenteDestinatario", {32, 18, 110, 12});
    caption(*locations_, {150, 18, 50, 12}, "NOMBRE:");
    value(*locations_, "QRLNombreRemitenteDestinatario", {202, 18, 599, 12});
    caption(*locations_, {0, 32, 60, 12}, "DOMICILIO:");
    value(*locations_, "QRLDOMICILIO", {62, 32, 739, 28})->wordWrap = true;

    goodsHead_ = r.addStrings("QRSBMERCANCIAHEAD", 34);
    heading(*goodsHead_, {0, 2, 200, 14}, "MERCANCIA");
    caption(*goodsHead_, {0, 18, 90, 12}, "TOTAL MERCANIAS");
    value(*goodsHead_, "QRLNumTotalMercancias", {92, 18, 50, 12});
    caption(*goodsHead_, {150, 18, 70, 12}, "UNIDAD PESO");
    value(*goodsHead_, "QRLUnidadPeso", {222, 18, 40, 12});
    value(*goodsHead_, "QRLDESCUnidadPeso", {264, 18, 200, 12});
    caption(*goodsHead_, {470, 18, 100, 12}, "PESO BRUTO TOTAL");
    value(*goodsHead_, "QRLPesoBrutoTotal", {572, 18, 100, 12});

    goods_ = r.addStrings("QRSBMERCANCIA_MERCANCIA", 52);
    goods_->addShape("QRShapeMercanciaArriba", {0, 1, 801, 0}, rpt::Shape::Kind::HorizontalLine);
    caption(*goods_, {0, 4, 60, 12}, "PRODUCTO: ");
    value(*goods_, "QRLBienesTransp", {62, 4, 60, 12});
    value(*goods_, "QRLDESCBienesTransp", {124, 4, 440, 12});
    caption(*goods_, {570, 4, 110, 12}, "MATERIAL PELIGROSO:");
    value(*goods_, "QRLMaterialPeligroso", {682, 4, 60, 12});
    caption(*goods_, {0, 18, 70, 12}, "DESCRIPCION:");
    value(*goods_, "QRLDescripcion", {72, 18, 729, 12});
    caption(*goods_, {0, 32, 55, 12}, "CANTIDAD:");
    value(*goods_, "QRLCantidad", {57, 32, 80, 12});
    caption(*goods_, {145, 32, 45, 12}, "UNIDAD:");
    caption(*goods_, {192, 32, 6, 12}, "(");
    value(*goods_, "QRLClaveUnidad", {198, 32, 30, 12});
    caption(*goods_, {228, 32, 6, 12}, ")");
    value(*goods_, "QRLDESCClaveUnidad", {236, 32, 400, 12});
    goods_->addShape("QRShapeMercanciaAbajo", {0, 50, 801, 0}, rpt::Shape::Kind::HorizontalLine);

    quantities_ = r.addLoop("QRLoopBand1", 76, goods_);
    quantities_->addShape("QRShapeCantidades", {20, 1, 781, 72}, rpt::Shape::Kind::Box);
    caption(*quantities_, {24, 4, 50, 12}, "ORIGEN:");
    value(*quantities_, "QRLDOMICILIOIDOrigen", {76, 4, 721, 26})->wordWrap = true;
    caption(*quantities_, {24, 32, 50, 12}, "DESTINO:");
    value(*quantities_, "QRLDOMICILIOIDDestino", {76, 32, 721, 26})->wordWrap = true;
    caption(*quantities_, {24, 58, 55, 12}, "CANTIDAD:");
    value(*quantities_, "QRLCP_Cantidad", {81, 58, 120, 12});

    transport_ = r.addStrings("QRSBAUTOTRASNPORTE", 64);
    heading(*transport_, {0, 2, 200, 14}, "AUTOTRANSPORTE");
    caption(*transport_, {0, 18, 70, 12}, "PERMISO SCT:");
    value(*transport_, "QRLPermSCT", {72, 18, 60, 12});
    value(*transport_, "QRLDESCPermSCT", {134, 18, 380, 12});
    caption(*transport_, {520, 18, 105, 12}, "NUMERO DE PERMISO:");
    value(*transport_, "QRLNumPermisoSCT", {627, 18, 174, 12});
    caption(*transport_, {0, 32, 80, 12}, "CONFIGURACION:");
    value(*transport_, "QRLConfigVehicular", {84, 32, 48, 12});
    value(*transport_, "QRLDESCConfigVehicular", {134, 32, 380, 12});
    caption(*transport_, {520, 32, 40, 12}, "PLACA:");
    value(*transport_, "QRLPlacaVM", {562, 32, 90, 12});
    caption(*transport_, {660, 32, 30, 12}, "AÑO:");
    value(*transport_, "QRLAnioModeloVM", {692, 32, 40, 12});
    if (v40) {
        caption(*transport_, {734, 32, 30, 12}, "PESO:");
        value(*transport_, "QRLPesoBrutoVehicular", {767, 32, 34, 12});
    }
    caption(*transport_, {0, 46, 80, 12}, "ASEGURADORA:");
    value(*transport_, "QRLAseguraRespCivil", {82, 46, 430, 12});
    caption(*transport_, {520, 46, 40, 12}, "POLIZA:");
    value(*transport_, "QRLPolizaRespCivil", {562, 46, 239, 12});

    figure_ = r.addStrings("QRSBFIGURA", 50);
    heading(*figure_, {0, 2, 200, 14}, "FIGURA");
    caption(*figure_, {0, 18, 70, 12}, "TIPO FIGURA:");
    value(*figure_, "QRLTipoFigura", {72, 18, 40, 12});
    value(*figure_, "QRLDESCTipoFigura", {114, 18, 400, 12});
    caption(*figure_, {520, 18, 30, 12}, "RFC:");
    value(*figure_, "QRLRFCFigura", {552, 18, 110, 12});
    caption(*figure_, {0, 32, 55, 12}, "LICENCIA:");
    value(*figure_, "QRLNumLicencia", {57, 32, 150, 12});
    caption(*figure_, {215, 32, 50, 12}, "NOMBRE:");
    value(*figure_, "QRLNombreFigura", {267, 32, 534, 12});

    for (auto [band, texts] : {std::pair{head_, &headText_}, std::pair{goodsHead_, &goodsHeadText_},
                               std::pair{transport_, &transportText_}, std::pair{figure_, &figureText_}})
        band->beforePrint = [texts](rpt::Band& b, bool&) { apply(b, *texts); };
    locations_->beforePrint = [this](rpt::Band& b, bool&) {
        apply(b, locationTexts_.value(static_cast<rpt::StringsBand&>(b).index()));
    };
    goods_->beforePrint = [this](rpt::Band& b, bool&) {
        apply(b, goodTexts_.value(static_cast<rpt::StringsBand&>(b).index()));
    };
    goods_->afterPrint = [this](rpt::Band& b) {
        const int good = static_cast<rpt::StringsBand&>(b).index();
        const bool carried = !quantityTexts_.value(good).isEmpty();
        INDXMERCANCIADET = carried ? good : -1;
        quantities_->count = carried ? int(quantityTexts_.at(good).size()) : 0;
    };
    quantities_->beforePrint = [this](rpt::Band& b, bool&) {
        apply(b, quantityTexts_.value(INDXMERCANCIADET).value(static_cast<rpt::LoopBand&>(b).iteration()));
    };
}

void CartaPorteBands::fill(const TCARTA_PORTE* cp, TCON_DB& sat)
{
    headText_.clear();
    locationTexts_.clear();
    goodsHeadText_.clear();
    goodTexts_.clear();
    quantityTexts_.clear();
    transportText_.clear();
    figureText_.clear();
    INDXMERCANCIADET = -1;
    quantities_->count = 0;
    for (rpt::StringsBand* band : {head_, locations_, goodsHead_, goods_, transport_, figure_})
        lines(*band, 0);
    if (!cp)
        return;

    headText_ = walk(*head_, kTemplate.PLANTILLA_HEAD, cp->CP_HEAD, false, sat);
    lines(*head_, 1);

    // Each location's address is read once, for the first location of its id.
    QHash<QString, QString> addresses;
    for (const TUBICACION& location : cp->CP_UBICACIONES) {
        const QString id = location.UBICACION_HEAD.value("IDUbicacion");
        if (!addresses.contains(id))
            addresses.insert(id, TCartaPorteService::GET_DOMICILIO(cp->CP_UBICACIONES, id, sat));
    }
    for (const TUBICACION& location : cp->CP_UBICACIONES) {
        Captions texts = walk(*locations_, kTemplate.PLANTILLA_UBICACION_HEAD, location.UBICACION_HEAD, false, sat);
        texts.append({"QRLTipoUbicacion", location.UBICACION_HEAD.value("TipoUbicacion")});
        texts.append({"QRLDOMICILIO", addresses.value(location.UBICACION_HEAD.value("IDUbicacion"))});
        locationTexts_.append(texts);
    }
    lines(*locations_, locationTexts_.size());

    if (cp->CP_MERCANCIA)
        fillGoods(*cp->CP_MERCANCIA, addresses, sat);

    if (!cp->CP_TIPOFIGURA.isEmpty() && !cp->CP_TIPOFIGURA.first().TIPO_FIGURA_HEAD.isEmpty()) {
        figureText_ = walk(*figure_, kTemplate.PLANTILLA_TIPOS_FIGURA_HEAD, cp->CP_TIPOFIGURA.first().TIPO_FIGURA_HEAD,
                           true, sat);
        lines(*figure_, 1);
    }
}

void CartaPorteBands::fillGoods(const TCP_MERCANCIA& goods, const QHash<QString, QString>& addresses, TCON_DB& sat)
{
    goodsHeadText_ = walk(*goodsHead_, kTemplate.PLANTILLA_MERCANCIAS, goods.CP_MERCANCIA_HEAD, true, sat);
    lines(*goodsHead_, 1);
    for (const TMERCANCIA& good : goods.MERCANCIAS) {
        goodTexts_.append(walk(*goods_, kTemplate.PLANTILLA_MERCANCIAS_MERCANCIA, good.MERCANCIA_HEAD, true, sat));
        QList<Captions> carried;
        for (const TCP_ATRIBUTOS& quantity : good.CANTIDAD_TRANSPORTA_LISTA) {
            const QString from = quantity.value("IDOrigen");
            const QString to = quantity.value("IDDestino");
            carried.append({{"QRLDOMICILIOIDOrigen", from.isEmpty() ? QString() : addresses.value(from)},
                            {"QRLDOMICILIOIDDestino", to.isEmpty() ? QString() : addresses.value(to)},
                            {"QRLCP_Cantidad", quantity.value("Cantidad")}});
        }
        quantityTexts_.append(carried);
    }
    lines(*goods_, goodTexts_.size());

    const TAUTOTRASPORTE& road = goods.AUTOTRANSPORTE;
    if (!road.AUTOTRASPORTE_HEAD.isEmpty() || !road.AUTOTRASPORTE_IDENTVEHI.isEmpty()
        || !road.AUTOTRASPORTE_SEGUROS.isEmpty()) {
        transportText_ =
            walk(*transport_, kTemplate.PLANTILLA_AUTOTRASPORTE_HEAD, road.AUTOTRASPORTE_HEAD, true, sat)
            + walk(*transport_, kTemplate.PLANTILLA_AUTOTRASPORTE_IDENTVEHI, road.AUTOTRASPORTE_IDENTVEHI, true, sat)
            + walk(*transport_, kTemplate.PLANTILLA_AUTOTRASPORTE_SEGUROS, road.AUTOTRASPORTE_SEGUROS, true, sat);
        lines(*transport_, 1);
    }
}

CartaPorteBands::Captions CartaPorteBands::walk(const rpt::Band& band, const TCP_CLAVES& names,
                                                const TCP_ATRIBUTOS& values, bool described, TCON_DB& sat) const
{
    Captions texts;
    for (const QString& name : names) {
        if (band.findItem("QRL" + name))
            texts.append({"QRL" + name, values.value(name)});
        if (described && band.findItem("QRLDESC" + name)) {
            const auto found = TCartaPorteService::LOAD_DESCRIPCION_FROM_CATALOGOS(name, values.value(name), sat, {});
            texts.append({"QRLDESC" + name, found ? found->DESC_CAT_SAT : kNotFound});
        }
    }
    return texts;
}

void CartaPorteBands::apply(rpt::Band& band, const Captions& captions)
{
    for (const auto& [name, text] : captions)
        static_cast<rpt::Label*>(band.findItem(name))->caption = text;
}

void CartaPorteBands::lines(rpt::StringsBand& band, qsizetype count)
{
    band.items = QStringList();
    for (qsizetype i = 0; i < count; ++i)
        band.items << QString();
}
