#pragma once
// How a delimited text file (format 2) becomes a one-sheet workbook.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class TStream;
class TXlsFile;

// What a column of the file becomes.
enum class TColumnImportType : uint8_t {
    General,  // numbers, dates, times, TRUE/FALSE and errors as the locale reads them; else text
    Text,     // the text as it stands, shown through the text format "@"
    Skip,     // left out; the columns after it move left
};

struct TTextOpenOptions {
    // 0 chooses among ",", ";", tab and "|" by the first record, "," when
    // none of them is there. Neither the quote nor a line break.
    char16_t Delimiter = u'\t';
    // Sheet row and column (1-based) of the file's first field.
    int32_t FirstRow = 1;
    int32_t FirstColumn = 1;
    // By column of the file (0-based); columns beyond the list are General.
    std::vector<TColumnImportType> ColumnFormats;
    // Code page of the bytes; 0: UTF-8, or 1252 when they are no valid UTF-8.
    int32_t CodePage = 0;
    // A byte-order mark chooses UTF-8 or UTF-16 over the code page.
    bool DetectBom = true;
};

// Opens a delimited text file (format 2) with these options; the workbook
// object keeps the file's name. OpenFile and OpenStream with format 2 read
// with the defaults above.
void OpenTextFile(TXlsFile& file, std::u16string_view fileName, const TTextOpenOptions& options);
// The same from the stream's position.
void OpenTextStream(TXlsFile& file, TStream& stream, const TTextOpenOptions& options);

// The loader of format 2: a new one-sheet workbook filled from the text.
void LoadDelimitedText(TXlsFile& file, TStream& stream, const TTextOpenOptions& options);
// The options an open through OpenTextFile or OpenTextStream hands on with
// its stream; the defaults for any other stream.
const TTextOpenOptions& TextOptionsOf(const TStream& stream);
// The name of the file under such a stream; empty for any other stream.
std::u16string TextStreamFileName(const TStream& stream);

// Opens a file as the tools do: one named ".csv" or ".txt" (any case) as
// delimited text, a ".csv" file split at the delimiter its first record
// shows, a ".txt" file at tabs; any other by its content.
void OpenByFileName(TXlsFile& file, std::u16string_view fileName);

} // namespace zv
