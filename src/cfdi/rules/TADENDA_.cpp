#include "cfdi/rules/TADENDA_.h"
#include "cfdi/data/TADENDADAO.h"
#include "cfdi/data/TFAC_ELECDAO.h"
#include "cfdi/data/TUTILS_CFDI.h"
#include "cfdi/rules/CfdiTexts.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "core/base/TFFunctions.h"
#include "core/data/TMONEDADAO.h"
#include "platform/base/AppError.h"
#include "sales/records/TVENTA_.h"
#include <pugixml.hpp>
#include <sstream>

namespace {

// A number as plain decimal text, to the 15 significant digits a double holds surely: 3 x 0.1 is
// "0.3", 0.00005 is "0.00005" and 1e15 is "1000000000000000", never an exponent.
QString number(double value) { return cfditext::shortest(QString::number(value, 'g', 15).toDouble()); }

// The layout's values of the document: its root name and version.
TLIST_DATOS layoutOf(const TVENTA_& venta, const TMONEDADAO& moneda, TCON_DB& conn)
{
    TFAC_ELECDAO engine(conn);
    const QList<TLAYOUT> nodes = engine.GET_ALL_CAT_LAYOUT(TADENDA_::kID_ADENDA);
    if (nodes.isEmpty())
        throw AppError(TADENDA_::kSIN_LAYOUT);
    TLIST_DATOS datos =
        engine.GET_LAYOUT(TADENDA_::kID_ADENDA, 1, sysfmt::toIntOrRaise(moneda.VDATO_SAT.trimmed()));
    const TVENTAGRAL& head = venta.VENTAG;
    const TMapString where{{"CIA", QString::number(head.vcia)},       {"TIPO_DOC", QString::number(head.vtipo_doc)},
                           {"SERIE", head.VSERIE},                      {"FOLIO", QString::number(head.vfolio)},
                           {"CLAVE", QString::number(head.VCLIENTE)}, {"ID_CLAVE", head.VALM_MOV}};
    engine.FILL_FIELDS(venta, datos, where, {{"FOL_CFDI_ASSIG", QString::number(head.vfolio)}});
    for (TDATOS& d : datos)
        TUTILS_CFDI::GET_VAL_DATO(d);
    return datos;
}

}  // namespace

QList<QStringList> TADENDA_::gridRows(const TVENTA_& venta)
{
    QList<QStringList> rows;
    for (const TVENTADETAILBEAN& line : venta.LIST_V)
        rows << QStringList{QString(),
                            venta.VENTAG.VORDENCOMPRA,
                            QString::number(line.Vctrl),
                            line.VDESC_PROD + " " + line.VDETALLE_PROD,
                            number(line.vcantidad),
                            number(line.VPRECIOSINIVA),
                            number(line.VPRECIOSINIVA * line.vcantidad)};
    return rows;
}

QString TADENDA_::GET_ADENDA_ZF(const QList<QStringList>& rows, const TVENTA_& venta, TCON_DB& conn)
{
    TMONEDADAO moneda;
    moneda.GET_DATOS_MONEDA(venta.VENTAG.VMONEDA, conn);
    const TLIST_DATOS datos = layoutOf(venta, moneda, conn);
    const QString root = TUTILS_CFDI::GET_VAL(datos, "HEAD_ZF").VALOR_F.value(0).trimmed();
    if (root.isEmpty())
        throw AppError(kSIN_LAYOUT);

    pugi::xml_document doc;
    pugi::xml_node addenda = doc.append_child(root.toUtf8().constData());
    const QString version = TUTILS_CFDI::GET_VAL(datos, "VERSION_ZF").VALOR_F.value(0);
    if (!version.isEmpty())
        addenda.append_child("Version").text().set(version.toUtf8().constData());
    if (venta.VENTAG.VMONEDA == 0 || venta.VENTAG.VMONEDA == 1)
        addenda.append_child("Moneda").text().set(venta.VENTAG.VMONEDA == 0 ? "MXN" : "USD");
    addenda.append_child("IDFactura").text().set(QString::number(venta.VENTAG.vfolio).toUtf8().constData());
    pugi::xml_node conceptos = addenda.append_child("Conceptos");
    const QList<std::pair<int, const char*>> attributes{{0, "NumPosicion"}, {1, "NumOc"}, {4, "cantidad"},
                                                        {5, "valorUnitario"}, {6, "importe"}};
    const QStringList empty{"NUMPOSICION", "NUM ORDEN COMPRA", "CANTIDAD", "VALOR UNITARIO", "VALOR IMPORTE"};
    for (const QStringList& row : rows) {
        pugi::xml_node concepto = conceptos.append_child("Concepto");
        for (int i = 0; i < attributes.size(); ++i) {
            const QString cell = row.value(attributes[i].first).trimmed();
            if (cell.isEmpty())
                throw AppError("Error VALOR VACIO " + empty[i] + " ...");
            concepto.append_attribute(attributes[i].second).set_value(cell.toUtf8().constData());
        }
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration);
    return QString::fromStdString(out.str()).trimmed();
}

void TADENDA_::save(const TADENDABEAN& bean, TCON_DB& conn)
{
    pugi::xml_document parsed;
    const QByteArray text = bean.ADENDA_XML.toUtf8();
    if (!parsed.load_buffer(text.constData(), size_t(text.size())) || !parsed.document_element())
        throw AppError(kXML_INVALIDO);
    inTransaction(conn, false, [&] { TADENDADAO::INSERT_OR_UPDATE(bean, conn); });
}

std::optional<QString> TADENDA_::withAddenda(const QString& cfdi, const QString& addenda)
{
    const QString tag = "</cfdi:Complemento>";
    if (!cfdi.contains(tag))
        return std::nullopt;
    return TFFunctions::insert_substr(tag, "<cfdi:Addenda>" + addenda + "</cfdi:Addenda>", cfdi);
}
