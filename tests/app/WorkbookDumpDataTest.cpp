// wbdump's data sections (connections; sort, filter, scenarios, query tables
// and consolidation of sheets) against an independent reading of the corpus,
// and the property lines of a workbook whose property stream is damaged.
#include <gtest/gtest.h>

#include "CorpusDump.h"
#include "TestData.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/WorkbookDump.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/WorkbookFixtures.h"
#include "workbook/XlsFile.h"

namespace {

// Checks the text that DumpWorkbook prints for data sections, document properties and autofilters.
// Each test produces a dump, keeps the lines whose first word names the wanted section, and
// compares or counts them. Workbooks come from the corpus or, for the damaged property streams,
// are built in memory as compound files. The autofilter test changes one open workbook step by
// step and dumps it after each step; as a dump leaves another sheet active, the sheet has to be
// selected again before each further change.
bool IsDataLine(const std::string& line)
{
    for (const char* section : {"connection\t", "sort\t", "filter\t", "scenarios\t", "querytable\t", "consolidation\t"})
        if (line.starts_with(section))
            return true;
    return false;
}

// A property-set stream with one section holding one 8-bit text property.
std::vector<uint8_t> PropertySet(uint32_t id, const std::string& text)
{
    zv::test::Bytes b;
    // The header takes 28 bytes up to and including the section count. The 16-byte section id and
    // the 4-byte offset bring that to 48, which is the offset written.
    b.u16(0xFFFE).u16(0).u32(0x00020006).zeros(16).u32(1);
    b.zeros(16).u32(48);
    // The stored length counts the terminating zero, and the value is padded to a multiple of
    // four: "ACME" has length 5 and takes 8 bytes.
    const uint32_t length = static_cast<uint32_t>(text.size() + 1);
    const uint32_t padded = (length + 3) / 4 * 4;
    // The section size adds 8 bytes for size and count, 8 for the id and offset pair, 8 for type
    // and length, and the padded text, so 32 for "ACME". The property offset 16 is counted from
    // the section start. The closing zeros hold both terminator and padding, four of them for
    // "ACME".
    b.u32(8 + 8 + 8 + padded).u32(1).u32(id).u32(16).u32(30).u32(length).chars(text).zeros(padded - text.size());
    return b.v;
}

std::string PropertyLines(const std::vector<std::pair<std::u16string, std::vector<uint8_t>>>& streams)
{
    zv::test::TBiff8Book book = zv::test::SimpleBook({"Sheet1"});
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> all = {{u"Workbook", book.Build()}};
    // The property streams go beside the Workbook stream in the same compound file.
    all.insert(all.end(), streams.begin(), streams.end());
    zv::TMemoryStream stream(zv::test::CompoundFile(all));
    zv::TXlsFile workbook;
    workbook.OpenFromStream(stream);
    std::istringstream dump(vf::DumpWorkbook(workbook, {}));
    std::string lines;
    bool sheetSeen = false;
    for (std::string line; std::getline(dump, line);) {
        // Once set, the flag stays set. The defaults line of Sheet1 shows that the dump got past
        // the properties to the sheets.
        sheetSeen = sheetSeen || line.starts_with("defaults\tSheet1");
        if (line.starts_with("property\t"))
            lines += line + "\n";
    }
    EXPECT_TRUE(sheetSeen) << "the dump stopped before the sheets";
    return lines;
}

} // namespace

TEST(WorkbookDumpData, DataSectionsMatchTheRecordsAndTheConnectionsPart)
{
    std::ifstream in(zvtest::TestData("wbdump/sheetdata.tsv"));
    ASSERT_TRUE(in);
    std::vector<std::string> files;
    std::map<std::string, std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#file\t"))
            files.push_back(line.substr(6));
        else if (!files.empty())
            lines[files.back()] += line + "\n";
    }
    ASSERT_EQ(files.size(), 9u);
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::istringstream dump(zvtest::CorpusDump(zvtest::TestData(path)));
        std::string ours;
        for (std::string line; std::getline(dump, line);)
            if (IsDataLine(line))
                ours += line + "\n";
        // A file listed without lines gets an empty string from the map, so its dump must have no
        // data lines. The order of lines counts as well.
        EXPECT_EQ(ours, lines[path]);
    }
}

// A damaged property stream is reported on its own line; the other stream,
// the custom properties and the sheets still print.
TEST(WorkbookDumpData, DamagedPropertyStreamIsReportedAndTheDumpGoesOn)
{
    // A valid header that ends with a section count of 0, so there is no section to read
    // properties from.
    zv::test::Bytes noSections;
    noSections.u16(0xFFFE).u16(0).u32(0x00020006).zeros(16).u32(0);
    // Property 15 of the document summary prints as company, property 2 of the summary as title.
    const std::vector<uint8_t> company = PropertySet(15, "ACME");
    const std::vector<uint8_t> title = PropertySet(2, "Loadings");

    EXPECT_EQ(PropertyLines({{u"\u0005SummaryInformation", noSections.v}, {u"\u0005DocumentSummaryInformation", company}}),
              "property\t\terror:SummaryInformation\tZuraVez can't read the properties of this file.\" \n"
              "property\t\tcompany\tACME\n");
    EXPECT_EQ(PropertyLines({{u"\u0005SummaryInformation", title}, {u"\u0005DocumentSummaryInformation", noSections.v}}),
              "property\t\ttitle\tLoadings\n"
              "property\t\terror:DocumentSummaryInformation\tZuraVez can't read the properties of this file.\" \n");
    // A stream that is absent altogether gives no error line, unlike a damaged one.
    EXPECT_EQ(PropertyLines({{u"\u0005SummaryInformation", title}}), "property\t\ttitle\tLoadings\n");
}

namespace {

// The dump's control, filter and autofilter lines of the workbook.
std::string FilterLines(zv::TXlsFile& workbook)
{
    std::istringstream dump(vf::DumpWorkbook(workbook, {}));
    std::string lines;
    for (std::string line; std::getline(dump, line);)
        if (line.starts_with("control\t") || line.starts_with("filter\t") || line.starts_with("autofilter\t"))
            lines += line + "\n";
    return lines;
}

size_t Count(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches would be counted
    // too.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

} // namespace

// Removing and setting an autofilter again leaves one arrow per column and
// no stray drop-downs, and the filter lines say what the sheet holds.
TEST(WorkbookDumpData, AutofilterRoundTripLeavesNoStrayDropDowns)
{
    zv::TXlsFile workbook;
    workbook.Open(zv::Utf8ToUtf16(zvtest::TestData("biff8/poi__29982.xls")));
    const std::string loaded = FilterLines(workbook);
    // One managed drop-down for each of the 11 columns A to K.
    EXPECT_EQ(Count(loaded, "managed=3"), 11u);
    EXPECT_NE(loaded.find("filter\tPlan1\t0\t11\t"), std::string::npos);
    EXPECT_NE(loaded.find("autofilter\tPlan1\tA9:K168\n"), std::string::npos);

    // RemoveAutoFilter and SetAutoFilter take no sheet argument and work on the active sheet, here
    // Plan1.
    workbook.SetActiveSheetIndex(1);
    workbook.RemoveAutoFilter();
    const std::string removed = FilterLines(workbook);
    EXPECT_EQ(Count(removed, "managed="), 0u);
    // "autofilter" followed by a tab contains this piece as well, so a count of 0 rules out both
    // kinds of line.
    EXPECT_EQ(Count(removed, "filter\t"), 0u);

    // The second round sets the filter over the one already there; the count must stay at 11 and
    // not grow to 22.
    for (int round = 0; round < 2; ++round) {
        workbook.SetActiveSheetIndex(1);  // the dump leaves another sheet active
        // Row 9, columns 1 to 11. Only the heading row is given, so the range reads A9:K9
        // afterwards, not the A9:K168 of the loaded file.
        workbook.SetAutoFilter(9, 1, 11);
        const std::string set = FilterLines(workbook);
        EXPECT_EQ(Count(set, "managed=3"), 11u);
        EXPECT_NE(set.find("filter\tPlan1\t0\t11\t0\t0\n"), std::string::npos);
        EXPECT_NE(set.find("autofilter\tPlan1\tA9:K9\n"), std::string::npos);
    }
    workbook.SetActiveSheetIndex(1);
    workbook.RemoveAutoFilter();
    // Comparing the whole text also catches a leftover control line that the counts above would
    // miss.
    EXPECT_EQ(FilterLines(workbook), removed);
}
