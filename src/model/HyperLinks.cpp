/*
 * Reads and writes hyperlinks in their binary form and keeps the links of a sheet in a list that
 * can be searched by cell range. THLinkRecord decodes a record body and converts to and from
 * THyperLink, while EncodeHyperLinkObject writes the same layout without the leading cell range
 * and DecodeHyperLinkObject puts an empty range in front to reuse the reader. THLinkList finds
 * links through index_, which holds positions in items_. Operations that shift positions mark the
 * index stale, and the next search rebuilds it.
 */
#include "model/HyperLinks.h"

#include <algorithm>
#include <array>

#include "core/ByteReader.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"

namespace zv {

namespace {

constexpr uint32_t HasMoniker = 0x01;
// Written for URL and file targets; the reader does not test it.
constexpr uint32_t IsAbsolute = 0x02;
constexpr uint32_t DisplayNameBits = 0x14;
constexpr uint32_t HasLocation = 0x08;
constexpr uint32_t HasFrame = 0x80;
// Together with HasMoniker it means that the target is a plain counted string, with no class id in
// front.
constexpr uint32_t MonikerAsText = 0x100;
// Holds for both directions: the reader rejects a higher count, and the writer stops counting here
// and leaves further steps in the path.
constexpr uint16_t MaxUpLevels = 255;

// The class ids of the hyperlink object and of the URL and file monikers as
// stored (little-endian GUIDs).
constexpr std::array<uint8_t, 16> StdLinkId = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                               0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr std::array<uint8_t, 16> UrlMonikerId = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                                  0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr std::array<uint8_t, 16> FileMonikerId = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                   0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

std::u16string CutAtNul(std::u16string text)
{
    // A stored count may cover more than the text, so what follows the first NUL is dropped.
    const size_t nul = text.find(u'\0');
    if (nul != std::u16string::npos)
        text.resize(nul);
    return text;
}

// A 32-bit character count (terminator included), then the characters.
std::u16string ReadCountedString(TByteReader& r)
{
    // The count is in characters, two bytes each, and is checked before the string is read. A
    // count of 5 for "Home" and its NUL gives "Home"; a count of 0 gives an empty string.
    const size_t count = r.CheckCount(r.ReadU32(), 2);
    std::u16string text = r.ReadUtf16(count);
    if (!text.empty())
        text.pop_back();
    return CutAtNul(std::move(text));
}

bool ClassIdIs(TByteSpan id, const std::array<uint8_t, 16>& expected)
{
    // The form of std::equal with both ends also compares the lengths, so an id of another size
    // does not match.
    return std::equal(id.begin(), id.end(), expected.begin(), expected.end());
}

std::u16string ReadUrlMoniker(TByteReader& r)
{
    const uint32_t length = r.ReadU32();
    // The URL ends with its terminator: a length without room for it is damage.
    if (length < 2)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    // The length is in bytes and bounds what is read for the URL. A length of 40 leaves (40 - 2) /
    // 2 = 19 characters, cut at the first NUL among them.
    TByteReader url = r.ReadSubReader(length);
    return CutAtNul(url.ReadUtf16((length - 2) / 2));
}

std::u16string ReadFileMoniker(TByteReader& r)
{
    const uint16_t upLevels = r.ReadU16();
    // Each step makes three characters out of nothing: a count no path
    // needs would let small records fill the memory.
    if (upLevels > MaxUpLevels)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    std::u16string prefix;
    prefix.reserve(size_t{upLevels} * 3);
    for (uint16_t i = 0; i < upLevels; ++i)
        prefix += u"..\\";
    // This count is in bytes and includes the terminator, so lengths 0 and 1 both mean an empty
    // path.
    const size_t length = r.CheckCount(r.ReadU32(), 1);
    TByteSpan ansi = r.ReadBytes(length);
    std::u16string path;
    if (length > 1) {
        path.reserve(length - 1);
        // Each byte becomes the character with the same value; no code page is applied.
        for (size_t i = 0; i + 1 < length; ++i)
            path.push_back(static_cast<char16_t>(ansi[i]));
    }
    // End-server count, version and reserved words.
    r.Skip(24);
    // Zero means that no UTF-16 part follows and the single-byte path stands. Otherwise this size
    // is not used further, and the byte count read next governs.
    const uint32_t extendedSize = r.ReadU32();
    if (extendedSize == 0)
        return prefix + path;
    const size_t bytes = r.CheckCount(r.ReadU32(), 1);
    r.Skip(2);  // key word
    TByteReader wide = r.ReadSubReader(bytes);
    // The UTF-16 path takes the place of the single-byte one, while the "..\" steps go in front of
    // either.
    return prefix + wide.ReadUtf16(bytes / 2);
}

// Builds the byte stream of a hyperlink object piece by piece, numbers in little-endian order. Its
// string and moniker layouts have to match what the readers above expect.
class TLinkWriter {
public:
    void Put8(uint32_t v) { Put(v, 1); }
    void U16(uint32_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void Raw(const std::array<uint8_t, 16>& id) { out_.insert(out_.end(), id.begin(), id.end()); }
    void Utf16(std::u16string_view text)
    {
        for (char16_t c : text)
            U16(c);
    }
    // Character count with the terminator, the characters, the NUL.
    void Counted(std::u16string_view text)
    {
        // For "ab" this writes the count 3, the two characters and the NUL, 10 bytes in all.
        // ReadCountedString takes the terminator off again.
        U32(static_cast<uint32_t>(text.size() + 1));
        Utf16(text);
        U16(0);
    }
    // Moves the bytes out, so it belongs at the end of writing.
    TBytes Take() { return std::move(out_); }

private:
    void Put(uint32_t v, int bytes)
    {
        // Lowest byte first: 0x1234 written as two bytes gives 0x34, 0x12.
        for (int i = 0; i < bytes; ++i)
            out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    TBytes out_;
};

bool IsAscii(std::u16string_view text)
{
    for (char16_t c : text)
        if (c > 0x7F)
            return false;
    return true;
}

void WriteUrlMoniker(TLinkWriter& w, std::u16string_view url)
{
    w.Raw(UrlMonikerId);
    // A byte length, unlike the character count of Counted: a URL of 19 characters gives 2 * 19 +
    // 2 = 40.
    w.U32(static_cast<uint32_t>(2 * url.size() + 2));
    w.Utf16(url);
    w.U16(0);
}

// Leading "..\" steps are counted apart; a path beyond ASCII also goes in
// the extended UTF-16 part.
void WriteFileMoniker(TLinkWriter& w, std::u16string_view path)
{
    uint16_t upLevels = 0;
    // For "..\..\a.xls" this leaves a count of 2 and the path "a.xls", which the reader joins
    // again.
    while (path.starts_with(u"..\\") && upLevels < MaxUpLevels) {
        path.remove_prefix(3);
        ++upLevels;
    }
    w.Raw(FileMonikerId);
    w.U16(upLevels);
    w.U32(static_cast<uint32_t>(path.size() + 1));
    // A character beyond ASCII becomes '?' here. ReadFileMoniker does not return it, because such
    // a path also gets the UTF-16 part, which the reader prefers.
    for (char16_t c : path)
        w.Put8(c > 0x7F ? '?' : static_cast<uint8_t>(c));
    w.Put8(0);
    w.U16(0xFFFF);  // end server
    w.U16(0xDEAD);  // version
    // Five zero words and the two 16-bit values before them make up the 24 bytes the reader skips.
    for (int i = 0; i < 5; ++i)
        w.U32(0);
    if (IsAscii(path)) {
        w.U32(0);
        return;
    }
    // The outer size covers the 4-byte count, the 2-byte key word and the characters, hence the 6.
    // The path goes in without a terminator, as the reader takes all the counted bytes.
    w.U32(static_cast<uint32_t>(6 + 2 * path.size()));
    w.U32(static_cast<uint32_t>(2 * path.size()));
    w.U16(3);
    w.Utf16(path);
}

} // namespace

// --- TScreenTipRecord ----------------------------------------------------------------

std::unique_ptr<TScreenTipRecord> TScreenTipRecord::CreateFromBiff(TByteSpan body)
{
    TByteReader r(body);
    auto tip = std::make_unique<TScreenTipRecord>();
    // The first two bytes are not used; both rows come before both columns.
    r.Seek(2);
    tip->FirstRow = r.ReadU16();
    tip->LastRow = r.ReadU16();
    tip->FirstCol = r.ReadU16();
    tip->LastCol = r.ReadU16();
    // The text has no count of its own and runs to the end of the body. The division leaves out an
    // odd last byte.
    std::u16string text = r.ReadUtf16(r.Remaining() / 2);
    if (!text.empty() && text.back() == u'\0')
        text.pop_back();
    tip->Text = CutAtNul(std::move(text));
    return tip;
}

std::unique_ptr<TScreenTipRecord> TScreenTipRecord::CreateFromText(std::u16string text)
{
    auto tip = std::make_unique<TScreenTipRecord>();
    // Only the text is set here; the cell range keeps its default.
    tip->Text = std::move(text);
    return tip;
}

// --- THLinkRecord ----------------------------------------------------------------------

THLinkRecord::THLinkRecord(const THLinkRecord& other)
    : TExcelRange(other), Id(other.Id), LinkType(other.LinkType), DisplayName(other.DisplayName),
      TargetFrame(other.TargetFrame), Location(other.Location), Target(other.Target),
      ScreenTip(other.ScreenTip ? std::make_unique<TScreenTipRecord>(*other.ScreenTip) : nullptr)
{
}

// Reads the body strictly in sequence: range, class id, version, flags, then the optional parts
// their flags announce. No part tells its position, so the order of the reads below cannot change:
// display name, frame, target, location.
std::unique_ptr<THLinkRecord> THLinkRecord::CreateFromBiff(int32_t recordId, TByteSpan body)
{
    TByteReader r(body);
    auto link = std::make_unique<THLinkRecord>();
    link->Id = recordId;
    link->FirstRow = r.ReadU16();
    link->LastRow = r.ReadU16();
    link->FirstCol = r.ReadU16();
    link->LastCol = r.ReadU16();
    r.Skip(16 + 4);  // class id and stream version
    const uint32_t flags = r.ReadU32() & 0xFFFF;
    if ((flags & DisplayNameBits) == DisplayNameBits)
        link->DisplayName = ReadCountedString(r);
    if (flags & HasFrame)
        link->TargetFrame = ReadCountedString(r);
    // The default for a link without a target; the branches below replace it once they know the
    // kind of target.
    link->LinkType = THyperLinkType::CurrentWorkbook;
    // The text form must be tested before the general moniker case, which would take the first 16
    // bytes of the string for a class id.
    if ((flags & HasMoniker) && (flags & MonikerAsText)) {
        link->LinkType = THyperLinkType::UNC;
        link->Target = ReadCountedString(r);
    } else if (flags & HasMoniker) {
        TByteSpan classId = r.ReadBytes(16);
        if (ClassIdIs(classId, UrlMonikerId)) {
            link->LinkType = THyperLinkType::URL;
            link->Target = ReadUrlMoniker(r);
        } else if (ClassIdIs(classId, FileMonikerId)) {
            link->LinkType = THyperLinkType::LocalFile;
            link->Target = ReadFileMoniker(r);
        } else {
            // A composite or other moniker is not read: what follows it
            // would be read from the moniker's bytes.
            return link;
        }
    }
    if (flags & HasLocation)
        link->Location = ReadCountedString(r);
    return link;
}

std::unique_ptr<THLinkRecord> THLinkRecord::CreateFromHyperLink(const TXlsCellRange& range, const THyperLink& value)
{
    auto link = std::make_unique<THLinkRecord>();
    link->FirstRow = range.Top;
    link->FirstCol = range.Left;
    link->LastRow = range.Bottom;
    link->LastCol = range.Right;
    // The range is set above because THyperLink carries no cells; SetHyperLink leaves it alone.
    link->SetHyperLink(value);
    return link;
}

THyperLink THLinkRecord::GetHyperLink() const
{
    THyperLink link;
    link.LinkType = LinkType;
    link.Description = DisplayName;
    link.TargetFrame = TargetFrame;
    link.TextMark = Location;
    link.Text = Target;
    // Without a screen tip the hint keeps its default value.
    if (ScreenTip)
        link.Hint = ScreenTip->Text;
    return link;
}

void THLinkRecord::SetHyperLink(const THyperLink& link)
{
    LinkType = link.LinkType;
    DisplayName = link.Description;
    TargetFrame = link.TargetFrame;
    Location = link.TextMark;
    Target = link.Text;
    // An empty hint removes the screen tip. An existing tip gets just the new text and so keeps
    // its own cell range.
    if (link.Hint.empty())
        ScreenTip.reset();
    else if (ScreenTip)
        ScreenTip->Text = link.Hint;
    else
        ScreenTip = TScreenTipRecord::CreateFromText(link.Hint);
}

// Orders by the first row and then the first column; the last row and column play no part, so
// links starting at the same cell compare equal.
int32_t THLinkRecord::CompareTo(const THLinkRecord& other) const
{
    if (FirstRow != other.FirstRow)
        return FirstRow < other.FirstRow ? -1 : 1;
    if (FirstCol != other.FirstCol)
        return FirstCol < other.FirstCol ? -1 : 1;
    return 0;
}

// --- THLinkList -------------------------------------------------------------------------

THLinkRecord& THLinkList::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return *items_[static_cast<size_t>(index)];
}

int32_t THLinkList::Add(std::unique_ptr<THLinkRecord> link)
{
    // A null link is not stored, so GetItem can dereference each item added here.
    if (!link)
        return -1;
    items_.push_back(std::move(link));
    // The link has to be in items_ first, because File reads its range from there.
    File(Count() - 1);
    return Count() - 1;
}

void THLinkList::Delete(int32_t index)
{
    // Called for its bounds check alone. The erase then shifts the later positions, which makes
    // those held in the index wrong.
    GetItem(index);
    items_.erase(items_.begin() + index);
    indexStale_ = true;
}

void THLinkList::DeleteIndexes(const std::vector<int32_t>& indexes)
{
    if (indexes.empty())
        return;
    size_t kept = 0;
    size_t next = 0;
    // Closes the gaps in one pass and needs `indexes` ascending and without duplicates. From five
    // links, {1, 3} keeps 0, 2 and 4 as the new 0, 1 and 2. With {3, 1} the pass would wait for 3
    // and leave link 1 in place.
    for (size_t i = 0; i < items_.size(); ++i) {
        if (next < indexes.size() && indexes[next] == static_cast<int32_t>(i)) {
            ++next;
            continue;
        }
        if (kept != i)
            items_[kept] = std::move(items_[i]);
        ++kept;
    }
    items_.resize(kept);
    indexStale_ = true;
}

void THLinkList::Clear()
{
    items_.clear();
    indexStale_ = true;
}

void THLinkList::SetHyperlinkRange(int32_t index, const TExcelRange& range)
{
    THLinkRecord& link = GetItem(index);
    link.FirstRow = range.FirstRow;
    link.LastRow = range.LastRow;
    link.FirstCol = range.FirstCol;
    link.LastCol = range.LastCol;
    // Adds the new range to the index while the one filed earlier stays there; Matching checks the
    // link's current range and so filters out the old hits.
    File(index);
}

void THLinkList::Sort()
{
    // A stable sort keeps links that start at the same cell in their earlier order.
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto& a, const auto& b) { return a->CompareTo(*b) < 0; });
    indexStale_ = true;
}

void THLinkList::RebuildIndex()
{
    unfiled_ = false;
    // Each range is stored with its position in items_, so the index holds only until positions
    // shift.
    std::vector<TMergedCellIndex::TItem> ranges;
    ranges.reserve(items_.size());
    for (size_t i = 0; i < items_.size(); ++i) {
        const THLinkRecord& r = *items_[i];
        ranges.push_back({r.FirstRow, r.FirstCol, r.LastRow, r.LastCol, static_cast<int32_t>(i)});
        // Notes whether any link has an empty range; Meeting then stops relying on the index.
        unfiled_ = unfiled_ || r.IsEmpty();
    }
    index_.Build(ranges);
    indexStale_ = false;
    // Counting starts again from one filed range per link.
    filed_ = ranges.size();
}

void THLinkList::File(int32_t position)
{
    // A stale index needs no entry now, as the rebuild reads all current ranges.
    if (indexStale_)
        return;
    // Too many ranges filed for links that moved on: built again when next asked.
    if (++filed_ > 2 * items_.size() + 16) {
        // Leftover ranges from moved links pile up and slow the searches, so their number is
        // capped. With 10 links the limit is 2 * 10 + 16 = 36, and the 37th filing leads to a
        // rebuild.
        indexStale_ = true;
        return;
    }
    const THLinkRecord& r = *items_[static_cast<size_t>(position)];
    unfiled_ = unfiled_ || r.IsEmpty();
    index_.Insert({r.FirstRow, r.FirstCol, r.LastRow, r.LastCol, position});
}

// Returns the positions of the links that lie wholly inside the range, or with insideOnly false of
// those that touch it, ascending and without duplicates.
std::vector<int32_t> THLinkList::Matching(const TExcelRange& range, bool insideOnly)
{
    if (indexStale_)
        RebuildIndex();
    std::vector<int32_t> found;
    // A link filed before it moved may no longer match.
    const auto add = [&](int32_t index) {
        const THLinkRecord& r = *items_[static_cast<size_t>(index)];
        if (insideOnly ? r.IsInside(range.FirstRow, range.FirstCol, range.LastRow, range.LastCol)
                       : r.Intersects(range.FirstRow, range.FirstCol, range.LastRow, range.LastCol))
            found.push_back(index);
    };
    if (insideOnly)
        index_.VisitInside(range.FirstRow, range.FirstCol, range.LastRow, range.LastCol, add);
    else
        index_.VisitIntersecting(range.FirstRow, range.FirstCol, range.LastRow, range.LastCol, add);
    std::sort(found.begin(), found.end());
    // A link filed more than once can be visited more than once. DeleteIndexes also depends on
    // this sorted, distinct result.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::vector<int32_t> THLinkList::Meeting(const std::vector<TExcelRange>& areas)
{
    if (indexStale_)
        RebuildIndex();
    std::vector<int32_t> found;
    // With an empty range in the list every position is returned, so the result may include links
    // that meet none of the areas.
    if (unfiled_) {
        for (int32_t i = 0; i < Count(); ++i)
            found.push_back(i);
        return found;
    }
    for (const TExcelRange& area : areas) {
        const std::vector<int32_t> here = Matching(area, false);
        found.insert(found.end(), here.begin(), here.end());
    }
    // A link that meets two areas was found twice; sorting brings the copies together for removal.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void THLinkList::ForEachInRange(const TExcelRange& range, bool insideOnly,
                                const std::function<void(THLinkRecord&)>& visit)
{
    // The positions are collected before the first visit, so the visitor must not add, remove or
    // reorder links.
    for (int32_t index : Matching(range, insideOnly))
        visit(*items_[static_cast<size_t>(index)]);
}

void THLinkList::ClearRange(const TExcelRange& range)
{
    // Only links wholly inside the range go; one that reaches beyond it stays with its range
    // unchanged.
    DeleteIndexes(Matching(range, true));
}

void THLinkList::CopyFrom(const THLinkList& other)
{
    // Adding to the list while looping over it would invalidate the iterators, hence the refusal
    // to copy from itself.
    if (&other == this)
        RaiseXlsAdapterError(XlsErr::InternalError);
    // Appends to the links already here. Each copy has a screen tip of its own, so changing one
    // list leaves the other alone.
    for (const auto& item : other.items_)
        Add(std::make_unique<THLinkRecord>(*item));
}

// --- The hyperlink object ---------------------------------------------------------------

TBytes EncodeHyperLinkObject(const THyperLink& link)
{
    // A link into the current workbook is written without its Text; its place is carried by
    // TextMark.
    const bool hasTarget = !link.Text.empty() && link.LinkType != THyperLinkType::CurrentWorkbook;
    uint32_t flags = 0;
    // A URL with a description gives 0x01 + 0x02 + 0x14 = 0x17, and a location makes it 0x1F. A
    // UNC target alone gives 0x101.
    if (hasTarget)
        flags |= HasMoniker | (link.LinkType == THyperLinkType::UNC ? MonikerAsText : IsAbsolute);
    if (!link.Description.empty())
        flags |= DisplayNameBits;
    if (!link.TextMark.empty())
        flags |= HasLocation;
    if (!link.TargetFrame.empty())
        flags |= HasFrame;

    TLinkWriter w;
    w.Raw(StdLinkId);
    w.U32(2);
    w.U32(flags);
    // The parts follow in the order CreateFromBiff reads them, and the same flags decide on both
    // sides which are present.
    if (flags & DisplayNameBits)
        w.Counted(link.Description);
    if (flags & HasFrame)
        w.Counted(link.TargetFrame);
    if (flags & MonikerAsText)
        w.Counted(link.Text);
    else if (hasTarget && link.LinkType == THyperLinkType::LocalFile)
        WriteFileMoniker(w, link.Text);
    else if (hasTarget)
        WriteUrlMoniker(w, link.Text);
    if (flags & HasLocation)
        w.Counted(link.TextMark);
    return w.Take();
}

THyperLink DecodeHyperLinkObject(TByteSpan object)
{
    // The reader takes a whole HLINK body: an empty cell range in front.
    TBytes body(8, 0);
    // The eight zero bytes stand for the four 2-byte row and column fields that CreateFromBiff
    // reads first.
    body.insert(body.end(), object.begin(), object.end());
    // The screen tip is not part of the object, so a Hint given to EncodeHyperLinkObject does not
    // come back here.
    return THLinkRecord::CreateFromBiff(0, TByteSpan(body.data(), body.size()))->GetHyperLink();
}

} // namespace zv
