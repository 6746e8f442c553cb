#pragma once
#include "platform/db/Query.h"
#include <QDate>

class TCON_DB;

// The cash cuts (CORTE_CAJA) generated from the first day's midnight to the midnight after the
// last day, that midnight included, of every company and point of sale, by number.
class CashCutList {
public:
    static void list(db::Query& query, const QDate& from, const QDate& to);
    static double total(TCON_DB& conn, const QDate& from, const QDate& to);
    // Their numbers joined by ",".
    static QString numbers(TCON_DB& conn, const QDate& from, const QDate& to);
};
