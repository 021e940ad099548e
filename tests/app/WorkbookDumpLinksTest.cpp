// The hyperlink and dv lines of the corpus workbooks that have any, against
// openpyxl, xlrd and LibreOffice's conversions (tests/data/wbdump/links.tsv,
// made by links_expected.py; see the README there).
#include <gtest/gtest.h>

#include "CorpusDump.h"
#include "TestData.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/WorkbookDump.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace {

using zvtest::ReadText;

std::vector<std::string> Split(const std::string& line, char sep)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, sep);)
        fields.push_back(field);
    if (!line.empty() && line.back() == sep)
        fields.emplace_back();
    return fields;
}

// A dv line with its ranges sorted, and without the formulas its rule does
// not use: LibreOffice writes "0" for them (the readers agree on the rest).
std::string Normalized(const std::string& line)
{
    if (!line.starts_with("dv\t"))
        return line;
    std::vector<std::string> f = Split(line, '\t');
    if (f.size() < 7)
        return line;
    std::vector<std::string> ranges = Split(f[2], ' ');
    std::sort(ranges.begin(), ranges.end());
    f[2].clear();
    for (const std::string& r : ranges)
        f[2] += (f[2].empty() ? "" : " ") + r;
    const bool twoBounds = f[4] == "between" || f[4] == "notBetween";
    if (f[3] == "any")
        f[5].clear();
    if (f[3] == "any" || f[3] == "list" || f[3] == "custom" || !twoBounds)
        f[6].clear();
    std::string out;
    for (size_t i = 0; i < f.size(); ++i)
        out += (i ? "\t" : "") + f[i];
    return out;
}

TEST(WorkbookDump, HyperlinksAndValidationsMatchIndependentReaders)
{
    std::istringstream expected(ReadText(zvtest::TestData("wbdump/links.tsv")));
    std::vector<std::string> files;
    std::map<std::string, std::vector<std::string>> lines;
    for (std::string line; std::getline(expected, line);) {
        if (line.starts_with("#file\t"))
            files.push_back(line.substr(6));
        else if (!files.empty())
            lines[files.back()].push_back(Normalized(line));
    }
    ASSERT_EQ(files.size(), 11u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::istringstream dump(zvtest::CorpusDump(zvtest::TestData((file.ends_with(".xls") ? "biff8/" : "xlsx/") + file)));
        std::vector<std::string> ours;
        for (std::string line; std::getline(dump, line);)
            if (line.starts_with("hyperlink\t") || line.starts_with("dv\t"))
                ours.push_back(Normalized(line));
        std::vector<std::string> theirs = lines[file];
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(ours, theirs);
    }
}

} // namespace
