#pragma once

struct TDATA_GEN;

// The one operation of every printable form: fill the form's report from the record.
// It neither previews nor prints; failures are raised with a Spanish message.
// Holding an IRPT never owns the form.
class IRPT {
public:
    virtual ~IRPT() = default;
    virtual void PRINT_RPT(TDATA_GEN& DATOS) = 0;
};

// Hands a record to a form.
class TIRPT_IMP {
public:
    void LOAD_RPT(IRPT& RTP, TDATA_GEN& DATOS) { RTP.PRINT_RPT(DATOS); }
};
