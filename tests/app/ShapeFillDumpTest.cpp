// The fills and lines of the xlsx/ workbooks whose shapes refer to the theme
// (a:style): the engine's shapefill lines against the committed dump, and
// against LibreOffice's reading (tests/data/shapefill, differences listed in
// differences.tsv).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "CorpusDump.h"
#include "TestData.h"
#include "app/WorkbookDump.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace {

using TRow = std::vector<std::string>;

// The rows of a tab-separated file of tests/data ('#' lines left out).
std::vector<TRow> Rows(const std::string& relative)
{
    const std::vector<uint8_t> bytes = zvtest::ReadTestData(relative);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<TRow> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        TRow row(1);
        for (char c : line) {
            if (c == '\t')
                row.emplace_back();
            else
                row.back().push_back(c);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> ShapeFillLines(const std::string& file)
{
    std::istringstream dump(zvtest::CorpusDump(zvtest::TestData("xlsx/" + file)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(dump, line);)
        if (line.starts_with("shapefill\t"))
            lines.push_back(file + "\t" + line);
    return lines;
}

// File, sheet and shape name, with the shape's place among those of the
// same name (LibreOffice lists a sheet's shapes in another order).
using TShapeKey = std::tuple<std::string, std::string, std::string, int>;

template <class F>
std::map<TShapeKey, TRow> ByShape(const std::vector<TRow>& rows, F key)
{
    std::map<TShapeKey, TRow> out;
    std::map<std::tuple<std::string, std::string, std::string>, int> seen;
    for (const TRow& row : rows) {
        const auto [file, sheet, name] = key(row);
        out[{file, sheet, name, seen[{file, sheet, name}]++}] = row;
    }
    return out;
}

} // namespace

TEST(ShapeFillDump, TheWorkbooksGiveTheCommittedLines)
{
    std::map<std::string, std::vector<std::string>> expected;
    for (const TRow& row : Rows("shapefill/expected.tsv")) {
        std::string line = row[0];
        for (size_t i = 1; i < row.size(); ++i)
            line += "\t" + row[i];
        expected[row[0]].push_back(line);
    }
    ASSERT_EQ(expected.size(), 2u);
    for (const auto& [file, lines] : expected) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ShapeFillLines(file), lines);
    }
}

TEST(ShapeFillDump, FillsAndLinesEqualLibreOfficesReadingBarTheListedDifferences)
{
    // LibreOffice: file, sheet, name, fill, fill colour, stroke, stroke colour, width.
    const auto theirs = ByShape(Rows("shapefill/libreoffice.tsv"), [](const TRow& r) {
        return std::tuple(r[0], r[1], r[2]);
    });
    // The engine: file, section, sheet, id, name, fill, colour, line, colour, width, picture.
    std::vector<TRow> shapes;
    // Comment boxes (VML shapes without a name) are none of LibreOffice's
    // drawing shapes.
    for (const TRow& row : Rows("shapefill/expected.tsv"))
        if (row.size() > 10 && row[10].empty() && !row[4].empty())
            shapes.push_back(row);
    const auto ours = ByShape(shapes, [](const TRow& r) { return std::tuple(r[0], r[2], r[4]); });
    ASSERT_EQ(theirs.size(), 62u);
    ASSERT_EQ(ours.size(), theirs.size());

    std::set<std::string> listed, found;
    for (const TRow& d : Rows("shapefill/differences.tsv"))
        listed.insert(d[0] + "|" + d[1] + "|" + d[2] + "|" + d[3] + "|" + d[4] + "|" + d[5]);
    const auto rgb = [](const std::string& argb) { return argb.size() == 8 ? argb.substr(2) : argb; };
    for (const auto& [key, lo] : theirs) {
        const std::string shape = std::get<0>(key) + "|" + std::get<1>(key) + "|" + std::get<2>(key);
        SCOPED_TRACE(shape);
        const auto it = ours.find(key);
        ASSERT_NE(it, ours.end());
        const TRow& en = it->second;
        EXPECT_EQ(en[5], lo[3]);  // none or solid in both
        const bool stroked = lo[5] != "none";
        EXPECT_EQ(en[7] != "none", stroked);
        const auto compare = [&](const char* field, const std::string& theirValue, const std::string& ourValue) {
            if (theirValue == ourValue)
                return;
            const std::string id = shape + "|" + field + "|" + theirValue + "|" + ourValue;
            EXPECT_TRUE(listed.count(id)) << "not listed: " << id;
            found.insert(id);
        };
        if (lo[3] == "solid")
            compare("fillcolor", lo[4], rgb(en[6]));
        if (stroked) {
            compare("linecolor", lo[6], rgb(en[8]));
            // LibreOffice writes widths in thousandths of an inch.
            EXPECT_NEAR(std::stol(en[9]), std::stol(lo[7]), 914400 / 2000 + 1);
        }
    }
    // Every listed difference still happens.
    EXPECT_EQ(found, listed);
}
