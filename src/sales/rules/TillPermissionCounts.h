#pragma once
#include "core/base/RowTypes.h"
#include <QList>
#include <QString>

class TPERMISOSXPV;

// The permission counters of one kind, one row per till, as the permissions screen shows and
// changes them before they are saved.
class TillPermissionCounts {
public:
    struct Row {
        QString till;
        int read = 0;     // as stored when loaded
        int current = 0;  // as changed on the screen; may go below 0
    };

    TillPermissionCounts(int kind, const QString& module) : kind_(kind), module_(module) {}

    void load(TPERMISOSXPV& dao);
    const QList<Row>& rows() const { return rows_; }
    void change(int row, int delta);
    // Writes the rows whose number changed and reloads them.
    void save(TPERMISOSXPV& dao);

private:
    int kind_;
    QString module_;
    QList<Row> rows_;
};
