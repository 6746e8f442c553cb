#pragma once
#include <QObject>

class QHeaderView;

// Keeps every column of the program's grids at least as wide as its title, so a title never
// reads cut: a grid without room for all of them scrolls sideways instead. Made once, it
// watches the titles of every grid the application shows, whenever its columns are set,
// resized (by the screen or by the user) or sorted. Columns a screen sizes from the shop's own
// settings can be let alone.
class WholeTitles : public QObject {
    Q_OBJECT
public:
    explicit WholeTitles(QObject* parent = nullptr);
    ~WholeTitles() override;

    // The width a column's title needs to read whole, sort arrow included when it shows one.
    static int titleWidth(const QHeaderView* header, int logicalIndex);
    // The columns given (in place of any given before) keep the widths the screen sets after
    // this call, narrower than their titles or 0 too: a width the shop configured is taken as
    // given. The header's least section size becomes 0 for them.
    static void leaveAlone(QHeaderView* header, const QList<int>& logicalIndexes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void watch(QHeaderView* header);
    // Titles a model sets or changes after its columns are made are fitted too.
    static void followModel(QHeaderView* header);
    static void fit(QHeaderView* header);
    static void fitColumn(QHeaderView* header, int logicalIndex);
};
