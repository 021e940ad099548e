// Prints what the grid import puts into the grid for a workbook's active
// sheet (or the named one), imported with the import's defaults (formula
// cells give their formula text) and sheet cell A1 in grid cell (0, 0):
//   griddump FILE [--sheet NAME] [--password P] [--appearance]
// First line: sheets<TAB>count<TAB>active index<TAB>active name. Then one line
// per non-empty grid cell in row-major order: A1<TAB>kind<TAB>text, A1 being
// the sheet cell's address and kind the stored value's (number, datetime,
// string, bool, error, formula); tab, CR, LF and backslash in the text are
// written \t \r \n \\. A workbook that cannot be opened prints the engine's
// message to standard error and exits 3.
// Without --appearance the cells' formats, pictures, comments, hyperlinks
// and outlines are not imported. With it they are, hyperlinks wrapping the
// texts they cover in their markup, and the cell lines are followed by the
// lines of GridAppearanceDump.h (format, rowcolor, comment, picture, outline).
#include <charconv>
#include <cstdio>
#include <exception>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "app/GridAppearanceDump.h"
#include "app/GridExcelImport.h"
#include "app/WorkbookDump.h"
#include "app/ToolMain.h"
#include "core/CellValue.h"
#include "app/CellGrid.h"
#include "platform/Exception.h"
#include "platform/LargeHeap.h"
#include "platform/ProcessLocale.h"
#include "platform/Utf.h"
#include "workbook/TextOpenOptions.h"
#include "workbook/XlsFile.h"

namespace {

constexpr int kExitUnreadable = 3;

void Usage() { std::fputs("usage: griddump FILE [--sheet NAME] [--password P] [--appearance]\n", stderr); }

// Appends the A1 name of a 1-based column and row.
void AppendCellName(std::string& out, int32_t col, int32_t row)
{
    char letters[8];
    char* p = std::end(letters);
    for (int32_t c = col; c > 0 && p > letters; c = (c - 1) / 26)
        *--p = static_cast<char>('A' + (c - 1) % 26);
    out.append(p, std::end(letters));
    char digits[12];
    const auto r = std::to_chars(digits, std::end(digits), row);
    out.append(digits, r.ptr);
}

const char* KindName(zv::TCellValueKind kind)
{
    switch (kind) {
    case zv::TCellValueKind::Number: return "number";
    case zv::TCellValueKind::DateTime: return "datetime";
    case zv::TCellValueKind::StringValue: return "string";
    case zv::TCellValueKind::Boolean: return "bool";
    case zv::TCellValueKind::Error: return "error";
    case zv::TCellValueKind::Formula: return "formula";
    default: return "empty";
    }
}

// Appends a stored cell text as UTF-8, with tab, CR, LF and backslash
// escaped: the same bytes as AppendEscaped gives for the widened text.
void AppendStoredText(std::string& out, const zv::TCellGrid::TStoredText& text)
{
    if (!text.Narrow) {
        vf::AppendEscaped(out, text.Wide);
        return;
    }
    const std::string_view bytes = text.Bytes;
    size_t plain = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const bool escaped = c == '\t' || c == '\r' || c == '\n' || c == '\\';
        if (c < 0x80 && !escaped)
            continue;
        out.append(bytes.data() + plain, i - plain);
        plain = i + 1;
        if (c >= 0x80) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
            continue;
        }
        out += '\\';
        out += c == '\t' ? 't' : c == '\r' ? 'r' : c == '\n' ? 'n' : '\\';
    }
    out.append(bytes.data() + plain, bytes.size() - plain);
}

} // namespace

namespace {

int Run(int argc, char** argv)
{
    zv::InstallProcessFormatSettings();
    std::string file, sheet, password;
    bool appearance = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--appearance") {
            appearance = true;
        } else if ((a == "--sheet" || a == "--password") && i + 1 < argc) {
            (a == "--sheet" ? sheet : password) = argv[++i];
        } else if (file.empty() && !a.empty() && a[0] != '-') {
            file = a;
        } else {
            Usage();
            return 2;
        }
    }
    if (file.empty()) {
        Usage();
        return 2;
    }
    zv::TXlsFile workbook;
    workbook.Protection.OpenPassword = zv::Utf8ToUtf16(password);
    vf::TGridExcelImport import;
    import.LocationOptions().SetGridStartRow(0);
    import.LocationOptions().SetGridStartCol(0);
    if (!appearance) {
        vf::TImportOptions& options = import.ImportOptions();
        options.Images = options.Comments = options.CellFormatting = options.Hyperlinks = options.Outlines = false;
    }
    zv::TCellGrid grid;
    // The kinds of the cells as the import sets them, in the grid's order:
    // asking the workbook again for every cell would cost a tenth of the run.
    std::vector<uint8_t> kinds;  // a byte each: a million cells are common
    import.OnCellImported = [&kinds](const zv::TCellValue& value) {
        kinds.push_back(static_cast<uint8_t>(value.Kind()));
    };
    try {
        zv::OpenByFileName(workbook, zv::Utf8ToUtf16(file));
        if (!sheet.empty())
            workbook.SetActiveSheetByName(zv::Utf8ToUtf16(sheet));
        import.SetCellGrid(&grid);
        import.ImportFile(workbook);
    } catch (const zv::Exception& e) {
        std::fprintf(stderr, "%s\n", zv::Utf16ToUtf8(e.Message()).c_str());
        return kExitUnreadable;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitUnreadable;
    }

    std::string out = "sheets\t" + std::to_string(workbook.GetSheetCount()) + '\t' +
                      std::to_string(workbook.GetActiveSheetIndex()) + '\t';
    vf::AppendEscaped(out, workbook.GetActiveSheetName());
    out += '\n';
    try {
        // Sheet cell A1 is in grid cell (0, 0).
        size_t cellCount = 0;
        grid.ForEachCell([&cellCount](int32_t, int32_t) { ++cellCount; });
        // Should the grid hold other cells than those imported, each is asked for.
        const bool kindsKnown = cellCount == kinds.size();
        size_t index = 0;
        grid.ForEachCellStoredText([&](int32_t col, int32_t row, const zv::TCellGrid::TStoredText& text) {
            AppendCellName(out, col + 1, row + 1);
            out += '\t';
            out += KindName(kindsKnown ? static_cast<zv::TCellValueKind>(kinds[index++])
                                       : vf::ImportedCellValue(workbook, row + 1, col + 1).Kind());
            out += '\t';
            AppendStoredText(out, text);
            out += '\n';
            if (out.size() > (1 << 16)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        });
    } catch (const zv::Exception& e) {
        std::fprintf(stderr, "%s\n", zv::Utf16ToUtf8(e.Message()).c_str());
        return kExitUnreadable;
    }
    if (appearance)
        vf::DumpGridAppearance(grid, out, [](std::string& text) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            text.clear();
        });
    std::fwrite(out.data(), 1, out.size(), stdout);
    zv::EndRunWithoutFreeing(0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    zv::PrepareHeapForLargeLoad();
    return vf::GuardedMain("griddump", kExitUnreadable, [&] { return Run(argc, argv); });
}
