#pragma once
// The monthly summaries the database keeps beside the sales and the payments: written anew from
// the rows they sum after a bulk load, and recounted from those rows to check them.
#include <QStringList>

class TCON_DB;

namespace bench::summaries {

// The triggers that keep the summaries, off while a generation loads rows in bulk.
extern const QStringList kTriggers;

// Writes every summary anew from the rows it sums, one folded row per key.
void rebuild(TCON_DB& conn);

// The keys whose summary differs from a full recount of the rows it sums, one line per key
// (empty when every summary agrees).
QStringList differences(TCON_DB& conn);

}  // namespace bench::summaries
