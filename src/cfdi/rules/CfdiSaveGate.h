#pragma once

class TCON_DB;
class TVENTAGRAL;

// The build's own judgement of a document a save is about to keep.
namespace cfdigate {

// Builds on conn, inside the transaction that has just written the document (venta as written:
// its company, kind, series, folio, customer, warehouse and CFDI version), the unsigned CFDI its
// stamping would build, and raises, in the build's words, whatever that build refuses (a
// document without concepts, its header, an export without its Comercio Exterior, its figures).
// Nothing for a document that gets no CFDI. Runs as a trial (cfditrial): writes no file, and what
// the build writes stays in the caller's transaction.
void refuseUnbuildable(const TVENTAGRAL& venta, TCON_DB& conn);

}  // namespace cfdigate
