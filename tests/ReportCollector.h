#pragma once
// The reports a load hands to the error event, kept while the collector
// lives (it is the process-wide listener meanwhile).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/ZuraVezErrorInfo.h"
#include "platform/Utf.h"

namespace zv::test {

class TReportCollector {
public:
    TReportCollector()
    {
        ZuraVezTrace::SetOnError([this](const TZuraVezErrorInfo& info) {
            // A listener reads a report's fields by its kind.
            EXPECT_TRUE(ClassFitsKind(info)) << "kind " << static_cast<int>(info.ErrorKind);
            Reports.emplace_back(info.ErrorKind, info.Message);
        });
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

    // Every message, one per line, for a failed check to print.
    std::string Said() const
    {
        std::string said;
        for (const auto& report : Reports)
            said += Utf16ToUtf8(report.second) + "\n";
        return said;
    }

    std::vector<std::pair<ZuraVezError, std::u16string>> Reports;

private:
    static bool ClassFitsKind(const TZuraVezErrorInfo& info)
    {
        const std::type_info& t = typeid(info);
        switch (info.ErrorKind) {
        case ZuraVezError::XlsTooManyPageBreaks: return t == typeid(TXlsTooManyPageBreaksError);
        case ZuraVezError::XlsxInvalidName: return t == typeid(TXlsxInvalidNameError);
        case ZuraVezError::XlsxMissingPart: return t == typeid(TXlsxMissingPartError);
        case ZuraVezError::RecoveryInvalidName: return t == typeid(TRecoveryInvalidNameError);
        case ZuraVezError::RecoveryInvalidFormulaTokens: return t == typeid(TRecoveryInvalidFormulaTokens);
        case ZuraVezError::RecoveryInvalidFormat: return t == typeid(TRecoveryInvalidFormat);
        case ZuraVezError::RecoveryInvalidDrawing: return t == typeid(TRecoveryInvalidDrawing);
        case ZuraVezError::RecoveryInvalidValue: return t == typeid(TRecoveryInvalidValue);
        }
        return false;
    }
};

} // namespace zv::test
