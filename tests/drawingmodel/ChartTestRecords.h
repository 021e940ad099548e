#pragma once
// Chart records built by a test, kept alive while the tree reads them.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "drawingmodel/chart/ChartTree.h"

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

} // namespace zvtest
