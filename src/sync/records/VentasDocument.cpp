/*
 * Gathers sales in a pugixml tree and serialises it on request. The constructor fixes the
 * warehouse and the point-of-sale numbers; add() then writes a sale's header as attributes of a
 * VENTA and its lines as ITEM children. text() only reads the tree, so more sales may be added
 * after it.
 */
#include "sync/records/VentasDocument.h"
#include "core/base/SystemFormat.h"
#include "sync/records/WireFormat.h"

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }
using wire::number;
std::string whole(int value) { return std::to_string(value); }

// Leading blanks stay: " A1  " becomes " A1", and text of blanks alone becomes empty.
QString trimmedRight(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

}  // namespace

// Members are initialised in the order the class declares them, so doc_ must stay ahead of root_,
// which is its first child.
VentasDocument::VentasDocument(const QString& idAlmacen, const TMapString& pvWsvr)
        : almacen_(utf8(trimmedRight(idAlmacen))), pvWsvr_(pvWsvr), root_(doc_.append_child("VENTAS"))
{
}

int VentasDocument::idPv(const QString& puntoVenta) const
{
    const auto found = pvWsvr_.constFind(puntoVenta);
    // A workstation missing from the map, or one whose text does not read as a whole number, is
    // sent as 0 instead of stopping the document.
    return found == pvWsvr_.cend() ? 0 : sysfmt::toInt(found->trimmed()).value_or(0);
}

void VentasDocument::add(const TVENTA_& venta)
{
    const TVENTAGRAL& g = venta.VENTAG;
    pugi::xml_node v = root_.append_child("VENTA");
    auto attribute = [&v](const char* name, const std::string& value) {
        v.append_attribute(name).set_value(value.c_str());
    };
    attribute("CIA", whole(g.vcia));
    attribute("TD", whole(g.vtipo_doc));
    attribute("SERIE", utf8(g.VSERIE));
    attribute("FOLIO", whole(g.vfolio));
    attribute("IDALMACEN", almacen_);
    attribute("FECHA", wire::dateTime(g.VFEHAMOV));
    attribute("SUBTOTAL", number(g.vSUBTOTAL));
    attribute("TOTAL", number(g.vtotal));
    attribute("STATUS", whole(g.VSTATUS));
    attribute("CREDOCONTADO", whole(g.VID_CRED_O_CONTADO));
    attribute("DESCUENTOS", number(g.vdescuento));
    attribute("IDPV", whole(idPv(g.VPUNTO_VENTA)));
    attribute("USUARIO", utf8(g.VUSUARIO));
    // Without the extra data both attributes are left out, which differs from sending them as 0.
    if (g.VENTAEXTRADATABEAN) {
        attribute("MODOVENTA", whole(g.VENTAEXTRADATABEAN->modeVenta));
        attribute("IDSEGMENTO", whole(g.VENTAEXTRADATABEAN->ID_SEGMENTO));
    }
    for (const TVENTADETAILBEAN& l : venta.LIST_V) {
        pugi::xml_node item = v.append_child("ITEM");
        // The element is added even when its value is empty, so each ITEM has the same elements in
        // the same order.
        auto element = [&item](const char* name, const std::string& value) {
            pugi::xml_node e = item.append_child(name);
            if (!value.empty())
                e.text().set(value.c_str());
        };
        element("ctrl", whole(l.Vctrl));
        // Only the barcode loses its trailing blanks; the product key on the next line goes out as
        // loaded.
        element("cb", utf8(trimmedRight(l.VCB)));
        element("id_material", utf8(l.vproducto));
        element("cantidad", number(l.vcantidad));
        element("precio_u", number(l.VPRECIOSINIVA));
        element("ieps_u", number(l.VPRECIOIEPS));
        element("iva_u", number(l.VIVA));
        element("total_u", number(l.vPRECIOMIVA));
        element("id_unidad", whole(l.VCVE_UNIDAD));
        element("unidades", whole(l.VCAJAS));
        element("fac_conv", number(l.VFC));
        element("importe_desc_uni", number(l.VIMPORTE_DESC));
        // Comes from the constructor's warehouse, not from the line, so it equals the sale's
        // IDALMACEN.
        element("id_almacenProd", almacen_);
        element("porc_iva", number(l.VPORC_IVA));
        element("porc_ieps", number(l.VPORC_IEPS));
        element("b_iva", utf8(l.vban_iva));
        element("b_ieps", utf8(l.vban_ieps));
        element("costo", number(l.VP_COMPRA));
        element("b_imp_ret", utf8(l.VBAN_IMP_RET));
        element("importe_ret", number(l.VIMP_RET));
    }
    ++count_;
}

QByteArray VentasDocument::text() const { return wire::rawText(doc_); }
