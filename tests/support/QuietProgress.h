#pragma once
#include "cfdi/rules/ICFDI.h"

// A progress bar nobody watches, for builders and stampings run without a window.
class QuietProgress : public TCFDIProgress {
public:
    int Max() const override { return 10; }
    void SetPosition(int) override {}
};
