#pragma once
#include "sales/data/LinesLeftToCredit.h"

// What a credit note's line that asks for the rest of a document line takes of what the notes in
// force left of it: the largest money, at cents, whose tax rows each lie within the bounds the SAT
// takes for their bases, never taking more base or tax of a row than is left of it, nor more money
// than the line has left, the IEPS rows of each base fitting within what is taken of that base (an
// IEPS row within all the bases, within what they leave together; where they cannot all fit, the
// rows of the lowest rates give up money first). A row may give up base so that its tax fits, or
// tax so that its base does, leaving, wherever a part can, a cent of tax at most with its base
// within the bounds (a VAT row, where that would have an IEPS row within its base leave more, a
// cent of its tax without base); an IEPS row that the part of its base takes only by leaving more
// than a cent of its tax lies within all the bases, where what the others leave beside their own
// IEPS rows lets it leave less (another IEPS row giving it a cent of its base's room where it then
// leaves a cent at most itself, the money taken the same); a row whose rest lies within the bounds goes whole, and so does
// what is left when all of it does. Money bearing no VAT, or VAT at 0 %, gives up with its IEPS
// rows the money they give up, and a VAT row bearing tax keeps the base its IEPS rows keep (their
// money is part of it), a cent at least while they keep any, so the line keeps money while its rows
// do. The cents the bounds let no part take stay with the document; a line of which no cent can be
// taken so takes nothing.
namespace linerest {

LinesLeftToCredit::Money largestPart(const LinesLeftToCredit::Money& left);

}  // namespace linerest
