#pragma once
#include <QString>
#include <QStringList>

// A trace of one operation in the working folder: every line added rewrites the whole file
// (UTF-8), so a run that ends abruptly leaves the lines written so far. A trace that cannot be
// written is skipped: the operation's outcome never depends on it.
class TraceFile {
public:
    explicit TraceFile(const QString& fileName);
    void add(const QString& line);

private:
    QString path_;
    QStringList lines_;
};
