/*
 * Declares a collapsible panel that keeps its caption and its open state in the header button.
 */
#pragma once
#include <QWidget>

class QPushButton;

// A titled group whose body opens and closes.
class TCategoryPanel : public QWidget {
    Q_OBJECT
public:
    TCategoryPanel(const QString& caption, QWidget* parent = nullptr);
    // Starts without a layout, so the caller sets one for its contents.
    QWidget* body() const { return body_; }
    bool isExpanded() const;
    void setExpanded(bool expanded);
    QString caption() const;
    void setCaption(const QString& caption);

private:
    QPushButton* header_;
    QWidget* body_;
};
