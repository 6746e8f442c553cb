#pragma once
#include "core/base/KeptWork.h"
#include "finance/data/tPolGral.h"
#include <QDateTime>
#include <QString>

class TCON_DB;

// The capture of one journal entry on the screen's connection: the entry is one unit, written
// in the connection's transaction and committed on save, rolled back on cancel or close. A
// new entry's number comes from the journal's counter; a typed one stays as typed.
// An entry whose transaction was lost with the server is not written again (its number and lines
// went with it, and another workstation may have taken the number since): the capture's next call
// rolls back what is left, ends the capture and raises WorkLost, so nothing of it is stored in part.
class JournalCapture {
public:
    enum class State { Initial, Viewing, Capturing };
    // Longest wait, in seconds, for a row another workstation's open capture holds.
    static constexpr int LOCK_TIMEOUT = 2;

    JournalCapture(int kind, TCON_DB& conn);

    // Opens the saved entry of the typed number (read-only) or creates it, or the next number
    // when nothing is typed, dated when. Any failure raises "Error BUSCAR: " + its reason.
    State open(const QString& typed, const QDateTime& when);
    // Commits the entry and its lines.
    void save();
    // Rolls back everything not saved.
    void cancel();

    // A new line's number, counting the unsaved lines.
    int nextLine();
    // Raises unless the line charges a sub-account of this journal.
    void checkLine(const QString& account, const QString& subAccount);
    double total();

    int kind() const { return kind_; }
    State state() const { return state_; }
    int folio() const { return folio_; }
    const QDateTime& date() const { return date_; }

private:
    int kind_;
    TCON_DB& conn_;
    KeptWork kept_;
    tPolGral entries_;
    State state_ = State::Initial;
    int folio_ = 0;
    QDateTime date_;
};
