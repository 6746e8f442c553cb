#pragma once
#include <QObject>

class QHeaderView;

// Keeps every column of the program's grids at least as wide as its title, so a title never
// reads cut: a grid without room for all of them scrolls sideways instead. Made once, it
// watches the titles of every grid the application shows, whenever its columns are set,
// resized (by the screen or by the user) or sorted.
class WholeTitles : public QObject {
    Q_OBJECT
public:
    explicit WholeTitles(QObject* parent = nullptr);
    ~WholeTitles() override;

    // The width a column's title needs to read whole, sort arrow included when it shows one.
    static int titleWidth(const QHeaderView* header, int logicalIndex);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void watch(QHeaderView* header);
    // Titles a model sets or changes after its columns are made are fitted too.
    static void followModel(QHeaderView* header);
    static void fit(QHeaderView* header);
    static void fitColumn(QHeaderView* header, int logicalIndex);
};
