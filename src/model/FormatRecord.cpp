/*
 * Maps number-format ids to texts and texts back to ids, using fixed tables and the records stored
 * in a workbook. Lookup by id tries the stored records first and then a built-in table, so a
 * stored record overrides a built-in id. AddFormat goes the other way and makes a new record when
 * neither the stored nor the built-in texts hold the one asked for. The list's records_, textIds_
 * and lowestId_ describe the same records and must change together, which is the work of SetFormat
 * and Clear.
 */
#include "model/FormatRecord.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

#include "core/ByteReader.h"
#include "core/ValueCompare.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "formats/NumberFormat.h"
#include "model/BiffStrings.h"

namespace zv {

namespace {

// AddFormat makes no new id below this one, though a stored record may have any id from 0 up.
constexpr int32_t kFirstCustomId = 164;
constexpr int32_t kLastBuiltInId = 49;
constexpr int32_t kShortDateId = 14;
constexpr int32_t kDateTimeId = 22;

// Built-in formats 0..49; nullptr where the locale decides (14, 22).
constexpr const char16_t* kBuiltInFormats[] = {
    u"", u"0", u"0.00", u"#,##0", u"#,##0.00", u"", u"", u"", u"", u"0%",                         // 0-9
    u"0.00%", u"0.00E+00", u"# ?/?", u"# ??" u"/??", nullptr, u"d-mmm-yy", u"d-mmm", u"mmm-yy",       // 10-17
    u"h:mm AM/PM", u"h:mm:ss AM/PM", u"h:mm", u"h:mm:ss", nullptr, u"", u"", u"", u"", u"", u"",  // 18-28
    u"", u"", u"", u"", u"", u"", u"", u"",                                                        // 29-36
    u"#,##0 _$;-#,##0 _$", u"#,##0 _$;[Red]-#,##0 _$", u"#,##0.00 _$;-#,##0.00 _$",               // 37-39
    u"#,##0.00 _$;[Red]-#,##0.00 _$", u"", u"", u"", u"", u"mm:ss", u"[h]:mm:ss", u"mm:ss.0",    // 40-47
    u"##0.0E+0", u"@",                                                                             // 48-49
};
static_assert(std::size(kBuiltInFormats) == kLastBuiltInId + 1);

// Conditional-format indexes 0..31; nullptr where the locale decides (19, 27).
constexpr const char16_t* kConditionalFormats[] = {
    u"",
    u"0",
    u"0.00",
    u"#,##0",
    u"#,##0.00",
    u"#,##0_);\\(#,##0\\)",
    u"#,##0_);[Red]\\(#,##0\\)",
    u"#,##0.00_);\\(#,##0.00\\)",
    u"#,##0.00_);[Red]\\(#,##0.00\\)",
    u"$#,##0_);\\($#,##0\\)",
    u"$#,##0_);[Red]\\($#,##0\\)",
    u"$#,##0.00_);\\($#,##0.00\\)",
    // The negative section puts the bracket before the currency sign, as in
    // index 11; a "$(" here would show negatives as "$(1.00)".
    u"$#,##0.00_);[Red]\\($#,##0.00\\)",
    u"0%",
    u"0.00%",
    u"0.00E+00",
    u"##0.0E+0",
    u"# ?/?",
    u"# ??" u"/??",
    nullptr,
    u"d-mmm-yy",
    u"d-mmm",
    u"mmm-yy",
    u"h:mm AM/PM",
    u"h:mm:ss AM/PM",
    u"h:mm",
    u"h:mm:ss",
    nullptr,
    u"mm:ss",
    u"mm:ss.0",
    u"@",
    u"[h]:mm:ss",
};
// These indexes are not the ids of the table above: "0%" is 13 here and 9 there, so the two must
// not be mixed.
static_assert(std::size(kConditionalFormats) == 32);

// One past the highest index listed below. Indexes in the gaps, such as 42, pass the range check
// and come back empty.
constexpr int32_t kPxlFormatCount = 158;

// Each entry carries its own index because the list has gaps and a position in the array says
// nothing about it.
struct TPxlFormat {
    int32_t Index;
    const char16_t* Text;
};

// The non-empty entries of the Pocket Excel list.
constexpr TPxlFormat kPxlFormats[] = {
    {1, u"0.00"},
    {2, u"0.00_);(0.00)"},
    {3, u"#,##0.00"},
    {4, u"#,##0.00_);(#,##0.00)"},
    {5, u"#,##0"},
    {6, u"#,##0_);(#,##0)"},
    {7, u"0"},
    {8, u"0_);(0)"},  // padded like 2, 4 and 6: no stray ")" after positives
    {9, u"$#,##0.00"},
    {10, u"$#,##0.00_);($#,##0.00)"},
    {11, u"$#,##0"},
    {12, u"$#,##0_);($#,##0)"},
    {13, u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)"},
    {14, u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"},
    {15, u"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},
    {16, u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {17, u"m/d"},
    {18, u"m/d/yy"},
    {19, u"mm/dd/yy"},
    {20, u"d-mmm"},
    {21, u"d-mmm-yy"},
    {22, u"dd-mmm-yy"},
    {23, u"mmm-yy"},
    {24, u"mmmm-yy"},
    {25, u"mmmm d\\, yyyy"},
    {26, u"m/d/yy h:mm AM/PM"},
    {27, u"m/d/yy h:mm"},
    {28, u"h:mm AM/PM"},
    {29, u"h:mm"},
    {30, u"h:mm:ss AM/PM"},
    {31, u"h:mm:ss"},
    {32, u"0.00%"},
    {33, u"0%"},
    {34, u"?/?"},
    {35, u"# ??" u"/??"},
    {36, u"# ???" u"/???"},
    {37, u"0.00E+00"},
    {38, u"0.E+00"},
    {39, u"@"},
    {40, u"mm:ss.0"},
    {41, u"[hh]:mm:ss"},
    {50, u"yyyy/m/d"},
    {51, u"yyyy/m/d h:mm AM/PM"},
    {52, u"yy-mm-dd"},
    {53, u"d\\.m"},
    {54, u"d\\.m\\.yy"},
    {58, u"d\\. mmm"},
    {59, u"d\\. mmm yy"},
    {60, u"mmmm yy"},
    {61, u"d\\. mmmm yyyy"},
    {62, u"d\\.m\\.yy h:mm AM/PM"},
    {63, u"d\\.m\\.yy h:mm"},
    {64, u"dd mm yy"},
    {65, u"d/m"},
    {66, u"d/m/yy"},
    {67, u"dd/mm/yy"},
    {68, u"d mmmm yyyy"},
    {69, u"d/m/yy h:mm AM/PM"},
    {70, u"d/m/yy h:mm"},
    {71, u"d \\d\\e mmmm \\d\\e yyyy"},
    {155, u"mmmm"},
    {156, u"m/d/yyyy"},
    {157, u"m/d/yyyy h:mm AM/PM"},
};

} // namespace

std::u16string GetBuiltInFormat(int32_t id)
{
    if (id < 0 || id > kLastBuiltInId)
        return {};
    // Ids 14 and 22 must be answered before the table is read: their entries are nullptr, and
    // building a string from a null pointer is undefined.
    if (id == kShortDateId)
        return GetBuiltInShortDateFormat();
    if (id == kDateTimeId)
        return GetBuiltInDateTimeFormat();
    return kBuiltInFormats[id];
}

std::u16string GetConditionalFormatBuiltInFormat(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(std::size(kConditionalFormats)))
        return {};
    // Indexes 19 and 27 are nullptr in the table, so they have to be caught here as well.
    if (index == 19)
        return GetBuiltInShortDateFormat();
    if (index == 27)
        return GetBuiltInDateTimeFormat();
    return kConditionalFormats[index];
}

std::u16string GetPxlBuiltInFormat(int32_t index)
{
    if (index < 0 || index >= kPxlFormatCount)
        return {};
    for (const TPxlFormat& f : kPxlFormats)
        if (f.Index == index)
            return f.Text;
    return {};
}

// --- TFormatRecord -------------------------------------------------------------

TRecordPtr<TFormatRecord> TFormatRecord::CreateFromBiff8(TByteSpan body)
{
    TRecordPtr<TFormatRecord> r(new TFormatRecord());
    // The id is two bytes wide, so it lies in 0..65535 and cannot be negative. The length limit of
    // Create is not applied on this path.
    r->FormatId = TByteReader(body).U16At(0);
    ReadEncodedString(true, body, 2, r->Text, nullptr);
    return r;
}

TRecordPtr<TFormatRecord> TFormatRecord::Create(std::u16string text, std::u16string_view sourceName, bool recovery,
                                                int32_t id)
{
    // A text of 255 characters passes and one of 256 does not. With recovery the text is kept
    // whole, and the report is built only while a trace is active.
    if (text.size() > MaxTextLength) {
        if (!recovery)
            RaiseXlsAdapterError(XlsErr::FormatStringTooLong, {text});
        if (IsZuraVezTraceActive())
            TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidFormat>(
                GetXlsMessage(XlsErr::InvalidFormat), std::u16string(sourceName), text));
    }
    if (id < 0)
        RaiseXlsAdapterError(XlsErr::TooManyNumberFormats);
    TRecordPtr<TFormatRecord> r(new TFormatRecord());
    r->FormatId = id;
    // The move comes last because the error paths above still read the text.
    r->Text = std::move(text);
    return r;
}

// Copying goes through Create without recovery, so the length and id checks run again.
TRecordPtr<TBaseRecord> TFormatRecord::DoCopyTo(TSheetInfo*) const { return Create(Text, u"", false, FormatId); }

// Clone takes id and text through the copy constructor, without the checks of Create.
TRecordPtr<TBaseRecord> TFormatRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TFormatRecord(*this)); }

int64_t TFormatRecord::TotalSizeNoHeaders() const
{
    // One character above 0xFF makes the whole text two bytes per character. "0.00" takes 5 + 4 =
    // 9 bytes; with a euro sign added it takes 5 + 5 * 2 = 15.
    const bool wide = std::any_of(Text.begin(), Text.end(), [](char16_t c) { return c > 0xFF; });
    // Id, character count, option byte, characters.
    return 2 + 2 + 1 + static_cast<int64_t>(Text.size()) * (wide ? 2 : 1);
}

size_t TFormatRecord::GetHashCode() const
{
    // Uses the same two fields as Equals, so equal records get equal hashes.
    return valuecmp::HashCombine(valuecmp::HashOf(FormatId), valuecmp::HashOf(Text));
}

// --- TFormatRecordList ---------------------------------------------------------

TFormatRecordList::TFormatRecordList() = default;
TFormatRecordList::~TFormatRecordList() = default;

int64_t TFormatRecordList::Count() const
{
    // The map is ordered, so its last key is the highest id. Widening before the addition keeps id
    // 2147483647 from overflowing.
    return records_.empty() ? 0 : static_cast<int64_t>(records_.rbegin()->first) + 1;
}

std::u16string TFormatRecordList::GetFormatString(int32_t id) const
{
    auto it = records_.find(id);
    // A stored record wins even when its text is empty.
    if (it != records_.end())
        return it->second->Text;
    return GetBuiltInFormat(id);
}

std::u16string TFormatRecordList::GetFormatStringForPxl(int32_t id) const
{
    auto it = records_.find(id);
    if (it != records_.end())
        return it->second->Text;
    return GetPxlBuiltInFormat(id);
}

void TFormatRecordList::SetFormat(TRecordPtr<TFormatRecord> record)
{
    const int32_t id = record->FormatId;
    if (id < 0)
        RaiseXlsAdapterError(XlsErr::TooManyNumberFormats);
    // Has to run before records_[id], which adds an entry and so makes empty() false. For a first
    // record with id 170 the order matters: min(0, 170) would leave 0 as the lowest id.
    lowestId_ = records_.empty() ? id : std::min(lowestId_, id);
    TRecordPtr<TFormatRecord>& slot = records_[id];
    if (slot) {
        // Another record may share the old text and own its entry, so the entry goes only if it
        // points to this id.
        auto it = textIds_.find(slot->Text);
        if (it != textIds_.end() && it->second == id)
            textIds_.erase(it);
    }
    // Reads the record's text before the record is moved into its slot. When several ids share a
    // text, the one stored last is found by it.
    textIds_.insert_or_assign(record->Text, id);
    slot = std::move(record);
}

int32_t TFormatRecordList::AddFormat(std::u16string_view text)
{
    const std::u16string key(text);
    // Stored texts come before built-in ones, so a text the file already holds keeps the file's
    // id.
    if (auto it = textIds_.find(key); it != textIds_.end())
        return it->second;
    if (!builtIn_) {
        builtIn_ = std::make_unique<std::unordered_map<std::u16string, int32_t>>();
        // Downwards, so that of equal texts the lowest id wins.
        for (int32_t id = kLastBuiltInId; id >= 0; --id)
            builtIn_->insert_or_assign(GetBuiltInFormat(id), id);
    }
    // An empty text finds id 0 here, since the blank entries at 5..8 and further up were
    // overwritten on the way down.
    if (auto it = builtIn_->find(key); it != builtIn_->end())
        return it->second;
    // With nothing stored, or 14 as the highest id, the new id is 164; with 170 as the highest it
    // is 171. Gaps below the highest id are not filled.
    const int64_t next = std::max<int64_t>(kFirstCustomId, Count());
    // Compared in 64 bits: a stored id of 2147483647 makes `next` 2147483648, which would not fit
    // the id type.
    if (next > std::numeric_limits<int32_t>::max())
        RaiseXlsAdapterError(XlsErr::TooManyNumberFormats);
    const int32_t id = static_cast<int32_t>(next);
    // Create runs without recovery, so an over-long text raises before anything is stored.
    SetFormat(TFormatRecord::Create(key, u"", false, id));
    return id;
}

TFormatRecord* TFormatRecordList::GetFormatRecord(int32_t id) const
{
    // Being in range does not mean being stored: with ids 164 and 170 held, 167 gives nil and 171
    // raises.
    if (id < 0 || id >= Count())
        RaiseIndexOutOfBounds();
    auto it = records_.find(id);
    return it == records_.end() ? nullptr : it->second.get();
}

void TFormatRecordList::Clear()
{
    // builtIn_ may stay, as it does not depend on the stored records.
    records_.clear();
    textIds_.clear();
    lowestId_ = 0;
}

} // namespace zv
