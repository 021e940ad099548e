/*
 * Decodes the bytes of XML parts to UTF-16 and keeps the list of custom XML items with their
 * numbers. DecodeXmlBytes guesses the Unicode form from the first four bytes and, where that gives
 * UTF-8, lets the XML declaration name an 8-bit code page instead. TCustomXmlItems keeps items_ in
 * step with slots_, and counts the numbers found in part names so that FreeItemNumber need not
 * walk the items.
 */
#include "model/PackageParts.h"

#include <cctype>

#include "core/CodePages.h"

namespace zv {

namespace {

enum class TUnicodeForm { Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// Looks for a signature first, then for the zero bytes that an ASCII first character such as "<"
// leaves in wider forms. UTF-32 is tested before UTF-16 because FF FE 00 00 also begins with the
// UTF-16 signature FF FE.
TUnicodeForm DetectBomEncoding(TByteSpan b)
{
    if (b.size() <= 4)
        return TUnicodeForm::Utf8;
    if (b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
        return TUnicodeForm::Utf32BE;
    if (b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
        return TUnicodeForm::Utf32LE;
    // A signature followed by zero bytes is not taken as UTF-16 (XML 1.0, Appendix F).
    if (b[0] == 0xFE && b[1] == 0xFF && (b[2] != 0 || b[3] != 0))
        return TUnicodeForm::Utf16BE;
    if (b[0] == 0xFF && b[1] == 0xFE && b[2] != 0)
        return TUnicodeForm::Utf16LE;
    if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return TUnicodeForm::Utf8;
    // No signature from here on: 00 00 00 3C is UTF-32 and 00 3C is UTF-16, both big-endian. The
    // four-byte patterns must come first, as 3C 00 00 00 would also pass the UTF-16 test.
    if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] != 0)
        return TUnicodeForm::Utf32BE;
    if (b[0] != 0 && b[1] == 0 && b[2] == 0 && b[3] == 0)
        return TUnicodeForm::Utf32LE;
    if (b[0] == 0 && b[1] != 0)
        return TUnicodeForm::Utf16BE;
    if (b[0] != 0 && b[1] == 0)
        return TUnicodeForm::Utf16LE;
    return TUnicodeForm::Utf8;
}

// Surrogates and values above 0x10FFFF become U+FFFD. Larger code points are split in two: 0x1F600
// less 0x10000 is 0xF600, which gives D83D and DE00.
void AppendCodePoint(std::u16string& out, uint32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
        cp = 0xFFFD;
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// An incomplete unit at the end is dropped: 7 bytes of UTF-16 give 3 units. UTF-16 units are
// copied unchecked, so unpaired surrogates pass through.
std::u16string DecodeUnicode(TUnicodeForm form, TByteSpan b)
{
    std::u16string out;
    switch (form) {
    case TUnicodeForm::Utf8: return DecodeCodePage(65001, b);
    case TUnicodeForm::Utf16LE:
    case TUnicodeForm::Utf16BE:
        out.reserve(b.size() / 2);
        for (size_t i = 0; i + 1 < b.size(); i += 2)
            out.push_back(form == TUnicodeForm::Utf16LE ? static_cast<char16_t>(b[i] | (b[i + 1] << 8))
                                                        : static_cast<char16_t>((b[i] << 8) | b[i + 1]));
        return out;
    case TUnicodeForm::Utf32LE:
    case TUnicodeForm::Utf32BE:
        out.reserve(b.size() / 4);
        // The bytes are widened to unsigned before shifting, since a byte of 0x80 or more shifted
        // by 24 would not fit an int.
        for (size_t i = 0; i + 3 < b.size(); i += 4)
            AppendCodePoint(out, form == TUnicodeForm::Utf32LE
                                     ? (uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 |
                                        uint32_t(b[i + 3]) << 24)
                                     : (uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 |
                                        uint32_t(b[i + 3])));
        return out;
    }
    return out;
}

bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The value of encoding="..." in an XML declaration; empty without one.
std::u16string DeclaredEncoding(std::u16string_view text)
{
    // The declaration must be the very first text; a signature character before it gives an empty
    // result.
    if (!text.starts_with(u"<?xml"))
        return {};
    size_t i = 5;
    while (i < text.size() && !text.substr(i).starts_with(u"?>")) {
        if (IsXmlSpace(text[i])) {
            ++i;
            continue;
        }
        // The name is recognised only at the start of a word; other words are skipped up to the
        // next white space.
        if (text.substr(i).starts_with(u"encoding")) {
            i += 8;
            while (i < text.size() && IsXmlSpace(text[i]))
                ++i;
            if (i >= text.size() || text[i] != u'=')
                return {};
            ++i;
            while (i < text.size() && IsXmlSpace(text[i]))
                ++i;
            if (i >= text.size() || (text[i] != u'"' && text[i] != u'\''))
                return {};
            const size_t end = text.find(text[i], i + 1);
            return end == std::u16string_view::npos ? std::u16string() : std::u16string(text.substr(i + 1, end - i - 1));
        }
        while (i < text.size() && !IsXmlSpace(text[i]))
            ++i;
    }
    return {};
}

// The code page of an 8-bit encoding name; 0 for a name of no such page.
int CodePageOfName(std::u16string name)
{
    // Only ASCII is passed to tolower, whose behaviour is undefined for values beyond an unsigned
    // char.
    for (char16_t& c : name)
        if (c < 0x80)
            c = static_cast<char16_t>(std::tolower(static_cast<int>(c)));
    // The last digit picks the page: "windows-1251" gives 1250 + 1.
    if (name.starts_with(u"windows-125") && name.size() == 12 && name[11] >= u'0' && name[11] <= u'8')
        return 1250 + (name[11] - u'0');
    // Page 1252 has characters, such as the euro sign, on bytes that ISO-8859-1 leaves to control
    // codes.
    if (name == u"iso-8859-1" || name == u"latin1" || name == u"us-ascii" || name == u"ascii")
        return 1252;
    if (name == u"shift_jis")
        return 932;
    if (name == u"gb2312" || name == u"gbk")
        return 936;
    if (name == u"big5")
        return 950;
    return 0;
}

} // namespace

std::u16string DecodeXmlBytes(TByteSpan bytes)
{
    const TUnicodeForm form = DetectBomEncoding(bytes);
    if (form == TUnicodeForm::Utf8) {
        // An 8-bit page named by the declaration; Unicode names keep UTF-8.
        size_t end = 1;
        while (end < bytes.size() && bytes[end] != '>')
            ++end;
        if (end < bytes.size()) {
            // Only the bytes up to the first ">" are decoded here, enough to hold a declaration;
            // the whole part is decoded once its page is settled.
            const std::u16string declaration = DecodeCodePage(65001, bytes.first(end + 1));
            const std::u16string name = DeclaredEncoding(declaration);
            const int codePage = name.empty() ? 0 : CodePageOfName(name);
            if (codePage != 0)
                return DecodeCodePage(codePage, bytes);
        }
    }
    return DecodeUnicode(form, bytes);
}

int32_t CustomXmlItemNumber(std::u16string_view name)
{
    constexpr std::u16string_view prefix = u"/customXml/item", suffix = u".xml";
    // The name must be longer than prefix and suffix together, so that digits is never empty when
    // its first character is read.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return 0;
    const std::u16string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Nine digits reach 999999999 at most, which fits an int32_t, so the sum below cannot
    // overflow.
    if (digits.size() > 9 || digits[0] == u'0')
        return 0;
    int32_t n = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9')
            return 0;
        n = n * 10 + (c - u'0');
    }
    return n;
}

void TCustomXmlItems::push_back(TCustomDataStorage item)
{
    // The name is counted before the item is moved away. Items and slots are then appended
    // together, so a slot number is also an index into items_.
    NameAdded(CustomXmlItemNumber(item.PartName));
    items_.push_back(std::move(item));
    slots_.Append();
}

// With uses_ empty, numbers added later gather in farUses_ until FreeItemNumber is called.
void TCustomXmlItems::clear()
{
    items_.clear();
    slots_.Reset();
    uses_.clear();
    free_.clear();
    farUses_.clear();
}

void TCustomXmlItems::Erase(size_t position)
{
    const size_t slot = slots_.Slot(position);
    // Must come before the item is cleared or cut off, while its name can still be read.
    NameRemoved(CustomXmlItemNumber(items_[slot].PartName));
    slots_.Remove(slot);
    // When the removal has shortened the slots, items_ is cut to the same length and needs no gap.
    if (slots_.SlotCount() < items_.size()) {
        items_.resize(slots_.SlotCount());
        return;
    }
    // A marked slot holds nothing until the gaps close.
    items_[slot] = TCustomDataStorage();
    if (slots_.ShouldCompact())
        items_.resize(slots_.Compact([this](size_t from, size_t to) { items_[to] = std::move(items_[from]); }));
}

// With parts 1, 2 and 4 there are 3 items, so uses_ grows to 5 entries covering the numbers 1 to
// 4; only 3 has no user and is returned.
int32_t TCustomXmlItems::FreeItemNumber()
{
    // Of the numbers 1..size() + 1 one at least is free: the counts reach
    // that far.
    const size_t needed = slots_.LiveCount() + 2;
    // Index 0 is a placeholder that never enters free_, so that a number can be used directly as
    // an index.
    if (uses_.empty())
        uses_.push_back(0);
    while (uses_.size() < needed) {
        const int32_t number = static_cast<int32_t>(uses_.size());
        uint32_t count = 0;
        if (const auto far = farUses_.find(number); far != farUses_.end()) {
            count = far->second;
            // The count moves from one container to the other, so that a number is never counted
            // in both.
            farUses_.erase(far);
        }
        uses_.push_back(count);
        if (count == 0)
            free_.insert(number);
    }
    return *free_.begin();
}

void TCustomXmlItems::NameAdded(int32_t number)
{
    if (number <= 0)
        return;
    if (static_cast<size_t>(number) >= uses_.size()) {
        ++farUses_[number];
        return;
    }
    // Several parts may hold the same number; only the first of them takes it out of free_.
    if (uses_[static_cast<size_t>(number)]++ == 0)
        free_.erase(number);
}

// Must be given the number of a name that was counted by NameAdded, as the counts are unsigned. A
// number becomes free again only when its last holder goes.
void TCustomXmlItems::NameRemoved(int32_t number)
{
    if (number <= 0)
        return;
    if (static_cast<size_t>(number) >= uses_.size()) {
        const auto far = farUses_.find(number);
        if (far != farUses_.end() && --far->second == 0)
            farUses_.erase(far);
        return;
    }
    if (--uses_[static_cast<size_t>(number)] == 0)
        free_.insert(number);
}

} // namespace zv
