// The cf lines of the workbook dump against the conditional formats read
// from the files' XML by an independent script (tests/data/condfmt: the
// .xlsx files as they are, the .xls files through LibreOffice's conversion);
// differences.tsv lists where the two must differ, and why.
#include <gtest/gtest.h>

#include "CorpusDump.h"
#include "TestData.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/WorkbookDump.h"
#include "app/WorkbookDumpConditionalLooks.h"
#include "platform/DateTime.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace {

using zvtest::ReadLines;
using zvtest::SplitFields;
using zvtest::JoinTabs;

// The expected lines with the listed differences applied: a row
// file, line (1-based), field (1-based), expected value, our value, reason.
std::vector<std::string> WithDifferences(const std::string& file, std::vector<std::string> lines,
                                         const std::string& differences)
{
    for (const std::string& row : ReadLines(zvtest::TestData("condfmt/" + differences))) {
        const std::vector<std::string> d = SplitFields(row);
        if (d.size() < 6 || d[0] != file)
            continue;
        const size_t line = std::stoul(d[1]) - 1;
        const size_t field = std::stoul(d[2]) - 1;
        EXPECT_LT(line, lines.size()) << row;
        if (line >= lines.size())
            continue;
        std::vector<std::string> fields = SplitFields(lines[line]);
        EXPECT_LT(field, fields.size()) << row;
        if (field >= fields.size())
            continue;
        EXPECT_EQ(fields[field], d[3]) << "stale difference: " << row;
        fields[field] = d[4];
        lines[line] = JoinTabs(fields);
    }
    return lines;
}

std::vector<std::string> Expected(const std::string& file)
{
    return WithDifferences(file, ReadLines(zvtest::TestData("condfmt/" + file + ".cf.txt")), "differences.tsv");
}

std::vector<std::string> ExpectedLooks(const std::string& file)
{
    return WithDifferences(file, ReadLines(zvtest::TestData("condfmt/" + file + ".looks.txt")),
                           "looks-differences.tsv");
}

std::vector<std::string> CfLinesOf(const std::string& path)
{
    std::istringstream dump(zvtest::CorpusDump(zvtest::TestData(path)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(dump, line);)
        if (line.rfind("cf\t", 0) == 0)
            lines.push_back(line);
    return lines;
}

} // namespace

TEST(ConditionalFormatDump, CorpusWorkbooksMatchTheirXml)
{
    for (const char* name : {"openpyxl__conditional-formatting", "poi__ConditionalFormattingSamples", "poi__stress024",
                             "phpss__double_attr_drawing", "phpss__issue.3613"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CfLinesOf(std::string("xlsx/") + name + ".xlsx"), Expected(std::string(name) + ".xlsx"));
    }
    for (const char* name : {"poi__47847", "poi__29982", "phpss__CF_Basic_Comparisons"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CfLinesOf(std::string("biff8/") + name + ".xls"), Expected(std::string(name) + ".xls"));
    }
    // LibreOffice moves this file's formulas to another base cell and adds
    // fonts to its dxfs (condfmt/README.md): kinds and ranges agree.
    auto firstFields = [](const std::vector<std::string>& lines) {
        std::vector<std::string> kept;
        for (const std::string& line : lines) {
            std::vector<std::string> fields = SplitFields(line);
            fields.resize(4);
            kept.push_back(JoinTabs(fields));
        }
        return kept;
    };
    EXPECT_EQ(firstFields(CfLinesOf("biff8/poi__StringContinueRecords.xls")),
              firstFields(ReadLines(zvtest::TestData("condfmt/poi__StringContinueRecords.xls.cf.txt"))));
}

namespace {

std::vector<std::string> OurLooks(const std::string& path)
{
    zv::TXlsFile workbook;
    workbook.Open(zv::Utf8ToUtf16(zvtest::TestData(path)));
    std::string dump;
    for (int32_t sheet = 1; sheet <= workbook.GetSheetCount(); ++sheet) {
        workbook.SetActiveSheetIndex(sheet);
        // The date the expected looks were made for (time-period rules).
        vf::DumpConditionalLooksAt(workbook, sheet, zv::EncodeDate(2007, 12, 14), dump);
    }
    std::istringstream lines(dump);
    std::vector<std::string> looks;
    for (std::string line; std::getline(lines, line);)
        looks.push_back(line);
    return looks;
}

} // namespace

// What the rules do to each cell against an independent computation over the
// same stored values (condfmt/expected_looks.py), differences applied.
TEST(ConditionalFormatDump, LooksMatchAnIndependentComputation)
{
    for (const char* name : {"poi__ConditionalFormattingSamples", "openpyxl__conditional-formatting"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> ours = OurLooks(std::string("xlsx/") + name + ".xlsx");
        const std::vector<std::string> expected = ExpectedLooks(std::string(name) + ".xlsx");
        EXPECT_EQ(ours.size(), expected.size());
        for (size_t i = 0; i < std::min(ours.size(), expected.size()); ++i)
            EXPECT_EQ(ours[i], expected[i]) << "line " << i + 1;
    }
}
