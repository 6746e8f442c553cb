#pragma once
#include <functional>

class TCON_DB;
class TVENTAGRAL;

// The CFDI build's judgement of a document its save is about to keep, set by the program (the
// build is a layer above sales: cfdigate::refuseUnbuildable).
namespace salecfdigate {

// Raises the build's refusal of the document written on conn, venta its header as written.
using Gate = std::function<void(const TVENTAGRAL& venta, TCON_DB& conn)>;
void set(Gate gate);

// Before a document of kind tipoDoc takes its folio, under a savepoint of conn's transaction:
// write writes the whole document (its lines, header, money rows) under a trial folio and
// returns its header as written; the gate judges it; then everything since the savepoint is
// rolled back, whatever the outcome, the caller's earlier work kept. Raises what write or the
// gate raised. Nothing for a document that gets no CFDI, nor without a gate. Transactions it
// starts wait seconds for a row another workstation holds.
void trial(int tipoDoc, TCON_DB& conn, int lockSeconds, const std::function<TVENTAGRAL()>& write);

// A folio no document has and no other workstation's trial takes at the same time (it is
// conn's transaction's, negated), for a trial whose document has no number of its own yet.
int trialFolio(TCON_DB& conn);

}  // namespace salecfdigate
