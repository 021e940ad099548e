#pragma once
// Where a chart link was read, kept by what the formula book remembers of
// the formulas naming each table, so that a rename finds the link again
// without a walk over every chart.
#include <cstdint>
#include <memory>

namespace zv {

struct TChartLinkPlace {
    // The chart (or Open XML chart part) holding the link, the tree it was
    // read from (a replaced tree leaves the place), its position there and
    // its token list then: a place that no longer shows them is stale.
    std::weak_ptr<void> Chart;
    const void* Tree = nullptr;
    int32_t Link = -1;
    const void* Formula = nullptr;
    bool OpenXml = false;
};

} // namespace zv
