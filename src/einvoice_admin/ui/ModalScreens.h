#pragma once
#include <QString>
#include <optional>

class QWidget;

// Shows a screen of the main window's kind (freed when it closes) as a modal window and
// returns once it is closed.
void showModal(QWidget* screen, QWidget* owner);

// A currency picked in the currency catalog (TFMONEDA, its SAT button off), shown modally.
struct PickedCurrency {
    QString satKey;
    QString description;
    int systemId = 0;
};
// None when the catalog was closed without a choice.
std::optional<PickedCurrency> pickCurrency(QWidget* owner);
