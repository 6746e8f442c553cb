#pragma once
#include <QLabel>

// A label of one line that never asks for more width than it is given: a text too long for it
// ends in "…" and is read whole in its tooltip.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    void clear();
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
