#pragma once
// How a delimited text file (format 2) becomes a one-sheet workbook.
#include <cstdint>
#include <string_view>
#include <vector>

namespace zv {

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

// The format the tools open a file with: delimited text (2) for names
// ending in ".csv" or ".txt" (any case), else detection from the content (0).
int32_t OpenFormatForFileName(std::u16string_view fileName);
// The options the tools open such a file with: a ".csv" file's delimiter
// found in its first record, tab for a ".txt" file.
TTextOpenOptions TextOpenOptionsForFileName(std::u16string_view fileName);

} // namespace zv
