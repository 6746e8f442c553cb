#pragma once
#include "finance/records/ReceivableFilter.h"
#include <QString>
#include <QVariantMap>

// The conditions of a filter on the receivables aliased C, as lines to add after a WHERE that
// already holds other conditions; every value goes into params (the company as VCIA). Key lists
// are built from whole numbers only.
QString receivableConditions(const ReceivableFilter& filter, QVariantMap& params);
