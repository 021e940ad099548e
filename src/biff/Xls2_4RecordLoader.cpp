/*
 * Loads BIFF2, BIFF3 and BIFF4 streams by rewriting their records into BIFF5 or BIFF8 layouts and
 * handing these to the dispatcher or to the BIFF5 loader this class derives from. TryCreate tests
 * the first record and copies the stream; the first BOF is then taken in its old form, Dispatch
 * offers a record to DispatchOwn before the BIFF5 loader, and AfterLoad settles formats and XFs.
 * Much state depends on record order: formats, names and EXTERNSHEETs are numbered by their place,
 * so a damaged one must still use up its number.
 */
#include "biff/Xls2_4RecordLoader.h"
#include "biff/BiffLimits.h"

#include "biff/BiffByteSource.h"
#include "biff/BiffRecordError.h"
#include "model/BiffStrings.h"
#include "biff/KeptRecords.h"
#include "biff/RecordIds.h"
#include "core/ByteReader.h"
#include "core/ExcelColor.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezErrorInfo.h"
#include "biff/LabelRecords.h"
#include "model/Biff8XFMap.h"
#include "model/CellList.h"
#include "model/RkNumber.h"
#include "model/Sheet.h"
#include "model/WorkbookGlobals.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "core/ByteArray.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

namespace zv {

namespace {

using namespace biff;

uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    // The top byte is widened to unsigned before its shift, as a set bit 31 would not fit an int.
    // The caller makes sure that four bytes follow the offset.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The old palette's system colours have other numbers.
uint32_t MapColorIndex(uint32_t index)
{
    // The input is a 5-bit field in an XF, but 64 and 65 need 7 bits: the target fields must be
    // that wide.
    return index == 24 ? 64 : index == 25 ? 65 : index;
}

// A BIFF2 XF as a 16-byte BIFF5 one; the plain variant has no number
// format, borders or shading.
std::vector<uint8_t> ConvertXFBiff2(TByteSpan body, bool style, bool plain)
{
    TByteReader r(body);
    const uint8_t font = r.U8At(0);
    const uint8_t format = r.U8At(2);
    const uint8_t attrs = r.U8At(3);
    std::vector<uint8_t> out(16, 0);
    SetUInt16At(out, 0, font);
    if (!plain)
        SetUInt16At(out, 2, format & 0x3F);
    // Byte 2 holds the number format in its low six bits and two protection bits above them. For
    // 0x41 the format is 1 and the protection word of a cell XF is 1. A style XF adds 4 and fills
    // the upper twelve bits, where a cell XF names its parent: 0xFFF5.
    uint32_t protection = ((format >> 6) & 1) + 2 * ((format >> 7) & 1) + (style ? 4 : 0);
    if (style)
        protection += 0xFFF0;
    SetUInt16At(out, 4, protection);
    out[6] = static_cast<uint8_t>((attrs & 7) | 0x20);
    out[7] = 0xB4;
    // Bytes 8 and 9 together are 0x20C0: colour 64 in bits 0 to 6 and colour 65 in bits 7 to 13,
    // the same places ConvertFillAndBorders uses. Byte 10 holds the fill pattern.
    out[8] = 0xC0;
    out[9] = 0x20;
    out[10] = !plain && (attrs & 0x80) ? 17 : 0;
    if (!plain) {
        // The colours and the pattern are already in this word, so the bottom border is added to
        // them rather than written over them.
        uint32_t fill = Get32(out, 8);
        uint32_t borders = 0;
        // A BIFF2 border is present or absent. A present one gets line style 1 and colour 64: for
        // the bottom the style starts at bit 22 and the colour at bit 25, and 64 << 25 is bit 31.
        // The other three sides do the same in the border word, with colours from bits 9, 16 and
        // 23.
        if (attrs & 0x40)
            fill |= (1u << 22) | (1u << 31);
        if (attrs & 0x20)
            borders |= (1u << 0) | (1u << 15);
        if (attrs & 0x08)
            borders |= (1u << 3) | (1u << 22);
        if (attrs & 0x10)
            borders |= (1u << 6) | (1u << 29);
        SetUInt32At(out, 8, fill);
        SetUInt32At(out, 12, borders);
    }
    return out;
}

// The fill word at 6 and the four border bytes at 8 of a BIFF3/4 XF.
void ConvertFillAndBorders(TByteReader& r, std::vector<uint8_t>& out)
{
    const uint16_t fillWord = r.U16At(6);
    // The old word packs the pattern in 6 bits and two colours in 5 bits each; the new one gives
    // the colours 7 bits and puts the pattern at bit 16. For 0xCE01 the pattern is 1 and the
    // colours are 24 and 25, which become 64 and 65, so fill is 0x120C0.
    uint32_t fill = MapColorIndex((fillWord >> 6) & 0x1F) | (MapColorIndex(fillWord >> 11) << 7);
    fill |= static_cast<uint32_t>(fillWord & 0x3F) << 16;
    const uint8_t top = r.U8At(8), left = r.U8At(9), bottom = r.U8At(10), right = r.U8At(11);
    // The bottom border shares the fill word, style at bit 22 and colour at bit 25; the other
    // three sides go to the border word. In the old bytes the style is the low three bits and the
    // colour the five above.
    fill |= static_cast<uint32_t>(bottom & 7) << 22;
    fill |= MapColorIndex(bottom >> 3) << 25;
    uint32_t borders = (top & 7u) | ((left & 7u) << 3) | ((right & 7u) << 6);
    borders |= MapColorIndex(top >> 3) << 9;
    borders |= MapColorIndex(left >> 3) << 16;
    borders |= MapColorIndex(right >> 3) << 23;
    SetUInt32At(out, 8, fill);
    SetUInt32At(out, 12, borders);
}

std::vector<uint8_t> ConvertXFBiff3(TByteSpan body)
{
    TByteReader r(body);
    std::vector<uint8_t> out(16, 0);
    SetUInt16At(out, 0, r.U8At(0));
    SetUInt16At(out, 2, r.U8At(1));
    // The word at 4 serves twice: its upper twelve bits are the parent, joined here with the
    // protection and style bits of byte 2, and its low four bits are the alignment, which goes to
    // byte 6. With 0x0013 at 4 and 1 at 2, the result is 0x0011 here and 0x23 in byte 6.
    SetUInt16At(out, 4, (r.U16At(4) & 0xFFF0) | (r.U8At(2) & 7));
    out[6] = static_cast<uint8_t>((r.U8At(4) & 0x0F) | 0x20);
    out[7] = static_cast<uint8_t>(r.U8At(3) & 0xFC);
    ConvertFillAndBorders(r, out);
    return out;
}

std::vector<uint8_t> ConvertXFBiff4(TByteSpan body)
{
    TByteReader r(body);
    std::vector<uint8_t> out(16, 0);
    SetUInt16At(out, 0, r.U8At(0));
    SetUInt16At(out, 2, r.U8At(1));
    // BIFF4 already keeps protection, style bit and parent in one word, so it is taken over whole.
    SetUInt16At(out, 4, r.U16At(2));
    out[6] = static_cast<uint8_t>(r.U8At(4) & 0x3F);
    // The top two bits of byte 4 move to the bottom of byte 7: 0x61 gives 0x21 in byte 6 and adds
    // 1 to byte 7.
    out[7] = static_cast<uint8_t>((r.U8At(5) & 0xFC) | (r.U8At(4) >> 6));
    ConvertFillAndBorders(r, out);
    return out;
}

// Built-in names of BIFF2, by their code.
constexpr std::array<std::u16string_view, 10> BuiltInNames = {
    u"Consolidate_Area", u"Auto_Open", u"Auto_Close", u"Extract", u"Database",
    u"Criteria",         u"Print_Area", u"Print_Titles", u"Recorder", u"Data_Form",
};

// The stream's bytes from its position; the position is kept.
std::vector<uint8_t> ReadRest(TStream& stream)
{
    const int64_t start = stream.Position();
    const int64_t size = stream.Size();
    // A position at or past the end gives no bytes. After a short read the vector is cut to what
    // really came, so no zero padding is taken for records.
    std::vector<uint8_t> bytes(static_cast<size_t>(size > start ? size - start : 0));
    if (!bytes.empty())
        bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
    stream.SetPosition(start);
    return bytes;
}

} // namespace

// --- Detection ------------------------------------------------------------------------

bool TXls2_4RecordLoader::CheckHeader(TStream& stream, int32_t& version)
{
    const int64_t start = stream.Position();
    if (stream.Size() - start < 8)
        return false;
    // Ten bytes hold the 4-byte record header and the longest body accepted, 6 bytes. The position
    // goes back before the bytes are judged, so a refused stream can be tried by another reader.
    std::array<uint8_t, 10> head{};
    const int64_t read = stream.Read(head.data(), static_cast<int64_t>(head.size()));
    stream.SetPosition(start);
    const int32_t id = head[0] | (head[1] << 8);
    const int32_t length = head[2] | (head[3] << 8);
    if ((length != 4 && length != 6) || read < 4 + length || (id & 0xFF) != 0x09)
        return false;
    // The high byte of the BOF id tells the version, except for 0x08, where the first body word is
    // passed on as it stands. The version may be written even when the last test then fails: it
    // counts only with a true result.
    switch (id >> 8) {
    case 0x00: version = 2; break;
    case 0x02: version = 3; break;
    case 0x04: version = 4; break;
    case 0x08: version = head[4] | (head[5] << 8); break;
    default: return false;
    }
    return (head[6] | (head[7] << 8)) == 0x0010;
}

// --- The loader -------------------------------------------------------------------------

TXls2_4RecordLoader::TXls2_4RecordLoader(std::vector<uint8_t> stream, int32_t version, TWorkbookGlobals& globals,
                                         int32_t codePage)
    : TBiff2_4Bytes(std::move(stream)), TXls95RecordLoader(Source, globals, codePage), version_(version)
{
    formulaVersion_ = version;
    // The sheets that EXTERNSHEET records add in DispatchOwn. The pointer leads into this object,
    // so it holds only while the loader stays where it was built.
    inFileSheets_ = &inFile_;
}

TXls2_4RecordLoader::~TXls2_4RecordLoader() = default;

std::unique_ptr<TXls2_4RecordLoader> TXls2_4RecordLoader::TryCreate(TStream& stream, TWorkbookGlobals& globals,
                                                                    int32_t codePage)
{
    int32_t version = 0;
    if (!CheckHeader(stream, version))
        return nullptr;
    // CheckHeader and ReadRest both put the position back, so the copy starts at the BOF and the
    // caller's stream is left where it was. The loader works on its own bytes from here on.
    return std::make_unique<TXls2_4RecordLoader>(ReadRest(stream), version, globals, codePage);
}

void TXls2_4RecordLoader::ReadHeader()
{
    TXls95RecordLoader::ReadHeader();
    // The BOF of the old versions has ids of its own. Until LoadBofRecord has taken the first
    // record, its header is shown as IdBof, so that code looking for a BOF finds one.
    if (!firstRead_)
        Header.Id = IdBof;
}

TRecordPtr<TBOFRecord> TXls2_4RecordLoader::LoadBofRecord()
{
    if (firstRead_)
        return TXls95RecordLoader::LoadBofRecord();
    return InRecordContext(reader_.NextId(), reader_.NextOffset(), [&](int32_t) -> TRecordPtr<TBOFRecord> {
        ReadRecordData(nullptr);
        // From here on ReadHeader leaves ids alone, and a later BOF goes to the BIFF5 loader.
        firstRead_ = true;
        dispatcher_.SetLastRecordId(IdBof);
        TByteReader r(reader_.Body(), TByteReader::FileError);
        // Without an encoding the names are widened byte by byte instead of decoded; an encoding
        // marked as fixed stays.
        if (r.U16At(0) == 0x0600 && !fixedEncoding_)
            encoding_.reset();
        // The body's own fields are not passed on: the model gets a newly made worksheet BOF in
        // place of the old, shorter one.
        return TBOFRecord::CreateWorksheetBof();
    });
}

// The stream is read from front to back as one sheet, so a request to seek to a sheet is an
// internal error.
void TXls2_4RecordLoader::SeekToSheet(int32_t, TWorkbookGlobals&) { RaiseXlsAdapterError(XlsErr::InternalError); }

namespace {

// The old versions have no built-in number formats: a file's FORMAT records,
// numbered by position, are all there are. An XF naming a format the file
// does not define shows General, as other readers show it. A file without
// any FORMAT record keeps the built-in ones.
void UndefinedFormatsToGeneral(TWorkbookGlobals& globals, const std::u16string& fileName)
{
    TFormatRecordList& formats = globals.Formats;
    if (formats.RecordCount() == 0)
        return;
    // A set, so that a format number named by many XFs is reported once, in ascending order.
    std::set<int32_t> undefined;
    for (TXFRecordList* list : {&globals.CellXFs, &globals.StyleXFs})
        for (int32_t i = 0; i < list->Count(); ++i) {
            const TXFRecord* xf = list->GetXF(i);
            const int32_t id = xf ? xf->FormatIndex : 0;
            // The test against Count comes before the lookup, as an XF may name a number past the
            // list. A gap inside the list counts as undefined too. A null XF was given 0 above and
            // is passed over here.
            if (id == 0 || (id < formats.Count() && formats.GetFormatRecord(id)))
                continue;
            undefined.insert(id);
            list->ReplaceXF(i, [](TXFRecord& x) { x.FormatIndex = 0; });
        }
    for (int32_t id : undefined)
        ReportInvalidValue(u"No FORMAT record defines the number format " + Utf8ToUtf16(std::to_string(id)) +
                               u" that cell formats name: they show General.",
                           fileName);
}

} // namespace

void TXls2_4RecordLoader::AfterLoad(TWorkbookGlobals& globals)
{
    // Undefined formats become 0 before MakeXFsUnique, so XFs that differed only in such a number
    // can be joined there.
    UndefinedFormatsToGeneral(globals, dispatcher_.FileName());
    globals.EnsureRequiredRecords(true);
    globals.MakeXFsUnique();
    RegisterExternSheets(globals);
}

void TXls2_4RecordLoader::ReadBiff2CellAddress(TRCX& rcx) const
{
    TByteReader r(reader_.Body());
    rcx.Row = r.U16At(0);
    rcx.Col = r.U16At(2);
    // Model XFs 0 and 1 are the defaults that LoadXFBiff2 adds ahead of the first record, hence
    // the 2: field 0 is XF 2. Six bits do not reach past 63, so with field 63 and an IXFE of 70
    // the cell gets 72. The IXFE value is not cleared by the cell that uses it.
    int32_t xf = (r.U8At(4) & 0x3F) + 2;
    // XF field 63 stands for the XF of the IXFE record before the cell.
    if ((r.U8At(4) & 0x3F) == 63 && lastIxfe_ > 0)
        xf = lastIxfe_ + 2;
    rcx.XF = MapXF(KnownBiff2XF(xf));
    // BIFF2-4 address columns A..IV: a cell beyond is damaged.
    if (rcx.Col > Biff8MaxColumn)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
}

int32_t TXls2_4RecordLoader::KnownBiff2XF(int32_t xf) const
{
    // An XF the sheet has no XF record for (the file's XF records of later
    // versions are not read in a BIFF2 sheet) is ignored, as the spreadsheet
    // application ignores it: the cell keeps the sheet's first XF. Only
    // BIFF2 XF records number a BIFF2 cell's XFs; without any, the cell's
    // number is all there is.
    const bool hasBiff2XFs = !firstBiff2XF_;
    // The flag falls with the first BIFF2 XF record. Three such records give five XFs, 0 to 4, so
    // a cell asking for 4 keeps it and one asking for 5 gets 2.
    return hasBiff2XFs && xf >= XFCount ? 2 : xf;
}

// BIFF2 cells have three attribute bytes after row and column, later versions a 2-byte XF.
// Dropping the last of the three puts the value at 6, where the later layouts have it: a 15-byte
// NUMBER becomes 14 bytes. Bytes 4 and 5 are still BIFF2 attributes, so the cell's XF has to come
// from rcx.
std::vector<uint8_t> TXls2_4RecordLoader::ShrinkBiff2CellHeader(TByteSpan body) const
{
    if (body.size() < 7)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    // The first six bytes, then what follows the seventh.
    std::vector<uint8_t> out(body.size() - 1);
    std::copy_n(body.begin(), 6, out.begin());
    std::copy(body.begin() + 7, body.end(), out.begin() + 6);
    return out;
}

// --- Formats ---------------------------------------------------------------------------------

void TXls2_4RecordLoader::AddXF(std::vector<uint8_t> biff5)
{
    // The map must exist before the first XF is built, as CreateFromBiff5 works with it.
    if (!globals_.XFMap)
        globals_.CreateXFMap();
    const TByteSpan body(biff5.data(), biff5.size());
    // The checksum runs over the converted 16 bytes, in the order the XFs are added, and XFCount
    // includes the two default XFs.
    UpdateXFCrc(body, XFChecksum);
    ++XFCount;
    dispatcher_.AddXF(TXFRecord::CreateFromBiff5(body, globals_.XFMap.get(), globals_.Patterns, globals_.Borders));
}

void TXls2_4RecordLoader::LoadXFBiff2(TByteSpan body)
{
    // Cells of BIFF2 number their XFs from 0, the model from 2: the first XF
    // also gives the default style and cell XFs, in its plain form.
    if (firstBiff2XF_) {
        firstBiff2XF_ = false;
        // The order gives the numbers: the style XF becomes 0, the cell XF 1 and the record itself
        // 2, which the + 2 in ReadBiff2CellAddress and LoadColumnDefault counts on. The plain
        // forms still carry the record's font, protection and horizontal alignment.
        AddXF(ConvertXFBiff2(body, true, true));
        AddXF(ConvertXFBiff2(body, false, true));
    }
    AddXF(ConvertXFBiff2(body, false, false));
}

void TXls2_4RecordLoader::LoadFont(TByteSpan body, bool biff2)
{
    // The BIFF5 layout: height, options, colour, weight, escapement,
    // underline, family, charset, a reserved byte, then the name.
    TByteReader r(body);
    // BIFF2 has no colour word, so the name follows the options directly. Its colour is 8 unless a
    // FONTCOLOR record comes after the font.
    const size_t nameAt = biff2 ? 4 : 6;
    std::vector<uint8_t> font(14, 0);
    const uint16_t options = r.U16At(2);
    SetUInt16At(font, 0, r.U16At(0));
    SetUInt16At(font, 2, options);
    SetUInt16At(font, 4, biff2 ? 8 : r.U16At(4));
    SetUInt16At(font, 6, (options & 1) ? 700 : 400);
    font[10] = (options & 4) ? 1 : 0;
    r.Seek(nameAt);
    // The length byte is copied along with the characters, as the BIFF5 layout has it before the
    // name too.
    const TByteSpan name = r.ReadBytes(1 + static_cast<size_t>(r.PeekU8()));
    font.insert(font.end(), name.begin(), name.end());
    // Taken before the font is added, when the count is still the position the new font will get.
    // LoadFontColor needs it to find the font again; -1 means that no font waits for a colour.
    const int32_t position = globals_.Fonts.Count();
    AddFont(TFontRecord::Create(IdFont, encoding_.get(), TByteSpan(font.data(), font.size())));
    pendingFont_ = biff2 ? FontIndexOfPosition(position) : -1;
}

void TXls2_4RecordLoader::LoadFontColor(TByteSpan body)
{
    if (pendingFont_ < 0 || body.size() < 2)
        return;
    // The font is read, changed and written back under the same index. Clearing pendingFont_
    // afterwards makes a second FONTCOLOR in a row have no effect.
    TZvFont font = globals_.Fonts.GetFont(pendingFont_);
    font.Color = TExcelColor::FromBiffIndex(static_cast<int32_t>(MapColorIndex(TByteReader::Load16(body.data()))));
    globals_.Fonts.SetFont(pendingFont_, font);
    pendingFont_ = -1;
}

void TXls2_4RecordLoader::LoadFormat(TByteSpan body, size_t textAt)
{
    // The old formats are numbered by their place in the file, whatever an
    // index word says.
    globals_.Formats.SetFormat(TFormatRecord::Create(ByteString(body, textAt, false), u"", false, formatCounter_));
    // KeepPlaceOf advances the same counter for a damaged FORMAT. Without that, the formats after
    // it would move down by one and XFs would show the wrong ones.
    ++formatCounter_;
}

// --- Formulas and names ----------------------------------------------------------------

void TXls2_4RecordLoader::LoadFormula(int32_t id, TRCX& rcx)
{
    TByteSpan body = reader_.Body();
    TByteReader r(body);
    // Into the BIFF5 layout: cell, result, flags, 4 bytes, length at 20.
    std::vector<uint8_t> formula(22, 0);
    TByteSpan tokens;
    // BIFF2 has a 7-byte cell header, of which byte 6 is dropped, and a one-byte token length at
    // 16. BIFF3 and BIFF4 share the first 16 bytes with the target and have a 2-byte length there.
    // A BIFF2 body of 20 bytes with 3 token bytes becomes 25 bytes. The length is read first, as
    // the copies below check no sizes themselves.
    if (id == IdFormula) {
        ReadBiff2CellAddress(rcx);
        const size_t count = r.U8At(16);
        std::copy_n(body.begin(), 6, formula.begin());
        std::copy_n(body.begin() + 7, 9, formula.begin() + 6);
        tokens = r.Data().subspan(17);
        SetUInt16At(formula, 20, static_cast<uint32_t>(count));
    } else {
        ReadCellAddress(rcx);
        const size_t count = r.U16At(16);
        std::copy_n(body.begin(), 16, formula.begin());
        tokens = r.Data().subspan(18);
        SetUInt16At(formula, 20, static_cast<uint32_t>(count));
    }
    formula.insert(formula.end(), tokens.begin(), tokens.end());
    // The tokens are read by the version of the record's id, which may differ from the stream's.
    // The member is shared with the other conversions, so it is put back on both ways out;
    // otherwise one failed formula would change how later records are read.
    const int32_t saved = formulaVersion_;
    if (id == IdFormula)
        formulaVersion_ = 2;
    else if (id == IdFormulaBiff3)
        formulaVersion_ = 3;
    else if (id == IdFormula2)
        formulaVersion_ = 4;
    TBytes converted;
    try {
        // 20 is the offset of the token length in the rebuilt body; for arrays it is 12.
        converted = ConvertFormula(TByteSpan(formula.data(), formula.size()), 20, encoding_.get());
    } catch (...) {
        formulaVersion_ = saved;
        throw;
    }
    formulaVersion_ = saved;
    dispatcher_.AddFormula(rcx, TByteSpan(converted.data(), converted.size()));
}

void TXls2_4RecordLoader::LoadArray(int32_t id)
{
    TByteSpan body = reader_.Body();
    TByteReader r(body);
    std::vector<uint8_t> array(14, 0);
    const bool biff2 = id == IdArray;
    // After the 6-byte range BIFF2 has one flag byte and a one-byte length at 7; later versions
    // have two flag bytes and a 2-byte length at 8. The target keeps the length at 12 and the
    // tokens from 14.
    const size_t count = biff2 ? r.U8At(7) : r.U16At(8);
    std::copy_n(body.begin(), biff2 ? 7 : 8, array.begin());
    SetUInt16At(array, 12, static_cast<uint32_t>(count));
    const TByteSpan tokens = body.subspan(biff2 ? 8 : 10);
    array.insert(array.end(), tokens.begin(), tokens.end());
    const int32_t saved = formulaVersion_;
    // An array of the later id is converted with the version already set, unlike formulas, which
    // set one for each of their three ids.
    if (biff2)
        formulaVersion_ = 2;
    TBytes converted;
    try {
        converted = ConvertFormula(TByteSpan(array.data(), array.size()), 12, encoding_.get());
    } catch (...) {
        formulaVersion_ = saved;
        throw;
    }
    formulaVersion_ = saved;
    dispatcher_.AddArray(IdArray2, TByteSpan(converted.data(), converted.size()));
}

void TXls2_4RecordLoader::AddName(int32_t options, const std::u16string& shortcut, const std::u16string& name,
                                  const TBytes& tokens, int32_t sheet)
{
    // The BIFF8 NAME: options, shortcut, name length, formula length, a
    // reserved word, the 1-based sheet (0: the workbook), four empty text
    // lengths, the name behind its option byte, the formula.
    std::vector<uint8_t> out(14, 0);
    SetUInt16At(out, 0, static_cast<uint32_t>(options));
    out[2] = shortcut.empty() ? 0 : static_cast<uint8_t>(shortcut[0]);
    out[3] = static_cast<uint8_t>(name.size());
    // The tokens come as a 2-byte length, the ptgs and then their extra data. The length covers
    // the ptgs alone, while everything after it is appended below, so the NAME's formula length
    // must be this word and not the size of the rest.
    const size_t ptgs = tokens.size() >= 2 ? (tokens[0] | (tokens[1] << 8)) : 0;
    SetUInt16At(out, 4, static_cast<uint32_t>(ptgs));
    // Callers count sheets from 0 and pass -1 for the workbook, so -1 is stored as 0 and the first
    // sheet as 1.
    SetUInt16At(out, 8, static_cast<uint32_t>(sheet + 1));
    const bool wide = IsWideString(name);
    out.push_back(wide ? 1 : 0);
    for (char16_t c : name) {
        // The low byte comes first, and a high byte follows only if the option byte above
        // announced wide characters.
        out.push_back(static_cast<uint8_t>(c));
        if (wide)
            out.push_back(static_cast<uint8_t>(c >> 8));
    }
    if (tokens.size() > 2)
        out.insert(out.end(), tokens.begin() + 2, tokens.end());
    KeepRecord(IdName, std::move(out), false);
}

namespace {

// The name's tokens (from start, count bytes, the rest of the body as
// extra data) converted: the new ptg length word, ptgs and extra data.
TBytes ConvertNameTokens(TByteSpan body, size_t start, size_t count, TBiff5ConvertOptions options)
{
    // A body that ends with the name has no formula: the result is a zero length word, whatever
    // count says. Past this test the subtraction below cannot wrap around.
    if (start >= body.size())
        return {0, 0};
    if (count > body.size() - start)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    options.Names = true;
    TBiff5FormulaConverter converter;
    converter.Convert(body, start, start + count, options);
    TBytes out(2 + converter.GetResultLength());
    // The ptg length goes into a 16-bit word, so a conversion that grows beyond it fails instead
    // of being cut.
    if (converter.Ptgs().size() > 0xFFFF)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    out[0] = static_cast<uint8_t>(converter.Ptgs().size());
    out[1] = static_cast<uint8_t>(converter.Ptgs().size() >> 8);
    converter.CopyResult(out, 2);
    return out;
}

} // namespace

void TXls2_4RecordLoader::LoadNameBiff2(TByteSpan body)
{
    TByteReader r(body);
    const uint8_t flags = r.U8At(0);
    const bool command = r.U8At(1) == 1;
    const bool function = (flags & 0x02) != 0;
    // A function that is also a command gets 10, another function 8; without the function flag,
    // byte 1 has no effect on the options.
    int32_t options = function ? (command ? 10 : 8) : 0;
    if (flags & 0x04)
        options |= 0x10;
    std::u16string shortcut;
    if (function && !command && r.U8At(2) != 0)
        shortcut = std::u16string(1, static_cast<char16_t>(r.U8At(2)));
    const size_t length = r.U8At(3);
    const size_t count = r.U8At(4);
    r.Seek(5);
    std::u16string name = encoding_ ? encoding_->Decode(r.ReadBytes(length)) : WidenBytesToString(body, 5, length);
    int32_t sheet = -1;
    // BIFF2 writes built-in names out, while the NAME record built here holds a one-character
    // code, which is the place in the table. Print_Area becomes character 6, with option 0x20, and
    // belongs to the first sheet. The order of the table therefore must not change.
    for (size_t code = 0; code < BuiltInNames.size(); ++code) {
        if (name == BuiltInNames[code]) {
            name = std::u16string(1, static_cast<char16_t>(code));
            options |= 0x20;
            sheet = 0;
            break;
        }
    }
    TBiff5ConvertOptions convert;
    convert.Version = 2;
    convert.Encoding = encoding_.get();
    convert.InFileSheets = &inFile_;
    convert.ExternSheets = &externSheets_;
    // The formula starts after the length given in the file, not after name.size(): decoding or
    // the built-in code may have changed the number of characters.
    AddName(options, shortcut, name, ConvertNameTokens(body, 5 + length, count, convert), sheet);
}

void TXls2_4RecordLoader::LoadNameBiff3(TByteSpan body)
{
    TByteReader r(body);
    // The option byte is passed on unchanged, and its bit 0x20 marks a built-in name, so no table
    // search is needed here. Such a name goes to the first sheet, others to the workbook.
    const int32_t options = r.U8At(0);
    std::u16string shortcut;
    if (r.U8At(2) != 0)
        shortcut = std::u16string(1, static_cast<char16_t>(r.U8At(2)));
    const size_t length = r.U8At(3);
    const size_t count = r.U16At(4);
    r.Seek(6);
    const std::u16string name =
        encoding_ ? encoding_->Decode(r.ReadBytes(length)) : WidenBytesToString(body, 6, length);
    TBiff5ConvertOptions convert;
    convert.Version = version_;
    convert.Encoding = encoding_.get();
    convert.InFileSheets = &inFile_;
    convert.ExternSheets = &externSheets_;
    AddName(options, shortcut, name, ConvertNameTokens(body, 6 + length, count, convert), (options & 0x20) ? 0 : -1);
}

// The old formats are numbered by their place: a General one keeps it. A
// name keeps its number with the text the body holds and a #REF! formula;
// an EXTERNSHEET keeps its place, and references through it read #REF!.
std::u16string TXls2_4RecordLoader::KeepPlaceOf(int32_t id)
{
    TByteSpan body = reader_.Body();
    // In the form AddName takes: the length word 2, then the two token bytes that read #REF!.
    const TBytes refError = {2, 0, 0x1C, 0x17};
    switch (id) {
    case IdFormatBiff2:
    case IdFormat:
        globals_.Formats.SetFormat(TFormatRecord::Create(u"General", u"", false, formatCounter_));
        ++formatCounter_;
        return u"a General format takes its place";
    case IdName:
        // The offsets 5 and 6 are where the name starts in the two layouts. The name itself must
        // be added, as formulas refer to names by number.
        AddName(0, u"", SalvagedName(body, 5), refError, -1);
        return u"a name that reads #REF! takes its place";
    case IdNameBiff3: {
        // The record is damaged and may have no bytes, so the option byte is read only if it is
        // there.
        const int32_t options = body.empty() ? 0 : body[0];
        AddName(options, u"", SalvagedName(body, 6), refError, (options & 0x20) ? 0 : -1);
        return u"a name that reads #REF! takes its place";
    }
    case IdExternSheet:
        inFile_.AddLost();
        return u"it keeps its place, and what refers to it reads #REF!";
    default:
        return TXls95RecordLoader::KeepPlaceOf(id);
    }
}

// --- Columns ------------------------------------------------------------------------------

void TXls2_4RecordLoader::LoadColumnDefault(TByteSpan body)
{
    TSheet* sheet = dispatcher_.CurrentSheet();
    if (!sheet)
        return;
    TByteReader r(body);
    const int32_t first = r.U16At(0);
    const int32_t after = r.U16At(2);
    // The second word is the column after the last. With 3 and 5 the entries are for columns 3 and
    // 4, at bytes 4 and 7; equal or reversed words describe no column.
    if (after <= first)
        return;
    // CheckCount has to measure from the first 3-byte entry, so the reader moves there beforehand.
    r.Seek(4);
    const size_t count = r.CheckCount(static_cast<uint64_t>(after - first), 3);
    for (size_t i = 0; i < count; ++i) {
        const int32_t field = r.U8At(4 + 3 * i) & 0x3F;
        const int32_t col = first + static_cast<int32_t>(i);
        // Field 0 leaves the column without a format of its own, and columns beyond the sheet are
        // passed over.
        if (field == 0 || col > MaxColumn())
            continue;
        const int32_t xf = MapXF(KnownBiff2XF(field + 2));
        if (xf > 0)
            sheet->SetColFormat(col, xf, false);
    }
}

// --- The record switch --------------------------------------------------------------------

void TXls2_4RecordLoader::Dispatch(int32_t id, TRCX& rcx, bool isGlobals)
{
    // A FONTCOLOR colours the BIFF2 font right before it.
    if (id != IdFontColorBiff2 && id != IdFont2Biff2 && id != IdFont)
        pendingFont_ = -1;
    // True from DispatchOwn means that the record is dealt with, also when it was merely dropped.
    // The BIFF5 loader then does not see it and cannot read it in a layout it does not have.
    if (DispatchOwn(id, rcx)) {
        // A picture OBJ takes only the IMDATA right after it.
        pendingPictureObj_.clear();
        return;
    }
    // Records only the globals of a workbook hold go to this sheet's
    // globals.
    if (id == IdWriteAccess || id == IdStyle) {
        TXls95RecordLoader::Dispatch(id, rcx, true);
        return;
    }
    TXls95RecordLoader::Dispatch(id, rcx, isGlobals);
}

bool TXls2_4RecordLoader::DispatchOwn(int32_t id, TRCX& rcx)
{
    TByteSpan body = reader_.Body();
    TByteReader r(body);
    // Cell records with no cell list to go to are dropped, yet count as handled.
    const bool inCells = dispatcher_.CurrentCells() != nullptr;
    switch (id) {
    case IdBlankBiff2:
        if (!inCells)
            return true;
        ReadBiff2CellAddress(rcx);
        dispatcher_.AddBlank(rcx);
        return true;
    case IdIntegerBiff2: {
        if (!inCells)
            return true;
        ReadBiff2CellAddress(rcx);
        uint32_t rk;
        const double value = r.U16At(7);
        // Integers are stored in the compact RK form where it can hold them. Otherwise a 14-byte
        // NUMBER body is made, with an empty cell header, as rcx carries the address, and the
        // double at 6.
        if (EncodeRk(value, rk)) {
            dispatcher_.AddCompactNumber(rcx, rk);
        } else {
            std::vector<uint8_t> number(6, 0);
            number.resize(14);
            std::memcpy(number.data() + 6, &value, 8);
            dispatcher_.AddCell(rcx, TNumberRecord::CreateFromBody(TByteSpan(number.data(), number.size())));
        }
        return true;
    }
    case IdNumberBiff2:
    case IdBoolErrBiff2: {
        if (!inCells)
            return true;
        ReadBiff2CellAddress(rcx);
        const std::vector<uint8_t> shrunk = ShrinkBiff2CellHeader(body);
        const TByteSpan cell(shrunk.data(), shrunk.size());
        if (id == IdBoolErrBiff2) {
            dispatcher_.AddCell(rcx, TBoolErrRecord::CreateFromBody(cell));
            return true;
        }
        dispatcher_.AddNumber(rcx, TNumberRecord::CreateFromBody(cell));
        return true;
    }
    case IdLabelBiff2: {
        if (!inCells)
            return true;
        ReadBiff2CellAddress(rcx);
        std::u16string text;
        ReadEncodedString(false, body, 7, text, encoding_.get());
        dispatcher_.AddLabel(rcx, text);
        return true;
    }
    case IdFormula:
    case IdFormulaBiff3:
    case IdFormula2:
        if (inCells)
            LoadFormula(id, rcx);
        return true;
    case IdArray:
    case IdArray2:
        if (inCells)
            LoadArray(id);
        return true;
    case IdStringBiff2: {
        std::u16string text;
        ReadEncodedString(false, body, 0, text, encoding_.get());
        dispatcher_.AddStringResult(std::move(text));
        return true;
    }
    case IdRowBiff2: {
        if (!inCells)
            return true;
        std::vector<uint8_t> row(16, 0);
        std::copy_n(r.ReadBytes(8).begin(), 8, row.begin());
        // Byte 10 tells whether the row has attributes of its own. The size test makes sure that
        // both bytes of the word at 16 exist; without them the row's XF field stays 0.
        if (body.size() > 17 && r.U8At(10) == 1)
            SetUInt16At(row, 14, r.U16At(16) & 0x0FFF);
        CheckRowHeight(row);
        dispatcher_.AddRow(rcx, TRowRecord::CreateFromBiff8(row, [this](int32_t xf) { return MapXF(xf); }));
        return true;
    }
    case IdExternSheet:
        // References name these by their order, so the place in inFile_ matters. KeepPlaceOf fills
        // it for a damaged record.
        inFile_.Add(ByteString(body, 0, false));
        return true;
    case IdName:
        LoadNameBiff2(body);
        return true;
    case IdNameBiff3:
        LoadNameBiff3(body);
        return true;
    case IdFormatBiff2:
        LoadFormat(body, 0);
        return true;
    case IdFormat:
        // The record of BIFF4 on: a BIFF2 sheet's formats are its own FORMAT
        // records only, and the application skips this one there, as any
        // record it does not know.
        if (version_ != 2)
            LoadFormat(body, 2);
        return true;
    case IdColumnDefaultBiff2:
        LoadColumnDefault(body);
        return true;
    case IdDateMode:
        // A record that is too short leaves the 1900 date system.
        dispatcher_.SetDate1904(body.size() >= 2 && r.U16At(0) == 1);
        return true;
    case IdColWidthBiff2: {
        // COLWIDTH: first and last column bytes and the width.
        std::vector<uint8_t> colInfo(12, 0);
        // Rebuilt as a COLINFO: the column bytes become words and the width follows at 4. In this
        // way the column takes the same path as those of later versions.
        SetUInt16At(colInfo, 0, r.U8At(0));
        SetUInt16At(colInfo, 2, r.U8At(1));
        SetUInt16At(colInfo, 4, r.U16At(2));
        colInfo[8] = 0x02;
        DispatchSettings(IdColInfo, TByteSpan(colInfo.data(), colInfo.size()), false, true);
        return true;
    }
    case IdDefaultRowHeightBiff2: {
        std::vector<uint8_t> height(4, 0);
        // The top bit is not part of the height. The height goes behind an option word that stays
        // 0.
        SetUInt16At(height, 2, r.U16At(0) & 0x7FFF);
        DispatchSettings(IdDefaultRowHeight, TByteSpan(height.data(), height.size()), false, true);
        return true;
    }
    case IdFont:
    case IdFontBiff3:
        LoadFont(body, id == IdFont);
        return true;
    case IdFontColorBiff2:
        LoadFontColor(body);
        return true;
    case IdFont2Biff2:
        // Dropped, but Dispatch lets it pass without clearing pendingFont_, so a FONTCOLOR after
        // it still reaches the font.
        return true;
    case IdTableOpBiff2:
    case IdTableOp2Biff2: {
        std::vector<uint8_t> table(16, 0);
        std::copy_n(r.ReadBytes(7).begin(), 7, table.begin());
        // The one-input form turns a nonzero byte 7 into flag 0x04 and brings one input cell of 4
        // bytes; the two-input form sets 0x08 and brings two. A body that ends early leaves the
        // missing cells at 0.
        if (id == IdTableOpBiff2) {
            if (r.U8At(7) != 0)
                table[6] |= 0x04;
            std::copy_n(body.begin() + 8, std::min<size_t>(4, body.size() > 8 ? body.size() - 8 : 0),
                        table.begin() + 8);
        } else {
            table[6] |= 0x08;
            std::copy_n(body.begin() + 8, std::min<size_t>(8, body.size() > 8 ? body.size() - 8 : 0),
                        table.begin() + 8);
        }
        dispatcher_.AddTable(IdTable, TByteSpan(table.data(), table.size()));
        return true;
    }
    case IdWindow1: {
        std::vector<uint8_t> window(18, 0);
        std::copy_n(r.ReadBytes(8).begin(), 8, window.begin());
        // The first four words and bit 0 of byte 8 are the file's; the later record's further
        // fields get fixed values.
        window[8] = static_cast<uint8_t>((body.size() > 8 ? body[8] & 1 : 0) | 0x38);
        window[14] = 1;
        SetUInt16At(window, 16, 600);
        dispatcher_.AddWindow1(TWindow1Record::Create(IdWindow1, std::move(window)), false);
        return true;
    }
    case IdWindow2Biff2: {
        // Five option bytes, then the top row and the left column.
        uint32_t options = 0;
        // A nonzero byte i sets bit i: the bytes 1, 0, 1, 0, 0 give 5.
        for (size_t i = 0; i < 5; ++i)
            if (r.U8At(i))
                options |= 1u << i;
        // 18 bytes is one of the two WINDOW2 lengths that placing accepts.
        std::vector<uint8_t> window(18, 0);
        SetUInt16At(window, 0, options);
        SetUInt16At(window, 2, r.U16At(5));
        SetUInt16At(window, 4, r.U16At(7));
        SetUInt16At(window, 6, 64);
        DispatchSettings(IdWindow2, TByteSpan(window.data(), window.size()), false, true);
        return true;
    }
    case IdXFBiff2:
        LoadXFBiff2(body);
        return true;
    // The XF records of later versions, like their FORMAT, are not BIFF2's.
    case IdXFBiff3:
        if (version_ != 2)
            AddXF(ConvertXFBiff3(body));
        return true;
    case IdXFBiff4:
        if (version_ != 2)
            AddXF(ConvertXFBiff4(body));
        return true;
    case IdXF: {
        if (version_ == 2)
            return true;
        // This XF already has the 16-byte BIFF5 layout, so it needs no conversion; bytes beyond 16
        // are left out.
        const TByteSpan xf = r.ReadBytes(16);
        AddXF(std::vector<uint8_t>(xf.begin(), xf.end()));
        return true;
    }
    case IdIxfeBiff2:
        // Kept for the cells that follow; ReadBiff2CellAddress uses it when their XF field is 63.
        lastIxfe_ = r.U16At(0);
        return true;
    case IdSetup: {
        std::vector<uint8_t> setup(34, 0);
        std::copy_n(r.ReadBytes(10).begin(), 10, setup.begin());
        // Four option bits are taken over and the rest cleared, as are the fields that the longer
        // record has after them.
        SetUInt16At(setup, 10, r.U16At(10) & 0x000F);
        DispatchSettings(IdSetup, TByteSpan(setup.data(), setup.size()), false, true);
        return true;
    }
    default:
        return false;
    }
}

} // namespace zv
