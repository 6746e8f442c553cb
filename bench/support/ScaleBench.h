#pragma once
// Timing of one read of a screen on the five-year shop against its floor: the same page read by
// one plain indexed SELECT through the bare client, in the same run. Each key is read once to
// warm the cache (the plans of the statements prepared then are kept), then timed as the best
// of three; the first key's time and the worst key's are printed with their floors and ratios.
#include "core/base/TCON_DB.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "support/BenchSupport.h"
#include "support/ScaleCompany.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace bench {

inline const char* const kScaleUser = "user_name=SYSDBA";
inline const char* const kScalePassword = "password=masterkey";

// The five-year shop kept in the build tree, generated on first use. Benches that only read
// open it directly.
inline QString fiveYearCompany() { return ScaleCompany::kept(QCoreApplication::applicationDirPath() + "/escala"); }

// A copy of a company database in dir, gone with dir, for a bench that writes. Every bench
// reads the kept shop, and rows written there, even rolled back or deleted, leave old record
// versions that the engine's garbage collection reads later, inside other benches' timings.
inline QString workingCopy(const QString& source, const QTemporaryDir& dir)
{
    if (!dir.isValid())
        throw std::runtime_error("no se pudo crear la carpeta temporal de la copia");
    const QString copy = dir.filePath(QFileInfo(source).fileName());
    copyDatabase(source, copy);
    return copy;
}

// A copy of the five-year shop in dir, for a bench that writes.
inline QString fiveYearWorkingCopy(const QTemporaryDir& dir) { return workingCopy(fiveYearCompany(), dir); }

// Reads up to one page of an open query, as a grid does; the number of rows read.
inline int readPage(db::Query& q, int page = 100)
{
    int n = 0;
    for (; n < page && !q.eof(); ++n)
        q.next();
    return n;
}

struct ScaleRead {
    const char* name;
    std::function<void(TCON_DB&, const QVariant&)> program;
    std::function<void(TCON_DB&, const QVariant&)> floor;
    double targetMs = 200;
    double targetRatio = 3;
};

struct ScaleFigures {
    double first = 0, firstFloor = 0, worst = 0, worstFloor = 0;
    QVariant worstKey;
    bool met = false;
};

inline double timedBest(TCON_DB& conn, const std::function<void(TCON_DB&, const QVariant&)>& read, const QVariant& key)
{
    return bestMilliseconds(3, [&] { read(conn, key); });
}

// Times one read over the keys (the first is the showcase key); prints figures and plans.
inline ScaleFigures measure(TCON_DB& conn, const ScaleRead& read, const QVariantList& keys)
{
    conn.DB_->plans.clear();
    conn.DB_->collectPlans = true;
    for (const QVariant& key : keys)
        read.program(conn, key);
    const QStringList programPlans = conn.DB_->plans;
    conn.DB_->plans.clear();
    for (const QVariant& key : keys)
        read.floor(conn, key);
    QStringList floorPlans = conn.DB_->plans;
    floorPlans.removeDuplicates();
    conn.DB_->collectPlans = false;
    QStringList distinct = programPlans;
    distinct.removeDuplicates();

    ScaleFigures f;
    for (int i = 0; i < keys.size(); ++i) {
        const double t = timedBest(conn, read.program, keys[i]);
        const double floor = timedBest(conn, read.floor, keys[i]);
        if (i == 0) {
            f.first = t;
            f.firstFloor = floor;
        }
        if (t > f.worst) {
            f.worst = t;
            f.worstFloor = floor;
            f.worstKey = keys[i];
        }
    }
    // A floor under a tenth of a millisecond counts as a tenth: below that the ratio says nothing.
    auto ratio = [](double t, double floor) { return t / std::max(floor, 0.1); };
    f.met = f.first < read.targetMs && f.worst < read.targetMs && ratio(f.first, f.firstFloor) <= read.targetRatio
            && ratio(f.worst, f.worstFloor) <= read.targetRatio;
    std::printf("%s\n", read.name);
    std::printf("  primera:         %8.2f ms  piso %7.2f ms  razon %5.2f\n", f.first, f.firstFloor,
                ratio(f.first, f.firstFloor));
    std::printf("  peor de %2lld:     %8.2f ms  piso %7.2f ms  razon %5.2f  (clave %s)\n",
                static_cast<long long>(keys.size()), f.worst, f.worstFloor, ratio(f.worst, f.worstFloor),
                qPrintable(f.worstKey.toString()));
    if (read.targetRatio < 1e6)
        std::printf("  meta: menos de %.0f ms y razon hasta %.0f: %s\n", read.targetMs, read.targetRatio,
                    f.met ? "CUMPLE" : "NO CUMPLE");
    else
        std::printf("  meta: menos de %.0f ms: %s\n", read.targetMs, f.met ? "CUMPLE" : "NO CUMPLE");
    for (const QString& plan : distinct)
        std::printf("  plan: %s\n", qPrintable(QString(plan).replace("\n", "\n        ")));
    for (const QString& plan : floorPlans)
        std::printf("  plan del piso: %s\n", qPrintable(QString(plan).replace("\n", "\n        ")));
    std::fflush(stdout);
    return f;
}

// The plain SELECT of a floor: bound by name, read to its first page.
inline void floorRead(TCON_DB& conn, const QString& sql, const QVariantMap& params, int page = 100)
{
    db::Query q;
    conn.SET_PROPERTIES(q);
    q.setSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bind(it.key(), it.value());
    q.open();
    readPage(q, page);
}

}  // namespace bench
