// Number formats met in the workbook corpus, with the texts the independent
// dumps of the test data show for them.
#include "RenderHelpers.h"
#include "TestData.h"

#include <fstream>
#include <map>
#include <sstream>
#include <vector>

using namespace zv;
using namespace zv::test;

namespace {

// Checks rendered number formats against expected texts from two sources. One test reads a
// tab-separated dump, pairs each value with the format text found in column A of its row, and
// renders the pair; the other passes a fixed table of value, format and text to the shared case
// helper. Only the dump test needs the splitting helper, and it must read the whole dump before it
// renders anything. The tests share no state.
class CorpusFormats : public TEnUSTest {};

// Empty fields between tabs are kept, so the columns after them hold their positions: "a\t\tb"
// gives three parts. An empty field after a last tab is lost: "a\t" gives one part, and an empty
// line gives none.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    std::stringstream in(line);
    std::string part;
    while (std::getline(in, part, '\t'))
        parts.push_back(part);
    return parts;
}

// The sheet "SSF" of sheetjs' number_format workbook holds a format text in
// column A of every row and values in the other columns; the dump gives
// LibreOffice's text for each, which this renderer matches cell for cell.
TEST_F(CorpusFormats, SheetJsNumberFormatSheet)
{
    std::ifstream in(zvtest::TestData("expected/xlsx/sheetjs__number_format.tsv"));
    ASSERT_TRUE(in);
    std::map<std::string, std::string> formatOfRow;
    std::vector<std::vector<std::string>> cells;
    std::string line;
    while (std::getline(in, line)) {
        // Testing for empty first keeps line[0] valid and skips blank lines as well as those
        // starting with '#'.
        if (line.empty() || line[0] == '#')
            continue;
        auto parts = SplitTabs(line);
        // Guards the indexing of fields 0, 2 and 3 below. A line whose sixth field is empty also
        // ends here, since the split drops it.
        if (parts.size() < 6)
            continue;
        // Dropping one character leaves the row number as the key, "B12" giving "12", so the
        // addresses must have a single column letter.
        std::string row = parts[0].substr(1);
        if (parts[0][0] == 'A')
            formatOfRow[row] = parts[2];
        else
            cells.push_back(parts);
    }
    // A fixed count makes the test fail if lines are lost or filtered out, where the loop below
    // would just compare fewer cells.
    ASSERT_EQ(cells.size(), 120u);
    for (const auto& c : cells) {
        // Looked up only after the reading loop, so a format may stand after its values in the
        // dump. A row without one yields an empty format.
        const std::string& format = formatOfRow[c[0].substr(1)];
        double value = std::stod(c[2]);
        EXPECT_EQ(Render(value, Utf8ToUtf16(format)), c[3]) << c[0] << " format '" << format << "' value " << c[2];
    }
}

TEST_F(CorpusFormats, FormatsOfTheCorpusWorkbooks)
{
    // With one section a negative value gets its minus in front of everything, "-($05)"; a second
    // section receives the magnitude, so -5 shows "$5". Minutes are cut but seconds rounded:
    // 12345.6789 is 16:17:36.96, giving "1617" and "37".
    ExpectCases({
        // phpss__double_attr_drawing.xlsx
        {7714.5199999999995, u"#,##0\\ _ \"руб.\";[Red]\\-#,##0\\ _р\"уб\"", "7,715  руб."},
        {-7714.52, u"#,##0\\ _ \"руб.\";[Red]\\-#,##0\\ _р\"уб\"", "-7,715  уб"},
        {7992, u"#,##0_ ;[Red]\\-#,##0\\ ", "7,992 "},
        {0, u"#,##0.0\\ _₽", "0.0  "},
        {0.2, u"0%", "20%"},
        {0.02, u"#,##0.00", "0.02"},
        // The fill character is written once.
        {3.3, u"_(* #,##0.0_);_(* \\(#,##0.0\\);_(* \\-??_);_(@_)", "  3.3 "},
        {0, u"_(* #,##0.0_);_(* \\(#,##0.0\\);_(* \\-??_);_(@_)", "  -   "},
        {-3.3, u"_(* #,##0.0_);_(* \\(#,##0.0\\);_(* \\-??_);_(@_)", "  (3.3)"},
        // poi__57181.xlsm
        {-1e-08, u"[<0]\"\";0%", ""},
        {1, u"[<0]\"\";0%", "100%"},
        {0, u"[=0]?;#,##0.00", " "},
        {1234.5, u"[=0]?;#,##0.00", "1,234.50"},
        {0.25, u"[=0]?;0%", "25%"},
        {7.716049382716049e-05, u"[=0]?;[<4.16666666666667][hh]:mm:ss;[hh]:mm", "00:00:07"},
        {0.0001234567901234568, u"[=0]?;[<4.16666666666667][hh]:mm:ss;[hh]:mm", "00:00:11"},
        {55, u"#", "55"},
        // poi__ConditionalFormattingSamples.xlsx and other style parts
        {1781345, u"\"$\"#,##0", "$1,781,345"},
        {-1234.5, u"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)", "($1,234.50)"},
        {1234.5, u"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)", "$1,234.50 "},
        {-5, u"\\$#,##0;[Red]\\$#,##0", "$5"},
        {1234.5, u"_ * #,##0.00_)[$﷼-429]_ ;_ * \\(#,##0.00\\)[$﷼-429]_ ;_ * \"-\"??_)[$﷼-429]_ ;_ @_ ",
         "  1,234.50 ﷼ "},
        {1234.5, u"_([$ANG]\\ * #,##0.0_);_([$ANG]\\ * \\(#,##0.0\\);_([$ANG]\\ * \"-\"?_);_(@_)", " ANG  1,234.5 "},
        {1234.5, u"#,##0.00[$₹-449]_);\\(#,##0.00[$₹-449]\\)", "1,234.50₹ "},
        {1234.5, u"[$¥-411]#,##0.00", "¥1,234.50"},
        {5551234, u"[<=9999999]###\\-####;\\(###\\)\\ ###\\-####", "555-1234"},
        {2125551234, u"[<=9999999]###\\-####;\\(###\\)\\ ###\\-####", "(212) 555-1234"},
        {123456789, u"000\\-00\\-0000", "123-45-6789"},
        {123456789, u"00000\\-0000", "12345-6789"},
        {0.12345, u"0.000%", "12.345%"},
        {12345.678, u"0.0000E+00", "1.2346E+04"},
        {1.25, u"#\\ ?/4", "1 1/4"},
        {1.3, u"#\\ ??" u"/16", "1  5/16"},
        {1.37, u"#\\ ??" u"/100", "1 37/100"},
        {1.3, u"#\\ ?/10", "1 3/10"},
        {5, u"\"$\"00", "$05"},
        {-5, u"\\(\"$\"00\\)", "-($05)"},
        {5, u"\"Super!  \"00", "Super!  05"},
        {44070, u"yyyy/m/d;@", "2020/8/27"},
        {44070, u"[$-409]mmmmm\\-yy;@", "A-20"},
        {44070, u"[$-409]mmmm\\ d\\,\\ yyyy;@", "August 27, 2020"},
        {44070, u"[$-409]d\\-mmm\\-yy;@", "27-Aug-20"},
        {44070.6, u"[$-409]m/d/yy\\ h:mm\\ AM/PM;@", "8/27/20 2:24 PM"},
        {44070.6, u"m/d/yy\\ h:mm;@", "8/27/20 14:24"},
        {0.0123, u"mm:ss.0;@", "17:42.7"},
        {1.25, u"[h]:mm:ss;@", "30:00:00"},
        {44070, u"[$-809]dd\\ mmmm\\ yyyy;@", "27 August 2020"},
        {44070, u"dd", "27"},
        {44070, u"m/d;@", "8/27"},
        // sheetjs__LONumbers.xlsx (1900 system; gnumeric's texts)
        {1, u"YYMMMM", "00January"},
        {12345.6789, u"YYMMMMM", "33O"},
        {12.3, u"DDDD", "Friday"},
        {12345.6789, u"HHMM", "1617"},
        {12345.6789, u"SS", "37"},
        {12345.6789, u"[HH]", "296296"},
        {1, u"[BLUE]GENERAL", "1"},
        {-12.34, u"[RED]#.##", "-12.34"},
        {-1.2, u"[GREEN]#,###", "-1"},
        {0.75, u"A/P", "P"},
        {0.25, u"AM/PM", "AM"},
    });
}

} // namespace
