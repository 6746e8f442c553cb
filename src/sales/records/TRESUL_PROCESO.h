#pragma once
#include <QString>

// The outcome of a consignment settlement.
struct TRESUL_PROCESO {
    static constexpr int STARTED = 3;
    static constexpr int FINISHED = 4;
    static constexpr int FAILED = 2;

    int STATUS_ID = STARTED;
    QString DESC_RES;  // the message shown to the user
};
