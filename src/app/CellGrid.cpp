/*
 * Stores a grid sparsely: only cells that were set have an entry. The entries lie in one array
 * ordered by row and then column, and a second array gives for each used row the index of its
 * first entry, so lookups are two binary searches. An entry holds its column, flags and a 32-bit
 * reference into payload blocks, where texts and numbers are kept. Merges, appearance and the
 * read-only block are held beside the cells and are cut or cleared along with them or asked on
 * lookup. Setters create the entry first and then store the payload, and inserting must keep both
 * arrays in step.
 */
#include "app/CellGrid.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/Exception.h"

namespace zv {

// The counts start at 0 and are set before the fixed counts, which are checked against them.
TCellGrid::TCellGrid(int32_t colCount, int32_t rowCount, int32_t fixedCols, int32_t fixedRows)
    : colCount_(0), rowCount_(0), fixedCols_(0), fixedRows_(0)
{
    SetColCount(colCount);
    SetRowCount(rowCount);
    SetFixedCols(fixedCols);
    SetFixedRows(fixedRows);
}

void TCellGrid::SetColCount(int32_t count)
{
    if (count < 0)
        throw ERangeError(u"Column count must not be negative");
    const bool shrinks = count < colCount_;
    colCount_ = count;
    // Leaves at least one column that is not fixed: 5 fixed columns cut to a count of 3 become 2,
    // and a count of 0 gives 0.
    if (fixedCols_ >= count)
        fixedCols_ = std::max(0, count - 1);
    // Nothing is kept past the edge: growing has nothing to cut, and an
    // import that grows the grid for each picture must not walk every cell
    // and block each time.
    if (!shrinks)
        return;
    KeepCells([count](int32_t col, int32_t) { return col < count; });
    if (colWidths_.size() > static_cast<size_t>(count))
        colWidths_.resize(static_cast<size_t>(count));
    // The largest row limit means that only columns are cut here.
    merges_.CutTo(count, std::numeric_limits<int32_t>::max());
    if (appearance_)
        appearance_->CutTo(count, std::numeric_limits<int32_t>::max());
}

void TCellGrid::SetRowCount(int32_t count)
{
    if (count < 0)
        throw ERangeError(u"Row count must not be negative");
    const bool shrinks = count < rowCount_;
    rowCount_ = count;
    if (fixedRows_ >= count)
        fixedRows_ = std::max(0, count - 1);
    if (!shrinks)
        return;
    // Rows are sorted, so the entries of all rows from the first one gone form the tail of the
    // array and can be dropped at once. Their payload bytes stay in the blocks until Clear.
    auto firstGone = std::lower_bound(rows_.begin(), rows_.end(), count,
                                      [](const TRow& r, int32_t row) { return r.Row < row; });
    if (firstGone != rows_.end()) {
        entries_.resize(firstGone->First);
        rows_.erase(firstGone, rows_.end());
    }
    if (rowHeights_.size() > static_cast<size_t>(count))
        rowHeights_.resize(static_cast<size_t>(count));
    merges_.CutTo(std::numeric_limits<int32_t>::max(), count);
    if (appearance_)
        appearance_->CutTo(std::numeric_limits<int32_t>::max(), count);
}

void TCellGrid::SetFixedCols(int32_t count)
{
    // Zero is accepted even for an empty grid; a larger count must leave one column free.
    if (count < 0 || (count > 0 && count >= colCount_))
        throw ERangeError(u"Fixed column count must be less than column count");
    fixedCols_ = count;
}

void TCellGrid::SetFixedRows(int32_t count)
{
    if (count < 0 || (count > 0 && count >= rowCount_))
        throw ERangeError(u"Fixed row count must be less than row count");
    fixedRows_ = count;
}

namespace {
// Bytes of a regular payload block (64 KiB); a longer payload gets a block
// of its own. A reference is the block's index above the byte's offset.
constexpr uint32_t kOffsetBits = 16;
// The low 16 bits of a reference are the offset and the high 16 the block: 0x20005 is byte 5 of
// block 2.
constexpr uint32_t kBlockBytes = 1u << kOffsetBits;
constexpr uint32_t kMaxBlocks = 1u << (32 - kOffsetBits);
constexpr uint64_t kNarrowBit = 1;
// Texts up to this length are shared between cells that hold the same.
constexpr size_t kSharedTextChars = 64;

// A text's header, (length << 1) | narrow in 7-bit groups, low group first:
// one byte for a text below 64 characters.
size_t HeaderBytes(uint64_t header)
{
    // A narrow text of 63 characters has the header 127 and takes one byte; with 64 characters it
    // is 129 and takes two.
    size_t n = 1;
    for (; header >= 0x80; header >>= 7)
        ++n;
    return n;
}

// Returns the place just after the header. The high bit marks that another group follows: 129 is
// written as 0x81, 0x01.
unsigned char* WriteHeader(unsigned char* p, uint64_t header)
{
    for (; header >= 0x80; header >>= 7)
        *p++ = static_cast<unsigned char>(header | 0x80);
    *p++ = static_cast<unsigned char>(header);
    return p;
}

// Stops at the first byte without the high bit and knows no end of the block, so it may only be
// given the start of a stored text, never a number.
const unsigned char* ReadHeader(const unsigned char* p, uint64_t& header)
{
    header = 0;
    for (int shift = 0;; shift += 7) {
        header |= static_cast<uint64_t>(*p & 0x7F) << shift;
        if ((*p++ & 0x80) == 0)
            return p;
    }
}

// Wide characters start on an even address (blocks are allocated aligned).
template <typename Byte>
Byte* AlignForChar16(Byte* p)
{
    // Writing and reading both step over the odd address the same way, so the padding needs no
    // record.
    return p + (reinterpret_cast<uintptr_t>(p) & 1);
}

} // namespace

// Only the start of a payload is looked up, which is why a block of its own may be longer than 64
// KiB: its offset is 0.
unsigned char* TCellGrid::TPayload::Byte(uint32_t ref) const
{
    return blocks_[ref >> kOffsetBits].get() + (ref & (kBlockBytes - 1));
}

uint32_t TCellGrid::TPayload::Allocate(size_t bytes)
{
    // Refused early enough that the block index still fits the 16 bits above the offset, even when
    // this call adds two blocks to an empty store.
    if (blocks_.size() >= kMaxBlocks - 1)
        throw ERangeError(u"The grid holds too much text");
    if (blocks_.empty()) {
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(kBlockBytes));
        lastRegular_ = 0;
        used_ = 1;  // reference 0 stands for no payload
    }
    if (bytes > kBlockBytes / 4) {
        // A long payload in a block of its own, so that it wastes no room of
        // the block being filled.
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(bytes));
        // The block being filled stays current: lastRegular_ is not moved, so it may differ from
        // the last block in the list.
        return static_cast<uint32_t>(blocks_.size() - 1) << kOffsetBits;
    }
    // A payload never spans two blocks. With 65000 bytes used, 536 are left, so a request for 600
    // opens a new block and the rest of the old one stays unused.
    if (kBlockBytes - used_ < bytes) {
        blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(kBlockBytes));
        lastRegular_ = static_cast<uint32_t>(blocks_.size() - 1);
        // Offset 0 can be used here, since the block index is above 0 and the reference cannot be
        // mistaken for no payload.
        used_ = 0;
    }
    const uint32_t ref = (lastRegular_ << kOffsetBits) | used_;
    used_ += static_cast<uint32_t>(bytes);
    return ref;
}

// A wide text is returned as a view of the block itself, a narrow one is widened into the caller's
// buffer. The caller must keep that buffer alive and unchanged while it uses the view.
std::u16string_view TCellGrid::TPayload::Text(uint32_t ref, std::u16string& wide) const
{
    if (ref == 0)
        return {};
    uint64_t header;
    const unsigned char* p = ReadHeader(Byte(ref), header);
    const size_t length = static_cast<size_t>(header >> 1);
    if ((header & kNarrowBit) == 0)
        return std::u16string_view(reinterpret_cast<const char16_t*>(AlignForChar16(p)), length);
    wide.assign(p, p + length);
    return wide;
}

// Hands out the text in the form it is stored, without a copy. The view holds until Clear: new
// blocks move only the pointers to the old ones, not their bytes.
TCellGrid::TStoredText TCellGrid::TPayload::Stored(uint32_t ref) const
{
    if (ref == 0)
        return {};
    uint64_t header;
    const unsigned char* p = ReadHeader(Byte(ref), header);
    const size_t length = static_cast<size_t>(header >> 1);
    if ((header & kNarrowBit) == 0)
        return TStoredText{false, {}, std::u16string_view(reinterpret_cast<const char16_t*>(AlignForChar16(p)), length)};
    return TStoredText{true, std::string_view(reinterpret_cast<const char*>(p), length), {}};
}

// Needs a reference to a text, not 0. Narrow bytes are compared as the values 0 to 255, so a text
// with a character above that cannot match them.
bool TCellGrid::TPayload::Holds(uint32_t ref, std::u16string_view text) const
{
    uint64_t header;
    const unsigned char* p = ReadHeader(Byte(ref), header);
    if ((header >> 1) != text.size())
        return false;
    if ((header & kNarrowBit) != 0)
        return std::equal(text.begin(), text.end(), p);
    return std::equal(text.begin(), text.end(), reinterpret_cast<const char16_t*>(AlignForChar16(p)));
}

uint32_t TCellGrid::TPayload::StoreText(std::u16string_view text)
{
    if (text.empty())
        return 0;
    // A short text met lately (a column of codes, a repeated word) is shared;
    // a shared text is never written over, so a replaced text takes a new place.
    uint32_t* recent = nullptr;
    if (text.size() <= kSharedTextChars) {
        uint32_t hash = 2166136261u;
        for (char16_t c : text)
            hash = (hash ^ c) * 16777619u;
        recent = &recent_[hash % recent_.size()];
        // The table keeps one reference per slot. Two texts that fall on the same slot push each
        // other out, which costs a second copy but gives no wrong text, because the content is
        // compared.
        if (*recent != 0 && Holds(*recent, text))
            return *recent;
    }
    // One character above 0xFF makes the whole text wide.
    const bool narrow = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
    // For "abc" the header is 7 and the text takes 4 bytes; three wide characters take 8: header,
    // alignment byte and 6 bytes.
    const uint64_t header = (static_cast<uint64_t>(text.size()) << 1) | (narrow ? kNarrowBit : 0);
    // A wide text keeps a byte for the alignment of its characters.
    const size_t bytes = HeaderBytes(header) + (narrow ? text.size() : 1 + 2 * text.size());
    const uint32_t ref = Allocate(bytes);
    unsigned char* p = WriteHeader(Byte(ref), header);
    if (narrow) {
        for (char16_t c : text)
            *p++ = static_cast<unsigned char>(c);
    } else {
        std::memcpy(AlignForChar16(p), text.data(), text.size() * sizeof(char16_t));
    }
    // Noted only after the text is written, so a failed allocation leaves the slot as it was.
    if (recent)
        *recent = ref;
    return ref;
}

// Writes over the old number if there is one, so repeated updates take no new room. The caller
// passes 0 for a cell that held text, whose place may be shared or shorter than a double.
uint32_t TCellGrid::TPayload::StoreNumber(double value, uint32_t oldRef)
{
    const uint32_t ref = oldRef != 0 ? oldRef : Allocate(sizeof value);
    // Copied bytewise because payloads follow one another without alignment.
    std::memcpy(Byte(ref), &value, sizeof value);
    return ref;
}

double TCellGrid::TPayload::Number(uint32_t ref) const
{
    double value = 0;
    if (ref != 0)
        std::memcpy(&value, Byte(ref), sizeof value);
    return value;
}

void TCellGrid::TPayload::Clear()
{
    // The remembered references point into the blocks freed next; kept, they would be looked up by
    // the next StoreText.
    recent_.fill(0);
    blocks_.clear();
    used_ = 0;
    lastRegular_ = 0;
}

std::u16string_view TCellGrid::TextOf(const TEntry& e, std::u16string& wide) const
{
    return e.Kind() == TGridCellKind::Text ? payload_.Text(e.Ref, wide) : std::u16string_view();
}

TCellGrid::TStoredText TCellGrid::StoredTextOf(const TEntry& e) const
{
    return e.Kind() == TGridCellKind::Text ? payload_.Stored(e.Ref) : TStoredText{};
}

// Compacts both arrays in place and keeps their order. The write positions never pass the read
// positions, so the next row's start is still intact when it is read as the end of this one. Rows
// left without cells lose their record.
template <typename F>
void TCellGrid::KeepCells(F&& keep)
{
    size_t out = 0;
    size_t rowsOut = 0;
    for (size_t r = 0; r < rows_.size(); ++r) {
        const size_t end = r + 1 < rows_.size() ? rows_[r + 1].First : entries_.size();
        const size_t first = out;
        for (size_t i = rows_[r].First; i < end; ++i)
            if (keep(entries_[i].Col(), rows_[r].Row))
                entries_[out++] = entries_[i];
        if (out > first)
            rows_[rowsOut++] = TRow{rows_[r].Row, static_cast<uint32_t>(first)};
    }
    entries_.resize(out);
    rows_.resize(rowsOut);
}

// Returns null for a cell that was never set, also outside the grid. The pointer is good until an
// entry is inserted or removed.
const TCellGrid::TEntry* TCellGrid::Find(int32_t col, int32_t row) const
{
    if (col < 0 || row < 0)
        return nullptr;
    auto r = std::lower_bound(rows_.begin(), rows_.end(), row, [](const TRow& x, int32_t y) { return x.Row < y; });
    if (r == rows_.end() || r->Row != row)
        return nullptr;
    const auto first = entries_.begin() + r->First;
    const auto last = r + 1 != rows_.end() ? entries_.begin() + (r + 1)->First : entries_.end();
    auto e = std::lower_bound(first, last, col, [](const TEntry& x, int32_t c) { return x.Col() < c; });
    return e != last && e->Col() == col ? &*e : nullptr;
}

// Finds the entry or creates an empty text entry in its sorted place. The reference is good only
// until the next insertion, so callers finish with it before they ask for another cell.
TCellGrid::TEntry& TCellGrid::At(int32_t col, int32_t row)
{
    // The column shares its word with the flags and must fit the bits left for it.
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_ || static_cast<uint32_t>(col) > kColMask)
        RaiseIndexOutOfBounds();
    // A row keeps the index of its first entry in 32 bits.
    if (entries_.size() >= UINT32_MAX)
        throw ERangeError(u"The grid holds too many cells");
    const TEntry fresh{static_cast<uint32_t>(col), 0};
    // An import sets cells in row-major order: they are appended.
    if (rows_.empty() || rows_.back().Row < row) {
        rows_.push_back(TRow{row, static_cast<uint32_t>(entries_.size())});
        entries_.push_back(fresh);
        return entries_.back();
    }
    // Still in the last row but right of its last cell: no row start changes.
    if (rows_.back().Row == row && entries_.back().Col() < col) {
        entries_.push_back(fresh);
        return entries_.back();
    }
    // The last row is not above the wanted one here, so the search cannot run off the end.
    auto r = std::lower_bound(rows_.begin(), rows_.end(), row, [](const TRow& x, int32_t y) { return x.Row < y; });
    size_t at;
    if (r->Row != row) {
        // The new row starts where the next one started. With rows 2 and 5 starting at 0 and 3, a
        // new row 3 starts at 3 and row 5 moves on to 4 below.
        at = r->First;
        r = rows_.insert(r, TRow{row, static_cast<uint32_t>(at)});
    } else {
        const auto first = entries_.begin() + r->First;
        const auto last = r + 1 != rows_.end() ? entries_.begin() + (r + 1)->First : entries_.end();
        auto e = std::lower_bound(first, last, col, [](const TEntry& x, int32_t c) { return x.Col() < c; });
        if (e != last && e->Col() == col)
            return *e;
        at = static_cast<size_t>(e - entries_.begin());
    }
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), fresh);
    // Each later row starts one entry further on; the row that took the cell keeps its start.
    for (auto later = r + 1; later != rows_.end(); ++later)
        ++later->First;
    return entries_[at];
}

std::u16string TCellGrid::Cells(int32_t col, int32_t row) const
{
    const TEntry* e = Find(col, row);
    if (!e)
        return {};
    std::u16string wide;
    return std::u16string(TextOf(*e, wide));
}

void TCellGrid::SetCells(int32_t col, int32_t row, std::u16string_view text)
{
    TEntry& e = At(col, row);
    // Storing a text does not touch the entries, so the reference from At stays good. If it
    // throws, the cell keeps its former content.
    const uint32_t ref = payload_.StoreText(text);
    // Clears the two kind bits, which makes the cell a text; the column stays.
    e.ColAndFlags &= ~(3u << 29);
    e.Ref = ref;
}

void TCellGrid::SetFloats(int32_t col, int32_t row, double value)
{
    TEntry& e = At(col, row);
    // The old kind must be read before the next line changes it: only the place of a number or
    // date is used again.
    e.Ref = payload_.StoreNumber(value, e.Kind() != TGridCellKind::Text ? e.Ref : 0);
    e.ColAndFlags = (e.ColAndFlags & ~(3u << 29)) | (static_cast<uint32_t>(TGridCellKind::Number) << 29);
}

void TCellGrid::SetDates(int32_t col, int32_t row, double value)
{
    TEntry& e = At(col, row);
    // Dates and numbers are stored alike, so a cell changing between the two keeps its place.
    e.Ref = payload_.StoreNumber(value, e.Kind() != TGridCellKind::Text ? e.Ref : 0);
    e.ColAndFlags = (e.ColAndFlags & ~(3u << 29)) | (static_cast<uint32_t>(TGridCellKind::DateTime) << 29);
}

TGridCellKind TCellGrid::CellKind(int32_t col, int32_t row) const
{
    const TEntry* e = Find(col, row);
    // A cell without an entry counts as an empty text.
    return e ? e->Kind() : TGridCellKind::Text;
}

double TCellGrid::CellNumber(int32_t col, int32_t row) const
{
    const TEntry* e = Find(col, row);
    return e && e->Kind() != TGridCellKind::Text ? payload_.Number(e->Ref) : 0;
}

bool TCellGrid::ReadOnly(int32_t col, int32_t row) const
{
    // A merged block is edited as one cell: its top-left cell's flag.
    if (const TGridMerge* m = merges_.Find(col, row); m && (m->Col != col || m->Row != row))
        return ReadOnly(m->Col, m->Row);
    // An entry's own flag goes before the read-only block, which is asked only for cells without
    // an entry.
    if (const TEntry* e = Find(col, row))
        return e->ReadOnly();
    return BlockReadOnly(col, row);
}

void TCellGrid::SetReadOnly(int32_t col, int32_t row, bool value)
{
    // An editable cell in a read-only block needs an entry to say so.
    if (!value && !Find(col, row) && !BlockReadOnly(col, row)) {
        // At is not reached on this path, so the range is checked here and a bad index fails as it
        // does elsewhere.
        if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
            RaiseIndexOutOfBounds();
        return;
    }
    TEntry& e = At(col, row);
    e.ColAndFlags = value ? e.ColAndFlags | kReadOnlyBit : e.ColAndFlags & ~kReadOnlyBit;
}

namespace {

// Keeps the list sorted with one flag per index; setting an index again changes it in place.
void SetLineFlag(std::vector<std::pair<int32_t, bool>>& lines, int32_t index, bool value)
{
    // An import sets them in increasing order: appended.
    auto at = std::lower_bound(lines.begin(), lines.end(), index,
                               [](const std::pair<int32_t, bool>& l, int32_t i) { return l.first < i; });
    if (at != lines.end() && at->first == index)
        at->second = value;
    else
        lines.insert(at, {index, value});
}

// Null means that no flag was set for the line, which differs from a flag set to false.
const bool* FindLineFlag(const std::vector<std::pair<int32_t, bool>>& lines, int32_t index)
{
    auto at = std::lower_bound(lines.begin(), lines.end(), index,
                               [](const std::pair<int32_t, bool>& l, int32_t i) { return l.first < i; });
    return at != lines.end() && at->first == index ? &at->second : nullptr;
}

} // namespace

void TCellGrid::SetReadOnlyBlock(const TGridMerge& block, bool value)
{
    if (block.ColSpan < 1 || block.RowSpan < 1)
        RaiseIndexOutOfBounds();
    // The new block starts without row or column flags, so those must be set after it.
    readOnlyBlock_ = std::make_unique<TReadOnlyBlock>();
    readOnlyBlock_->Block = block;
    readOnlyBlock_->Value = value;
}

void TCellGrid::SetRowReadOnly(int32_t row, bool value)
{
    if (row < 0 || row >= rowCount_)
        RaiseIndexOutOfBounds();
    // Row and column flags live in the block; without one, a valid index is accepted and nothing
    // is kept.
    if (readOnlyBlock_)
        SetLineFlag(readOnlyBlock_->Rows, row, value);
}

void TCellGrid::SetColReadOnly(int32_t col, bool value)
{
    if (col < 0 || col >= colCount_)
        RaiseIndexOutOfBounds();
    if (readOnlyBlock_)
        SetLineFlag(readOnlyBlock_->Cols, col, value);
}

bool TCellGrid::BlockReadOnly(int32_t col, int32_t row) const
{
    if (!readOnlyBlock_ || col < 0 || row < 0 || col >= colCount_ || row >= rowCount_)
        return false;
    const TReadOnlyBlock& b = *readOnlyBlock_;
    // The differences are taken in 64 bits so that they cannot overflow. A block at column 2 with
    // a span of 3 covers 2 to 4: column 5 gives 3 and is outside.
    if (int64_t{col} - b.Block.Col >= b.Block.ColSpan || int64_t{row} - b.Block.Row >= b.Block.RowSpan ||
        col < b.Block.Col || row < b.Block.Row)
        return false;
    // A row's flag goes before a column's, and both before the block's own value.
    if (const bool* flag = FindLineFlag(b.Rows, row))
        return *flag;
    if (const bool* flag = FindLineFlag(b.Cols, col))
        return *flag;
    return b.Value;
}

void TCellGrid::MergeCells(int32_t col, int32_t row, int32_t colSpan, int32_t rowSpan)
{
    if (col < 0 || row < 0 || col >= colCount_ || row >= rowCount_ || colSpan < 1 || rowSpan < 1)
        RaiseIndexOutOfBounds();
    // Spans are cut at the grid's edge: 5 columns from column 8 of 10 become 2.
    TGridMerge merge{col, row, std::min(colSpan, colCount_ - col), std::min(rowSpan, rowCount_ - row)};
    // A new block replaces the blocks it overlaps, as the grid's merge does.
    merges_.Merge(merge);
}

TGridMerge TCellGrid::CellSpan(int32_t col, int32_t row) const
{
    if (const TGridMerge* m = merges_.Find(col, row))
        return *m;
    return TGridMerge{col, row, 1, 1};
}

int32_t TCellGrid::RowHeights(int32_t row) const
{
    // A negative entry means that no height was set, so the default applies; 0 is a real height.
    if (row >= 0 && static_cast<size_t>(row) < rowHeights_.size() && rowHeights_[static_cast<size_t>(row)] >= 0)
        return rowHeights_[static_cast<size_t>(row)];
    return DefaultRowHeight;
}

int32_t TCellGrid::ColWidths(int32_t col) const
{
    if (col >= 0 && static_cast<size_t>(col) < colWidths_.size() && colWidths_[static_cast<size_t>(col)] >= 0)
        return colWidths_[static_cast<size_t>(col)];
    return DefaultColWidth;
}

void TCellGrid::SetRowHeights(int32_t row, int32_t height)
{
    if (row < 0 || row >= rowCount_)
        RaiseIndexOutOfBounds();
    // Rows skipped over get -1: setting row 5 first makes six entries, five of them at the
    // default.
    if (static_cast<size_t>(row) >= rowHeights_.size())
        rowHeights_.resize(static_cast<size_t>(row) + 1, -1);
    // A negative height is stored as 0, since a negative value would read back as the default.
    rowHeights_[static_cast<size_t>(row)] = std::max(0, height);
}

void TCellGrid::SetColWidths(int32_t col, int32_t width)
{
    if (col < 0 || col >= colCount_)
        RaiseIndexOutOfBounds();
    if (static_cast<size_t>(col) >= colWidths_.size())
        colWidths_.resize(static_cast<size_t>(col) + 1, -1);
    colWidths_[static_cast<size_t>(col)] = std::max(0, width);
}

void TCellGrid::EndUpdate()
{
    // An extra call is ignored, so the count does not go below 0.
    if (updateCount_ > 0)
        --updateCount_;
}

// The count is in addition to the cells already held. With 990 cells in room for 1000, asking for
// 20 reserves 2000 rather than 1010.
void TCellGrid::ReserveCells(size_t count)
{
    if (count <= entries_.capacity() - entries_.size())
        return;
    // Grows as push_back would: reserving for each of many small imports
    // must not copy the cells every time.
    entries_.reserve(std::max(entries_.size() + count, entries_.capacity() * 2));
}

// Entries and payload go together, as references would otherwise point into freed blocks. The
// counts, fixed lines, row heights and column widths stay.
void TCellGrid::Clear()
{
    rows_.clear();
    entries_.clear();
    payload_.Clear();
    merges_.Clear();
    appearance_.reset();
    readOnlyBlock_.reset();
}

} // namespace zv
