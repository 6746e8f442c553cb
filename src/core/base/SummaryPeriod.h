#pragma once
#include <QDate>
#include <QDateTime>

// A period of whole days split for the monthly summaries the database keeps: the whole months
// inside it are read from the summaries, the days before and after them from the rows summed.
struct SummaryPeriod {
    QDateTime from, to;          // the period, from its first moment up to (not including) to
    QDate firstMonth, endMonth;  // the whole months, from firstMonth up to (not including) endMonth
    QDateTime monthsFrom() const { return firstMonth.startOfDay(); }
    QDateTime monthsTo() const { return endMonth.startOfDay(); }
    bool hasWholeMonths() const { return firstMonth < endMonth; }

    // The days first to last, both whole. Without a whole month inside, the months are empty
    // and both sit at the period's end.
    static SummaryPeriod of(const QDate& first, const QDate& last)
    {
        SummaryPeriod p;
        p.from = first.startOfDay();
        p.to = last.addDays(1).startOfDay();
        p.firstMonth = first.day() == 1 ? first : QDate(first.year(), first.month(), 1).addMonths(1);
        const QDate after = last.addDays(1);
        p.endMonth = QDate(after.year(), after.month(), 1);
        if (p.firstMonth >= p.endMonth)
            p.firstMonth = p.endMonth = after;
        return p;
    }
};
