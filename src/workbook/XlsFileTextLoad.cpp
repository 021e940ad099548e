// Delimited text files opened as a one-sheet workbook: the fields go into
// the cells from the first row and column given, typed as the user's locale
// writes values unless their column is text.
#include "workbook/XlsFile.h"

#include "containers/DelimitedText.h"
#include "core/SheetLimits.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZvFormat.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/Stream.h"
#include "workbook/TextFieldValue.h"

#include <unordered_map>

namespace zv {

namespace {

// The longest text a cell holds.
constexpr size_t MaxCellTextLength = 32767;
constexpr size_t ReadChunk = 1 << 16;

// The bytes from the stream's position to its end.
TBytes ReadRemainingBytes(TStream& stream)
{
    TBytes bytes;
    const int64_t left = stream.Size() - stream.Position();
    if (left > 0)
        bytes.reserve(static_cast<size_t>(left));
    uint8_t chunk[ReadChunk];
    for (int64_t read = 0; (read = stream.Read(chunk, sizeof chunk)) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + read);
    return bytes;
}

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
        : file_(file), options_(options), settings_(GetFormatSettings().Settings()), dates1904_(file.GetDates1904())
    {
        // Where each listed column lands once the skipped ones before it are gone.
        int64_t skipped = 0;
        for (const TColumnImportType type : options.ColumnFormats) {
            shifts_.push_back(skipped);
            skipped += type == TColumnImportType::Skip ? 1 : 0;
        }
        skippedInList_ = skipped;
    }

    // The field of the file's row and column (0-based).
    void Put(int64_t row, int64_t column, std::u16string& field)
    {
        if (field.empty())
            return;
        const TColumnImportType type = ColumnType(column);
        if (type == TColumnImportType::Skip)
            return;
        const int64_t sheetRow = options_.FirstRow + row;
        const int64_t sheetCol = options_.FirstColumn + column - SkippedBefore(column);
        if (sheetRow > MaxRow() + 1 || sheetCol > MaxColumn() + 1) {
            ++dropped_;
            return;
        }
        if (field.size() > MaxCellTextLength) {
            field.resize(MaxCellTextLength);
            ++cut_;
        }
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
        return column < static_cast<int64_t>(options_.ColumnFormats.size())
                   ? options_.ColumnFormats[static_cast<size_t>(column)]
                   : TColumnImportType::General;
    }

    int64_t SkippedBefore(int64_t column) const
    {
        return column < static_cast<int64_t>(shifts_.size()) ? shifts_[static_cast<size_t>(column)] : skippedInList_;
    }

    void Store(int32_t row, int32_t col, const std::u16string& field, TColumnImportType type)
    {
        if (type == TColumnImportType::Text) {
            file_.SetCellValue(row, col, TCellValue::FromString(field), XFOfFormat(u"@"));
            return;
        }
        // Quoted or not, as a spreadsheet reads a CSV file.
        const TTextFieldValue typed = TextFieldValue(field, settings_, dates1904_);
        file_.SetCellValue(row, col, typed.Value, typed.Format.empty() ? 0 : XFOfFormat(typed.Format));
    }

    // One cell format per number format, on the workbook's normal format.
    int32_t XFOfFormat(const std::u16string& numberFormat)
    {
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
    const TFormatSettings& settings_;
    bool dates1904_;
    std::vector<int64_t> shifts_;
    int64_t skippedInList_ = 0;
    std::unordered_map<std::u16string, int32_t> xfs_;
    int64_t dropped_ = 0;
    int64_t cut_ = 0;
};

} // namespace

void TXlsFile::LoadText(TStream& stream, const TTextOpenOptions& options)
{
    CheckRow(options.FirstRow);
    CheckCol(options.FirstColumn);
    if (options.Delimiter != 0)
        CheckDelimiter(options.Delimiter);
    const TBytes bytes = ReadRemainingBytes(stream);
    const std::u16string text = DecodeDelimitedText(bytes, options.CodePage, options.DetectBom);
    const char16_t delimiter = options.Delimiter != 0 ? options.Delimiter : DetectDelimiter(text, u',');
    NewFile(1, 0);
    TTextSheetFiller filler(*this, options);
    TDelimitedTextReader reader(text, delimiter);
    std::u16string field;
    int64_t row = 0, column = 0;
    while (!reader.AtEnd()) {
        const TFieldEnd end = reader.ReadField(field);
        filler.Put(row, column, field);
        if (end == TFieldEnd::Delimiter) {
            ++column;
        } else {
            ++row;
            column = 0;
        }
    }
    filler.ReportLosses();
    keptFileFormat_ = FileFormatXls;
}

} // namespace zv
