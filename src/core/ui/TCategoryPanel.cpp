/*
 * Builds the panel from a checkable header button above a plain body widget. The button's checked
 * state is the one record of whether the panel is open, and its toggled signal shows or hides the
 * body.
 */
#include "core/ui/TCategoryPanel.h"
#include <QPushButton>
#include <QVBoxLayout>

TCategoryPanel::TCategoryPanel(const QString& caption, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    header_ = new QPushButton(caption);
    header_->setCheckable(true);
    // Checked before the connection is made, matching a body that starts out unhidden.
    header_->setChecked(true);
    header_->setFocusPolicy(Qt::NoFocus);
    header_->setStyleSheet("text-align: left; font-weight: bold;");
    body_ = new QWidget;
    layout->addWidget(header_);
    layout->addWidget(body_);
    connect(header_, &QPushButton::toggled, body_, &QWidget::setVisible);
}

bool TCategoryPanel::isExpanded() const { return header_->isChecked(); }

void TCategoryPanel::setExpanded(bool expanded) { header_->setChecked(expanded); }

QString TCategoryPanel::caption() const { return header_->text(); }

void TCategoryPanel::setCaption(const QString& caption) { header_->setText(caption); }
