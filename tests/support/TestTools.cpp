/*
 * Runs outside programs for the tests, waiting up to a minute, and cuts pdftotext's output into
 * pages at its form feeds.
 */
#include "support/TestTools.h"
#include <QProcess>

QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList pdfPages(const QString& path)
{
    QStringList pages = runTool("pdftotext", {"-layout", path, "-"}).split('\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}
