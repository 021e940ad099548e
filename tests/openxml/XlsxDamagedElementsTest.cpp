// One workbook holding styles, conditional formats, a table with structured
// references, defined names and an external link, damaged one element at a
// time: a value out of range, an unknown enumeration, a required attribute
// or part left out. Each damage costs only what it hits, and says so.
#include "app/WorkbookDump.h"
#include "openxml/PackageFixture.h"
#include "ReportCollector.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

namespace zv::test {
namespace {

using TDamagedParts = std::map<std::string, std::string>;

// Gives the part texts keyed by package path; DamageFixture adds the content types and
// relationships. The damage cases search these texts for exact wording, so a change of spacing,
// attribute order or quoting here must be repeated in the Find text of the case that looks for it.
TDamagedParts DamageFixtureParts()
{
    const std::string ns = "xmlns=\"" + MainNs + "\" xmlns:r=\"" + RelNs + "\"";
    TDamagedParts p;
    // localSheetId counts sheets from 0, so Loc belongs to Data. The [1] in Ext is a place in
    // externalReferences, counted from 1, and leads through rId5 to the external link part.
    p["/xl/workbook.xml"] =
        "<workbook " + ns + "><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
        "<externalReferences><externalReference r:id=\"rId5\"/></externalReferences><definedNames>"
        "<definedName name=\"Rate\">Data!$B$2</definedName>"
        "<definedName name=\"Loc\" localSheetId=\"0\">Data!$A$1</definedName>"
        "<definedName name=\"Ext\">[1]Prices!$B$1</definedName></definedNames></workbook>";
    // Fonts, fills and cell formats are referred to by place from 0: cell format 1 takes font 1
    // and fill 2 (darkGrid), cell format 2 takes fill 3 (the gradient). A style damage shows in
    // the dump only while some cell uses that format, as B2 and C2 do. The single dxf makes 0 the
    // one valid dxfId.
    p["/xl/styles.xml"] =
        "<styleSheet " + ns + "><fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
        "<font><u val=\"double\"/><vertAlign val=\"superscript\"/><sz val=\"14\"/><name val=\"Arial\"/></font></fonts>"
        "<fills count=\"4\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/>"
        "</fill><fill><patternFill patternType=\"darkGrid\"><fgColor rgb=\"FF00FF00\"/></patternFill></fill><fill>"
        "<gradientFill type=\"path\" left=\"0.2\" right=\"0.8\" top=\"0.3\" bottom=\"0.7\"><stop position=\"0\">"
        "<color rgb=\"FF0000FF\"/></stop><stop position=\"1\"><color rgb=\"FFFFFFFF\"/></stop></gradientFill></fill>"
        "</fills><borders count=\"1\"><border/></borders><cellXfs count=\"3\"><xf fontId=\"0\" fillId=\"0\"/>"
        "<xf fontId=\"1\" fillId=\"2\" applyFont=\"1\" applyFill=\"1\"/><xf fontId=\"0\" fillId=\"3\" applyFill=\"1\"/>"
        "</cellXfs><dxfs count=\"1\"><dxf><font><b/></font><fill><patternFill><bgColor rgb=\"FFFFC7CE\"/>"
        "</patternFill></fill></dxf></dxfs></styleSheet>";
    // The cached results agree with the data: D3 holds 3.5 + 4 = 7.5, and E3 holds twice the 10
    // that the external link caches for Prices!B1. The tablePart's rId1 is looked up in the
    // sheet's own relationships, not in the workbook's.
    p["/xl/worksheets/sheet1.xml"] =
        "<worksheet " + ns + "><sheetData>"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>Amount"
        "</t></is></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>Pens</t></is></c><c r=\"B2\" s=\"1\"><v>3.5</v></c>"
        "<c r=\"C2\" s=\"2\"><v>1</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Ink</t></is></c><c r=\"B3\"><v>4</v></c>"
        "<c r=\"D3\"><f>SUM(Budget[Amount])</f><v>7.5</v></c><c r=\"E3\"><f>[1]Prices!$B$1*2</f><v>20</v></c></row>"
        "</sheetData><conditionalFormatting sqref=\"B2:B3\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"1\" "
        "operator=\"greaterThan\"><formula>3</formula></cfRule></conditionalFormatting>"
        "<conditionalFormatting sqref=\"C2:C3\"><cfRule type=\"iconSet\" priority=\"2\"><iconSet iconSet=\"3Arrows\">"
        "<cfvo type=\"percent\" val=\"0\"/><cfvo type=\"percent\" val=\"33\"/><cfvo type=\"percent\" val=\"67\"/>"
        "</iconSet></cfRule></conditionalFormatting>"
        "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts></worksheet>";
    // Of A1:B4, row 1 is the header, rows 2 and 3 are data and row 4 is the totals row, for which
    // the sheet has no cells. Both counts are written out so that cases can damage them.
    p["/xl/tables/table1.xml"] =
        "<table " + ns + " id=\"1\" name=\"Budget\" displayName=\"Budget\" ref=\"A1:B4\" headerRowCount=\"1\" "
        "totalsRowCount=\"1\"><tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Item\"/>"
        "<tableColumn id=\"2\" name=\"Amount\" totalsRowFunction=\"sum\"/></tableColumns></table>";
    // Near has to stay the second defined name: the case that removes its name expects a report
    // about defined name 2 of the book.
    p["/xl/externalLinks/externalLink1.xml"] =
        "<externalLink " + ns + "><externalBook r:id=\"rId1\"><sheetNames><sheetName val=\"Prices\"/></sheetNames>"
        "<definedNames><definedName name=\"Far\" refersTo=\"=Prices!$A$1\"/><definedName name=\"Near\" "
        "refersTo=\"=Prices!$A$2\"/></definedNames><sheetDataSet><sheetData sheetId=\"0\"><row r=\"1\">"
        "<cell r=\"B1\"><v>10</v></cell></row></sheetData></sheetDataSet></externalBook></externalLink>";
    return p;
}

// Builds the package bytes from the given parts. The relationships are added whether or not their
// target part is in the map, so erasing a part from the map leaves its relationship pointing at
// nothing, which is what the PartLeftOut case needs.
std::vector<uint8_t> DamageFixture(const TDamagedParts& parts)
{
    TPackageBuilder b;
    const std::string type = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    for (const auto& [name, xml] : parts) {
        // The content type follows from the path alone. A path matching none of the tests is typed
        // as an external link, so a new kind of part needs its own branch here.
        const std::string kind = name == "/xl/workbook.xml"   ? "sheet.main+xml"
                                 : name == "/xl/styles.xml"   ? "styles+xml"
                                 : name.find("/worksheets/") != std::string::npos ? "worksheet+xml"
                                 : name.find("/tables/") != std::string::npos     ? "table+xml"
                                                                                  : "externalLink+xml";
        b.Part(name, xml, type + kind);
    }
    b.Rel("/xl/workbook.xml", {"rId1", RelBase + "worksheet", "worksheets/sheet1.xml"});
    b.Rel("/xl/workbook.xml", {"rId2", RelBase + "styles", "styles.xml"});
    b.Rel("/xl/workbook.xml", {"rId5", RelBase + "externalLink", "externalLinks/externalLink1.xml"});
    // The target is relative to the folder of the source part: from /xl/worksheets it leads to
    // /xl/tables/table1.xml, the path expected in the report when that part is left out.
    b.Rel("/xl/worksheets/sheet1.xml", {"rId1", RelBase + "table", "../tables/table1.xml"});
    b.Rel("/xl/externalLinks/externalLink1.xml", {"rId1", RelBase + "externalLinkPath", "prices.xlsx", true});
    return b.Build();
}

// Loads the bytes and dumps the workbook as text. An exception from the load passes through to the
// caller; the case loop turns it into a failure of that case.
std::string DamagedDump(const std::vector<uint8_t>& bytes)
{
    TMemoryStream stream(bytes);
    TXlsFile file;
    file.OpenStream(stream, 0);
    return vf::DumpWorkbook(file, {});
}

// Splits a dump into a set, so lines are compared by presence only: a line that moved still counts
// as kept, and equal lines count as one.
std::set<std::string> DumpLines(const std::string& dump)
{
    std::set<std::string> lines;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);)
        lines.insert(line);
    return lines;
}

} // namespace

TEST(XlsxDamagedElements, ADamagedElementCostsOnlyWhatItHolds)
{
    const TDamagedParts original = DamageFixtureParts();
    std::string undamaged;
    {
        // This collector ends with the block, before the cases create their own. The undamaged
        // load must report nothing, or the report counts of the cases would mean little.
        TReportCollector reports;
        undamaged = DamagedDump(DamageFixture(original));
        ASSERT_TRUE(reports.Reports.empty()) << reports.Said();
    }
    // The fixture holds what the rows damage.
    for (const char* line : {"cf\tData\tB2:B3\tcellIs:greaterThan", "iconSet:3Arrows", "table\tData\tBudget\tA1:B4\t1\t1",
                             "name\t\tRate", "extname\t\t1\tNear", "formula\tData\tD3\t=SUM(Budget[Amount])"})
        ASSERT_NE(undamaged.find(line), std::string::npos) << line;
    // One damage: the first Find in Part becomes Replace. Lost holds pieces of lines, not whole
    // lines, and an empty Lost means that no line of the undamaged dump may change.
    struct TCase {
        const char* Damage;
        const char* Part;
        std::string Find, Replace;
        const char16_t* Report;
        // Dump lines holding one of these may change or go; every other
        // line of the undamaged workbook stays.
        std::vector<std::string> Lost;
        // The exact number of reports expected, not a minimum.
        size_t Reports = 1;
        bool PartLeftOut = false;  // the part goes, its relationship stays
    };
    const char* sheet = "/xl/worksheets/sheet1.xml";
    const char* table = "/xl/tables/table1.xml";
    const char* styles = "/xl/styles.xml";
    // Lost is empty where the repair arrives at the value the fixture already had: a header count
    // of -1 reads 1, and the damaged column ids become 1 and 2 again. A totals count of -1 reads 0
    // instead of the fixture's 1, so there the table line may change.
    const TCase cases[] = {
        // Conditional formats: a rule that cannot compare or draw goes; a
        // format past the list formats nothing.
        {"a cellIs rule without its operator", sheet, " operator=\"greaterThan\"", "", u"gives no operator",
         {"B2:B3", "cflook"}},
        {"an icon set of no known name", sheet, "iconSet=\"3Arrows\"", "iconSet=\"4Bogus\"", u"no known icon set",
         {"C2:C3", "cflook"}},
        {"a rule's differential format past the list", sheet, "dxfId=\"0\"", "dxfId=\"7\"",
         u"differential format 7, past the 1", {"B2:B3", "cflook"}},
        // Tables: a part left out costs its table (and the reference to
        // it keeps its text); counts below 0 read as absent; column ids are
        // told apart.
        {"a table part the package lacks", table, "", "", u"/xl/tables/table1.xml", {"Budget", "D3"}, 2, true},
        {"a header row count of -1", table, "headerRowCount=\"1\"", "headerRowCount=\"-1\"",
         u"gives headerRowCount -1; it reads 1", {}},
        {"a totals row count of -1", table, "totalsRowCount=\"1\"", "totalsRowCount=\"-1\"",
         u"gives totalsRowCount -1; it reads 0", {"table\tData"}},
        {"a column without its id", table, "<tableColumn id=\"1\" ", "<tableColumn ", u"it is given 1", {}},
        {"a column with the id of the one before", table, "<tableColumn id=\"2\" ", "<tableColumn id=\"1\" ",
         u"it is given 2", {}},
        // Defined names: one no formula can write stays in its place.
        {"a defined name that is no valid name", "/xl/workbook.xml", "name=\"Rate\"", "name=\"-1\"",
         u"\"-1\" is no valid name", {"Rate"}},
        {"an external defined name without its name", "/xl/externalLinks/externalLink1.xml", "name=\"Near\" ", "",
         u"The defined name 2 of an external book", {"Near"}},
        // Styles: an enumeration of no known value reads its default.
        {"an underline of no known kind", styles, "<u val=\"double\"/>", "<u val=\"wavy\"/>", u"a known underline",
         {"style", "font"}},
        {"a vertical alignment of no known kind", styles, "vertAlign val=\"superscript\"", "vertAlign val=\"above\"",
         u"a known vertical alignment", {"style", "font"}},
        {"a fill pattern of no known kind", styles, "patternType=\"darkGrid\"", "patternType=\"-1\"",
         u"a known pattern", {"style", "fill"}},
        {"a gradient of no known type", styles, "type=\"path\"", "type=\"spiral\"", u"a known gradient type",
         {"style", "fill"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Damage);
        // A fresh copy for each case keeps the damages from adding up.
        TDamagedParts parts = original;
        std::string& xml = parts[c.Part];
        const size_t at = xml.find(c.Find);
        // An empty Find is found at 0, so the left-out case passes and replaces nothing. A text
        // that is not found ends the whole test here, since the case would otherwise load an
        // undamaged workbook.
        ASSERT_NE(at, std::string::npos);
        xml.replace(at, c.Find.size(), c.Replace);
        // Erasing the entry ends the life of the string xml refers to, so xml must not be used
        // below.
        if (c.PartLeftOut)
            parts.erase(c.Part);
        TReportCollector reports;
        std::string dump;
        try {
            dump = DamagedDump(DamageFixture(parts));
        } catch (const Exception& e) {
            // Damage must not fail the load. The case is marked failed and skipped, as there is no
            // dump to compare, and the next cases still run.
            ADD_FAILURE() << e.what();
            continue;
        }
        EXPECT_EQ(reports.Reports.size(), c.Reports) << reports.Said();
        EXPECT_TRUE(reports.Mentions(c.Report)) << reports.Said();
        const std::set<std::string> kept = DumpLines(dump);
        // The comparison runs one way: lines that are new in the damaged dump are not checked. A
        // changed line appears as its old text lost.
        for (const std::string& line : DumpLines(undamaged)) {
            if (kept.contains(line))
                continue;
            // One matching piece is enough. For the rule without its operator, a lost line passes
            // if it holds either "B2:B3" or "cflook".
            bool mayGo = false;
            for (const std::string& lost : c.Lost)
                mayGo = mayGo || line.find(lost) != std::string::npos;
            EXPECT_TRUE(mayGo) << "lost: " << line;
        }
    }
}

} // namespace zv::test
