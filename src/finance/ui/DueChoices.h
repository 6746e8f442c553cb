#pragma once
#include <QList>

class QCheckBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// The due-state choices of the accounts queries, each screen laying them out its own way:
// "TODAS" (chosen) with "PAGADAS", "VENCIDAS", and "POR VENCER" with its days (hidden).
struct DueChoices {
    DueChoices();

    QRadioButton* all;
    QRadioButton* overdue;
    QRadioButton* dueSoon;
    QSpinBox* days;
    QCheckBox* paid;
};

// The legends of the colours of listed invoices: paid, several days, due soon, overdue.
QList<QLabel*> dueLegends();
