#pragma once
#include "core/base/RowTypes.h"
#include "inventory/records/TROMANEOBEAN.h"
#include <QStringList>
#include <optional>

class TCON_DB;
namespace db {
class Query;
}

// What the packing-list screen does with one list, without a window: saving the codes read,
// identifying the pending boxes, closing the list. The screen gathers its check boxes into the
// options and shows the answers.
class PackingListCapture {
public:
    PackingListCapture(TCON_DB& conn, int trx) : conn_(conn), trx_(trx) {}

    // Saves the codes read (one per line) as pending boxes; returns the lines the text box keeps.
    // Counting: equal codes become one box counted by their lines, and the box keeps them sorted.
    // Otherwise each new code (every code with duplicate) becomes a box and leaves the text box;
    // in sale mode it takes its product and weight from an earlier purchase, transfer or count list.
    struct SaveOptions {
        bool counting = false;
        bool duplicate = false;
        bool saleMode = true;
    };
    QStringList saveCodes(const QStringList& lines, const SaveOptions& options);

    // Identifies pending boxes on the connection work; returns the answer to show (empty when OK).
    struct ProcessOptions {
        bool counting = false;
        QString almacen{};          // counting: the warehouse whose stock rows are made sure of
        TMapString suggestion;      // empty: none
        bool suggestionForAll = false;
        int selectedCtrl = -1;      // the selected pending box
        QString selectedCode{};
    };
    QString process(db::Query& pendingBoxes, const ProcessOptions& options, TCON_DB& work);

    // Status 10 and the list's kind; the caller commits.
    void close(int kind);

    // The weight typed in the weight dialog ("1,250.00" or "1250"); nothing when it is no
    // number or not above 0.
    static std::optional<double> typedWeight(const QString& text);
    static inline const QString BAD_WEIGHT = "Cantidad no válida, favor de verificar ...";

    // The layout of a producer's code from a sample and its weight digits as they stand in it:
    // length, first index and index past the weight digits (both 0 when the digits are absent).
    struct Layout {
        int size = 0;
        int first = 0;
        int past = 0;
    };
    static Layout deriveLayout(const QString& sample, const QString& weightDigits);

    // The selection of the list search: closed lists without a transfer folio, in selection
    // order; each other row adds its message to refused.
    static QString selectLists(const TListMapString& rows, QStringList& refused);

private:
    TCON_DB& conn_;
    int trx_;
};
