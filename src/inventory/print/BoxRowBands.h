#pragma once

namespace rpt {
class DetailBand;
class ListSource;
}  // namespace rpt

// The rows of a box printout: one detail band over rows that carry either a text line
// ("TEXTO") or a row of boxes, each box its number over its weight ("N1".."Nn", "K1".."Kn").
// Adds to detail the child band of the boxes, perRow boxes of boxWidth across, and shows
// each row as the one or the other.
void addBoxRowBands(rpt::DetailBand* detail, rpt::ListSource* rows, int perRow, double boxWidth, double rowHeight);
