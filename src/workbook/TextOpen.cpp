// Delimited text files opened as a one-sheet workbook: the fields go into
// the cells from the first row and column given, typed as the user's locale
// writes values unless their column is text.
#include "workbook/TextOpenOptions.h"

#include "containers/DelimitedText.h"
#include "core/SheetLimits.h"
#include "core/StrUtils.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormat.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/ExcelFile.h"
#include "workbook/TextFieldValue.h"
#include "workbook/XlsFile.h"

#include <unordered_map>

namespace zv {

namespace {

// The longest text a cell holds.
constexpr size_t MaxCellTextLength = 32767;
// 65536 bytes, the size of the buffer ReadRemainingBytes puts on the stack.
constexpr size_t ReadChunk = 1 << 16;

// The bytes from the stream's position to its end.
TBytes ReadRemainingBytes(TStream& stream)
{
    TBytes bytes;
    // The size serves only to reserve memory. The loop below goes on until Read returns nothing
    // more, so a wrong size costs reallocations but no data.
    const int64_t left = stream.Size() - stream.Position();
    if (left > 0)
        bytes.reserve(static_cast<size_t>(left));
    uint8_t chunk[ReadChunk];
    for (int64_t read = 0; (read = stream.Read(chunk, sizeof chunk)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + read);
    return bytes;
}

// The quote and the line breaks already have a meaning of their own in delimited text, so a
// delimiter equal to one of them would make fields ambiguous.
void CheckDelimiter(char16_t delimiter)
{
    if (delimiter == u'"' || delimiter == u'\r' || delimiter == u'\n')
        throw EArgumentException(u"The delimiter of a text file cannot be the quote character or a line break.");
}

// Puts the fields into the active sheet of a workbook object, each column's
// way, and counts what did not fit.
class TTextSheetFiller {
public:
    TTextSheetFiller(TXlsFile& file, const TTextOpenOptions& options)
        : file_(file), options_(options), reader_(GetFormatSettings().Settings(), file.GetDates1904())
    {
        // Where each listed column lands once the skipped ones before it are gone.
        int64_t skipped = 0;
        for (const TColumnImportType type : options.ColumnFormats) {
            // Stores the skipped columns before this one, not counting itself. For General, Skip,
            // Text the shifts are 0, 0, 1 and skippedInList_ ends at 1, so file column 2 lands one
            // column to the left, right after column 0.
            shifts_.push_back(skipped);
            skipped += type == TColumnImportType::Skip ? 1 : 0;
        }
        skippedInList_ = skipped;
    }

    // The field of the file's row and column (0-based).
    void Put(int64_t row, int64_t column, std::u16string& field)
    {
        // Empty fields leave their cell unset and are not counted as lost, even beyond the sheet's
        // edge.
        if (field.empty())
            return;
        const TColumnImportType type = ColumnType(column);
        if (type == TColumnImportType::Skip)
            return;
        // Adding a 0-based file row to the 1-based first row gives a 1-based sheet row. The sum
        // stays in 64 bits until it has been compared with the sheet's limits.
        const int64_t sheetRow = options_.FirstRow + row;
        const int64_t sheetCol = options_.FirstColumn + column - SkippedBefore(column);
        // MaxRow and MaxColumn are 0-based, hence the + 1. Fields outside are counted here and the
        // load goes on.
        if (sheetRow > MaxRow() + 1 || sheetCol > MaxColumn() + 1) {
            ++dropped_;
            return;
        }
        if (field.size() > MaxCellTextLength) {
            // Shortens the caller's string in place, which is why the field is passed as a
            // non-const reference. It happens before typing, so the reader sees the cut text.
            field.resize(MaxCellTextLength);
            ++cut_;
        }
        // The casts lose nothing: the upper limits were just checked, and LoadDelimitedText
        // refuses a first row or column below 1.
        Store(static_cast<int32_t>(sheetRow), static_cast<int32_t>(sheetCol), field, type);
    }

    // What was lost, reported once for the file.
    void ReportLosses() const
    {
        if (dropped_ > 0)
            ReportInvalidValue(u"The text file has more rows or columns than a sheet holds: " +
                               IntToStr(dropped_) + u" fields were left out.");
        if (cut_ > 0)
            ReportInvalidValue(u"The text file has fields longer than a cell holds: " + IntToStr(cut_) +
                               u" were cut to " + IntToStr(static_cast<int64_t>(MaxCellTextLength)) +
                               u" characters.");
    }

private:
    TColumnImportType ColumnType(int64_t column) const
    {
        // Columns past the end of the list are General, so a short or empty list is valid.
        return column < static_cast<int64_t>(options_.ColumnFormats.size())
                   ? options_.ColumnFormats[static_cast<size_t>(column)]
                   : TColumnImportType::General;
    }

    int64_t SkippedBefore(int64_t column) const
    {
        // Past the list no further column is skipped, so the shift stays at the total.
        return column < static_cast<int64_t>(shifts_.size()) ? shifts_[static_cast<size_t>(column)] : skippedInList_;
    }

    void Store(int32_t row, int32_t col, const std::u16string& field, TColumnImportType type)
    {
        // Text columns bypass the reader altogether: "007" keeps its zeros and "TRUE" stays a
        // string. The "@" format marks the cell as text.
        if (type == TColumnImportType::Text) {
            file_.SetCellValue(row, col, TCellValue::FromString(field), XFOfFormat(u"@"));
            return;
        }
        // Quoted or not, as a spreadsheet reads a CSV file.
        const TTextFieldValue typed = reader_.Read(field);
        // An empty format means General and uses cell format 0, the same one XFOfFormat takes as
        // its base.
        file_.SetCellValue(row, col, typed.Value, typed.Format.empty() ? 0 : XFOfFormat(typed.Format));
    }

    // One cell format per number format, on the workbook's normal format.
    int32_t XFOfFormat(const std::u16string& numberFormat)
    {
        // The cache spares a format record lookup and an AddFormat call for each further cell. Its
        // indexes belong to file_ and mean nothing in another workbook.
        if (const auto it = xfs_.find(numberFormat); it != xfs_.end())
            return it->second;
        TZvFormat format;
        file_.GetFormatRecord(0, format);
        format.Format = numberFormat;
        const int32_t xf = file_.AddFormat(format);
        xfs_.emplace(numberFormat, xf);
        return xf;
    }

    TXlsFile& file_;
    const TTextOpenOptions& options_;
    TTextFieldReader reader_;
    std::vector<int64_t> shifts_;
    int64_t skippedInList_ = 0;
    std::unordered_map<std::u16string, int32_t> xfs_;
    int64_t dropped_ = 0;
    int64_t cut_ = 0;
};

// A stream read for an open of delimited text: it carries the options to the
// loader, and the file's name when it reads a file.
class TTextOptionsStream final : public TStream {
public:
    TTextOptionsStream(TStream& source, const TTextOpenOptions& options) : source_(source), options_(options) {}
    int64_t Read(void* buffer, int64_t count) override { return source_.Read(buffer, count); }
    int64_t Write(const void* buffer, int64_t count) override { return source_.Write(buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return source_.Seek(offset, origin); }
    int64_t Size() const override { return source_.Size(); }
    const TTextOpenOptions& Options() const { return options_; }
    std::u16string FileName() const
    {
        // Only a file stream has a path; for another source the name is empty.
        const auto* file = dynamic_cast<const TFileStream*>(&source_);
        return file ? Utf8ToUtf16(file->Path()) : std::u16string();
    }

private:
    TStream& source_;
    const TTextOpenOptions& options_;
};

std::u16string Extension(std::u16string_view fileName)
{
    const size_t dot = fileName.find_last_of(u'.');
    const size_t slash = fileName.find_last_of(u"/\\");
    // A dot before the last slash belongs to a folder: "data.v2/list" has no extension, while
    // "Report.CSV" gives ".csv", with the dot and in lower case.
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return {};
    return StrToLowerInvariant(fileName.substr(dot));
}

} // namespace

void OpenTextFile(TXlsFile& file, std::u16string_view fileName, const TTextOpenOptions& options)
{
    // Lives on the stack until the open returns; its path is what FileName reports.
    TFileStream stream(Utf16ToUtf8(fileName));
    OpenTextStream(file, stream, options);
}

void OpenTextStream(TXlsFile& file, TStream& stream, const TTextOpenOptions& options)
{
    // The options travel inside the stream because OpenStream takes only a stream and a format
    // here. TextOptionsOf and TextStreamFileName find them again by the stream's type.
    TTextOptionsStream carrier(stream, options);
    file.OpenStream(carrier, FileFormatText);
}

const TTextOpenOptions& TextOptionsOf(const TStream& stream)
{
    // Static, so the returned reference stays valid for a stream that carries no options.
    static const TTextOpenOptions defaults;
    const auto* carrier = dynamic_cast<const TTextOptionsStream*>(&stream);
    return carrier ? carrier->Options() : defaults;
}

std::u16string TextStreamFileName(const TStream& stream)
{
    const auto* carrier = dynamic_cast<const TTextOptionsStream*>(&stream);
    return carrier ? carrier->FileName() : std::u16string();
}

void LoadDelimitedText(TXlsFile& file, TStream& stream, const TTextOpenOptions& options)
{
    // The options are checked and the text is read and decoded before NewFile, so a failure in
    // these steps leaves the workbook's content as it was.
    if (options.FirstRow < 1 || options.FirstRow > MaxRow() + 1)
        RaiseZuraVezError(ZvErr::InvalidRow, {options.FirstRow});
    if (options.FirstColumn < 1 || options.FirstColumn > MaxColumn() + 1)
        RaiseZuraVezError(ZvErr::InvalidColumn, {options.FirstColumn});
    if (options.Delimiter != 0)
        CheckDelimiter(options.Delimiter);
    const TBytes bytes = ReadRemainingBytes(stream);
    const std::u16string text = DecodeDelimitedText(bytes, options.CodePage, options.DetectBom);
    // A delimiter of 0 asks for detection from the decoded text.
    const char16_t delimiter = options.Delimiter != 0 ? options.Delimiter : DetectDelimiter(text, u',');
    file.NewFile(1, 0);
    // Created after NewFile because its constructor reads the workbook's date system once and
    // keeps it for the whole load.
    TTextSheetFiller filler(file, options);
    TDelimitedTextReader reader(text, delimiter);
    std::u16string field;
    int64_t row = 0, column = 0;
    while (!reader.AtEnd()) {
        const TFieldEnd end = reader.ReadField(field);
        filler.Put(row, column, field);
        // Any other end closes the row. In "a,b" followed by a line break and "c", a goes to row 0
        // column 0, b to row 0 column 1 and c to row 1 column 0.
        if (end == TFieldEnd::Delimiter) {
            ++column;
        } else {
            ++row;
            column = 0;
        }
    }
    // Reached only after the last field, when the counts are final.
    filler.ReportLosses();
}

void OpenByFileName(TXlsFile& file, std::u16string_view fileName)
{
    const std::u16string extension = Extension(fileName);
    if (extension != u".csv" && extension != u".txt") {
        file.Open(fileName);
        return;
    }
    TTextOpenOptions options;
    // A .csv file gets 0, so its delimiter is detected; a .txt file is split at tabs without
    // detection.
    options.Delimiter = extension == u".csv" ? u'\0' : u'\t';
    OpenTextFile(file, fileName, options);
}

} // namespace zv
