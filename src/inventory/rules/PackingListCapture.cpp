/*
 * Stores scanned box codes under a packing list number, assigns products to the pending boxes and
 * closes the list, leaving the database work to TROM_BUSS. Saving and processing both branch on
 * counting mode, where equal codes become one box row with a quantity. The remaining functions
 * interpret typed weights and sample barcodes, and pick the lists that can still be given a
 * movement.
 */
#include "inventory/rules/PackingListCapture.h"
#include "core/base/SystemFormat.h"
#include "core/base/TCON_DB.h"
#include "inventory/rules/TROM_BUSS.h"
#include "platform/db/Query.h"

// Counting returns every nonblank code, sorted. Otherwise the result is the lines that were not
// stored, with blank lines left in place.
QStringList PackingListCapture::saveCodes(const QStringList& lines, const SaveOptions& options)
{
    TROM_BUSS bus;
    TROMANEOBEAN list;
    list.NOTRX = trx_;
    if (options.counting) {
        QStringList codes;
        for (const QString& line : lines)
            if (!line.trimmed().isEmpty())
                codes << line.trimmed();
        // Sorting puts equal codes side by side so each run can be counted: A, B, A becomes A, A,
        // B and is stored as A with 2 and B with 1.
        codes.sort();
        for (qsizetype i = 0; i < codes.size();) {
            qsizetype end = i;
            while (end < codes.size() && codes[end] == codes[i])
                ++end;
            int ctrl = 0;
            bus.INSERTAR_CAJA_ONLY_CB_BOX(ctrl, double(end - i), list, codes[i], conn_);
            i = end;
        }
        return codes;
    }
    QStringList kept = lines;
    for (const QString& line : lines) {
        const QString code = line.trimmed();
        if (code.isEmpty())
            continue;
        // A code that already has a box in this list is skipped and stays in the returned lines.
        if (!options.duplicate && bus.GET_BOX_BY_CB(trx_, code, conn_) != -1)
            continue;
        int ctrl = 0;
        if (bus.INSERTAR_CAJA_ONLY_CB_BOX(ctrl, 0, list, code, conn_) != TROM_BUSS::OK)
            continue;
        // Removes a single occurrence per stored box, so a repeated code that was refused remains
        // visible.
        for (qsizetype i = 0; i < kept.size(); ++i)
            if (kept[i].trimmed() == code) {
                kept.removeAt(i);
                break;
            }
        if (options.saleMode)
            bus.ASIGNAR_PRODUCTOSYPESOACAJADESDEOTRACAJA(trx_, ctrl, code, conn_);
    }
    return kept;
}

QString PackingListCapture::process(db::Query& pendingBoxes, const ProcessOptions& options, TCON_DB& work)
{
    TROM_BUSS bus;
    if (options.counting) {
        bus.PROCESAR_ALL_CB_CONTEO_CB(options.almacen, trx_, pendingBoxes, work);
        return {};
    }
    if (options.suggestion.isEmpty()) {
        bus.PROCESAR_ALL_CB(trx_, pendingBoxes, work);
        return {};
    }
    QString answer = TROM_BUSS::OK;
    if (options.suggestionForAll) {
        // Keys are copied out first, so the query is read to its end before any assignment changes
        // boxes.
        QList<QPair<int, QString>> boxes;
        for (pendingBoxes.first(); !pendingBoxes.eof(); pendingBoxes.next())
            boxes.append({pendingBoxes.field("CTRL").asInt(), pendingBoxes.field("CBBOX").asString().trimmed()});
        for (const auto& [ctrl, code] : boxes)
            answer = bus.ASIGNAR_PRODUCTOSYPESOACAJA(trx_, ctrl, code, options.suggestion, work);
    } else if (options.selectedCtrl >= 0) {
        answer = bus.ASIGNAR_PRODUCTOSYPESOACAJA(trx_, options.selectedCtrl, options.selectedCode.trimmed(),
                                                 options.suggestion, work);
    }
    return answer == TROM_BUSS::OK ? QString() : answer;
}

void PackingListCapture::close(int kind)
{
    TROM_BUSS bus;
    bus.UPDATE_STATUS_CERRADO_ROMANEO(trx_, conn_);
    bus.UDPATE_TIPOMOV_ROMANEO(trx_, kind, conn_);
}

std::optional<double> PackingListCapture::typedWeight(const QString& text)
{
    QString plain = text.trimmed();
    // Commas count as thousands separators: "1,250" is read as 1250.
    plain.remove(',');
    const auto value = sysfmt::toFloat(plain);
    if (!value || *value <= 0)
        return std::nullopt;
    return value;
}

PackingListCapture::Layout PackingListCapture::deriveLayout(const QString& sample, const QString& weightDigits)
{
    Layout layout;
    layout.size = int(sample.length());
    // For sample "2001234500" and digits "12345" the match starts at 3, giving first 3, past 8
    // (exclusive) and size 10. Without a match only size is set.
    const qsizetype at = weightDigits.isEmpty() ? -1 : sample.indexOf(weightDigits);
    if (at >= 0) {
        layout.first = int(at);
        layout.past = int(at + weightDigits.length());
    }
    return layout;
}

QString PackingListCapture::selectLists(const TListMapString& rows, QStringList& refused)
{
    QStringList chosen;
    for (const TMapString& row : rows) {
        const QString trx = row.value("NOTRX").trimmed();
        // A list qualifies only with status 10 and no movement folio; the rest add a message to
        // refused, which is not cleared here.
        if (row.value("STATUS").trimmed() == "10" && row.value("FOLIO_MOV").trimmed().isEmpty())
            chosen << trx;
        else
            refused << "ES NECESARIO CERRAR EL INVENTARIO:" + trx +
                           " PARA AGREGARLO O ELEGIR UN ROMNEO SIN ASIGNACION DE MOVIMIENTO";
    }
    return chosen.join(",");
}
