// The chart lines of the workbook dump. Every workbook of the corpus that
// holds charts loads and lists them; their series formulas are compared
// with those an independent script reads from the files' XML
// (tests/data/charts: the .xlsx files as they are, the .xls files through
// LibreOffice's conversion); differences.tsv lists where the two differ,
// and why. The chart lines themselves are compared with the committed dumps.
#include <gtest/gtest.h>

#include "CorpusDump.h"
#include "TestData.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/WorkbookDump.h"
#include "app/WorkbookDumpCharts.h"
#include "workbook/XlsChartAccess.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace {

using zvtest::ReadLines;
using zvtest::SplitFields;
using zvtest::JoinTabs;

// path under tests/data, and whether charts/NAME.series.tsv holds the
// independent reader's series for it.
const struct {
    const char* Path;
    bool Compared;
} ChartWorkbooks[] = {
    {"biff8/calamine__OOM_alloc.xls", true},
    {"biff8/edr__Test_git_issue321.xls", true},
    {"biff8/poi__12843-1.xls", true},
    {"biff8/poi__34775.xls", true},
    {"biff8/poi__WithThreeCharts.xls", true},
    {"biff8/xlrd__Formate.xls", true},
    {"edge/edr__Test_git_issue_467_empty_continue_leftoverbytes.xls", true},
    {"xlsx/poi__57181.xlsm", true},
    {"xlsx/poi__stress024.xlsx", true},
    {"xlsx/sheetjs__BlankSheetTypes.xlsm", true},
    {"biff5/sheetjs__pivot_table_test.xls", true},
};

std::string BaseName(const std::string& path) { return path.substr(path.find('/') + 1); }

// The dump's lines of the sections given (one or more, split by '|').
std::vector<std::string> ChartLinesOf(const std::string& path, const std::string& sections)
{
    std::istringstream dump(zvtest::CorpusDump(zvtest::TestData(path)));
    std::vector<std::string> wanted;
    std::istringstream names(sections);
    for (std::string name; std::getline(names, name, '|');)
        wanted.push_back(name + "\t");
    std::vector<std::string> lines;
    for (std::string line; std::getline(dump, line);)
        for (const std::string& w : wanted)
            if (line.rfind(w, 0) == 0)
                lines.push_back(line);
    return lines;
}

// What one comparison reads: the independent reader's file (charts/NAME
// plus the suffix), the word put before its rows (empty when they hold
// it), our sections, the differences file and how many fields after the
// section word name one of our lines in it (sheet, chart[, series]).
struct TComparison {
    std::string Suffix;
    std::string Prefix;
    std::string Sections;
    std::string Differences;
    size_t KeyFields;
};

const TComparison SeriesComparison{".series.tsv", "chartseries\t", "chartseries", "differences.tsv", 3};
const TComparison AxesComparison{".axes.tsv", "", "chartaxis|charttitle|chartlegend", "axes-differences.tsv", 2};
const TComparison FormatComparison{
    ".format.tsv", "",
    "charttext|chartframe|chartaxisformat|chartpointformat|chartlegendentry|charterrorbar|chartlegendtext",
    "format-differences.tsv", 2};

std::string KeyOf(const std::vector<std::string>& fields, size_t keyFields)
{
    std::string key;
    for (size_t i = 1; i <= keyFields && i < fields.size(); ++i)
        key += (i > 1 ? "|" : "") + fields[i];
    return key;
}

// The independent reader's lines with the listed differences applied: a
// row file, line (1-based), field (1-based), expected value, our value,
// reason. Rows whose field is "*" name lines of ours that the other reader
// does not have (line: our line; our value: the line's key); OursCompared
// leaves them out.
std::vector<std::string> ExpectedLines(const std::string& file, const TComparison& c)
{
    std::vector<std::string> lines;
    for (const std::string& row : ReadLines(zvtest::TestData("charts/" + file + c.Suffix)))
        lines.push_back(c.Prefix + row);
    for (const std::string& row : ReadLines(zvtest::TestData("charts/" + c.Differences))) {
        const std::vector<std::string> d = SplitFields(row);
        if (d.size() < 6 || d[0] != file || d[2] == "*")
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

std::vector<std::string> OursCompared(const std::string& path, const TComparison& c)
{
    const std::string file = BaseName(path);
    std::vector<std::string> lines = ChartLinesOf(path, c.Sections);
    std::vector<bool> extra(lines.size(), false);
    for (const std::string& row : ReadLines(zvtest::TestData("charts/" + c.Differences))) {
        const std::vector<std::string> d = SplitFields(row);
        if (d.size() < 6 || d[0] != file || d[2] != "*")
            continue;
        const size_t line = std::stoul(d[1]) - 1;
        EXPECT_LT(line, lines.size()) << row;
        if (line >= lines.size())
            continue;
        EXPECT_EQ(KeyOf(SplitFields(lines[line]), c.KeyFields), d[4]) << "stale difference: " << row;
        extra[line] = true;
    }
    std::vector<std::string> kept;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!extra[i])
            kept.push_back(lines[i]);
    return kept;
}

// Without the series number, sorted: the series order is not compared.
// LibreOffice keeps the file order within a chart group, where the engine
// follows the plot order the DATAFORMAT records give (poi__12843-1.xls).
std::vector<std::string> Unordered(std::vector<std::string> lines)
{
    for (std::string& line : lines) {
        std::vector<std::string> fields = SplitFields(line);
        if (fields.size() > 4)
            fields.erase(fields.begin() + 3);
        line = JoinTabs(fields);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(ChartDump, SeriesFormulasMatchTheIndependentReader)
{
    for (const auto& w : ChartWorkbooks) {
        if (!w.Compared)
            continue;
        SCOPED_TRACE(w.Path);
        EXPECT_EQ(Unordered(OursCompared(w.Path, SeriesComparison)),
                  Unordered(ExpectedLines(BaseName(w.Path), SeriesComparison)));
    }
}

// Axes in plot-area order, each chart's title and legend after its axes.
TEST(ChartDump, AxesAndLegendsMatchTheIndependentReader)
{
    for (const auto& w : ChartWorkbooks) {
        if (!w.Compared)
            continue;
        SCOPED_TRACE(w.Path);
        EXPECT_EQ(OursCompared(w.Path, AxesComparison), ExpectedLines(BaseName(w.Path), AxesComparison));
    }
}

// The text and frame options of the binary charts, their axes' lines, fills
// and labels, their series' point formats and their legends' texts against a
// walk of their records (charts/chart_formats_from_records.py, with olefile).
TEST(ChartDump, TextsFramesAndFormatsMatchTheRecordWalk)
{
    for (const auto& w : ChartWorkbooks) {
        const std::string path = w.Path;
        if (path.rfind("biff8/", 0) != 0 && path.rfind("edge/", 0) != 0)
            continue;
        SCOPED_TRACE(path);
        EXPECT_EQ(OursCompared(path, FormatComparison), ExpectedLines(BaseName(path), FormatComparison));
    }
}

TEST(ChartDump, ChartLinesMatchTheCommittedDumps)
{
    for (const auto& w : ChartWorkbooks) {
        SCOPED_TRACE(w.Path);
        EXPECT_EQ(ChartLinesOf(w.Path, "chart"), ReadLines(zvtest::TestData("charts/" + BaseName(w.Path) + ".chart.txt")));
    }
}

// Edits of an Open XML chart through the workbook object show in the dump.
TEST(ChartDump, EditsOfAnOpenXmlChartShow)
{
    zv::TXlsFile file;
    file.Open(zv::Utf8ToUtf16(zvtest::TestData("storage/poi__WithThreeCharts-libreoffice.xlsx")));
    file.SetActiveSheetIndex(3);
    ASSERT_TRUE(file.GetChart(1, u"")->AddSeries(u"Cubes", u"=Sheet1!$F$1:$F$6", u""));
    ASSERT_TRUE(file.GetChart(1, u"")->DeleteSeries(0));
    ASSERT_TRUE(file.GetChart(1, u"")->DeleteLegend());
    std::string out;
    vf::DumpCharts(file, 3, out);
    EXPECT_EQ(out, "chart\tSheet3\t1\tembedded\tA1:J15\tarea\t2\t\n"
                   "chartseries\tSheet3\t1\t1\t\"Squares\"\t\tSheet1!$E$1:$E$6\t\n"
                   "chartseries\tSheet3\t1\t2\t\"Cubes\"\t\tSheet1!$F$1:$F$6\t\n"
                   "chartaxis\tSheet3\t1\t1\tcatAx\t1\t0\t\t\t\t0\t0\tout\tnone\tnextTo\t\n"
                   "chartaxis\tSheet3\t1\t2\tvalAx\t1\t0\t\t\t\t1\t0\tout\tnone\tnextTo\t\n"
                   "charttitle\tSheet3\t1\t\"Sheet 3 Chart with Title\"\n");
}

} // namespace
