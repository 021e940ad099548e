/*
 * Implements the records inside a drawing's shape containers: shape, anchors, client data, text
 * box and property tables, plus the cache that finds shapes by id. Records enter themselves in
 * their parent container and the drawing's cache when built or loaded, and their destructors take
 * them out again, so these links are plain pointers without ownership. A cell anchor is decoded
 * from its body into fields, changed there or through TClientAnchor, and encoded again on save.
 * Copying runs through the AfterCopy methods, which give copies new ids and shifted positions.
 * Saving that needs another stored form writes a temporary record, so the record in memory stays
 * as it is.
 */
#include "drawing/officeart/ShapeRecords.h"

#include <algorithm>
#include <cmath>

#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/anchors/AnchorCorners.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/EscherWriting.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/officeart/SolverRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/TxoRecord.h"

namespace zv {

namespace {

// Null for a null parent as well as for another container type. The cast still works while a shape
// container is being destroyed, because its own destructor clears the children before the base
// class takes over.
TEscherSpContainerRecord* ShapeOf(TEscherContainerRecord* parent)
{
    return dynamic_cast<TEscherSpContainerRecord*>(parent);
}

// True without a cache too, so one test covers records built outside a drawing and records that
// die along with it.
bool TornDown(const TEscherDwgCache* cache) { return !cache || cache->Destroying; }

} // namespace

// --- Shape cache ---------------------------------------------------------------------

void TEscherShapeCache::Add(TEscherSpRecord* shape)
{
    // New shapes go to the end whatever their id; the order is restored by the next Find, not
    // here, so that loading many shapes costs one sort.
    items_.push_back(shape);
    sorted_ = false;
}

void TEscherShapeCache::Remove(TEscherSpRecord* shape) { items_.Remove(shape); }

// The index is a position in the current order. Adding a shape and then calling Find may sort the
// list and so move what an index stands for.
TEscherSpRecord* TEscherShapeCache::GetItem(int32_t index)
{
    if (index < 0 || index >= Count())
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    return items_[static_cast<size_t>(index)];
}

void TEscherShapeCache::Sort()
{
    std::vector<TEscherSpRecord*>& items = items_.Reorder();
    // Stable, so shapes that share an id keep the order in which they were added and Find reports
    // the first of them.
    std::stable_sort(items.begin(), items.end(),
                     [](const TEscherSpRecord* a, const TEscherSpRecord* b) { return a->GetShapeId() < b->GetShapeId(); });
    sorted_ = true;
}

// A binary search, sorting first if shapes were added since. The index is set on failure too, to
// the place where the id would go: with ids 1025 and 1027, asking for 1026 gives index 1 and
// false.
bool TEscherShapeCache::Find(uint32_t shapeId, int32_t& index)
{
    if (!sorted_)
        Sort();
    auto it = std::lower_bound(items_.begin(), items_.end(), shapeId,
                               [](const TEscherSpRecord* a, uint32_t id) { return a->GetShapeId() < id; });
    index = static_cast<int32_t>(it - items_.begin());
    return it != items_.end() && (*it)->GetShapeId() == shapeId;
}

// --- Shape container ---------------------------------------------------------------

TEscherSpContainerRecord::~TEscherSpContainerRecord() { Children.Clear(); }

// One client data child that is skipped hides the whole shape. The size, the breaks and the
// written bytes all ask this same question, since they have to agree with each other.
bool TEscherSpContainerRecord::IsSkippedOnSave() const
{
    for (const auto& c : Children)
        if (auto* cd = dynamic_cast<const TEscherClientDataRecord*>(c.get()))
            if (cd->ClientData && cd->ClientData->IsSkippedOnSave())
                return true;
    return false;
}

void TEscherSpContainerRecord::SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const
{
    if (!IsSkippedOnSave())
        TEscherContainerRecord::SaveToStream(stream, breaks);
}

void TEscherSpContainerRecord::SplitRecords(TBreakList& breaks) const
{
    if (!IsSkippedOnSave())
        TEscherContainerRecord::SplitRecords(breaks);
}

int64_t TEscherSpContainerRecord::TotalSizeNoSplit() const
{
    // Zero because SaveToStream writes not even a header for a skipped shape.
    return IsSkippedOnSave() ? 0 : TEscherContainerRecord::TotalSizeNoSplit();
}

// Without an anchor the answer is 0, the same as for an anchor in the first row.
int32_t TEscherSpContainerRecord::ClientAnchorRow() const { return ClientAnchor ? ClientAnchor->Row1 : 0; }

// --- Group container -----------------------------------------------------------------

TEscherSpgrContainerRecord::TEscherSpgrContainerRecord(const TEscherRecordHeader& header,
                                                       TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                                                       TEscherDwgGroupCache* groupCache)
    : TEscherContainerRecord(header, parent, dwgCache, groupCache)
{
    // The first group container built for a drawing becomes its patriarch; groups built later,
    // such as nested ones, find the place taken.
    if (dwgCache && !dwgCache->Patriarch)
        dwgCache->Patriarch = this;
}

TEscherSpgrContainerRecord::~TEscherSpgrContainerRecord()
{
    // The children go first, while this object is still a complete group container and their
    // destructors can use the parent pointer.
    Children.Clear();
    if (DwgCache && DwgCache->Patriarch == this)
        DwgCache->Patriarch = nullptr;
}

TEscherSpgrRecord* FindSpgrRecord(const TEscherSpContainerRecord& shape)
{
    return shape.FindChild<TEscherSpgrRecord>();
}

// --- Shape record ----------------------------------------------------------------------

TEscherSpRecord::TEscherSpRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                                 TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache)
    : TEscherDataRecord(header, parent, dwgCache, groupCache)
{
    // The container points to its latest shape record; a second one in the same container takes
    // the place of the first.
    if (auto* c = ShapeOf(parent))
        c->Shape = this;
}

TEscherSpRecord::~TEscherSpRecord()
{
    // The pointer is cleared only if it still names this record, because a later shape record may
    // have replaced it.
    if (auto* c = ShapeOf(Parent); c && c->Shape == this)
        c->Shape = nullptr;
    // The parent link above is cleared in any case, but a cache that is going away must not be
    // touched any more.
    if (TornDown(DwgCache))
        return;
    // Only a record that went through AfterLoad is listed and counted, so one that was built but
    // not loaded must not lower the counts.
    if (cached_)
        DwgCache->ShapeCache.Remove(this);
    // The drawing's and the group's shape counts go down with it.
    if (cached_ && DwgCache->Dg)
        DwgCache->Dg->ShapeRemoved();
    // Told for uncached shapes too, as this does not depend on cached_.
    if (DwgCache->Solver)
        DwgCache->Solver->ShapeDeleted(*this);
}

void TEscherSpRecord::AfterLoad()
{
    // The cache orders shapes by an id that stands in the body, so a shape is entered only after
    // loading. The cached_ mark keeps a second load from listing it twice.
    if (DwgCache && !cached_) {
        DwgCache->ShapeCache.Add(this);
        cached_ = true;
    }
}

void TEscherSpRecord::SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const
{
    // Types from 1000 up exist only in memory. 1021 is stored as type 13 and 1047 as type 8 with
    // one flag bit toggled; the others are stored as type 0.
    const int32_t type = GetShapeType();
    if (type < 1000) {
        TEscherDataRecord::SaveToStream(stream, breaks);
        return;
    }
    // Written from a copy so that the record stays as it is, also on failure.
    TEscherDataRecord copy({Pre, Id, Length}, Data, nullptr, nullptr, nullptr);
    int32_t stored = 0;
    if (type == 1021)
        stored = 13;
    else if (type == 1047) {
        stored = 8;
        // The bit is toggled, not set, so a shape that already has it is written without it. A
        // body too short to hold the flags is written unchanged.
        if (copy.Data.size() >= 8)
            copy.Data[4] ^= 0x80;
    }
    // The type sits in the upper twelve bits, and the low four are kept. With low bits of 2, type
    // 1021 gives (13 << 4) | 2 = 0xD2.
    copy.Pre = static_cast<uint16_t>((Pre & 0xF) | (stored << 4));
    copy.SaveToStream(stream, breaks);
}

void TEscherSpRecord::AfterCopy(const TEscherRecord&, TEscherCopyContext&)
{
    // Without a drawing there is no source of new ids, so the copy keeps the id of its source.
    if (!DwgCache || !DwgCache->Dg || Data.size() < 4)
        return;
    const uint32_t id = DwgCache->Dg->NewShapeId();
    // The id fills the first four bytes of the body, lowest byte first.
    for (size_t i = 0; i < 4; ++i)
        Data[i] = static_cast<uint8_t>(id >> (8 * i));
    // The cache sorts by this id, which was just rewritten behind its back.
    DwgCache->ShapeCache.Changed();
}

// --- Child anchors -----------------------------------------------------------------------

void TEscherBaseChildAnchorRecord::AfterLoad()
{
    // Read as signed 32-bit first, so 0xFFFFFFFF becomes -1 and not 4294967295, then widened so
    // that widths and sums of coordinates cannot overflow.
    auto v = [&](size_t at) { return static_cast<int64_t>(static_cast<int32_t>(U32At(at))); };
    Left = v(0);
    Top = v(4);
    Right = v(8);
    Bottom = v(12);
}

TEscherChildAnchorRecord::TEscherChildAnchorRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                                                   TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache)
    : TEscherBaseChildAnchorRecord(header, parent, dwgCache, groupCache)
{
    if (auto* c = ShapeOf(parent))
        c->ChildAnchor = this;
}

TEscherChildAnchorRecord::~TEscherChildAnchorRecord()
{
    // As with the shape record, a newer child anchor in the same container keeps its link.
    if (auto* c = ShapeOf(Parent); c && c->ChildAnchor == this)
        c->ChildAnchor = nullptr;
}

// For angles nearer to a quarter turn than to none or a half, swaps width and height around the
// centre. A box from 0,0 to 100,40 turned by 90 degrees becomes 30,-30 to 70,70. Other angles
// leave the anchor alone.
void TEscherChildAnchorRecord::ApplyRotation(double angle)
{
    // Made non-negative first because fmod keeps the sign: -90 has to become 270 to fall into the
    // second range below.
    while (angle < 0)
        angle += 360;
    angle = std::fmod(angle, 360);
    // The lower limits belong to the ranges and the upper ones do not: 45 swaps, 135 does not.
    if (!((angle >= 45 && angle < 135) || (angle >= 225 && angle < 315)))
        return;
    const int64_t w = Right - Left, h = Bottom - Top;
    const int64_t left = static_cast<int64_t>(std::nearbyint((Left + Right) / 2.0 - h / 2.0));
    const int64_t top = static_cast<int64_t>(std::nearbyint((Top + Bottom) / 2.0 - w / 2.0));
    Left = left;
    Top = top;
    // Built from the rounded corner, so the swapped size stays exact even when the centre falls on
    // a half.
    Right = left + h;
    Bottom = top + w;
}

// --- Client anchors ------------------------------------------------------------------------

TEscherBaseClientAnchorRecord::TEscherBaseClientAnchorRecord(const TEscherRecordHeader& header,
                                                             TEscherContainerRecord* parent,
                                                             TEscherDwgCache* dwgCache,
                                                             TEscherDwgGroupCache* groupCache)
    : TEscherDataRecord(header, parent, dwgCache, groupCache)
{
    // Entered at construction, before the body is read; whoever walks the cache during loading may
    // meet an anchor whose fields are not filled yet.
    if (dwgCache)
        dwgCache->AnchorCache.push_back(this);
    if (auto* c = ShapeOf(parent))
        c->ClientAnchor = this;
}

TEscherBaseClientAnchorRecord::~TEscherBaseClientAnchorRecord()
{
    if (auto* c = ShapeOf(Parent); c && c->ClientAnchor == this)
        c->ClientAnchor = nullptr;
    // The parent link is cleared in any case, the cache entry only while the cache is in use.
    if (!TornDown(DwgCache))
        DwgCache->AnchorCache.Remove(this);
}

TEscherImageAnchorRecord::TEscherImageAnchorRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                                                   TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache,
                                                   bool inChartSheet)
    : TEscherBaseClientAnchorRecord(header, parent, dwgCache, groupCache), InChartSheet(inChartSheet)
{
}

void TEscherImageAnchorRecord::AfterLoad()
{
    // After a copy the fields are already right and the body is empty, so reading it would
    // overwrite them. The mark holds for one load only.
    if (copied_) {
        copied_ = false;
        return;
    }
    // Offsets beyond a full line are cut to its end: a stored Dx1 of 2000 reads as 1024. For the
    // 0xFFFF fields the limit changes nothing.
    auto word = [&](size_t at, int32_t max) { return std::min<int32_t>(U16At(at), max); };
    Flags = word(0, 0xFFFF);
    Col1 = word(2, 0xFFFF);
    Dx1 = word(4, 1024);
    Row1 = word(6, 0xFFFF);
    Dy1 = word(8, 255);
    Col2 = word(10, 0xFFFF);
    Dx2 = word(12, 1024);
    Row2 = word(14, 0xFFFF);
    Dy2 = word(16, 255);
    if (InChartSheet) {
        Row1 = static_cast<int16_t>(Row1);
        Col1 = static_cast<int16_t>(Col1);
        Row2 = static_cast<int16_t>(Row2);
        Col2 = static_cast<int16_t>(Col2);
    } else if (GetInstance() == WideInstance && Data.size() >= WideLength) {
        // The wide body repeats the four lines as 32-bit values after the nine words, and these
        // win. Row 100000 has 65535 in its word and the true value at offset 22. Flags and offsets
        // still come from the words.
        const auto wide = [&](size_t at) { return static_cast<int32_t>(U32At(at)); };
        Col1 = wide(18);
        Row1 = wide(22);
        Col2 = wide(26);
        Row2 = wide(30);
    }
    // The fields hold the anchor from here on.
    TBytes().swap(Data);
}

void TEscherImageAnchorRecord::AfterCopy(const TEscherRecord& source, TEscherCopyContext& context)
{
    // A source of another type has no fields to take, so the copy then loads from its body as
    // usual.
    const auto* from = dynamic_cast<const TEscherImageAnchorRecord*>(&source);
    if (!from)
        return;
    // The fields are the anchor: they go along, with what no body holds.
    Row1 = from->Row1;
    Col1 = from->Col1;
    Flags = from->Flags;
    Row2 = from->Row2;
    Col2 = from->Col2;
    Dx1 = from->Dx1;
    Dy1 = from->Dy1;
    Dx2 = from->Dx2;
    Dy2 = from->Dy2;
    CellAnchorKind = from->CellAnchorKind;
    NoteBox = from->NoteBox;
    // Tells the AfterLoad that follows to leave the fields alone.
    copied_ = true;
    TBytes().swap(Data);
    // A copy lands where it is put, fixed or not: which objects go along
    // with copied cells is the caller's choice.
    if (InChartSheet || (context.RowOffset == 0 && context.ColOffset == 0))
        return;
    // Added in 64 bits so that a large offset cannot overflow, then held within the sheet. Each
    // corner is clamped by itself, so an anchor pushed over the edge shrinks: rows 2 to 8 moved by
    // -5 become 0 to 3.
    const auto shift = [](int32_t v, int32_t offset, int32_t last) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + offset, 0, last));
    };
    Col1 = shift(Col1, context.ColOffset, MaxColumn());
    Row1 = shift(Row1, context.RowOffset, MaxRow());
    Col2 = shift(Col2, context.ColOffset, MaxColumn());
    Row2 = shift(Row2, context.RowOffset, MaxRow());
}

// Reduces the two low flag bits to 0, 2 or 3. Bit 0 counts only together with bit 1, so a stored 1
// gives 0.
int32_t TEscherImageAnchorRecord::GetBehaviour() const
{
    if ((Flags & 2) == 0)
        return 0;
    return (Flags & 1) ? 3 : 2;
}

TClientAnchor TEscherImageAnchorRecord::GetAnchor() const
{
    // What the file stored is clamped to the sheet: one corner outside it
    // must not make the whole picture unreadable.
    const auto row = [this](int32_t r) { return InChartSheet ? r : std::clamp(r, 0, MaxRow()); };
    // Chart sheet values are coordinates, not lines, so the sheet's limits do not apply to them.
    const auto col = [this](int32_t c) { return InChartSheet ? c : std::clamp(c, 0, MaxColumn()); };
    // A corner pair stored end before start still names one rectangle: it is
    // read from its top-left corner, as the spreadsheet application shows it
    // (the record itself is kept as stored).
    int32_t row1 = row(Row1), dy1 = Dy1, row2 = row(Row2), dy2 = Dy2;
    int32_t col1 = col(Col1), dx1 = Dx1, col2 = col(Col2), dx2 = Dx2;
    if (!InChartSheet) {
        // Rows and columns are put in order separately, and each offset moves with its line.
        OrderAnchorCorners(row1, dy1, row2, dy2);
        OrderAnchorCorners(col1, dx1, col2, dx2);
    }
    TClientAnchor a = TClientAnchor::CreateFull(InChartSheet, static_cast<TZvAnchorType>(Flags), row1, dy1, col1, dx1,
                                                row2, dy2, col2, dx2);
    // Set afterwards because CreateFull does not take it.
    a.CellAnchorKind = CellAnchorKind;
    return a;
}

// The counterpart of GetAnchor, but it leaves the record's CellAnchorKind and NoteBox as they
// were.
void TEscherImageAnchorRecord::SetAnchor(const TClientAnchor& a)
{
    Flags = static_cast<int32_t>(a.AnchorType) & 0xFFFF;
    Row1 = a.Row1;
    Col1 = a.Col1;
    Row2 = a.Row2;
    Col2 = a.Col2;
    Dx1 = a.GetDx1();
    Dy1 = a.GetDy1();
    Dx2 = a.GetDx2();
    Dy2 = a.GetDy2();
    InChartSheet = a.InChartSheet;
}

namespace {

// One axis of the sheet: a line's size in its unit and how many parts of it
// an offset counts (1024 of a column, 255 of a row); 0-based lines.
struct TAxis {
    // Held by reference, so an axis must not outlive the sizes it was made from; the callers here
    // build one for a single call.
    IRowColSize& Sizes;
    bool Rows;

    int64_t Parts() const { return Rows ? TClientAnchor::MaxDy : TClientAnchor::MaxDx; }
    int32_t Last() const { return Rows ? MaxRow() : MaxColumn(); }
    int64_t Size(int32_t line) const
    {
        // Lines are 0-based here, while the size source is asked 1-based. A negative size counts
        // as 0, so positions never run backwards.
        return std::max(0, Rows ? Sizes.GetRowHeight(line + 1, true) : Sizes.GetColWidth(line + 1, true));
    }

    // Distance from the start of the origin line in units of size times parts, which keeps the sum
    // in whole numbers. With columns 64 wide, column 2 at offset 512 seen from column 0 lies at 2
    // × 64 × 1024 + 512 × 64 = 163840.
    int64_t ToAbsolute(int32_t origin, int32_t line, int32_t offset) const
    {
        int64_t position = 0;
        for (int32_t i = std::min(origin, line); i < std::max(origin, line); ++i)
            position += Size(i) * Parts();
        // Only the whole lines change sign. The offset still counts forward from the start of its
        // line, so it is added after this.
        if (line < origin)
            position = -position;
        return position + static_cast<int64_t>(std::clamp<int64_t>(offset, 0, Parts())) * Size(line);
    }

    // Undoes ToAbsolute by walking line by line from start. With columns 64 wide, position -32768
    // from column 3 steps back to column 2 with 32768 left, which is offset 512.
    void FromAbsolute(int32_t start, int64_t position, int32_t& line, int32_t& offset) const
    {
        line = std::clamp(start, 0, Last());
        while (position < 0 && line > 0) {
            --line;
            position += Size(line) * Parts();
        }
        // What still lies before the first line is cut to the sheet's edge.
        position = std::max<int64_t>(position, 0);
        // A position exactly on a border belongs to the next line, so column 3 at offset 1024
        // comes back as column 4 at 0. Lines of size 0 are passed over here too. The last line is
        // not left, and the clamp below holds the offset inside it.
        while (line < Last() && position >= Size(line) * Parts()) {
            position -= Size(line) * Parts();
            ++line;
        }
        const int64_t size = Size(line);
        // A last line of size 0 has no inside to measure, and dividing by it must be avoided.
        offset = size == 0 ? 0
                           : static_cast<int32_t>(std::clamp<int64_t>(
                                 std::llround(static_cast<double>(position) / static_cast<double>(size)), 0, Parts()));
    }
};

} // namespace

// Column positions count 1024 parts of a width and row positions 255 parts of a height, so the two
// cannot be compared or added without scaling.
int64_t TEscherImageAnchorRecord::ColumnsToAbsolute(IRowColSize& sizes, int32_t originCol, int32_t col, int32_t dx)
{
    return TAxis{sizes, false}.ToAbsolute(originCol, col, dx);
}

int64_t TEscherImageAnchorRecord::RowsToAbsolute(IRowColSize& sizes, int32_t originRow, int32_t row, int32_t dy)
{
    return TAxis{sizes, true}.ToAbsolute(originRow, row, dy);
}

void TEscherImageAnchorRecord::AbsoluteToColumn(IRowColSize& sizes, int32_t startCol, int64_t position, int32_t& col,
                                                int32_t& dx)
{
    TAxis{sizes, false}.FromAbsolute(startCol, position, col, dx);
}

void TEscherImageAnchorRecord::AbsoluteToRow(IRowColSize& sizes, int32_t startRow, int64_t position, int32_t& row,
                                             int32_t& dy)
{
    TAxis{sizes, true}.FromAbsolute(startRow, position, row, dy);
}

// Measures both corners from the start of the origin cell. PlaceFromAbsoluteRect needs the same
// origin to find the place again; sizes may differ between the two calls, and the drawing then
// keeps its extent while its cells change.
TAbsoluteAnchorRect AbsoluteRectOf(const TClientAnchor& a, IRowColSize& sizes, int32_t originRow, int32_t originCol)
{
    const int32_t behaviour = (static_cast<int32_t>(a.AnchorType) & 2) == 0 ? 0 : static_cast<int32_t>(a.AnchorType) & 3;
    // In a chart sheet the stored numbers are coordinates already and go out unchanged, without
    // the offsets.
    if (a.InChartSheet)
        return {behaviour, a.Col1, a.Col2, a.Row1, a.Row2};
    const TAxis cols{sizes, false}, rows{sizes, true};
    return {behaviour, cols.ToAbsolute(originCol, a.Col1, a.Dx1), cols.ToAbsolute(originCol, a.Col2, a.Dx2),
            rows.ToAbsolute(originRow, a.Row1, a.Dy1), rows.ToAbsolute(originRow, a.Row2, a.Dy2)};
}

// Sets only the corners. The anchor type stays as it is, whatever behaviour the rectangle carries.
void PlaceFromAbsoluteRect(TClientAnchor& a, const TAbsoluteAnchorRect& rect, IRowColSize& sizes, int32_t originRow,
                           int32_t originCol)
{
    if (a.InChartSheet)
        return;
    const TAxis cols{sizes, false}, rows{sizes, true};
    cols.FromAbsolute(originCol, rect.Left, a.Col1, a.Dx1);
    cols.FromAbsolute(originCol, rect.Right, a.Col2, a.Dx2);
    rows.FromAbsolute(originRow, rect.Top, a.Row1, a.Dy1);
    rows.FromAbsolute(originRow, rect.Bottom, a.Row2, a.Dy2);
}

TAbsoluteAnchorRect TEscherImageAnchorRecord::GetAbsoluteRect(IRowColSize& sizes, int32_t originRow,
                                                              int32_t originCol) const
{
    if (InChartSheet)
        return {GetBehaviour(), Col1, Col2, Row1, Row2};
    // Measured from GetAnchor rather than the raw fields, so the corners are ordered and inside
    // the sheet.
    return AbsoluteRectOf(GetAnchor(), sizes, originRow, originCol);
}

void TEscherImageAnchorRecord::SetFromAbsoluteRect(const TAbsoluteAnchorRect& rect, IRowColSize& sizes,
                                                   int32_t originRow, int32_t originCol)
{
    if (InChartSheet)
        return;
    // Starts from the present anchor so that its type survives the move.
    TClientAnchor a = GetAnchor();
    PlaceFromAbsoluteRect(a, rect, sizes, originRow, originCol);
    SetAnchor(a);
}

namespace {

// Binary sheets end at row 65535 and column 255.
constexpr int32_t Biff8LastRow = 65535;
constexpr int32_t Biff8LastCol = 255;

} // namespace

// Brings an anchor of a larger sheet into the binary limits. With sizes, an anchor whose end lies
// outside is moved back at its full extent; without them only the end corner is cut, and a start
// corner outside the limits then raises below.
void TEscherImageAnchorRecord::FitBiff8(TClientAnchor& a, IRowColSize* sizes)
{
    if (a.InChartSheet)
        return;
    if (a.Row2 > Biff8LastRow) {
        if (sizes && a.Row1 <= a.Row2) {
            // Moved up as a whole: the height kept, the bottom at the last row.
            const int64_t height = RowsToAbsolute(*sizes, a.Row1, a.Row2, a.GetDy2()) -
                                   RowsToAbsolute(*sizes, a.Row1, a.Row1, a.GetDy1());
            // Counted from Row1, so normally negative. With equal rows, an anchor from the top of
            // row 70000 to the top of row 70003 ends at the bottom of row 65535 and starts at row
            // 65533.
            const int64_t top = RowsToAbsolute(*sizes, a.Row1, Biff8LastRow, TClientAnchor::MaxDy) - height;
            int32_t row = a.Row1, dy = 0;
            AbsoluteToRow(*sizes, a.Row1, top, row, dy);
            // An anchor without height would land at the start of the row after the last one.
            a.Row1 = std::min(row, Biff8LastRow);
            a.SetDy1(dy);
        }
        a.Row2 = Biff8LastRow;
        // The full offset puts the bottom at the lower edge of the last row, the same point the
        // new top was computed from.
        a.SetDy2(TClientAnchor::MaxDy);
    }
    if (a.Col2 > Biff8LastCol) {
        // The columns follow the same steps as the rows above, with 1024 parts to a line.
        if (sizes && a.Col1 <= a.Col2) {
            const int64_t width = ColumnsToAbsolute(*sizes, a.Col1, a.Col2, a.GetDx2()) -
                                  ColumnsToAbsolute(*sizes, a.Col1, a.Col1, a.GetDx1());
            const int64_t left = ColumnsToAbsolute(*sizes, a.Col1, Biff8LastCol, TClientAnchor::MaxDx) - width;
            int32_t col = a.Col1, dx = 0;
            AbsoluteToColumn(*sizes, a.Col1, left, col, dx);
            a.Col1 = std::min(col, Biff8LastCol);
            a.SetDx1(dx);
        }
        a.Col2 = Biff8LastCol;
        a.SetDx2(TClientAnchor::MaxDx);
    }
    // Only the start corner is left to test, as the end corner was cut above. The second number in
    // the error is the count of rows, 65536.
    if (a.Row1 < 0 || a.Row1 > Biff8LastRow)
        RaiseXlsAdapterError(XlsErr::TooManyRows, {int64_t{a.Row1}, int64_t{Biff8LastRow} + 1});
    // Column 256, one past the last, is accepted here and in GetBytes; the error starts at 257.
    if (a.Col1 < 0 || a.Col1 > Biff8LastCol + 1)
        RaiseXlsAdapterError(XlsErr::TooManyColumns, {int64_t{a.Col1}, int64_t{Biff8LastCol} + 1});
}

// A set mark answers at once. Otherwise the sibling client data decides: the first one that holds
// an object record tells by its type. An anchor outside a shape container is not a note box.
bool TEscherImageAnchorRecord::IsNoteBox() const
{
    if (NoteBox)
        return true;
    const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(Parent);
    if (!shape)
        return false;
    for (const auto& child : shape->Children)
        if (const auto* data = dynamic_cast<const TEscherClientDataRecord*>(child.get());
            data && data->ExpectedKind() == TClientType::Object)
            if (const TObjRecord* obj = ObjOf(*data))
                return obj->GetObjType() == TObjRecord::OtComment;
    return false;
}

// The result says whether the anchor lies inside the range; goesAlong says whether it also moves
// with the cells. A chart sheet anchor counts as inside but does not go along.
bool TEscherImageAnchorRecord::IsInRange(const TXlsCellRange& range, bool fixedCount, bool& goesAlong) const
{
    goesAlong = false;
    if (InChartSheet)
        return true;
    // Both corner cells must be inside, edges included; the offsets within them play no part.
    const bool inside = Row1 >= range.Top && Row2 <= range.Bottom && Col1 >= range.Left && Col2 <= range.Right;
    const int32_t bits = Flags & 3;
    // Types 0 and 2 go along, 3 only when the caller counts fixed objects, and 1 does not. The
    // note box test comes last because it may search the shape's children.
    goesAlong = inside && (bits == 0 || bits == 2 || (bits == 3 && fixedCount)) && !IsNoteBox();
    return inside;
}

bool TEscherImageAnchorRecord::IsInsideRange(const TXlsCellRange& range) const
{
    bool goesAlong = false;
    // GetBehaviour gives 0 for a stored 1, so that type counts here although goesAlong leaves it
    // out.
    return !InChartSheet && IsInRange(range, false, goesAlong) && GetBehaviour() != 3 && !IsNoteBox();
}

TBytes TEscherImageAnchorRecord::GetBytes() const
{
    // The order of the stored words, which AfterLoad reads back: each column before its row, each
    // line followed by its offset. The index arithmetic below relies on it.
    int32_t v[9] = {Flags, Col1, Dx1, Row1, Dy1, Col2, Dx2, Row2, Dy2};
    if (InChartSheet) {
        // Chart coordinates stay in 0..4000; a clamped corner loses its offset.
        for (int i : {1, 3, 5, 7})
            if (v[i] < 0 || v[i] > 4000) {
                v[i] = std::clamp(v[i], 0, 4000);
                v[i + 1] = 0;
            }
    } else {
        if (v[7] > Biff8LastRow) {
            // An end corner beyond the sheet is cut to the far edge of the last line, while a
            // start corner out of range raises: with the start outside, nothing of the drawing
            // would be left to show.
            v[7] = Biff8LastRow;
            v[8] = TClientAnchor::MaxDy;
        }
        if (v[5] > Biff8LastCol) {
            v[5] = Biff8LastCol;
            v[6] = TClientAnchor::MaxDx;
        }
        if (v[3] < 0 || v[3] > Biff8LastRow)
            RaiseXlsAdapterError(XlsErr::TooManyRows, {int64_t{v[3]}, int64_t{Biff8LastRow} + 1});
        if (v[1] < 0 || v[1] > Biff8LastCol + 1)
            RaiseXlsAdapterError(XlsErr::TooManyColumns, {int64_t{v[1]}, int64_t{Biff8LastCol} + 1});
    }
    TBytes b(TClientAnchor::ClientAnchorRecordLength);
    for (int i = 0; i < 9; ++i) {
        // Words are stored low byte first; the checks above have brought the lines into range.
        b[2 * i] = static_cast<uint8_t>(v[i]);
        b[2 * i + 1] = static_cast<uint8_t>(v[i] >> 8);
    }
    return b;
}

// True when a line does not fit an unsigned word: 65535 still does, 65536 does not.
bool TEscherImageAnchorRecord::NeedsWideBody(const TClientAnchor& a)
{
    if (a.InChartSheet)
        return false;
    for (int32_t v : {a.Row1, a.Col1, a.Row2, a.Col2})
        if (v < 0 || v > 0xFFFF)
            return true;
    return false;
}

// Builds a body that AfterLoad can read, including lines beyond the binary limits, which GetBytes
// would cut or refuse.
TBytes TEscherImageAnchorRecord::BodyOf(const TClientAnchor& a)
{
    TBytes b;
    const auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(static_cast<uint32_t>(a.AnchorType), 2);
    // Lines too large for a word are cut to 65535 here and follow in full below. In chart sheets
    // negative values stay, so -1 is stored as 0xFFFF and read back as -1.
    for (int32_t v : {a.Col1, a.GetDx1(), a.Row1, a.GetDy1(), a.Col2, a.GetDx2(), a.Row2, a.GetDy2()})
        put(static_cast<uint32_t>(std::clamp(v, a.InChartSheet ? INT16_MIN : 0, 0xFFFF)), 2);
    // Adds 16 bytes in the order AfterLoad expects from offset 18. It reads them only if the
    // record's header has WideInstance, which the caller has to set.
    if (NeedsWideBody(a))
        for (int32_t v : {a.Col1, a.Row1, a.Col2, a.Row2})
            put(static_cast<uint32_t>(v), 4);
    return b;
}

void TEscherImageAnchorRecord::SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const
{
    // Before loading ends the fields do not hold the anchor yet, and writing them would store a
    // wrong place.
    if (!IsLoaded())
        RaiseXlsAdapterError(XlsErr::EscherNotFullyLoaded);
    // Written from a record of the stored form, so that this one stays.
    TEscherDataRecord written({static_cast<uint16_t>(Pre & 0xF), Id, 0}, GetBytes(), nullptr, nullptr, nullptr);
    written.SaveToStream(stream, breaks);
}

void TEscherImageAnchorRecord::SplitRecords(TBreakList& breaks) const
{
    // Goes past the data record's own version because Data is empty after loading; the length of
    // the body to be written is counted instead.
    TEscherRecord::SplitRecords(breaks);
    breaks.AccountBytes(TClientAnchor::ClientAnchorRecordLength);
}

// Eight bytes of header plus the fixed body, independent of the empty Data.
int64_t TEscherImageAnchorRecord::TotalSizeNoSplit() const { return 8 + TClientAnchor::ClientAnchorRecordLength; }

int32_t TEscherImageAnchorRecord::CompareRec(const TEscherRecord& other) const
{
    // Header differences decide first. The fields have to be compared by themselves, since two
    // loaded anchors both have an empty body.
    if (int32_t c = TEscherRecord::CompareRec(other))
        return c;
    const auto* o = dynamic_cast<const TEscherImageAnchorRecord*>(&other);
    if (!o)
        return TEscherDataRecord::CompareRec(other);
    const std::array<int32_t, 9> a{Row1, Col1, Flags, Row2, Col2, Dx1, Dy1, Dx2, Dy2};
    const std::array<int32_t, 9> b{o->Row1, o->Col1, o->Flags, o->Row2, o->Col2, o->Dx1, o->Dy1, o->Dx2, o->Dy2};
    return a < b ? -1 : b < a ? 1 : 0;
}

void TEscherHeaderAnchorRecord::AfterLoad()
{
    Width = U32At(0);
    Height = U32At(4);
}

// --- Client data -----------------------------------------------------------------------------

TEscherClientDataRecord::TEscherClientDataRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                                                 TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache)
    : TEscherDataRecord(header, parent, dwgCache, groupCache)
{
    if (dwgCache)
        dwgCache->ObjCache.push_back(this);
}

TEscherClientDataRecord::~TEscherClientDataRecord()
{
    if (!TornDown(DwgCache))
        DwgCache->ObjCache.Remove(this);
}

// Tells the reader which kind of data should follow: only once the body is complete, and only
// until AssignClientData has supplied it.
TClientType TEscherClientDataRecord::WaitingClientData() const
{
    return Loaded == Length && !ClientData ? ExpectedKind() : TClientType::None;
}

// Takes ownership and replaces earlier data. The drawing's highest object id only grows, so ids of
// deleted objects are not given out again by AfterCopy.
void TEscherClientDataRecord::AssignClientData(std::unique_ptr<TBaseClientData> data)
{
    ClientData = std::move(data);
    if (ClientData && DwgCache)
        DwgCache->MaxObjId = std::max<int64_t>(DwgCache->MaxObjId, ClientData->GetObjId());
}

void TEscherClientDataRecord::AfterCopy(const TEscherRecord& source, TEscherCopyContext& context)
{
    // The cast is unchecked: the source has to be a client data record, as it is when a record is
    // copied to its own type.
    const auto& from = static_cast<const TEscherClientDataRecord&>(source);
    if (!from.ClientData)
        return;
    std::unique_ptr<TBaseClientData> data = from.ClientData->Clone();
    data->ArrangeCopy(context.RowOffset, context.ColOffset);
    // The clone must not keep the id of its source. Objects in a drawing get the next free id, so
    // with a highest id of 7 the copy becomes 8. Once 65535 is used up, the copy stays at 0.
    data->SetObjId(0);
    if (DwgCache && data->ClientKind() == TClientType::Object) {
        const int64_t id = DwgCache->MaxObjId + 1;
        if (id <= 0xFFFF)
            data->SetObjId(static_cast<int32_t>(id));
    }
    // Assigned through the method so that the highest id rises and the next copy gets another one.
    AssignClientData(std::move(data));
}

void TEscherClientDataRecord::SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const
{
    TEscherDataRecord::SaveToStream(stream, breaks);
    if (!ClientData)
        return;
    // The break list has to know where the client data starts before its first byte is written.
    if (breaks)
        breaks->BeginClientData();
    ClientData->SaveToStream(stream);
}

void TEscherClientDataRecord::SplitRecords(TBreakList& breaks) const
{
    TEscherDataRecord::SplitRecords(breaks);
    // Announced after the record's own bytes, in the same order as SaveToStream writes them.
    if (ClientData)
        breaks.ClientDataFollows();
}

// --- Client text box -------------------------------------------------------------

namespace {

// For changing the text. Null when the client data is missing, of another kind or without text;
// the setters below then do nothing.
TTxo* EditTextOf(TEscherClientTextBoxRecord& box)
{
    auto* raw = dynamic_cast<TRawClientData*>(box.ClientData.get());
    return raw ? raw->EditTxo() : nullptr;
}

// For reading only. On null the getters below answer with their defaults: horizontal alignment 1,
// vertical 0, locked, not rotated.
const TTxo* OwnText(const TEscherClientTextBoxRecord& box)
{
    const auto* raw = dynamic_cast<const TRawClientData*>(box.ClientData.get());
    return raw ? raw->Txo() : nullptr;
}

} // namespace

int32_t TEscherClientTextBoxRecord::GetHAlign() const
{
    const TTxo* txo = OwnText(*this);
    return txo ? txo->GetHAlignment() : 1;
}

void TEscherClientTextBoxRecord::SetHAlign(int32_t align)
{
    if (TTxo* txo = EditTextOf(*this))
        txo->SetHAlignment(align);
}

int32_t TEscherClientTextBoxRecord::GetVAlign() const
{
    const TTxo* txo = OwnText(*this);
    return txo ? txo->GetVAlignment() : 0;
}

void TEscherClientTextBoxRecord::SetVAlign(int32_t align)
{
    if (TTxo* txo = EditTextOf(*this))
        txo->SetVAlignment(align);
}

bool TEscherClientTextBoxRecord::GetLockText() const
{
    const TTxo* txo = OwnText(*this);
    return !txo || txo->GetLockText();
}

void TEscherClientTextBoxRecord::SetLockText(bool value)
{
    if (TTxo* txo = EditTextOf(*this))
        txo->SetLockText(value);
}

int32_t TEscherClientTextBoxRecord::GetTextRotation() const
{
    const TTxo* txo = OwnText(*this);
    return txo ? txo->GetTextRotation() : 0;
}

void TEscherClientTextBoxRecord::SetTextRotation(int32_t rotation)
{
    if (TTxo* txo = EditTextOf(*this))
        txo->SetTextRotation(rotation);
}

// Builds a property table with one complex entry: the id word 0xC38D, the data length, then the
// text as UTF-16LE with a closing zero. For "ab" the length is 6 and the body 12 bytes. Parse
// finds it as property 909, the id without its two flag bits.
std::unique_ptr<TEscherXlsxShapeRecord> TEscherXlsxShapeRecord::CreateWithHint(const std::u16string& text)
{
    const uint32_t size = static_cast<uint32_t>(text.size() * 2 + 2);
    TBytes body{0x8D, 0xC3};
    for (int i = 0; i < 4; ++i)
        body.push_back(static_cast<uint8_t>(size >> (8 * i)));
    for (char16_t c : text) {
        body.push_back(static_cast<uint8_t>(c));
        body.push_back(static_cast<uint8_t>(c >> 8));
    }
    body.push_back(0);
    body.push_back(0);
    const auto length = static_cast<int32_t>(body.size());
    // The 0x13 holds the entry count 1 above the low four bits, and has to match the one entry in
    // the body.
    return std::make_unique<TEscherXlsxShapeRecord>(TEscherRecordHeader{0x13, 0xF122, length}, std::move(body),
                                                    nullptr, nullptr, nullptr);
}

namespace {

// These ids are written by KeptDrawingMLBody and read by Parse, so changing one loses what
// existing records hold. They stay below 0x4000 because the two top bits of the id word are flags.
constexpr uint16_t KeptGeometry = 0x3F00;
constexpr uint16_t KeptStyle = 0x3F01;
constexpr uint16_t KeptRotateText = 0x3F02;
constexpr uint16_t KeptHover = 0x3F03;
constexpr uint16_t KeptMacro = 0x3F04;
constexpr uint16_t KeptHoverFrame = 0x3F05;
constexpr uint16_t KeptHoverTooltip = 0x3F06;
constexpr uint16_t KeptHoverAction = 0x3F07;
// history 1, highlightClick 2, endSnd 4; written with the hover link.
constexpr uint16_t KeptHoverFlags = 0x3F08;
constexpr uint16_t KeptTitle = 0x3F09;
constexpr uint16_t KeptEffects = 0x3F0A;
// The click link: target, frame, tooltip, action, then its flags.
constexpr uint16_t KeptClick = 0x3F0B;
// Follows the four text ids 0x3F0B to 0x3F0E, which Parse turns into an index by subtracting
// KeptClick.
constexpr uint16_t KeptClickFlags = 0x3F0F;

// Used for the click link as well. History with an end sound gives 5; Parse takes the bits apart
// again.
uint32_t HoverFlags(const TDrawingHyperlink& link)
{
    return (link.History ? 1u : 0u) | (link.HighlightClick ? 2u : 0u) | (link.EndSound ? 4u : 0u);
}

} // namespace

// Returns the entry table followed by the complex data, and in entries the count that the record's
// header must carry as its instance.
TBytes TEscherXlsxShapeRecord::KeptDrawingMLBody(const TKeptDrawingML& kept, uint16_t& entries)
{
    TBytes table, complex;
    entries = 0;
    auto put = [](TBytes& b, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // An empty text gets no entry and so reads back as empty. The length in the table includes the
    // closing zero, which Parse takes off.
    auto text = [&](uint16_t id, const std::u16string& value) {
        if (value.empty())
            return;
        put(table, id | 0x8000u, 2);
        put(table, static_cast<uint32_t>(value.size() * 2 + 2), 4);
        for (char16_t c : value)
            put(complex, c, 2);
        put(complex, 0, 2);
        ++entries;
    };
    text(KeptGeometry, kept.GeometryXml);
    text(KeptStyle, kept.StyleXml);
    auto number = [&](uint16_t id, uint32_t value) {
        put(table, id, 2);
        put(table, value, 4);
        ++entries;
    };
    // Written only when true, since Parse starts from the default value.
    if (kept.RotateTextWithShape)
        number(KeptRotateText, 1);
    text(KeptHover, kept.Hover.Target);
    text(KeptMacro, kept.Macro);
    // A link without target keeps what else it says.
    if (HasLinkSettings(kept.Hover)) {
        text(KeptHoverFrame, kept.Hover.TargetFrame);
        text(KeptHoverTooltip, kept.Hover.Tooltip);
        text(KeptHoverAction, kept.Hover.Action);
        number(KeptHoverFlags, HoverFlags(kept.Hover));
    }
    text(KeptTitle, kept.Title);
    text(KeptEffects, kept.EffectXml);
    if (HasLinkSettings(kept.Click)) {
        const std::u16string* parts[] = {&kept.Click.Target, &kept.Click.TargetFrame, &kept.Click.Tooltip,
                                         &kept.Click.Action};
        for (uint16_t i = 0; i < 4; ++i)
            text(static_cast<uint16_t>(KeptClick + i), *parts[i]);
        number(KeptClickFlags, HoverFlags(kept.Click));
    }
    // The complex data has no positions of its own; it is found by adding up the lengths in table
    // order, so both parts must be filled in the same order.
    table.insert(table.end(), complex.begin(), complex.end());
    return table;
}

// Reads the body once and keeps the result until SetProperty changes it. If it raises, parsed_
// stays false and the next call reads from the start again.
void TEscherXlsxShapeRecord::Parse() const
{
    if (parsed_)
        return;
    hint_.clear();
    kept_ = {};
    definitionStart_ = definitionEnd_ = 0;
    const size_t count = static_cast<size_t>(GetInstance());
    if (count * 6 > Data.size())
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    // Where the next complex data begins; it starts behind the table and moves on with each
    // complex entry.
    size_t complex = count * 6;
    // The text without its terminating zero character.
    auto text = [this](size_t at, size_t size) {
        std::u16string s;
        // Stops two bytes early to drop the closing zero: a size of 6 gives two characters.
        // Testing size first keeps size - 2 from wrapping around.
        for (size_t k = 0; size >= 2 && k + 2 <= size - 2; k += 2)
            s.push_back(static_cast<char16_t>(U16At(at + k)));
        return s;
    };
    for (size_t i = 0; i < count; ++i) {
        const uint16_t id = U16At(6 * i);
        // Takes off the complex and blip flags, so the hint's word 0xC38D compares as 909.
        const uint16_t property = id & 0x3FFF;
        if ((id & 0x8000) == 0) {
            const uint32_t value = U32At(6 * i + 2);
            if (property == KeptRotateText) {
                kept_.RotateTextWithShape = value != 0;
            } else if (property == KeptHoverFlags || property == KeptClickFlags) {
                TDrawingHyperlink& link = property == KeptHoverFlags ? kept_.Hover : kept_.Click;
                link.History = (value & 1) != 0;
                link.HighlightClick = (value & 2) != 0;
                link.EndSound = (value & 4) != 0;
            }
            continue;
        }
        // Arrays give their length in their own header, as in the OPT record.
        const uint64_t size =
            TShapeOptions::ComplexDataLength(property, U32At(6 * i + 2), TByteSpan(Data).subspan(complex));
        // Compared with what is left rather than added to the position, so a huge length cannot
        // overflow the test.
        if (size > Data.size() - complex)
            RaiseXlsAdapterError(XlsErr::EscherLoadError);
        if (property == 937) {
            // Only the range is noted, and GetShapeDefinition cuts it out of Data. Reading ends
            // with this entry.
            definitionStart_ = complex;
            definitionEnd_ = complex + size;
            break;
        }
        if (property == 909)
            hint_ = text(complex, size);
        else if (property == KeptGeometry)
            kept_.GeometryXml = text(complex, size);
        else if (property == KeptStyle)
            kept_.StyleXml = text(complex, size);
        else if (property == KeptHover)
            kept_.Hover.Target = text(complex, size);
        else if (property == KeptMacro)
            kept_.Macro = text(complex, size);
        else if (property == KeptHoverFrame)
            kept_.Hover.TargetFrame = text(complex, size);
        else if (property == KeptHoverTooltip)
            kept_.Hover.Tooltip = text(complex, size);
        else if (property == KeptHoverAction)
            kept_.Hover.Action = text(complex, size);
        else if (property == KeptTitle)
            kept_.Title = text(complex, size);
        else if (property == KeptEffects)
            kept_.EffectXml = text(complex, size);
        else if (property >= KeptClick && property < KeptClickFlags) {
            std::u16string* parts[] = {&kept_.Click.Target, &kept_.Click.TargetFrame, &kept_.Click.Tooltip,
                                       &kept_.Click.Action};
            *parts[property - KeptClick] = text(complex, size);
        }
        // Moves on for properties not used here too, otherwise the following ones would read the
        // wrong bytes.
        complex += size;
    }
    parsed_ = true;
}

// Replaces one property, or removes it when complex is null, by taking the table apart and
// building the body anew. The id word may carry the blip flag, which is kept; the new entry is
// written as complex.
void TEscherXlsxShapeRecord::SetProperty(uint16_t idWord, const TBytes* complex)
{
    const uint16_t property = idWord & 0x3FFF;
    struct TEntry {
        uint16_t Word;
        uint32_t Value;
        TBytes Complex;
    };
    const size_t count = static_cast<size_t>(GetInstance());
    if (count * 6 > Data.size())
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    std::vector<TEntry> entries;
    size_t at = count * 6;
    for (size_t i = 0; i < count; ++i) {
        TEntry e{U16At(6 * i), U32At(6 * i + 2), {}};
        if (e.Word & 0x8000) {
            const uint64_t length =
                TShapeOptions::ComplexDataLength(e.Word & 0x3FFF, e.Value, TByteSpan(Data).subspan(at));
            if (length > Data.size() - at)
                RaiseXlsAdapterError(XlsErr::EscherLoadError);
            e.Complex.assign(Data.begin() + static_cast<std::ptrdiff_t>(at),
                             Data.begin() + static_cast<std::ptrdiff_t>(at + length));
            // Moves on even if the entry is dropped below, because its data still lies before that
            // of the next entry.
            at += length;
        }
        // Compared without the flag bits, so an earlier entry is replaced whichever flags it had.
        if ((e.Word & 0x3FFF) != property)
            entries.push_back(std::move(e));
    }
    if (complex)
        entries.push_back({static_cast<uint16_t>(idWord | 0x8000), static_cast<uint32_t>(complex->size()), *complex});
    // Each entry carries its own data, so the table and the data part stay in step when the order
    // changes.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TEntry& a, const TEntry& b) { return (a.Word & 0x3FFF) < (b.Word & 0x3FFF); });
    // The count has only the twelve upper bits of the header word, so 4095 is the most it can
    // hold.
    if (entries.size() > 0xFFF)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    TBytes body;
    for (const TEntry& e : entries) {
        body.push_back(static_cast<uint8_t>(e.Word));
        body.push_back(static_cast<uint8_t>(e.Word >> 8));
        for (int k = 0; k < 4; ++k)
            body.push_back(static_cast<uint8_t>(e.Value >> (8 * k)));
    }
    for (const TEntry& e : entries)
        body.insert(body.end(), e.Complex.begin(), e.Complex.end());
    // Three entries with low bits of 3 give 0x33. This has to match the new body, since the count
    // decides where the complex data begins.
    Pre = static_cast<uint16_t>((entries.size() << 4) | (Pre & 0xF));
    SetBody(std::move(body));
    // The next getter reads the new body. A span obtained from GetShapeDefinition before this must
    // not be used any longer.
    parsed_ = false;
}

void TEscherXlsxShapeRecord::SetHint(std::u16string_view text)
{
    // As Excel writes it: complex, with the blip bit.
    constexpr uint16_t HintId = 0xC38D;
    // An empty hint is stored as no entry at all, and GetHint gives an empty text for both.
    if (text.empty()) {
        SetProperty(HintId, nullptr);
        return;
    }
    TBytes hint;
    for (char16_t c : text) {
        hint.push_back(static_cast<uint8_t>(c));
        hint.push_back(static_cast<uint8_t>(c >> 8));
    }
    hint.insert(hint.end(), 2, 0);
    SetProperty(HintId, &hint);
}

// The reference points into this record, and its content changes with the first reading after
// SetProperty.
const TKeptDrawingML& TEscherXlsxShapeRecord::GetKeptDrawingML() const
{
    Parse();
    return kept_;
}

const std::u16string& TEscherXlsxShapeRecord::GetHint() const
{
    Parse();
    return hint_;
}

// A view into the body without a copy, empty when the record has no definition because both ends
// are then 0.
TByteSpan TEscherXlsxShapeRecord::GetShapeDefinition() const
{
    Parse();
    return TByteSpan(Data).subspan(definitionStart_, definitionEnd_ - definitionStart_);
}

std::unique_ptr<TEscherSplitMenuRecord> TEscherSplitMenuRecord::CreateDefault()
{
    // Four values of four bytes. The header's instance of 4 and its length of 16 state the same
    // and must change along with them.
    TBytes body{0x0D, 0x00, 0x00, 0x08, 0x0C, 0x00, 0x00, 0x08, 0x17, 0x00, 0x00, 0x08, 0xF7, 0x00, 0x00, 0x10};
    return std::make_unique<TEscherSplitMenuRecord>(TEscherRecordHeader{0x40, 0xF11E, 16}, std::move(body), nullptr,
                                                    nullptr, nullptr);
}

} // namespace zv
