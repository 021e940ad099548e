#pragma once
// The reports a load hands to the error event, kept while the collector
// lives (it is the process-wide listener meanwhile).
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/ZuraVezErrorInfo.h"

namespace zv::test {

class TReportCollector {
public:
    TReportCollector()
    {
        ZuraVezTrace::SetOnError([this](const TZuraVezErrorInfo& info) { Reports.emplace_back(info.ErrorKind, info.Message); });
    }
    ~TReportCollector() { ZuraVezTrace::SetOnError({}); }
    TReportCollector(const TReportCollector&) = delete;
    TReportCollector& operator=(const TReportCollector&) = delete;

    int Count(ZuraVezError kind) const
    {
        return static_cast<int>(std::count_if(Reports.begin(), Reports.end(),
                                              [kind](const auto& r) { return r.first == kind; }));
    }
    // Whether a report's message holds the text.
    bool Mentions(std::u16string_view text) const
    {
        return std::any_of(Reports.begin(), Reports.end(),
                           [text](const auto& r) { return r.second.find(text) != std::u16string::npos; });
    }

    std::vector<std::pair<ZuraVezError, std::u16string>> Reports;
};

} // namespace zv::test
