/*
 * Decodes the records that tie a workbook to other books and to DDE or OLE sources, and builds
 * EXTERNNAME bodies. Each reader walks one record body in disk order and returns plain data,
 * raising when the body does not hold what it announces. ReadSupBook sorts a link by its stored
 * path before decoding it, and SupBookWithReadableNames walks the same layout to replace sheet
 * names that cannot be read. DecodeBookPath and EncodeBookPath translate between ordinary paths
 * and the stored form, where control characters stand for volumes and separators.
 */
#include "model/ExternalLinkRecords.h"

#include <algorithm>

#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"

namespace zv {

namespace {

constexpr uint16_t SelfMarker = 0x0401, AddInMarker = 0x3A01;
// EncodedStart and Volume share the value 1, and position tells them apart: the first character
// marks an encoded path, a later 1 introduces a volume.
constexpr char16_t EncodedStart = 0x01, Volume = 0x01, SameVolume = 0x02, Folder = 0x03, Parent = 0x04,
                   RawUrl = 0x05;

// Characters behind an option byte (bit 0: 16-bit); rich-text runs and
// phonetic data, which a writer may add, are skipped.
std::u16string ReadCharsNoCount(TByteReader& r, size_t count)
{
    const uint8_t options = r.ReadU8();
    // Both sizes stand before the characters but their data comes after them, so they are kept
    // until the text is read.
    size_t runs = 0, phonetic = 0;
    if (options & 0x08)
        runs = r.ReadU16();
    if (options & 0x04)
        phonetic = r.ReadU32();
    std::u16string text;
    if (options & 0x01) {
        text = r.ReadUtf16(r.CheckCount(count, 2));
    } else {
        const TByteSpan bytes = r.ReadBytes(r.CheckCount(count, 1));
        text.assign(bytes.begin(), bytes.end());
    }
    // Four bytes per run. Passing over both blocks leaves the reader at the next string, which
    // reading sheet names in a row depends on.
    r.Skip(r.CheckCount(runs, 4) * 4);
    r.Skip(r.CheckCount(phonetic, 1));
    return text;
}

std::u16string ReadString16(TByteReader& r) { return ReadCharsNoCount(r, r.ReadU16()); }

TSupBookData::TKind KindOfPath(const std::u16string& path, int32_t sheetCount)
{
    if (!path.empty() && path[0] == SameVolume)
        return TSupBookData::Self;
    // The first character must be above 2, so that an encoded path, which starts with 1 and may
    // hold folder marks as well, stays a book. "App", 3, "topic" without sheets is a link; with a
    // sheet count of 1 it is a book.
    if (sheetCount == 0 && !path.empty() && path[0] > SameVolume && path.find(Folder) != std::u16string::npos)
        return TSupBookData::DdeOrOle;
    return TSupBookData::Book;
}

// Application, character 3 and the topic, itself a path that may be encoded.
std::u16string DdeTarget(const std::u16string& path)
{
    // KindOfPath has found the separator before this is called. "App", 3, then the topic 1, 1,
    // "Ca" becomes "App", 3, "C:\a".
    const size_t split = path.find(Folder);
    std::u16string topic = path.substr(split + 1);
    if (!topic.empty() && (topic[0] == 0 || topic[0] == SameVolume))
        topic.clear();
    return path.substr(0, split + 1) + DecodeBookPath(topic);
}

TCellValue ReadCrnValue(TByteReader& r)
{
    // Apart from strings, each value is a type byte and 8 bytes. Booleans and errors use the first
    // of these and skip 7, so that the next value is read from its own start.
    const uint8_t type = r.ReadU8();
    switch (type) {
    case 0x00: r.Skip(8); return {};
    case 0x01: return TCellValue::FromNumber(r.ReadDouble());
    case 0x02: return TCellValue::FromString(ReadString16(r));
    case 0x04: {
        const uint8_t value = r.ReadU8();
        r.Skip(7);
        return TCellValue::FromBoolean(value != 0);
    }
    case 0x10: {
        const uint8_t code = r.ReadU8();
        r.Skip(7);
        switch (static_cast<TZvFormulaErrorValue>(code)) {
        case TZvFormulaErrorValue::ErrNull:
        case TZvFormulaErrorValue::ErrDiv0:
        case TZvFormulaErrorValue::ErrValue:
        case TZvFormulaErrorValue::ErrRef:
        case TZvFormulaErrorValue::ErrName:
        case TZvFormulaErrorValue::ErrNum:
        case TZvFormulaErrorValue::ErrNA:
        case TZvFormulaErrorValue::ErrGettingData: return TCellValue::FromError(static_cast<TZvFormulaErrorValue>(code));
        default: RaiseXlsAdapterError(XlsErr::InvalidFile);
        }
    }
    // The length of an unknown type is not known, so the values after it could not be found.
    default: RaiseXlsAdapterError(XlsErr::InvalidFile);
    }
}

} // namespace

TSupBookData ReadSupBook(TByteSpan body)
{
    TByteReader r(body);
    TSupBookData book;
    book.SheetCount = r.ReadU16();
    const uint16_t length = r.ReadU16();
    // The two marker forms are exactly four bytes; in a longer body the
    // value is a path length like any other.
    if (body.size() == 4 && (length == SelfMarker || length == AddInMarker)) {
        book.Kind = length == SelfMarker ? TSupBookData::Self : TSupBookData::AddIn;
        return book;
    }
    const std::u16string path = ReadCharsNoCount(r, length);
    book.Kind = KindOfPath(path, book.SheetCount);
    // A path starting with character 0 leaves Target as it was made, and so does a link to the
    // book itself.
    if (book.Kind == TSupBookData::DdeOrOle)
        book.Target = DdeTarget(path);
    else if (book.Kind == TSupBookData::Book && (path.empty() || path[0] != 0))
        book.Target = DecodeBookPath(path);
    // Each name takes at least its count and option byte.
    book.SheetNames.reserve(r.CheckCount(book.SheetCount, 3));
    // One name that cannot be read fails the whole record here; SupBookWithReadableNames makes a
    // body in which such names are replaced.
    for (int32_t i = 0; i < book.SheetCount; ++i)
        book.SheetNames.push_back(ReadString16(r));
    return book;
}

// An empty result means there is nothing to repair: a marker form, or every name was readable. A
// path that cannot be read still raises.
std::vector<uint8_t> SupBookWithReadableNames(
    TByteSpan body, const std::function<void(int32_t sheet, const std::u16string& error)>& unreadable)
{
    TByteReader r(body);
    const uint16_t sheetCount = r.ReadU16();
    const uint16_t length = r.ReadU16();
    if (body.size() == 4 && (length == SelfMarker || length == AddInMarker))
        return {};
    ReadCharsNoCount(r, length);
    // Moves forward only after a name was read whole, so it marks the end of the good part of the
    // body.
    size_t end = r.Position();
    std::u16string error;
    int32_t sheet = 0;
    for (; sheet < sheetCount; ++sheet) {
        try {
            ReadString16(r);
            end = r.Position();
        } catch (const EZuraVezException& e) {
            error = e.Message();
            break;
        }
    }
    if (error.empty())
        return {};
    std::vector<uint8_t> repaired(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(end));
    static constexpr char Invalid[] = "INVALID";
    // Goes on from the name that failed. Where the following names start is unknown, so they are
    // replaced too: with 3 sheets and the second unreadable, sheets 2 and 3 (1-based) are reported
    // and renamed.
    for (; sheet < sheetCount; ++sheet) {
        unreadable(sheet + 1, error);
        // The character count without the terminating zero (7), its high byte, and an option byte
        // of 0 for 8-bit characters.
        repaired.insert(repaired.end(), {static_cast<uint8_t>(sizeof(Invalid) - 1), 0, 0});
        repaired.insert(repaired.end(), Invalid, Invalid + sizeof(Invalid) - 1);
    }
    return repaired;
}

TExternNameData ReadExternName(TByteSpan body, bool wide)
{
    TByteReader r(body);
    TExternNameData name;
    name.Options = r.ReadU16();
    // A name of a book: the sheet it is local to and two unused bytes; of a
    // DDE or OLE link: four unused bytes.
    const uint16_t sheet = r.ReadU16();
    r.Skip(2);
    // Bits 1 to 4 mark a link rather than a name of a book. The 0x7FF0 of CreateOleLink leaves
    // 0x10 under the mask, so its word is not taken for a sheet.
    if (wide && (name.Options & 0x001E) == 0)
        name.Sheet = sheet;
    const uint8_t length = r.ReadU8();
    // The narrow form has no option byte: the characters follow the count directly.
    if (wide) {
        name.Name = ReadCharsNoCount(r, length);
    } else {
        const TByteSpan bytes = r.ReadBytes(length);
        name.Name.assign(bytes.begin(), bytes.end());
    }
    return name;
}

// --- EXTERNNAME -------------------------------------------------------------------

TRecordPtr<TExternNameRecord> TExternNameRecord::Build(uint16_t options, int32_t sheetIndex, std::u16string_view name,
                                                       std::initializer_list<uint8_t> formula)
{
    // The count is one byte: a longer name keeps its first 255 characters.
    name = name.substr(0, std::min<size_t>(name.size(), 255));
    // Options, sheet index, two unused bytes and the count make 7 bytes, so the count is at offset
    // 6, where GetName looks for it.
    std::vector<uint8_t> body{static_cast<uint8_t>(options), static_cast<uint8_t>(options >> 8),
                              static_cast<uint8_t>(sheetIndex), static_cast<uint8_t>(sheetIndex >> 8), 0, 0,
                              static_cast<uint8_t>(name.size())};
    // Tested on the shortened name. One character above 255 makes all of them two bytes wide.
    const bool wide = std::any_of(name.begin(), name.end(), [](char16_t c) { return c > 0xFF; });
    body.push_back(wide ? 1 : 0);
    for (char16_t c : name) {
        body.push_back(static_cast<uint8_t>(c));
        if (wide)
            body.push_back(static_cast<uint8_t>(c >> 8));
    }
    body.insert(body.end(), formula);
    return MakeRecord<TExternNameRecord>(RecordId, std::move(body));
}

TRecordPtr<TExternNameRecord> TExternNameRecord::CreateFromName(int32_t sheetIndex, std::u16string_view name)
{
    // A formula length of 0: no tokens follow.
    return Build(0, sheetIndex, name, {0, 0});
}

TRecordPtr<TExternNameRecord> TExternNameRecord::CreateWithRefError(std::u16string_view name)
{
    // Two token bytes: the error constant #REF!.
    return Build(0, 0, name, {2, 0, 0x1C, 0x17});
}

TRecordPtr<TExternNameRecord> TExternNameRecord::CreateOleLink(std::u16string_view name, bool icon, bool wantAdvise,
                                                               bool wantPicture)
{
    // The flags lie outside the base bits: icon and wantAdvise give 0xFFF2.
    const uint16_t options = 0x7FF0 | (wantAdvise ? 0x0002 : 0) | (wantPicture ? 0x0004 : 0) | (icon ? 0x8000 : 0);
    return Build(options, 0, name, {});
}

TRecordPtr<TExternNameRecord> TExternNameRecord::CreateDdeLink(std::u16string_view name, bool ole, bool wantAdvise,
                                                               bool wantPicture)
{
    // The base leaves bit 4 clear, unlike that of CreateOleLink; with ole alone the word is
    // 0x7FE8.
    const uint16_t options = 0x7FE0 | (wantAdvise ? 0x0002 : 0) | (wantPicture ? 0x0004 : 0) | (ole ? 0x0008 : 0);
    return Build(options, 0, name, {});
}

std::u16string TExternNameRecord::GetName() const
{
    // A body too short for its name gives an empty name, which a caller cannot tell from a name
    // stored empty.
    try {
        TByteReader r(Data);
        r.Seek(6);
        const uint8_t length = r.ReadU8();
        return ReadCharsNoCount(r, length);
    } catch (const EZuraVezException&) {
        return {};
    }
}

TXctData ReadXct(TByteSpan body)
{
    TByteReader r(body);
    TXctData xct;
    xct.CrnCount = r.ReadU16();
    // The sheet word may be absent; Sheet then keeps its default.
    if (!r.AtEnd())
        xct.Sheet = r.ReadU16();
    return xct;
}

TCrnData ReadCrn(TByteSpan body)
{
    TByteReader r(body);
    TCrnData crn;
    crn.LastCol = r.ReadU8();
    crn.FirstCol = r.ReadU8();
    crn.Row = r.ReadU16();
    // Checked before the subtraction, as a negative difference would turn into a huge unsigned
    // count. Columns 2 to 4 give 3 values.
    if (crn.LastCol < crn.FirstCol)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    const size_t count = static_cast<size_t>(crn.LastCol - crn.FirstCol) + 1;
    // The shortest value is an empty string: type, count and option byte.
    crn.Values.reserve(r.CheckCount(count, 4));
    for (size_t i = 0; i < count; ++i)
        crn.Values.push_back(ReadCrnValue(r));
    return crn;
}

std::u16string DecodeBookPath(std::u16string_view stored)
{
    // Only a leading 1 marks an encoded path; other text is returned unchanged.
    if (stored.empty() || stored[0] != EncodedStart)
        return std::u16string(stored);
    std::u16string out;
    for (size_t i = 1; i < stored.size(); ++i) {
        const char16_t c = stored[i];
        switch (c) {
        case Volume:
            // A volume mark with nothing behind it adds nothing. Otherwise "@" stands for the two
            // backslashes of a network path, and another character is a drive letter.
            if (i + 1 < stored.size()) {
                const char16_t volume = stored[++i];
                if (volume == u'@')
                    out += u"\\\\";
                else
                    out += std::u16string{volume, u':', u'\\'};
            }
            break;
        case SameVolume:
        case Folder: out += u'\\'; break;
        case Parent: out += u"..\\"; break;
        case RawUrl:
            if (i + 1 < stored.size()) {
                const size_t count = stored[++i];
                // The announced length is cut to what is there. The address is copied whole and
                // stepped over, so none of its characters are read as path codes.
                const size_t take = std::min(count, stored.size() - i - 1);
                out += stored.substr(i + 1, take);
                i += take;
            }
            break;
        default:
            // Control characters without a meaning here are dropped.
            if (c >= 0x20)
                out += c;
        }
    }
    return out;
}

std::u16string EncodeBookPath(std::u16string_view path)
{
    if (path == u"#REF!")
        return std::u16string(path);
    if (path.find_first_not_of(u' ') == std::u16string_view::npos)
        return {};
    // The length is stored in a single 16-bit character, so a longer address takes the path
    // encoding below.
    if (path.find(u"://") != std::u16string_view::npos && path.size() < 0x10000) {
        std::u16string out{EncodedStart, RawUrl, static_cast<char16_t>(path.size())};
        return out + std::u16string(path);
    }
    std::u16string p(path);
    // From here on the backslash is the one separator to test for.
    for (char16_t& c : p)
        if (c == u'/')
            c = u'\\';
    std::u16string out(1, EncodedStart);
    size_t i = 0;
    // The double backslash is tested before the single one, which would match it too. "\\srv\dir"
    // becomes 1, 1, "@srv", 3, "dir".
    if (p.starts_with(u"\\\\")) {
        out += {Volume, u'@'};
        i = 2;
    } else if (p.size() >= 2 && p[1] == u':') {
        out += {Volume, p[0]};
        // The backslash after the colon is not stored, as DecodeBookPath adds it again: "C:\a"
        // becomes 1, 1, "Ca".
        i = p.size() >= 3 && p[2] == u'\\' ? 3 : 2;
    } else if (p.starts_with(u"\\")) {
        out += SameVolume;
        i = 1;
    }
    while (i < p.size()) {
        // Tested before single characters, or the backslash would be written as a folder mark of
        // its own. Near the end compare sees fewer than 3 characters and does not match.
        if (p.compare(i, 3, u"..\\") == 0) {
            out += Parent;
            i += 3;
        } else {
            out += p[i] == u'\\' ? Folder : p[i];
            ++i;
        }
    }
    return out;
}

} // namespace zv
