// Loading an Open XML sheet whose data validations overlap: each one takes
// a row of cells from the one before it, which the loader cuts out of the
// earlier ranges. Runs n and 8n validations; the ratio should stay near 8
// (linear). The package is built in memory. Prints figures; never fails.
#include "model/DataValidation.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

#include "../tests/containers/ZipTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

using namespace zv;

namespace {

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Validation i covers A(2i+1):C(2i+3), so its last row is the next one's
// first; the kinds take turns so that no two neighbours are the same rule.
std::vector<uint8_t> Package(int count)
{
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string sheet = "<worksheet xmlns=\"" + main + "\"><sheetData/><dataValidations count=\"" +
                        std::to_string(count) + "\">";
    // Validation 0 covers A1:C3 and validation 1 A3:C5, so they share row 3. The largest run,
    // 32000 validations, ends at row 64001, well inside the sheet's 1048576 rows.
    for (int i = 0; i < count; ++i) {
        const std::string top = std::to_string(2 * i + 1), bottom = std::to_string(2 * i + 3);
        // Type and formula both differ between neighbours: 0 is "decimal" with formula 0, 1 is
        // "whole" with formula 1. With equal rules a loader could join them, and the overlap would
        // no longer be what is timed.
        sheet += std::string("<dataValidation type=\"") + (i % 2 ? "whole" : "decimal") +
                 "\" operator=\"greaterThan\" sqref=\"A" + top + ":C" + bottom + "\"><formula1>" +
                 std::to_string(i) + "</formula1></dataValidation>";
    }
    sheet += "</dataValidations></worksheet>";
    // The smallest set of parts that leads to the sheet: the root relationships name the workbook,
    // the workbook's sheet element names rId1, and the workbook's own relationships resolve rId1
    // to sheet1.xml. The ids and paths must agree across these strings.
    const std::vector<zvtest::TTestEntry> entries = {
        {"[Content_Types].xml",
         Text("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/xl/workbook.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
              "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"),
         0},
        {"_rels/.rels",
         Text("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" + rels + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
              "</Relationships>"),
         0},
        {"xl/workbook.xml",
         Text("<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rels +
              "\"><sheets><sheet name=\"Rules\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"),
         0},
        {"xl/_rels/workbook.xml.rels",
         Text("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" Type=\"" + rels + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
              "</Relationships>"),
         0},
        {"xl/worksheets/sheet1.xml", Text(sheet), 0},
    };
    return zvtest::BuildZip(entries).Bytes;
}

// Times the opening alone. The clock stops before the rules and ranges are counted, and the
// workbook is destroyed after that, so neither is part of the result.
double LoadSeconds(const std::vector<uint8_t>& bytes, int32_t& rules, int32_t& ranges)
{
    const auto start = std::chrono::steady_clock::now();
    TXlsFile file;
    TMemoryStream stream(bytes);
    file.OpenFromStream(stream);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const TDataValidationList& list = *file.Workbook().Sheets->GetSheet(0)->DataValidations;
    rules = list.Count();
    // Reset because the caller passes the same variable each round; without it the ranges of three
    // rounds would add up.
    ranges = 0;
    // A rule can hold several ranges, and cutting cells out of one may shrink or split it, so
    // ranges are counted apart from rules.
    for (int32_t i = 0; i < list.Count(); ++i)
        ranges += list.GetItem(i).Ranges.Count();
    return seconds;
}

// The package is built once, outside the timing, and loaded three times. The printed counts come
// from the last load; they show whether the overlapping rules survived.
double Measure(int count)
{
    const std::vector<uint8_t> bytes = Package(count);
    double best = 1e9;
    int32_t rules = 0, ranges = 0;
    for (int i = 0; i < 3; ++i)
        best = std::min(best, LoadSeconds(bytes, rules, ranges));
    std::printf("%6d overlapping validations: best of 3 %.4f s, %d rules and %d ranges kept\n", count, best, rules,
                ranges);
    return best;
}

} // namespace

int main()
{
    try {
        const int n = 4000;
        const double small = Measure(n);
        // Eight times the input tells growth rates apart: linear work gives a ratio near 8, while
        // comparing each validation with all earlier ones would tend towards 64.
        const double large = Measure(8 * n);
        std::printf("8n / n: %.2f (near 8 when linear)\n", large / small);
    } catch (const std::exception& e) {
        // The result is still 0, so a failed load shows up in the output but not in the exit code.
        std::printf("failed: %s\n", e.what());
    }
    return 0;
}
