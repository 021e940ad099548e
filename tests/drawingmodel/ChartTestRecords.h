#pragma once
// Chart records built by a test, kept alive while the tree reads them.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "drawingmodel/chart/ChartTree.h"
#include "formulas/FunctionCache.h"

namespace zvtest {

class TChartTestRecords {
public:
    TChartTestRecords& Add(int32_t id, zv::TBytes body = {})
    {
        bodies_.push_back(std::make_unique<zv::TBytes>(std::move(body)));
        raw_.push_back({id, *bodies_.back()});
        return *this;
    }
    std::span<const zv::TChartRawRecord> Raw() const { return raw_; }

private:
    std::vector<std::unique_ptr<zv::TBytes>> bodies_;
    std::vector<zv::TChartRawRecord> raw_;
};

// The chart tree of records built by a test, read with its own function cache.
struct TLoadedChart {
    zv::TFunctionCache Functions;
    zv::TChartDef Chart;
    explicit TLoadedChart(const TChartTestRecords& records)
    {
        Chart.LoadChartRecords(records.Raw(), {&Functions, nullptr});
    }
};

} // namespace zvtest
