#include "drawing/officeart/EscherRecord.h"

#include <atomic>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/ZuraVezException.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/EscherBytes.h"
#include "drawing/officeart/EscherCaches.h"
#include "drawing/officeart/EscherWriting.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/officeart/SolverRecords.h"
#include "platform/Exception.h"

namespace zv {

namespace {

using escherbytes::RaiseEscherLoad;

} // namespace

// --- Header --------------------------------------------------------------------

TEscherRecordHeader MakeEscherHeader(int64_t pre, int64_t id, int64_t length)
{
    if (pre < 0 || pre > 0xFFFF || id < 0 || id > 0xFFFF || length < 0 || length > INT32_MAX)
        throw ERangeError(u"Range check error");
    return {static_cast<uint16_t>(pre), static_cast<uint16_t>(id), static_cast<int32_t>(length)};
}

TEscherRecordHeader ReadEscherHeader(TByteSpan bytes)
{
    if (bytes.size() < 8)
        RaiseEscherLoad();
    TEscherRecordHeader h;
    h.Pre = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    h.Id = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
    h.Length = static_cast<int32_t>(static_cast<uint32_t>(bytes[4]) | (static_cast<uint32_t>(bytes[5]) << 8) |
                                    (static_cast<uint32_t>(bytes[6]) << 16) | (static_cast<uint32_t>(bytes[7]) << 24));
    if (h.Length < 0)
        RaiseEscherLoad();
    return h;
}

// --- Read cursor ---------------------------------------------------------------

TEscherReadCursor::TEscherReadCursor(const TxBaseRecord& record, size_t prefix, IEscherRecordSource* source)
    : piece_(&record), left_(0), offset_(prefix), prefix_(prefix), id_(record.GetId()), source_(source)
{
    if (offset_ > record.Data.size())
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    left_ = ChainLeft(record, offset_);
}

size_t TEscherReadCursor::ChainLeft(const TxBaseRecord& record, size_t offset)
{
    size_t n = record.Data.size() - std::min(offset, record.Data.size());
    for (const TxBaseRecord* p = record.GetContinue(); p; p = p->GetContinue())
        n += p->Data.size();
    return n;
}

void TEscherReadCursor::StartRecord(const TxBaseRecord& record)
{
    if (prefix_ > record.Data.size())
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    piece_ = &record;
    offset_ = prefix_;
    left_ = ChainLeft(record, offset_);
}

void TEscherReadCursor::NextPiece()
{
    if (const TxBaseRecord* next = piece_->GetContinue()) {
        piece_ = next;
        offset_ = 0;
        return;
    }
    // A record cut in the middle goes on in the next carrier of the same id.
    if (!source_ || source_->NextRecordId() != id_)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    const TxBaseRecord* record = source_->TakeRecord();
    if (!record || record->GetId() != id_ || prefix_ > record->Data.size())
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    StartRecord(*record);
}

void TEscherReadCursor::Read(uint8_t* dest, size_t count)
{
    while (count > 0) {
        const size_t size = piece_->Data.size();
        if (offset_ >= size) {
            NextPiece();
            continue;
        }
        const size_t n = std::min(count, size - offset_);
        std::memcpy(dest, piece_->Data.data() + offset_, n);
        dest += n;
        offset_ += n;
        left_ -= std::min(left_, n);
        count -= n;
    }
}

bool TEscherReadCursor::Peek(uint8_t* dest, size_t count) const
{
    if (count > left_)
        return false;
    // Within the chain the copy never takes a record from the source.
    TEscherReadCursor copy = *this;
    copy.Read(dest, count);
    return true;
}

bool TEscherReadCursor::RunsOutWithin(size_t count) const
{
    return left_ < count && !(source_ && source_->NextRecordId() == id_);
}

void TEscherReadCursor::SkipChain()
{
    while (const TxBaseRecord* next = piece_->GetContinue())
        piece_ = next;
    offset_ = piece_->Data.size();
    left_ = 0;
}

// --- Base record -----------------------------------------------------------------

TEscherRecord::TEscherRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                             TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache)
    : Parent(parent), DwgCache(dwgCache), DwgGroupCache(groupCache), Pre(header.Pre), Id(header.Id),
      Length(header.Length)
{
    if (Length < 0)
        RaiseEscherLoad();
}

void TEscherRecord::LoadBytes(TByteSpan) {}

bool TEscherRecord::IsLoaded() const
{
    if (Loaded > Length)
        RaiseXlsAdapterError(XlsErr::InternalError);
    return Loaded == Length;
}

void TEscherRecord::AssignClientData(std::unique_ptr<TBaseClientData>) { RaiseEscherLoad(); }

int32_t TEscherRecord::CompareRec(const TEscherRecord& other) const
{
    auto cmp = [](int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; };
    if (int32_t c = cmp(Id, other.Id))
        return c;
    if (int32_t c = cmp(Pre, other.Pre))
        return c;
    return cmp(Length, other.Length);
}

TEscherRecord* TEscherRecord::GetTopShape()
{
    if (!DwgCache)
        return this;
    const TEscherRecord* patriarch = DwgCache->GetPatriarch();
    TEscherRecord* r = this;
    while (r && r->Parent != patriarch)
        r = r->Parent;
    return r;
}

void TEscherRecord::SaveHeader(TEscherOutStream& stream, TBreakList* breaks, int64_t length) const
{
    if (!IsLoaded())
        RaiseXlsAdapterError(XlsErr::EscherNotFullyLoaded);
    uint8_t h[8] = {static_cast<uint8_t>(Pre), static_cast<uint8_t>(Pre >> 8), static_cast<uint8_t>(Id),
                    static_cast<uint8_t>(Id >> 8)};
    const auto len = static_cast<uint32_t>(length);
    for (int i = 0; i < 4; ++i)
        h[4 + i] = static_cast<uint8_t>(len >> (8 * i));
    if (breaks)
        breaks->Write(stream, TByteSpan(h, 8));
    else
        stream.Write(TByteSpan(h, 8));
}

void TEscherRecord::SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const
{
    SaveHeader(stream, breaks, Length);
}

void TEscherRecord::SplitRecords(TBreakList& breaks) const { breaks.AccountBytes(8); }

// --- Copying ---------------------------------------------------------------------

namespace {

uint64_t NextCopyStamp()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

} // namespace

TEscherCopyContext::TEscherCopyContext() : Stamp(NextCopyStamp()) {}

TEscherRecord* TEscherCopyContext::GetCopy(const TEscherRecord* record) const
{
    return record && record->CopyStamp == Stamp ? record->CopiedTo : nullptr;
}

TEscherLoadContext TEscherRecord::CopyLoadContext(TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache) const
{
    return {dwgCache, groupCache, false, false};
}

std::unique_ptr<TEscherRecord> TEscherRecord::CopyTo(TEscherCopyContext& context, TEscherContainerRecord* parent,
                                                     TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache,
                                                     int depth) const
{
    if (depth >= kMaxEscherDepth)
        RaiseEscherLoad();
    std::unique_ptr<TEscherRecord> copy =
        CreateEscherRecord(Header(), parent, CopyLoadContext(dwgCache, groupCache));
    context.Copies.emplace_back(this, copy.get());
    if (CopyStamp != context.Stamp) {
        CopiedTo = copy.get();
        CopyStamp = context.Stamp;
    }
    copy->LoadBytes(GetData());
    copy->Loaded = Loaded;
    copy->AfterCopy(*this, context);
    if (copy->IsLoaded())
        copy->AfterLoad();
    if (IsContainer()) {
        auto& target = static_cast<TEscherContainerRecord&>(*copy);
        for (const auto& child : static_cast<const TEscherContainerRecord&>(*this).Children)
            target.Children.Add(child->CopyTo(context, &target, dwgCache, groupCache, depth + 1));
    }
    return copy;
}

// --- Record list ---------------------------------------------------------------

void TEscherRecordList::Append(std::unique_ptr<TEscherRecord> record)
{
    record->ListSlot = items_.size();
    items_.push_back(std::move(record));
    slots_.Append();
}

void TEscherRecordList::Renumber(size_t from)
{
    for (size_t slot = from; slot < items_.size(); ++slot)
        items_[slot]->ListSlot = slot;
}

void TEscherRecordList::Compact()
{
    items_.resize(slots_.Compact([this](size_t from, size_t to) {
        items_[to] = std::move(items_[from]);
        items_[to]->ListSlot = to;
    }));
}

TEscherRecord* TEscherRecordList::GetItem(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseEscherLoad();
    return items_[SlotOf(index)].get();
}

void TEscherRecordList::Add(std::unique_ptr<TEscherRecord> record)
{
    Append(std::move(record));
    sorted_ = false;
    ++version_;
}

void TEscherRecordList::Insert(int32_t index, std::unique_ptr<TEscherRecord> record)
{
    if (index < 0 || index > Count())
        RaiseEscherLoad();
    const size_t target = SlotOf(index);
    if (target > 0 && slots_.IsMarked(target - 1)) {
        // Into the room a deletion left just before the place.
        record->ListSlot = target - 1;
        items_[target - 1] = std::move(record);
        slots_.Revive(target - 1);
    } else if (target == items_.size()) {
        Append(std::move(record));
    } else {
        Compact();
        items_.insert(items_.begin() + index, std::move(record));
        slots_.Append();
        Renumber(static_cast<size_t>(index));
    }
    sorted_ = false;
    ++version_;
}

void TEscherRecordList::Delete(int32_t index)
{
    if (index < 0 || index >= Count())
        RaiseEscherLoad();
    const size_t slot = SlotOf(index);
    // Freed once the list is whole again.
    std::unique_ptr<TEscherRecord> gone = std::move(items_[slot]);
    // The last goes at once; any other is marked, and the live slots find a
    // record by its position, so deletions in any order move none of the rest.
    slots_.Remove(slot);
    items_.resize(slots_.SlotCount());
    if (slots_.ShouldCompact())
        Compact();
    ++version_;
}

void TEscherRecordList::Exchange(int32_t a, int32_t b)
{
    if (a < 0 || a >= Count() || b < 0 || b >= Count())
        RaiseEscherLoad();
    const size_t sa = SlotOf(a), sb = SlotOf(b);
    std::swap(items_[sa], items_[sb]);
    items_[sa]->ListSlot = sa;
    items_[sb]->ListSlot = sb;
    sorted_ = false;
    ++version_;
}

void TEscherRecordList::Move(int32_t from, int32_t to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count())
        RaiseEscherLoad();
    if (from == to)
        return;
    // Positions are slots once the room deletions left is gone.
    Compact();
    const auto at = [this](int32_t index) { return items_.begin() + index; };
    if (from < to)
        std::rotate(at(from), at(from + 1), at(to + 1));
    else
        std::rotate(at(to), at(from), at(from + 1));
    for (int32_t slot = std::min(from, to); slot <= std::max(from, to); ++slot)
        items_[static_cast<size_t>(slot)]->ListSlot = static_cast<size_t>(slot);
    sorted_ = false;
    ++version_;
}

int32_t TEscherRecordList::IndexOf(const TEscherRecord* record) const
{
    // Each record knows its slot; a record of another list, or none, is not
    // the one held there.
    if (!record)
        return -1;
    const size_t slot = record->ListSlot;
    if (slot >= items_.size() || items_[slot].get() != record)
        return -1;
    return static_cast<int32_t>(slots_.Position(slot));
}

void TEscherRecordList::Sort()
{
    Compact();
    std::stable_sort(items_.begin(), items_.end(),
                     [](const auto& a, const auto& b) { return a->CompareRec(*b) < 0; });
    Renumber(0);
    sorted_ = true;
    ++version_;
}

bool TEscherRecordList::Find(const TEscherRecord& key, int32_t& index) const
{
    if (!sorted_) {
        for (index = 0; index < Count(); ++index)
            if (GetItem(index)->CompareRec(key) == 0)
                return true;
        return false;
    }
    auto it = std::lower_bound(begin(), end(), key,
                               [](const auto& a, const TEscherRecord& k) { return a->CompareRec(k) < 0; });
    index = static_cast<int32_t>(it - begin());
    return it != end() && (*it)->CompareRec(key) == 0;
}

int64_t TEscherRecordList::TotalSize() const
{
    int64_t n = 0;
    for (const auto& r : *this)
        n += r->TotalSizeNoSplit();
    return n;
}

void TEscherRecordList::Clear()
{
    while (!items_.empty())
        items_.pop_back();
    slots_.Reset();
    ++version_;
}

// --- Container -----------------------------------------------------------------

TEscherContainerRecord::~TEscherContainerRecord() { Children.Clear(); }

TEscherRecord* TEscherContainerRecord::LastChild() const
{
    if (Children.Count() == 0)
        RaiseEscherLoad();
    return Children[Children.Count() - 1];
}

void TEscherContainerRecord::SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const
{
    SaveHeader(stream, breaks, Children.TotalSize());
    for (const auto& c : Children)
        c->SaveToStream(stream, breaks);
}

void TEscherContainerRecord::SplitRecords(TBreakList& breaks) const
{
    TEscherRecord::SplitRecords(breaks);
    for (const auto& c : Children)
        c->SplitRecords(breaks);
}

TClientType TEscherContainerRecord::WaitingClientData() const
{
    if (Children.Count() == 0)
        return TClientType::None;
    return LastChild()->WaitingClientData();
}

void TEscherContainerRecord::AssignClientData(std::unique_ptr<TBaseClientData> data)
{
    LastChild()->AssignClientData(std::move(data));
}

TEscherRecord* TEscherContainerRecord::WaitingClientRecord(TClientType kind) const
{
    if (Children.Count() == 0 || kind == TClientType::None)
        return nullptr;
    if (LastChild()->IsContainer())
        return static_cast<const TEscherContainerRecord*>(LastChild())->WaitingClientRecord(kind);
    for (const auto& c : Children)
        if (!c->IsContainer() && c->WaitingClientData() == kind)
            return c.get();
    return nullptr;
}

// --- Data record -----------------------------------------------------------------

TEscherDataRecord::TEscherDataRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                                     TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache)
    : TEscherRecord(header, parent, dwgCache, groupCache)
{
}

TEscherDataRecord::TEscherDataRecord(const TEscherRecordHeader& header, TBytes body, TEscherContainerRecord* parent,
                                     TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache)
    : TEscherRecord(header, parent, dwgCache, groupCache), Data(std::move(body))
{
    Length = static_cast<int32_t>(Data.size());
    Loaded = Length;
}

void TEscherDataRecord::LoadBytes(TByteSpan piece) { Data.insert(Data.end(), piece.begin(), piece.end()); }

void TEscherDataRecord::SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const
{
    SaveHeader(stream, breaks, static_cast<int64_t>(Data.size()));
    if (breaks)
        breaks->Write(stream, Data);
    else
        stream.Write(Data);
}

void TEscherDataRecord::SplitRecords(TBreakList& breaks) const
{
    TEscherRecord::SplitRecords(breaks);
    breaks.AccountBytes(static_cast<int64_t>(Data.size()));
}

int32_t TEscherDataRecord::CompareRec(const TEscherRecord& other) const
{
    if (int32_t c = TEscherRecord::CompareRec(other))
        return c;
    TByteSpan a = Data, b = other.GetData();
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void TEscherDataRecord::SetBody(TBytes body)
{
    if (body.size() > static_cast<size_t>(INT32_MAX))
        throw ERangeError(u"Range check error");
    Data = std::move(body);
    Length = static_cast<int32_t>(Data.size());
    Loaded = Length;
}

uint32_t TEscherDataRecord::U32At(size_t offset) const
{
    if (offset > Data.size() || Data.size() - offset < 4)
        return 0;
    return static_cast<uint32_t>(Data[offset]) | (static_cast<uint32_t>(Data[offset + 1]) << 8) |
           (static_cast<uint32_t>(Data[offset + 2]) << 16) | (static_cast<uint32_t>(Data[offset + 3]) << 24);
}

uint16_t TEscherDataRecord::U16At(size_t offset) const
{
    if (offset > Data.size() || Data.size() - offset < 2)
        return 0;
    return static_cast<uint16_t>(Data[offset] | (Data[offset + 1] << 8));
}

// --- The id switch -----------------------------------------------------------------

std::unique_ptr<TEscherRecord> CreateEscherRecord(const TEscherRecordHeader& h, TEscherContainerRecord* parent,
                                                  const TEscherLoadContext& ctx)
{
    TEscherDwgCache* dc = ctx.DwgCache;
    TEscherDwgGroupCache* gc = ctx.GroupCache;
    if ((h.Pre & 0xF) == 0xF) {
        switch (h.Id) {
        case 0xF001:
            if (ctx.DrawingGroup)
                return std::make_unique<TEscherBStoreRecord>(h, parent, dc, gc);
            break;
        case 0xF003:
            return std::make_unique<TEscherSpgrContainerRecord>(h, parent, dc, gc);
        case 0xF004:
            return std::make_unique<TEscherSpContainerRecord>(h, parent, dc, gc);
        case 0xF005:
            if (!ctx.DrawingGroup)
                return std::make_unique<TEscherSolverContainerRecord>(h, parent, dc, gc);
            break;
        default:
            break;
        }
        return std::make_unique<TEscherContainerRecord>(h, parent, dc, gc);
    }
    switch (h.Id) {
    case 0xF006:
        if (ctx.DrawingGroup)
            return std::make_unique<TEscherDggRecord>(h, parent, dc, gc);
        break;
    case 0xF007:
        return std::make_unique<TEscherBSERecord>(h, parent, dc, gc);
    case 0xF008:
        if (!ctx.DrawingGroup)
            return std::make_unique<TEscherDgRecord>(h, parent, dc, gc);
        break;
    case 0xF009:
        return std::make_unique<TEscherSpgrRecord>(h, parent, dc, gc);
    case 0xF00A:
        return std::make_unique<TEscherSpRecord>(h, parent, dc, gc);
    case 0xF00B:
        return std::make_unique<TEscherOPTRecord>(h, parent, dc, gc);
    case 0xF00D:
        return std::make_unique<TEscherClientTextBoxRecord>(h, parent, dc, gc);
    case 0xF00F:
        return std::make_unique<TEscherChildAnchorRecord>(h, parent, dc, gc);
    case 0xF010:
        if (ctx.HeaderFooter)
            return std::make_unique<TEscherHeaderAnchorRecord>(h, parent, dc, gc);
        return std::make_unique<TEscherImageAnchorRecord>(h, parent, dc, gc, ctx.InChartSheet);
    case 0xF011:
        return std::make_unique<TEscherClientDataRecord>(h, parent, dc, gc);
    case 0xF012:
        return std::make_unique<TEscherConnectorRuleRecord>(h, parent, dc, gc);
    case 0xF013:
        return std::make_unique<TEscherAlignRuleRecord>(h, parent, dc, gc);
    case 0xF014:
        return std::make_unique<TEscherArcRuleRecord>(h, parent, dc, gc);
    case 0xF017:
        return std::make_unique<TEscherCallOutRuleRecord>(h, parent, dc, gc);
    case 0xF11E:
        return std::make_unique<TEscherSplitMenuRecord>(h, parent, dc, gc);
    case 0xF122:
        return std::make_unique<TEscherXlsxShapeRecord>(h, parent, dc, gc);
    default:
        break;
    }
    return std::make_unique<TEscherDataRecord>(h, parent, dc, gc);
}

// --- Reading -----------------------------------------------------------------------

namespace {

constexpr uint16_t kIdDggContainer = 0xF000;
constexpr uint16_t kIdBStoreContainer = 0xF001;
constexpr uint16_t kIdDgContainer = 0xF002;
constexpr uint16_t kIdSpgrContainer = 0xF003;
constexpr uint16_t kIdSpContainer = 0xF004;
constexpr uint16_t kIdSolverContainer = 0xF005;
constexpr uint16_t kIdDgg = 0xF006;
constexpr uint16_t kIdBse = 0xF007;
constexpr uint16_t kIdDgAtom = 0xF008;
constexpr uint16_t kIdSpgr = 0xF009;
constexpr uint16_t kIdSp = 0xF00A;
constexpr uint16_t kIdOpt = 0xF00B;
constexpr uint16_t kIdClientTextBox = 0xF00D;
constexpr uint16_t kIdChildAnchor = 0xF00F;
constexpr uint16_t kIdClientAnchor = 0xF010;
constexpr uint16_t kIdClientData = 0xF011;
constexpr uint16_t kIdFirstBlip = 0xF018;
constexpr uint16_t kIdLastBlip = 0xF117;
constexpr uint16_t kIdColorMru = 0xF11A;
constexpr uint16_t kIdSplitMenuColors = 0xF11E;
constexpr uint16_t kIdXlsxShape = 0xF122;

bool HasContainerVersion(uint16_t pre) { return (pre & 0xF) == 0xF; }

// OfficeArt gives its records types from 0xF000 on; past 0xF1FF no type
// is defined. A type outside is damaged, while one inside that the reader
// does not know may be a record of another version, kept as it is.
bool IsOfficeArtType(uint16_t id) { return id >= 0xF000 && id <= 0xF1FF; }

bool IsSolverRuleId(uint16_t id) { return id == 0xF012 || id == 0xF013 || id == 0xF014 || id == 0xF017; }

bool HoldsRecord(const TEscherContainerRecord& container, uint16_t id)
{
    return std::any_of(container.Children.begin(), container.Children.end(),
                       [id](const auto& r) { return r->Id == id; });
}

// The header does not fit its place: a type no record has, or a
// container's type with an atom's version.
bool IsMisplacedEscherHeader(const TEscherRecordHeader& h, const TEscherContainerRecord& parent)
{
    const bool container = HasContainerVersion(h.Pre);
    switch (parent.Id) {
    case kIdDgContainer:
    case kIdSpgrContainer:
        if (container)
            return !IsOfficeArtType(h.Id);
        return h.Id == kIdSpgrContainer || h.Id == kIdSpContainer;
    case kIdSpContainer:
        return !container && !IsOfficeArtType(h.Id);
    case kIdBStoreContainer:
        return !IsOfficeArtType(h.Id);
    case kIdDggContainer:
        if (container)
            return !IsOfficeArtType(h.Id);
        // The group's header comes first.
        return h.Id == kIdBStoreContainer || (parent.Children.Count() == 0 && !IsOfficeArtType(h.Id));
    default:
        return false;
    }
}

// The type a misplaced header stands for, by its place and its layout (the
// first child's header, when it is a container); 0 when they do not tell.
uint16_t RecoveredEscherId(const TEscherRecordHeader& h, const TEscherContainerRecord& parent,
                           const TEscherRecordHeader* firstChild)
{
    const int32_t version = h.Pre & 0xF;
    const int32_t instance = h.Pre >> 4;
    const auto firstIs = [firstChild](uint16_t id, bool container) {
        return firstChild && firstChild->Id == id && HasContainerVersion(firstChild->Pre) == container;
    };
    switch (parent.Id) {
    case kIdDgContainer:
    case kIdSpgrContainer:
        // A group opens with its own shape; a shape with its group or shape
        // atom; the solver holds rules only.
        if (firstIs(kIdSpContainer, true))
            return kIdSpgrContainer;
        if (firstIs(kIdSpgr, false) || firstIs(kIdSp, false))
            return kIdSpContainer;
        if (parent.Id == kIdDgContainer && firstChild && !HasContainerVersion(firstChild->Pre) &&
            IsSolverRuleId(firstChild->Id))
            return kIdSolverContainer;
        return 0;
    case kIdSpContainer:
        if (version == 1 && h.Length == 16 && parent.Children.Count() == 0)
            return kIdSpgr;
        if (version == 2 && h.Length == 8 && !HoldsRecord(parent, kIdSp))
            return kIdSp;
        if (version == 3 && !HoldsRecord(parent, kIdOpt) && h.Length >= 6 * instance)
            return kIdOpt;
        if (version == 0 && h.Length == 16 && !HoldsRecord(parent, kIdChildAnchor))
            return kIdChildAnchor;
        if (version == 0 && h.Length == 18 && !HoldsRecord(parent, kIdClientAnchor))
            return kIdClientAnchor;
        // The client data comes before the text box.
        if (version == 0 && h.Length == 0)
            return !HoldsRecord(parent, kIdClientData)       ? kIdClientData
                   : !HoldsRecord(parent, kIdClientTextBox) ? kIdClientTextBox
                                                             : 0;
        return 0;
    case kIdBStoreContainer:
        return version == 2 ? kIdBse : 0;
    case kIdDggContainer:
        if (HasContainerVersion(h.Pre) || h.Id == kIdBStoreContainer)
            return firstIs(kIdBse, false) ? kIdBStoreContainer : 0;
        // Its cluster list follows 16 bytes of counts, 8 bytes a cluster.
        return version == 0 && h.Length >= 16 && (h.Length - 16) % 8 == 0 ? kIdDgg : 0;
    default:
        return 0;
    }
}

// A blip store entry: 36 bytes, its name, then the picture's own record
// when it holds one (another entry, or the store's end, follows at once
// otherwise); -1 when its bytes are not there to tell.
int32_t FixedBseLength(const TEscherReadCursor& cursor)
{
    constexpr size_t kBseFixed = 36;
    uint8_t head[kBseFixed];
    if (!cursor.Peek(head, kBseFixed))
        return -1;
    const size_t name = kBseFixed + head[33];
    std::vector<uint8_t> bytes(name + 8);
    if (!cursor.Peek(bytes.data(), bytes.size()))
        return cursor.Available() >= name ? static_cast<int32_t>(name) : -1;
    const uint8_t* h = bytes.data() + name;
    const uint16_t id = static_cast<uint16_t>(h[2] | (h[3] << 8));
    if ((h[0] & 0xF) != 0 || id < kIdFirstBlip || id > kIdLastBlip)
        return static_cast<int32_t>(name);
    const int64_t size = static_cast<int64_t>(name) + 8 +
                         static_cast<int64_t>(h[4] | h[5] << 8 | h[6] << 16 | static_cast<uint32_t>(h[7]) << 24);
    return size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

// The body size of the atoms whose size never varies, or the options'
// size by their property table (at the cursor); -1 for the others.
int32_t FixedEscherAtomLength(const TEscherRecordHeader& h, const TEscherReadCursor& cursor,
                              const TEscherLoadContext& context)
{
    if (HasContainerVersion(h.Pre))
        return -1;
    switch (h.Id) {
    case kIdOpt: {
        const size_t count = static_cast<size_t>(h.Pre >> 4);
        std::vector<uint8_t> table(6 * count);
        if ((h.Pre & 0xF) != 3 || !cursor.Peek(table.data(), table.size()))
            return -1;
        int64_t size = static_cast<int64_t>(table.size());
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = table.data() + 6 * i;
            // A complex property's value is the size of its data after the table.
            if (p[1] & 0x80)
                size += static_cast<int64_t>(p[2] | p[3] << 8 | p[4] << 16 | static_cast<uint32_t>(p[5]) << 24);
        }
        return size > INT32_MAX ? -1 : static_cast<int32_t>(size);
    }
    case kIdSp:
    case kIdDgAtom:
        return 8;
    case kIdSpgr:
    case kIdChildAnchor:
        return 16;
    case kIdClientAnchor:
        // A header/footer picture's size may carry more; a sheet's anchor
        // of the wide form holds 32-bit rows and columns too.
        if (context.HeaderFooter)
            return -1;
        return (h.Pre >> 4) == 1 && !context.InChartSheet ? 34 : 18;
    case kIdClientData:
        return 0;
    case kIdDgg: {
        // 16 bytes of counts, then a cluster each but the first counted.
        uint8_t counts[8];
        if (!cursor.Peek(counts, 8))
            return -1;
        const uint32_t clusters = counts[4] | counts[5] << 8 | counts[6] << 16 | static_cast<uint32_t>(counts[7]) << 24;
        const int64_t size = 16 + 8 * (static_cast<int64_t>(std::max<uint32_t>(clusters, 1)) - 1);
        return size > INT32_MAX ? -1 : static_cast<int32_t>(size);
    }
    case kIdBse:
        return FixedBseLength(cursor);
    case kIdColorMru:
    case kIdSplitMenuColors:
        return 4 * (h.Pre >> 4);
    default:
        return -1;
    }
}

bool IsContainerId(uint16_t id) { return id >= kIdDggContainer && id <= kIdSolverContainer; }

// A record's header plausibly stands at offset bytes on from the cursor, in
// a container with room bytes left: a record's type, its version agreeing,
// its length inside the container; or the container, or the chain, ends
// there.
bool RecordFollowsAt(const TEscherReadCursor& cursor, int32_t offset, int64_t room)
{
    if (offset == room || cursor.Available() == static_cast<size_t>(offset))
        return true;
    if (static_cast<size_t>(offset) + 8 > cursor.Available())
        return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(offset) + 8);
    if (!cursor.Peek(bytes.data(), bytes.size()))
        return false;
    const uint8_t* h = bytes.data() + offset;
    const uint16_t id = static_cast<uint16_t>(h[2] | (h[3] << 8));
    const int64_t length = static_cast<int64_t>(h[4] | h[5] << 8 | h[6] << 16 | static_cast<uint32_t>(h[7]) << 24);
    return IsOfficeArtType(id) && ((h[0] & 0xF) == 0xF) == IsContainerId(id) && length <= room - offset - 8;
}

// The length a shape or blip store may take when its own is too short for
// its records: up to its parent's end; -1 for other containers.
int64_t LongestEscherLength(const TEscherContainerRecord& container)
{
    const TEscherContainerRecord* parent = container.Parent;
    if ((container.Id != kIdSpContainer && container.Id != kIdBStoreContainer) || !parent || parent->IsLoaded())
        return -1;
    return std::min<int64_t>(static_cast<int64_t>(parent->Length) - parent->Loaded - 8, INT32_MAX);
}

// The shape (or group) whose header is at the cursor is anchored to the
// cells (a client anchor, before any child anchor): it stands beside the
// groups of the drawing, never in one.
bool NextShapeAnchoredToCells(const TEscherReadCursor& cursor)
{
    // The anchor follows the shape atom and the options: far fewer bytes.
    constexpr size_t kLooked = 4096;
    const size_t size = std::min(cursor.Available(), kLooked);
    std::vector<uint8_t> bytes(size);
    if (size < 16 || !cursor.Peek(bytes.data(), size))
        return false;
    const auto id = [&bytes](size_t at) { return static_cast<uint16_t>(bytes[at + 2] | bytes[at + 3] << 8); };
    // A group's own shape comes first in it.
    size_t pos = id(0) == kIdSpgrContainer ? 16 : 8;
    while (pos + 8 <= size) {
        if ((bytes[pos] & 0xF) == 0xF)
            return false;
        if (id(pos) == kIdClientAnchor)
            return true;
        if (id(pos) == kIdChildAnchor)
            return false;
        pos += 8 + (bytes[pos + 4] | bytes[pos + 5] << 8 | bytes[pos + 6] << 16 |
                    static_cast<size_t>(bytes[pos + 7] & 0x7F) << 24);
    }
    return false;
}

// The next header opens a record that the container's kind never holds and
// its parent's does: a shape or group inside a shape, a solver inside a
// group, the drawing group's options or colours inside its blip store.
bool EndsOversizedEscherContainer(const TEscherContainerRecord& container, const TEscherReadCursor& cursor)
{
    if (!container.Parent || container.Parent->IsLoaded())
        return false;
    uint8_t bytes[8];
    if (!cursor.Peek(bytes, 8))
        return false;
    const bool opens = (bytes[0] & 0xF) == 0xF;
    const uint16_t id = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
    switch (container.Id) {
    case kIdSpContainer:
        return opens && (id == kIdSpContainer || id == kIdSpgrContainer || id == kIdSolverContainer);
    case kIdSpgrContainer:
        if (container.Parent->Id == kIdDgContainer)
            return opens && id == kIdSolverContainer;
        // A group inside another: a shape anchored to the cells is none of
        // its members (its own shape, first, is anchored as the group is).
        return opens && (id == kIdSpContainer || id == kIdSpgrContainer) && container.Children.Count() > 0 &&
               NextShapeAnchoredToCells(cursor);
    case kIdBStoreContainer:
        return !opens && (id == kIdOpt || id == kIdColorMru || id == kIdSplitMenuColors || id == kIdXlsxShape);
    default:
        return false;
    }
}

// The group's last shape is complete, and the next header is a client
// data or text box atom, which a group never holds: the shape's length
// ended before them (the atom belongs to it when it holds none of its kind).
// The shape opens again, its parent's count without it, to take the atom.
bool ReopensShapeForClientAtom(TEscherContainerRecord& container, TEscherRecord* last,
                               const TEscherReadCursor& cursor)
{
    if (container.Id != kIdSpgrContainer || !last || last->Id != kIdSpContainer || !last->IsContainer())
        return false;
    uint8_t bytes[8];
    if (!cursor.Peek(bytes, 8))
        return false;
    const uint16_t id = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
    const int64_t length = static_cast<int64_t>(bytes[4] | bytes[5] << 8 | bytes[6] << 16 |
                                                static_cast<uint32_t>(bytes[7]) << 24);
    const int64_t room = static_cast<int64_t>(container.Length) - container.Loaded;
    auto& shape = static_cast<TEscherContainerRecord&>(*last);
    if ((bytes[0] & 0xF) != 0 || (id != kIdClientData && id != kIdClientTextBox) || HoldsRecord(shape, id) ||
        length < 0 || 8 + length > room || static_cast<int64_t>(shape.Length) + 8 + length > INT32_MAX)
        return false;
    container.Loaded -= 8 + shape.Length;
    shape.Length += static_cast<int32_t>(8 + length);
    return true;
}

// The version the atoms of a drawing and its group are written with; -1
// for containers and other types.
int32_t EscherAtomVersion(uint16_t id)
{
    switch (id) {
    case kIdDgg:
    case kIdDgAtom:
    case kIdClientTextBox:
    case kIdChildAnchor:
    case kIdClientAnchor:
    case kIdClientData:
    case kIdColorMru:
    case kIdSplitMenuColors:
        return 0;
    case kIdSpgr:
        return 1;
    case kIdBse:
    case kIdSp:
        return 2;
    case kIdOpt:
    case kIdXlsxShape:
        return 3;
    default:
        return -1;
    }
}

// A header that does not fit its place takes the type its place and layout
// give, counted in the context's repairs.
void RepairEscherHeader(TEscherRecordHeader& header, const TEscherContainerRecord& parent,
                        const TEscherReadCursor& cursor, const TEscherLoadContext& context)
{
    // An atom's type with a container's version: the version is damaged
    // (read as a container, its body would make no records).
    if (HasContainerVersion(header.Pre) && IsContainerId(parent.Id)) {
        if (const int32_t version = EscherAtomVersion(header.Id); version >= 0) {
            header.Pre = static_cast<uint16_t>((header.Pre & 0xFFF0) | version);
            if (context.Repairs)
                ++context.Repairs->Recovered;
            return;
        }
    }
    if (!IsMisplacedEscherHeader(header, parent))
        return;
    uint8_t bytes[8];
    TEscherRecordHeader first;
    const bool hasFirst = header.Length >= 8 && cursor.Peek(bytes, 8);
    if (hasFirst) {
        first.Pre = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        first.Id = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
    }
    const uint16_t id = RecoveredEscherId(header, parent, hasFirst ? &first : nullptr);
    if (context.Repairs)
        ++(id ? context.Repairs->Recovered : context.Repairs->Unknown);
    if (!id)
        return;
    header.Id = id;
    if (IsContainerId(id))
        header.Pre = static_cast<uint16_t>(header.Pre | 0xF);
}

} // namespace

void RepairEscherRootHeader(TEscherRecordHeader& header, const TEscherLoadContext& context)
{
    const uint16_t expected = context.DrawingGroup ? kIdDggContainer : kIdDgContainer;
    if (!HasContainerVersion(header.Pre) || IsOfficeArtType(header.Id))
        return;
    header.Id = expected;
    if (context.Repairs)
        ++context.Repairs->Recovered;
}

void LoadEscherBody(TEscherRecord& atom, TEscherReadCursor& cursor)
{
    if (atom.Length == 0)
        return;
    const size_t available = cursor.Available();
    if (available < 1)
        RaiseEscherLoad();
    const size_t count = std::min<size_t>(available, static_cast<size_t>(atom.Length - atom.Loaded));
    if (static_cast<int64_t>(atom.Loaded) + static_cast<int64_t>(count) > atom.Length)
        RaiseEscherLoad();
    // The body grows by what the carrier holds: never more than was received.
    if (auto* data = dynamic_cast<TEscherDataRecord*>(&atom)) {
        const size_t old = data->Data.size();
        data->Data.resize(old + count);
        cursor.Read(data->Data.data() + old, count);
    } else {
        TBytes piece(count);
        cursor.Read(piece.data(), count);
        atom.LoadBytes(piece);
    }
    atom.Loaded += static_cast<int32_t>(count);
}

void LoadEscherChildren(TEscherContainerRecord& container, TEscherReadCursor& cursor,
                        const TEscherLoadContext& context, int depth)
{
    if (depth >= kMaxEscherDepth)
        RaiseEscherLoad();
    while (!container.IsLoaded()) {
        // The rest lies in a later carrier record.
        if (cursor.AtChainEnd())
            return;
        TEscherRecord* last = container.Children.Count() > 0 ? container.LastChild() : nullptr;
        if (last && last->IsLoaded() && ReopensShapeForClientAtom(container, last, cursor) && context.Repairs) {
            ++context.Repairs->Grown;
            context.Repairs->LastCut = last;
        }
        if (!last || last->IsLoaded()) {
            // A record this container never holds where its parent does: the
            // container's length ran on past its end (into the next shape), so
            // it ends here and the record goes to the parent.
            if (EndsOversizedEscherContainer(container, cursor)) {
                const int32_t lost = container.Length - container.Loaded;
                container.Length = container.Loaded;
                if (context.Repairs && context.Repairs->CutShape == &container) {
                    // The shape's rest went with a carrier cut short: the
                    // containers above counted those bytes too.
                    for (TEscherContainerRecord* p = container.Parent; p; p = p->Parent)
                        p->Length -= lost;
                    context.Repairs->CutShape = nullptr;
                    return;
                }
                if (context.Repairs && context.Repairs->LastCut != &container) {
                    ++context.Repairs->Cut;
                    context.Repairs->LastCut = &container;
                }
                return;
            }
            // The carrier was cut inside the header: its bytes are lost, and
            // the drawing goes on after the records that follow the carrier.
            if (cursor.RunsOutWithin(8)) {
                cursor.SkipChain();
                return;
            }
            bool cut = false;
            uint8_t bytes[8];
            cursor.Read(bytes, 8);
            // A negative length (its top bit damaged) runs past any
            // container: it is cut as a length too large, or refused.
            const bool negative = (bytes[7] & 0x80) != 0;
            if (negative)
                bytes[4] = bytes[5] = bytes[6] = 0xFF, bytes[7] = 0x7F;
            TEscherRecordHeader header = ReadEscherHeader(TByteSpan(bytes, 8));
            RepairEscherHeader(header, container, cursor, context);
            int64_t room = static_cast<int64_t>(container.Length) - container.Loaded - 8;
            const bool agrees = HasContainerVersion(header.Pre) == IsContainerId(header.Id);
            // An atom whose length agrees with its layout, running past a
            // shape or a blip store: the container is the one too short. It
            // takes the room its parent has, and ends where the next shape
            // (or the group's options) begins.
            const int64_t longest = LongestEscherLength(container);
            if (header.Length > room && agrees && longest > container.Length &&
                FixedEscherAtomLength(header, cursor, context) == header.Length &&
                header.Length <= longest - container.Loaded - 8) {
                container.Length = static_cast<int32_t>(longest);
                room = longest - container.Loaded - 8;
                if (context.Repairs) {
                    ++context.Repairs->Grown;
                    context.Repairs->LastCut = &container;
                }
            }
            // Only records whose version and type agree, inside a container
            // of a known kind: an atom whose version was damaged into a
            // container's is no record to cut.
            if (IsContainerId(container.Id) && agrees && header.Length > room && room >= 0) {
                // The length is damaged: an atom of fixed size takes its
                // size, any other record ends with its container (the later
                // siblings in it read as its body).
                const int32_t fixed = FixedEscherAtomLength(header, cursor, context);
                header.Length = fixed >= 0 && fixed <= room ? fixed : static_cast<int32_t>(room);
                cut = true;
            } else if (negative) {
                RaiseEscherLoad();
            } else if (IsContainerId(container.Id) && !HasContainerVersion(header.Pre) &&
                       !IsContainerId(header.Id) && room >= 0) {
                // Too short or too long for an atom of fixed size: its size
                // holds when a record follows there (and, for one too long,
                // none where its length ends: it would read the next records
                // as its body).
                const int32_t fixed = FixedEscherAtomLength(header, cursor, context);
                if (fixed >= 0 && fixed != header.Length && fixed <= room && RecordFollowsAt(cursor, fixed, room) &&
                    (fixed > header.Length || !RecordFollowsAt(cursor, header.Length, room))) {
                    header.Length = fixed;
                    if (context.Repairs)
                        ++context.Repairs->Resized;
                }
            }
            container.Children.Add(CreateEscherRecord(header, &container, context));
            last = container.LastChild();
            if (cut && context.Repairs) {
                ++context.Repairs->Cut;
                context.Repairs->LastCut = last;
            }
        }
        if (last->IsContainer())
            LoadEscherChildren(static_cast<TEscherContainerRecord&>(*last), cursor, context, depth + 1);
        else if (!cursor.AtChainEnd() || last->Length == 0)
            LoadEscherBody(*last, cursor);
        if (!last->IsLoaded())
            continue;
        const int64_t total = static_cast<int64_t>(container.Loaded) + 8 + last->Length;
        if (total > container.Length)
            RaiseEscherLoad();
        container.Loaded = static_cast<int32_t>(total);
        auto* options = dynamic_cast<TEscherOPTRecord*>(last);
        try {
            last->AfterLoad();
        } catch (const EZuraVezXlsAdapterException&) {
            // A damaged option table costs its shape the options alone.
            if (!options)
                throw;
            options->KeepUnread();
            if (context.Repairs)
                ++context.Repairs->OptionsUnread;
        }
        // A text box's TXO follows the carrier that ends with it: pieces
        // after it are the CONTINUE records of a lost TXO, no drawing data.
        if (last->WaitingClientData() == TClientType::Text && !cursor.AtChainEnd() && cursor.AtPieceEnd()) {
            cursor.SkipChain();
            return;
        }
    }
}

std::vector<TEscherContainerRecord*> OpenEscherPath(TEscherContainerRecord& root)
{
    std::vector<TEscherContainerRecord*> open;
    for (TEscherContainerRecord* c = &root; c && !c->IsLoaded();) {
        open.push_back(c);
        TEscherRecord* last = c->Children.Count() > 0 ? c->LastChild() : nullptr;
        if (!last || last->IsLoaded())
            break;
        if (!last->IsContainer()) {
            c->Children.Delete(c->Children.Count() - 1);
            break;
        }
        c = static_cast<TEscherContainerRecord*>(last);
    }
    return open;
}

bool CloseEscherTreeEarly(TEscherContainerRecord& root)
{
    const std::vector<TEscherContainerRecord*> open = OpenEscherPath(root);
    // An atom read as a container means the reading lost its place: what
    // it holds is no drawing to keep.
    for (const TEscherContainerRecord* c : open)
        if (!IsContainerId(c->Id))
            return false;
    if (open.empty())
        return false;
    for (size_t i = open.size(); i-- > 0;) {
        TEscherContainerRecord& c = *open[i];
        c.Length = c.Loaded;
        if (i > 0) {
            TEscherContainerRecord& parent = *open[i - 1];
            parent.Loaded = static_cast<int32_t>(static_cast<int64_t>(parent.Loaded) + 8 + c.Length);
            c.AfterLoad();
        }
    }
    return true;
}

} // namespace zv

namespace zv {

void ForEachEscherRecord(const TEscherRecord& root, const std::function<void(const TEscherRecord&, int)>& visit,
                         int depth)
{
    visit(root, depth);
    if (root.IsContainer())
        for (const auto& c : static_cast<const TEscherContainerRecord&>(root).Children)
            ForEachEscherRecord(*c, visit, depth + 1);
}

} // namespace zv
