#pragma once
#include "sales/rules/SaleFollowUps.h"

// The sale screens' e-invoice monitor: the modal "MONITOR PROCESOS" over the saved document.
class CfdiMonitorDialog : public CfdiMonitor {
public:
    void run(TCON_DB& conn, const CfdiMonitorJob& job) override;
};
