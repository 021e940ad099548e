/*
 * Builds and reads the bodies of a sheet's protection records, and keeps the list of protected
 * ranges in step with edits to the sheet. ReadProtectedRangeFeat turns a body into a
 * TProtectedRange; the list takes a range either checked, through Add, or as it is, through
 * AddLoaded. Beside its items the list holds two lookups, names in byName_ and cell places in
 * places_. Both store positions, so a change that shifts positions must mark or drop them, and
 * each is rebuilt when next needed. FollowRangeEdit gets its candidates from RangesReached, moves
 * them in place and erases the lost ones last.
 */
#include "model/ProtectedRanges.h"

#include <algorithm>
#include <bit>

#include "core/ByteReader.h"
#include "core/CellAddress.h"
#include "core/StrUtils.h"
#include "core/ZuraVezException.h"
#include "model/BiffStrings.h"
#include "model/ExcelRange.h"
#include "model/RangeEditRects.h"

namespace zv {

namespace {

// Layout used below: record id in bytes 0-1, feature kind in 12-13, the value 1 in byte 14, 0xFF
// in 15-18 and the allowed bits in 19-22, low byte first.
constexpr size_t kProtectionHeaderSize = 23;
constexpr size_t AllowedOffset = 19;

// Upper-case hexadecimal of at least four digits.
std::u16string HashText(uint32_t hash)
{
    // The bit length rounded up to whole digits: 0x1A2B3 has 17 bits, so (17 + 3) / 4 = 5 digits;
    // 0x2F needs only 2 and is padded to "002F".
    const int digits = std::max(4, (32 - std::countl_zero(hash) + 3) / 4);
    std::u16string text;
    for (int d = digits - 1; d >= 0; --d)
        text += u"0123456789ABCDEF"[(hash >> (4 * d)) & 0xF];
    return text;
}

// A cell in either notation ("B7", "R2C3") would read as the cell.
bool IsCellReference(std::u16string_view name)
{
    TCellAddress cell;
    return TCellAddress::TryParse(name, cell) ||
           TCellAddress::TryParseRef(name, TReferenceNotation::R1C1, 1, 1, cell);
}

bool IsValidRangeName(std::u16string_view name)
{
    if (name.empty() || !CharIsLetter(name[0]))
        return false;
    // The cell test is needed on top of the character test: "B7" holds allowed characters only and
    // fails just there.
    return std::all_of(name.begin(), name.end(),
                       [](char16_t c) { return CharIsLetterOrDigit(c) || c == u' ' || c == u'.' || c == u'_'; }) &&
           !IsCellReference(name);
}

} // namespace

bool IsProtectionFeature(std::span<const uint8_t> data)
{
    // The size is tested first, so a body without bytes 12 and 13 gives false instead of being
    // read past its end.
    return data.size() >= 14 && (data[12] | (data[13] << 8)) == FeatureKindProtection;
}

TRecordPtr<TxBaseRecord> CreateSheetProtectHeader(uint32_t allowed)
{
    std::vector<uint8_t> body(kProtectionHeaderSize, 0);
    body[0] = FeatHdrRecordId & 0xFF;
    body[1] = FeatHdrRecordId >> 8;
    body[12] = FeatureKindProtection;
    body[14] = 1;
    for (size_t i = 0; i < 4; ++i) {
        body[15 + i] = 0xFF;
        body[AllowedOffset + i] = static_cast<uint8_t>(allowed >> (8 * i));
    }
    return MakeRecord<TxBaseRecord>(FeatHdrRecordId, std::move(body));
}

uint32_t SheetProtectAllowedBits(std::span<const uint8_t> data)
{
    uint32_t bits = DefaultAllowedOperations;
    // Each stored byte replaces its own byte of the default. A body of 20 bytes whose last byte is
    // 0x03 gives 0x4403: the low byte is taken, the 0x44 above it stays. Bytes from 23 on are
    // ignored.
    for (size_t i = AllowedOffset; i < std::min(data.size(), kProtectionHeaderSize); ++i) {
        const uint32_t shift = static_cast<uint32_t>(8 * (i - AllowedOffset));
        bits = (bits & ~(0xFFu << shift)) | (static_cast<uint32_t>(data[i]) << shift);
    }
    return bits;
}

void SetSheetProtectAllowedBits(TxBaseRecord& header, uint32_t allowed)
{
    if (header.Data.size() < kProtectionHeaderSize) {
        // A short header: the missing bytes are those of a new one.
        TRecordPtr<TxBaseRecord> fresh = CreateSheetProtectHeader(DefaultAllowedOperations);
        // Fits, since the old body is shorter than the 23 bytes of the new one.
        std::copy(header.Data.begin(), header.Data.end(), fresh->Data.begin());
        header.Data = std::move(fresh->Data);
        // The copied bytes may have replaced the fixed fields, so these are written again; bytes 2
        // to 10 keep what the short header held.
        header.SetWord(0, FeatHdrRecordId);
        header.Data[11] = 0;
        header.SetWord(12, FeatureKindProtection);
        header.Data[14] = 1;
        header.SetCardinal(15, 0xFFFFFFFF);
    }
    header.SetCardinal(AllowedOffset, allowed);
}

bool ReadProtectedRangeFeat(std::span<const uint8_t> data, TProtectedRange& range)
{
    if (data.size() < 27)
        return false;
    TByteReader r(data);
    const size_t count = r.U16At(19);
    // Dividing first keeps a large count from wrapping the unsigned subtraction. Eight more bytes,
    // flags and hash, must follow the ranges: a body of 51 bytes has 24 after the fixed part, so a
    // count of 2 passes (24 - 16 = 8) and a count of 3 fails.
    if ((data.size() - 27) / 8 < count || data.size() - 27 - 8 * count < 8)
        return false;
    // Cleared only once the sizes fit: the failures above leave the caller's range as it was, a
    // name that does not read leaves it empty.
    range.Clear();
    // The last BIFF8 row or column stands for the end of the sheet.
    r.Seek(27);
    for (size_t i = 0; i < count; ++i) {
        const TExcelRange stored = TExcelRange::ReadBiff8(r, true);
        range.Ranges.push_back(TXlsCellRange::Create(stored.FirstRow, stored.FirstCol, stored.LastRow, stored.LastCol));
    }
    size_t at = 27 + 8 * count;
    const bool hasDescriptor = (r.U32At(at) & 1) != 0;
    const uint32_t hash = r.U32At(at + 4);
    at += 8;
    // A hash of 0 means no password, so none is set.
    if (hash != 0)
        range.SetPasswordHash(HashText(hash));
    if (at < data.size()) {
        int64_t used = 0;
        // A name that runs past the body: the record does not read, as one
        // whose ranges run past it.
        try {
            ReadUnicodeString(true, data, at, used, range.Name);
        } catch (const EZuraVezXlsAdapterException&) {
            range.Clear();
            return false;
        }
        // Held within the body whatever length was reported: a negative one counts as 0, one too
        // long stops at the end.
        at = std::min(data.size(), at + static_cast<size_t>(std::max<int64_t>(used, 0)));
    }
    if (hasDescriptor && at < data.size())
        range.SecurityDescriptor.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.end());
    return true;
}

// --- TProtectedRangeList ----------------------------------------------------------

void TProtectedRangeList::CheckRange(const TProtectedRange& range, int32_t index) const
{
    if (range.Name.empty())
        RaiseZuraVezError(ZvErr::NullParameter, {u"range.Name"});
    if (!IsValidRangeName(range.Name))
        RaiseZuraVezError(ZvErr::InvalidRangeName, {range.Name});
    // With an index, a range may keep its own name or change only its case; with -1 a match
    // anywhere is an error.
    const int32_t existing = IndexOf(range.Name);
    if (existing >= 0 && (index < 0 || existing != index))
        RaiseZuraVezError(ZvErr::RangeNameExists, {range.Name});
}

void TProtectedRangeList::Add(const TProtectedRange& range)
{
    // Must come before any change, as it throws on a bad name.
    CheckRange(range, -1);
    places_.Index.reset();
    items_.push_back(range);
    if (!indexStale_)
        byName_.emplace(range.Name, Count() - 1);
}

void TProtectedRangeList::AddLoaded(TProtectedRange range)
{
    places_.Index.reset();
    items_.push_back(std::move(range));
    // emplace leaves an existing key alone, so the first of two equal names stays the one found.
    // The name is read from the stored item because range has been moved from. A stale index is
    // left for Reindex.
    if (!indexStale_)
        byName_.emplace(items_.back().Name, Count() - 1);
}

void TProtectedRangeList::Delete(int32_t index)
{
    // index must lie in 0..Count()-1. Later items move down by one, which makes the positions in
    // both lookups wrong.
    items_.erase(items_.begin() + index);
    indexStale_ = true;
    places_.Index.reset();
}

void TProtectedRangeList::Clear()
{
    items_.clear();
    byName_.clear();
    // An empty map matches an empty list, so there is nothing to rebuild.
    indexStale_ = false;
    places_.Index.reset();
}

int32_t TProtectedRangeList::IndexOf(std::u16string_view name) const
{
    if (indexStale_)
        Reindex();
    const auto it = byName_.find(name);
    return it == byName_.end() ? -1 : it->second;
}

void TProtectedRangeList::Reindex() const
{
    // Walks upwards with emplace, so a repeated name resolves to its first range, as in AddLoaded.
    byName_.clear();
    for (int32_t i = 0; i < Count(); ++i)
        byName_.emplace(items_[static_cast<size_t>(i)].Name, i);
    indexStale_ = false;
}

namespace {

// Below this many ranges an edit walks them all: an index costs more.
constexpr size_t ProtectedRangePlaceIndexFrom = 16;

TExcelRange ProtectedRangeCells(const TXlsCellRange& r) { return TExcelRange(r.Top, r.Bottom, r.Left, r.Right); }

} // namespace

std::vector<std::pair<int32_t, int32_t>> TProtectedRangeList::RangesReached(const TRangeEdit& edit)
{
    std::vector<std::pair<int32_t, int32_t>> reached;
    // Counted while there is no index: the list's ranges change in number
    // only where the index is dropped.
    if (!places_.Index) {
        places_.Ranges = 0;
        for (const TProtectedRange& item : items_)
            places_.Ranges += item.Ranges.size();
    }
    if (places_.Ranges < ProtectedRangePlaceIndexFrom) {
        for (size_t i = 0; i < items_.size(); ++i)
            for (size_t j = 0; j < items_[i].Ranges.size(); ++j)
                reached.emplace_back(static_cast<int32_t>(i), static_cast<int32_t>(j));
        return reached;
    }
    // Old places pile up as ranges move, so the index is rebuilt once they outweigh the live ones:
    // 100 ranges start with 100 keys, and the 117th move makes 217, above 2 * 100 + 16.
    if (!places_.Index || places_.Keys.size() > 2 * places_.Ranges + ProtectedRangePlaceIndexFrom) {
        places_.Keys.clear();
        std::vector<TMergedCellIndex::TItem> filed;
        for (size_t i = 0; i < items_.size(); ++i)
            for (size_t j = 0; j < items_[i].Ranges.size(); ++j) {
                const TXlsCellRange& r = items_[i].Ranges[j];
                // The key is the position the next line fills in Keys, so the two must stay in
                // this order.
                filed.push_back({r.Top, r.Left, r.Bottom, r.Right, static_cast<int32_t>(places_.Keys.size())});
                places_.Keys.emplace_back(static_cast<int32_t>(i), static_cast<int32_t>(j));
            }
        places_.Index = std::make_unique<TMergedCellIndex>();
        places_.Index->Build(filed);
    }
    for (const TExcelRange& area : EditReach(edit))
        places_.Index->VisitIntersecting(area.FirstRow, area.FirstCol, area.LastRow, area.LastCol,
                                         [&](int32_t key) { reached.push_back(places_.Keys[static_cast<size_t>(key)]); });
    // A range can turn up twice, by its old and new place or in two areas of the reach. Handling
    // it twice would apply the edit twice, and FollowRangeEdit also needs the ascending order to
    // erase from the back.
    std::sort(reached.begin(), reached.end());
    reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
    return reached;
}

void TProtectedRangeList::FollowRangeEdit(const TRangeEdit& edit)
{
    if (items_.empty())
        return;
    const std::vector<std::pair<int32_t, int32_t>> reached = RangesReached(edit);
    // The ranges that go, by protected range, from the last.
    std::vector<std::pair<int32_t, int32_t>> gone;
    for (const auto& [i, j] : reached) {
        TXlsCellRange& r = items_[static_cast<size_t>(i)].Ranges[static_cast<size_t>(j)];
        TExcelRange cells = ProtectedRangeCells(r);
        if (cells.IsEmpty())
            continue;
        // Only noted here: erasing now would shift the positions still to come in reached.
        if (!ArrangeRect(cells, edit)) {
            gone.emplace_back(i, j);
            continue;
        }
        const TXlsCellRange now = TXlsCellRange::Create(cells.FirstRow, cells.FirstCol, cells.LastRow, cells.LastCol);
        if (now == r)
            continue;
        r = now;
        // Without an index nothing is filed; the next edit reads the cells afresh.
        if (places_.Index) {
            places_.Index->Insert({now.Top, now.Left, now.Bottom, now.Right, static_cast<int32_t>(places_.Keys.size())});
            places_.Keys.emplace_back(i, j);
        }
    }
    if (gone.empty())
        return;
    // Positions move: the places are filed again at the next edit.
    places_.Index.reset();
    std::vector<int32_t> emptied;
    // Back to front, so that positions still to be erased stay valid: (2,0), (2,3), (5,1) go as
    // (5,1), (2,3), (2,0).
    for (auto at = gone.rbegin(); at != gone.rend(); ++at) {
        std::vector<TXlsCellRange>& ranges = items_[static_cast<size_t>(at->first)].Ranges;
        ranges.erase(ranges.begin() + at->second);
        if (ranges.empty())
            emptied.push_back(at->first);
    }
    // From the last: emptied holds each protected range once, descending.
    for (const int32_t i : emptied) {
        items_.erase(items_.begin() + i);
        // Names are reindexed only when a whole protected range goes; losing one of several cell
        // ranges leaves positions in items_ alone.
        indexStale_ = true;
    }
}

} // namespace zv
