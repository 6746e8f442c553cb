// The reading of downloaded documents and the catalog download.
#include "core/base/SystemFormat.h"
#include "core/base/TCONVERS_.h"
#include "core/base/TCON_DB.h"
#include "core/base/TMANAGER_LIST.h"
#include "core/data/TCATALOGOS_SAT.h"
#include "core/rules/TDMod.h"
#include "core/rules/ProductCatalog.h"
#include "core/rules/TPRODUCTOSERVICE.h"
#include "inventory/data/TINVENTARIO_DAO.h"
#include "platform/base/AppError.h"
#include "platform/xml/XmlParse.h"
#include "sync/data/CatalogUpsert.h"
#include "sync/data/TPROC_WEB_DAO.h"
#include "sync/records/TFIELDS_WEB.h"
#include "sync/rules/TWEB_PROCCES.h"
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace {

const QStringList kRoots{"UNIDADES", "CALIFICAIONES", "LINEAS",     "MARCAS",      "PRODGRALES",  "PRODUCTOSDETALLE",
                         "COMPRAS",  "COMPRAITEMS",   "DOCTOITEMS", "DOCTOSITEMS", "INVENTARIOS", "INVENTARIODETITEM"};
// The roots a catalog document is read under, in this order.
const QStringList kCatalogRoots{"UNIDADES",   "CALIFICAIONES",    "LINEAS", "MARCAS",
                                "PRODGRALES", "PRODUCTOSDETALLE", "COMPRAS"};

struct Target {
    QString table;
    QString matching;
};
const QHash<QString, Target>& targets()
{
    static const QHash<QString, Target> all{
        {"UNIDADES", {"UNIDAD", "CVE_UNIDAD"}},  {"LINEAS", {"CLASIFICACION", "ID_CLASIFICACION"}},
        {"MARCAS", {"MARCA", "CVE_MARCA"}},      {"PRODGRALES", {"PRODUCTO_GRAL", "CIA, MATERIAL"}},
        {"PRODUCTOSDETALLE", {"MATERIA", "CB"}}, {"COMPRAS", {"DEUDAS", "CIA, ID_PROV, FACTURA"}},
    };
    return all;
}

const QString kFechaFormat = "dd/MM/yyyy HH:mm:ss";

// Reads text into document, which goes on using buffer.
void parse(pugi::xml_document& document, QByteArray& buffer, const QString& text)
{
    if (const auto fault = xmlparse::load(document, text, buffer))
        throw AppError("Error: DOCUMENTO XML NO VALIDO: " + *fault);
}

QString firstRoot(const pugi::xml_document& document, const QStringList& names)
{
    for (const QString& name : names)
        if (document.child(name.toUtf8().constData()))
            return name;
    return {};
}

QString text(const pugi::xml_node& node) { return QString::fromUtf8(node.child_value()); }

void addColumn(TMapString& row, const QString& column, const QString& value)
{
    if (row.contains(column))
        throw AppError("Error: CAMPO REPETIDO EN EL REGISTRO: " + column);
    row.insert(column, value);
}

QString required(const TMapString& row, const QString& column)
{
    const QString value = row.value(column);
    if (value.isEmpty())
        throw AppError("NO SE ENCONTRO PARAMETRO DEL SISTEMA:" + column);
    return value;
}

// The date the product service folds stock from.
const QDate kStockFoldStart(2001, 1, 1);

// The user the downloaded products are written as.
constexpr int kDownloadUser = 99;

// A barcode as the database compares it: trailing blanks do not count.
QString barcodeKey(QString cb)
{
    while (cb.endsWith(u' '))
        cb.chop(1);
    return cb;
}

struct StoredProduct {
    QString material;
    QString factor;  // as text, as the change check reads it
};

// Whether a barcode key sorts here as the database sorts it: printable ASCII without blanks.
bool sortsAlike(const QString& key)
{
    for (const QChar c : key)
        if (c.unicode() <= u' ' || c.unicode() > u'~')
            return false;
    return true;
}

// The stored product and factor of the barcodes given, by barcodeKey. The keys are read in
// groups: a group of neighbouring keys as the range of the barcode index between its first and
// last, unless that range holds many more products than the group; otherwise key by key.
QHash<QString, StoredProduct> storedProducts(TCON_DB& conn, const QStringList& barcodes)
{
    constexpr int kGroup = 200;
    constexpr int kRangeRows = 4 * kGroup;
    QStringList keys;
    for (const QString& cb : barcodes)
        keys << barcodeKey(cb);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    QHash<QString, StoredProduct> stored;
    const auto read = [&](db::Query& q) {
        int rows = 0;
        for (q.open(); !q.eof(); q.next(), ++rows)
            stored.insert(barcodeKey(q.field(0).asString()), {q.field(1).asString(), q.field(2).asString()});
        q.close();
        return rows;
    };
    db::Query range;
    conn.SET_PROPERTIES(range);
    range.setSQL("SELECT FIRST " + QString::number(kRangeRows)
                 + " CB, MATERIAL, FACTOR_CONV FROM MATERIA WHERE CB BETWEEN :DESDE AND :HASTA");
    QStringList marks;
    for (int i = 0; i < kGroup; ++i)
        marks << ":B" + QString::number(i);
    db::Query each;
    conn.SET_PROPERTIES(each);
    each.setSQL("SELECT CB, MATERIAL, FACTOR_CONV FROM MATERIA WHERE CB IN (" + marks.join(',') + ")");
    for (qsizetype from = 0; from < keys.size(); from += kGroup) {
        const QStringList group = keys.mid(from, kGroup);
        if (std::all_of(group.cbegin(), group.cend(), sortsAlike)) {
            range.bind("DESDE", group.first()).bind("HASTA", group.last());
            if (read(range) < kRangeRows)
                continue;
        }
        // The places the group does not fill repeat its first key.
        for (int i = 0; i < kGroup; ++i)
            each.bind(marks[i].mid(1), group.value(i, group.first()));
        read(each);
    }
    return stored;
}

// What a product-detail row brings to the change check; a row without barcode, product key or
// factor raises.
struct Downloaded {
    QString cb, material, factor;
};
Downloaded downloadedOf(const TMapString& row)
{
    return {required(row, "CB"), required(row, "MATERIAL"), required(row, "FACTOR_CONV")};
}

// The rows of a product-detail document as the change check reads them. One document gives a
// barcode one product.
QList<Downloaded> downloadedProducts(const TListMapString& rows)
{
    QList<Downloaded> downloaded;
    QHash<QString, QString> productOf;  // by barcodeKey
    for (const TMapString& row : rows) {
        downloaded.append(downloadedOf(row));
        const Downloaded& last = downloaded.last();
        const QString earlier = productOf.value(barcodeKey(last.cb), last.material);
        if (earlier != last.material)
            throw AppError("Error: EL CODIGO DE BARRAS " + last.cb + " VIENE EN DOS PRODUCTOS: " + earlier + " Y "
                           + last.material);
        productOf.insert(barcodeKey(last.cb), last.material);
    }
    return downloaded;
}

// The change record of a downloaded row whose barcode was stored: another product key, or
// another factor that is not 0.
std::optional<TMapString> changeOf(const Downloaded& row, const StoredProduct& stored)
{
    const QString storedMaterial = stored.material.trimmed();
    if (storedMaterial != row.material)
        return TMapString{
            {"TYPE_CHANGE", "ID_CHANGE"}, {"CB", row.cb}, {"ID_PROD_NEW", row.material}, {"ID_PROD_OLD", storedMaterial}};
    // Read as a number in the system's format: text that is none reads as 0.
    const double factor = sysfmt::toFloat(row.factor).value_or(0);
    if (factor != 0 && factor != TCONVERS_::STRTOFLOAT_(stored.factor))
        return TMapString{{"TYPE_CHANGE", "FC_CHANGE"}, {"CB", row.cb}, {"ID_PROD_OLD", storedMaterial}};
    return std::nullopt;
}

// The change records of a product-detail document, made as its rows are written, from the
// product key and factor each write replaced. A barcode the document brings again is compared,
// as the first time, with what was stored before the document.
class WrittenChanges {
public:
    void add(const TMapString& row, const std::optional<QStringList>& replaced)
    {
        const Downloaded downloaded = downloadedOf(row);
        const QString key = barcodeKey(downloaded.cb);
        auto before = before_.constFind(key);
        if (before == before_.cend())
            before = before_.insert(key, replaced ? std::optional(StoredProduct{replaced->value(0), replaced->value(1)})
                                                  : std::nullopt);
        if (!*before)
            return;
        if (const std::optional<TMapString> change = changeOf(downloaded, **before))
            changes_.append(*change);
    }
    TListMapString take() { return std::exchange(changes_, {}); }

private:
    QHash<QString, std::optional<StoredProduct>> before_;  // by barcodeKey; none: a new barcode
    TListMapString changes_;
};

// A downloaded product whose VAT or IEPS rate the SAT's catalogue c_TasaOCuota does not hold: its
// sales could not be invoiced. Stored as the central service sent it, it is told among the
// download's outcome lines; none for a row that brings neither rate.
std::optional<QString> unlistedRate(const TMapString& row)
{
    const auto rate = [&](const QString& column) { return QLocale::c().toDouble(row.value(column).trimmed()); };
    const QString refused = ProductCatalog::taxRatesRefusal(row.value("IVA").trimmed() == "1", rate("PORC_IVA"),
                                                            row.value("IEPS").trimmed() == "1", rate("PORC_IEPS"));
    if (refused.isEmpty())
        return std::nullopt;
    const QString name = row.value("NOMBRE").trimmed();
    return "AVISO PRODUCTO " + row.value("CB").trimmed() + (name.isEmpty() ? QString() : " " + name) + ": " + refused;
}

void writeStatus(TCON_DB& conn, int status, const QString& description, const std::optional<QString>& fechaLast)
{
    TPROC_WEB_DAO::WRITE_EXEC_STATUS(proc_ws::kCatalogos, status, description, fechaLast, conn);
}

}  // namespace

void TWEB_PROCCES::XML_TO_LISTDICTIONRY(TCON_DB& VCONN, const pugi::xml_document& LDocument, const QString& NODOPADRE,
                                        TListMapString& LISTDAT)
{
    const TFIELDS_WEB fields(NODOPADRE, VCONN);
    // The records repeat a few element names: each name is looked up once.
    struct Name {
        QString column;  // empty: not read
        bool keyGroup = false;
    };
    QHash<QByteArray, Name> names;
    const auto nameOf = [&](const pugi::xml_node& node) -> const Name& {
        const QByteArray raw = QByteArray::fromRawData(node.name(), qsizetype(std::strlen(node.name())));
        auto found = names.constFind(raw);
        if (found == names.cend()) {
            const QString name = QString::fromUtf8(raw);
            found = names.insert(QByteArray(raw), {fields.get_equivalencia_campo(name), name.contains("PK")});
        }
        return *found;
    };
    const pugi::xml_node root = LDocument.child(NODOPADRE.toUtf8().constData());
    TListMapString read;
    for (const pugi::xml_node& record : root.children()) {
        if (record.type() != pugi::node_element)
            continue;
        TMapString row;
        for (const pugi::xml_node& field : record.children()) {
            if (field.type() != pugi::node_element)
                continue;
            const Name& name = nameOf(field);
            if (name.keyGroup) {
                for (const pugi::xml_node& key : field.children()) {
                    const QString& column = nameOf(key).column;
                    if (key.type() == pugi::node_element && !column.isEmpty())
                        addColumn(row, column, text(key));
                }
                continue;
            }
            if (!name.column.isEmpty())
                addColumn(row, name.column, text(field));
        }
        if (!row.isEmpty())
            read.append(row);
    }
    LISTDAT.append(read);
}

TListMapString TWEB_PROCCES::GET_LIST_DICTIONARY_FROM_XML(TCON_DB& VCONN, const QString& xml_table)
{
    QByteArray buffer;
    pugi::xml_document document;
    parse(document, buffer, xml_table);
    TListMapString rows;
    const QString root = firstRoot(document, kRoots);
    if (!root.isEmpty())
        XML_TO_LISTDICTIONRY(VCONN, document, root, rows);
    return rows;
}

QStringList TWEB_PROCCES::get_script_updateinser(const TListMapString& LISTDATA, const QString&,
                                                 const QString& NAMETABLE, const QString& PK)
{
    const bool materia = NAMETABLE == "MATERIA";
    const QString tail = (materia ? "," + QString::number(kDownloadUser) : QString()) + ") MATCHING (" + PK + ");";
    // The rows mostly bring the same columns: the head of the row before serves again.
    QStringList headColumns;
    QString head;
    QStringList script;
    script.reserve(LISTDATA.size());
    for (const TMapString& row : LISTDATA) {
        if (!std::equal(row.keyBegin(), row.keyEnd(), headColumns.cbegin(), headColumns.cend())) {
            headColumns = row.keys();
            head = "UPDATE OR INSERT INTO  " + NAMETABLE + " (" + headColumns.join(',')
                   + (materia ? ",ID_USER" : "") + ") VALUES (";
        }
        QString statement = head;
        statement.reserve(head.size() + tail.size() + 16 * row.size());
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            const bool company = it.key() == "CIA" || it.key() == "cia";
            const QString& value = company ? QStringLiteral("1") : it.value();
            if (it != row.cbegin())
                statement += u',';
            statement += u'"';
            statement += value.contains(u'"') ? QString(value).replace("\"", "\"\"") : value;
            statement += u'"';
        }
        statement += tail;
        script << statement;
    }
    return script;
}

QStringList TWEB_PROCCES::GET_PRODGRAL(TCON_DB& VCONN, const QString& xml_table)
{
    QByteArray buffer;
    pugi::xml_document document;
    parse(document, buffer, xml_table);
    DOCUMENT = {};
    DATA_CHANGES.clear();
    const QString root = firstRoot(document, kCatalogRoots);
    if (root.isEmpty())
        return {};
    const Target target = targets().value(root);
    if (target.table.isEmpty())
        return {};
    TListMapString rows;
    XML_TO_LISTDICTIONRY(VCONN, document, root, rows);
    if (rows.isEmpty())
        return {};
    if (root == "PRODGRALES") {
        const TDMod* run = TDMod::instance();
        static const TMapString noRun;
        const QString satName = TMANAGER_LIST::FIND_IN_LIST(run ? run->PARAMS : noRun, "DB_SAT", true);
        withConnection(satName, run->DBZUVA.params.value(0), run->DBZUVA.params.value(1),
                       [&](TCON_DB& sat) { VALIDAR_COD_SAT(rows, VCONN, sat); });
    } else if (root == "PRODUCTOSDETALLE") {
        // The change records come from the writes themselves (what each one replaced); the
        // rows are checked here, before anything is written.
        downloadedProducts(rows);
    }
    const QStringList script = get_script_updateinser(rows, root, target.table, target.matching);
    // The local company is always 1, whatever number the service sent.
    for (TMapString& row : rows) {
        if (row.contains("CIA"))
            row["CIA"] = "1";
        if (target.table == "MATERIA")
            row["ID_USER"] = QString::number(kDownloadUser);
    }
    DOCUMENT = {target.table, target.matching, std::move(rows)};
    return script;
}

TListMapString TWEB_PROCCES::VALIDAR_CAMBIO_CODIGO_MATERIAL(TListMapString& LISTDATA, TCON_DB& VCONN)
{
    const QList<Downloaded> downloaded = downloadedProducts(LISTDATA);
    QStringList barcodes;
    for (const Downloaded& row : downloaded)
        barcodes << row.cb;
    const QHash<QString, StoredProduct> stored = storedProducts(VCONN, barcodes);
    TListMapString changes;
    for (const Downloaded& row : downloaded) {
        const auto found = stored.constFind(barcodeKey(row.cb));
        if (found == stored.cend())
            continue;
        if (const std::optional<TMapString> change = changeOf(row, *found))
            changes.append(*change);
    }
    return changes;
}

void TWEB_PROCCES::APPLY_CHANGES_ON_PRODUCTOS(const TListMapString& VLISTMAPA, TCON_DB& VCONN)
{
    // A product's history is rebuilt from its movements, which the download leaves as they were:
    // once rebuilt, it serves every later barcode of the list that ends under that product, and
    // only the stock that barcode leaves is folded.
    QSet<QString> rebuilt;
    for (const TMapString& change : VLISTMAPA) {
        const QString cb = required(change, "CB");
        const bool moved = required(change, "TYPE_CHANGE").trimmed() == "ID_CHANGE";
        const QString oldId = moved ? required(change, "ID_PROD_OLD") : change.value("ID_PROD_OLD");
        const QString newId = moved ? required(change, "ID_PROD_NEW") : oldId;
        if (rebuilt.contains(newId))
            TINVENTARIO_DAO::FIX_EXISTENCIAS(VCONN, oldId, kStockFoldStart);
        else if (moved)
            TPRODUCTOSERVICE::CHANGE_IDMATERIA_TO_NEWIDMATERIA(false, newId, oldId, cb, VCONN);
        else
            TPRODUCTOSERVICE::FIX_HISTORY(oldId, cb, VCONN);
        rebuilt << newId;
    }
}

void TWEB_PROCCES::VALIDAR_COD_SAT(TListMapString& LISTDATA, TCON_DB& VCONN, TCON_DB& VCONN_SAT)
{
    for (TMapString& row : LISTDATA) {
        const QString code = row.value("ID_PRODSERV_SAT");
        if (code.isEmpty() || TCAT_SAT_PROD::GET_PROD_DATA(code, VCONN))
            continue;
        if (const auto sat = TCATALOGOS_SAT::getDatafromID("c_ClaveProdServ", code, "", VCONN_SAT))
            TCAT_SAT_PROD::INSERT_DATA(*sat, VCONN);
        else
            row.remove("ID_PRODSERV_SAT");
    }
}

QStringList TWEB_PROCCES::LOAD_PROCESS_UPDATE_CAT_PRODUCTOS(TCON_DB& VCONN, int VCIA, const QString& VPASSCIA,
                                                            const QDateTime& VFECHA, const QString& VID_ALMACEN,
                                                            int VIDPV, const QString& VPASS)
{
    const Client client = EXEC_WS_UPDATE_CAT_PRODUCTOS_WITH_LOG(VCONN, VCIA, VPASSCIA, VFECHA.toString(kFechaFormat),
                                                                VID_ALMACEN, VIDPV, VPASS);
    const TRESULT_WS& outcome = client->RESULTADO;
    if (!outcome.CORRECTO)
        return {outcome.LIST_ERRORS.value_or(QStringList{}).join('\n')};
    const QStringList reply = outcome.result_tresolan;
    sync_trace::write("LOG_XML.XML", reply);

    // The last script built, for a failure (joined only then: a script runs to megabytes); before
    // the first one, the reply's elements.
    QStringList lastScript = reply;
    // What the documents committed tell the user.
    QStringList notices;
    // Ends the run at element i, whose text was being read: its lines, the script and the cause.
    auto fail = [&](int i, const QStringList& work, const QString& description, const QString& message) {
        TCON_DB::ROLLBACK(&VCONN);
        writeStatus(VCONN, 6, description, std::nullopt);
        const QString sofar = work.join("\r\n");
        return sync_trace::shown(work) << "ERROR EN I" + QString::number(i) << sync_trace::shown(sofar)
                                       << "ERROR SCRIPT:" + sync_trace::shown(lastScript.join("\r\n")) << message
                                       << notices;
    };

    // Element 1 is the date the next run asks from: a reply without a valid one applies nothing.
    const QString fecha = reply.value(1);
    if (!QDateTime::fromString(fecha, kFechaFormat).isValid()) {
        const QString message = "Error: RESPUESTA NO VALIDA DEL SERVICIO CENTRAL: " + fecha;
        return fail(1, {fecha}, "ERROR AL GENERAR SCRIPT" + message, message);
    }
    for (int i = 4; i < reply.size(); ++i) {
        sync_trace::write("test.xml", {reply[i]});
        try {
            const QStringList script = GET_PRODGRAL(VCONN, reply[i]);
            lastScript = script;
            sync_trace::write("SCRIPT.SQL", script);
        } catch (const std::exception& e) {
            return fail(i, reply[i].split('\n'), "ERROR AL GENERAR SCRIPT" + errorText(e), errorText(e));
        }
        try {
            QStringList told;
            if (!DOCUMENT.table.isEmpty()) {
                const bool products = DOCUMENT.table == "MATERIA";
                CatalogUpsert upsert(VCONN, DOCUMENT.table, DOCUMENT.matching,
                                     products ? QStringList{"MATERIAL", "FACTOR_CONV"} : QStringList{});
                WrittenChanges changes;
                for (const TMapString& row : DOCUMENT.rows) {
                    const std::optional<QStringList> replaced = upsert.write(row);
                    if (!products)
                        continue;
                    changes.add(row, replaced);
                    if (const std::optional<QString> notice = unlistedRate(row))
                        told << *notice;
                }
                DATA_CHANGES = changes.take();
            }
            // The changes belong to this document alone: written and recomputed in one unit.
            APPLY_CHANGES_ON_PRODUCTOS(std::exchange(DATA_CHANGES, {}), VCONN);
            VCONN.commitRetaining();
            notices << told;
        } catch (const std::exception& e) {
            return fail(i, reply[i].split('\n'), QString(), errorText(e));
        }
    }
    writeStatus(VCONN, proc_ws::kSucceeded,
                "OK SUCCES" + QString::number(reply.size() - 1) + "/" + QString::number(reply.size()), fecha);
    return QStringList{"PROCCESS SUCCESS..."} + notices;
}
