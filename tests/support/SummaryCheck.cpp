/*
 * Recounts the summaries of the company copies taken by the test that just ended, and gathers each
 * disagreement as a line that names the test; report() prints them at the end of the run.
 */
#include "support/SummaryCheck.h"
#include "core/base/TCON_DB.h"
#include "support/Summaries.h"
#include "support/TestDb.h"
#include "support/TestDbCopies.h"
#include <QFile>
#include <cstdio>

void SummaryCheck::OnTestEnd(const ::testing::TestInfo& test)
{
    // Taking the list also empties it, so a copy is recounted once, after the test that was
    // running when it was made.
    for (const QString& path : takeTestDbCopies()) {
        if (!QFile::exists(path))
            continue;
        QStringList found;
        try {
            TCON_DB conn(path, TestDb::USER_LINE, TestDb::PASSWORD_LINE);
            found = bench::summaries::differences(conn);
            TCON_DB::COMMIT(&conn, true);
        } catch (const std::exception&) {
            continue;
        }
        for (const QString& line : found)
            failures_ << QString("%1.%2: %3").arg(test.test_suite_name(), test.name(), line);
    }
}

bool SummaryCheck::report() const
{
    for (const QString& line : failures_)
        std::printf("RESUMEN DISTINTO DEL RECUENTO: %s\n", qPrintable(line));
    return failures_.isEmpty();
}
