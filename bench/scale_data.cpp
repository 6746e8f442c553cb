// Generates (once) the five-year shop the scale benchmarks share and prints where it is kept;
// a database already made from the same seed and schema is reused. With a scale below 1
// ("scale_data 0.01") it makes a smaller one afresh and prints its counts, check and time.
#include "core/base/DbSchema.h"
#include "support/ScaleCompany.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = app.applicationDirPath() + "/escala";
    try {
        const double scale = argc > 1 ? QString(argv[1]).toDouble() : 1.0;
        if (scale >= 1.0) {
            std::printf("empresa de cinco anios: %s\n", qPrintable(bench::ScaleCompany::kept(folder)));
            return 0;
        }
        QDir().mkpath(folder);
        const QString path = folder + QString("/prueba_%1.fdb").arg(scale);
        QFile::remove(path);
        DbSchema::createCompanyDatabase(path, "masterkey", true, false);
        QElapsedTimer timer;
        timer.start();
        bench::ScalePlan plan;
        plan.scale = scale;
        const bench::ScaleCounts counts = bench::ScaleCompany(plan).generate(path);
        const qint64 ms = timer.elapsed();
        for (const QString& line : counts.describe())
            std::printf("  %s\n", qPrintable(line));
        const QStringList failures = bench::ScaleCompany::check(path, counts);
        for (const QString& failure : failures)
            std::printf("  INVARIANTE ROTO: %s\n", qPrintable(failure));
        std::printf("generada en %.1f s, revisada en %.1f s, %.3f GB: %s\n", ms / 1000.0,
                    (timer.elapsed() - ms) / 1000.0, QFileInfo(path).size() / 1e9, qPrintable(path));
        return failures.isEmpty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
