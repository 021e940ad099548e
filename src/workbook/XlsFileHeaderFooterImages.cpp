// The pictures of the active sheet's page headers and footers, as both
// formats load them into the sheet's records, and a header or footer
// section as HTML.
#include "workbook/XlsFile.h"

#include "core/CellValue.h"
#include "core/ParameterNames.h"
#include "drawing/sheetdrawing/DrawingImages.h"
#include "formats/NumberFormat.h"
#include "model/RecordList.h"
#include "model/Sheet.h"
#include "platform/DateTime.h"

namespace zv {

namespace {

// Header and footer pictures live as records in the active sheet's OtherRecords, and each is
// looked up by its section and page kind. The page a caller gives goes through PageOf before a
// lookup, store or removal, so that all of them agree on the key. Storing builds a complete new
// record, removes the old one and adds the new, and a change also clears the sheet's HeaderImages.
// The HTML conversion uses none of these records: it fills the empty options and passes the
// section text on.
void CheckSection(THeaderAndFooterPos section)
{
    TExcelFile::CheckRange(static_cast<int32_t>(section), 0, 5, TParameterKind::Position);
}

THeaderAndFooterKind PageOf(THeaderAndFooterKind page) { return HeaderFooterPageKind(static_cast<int32_t>(page)); }

// The file name and its folder, split at the last path separator.
void SplitFileName(const std::u16string& path, std::u16string& folder, std::u16string& name)
{
    // "C:\books\a.xlsx" gives the folder "C:\books\", with its separator, and the name "a.xlsx".
    // Without a separator the folder is empty and the whole path is the name.
    const size_t slash = path.find_last_of(u"/\\");
    folder = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
    name = slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The pictures changed: a binary sheet's HFPicture records no longer tell
// what they are.
void ForgetHeaderFooterRecords(TSheet& sheet)
{
    if (sheet.HeaderImages)
        sheet.HeaderImages->Clear();
}

} // namespace

int32_t TXlsFile::GetHeaderFooterImageCount() const
{
    return static_cast<int32_t>(ListHeaderFooterPictures(ActiveSheet().OtherRecords.get()).size());
}

void TXlsFile::GetHeaderFooterImage(THeaderAndFooterPos section, THeaderAndFooterKind page, TXlsImgType& type,
                                    std::vector<uint8_t>& bytes) const
{
    const TSheet& sheet = ActiveSheet();
    CheckSection(section);
    // With no picture there, type and bytes keep what the caller had in them, so set them
    // beforehand to tell the two cases apart.
    if (const THeaderFooterPictureRecord* picture =
            FindHeaderFooterPicture(sheet.OtherRecords.get(), section, PageOf(page))) {
        type = picture->Kind;
        bytes = picture->Bytes;
    }
}

IHeaderOrFooterImageProperties TXlsFile::GetHeaderFooterImageProperties(THeaderAndFooterPos section,
                                                                        THeaderAndFooterKind page) const
{
    const TSheet& sheet = ActiveSheet();
    CheckSection(section);
    const THeaderFooterPictureRecord* picture = FindHeaderFooterPicture(sheet.OtherRecords.get(), section, PageOf(page));
    // The properties are copied: changing the sheet's picture takes a call to
    // SetHeaderFooterImage. Null means there is no picture.
    return picture ? std::make_shared<THeaderOrFooterImageProperties>(picture->Properties) : nullptr;
}

void TXlsFile::SetHeaderFooterImage(THeaderAndFooterPos section, THeaderAndFooterKind page, TByteSpan bytes,
                                    TXlsImgType type, const THeaderOrFooterImageProperties* properties)
{
    TSheet& sheet = ActiveSheet();
    CheckSection(section);
    // DeleteHeaderFooterImage maps the page again, so PageOf has to leave a page it has already
    // mapped unchanged.
    page = PageOf(page);
    // Setting no bytes is a way to delete the picture.
    if (bytes.empty()) {
        DeleteHeaderFooterImage(section, page);
        return;
    }
    // The preparation works on copies of the bytes and the type, and the record takes both from
    // these copies, so the stored kind can differ from the one passed in.
    TBytes picture(bytes.begin(), bytes.end());
    TXlsImgType kind = type;
    PreparePictureForStore(picture, kind);
    if (!sheet.OtherRecords)
        sheet.OtherRecords = std::make_unique<TMiscRecordList>();
    TRecordPtr<THeaderFooterPictureRecord> record = THeaderFooterPictureRecord::Create();
    // A new picture without properties inherits those of the one it replaces. They must be copied
    // before the removal below, which takes the old record out of the list.
    if (const THeaderFooterPictureRecord* old = FindHeaderFooterPicture(sheet.OtherRecords.get(), section, page)) {
        record->Properties = old->Properties;
        record->Title = old->Title;
    }
    if (properties) {
        record->Properties = *properties;
        record->Title = properties->FileName;
    }
    record->Section = section;
    record->Page = page;
    record->Kind = kind;
    record->Bytes = std::move(picture);
    // Removing comes before adding: the new record has the same section and page, so the other
    // order could take it out as well.
    RemoveHeaderFooterPicture(*sheet.OtherRecords, section, page);
    sheet.OtherRecords->Add(std::move(record));
    ForgetHeaderFooterRecords(sheet);
}

void TXlsFile::DeleteHeaderFooterImage(THeaderAndFooterPos section, THeaderAndFooterKind page)
{
    TSheet& sheet = ActiveSheet();
    CheckSection(section);
    // HeaderImages is cleared only if a picture was really removed; deleting one that does not
    // exist changes nothing.
    if (sheet.OtherRecords && RemoveHeaderFooterPicture(*sheet.OtherRecords, section, PageOf(page)))
        ForgetHeaderFooterRecords(sheet);
}

std::u16string TXlsFile::GetHeaderFooterHtml(std::u16string_view section, const THeaderFooterHtmlOptions& options) const
{
    CheckOpen();
    if (section.empty())
        return {};
    // Fields the caller leaves empty take what the workbook and the clock say.
    THeaderFooterHtmlOptions filled = options;
    std::u16string folder, name;
    SplitFileName(fileName_, folder, name);
    if (filled.FileName.empty())
        filled.FileName = name;
    if (filled.FilePath.empty())
        filled.FilePath = folder;
    if (filled.SheetName.empty())
        filled.SheetName = GetActiveSheetName();
    // The clock is read once, so the date and time cannot fall on either side of midnight.
    const TCellValue now = TCellValue::FromDateTime(Now());
    if (filled.Date.empty())
        filled.Date = FormatCellValueToText(now, GetBuiltInShortDateFormat(), nullptr);
    if (filled.Time.empty())
        filled.Time = FormatCellValueToText(now, u"h:mm", nullptr);
    return HeaderFooterSectionToHtml(section, GetDefaultFont(), this, filled);
}

} // namespace zv
