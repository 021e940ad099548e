#pragma once
// A chart's GELFRAME records: the fill of a frame, series or wall as an
// OfficeArt property table (an OPT record) whose body continues in the data
// of the GELFRAME records that follow the first in the same list.
#include <cstddef>
#include <vector>

#include "drawing/officeart/ShapeOptions.h"
#include "drawingmodel/chart/ChartRecords.h"

namespace zv {

// The property table of the OPT record that starts in the GELFRAME at
// index; next receives the index after the last record it read. A header
// that does not fit, a body that runs past the list or into a record that is
// no GELFRAME, or a table that does not decode: XlsErr 20.
TShapeOptions ReadChartGelFrame(const std::vector<TChartRecordPtr>& list, size_t index, size_t* next = nullptr);

} // namespace zv
