/*
 * Builds the stock and transfer documents as pugixml trees from rows of text and serialises them.
 * Column tables pair each name with the function that gives its wire form, so the loops need no
 * case per column. Stock is built in one call, while transfers gather in one tree through add()
 * until text() writes it out.
 */
#include "sync/records/UploadDocuments.h"
#include "core/base/TMANAGER_LIST.h"
#include "sync/records/WireFormat.h"
#include <array>

namespace {

void appendText(pugi::xml_node parent, const char* name, const QString& value)
{
    // pugixml copies the text into the tree, so the temporary string may end with this statement.
    parent.append_child(name).text().set(value.toStdString().c_str());
}

using Column = QString (*)(const QString&);
// Gives columns sent unchanged the same function type as numberText and dateTimeText.
QString asIs(const QString& text) { return text; }

struct BoxColumn {
    const char* element;
    const char* column;
    Column form;
};
// The order here is the order of the elements in each ITEM. A line whose KGS is "12.500" yields
// cantidad "12.5".
const std::array<BoxColumn, 6> kBoxColumns{{{"item", "ID_CAJA", asIs},
                                            {"cb", "CB", asIs},
                                            {"id_material", "PRODUCTO", asIs},
                                            {"cantidad", "KGS", wire::numberText},
                                            {"p_venta", "PVENTA", wire::numberText},
                                            {"fac_conv", "FACTOR_CONV", wire::numberText}}};

}  // namespace

QByteArray existenciasXml(const TListMapString& rows)
{
    struct StockColumn {
        const char* name;
        Column form;
    };
    static const std::array<StockColumn, 4> columns{{{"ID_ALMACEN", asIs},
                                                     {"ID_MATERIAL", asIs},
                                                     {"EXIS_FINAL", wire::numberText},
                                                     {"FECHA_MOD", wire::dateTimeText}}};
    pugi::xml_document doc;
    pugi::xml_node current = doc.append_child("EXISTENCIAS").append_child("INVENT_CURR");
    for (const TMapString& row : rows) {
        pugi::xml_node item = current.append_child("ITEM_INVEN");
        for (const StockColumn& c : columns) {
            // A column absent from the row also reads as empty here, so it is skipped like an
            // empty value.
            const QString value = row.value(c.name);
            if (!value.isEmpty())
                appendText(item, c.name, c.form(value));
        }
    }
    return wire::rawText(doc);
}

// root_ is made from doc_, so doc_ must stay declared before it in the class.
TraspasosDocument::TraspasosDocument() : root_(doc_.append_child("TRASPASOS")) {}

void TraspasosDocument::add(const TMapString& item, const TListMapString& lines)
{
    // Everything is read and converted before the first node is added. A lookup that raises on the
    // third box therefore leaves no half-written TRASPASO in the tree and count_ unchanged.
    const QString folio = TMANAGER_LIST::FIND_IN_LIST(item, "folio_mov", true);
    const QString fecha = wire::dateTimeText(TMANAGER_LIST::FIND_IN_LIST(item, "fecha_mov", true));
    const QString origen = TMANAGER_LIST::FIND_IN_LIST(item, "id_alm", true);
    const QString destino = TMANAGER_LIST::FIND_IN_LIST(item, "id_alm_dest", true);
    QList<std::array<QString, kBoxColumns.size()>> boxes;
    for (const TMapString& line : lines) {
        std::array<QString, kBoxColumns.size()> values;
        for (size_t i = 0; i < kBoxColumns.size(); ++i)
            values[i] = kBoxColumns[i].form(TMANAGER_LIST::FIND_IN_LIST(line, kBoxColumns[i].column, true));
        boxes.append(values);
    }

    pugi::xml_node traspaso = root_.append_child("TRASPASO");
    traspaso.append_attribute("FOLIO").set_value(folio.toStdString().c_str());
    traspaso.append_attribute("FECHA").set_value(fecha.toStdString().c_str());
    traspaso.append_attribute("ALM_OR").set_value(origen.toStdString().c_str());
    traspaso.append_attribute("ALM_DEST").set_value(destino.toStdString().c_str());
    // A transfer without lines still gets its TRASPASO, with no ITEM, and is counted.
    for (const auto& values : boxes) {
        pugi::xml_node box = traspaso.append_child("ITEM");
        for (size_t i = 0; i < kBoxColumns.size(); ++i)
            appendText(box, kBoxColumns[i].element, values[i]);
    }
    ++count_;
}

QByteArray TraspasosDocument::text() const { return wire::rawText(doc_); }
