#pragma once
// Everything the engine knows of a loaded workbook as text, section by
// section, for tools/wbdump and for tests that compare against dumps made
// by other readers. One item a line, tab-separated: the section word, the
// sheet name (empty for the workbook), then the section's fields. Tab, CR, LF
// and backslash inside a field are written \t \r \n \\.
//
// A section is one function; to add one, write it and list it in the
// workbook or sheet table of WorkbookDump.cpp.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv {
class TExcelFile;
enum class TXlsImgType : int32_t;
}

namespace vf {

// Appends text as UTF-8 with tab, CR, LF and backslash escaped.
void AppendEscaped(std::string& out, std::u16string_view text);

// Builds one line: the section word and the sheet name, then fields.
class TDumpLine {
public:
    TDumpLine(std::string& out, std::string_view section, std::u16string_view sheet);
    ~TDumpLine();
    TDumpLine(const TDumpLine&) = delete;
    TDumpLine& operator=(const TDumpLine&) = delete;

    TDumpLine& operator<<(std::u16string_view text);
    TDumpLine& operator<<(std::string_view ascii);
    TDumpLine& operator<<(const char* ascii) { return *this << std::string_view(ascii); }
    TDumpLine& operator<<(int64_t number);
    TDumpLine& operator<<(int32_t number) { return *this << int64_t{number}; }

private:
    std::string& out_;
};

struct TWorkbookDumpOptions {
    // Only this sheet's sections (the workbook's are always written); empty
    // for every sheet. A name no sheet has raises the engine's error.
    std::u16string Sheet;
};

// The dump of every section. The active sheet is the same afterwards.
std::string DumpWorkbook(zv::TExcelFile& workbook, const TWorkbookDumpOptions& options);

// "A", "B:D" for columns; "5", "5:9" for rows; "A1", "A1:B2" for ranges (1-based).
std::u16string ColumnSpanText(int32_t first, int32_t last);
std::u16string RowSpanText(int32_t first, int32_t last);
std::u16string RangeText(int32_t top, int32_t left, int32_t bottom, int32_t right);
// "emf", "wmf", "jpeg", "png", "bmp", "pict", "tiff", "gif", "unknown".
const char* PictureKindName(zv::TXlsImgType kind);
// "1" or "0", as the dump writes flags.
inline const char* Flag(bool on) { return on ? "1" : "0"; }

} // namespace vf
