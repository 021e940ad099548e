/*
 * Reads one section of an OLE property set into a map from property id to typed values.
 * LoadFromBytes checks the header, finds the section and walks its property table in offset order,
 * while TSectionReader turns the stored bytes into values. Texts are first kept as raw bytes,
 * because the code page is itself a property and may be read after them. Once it is known, the
 * name dictionary is read and TLazyEncoding decodes the texts and names in place. The accessors
 * and OleValueToCustomProperty then work on the finished map.
 */
#include "model/Ole2Properties.h"

#include <algorithm>
#include <cmath>

#include "containers/Ole2File.h"
#include "core/ByteReader.h"
#include "core/CodePages.h"
#include "core/DateSerial.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {

// The header ends with the 32-bit section count at offset 24. Each section entry that follows is
// 16 bytes of identifier and a 32-bit offset from the start of the stream.
constexpr size_t HeaderSize = 28;
constexpr size_t SectionEntrySize = 20;
// Combined with an element type: 0x101E is a vector of VtLpstr, since 30 is 0x1E.
constexpr int32_t VectorFlag = 0x1000;
constexpr int32_t UnicodeCodePage = 1200;
// A variant holding a vector of variants is as deep as values go.
constexpr int MaxNesting = 3;
// The smallest stored value (a 16-bit integer or boolean in a vector): a
// section holds at most one value per two of its bytes. Far more values than
// any document has are a damaged set whatever its size.
constexpr size_t MinValueSize = 2;
constexpr size_t MaxValues = size_t{1} << 20;

enum : int32_t {
    VtEmpty = 0, VtI2 = 2, VtI4 = 3, VtR4 = 4, VtR8 = 5, VtCy = 6, VtDate = 7, VtBstr = 8, VtBool = 11,
    VtVariant = 12, VtUi2 = 18, VtI8 = 20, VtLpstr = 30, VtLpwstr = 31, VtFiletime = 64, VtBlob = 65
};

[[noreturn]] void RaiseBadPropertySet() { RaiseXlsAdapterError(XlsErr::InvalidPropertySet); }

// The lower bound is inclusive and the upper exclusive. A value out of range or not finite becomes
// the integer 0, so ToText gives "0" for it and OleValueToCustomProperty, which wants a DateTime,
// leaves the text empty.
TOleProperty MakeDateTime(double value)
{
    TOleProperty p;
    if (std::isfinite(value) && value >= MinDateTimeValue && value < MaxDateTimeValue) {
        p.Kind = TOlePropertyKind::DateTime;
        p.Number = value;
    } else {
        p.Kind = TOlePropertyKind::Integer;
    }
    return p;
}

// One section: values are read at the offsets the property table gives; a
// count that the bytes left cannot hold is a damaged set.
class TSectionReader {
public:
    // The extra 64 leaves room for empty values in small sections: 100 bytes allow 100 / 2 + 64 =
    // 114 values.
    explicit TSectionReader(TByteSpan section)
        : reader_(section, XlsErr::InvalidPropertySet),
          budget_(std::min<size_t>(section.size() / MinValueSize + 64, MaxValues))
    {
    }

    TByteReader& Reader() { return reader_; }

    // Appends to out the values of one property whose type has already been read. A vector calls
    // this again for each element with the flag cleared, so only variants can nest further, and
    // ReadScalar limits those by depth.
    void ReadValues(int32_t type, std::vector<TOleProperty>& out, int depth)
    {
        if ((type & VectorFlag) != 0) {
            const uint32_t count = reader_.ReadU32();
            // Stops an absurd count before the loop starts. Elements that take no bytes can still
            // pass this test, and the budget bounds those.
            if (count > reader_.Remaining())
                RaiseBadPropertySet();
            for (uint32_t i = 0; i < count; ++i) {
                std::vector<TOleProperty> element;
                ReadValues(type & ~VectorFlag, element, depth + 1);
                // What the element read has paid for itself.
                if (element.empty())
                    Spend();
                // Each element must fill exactly one place, so that positions in the vector keep
                // their meaning. An element that gave no value, or several because it was a
                // variant holding a vector, is replaced by an empty value.
                out.push_back(element.size() == 1 ? std::move(element[0]) : TOleProperty{});
            }
            return;
        }
        TOleProperty p;
        // False means there is nothing to append here: a variant has already put its values into
        // out, or the type has none.
        if (!ReadScalar(type, p, out, depth))
            return;
        out.push_back(std::move(p));
        Spend();
    }

private:
    // Every value costs one of the section's budget, so that what is built
    // stays proportional to the bytes read (empties take no bytes).
    void Spend()
    {
        if (budget_ == 0)
            RaiseBadPropertySet();
        --budget_;
    }

    // Returns true when p holds a value the caller must append. The types are read without their
    // own padding where they are plain numbers: the elements of a 16-bit vector lie side by side,
    // and the next property is found by its offset anyway.
    bool ReadScalar(int32_t type, TOleProperty& p, std::vector<TOleProperty>& out, int depth)
    {
        switch (type) {
        case VtI2: SetInteger(p, reader_.ReadI16()); return true;
        case VtUi2: SetInteger(p, reader_.ReadU16()); return true;
        case VtI4: SetInteger(p, reader_.ReadI32()); return true;
        case VtI8: SetInteger(p, reader_.ReadI64()); return true;
        case VtR4: SetFloat(p, reader_.ReadSingle()); return true;
        case VtR8: SetFloat(p, reader_.ReadDouble()); return true;
        // Currency is stored as a whole number of ten-thousandths: 12345 gives 1.2345.
        case VtCy: SetFloat(p, static_cast<double>(reader_.ReadI64()) / 10000.0); return true;
        case VtBool:
            p.Kind = TOlePropertyKind::Boolean;
            // Any non-zero value counts as true, including the usual 0xFFFF.
            p.Boolean = reader_.ReadU16() != 0;
            return true;
        case VtDate: {
            TDateTime date = 0;
            // Only the whole day is kept, so the time of day is dropped, unlike for VtFiletime
            // below. A serial that cannot be converted becomes the integer 0.
            if (TryExcelSerialToDateTime(false, reader_.ReadDouble(), date))
                p = MakeDateTime(std::floor(date));
            else
                p.Kind = TOlePropertyKind::Integer;
            return true;
        }
        case VtFiletime: {
            p = MakeDateTime(FileTimeToDateTime(reader_.ReadI64()));
            return true;
        }
        // The length counts bytes here even when the code page makes the text UTF-16; that is
        // settled later, in TLazyEncoding.
        case VtBstr:
        case VtLpstr:
            ReadText(p, 1);
            SkipPadding();
            return true;
        case VtLpwstr:
            // The length counts UTF-16 units: a length of 5 reads 10 bytes.
            ReadText(p, 2);
            SkipPadding();
            return true;
        case VtBlob: {
            const uint32_t size = reader_.ReadU32();
            TByteSpan bytes = reader_.ReadBytes(size);
            p.Kind = TOlePropertyKind::Blob;
            p.Raw.assign(bytes.begin(), bytes.end());
            SkipPadding();
            return true;
        }
        case VtVariant:
            // The type of a variant comes from the data, so without this test nested variants
            // could recurse as deep as the section is long. A vector of variants reaches this
            // point at depth 1 and reads the inner value at depth 2; a vector of variants inside
            // that arrives at depth 3 and is refused.
            if (depth >= MaxNesting)
                RaiseBadPropertySet();
            ReadValues(reader_.ReadI32(), out, depth + 1);
            SkipPadding();
            return false;
        default: return false;  // empty, or a type this reader does not know
        }
    }

    // Texts, blobs and the values of variants are padded with zeros to a
    // whole 32-bit word, also between the elements of a vector. Only zero
    // bytes up to the boundary are skipped: a writer that packs a vector's
    // texts without padding goes on with the next length.
    void SkipPadding()
    {
        // Positions count from the start of the section. At 14, two zero bytes move the reader to
        // 16, while a non-zero byte there leaves it at 14.
        while (reader_.Position() % 4 != 0 && reader_.Remaining() > 0 && reader_.PeekU8() == 0)
            reader_.Skip(1);
    }

    static void SetInteger(TOleProperty& p, int64_t value)
    {
        p.Kind = TOlePropertyKind::Integer;
        p.Integer = value;
    }

    static void SetFloat(TOleProperty& p, double value)
    {
        p.Kind = TOlePropertyKind::Float;
        p.Number = value;
    }

    // A length in units of charSize, then the text with its terminator. The
    // terminator goes with the trailing zeros when the text is decoded, so
    // that a writer that leaves it out keeps its last character.
    void ReadText(TOleProperty& p, size_t charSize)
    {
        const uint32_t length = reader_.ReadU32();
        // Dividing what is left, rather than multiplying the length, keeps the comparison from
        // overflowing.
        if (length > reader_.Remaining() / charSize)
            RaiseBadPropertySet();
        p.Kind = TOlePropertyKind::Text;
        TByteSpan bytes = reader_.ReadBytes(length * charSize);
        // The bytes are already consumed, so the reader stands correctly for the next value; the
        // result is an empty text that needs no decoding.
        if (length <= 1)
            return;
        p.Raw.assign(bytes.begin(), bytes.end());
        p.Undecoded = true;
        p.Wide = charSize == 2;
    }

    TByteReader reader_;
    // Shared by all properties of the section, nested vectors included.
    size_t budget_;
};

// Turns raw text bytes into UTF-16 once the code page is known. The decoder is built at the first
// 8-bit text with a byte of 0x80 or more, so sections with only ASCII or UTF-16 texts do without
// one.
class TLazyEncoding {
public:
    explicit TLazyEncoding(int codePage) : codePage_(codePage) {}

    void Decode(TOleProperty& p)
    {
        // Also protects blobs, whose Raw is their final content and must not be cleared.
        if (!p.Undecoded)
            return;
        TByteSpan bytes(p.Raw.data(), p.Raw.size());
        if (p.Wide || codePage_ == UnicodeCodePage) {
            // Drops an odd last byte, then strips zeros in whole units. Testing single bytes would
            // cut the high byte of a last letter: 41 00 42 00 00 00 loses one unit and gives "AB".
            size_t size = bytes.size() & ~size_t{1};
            while (size >= 2 && bytes[size - 1] == 0 && bytes[size - 2] == 0)
                size -= 2;
            p.Text.resize(size / 2);
            for (size_t i = 0; i < size / 2; ++i)
                p.Text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        } else {
            size_t size = bytes.size();
            while (size > 0 && bytes[size - 1] == 0)
                --size;
            bytes = bytes.first(size);
            // Bytes below 0x80 are widened one to one, without consulting the code page.
            if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b < 0x80; }))
                p.Text.assign(bytes.begin(), bytes.end());
            else
                p.Text = Decoder().Decode(bytes);
        }
        p.Raw.clear();
        p.Undecoded = false;
        p.Wide = false;
    }

private:
    const TCodePageDecoder& Decoder()
    {
        if (!decoder_)
            decoder_ = std::make_unique<TCodePageDecoder>(codePage_);
        return *decoder_;
    }

    int codePage_;
    std::unique_ptr<TCodePageDecoder> decoder_;
};

struct TPropIdOffset {
    uint32_t Id = 0;
    uint32_t Offset = 0;
};

// Falls back to 1252 unless the code page property holds exactly one integer.
int SectionCodePage(const std::map<uint32_t, TOleValAndType>& properties)
{
    const auto it = properties.find(TOle2Properties::CodePageId);
    if (it == properties.end() || it->second.Values.size() != 1 ||
        it->second.Values[0].Kind != TOlePropertyKind::Integer)
        return 1252;
    return static_cast<int>(it->second.Values[0].Integer);
}

// The dictionary has no type field: a count comes first, then for each entry an id, a length and
// the name. Its names are left undecoded, like other texts.
void ReadDictionary(TByteReader& reader, bool unicode, TOleValAndType& out)
{
    const uint32_t count = reader.ReadU32();
    // An entry takes at least 8 bytes, its id and its length, which bounds the number of values
    // without the section's budget.
    if (count > reader.Remaining() / 8)
        RaiseBadPropertySet();
    const size_t charSize = unicode ? 2 : 1;
    out.VariantType = TOle2Properties::DictionaryType;
    for (uint32_t i = 0; i < count; ++i) {
        TOleProperty p;
        p.Kind = TOlePropertyKind::Name;
        p.IsName = true;
        p.NameId = reader.ReadU32();
        const uint32_t length = reader.ReadU32();
        if (length > reader.Remaining() / charSize)
            RaiseBadPropertySet();
        TByteSpan bytes = reader.ReadBytes(length * charSize);
        if (length > 1) {
            p.Raw.assign(bytes.begin(), bytes.end());
            p.Undecoded = true;
            p.Wide = unicode;
        }
        // UTF-16 entries are padded to whole 32-bit words.
        if (unicode && reader.Position() % 4 != 0)
            reader.Skip(std::min(reader.Remaining(), 4 - reader.Position() % 4));
        out.Values.push_back(std::move(p));
    }
}

} // namespace

std::u16string TOleProperty::ToText() const
{
    switch (Kind) {
    case TOlePropertyKind::Text:
    case TOlePropertyKind::Name: return Undecoded ? std::u16string() : Text;
    case TOlePropertyKind::Integer: return IntToStr(Integer);
    case TOlePropertyKind::Float: return FloatToStrInvariant(Number);
    case TOlePropertyKind::DateTime: return DateTimeToIso8601Utc(Number);
    case TOlePropertyKind::Boolean: return Boolean ? u"TRUE" : u"FALSE";
    default: return {};
    }
}

void TOle2Properties::Load(TOle2File& file, bool skipPartLists, int32_t sectionIndex)
{
    // The buffer lives only for this call, which is enough because the properties keep copies of
    // their bytes.
    const TBytes stream = file.ReadSelectedStream();
    LoadFromBytes(TByteSpan(stream.data(), stream.size()), skipPartLists, sectionIndex);
}

// Properties are stored as they are read, so after an error the map may hold only part of the
// section, with texts still undecoded.
void TOle2Properties::LoadFromBytes(TByteSpan stream, bool skipPartLists, int32_t sectionIndex)
{
    properties_.clear();
    sectionCount_ = 0;
    TByteReader header(stream, XlsErr::InvalidPropertySet);
    if (header.ReadU32() != 0x0000FFFE)
        RaiseBadPropertySet();
    header.Seek(24);
    const uint32_t sections = header.ReadU32();
    // The count ends at byte 28, so it must have been read before this subtraction, which would
    // wrap on a shorter stream. A stream of 68 bytes has room for (68 - 28) / 20 = 2 entries.
    if (sections == 0 || sections > (stream.size() - HeaderSize) / SectionEntrySize)
        RaiseBadPropertySet();
    // Set before the index is tested, so that SectionCount() is right even when the wanted section
    // does not exist.
    sectionCount_ = static_cast<int32_t>(sections);
    if (sectionIndex < 0 || static_cast<uint32_t>(sectionIndex) >= sections)
        return;
    // For section 1 the offset is read at 28 + 20 + 16 = 64.
    const uint32_t start = header.U32At(HeaderSize + SectionEntrySize * sectionIndex + 16);
    // The first test keeps the subtraction in the second from wrapping. The 8 bytes are the
    // section's own size and property count.
    if (start > stream.size() || stream.size() - start < 8)
        RaiseBadPropertySet();
    // Some writers give a size a little past the stream's end: the section
    // then ends with the stream.
    const uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(
        TByteReader(stream.subspan(start), XlsErr::InvalidPropertySet).ReadU32(), stream.size() - start));
    if (size < 8)
        RaiseBadPropertySet();

    TSectionReader section(stream.subspan(start, size));
    TByteReader& reader = section.Reader();
    reader.Seek(4);
    const uint32_t count = reader.ReadU32() & 0xFFFF;
    if (count > reader.Remaining() / 8)
        RaiseBadPropertySet();
    std::vector<TPropIdOffset> offsets(count);
    for (TPropIdOffset& entry : offsets) {
        entry.Id = reader.ReadU32();
        entry.Offset = reader.ReadU32();
    }
    // Reads the values in the order they are stored; entries with the same offset keep their table
    // order.
    std::stable_sort(offsets.begin(), offsets.end(),
                     [](const TPropIdOffset& a, const TPropIdOffset& b) { return a.Offset < b.Offset; });

    // A signed 64-bit value, so that -1 can mean "no dictionary" while every 32-bit offset remains
    // possible.
    int64_t dictionaryAt = -1;
    for (const TPropIdOffset& entry : offsets) {
        // Keeps Seek within the section, even for an entry that is then skipped.
        reader.Seek(std::min<size_t>(entry.Offset, reader.Size()));
        if (skipPartLists && (entry.Id == 12 || entry.Id == 13))
            continue;
        if (entry.Id == DictionaryId) {
            // Put off until the code page is known, since that decides whether names are counted
            // in bytes or in UTF-16 units.
            dictionaryAt = entry.Offset;
            continue;
        }
        int32_t type = reader.ReadI32();
        // Code pages above 32767 would turn negative in a signed read: 65001 would come out as
        // -535.
        if (entry.Id == CodePageId && type == VtI2)
            type = VtUi2;
        TOleValAndType& values = properties_[entry.Id];
        values.VariantType = type;
        // If an id occurs twice, the entry with the larger offset replaces the earlier one.
        values.Values.clear();
        section.ReadValues(type, values.Values, 0);
    }

    const int codePage = SectionCodePage(properties_);
    if (dictionaryAt >= 0) {
        reader.Seek(static_cast<size_t>(dictionaryAt));
        TOleValAndType& names = properties_[DictionaryId];
        names.Values.clear();
        ReadDictionary(reader, codePage == UnicodeCodePage, names);
    }
    TLazyEncoding encoding(codePage);
    for (auto& [id, values] : properties_)
        for (TOleProperty& p : values.Values)
            encoding.Decode(p);
}

const TOleValAndType* TOle2Properties::GetValues(uint32_t id) const
{
    const auto it = properties_.find(id);
    return it == properties_.end() ? nullptr : &it->second;
}

std::u16string TOle2Properties::GetText(uint32_t id) const
{
    const TOleValAndType* values = GetValues(id);
    std::u16string text;
    if (!values)
        return text;
    for (size_t i = 0; i < values->Values.size(); ++i) {
        // Values without text keep their separator: "a", an empty value and "b" give "a;;b".
        if (i > 0)
            text += u';';
        text += values->Values[i].ToText();
    }
    return text;
}

// The kind follows the stored type even when the text stays empty because the value did not fit
// it. A vector type carries VectorFlag, matches no case and ends as Other with no text.
void OleValueToCustomProperty(const TOleValAndType& value, std::u16string& text, TCustomPropertyKind& kind)
{
    text.clear();
    const TOleProperty* one = value.Values.size() == 1 ? &value.Values[0] : nullptr;
    auto textIf = [&](TOlePropertyKind wanted) {
        if (one && one->Kind == wanted)
            text = one->ToText();
    };
    switch (value.VariantType) {
    case VtI2:
    case VtI4:
    case VtUi2:
    case VtI8:
        kind = TCustomPropertyKind::Integer;
        textIf(TOlePropertyKind::Integer);
        break;
    case VtR4:
    case VtR8:
    case VtCy:
        kind = TCustomPropertyKind::Number;
        textIf(TOlePropertyKind::Float);
        break;
    case VtDate:
    case VtFiletime:
        kind = TCustomPropertyKind::DateTime;
        textIf(TOlePropertyKind::DateTime);
        break;
    case VtBstr:
    case VtLpstr:
    case VtLpwstr:
        kind = TCustomPropertyKind::Text;
        textIf(TOlePropertyKind::Text);
        break;
    case VtBool:
        kind = TCustomPropertyKind::Boolean;
        // Lower case, unlike ToText, and false when there is no single boolean value.
        text = one && one->Kind == TOlePropertyKind::Boolean && one->Boolean ? u"true" : u"false";
        break;
    default: kind = TCustomPropertyKind::Other; break;
    }
}

} // namespace zv
