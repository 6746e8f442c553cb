#pragma once
#include "core/base/RowTypes.h"
#include <QString>
#include <QStringList>
#include <functional>

// The step trail of the letter-size printed CFDI forms: the stage under way and the lines of
// the stages passed, left in "PATH_COMPARTIDOS" + "/ERROR_LOG.TXT" after every print, so a
// failure tells which stage failed and the file how far the print got.
class CfdiStepTrail {
public:
    // The stage about to begin; `mark` also keeps it as a line of the trail.
    void step(const QString& text, bool mark = false);
    // A line the readers put at the top of the trail.
    void insertFirst(const QString& line) { lines_.prepend(line); }
    QStringList& lines() { return lines_; }
    const QString& current() const { return current_; }

    // Runs the stages and writes the trail, replacing the previous file, whether they end or
    // fail; a failure is raised again as "Error " + the stage under way + " |" + its message.
    // Without the setting "PATH_COMPARTIDOS" nothing is written and the settings lookup's own
    // message is raised.
    void run(const TMapString& settings, const std::function<void()>& stages);

private:
    void write(const TMapString& settings) const;
    QStringList lines_;
    QString current_;
};
