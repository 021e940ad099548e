#include "drawing/sheetdrawing/DrawingGroup.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <climits>

#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/EscherWriting.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/officeart/SolverRecords.h"
#include "drawing/sheetdrawing/ControlLinks.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "drawing/sheetdrawing/DrawingRecordIds.h"

namespace zv {

namespace {

using namespace drawingrecords;
constexpr size_t kHeaderFooterPrefix = 14;
constexpr uint16_t kIdDrawingGroupContainer = 0xF000;
constexpr uint16_t kIdDrawingContainer = 0xF002;
constexpr uint16_t kIdShapeContainer = 0xF004;
// A shape added in memory, and the patriarch it goes to, stay well below
// the 32-bit lengths of their headers.
constexpr int64_t kMaxAppended = int64_t{1} << 30;

[[noreturn]] void RaiseFileInvalid() { RaiseXlsAdapterError(XlsErr::InvalidFile); }

// The 14 bytes before the OfficeArt data of an HFPicture record.
TBytes HeaderFooterPrefix(bool group)
{
    TBytes b(kHeaderFooterPrefix, 0);
    b[0] = 0x66;
    b[1] = 0x08;
    b[12] = group ? 2 : 1;
    return b;
}

void ReportDrawingRepair(const char16_t* message)
{
    if (IsZuraVezTraceActive())
        TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidDrawing>(message, std::u16string()));
}

std::unique_ptr<TEscherContainerRecord> ReadRoot(TEscherReadCursor& cursor, const TEscherLoadContext& ctx)
{
    uint8_t bytes[8];
    cursor.Read(bytes, 8);
    // A negative length runs past the carriers: the drawing ends early.
    if (bytes[7] & 0x80)
        bytes[4] = bytes[5] = bytes[6] = 0xFF, bytes[7] = 0x7F;
    TEscherRecordHeader header = ReadEscherHeader(TByteSpan(bytes, 8));
    RepairEscherRootHeader(header, ctx);
    if ((header.Pre & 0xF) != 0xF) {
        // Some writers give the drawing's (or group's) container the version
        // of an atom; its id says what it is, or (its id damaged too) its
        // first record, the drawing's or the group's header.
        bool byFirst = false;
        if (header.Id != kIdDrawingGroupContainer && header.Id != kIdDrawingContainer) {
            uint8_t first[8];
            const uint16_t expected = ctx.DrawingGroup ? 0xF006 : 0xF008;
            if (!cursor.Peek(first, 8) || (first[0] & 0xF) == 0xF ||
                static_cast<uint16_t>(first[2] | first[3] << 8) != expected)
                RaiseFileInvalid();
            header.Id = ctx.DrawingGroup ? kIdDrawingGroupContainer : kIdDrawingContainer;
            byFirst = true;
        }
        header.Pre |= 0xF;
        if (IsZuraVezTraceActive())
            TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidDrawing>(
                byFirst ? u"A drawing container is stored with the version of an atom and a damaged type; it is "
                          u"read as the container its first record makes it."
                        : u"A drawing container is stored with the version of an atom; it is read as the container "
                          u"it is.",
                std::u16string()));
    }
    std::unique_ptr<TEscherRecord> root = CreateEscherRecord(header, nullptr, ctx);
    return std::unique_ptr<TEscherContainerRecord>(static_cast<TEscherContainerRecord*>(root.release()));
}

// Once a drawing: the records read as others than their headers say, and
// those of unknown type kept where only known ones stand.
void ReportEscherRepairs(const TEscherLoadRepairs& repairs)
{
    const auto count = [](int32_t n) {
        return n == 1 ? std::u16string(u"One drawing record") : IntToStr(n) + u" drawing records";
    };
    if (repairs.Recovered > 0)
        ReportDrawingRepair((count(repairs.Recovered) + u" of a damaged type " +
                             (repairs.Recovered == 1 ? u"was" : u"were") +
                             u" read as what its place and layout make it.")
                                .c_str());
    if (repairs.Cut > 0)
        ReportDrawingRepair((count(repairs.Cut) + u" of a damaged length " + (repairs.Cut == 1 ? u"was" : u"were") +
                             u" cut where " + (repairs.Cut == 1 ? u"its" : u"their") +
                             u" container or the drawing ends; the shapes read before are kept.")
                                .c_str());
    if (repairs.Resized > 0)
        ReportDrawingRepair((count(repairs.Resized) + u" of a damaged length " +
                             (repairs.Resized == 1 ? u"was" : u"were") + u" read at " +
                             (repairs.Resized == 1 ? u"its" : u"their") + u" fixed size.")
                                .c_str());
    if (repairs.Grown > 0)
        ReportDrawingRepair((count(repairs.Grown) + u" of a damaged length " + (repairs.Grown == 1 ? u"was" : u"were") +
                             u" too short for " + (repairs.Grown == 1 ? u"its" : u"their") +
                             u" records; read on to where the next record of " +
                             (repairs.Grown == 1 ? u"its" : u"their") + u" parent begins.")
                                .c_str());
    if (repairs.OptionsUnread > 0)
        ReportDrawingRepair((IntToStr(repairs.OptionsUnread) +
                             u" shape option table(s) do not read (entries or their data past the record); the "
                             u"shape(s) keep no options.")
                                .c_str());
    if (repairs.CarrierCuts > 0)
        ReportDrawingRepair((count(repairs.CarrierCuts) + (repairs.CarrierCuts == 1 ? u" ends" : u" end") +
                             u" before the OfficeArt records " + (repairs.CarrierCuts == 1 ? u"it" : u"they") +
                             u" began (cut short); the shape read there ends early, and " +
                             IntToStr(repairs.ClientsPassed) +
                             u" OBJ or TXO record(s) after it that no shape waits for were passed over.")
                                .c_str());
    if (repairs.Unknown > 0)
        ReportDrawingRepair((count(repairs.Unknown) + u" of an unknown type " +
                             (repairs.Unknown == 1 ? u"stands" : u"stand") +
                             u" where the drawing holds only known records; kept as read, the shapes or pictures "
                             u"it held are lost.")
                                .c_str());
}

// The entries whose picture record states another length than the entry
// holds after it, while the entry's own size field agrees with what it
// holds: the picture's length is the damaged one, and is set right.
int32_t MendBlipLengths(const TEscherBStoreRecord& store)
{
    const auto word32 = [](const TBytes& b, size_t at) {
        return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24);
    };
    int32_t mended = 0;
    for (const auto& record : store.Children) {
        auto* entry = dynamic_cast<TEscherBSERecord*>(record.get());
        if (!entry || entry->Data.size() < 36)
            continue;
        TBytes& body = entry->Data;
        const size_t blip = 36 + static_cast<size_t>(body[33]);
        if (blip + 8 > body.size())
            continue;
        const uint16_t id = static_cast<uint16_t>(body[blip + 2] | body[blip + 3] << 8);
        const size_t held = body.size() - blip - 8;
        if ((body[blip] & 0xF) != 0 || id < 0xF018 || id > 0xF117 || word32(body, blip + 4) == held ||
            word32(body, 20) != held + 8)
            continue;
        for (size_t i = 0; i < 4; ++i)
            body[blip + 4 + i] = static_cast<uint8_t>(held >> (8 * i));
        ++mended;
    }
    return mended;
}

// Records as BIFF: header, body, then the CONTINUE chain.
void WriteBiffRecord(TEscherOutStream& stream, const TxBaseRecord& record)
{
    for (const TxBaseRecord* p = &record; p; p = p->GetContinue()) {
        stream.WriteRecordHeader(p->GetId(), p->GetDataSize());
        stream.Write(p->Data);
    }
}

// An OBJ body that ends before its subrecords do: shorter than its common
// subrecord, or a subrecord whose length runs past the body before the end
// subrecord (the list data runs to the body's end whatever its length).
bool ObjCutShort(TByteSpan body)
{
    constexpr size_t commonSize = 22;
    const auto word = [&body](size_t at) { return static_cast<uint16_t>(body[at] | (body[at + 1] << 8)); };
    if (body.size() < commonSize || word(0) != TObjRecord::FtCommon)
        return true;
    for (size_t pos = 0; pos + 4 <= body.size();) {
        const uint16_t ft = word(pos);
        if (ft == TObjRecord::FtEnd || ft == TObjRecord::FtListData)
            return false;
        pos += 4 + word(pos + 2);
        if (pos > body.size())
            return true;
    }
    return false;
}

// A carrier ended before the records it began (it was cut short), or its
// client record is lost, and OBJ or TXO records follow that no shape waits
// for. The atom cut short is dropped, the shape open there is marked to end
// where the next shape begins, and the records are passed over up to the
// next carrier (or the drawing data a TXO's chain carries on with): true
// when the drawing goes on there.
bool ResumeAfterCutCarrier(TEscherContainerRecord& root, TEscherReadCursor& cursor, IEscherRecordSource& source,
                           const TEscherLoadContext& ctx, int32_t carrierId)
{
    const auto isCarrier = [carrierId](int32_t id) {
        return id == carrierId || (carrierId == kIdDrawing && id == kIdContinue);
    };
    TEscherContainerRecord* shape = nullptr;
    for (TEscherContainerRecord* c : OpenEscherPath(root))
        if (c->Id == kIdShapeContainer)
            shape = c;
    if (ctx.Repairs) {
        ++ctx.Repairs->CarrierCuts;
        if (shape)
            ctx.Repairs->CutShape = shape;
    }
    while (true) {
        for (int32_t id = source.NextRecordId(); id == kIdObj || id == kIdTxo; id = source.NextRecordId()) {
            const TxBaseRecord* record = source.TakeRecord();
            if (!record)
                RaiseFileInvalid();
            if (ctx.Repairs)
                ++ctx.Repairs->ClientsPassed;
            const TxBaseRecord* trailing = record;
            for (size_t i = 0, own = TRawClientData::OwnPieces(*record); i < own && trailing; ++i)
                trailing = trailing->GetContinue();
            // An embedded chart's substream goes with its OBJ.
            for (int32_t depth = 0; id == kIdObj && (source.NextRecordId() == kIdBof || depth > 0);) {
                const TxBaseRecord* r = source.TakeRecord();
                if (!r)
                    RaiseFileInvalid();
                depth += r->GetId() == kIdBof ? 1 : r->GetId() == kIdEof ? -1 : 0;
            }
            if (trailing) {
                cursor.StartRecord(*trailing);
                return true;
            }
        }
        if (!isCarrier(source.NextRecordId()))
            return false;
        const TxBaseRecord* record = source.TakeRecord();
        if (!record)
            RaiseFileInvalid();
        cursor.StartRecord(*record);
        // With the whole shape gone, a carrier that opens with an atom (its
        // text box) holds the rest of it: passed over with its TXO.
        uint8_t first[8];
        if (shape || !cursor.Peek(first, 8) || (first[0] & 0xF) == 0xF)
            return true;
        cursor.SkipChain();
    }
}

// Reads the records of a container from the carriers (with the OBJ and TXO
// records between them, and an embedded chart's substream after an OBJ)
// until the container is complete.
void ReadDrawingInto(TEscherContainerRecord& root, TEscherReadCursor& cursor, IEscherRecordSource& source,
                     const TEscherLoadContext& ctx, int32_t carrierId)
{
    while (true) {
        LoadEscherChildren(root, cursor, ctx);
        // The OBJ or TXO that a complete client record waits for, with the
        // substream of an embedded chart after an OBJ.
        while (root.WaitingClientData() != TClientType::None) {
            const int32_t id = source.NextRecordId();
            if (id != kIdObj && id != kIdTxo) {
                ReportDrawingRepair(root.WaitingClientData() == TClientType::Object
                                        ? u"A shape whose OBJ record is missing was kept without it."
                                        : u"A text box whose TXO record is missing was kept without it.");
                break;
            }
            const TxBaseRecord* record = source.TakeRecord();
            if (!record)
                RaiseFileInvalid();
            const size_t own = TRawClientData::OwnPieces(*record);
            if (id == kIdObj && ObjCutShort(record->Data))
                ReportDrawingRepair(u"An OBJ record is cut short; its object keeps what the record holds.");
            auto data = std::make_unique<TRawClientData>(*record, own);
            if (data->TxoUnread())
                ReportDrawingRepair(u"A TXO record does not read (cut short, or its text shorter than its length); "
                                    u"its text box keeps no text.");
            // An OBJ for a text box, or a TXO for a shape's client data; an
            // OBJ after a carrier that held the shape's text box too goes to
            // the client data before it.
            TEscherRecord* waiting = root.WaitingClientRecord(data->ClientKind());
            // What the chain holds beyond the client data is drawing data.
            const TxBaseRecord* trailing = record;
            for (size_t i = 0; i < own && trailing; ++i)
                trailing = trailing->GetContinue();
            int32_t depth = 0;
            while (id == kIdObj && (source.NextRecordId() == kIdBof || depth > 0)) {
                const TxBaseRecord* r = source.TakeRecord();
                if (!r)
                    RaiseFileInvalid();
                depth += r->GetId() == kIdBof ? 1 : r->GetId() == kIdEof ? -1 : 0;
                data->AddTrailing(*r);
            }
            // An OBJ where a text box waits for its TXO (or the other way
            // round) belongs to no shape: it is dropped, and the box still
            // waits for what comes next.
            if (waiting)
                waiting->AssignClientData(std::move(data));
            else
                ReportDrawingRepair(id == kIdObj ? u"An OBJ record that no shape waits for was dropped."
                                                 : u"A TXO record that no text box waits for was dropped.");
            if (trailing) {
                cursor.StartRecord(*trailing);
                LoadEscherChildren(root, cursor, ctx);
            }
        }
        if (root.IsLoaded())
            break;
        // The drawing goes on in the next carrier; after an embedded chart
        // it may come as a CONTINUE record of its own.
        int32_t next = source.NextRecordId();
        if ((next == kIdObj || next == kIdTxo) && carrierId == kIdDrawing) {
            if (ResumeAfterCutCarrier(root, cursor, source, ctx, carrierId))
                continue;
            next = source.NextRecordId();
        }
        if (next != carrierId && !(carrierId == kIdDrawing && next == kIdContinue)) {
            // The lengths promise more than the carriers hold: the drawing
            // keeps what was read (said once with a carrier cut short).
            if (!CloseEscherTreeEarly(root))
                RaiseFileInvalid();
            if (ctx.Repairs && ctx.Repairs->CarrierCuts == 0)
                ++ctx.Repairs->Cut;
            break;
        }
        const TxBaseRecord* record = source.TakeRecord();
        if (!record)
            RaiseFileInvalid();
        cursor.StartRecord(*record);
    }
}


// How the sheet's first carrier begins when it holds no drawing container:
// cut short (or to nothing), or the carrier with the drawing's header was
// lost and it opens inside the drawing, with a shape (or group) or an
// atom of a shape.
enum class TLostEscherRoot { None, Cut, AtShape, AtShapeAtom };

TLostEscherRoot LostEscherRoot(const TEscherReadCursor& cursor)
{
    if (cursor.RunsOutWithin(8))
        return TLostEscherRoot::Cut;
    uint8_t h[8];
    if (!cursor.Peek(h, 8))
        return TLostEscherRoot::None;
    const uint16_t id = static_cast<uint16_t>(h[2] | h[3] << 8);
    const bool opens = (h[0] & 0xF) == 0xF;
    if (opens && (id == 0xF003 || id == kIdShapeContainer))
        return TLostEscherRoot::AtShape;
    // Group, shape, options, anchors, client data and text box, tertiary options.
    const bool shapeAtom = (id >= 0xF009 && id <= 0xF011 && id != 0xF00C) || id == 0xF122;
    if (!opens && shapeAtom)
        return TLostEscherRoot::AtShapeAtom;
    return TLostEscherRoot::None;
}

// A drawing whose container, header and patriarch were lost with the first
// carrier: they are made in memory, left open for the shapes that follow
// (their lengths are set right when the carriers end).
std::unique_ptr<TEscherContainerRecord> StandInEscherRoot(const TEscherLoadContext& ctx)
{
    std::unique_ptr<TEscherRecord> made = CreateEscherRecord(MakeEscherHeader(0xF, kIdDrawingContainer, 0), nullptr, ctx);
    std::unique_ptr<TEscherContainerRecord> root(static_cast<TEscherContainerRecord*>(made.release()));
    // The drawing id and the shape count are known once the shapes are read.
    root->Children.Add(TEscherDgRecord::CreateNew(0, 0, 0, root.get(), ctx.DwgCache, ctx.GroupCache));
    TEscherContainerRecord& shapes = AppendEscherContainer(*root, ctx, 0xF003);
    TEscherContainerRecord& patriarch = AppendEscherContainer(shapes, ctx, kIdShapeContainer);
    AppendEscherRecord(patriarch, ctx, 1, 0xF009, TBytes(16, 0));
    AppendEscherRecord(patriarch, ctx, 2, 0xF00A, ShapeAtomBody(0, 0x0005));  // group, patriarch
    FinishEscherContainer(patriarch);
    constexpr int32_t open = int32_t{1} << 30;
    const int32_t header = static_cast<int32_t>(root->Children[0]->TotalSizeNoSplit());
    root->Loaded = header;
    root->Length = open;
    shapes.Loaded = 8 + patriarch.Length;
    shapes.Length = open - header - 8;
    return root;
}

// The drawing id is the one of the group's cluster holding the first shape
// read (a new one when none does); the patriarch takes the cluster's first
// id, as Excel gives it.
void FinishStandInEscherRoot(TEscherContainerRecord& root, TEscherDwgCache& cache, TEscherDwgGroupCache* group)
{
    TEscherDgRecord* dg = cache.Dg;
    auto* patriarchShape = cache.Patriarch && cache.Patriarch->Children.Count() > 0
                               ? dynamic_cast<TEscherSpContainerRecord*>(cache.Patriarch->Children[0])
                               : nullptr;
    TEscherSpRecord* patriarchAtom = patriarchShape ? patriarchShape->Shape : nullptr;
    if (!dg || dg->Parent != &root || !patriarchAtom || patriarchAtom->Data.size() < 8 || dg->Data.size() < 8)
        return;
    const auto put = [](TBytes& b, size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    uint32_t first = UINT32_MAX, last = 0;
    for (int32_t i = 0; i < cache.ShapeCache.Count(); ++i) {
        const TEscherSpRecord* sp = cache.ShapeCache.GetItem(i);
        if (sp == patriarchAtom)
            continue;
        first = std::min(first, sp->GetShapeId());
        last = std::max(last, sp->GetShapeId());
    }
    TEscherDggRecord* dgg = group ? group->Dgg : nullptr;
    uint32_t drawingId = 0, patriarchId = 0;
    const int64_t slot = first == UINT32_MAX ? -1 : static_cast<int64_t>(first / 1024) - 1;
    if (dgg && slot >= 0 && slot < dgg->ClusterCount() && dgg->ClusterDrawing(static_cast<int32_t>(slot)) != 0) {
        drawingId = dgg->ClusterDrawing(static_cast<int32_t>(slot));
        patriarchId = static_cast<uint32_t>(slot + 1) * 1024;
    } else if (dgg) {
        dgg->NewDrawing(drawingId, patriarchId);
    } else {
        // Without the group the cluster's number is the best guess.
        drawingId = slot >= 0 ? static_cast<uint32_t>(slot + 1) : 1;
        patriarchId = drawingId * 1024;
    }
    int32_t taken = 0;
    if (cache.ShapeCache.Find(patriarchId, taken))
        patriarchId = last + 1;
    put(patriarchAtom->Data, 0, patriarchId);
    cache.ShapeCache.Changed();
    dg->Pre = static_cast<uint16_t>((dg->Pre & 0xF) | ((drawingId & 0xFFF) << 4));
    put(dg->Data, 0, static_cast<uint32_t>(cache.ShapeCache.Count()));
    put(dg->Data, 4, std::max(last, patriarchId));
}

} // namespace

// --- Record sources ------------------------------------------------------------------

int32_t TRecordListSource::NextRecordId() const
{
    if (next_ < 0 || next_ >= list_.Count())
        return -1;
    return list_[next_]->GetId();
}

const TxBaseRecord* TRecordListSource::TakeRecord()
{
    if (next_ < 0 || next_ >= list_.Count())
        return nullptr;
    return dynamic_cast<const TxBaseRecord*>(list_[next_++]);
}

// --- Client data kept as read ------------------------------------------------------------

TRawClientData::TRawClientData(const TxBaseRecord& record, size_t pieces)
{
    auto copy = MakeRecord<TxBaseRecord>(record.GetId(), record.Data);
    TxBaseRecord* last = copy.get();
    const TxBaseRecord* p = record.GetContinue();
    for (size_t i = 1; i < pieces && p; ++i, p = p->GetContinue()) {
        auto link = MakeRecord<TContinueRecord>(p->GetId(), p->Data);
        TContinueRecord* next = link.get();
        last->AddContinue(std::move(link));
        last = next;
    }
    if (copy->GetId() == kIdObj) {
        obj_ = std::make_unique<TObjRecord>(TObjRecord::Read(copy->Data));
    } else if (copy->GetId() == kIdTxo) {
        // One that does not read (cut short, its text lost or shorter than
        // its length) keeps no text; the records stay as read.
        try {
            txo_ = std::make_unique<TTxo>(TTxo::Read(*copy));
        } catch (const EZuraVezXlsAdapterException&) {
            txo_ = std::make_unique<TTxo>();
            txoUnread_ = true;
        }
    }
    records_.push_back(std::move(copy));
}

TRawClientData::~TRawClientData() = default;

uint64_t TRawClientData::NextSerial()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}

size_t TRawClientData::OwnPieces(const TxBaseRecord& record)
{
    if (record.GetId() != kIdTxo)
        return 1;
    try {
        return TTxo::OwnPieces(record);
    } catch (const EZuraVezXlsAdapterException&) {
        // Its chain holds what it could not read: all of it is the TXO's.
        return SIZE_MAX;
    }
}

void TRawClientData::AddTrailing(const TxBaseRecord& record)
{
    records_.push_back(StaticRecordCast<TxBaseRecord>(TBaseRecord::CopyTo(&record, nullptr)));
}

int32_t TRawClientData::GetObjId() const { return obj_ ? obj_->GetObjId() : 0; }

void TRawClientData::SetObjId(int32_t id)
{
    if (!obj_ || !obj_->Find(TObjRecord::FtCommon))
        return;
    obj_->SetObjId(id);
    // The record written back carries the new id too.
    records_.front()->Data = obj_->Save();
}

TClientType TRawClientData::ClientKind() const
{
    return records_.front()->GetId() == kIdTxo ? TClientType::Text : TClientType::Object;
}

std::unique_ptr<TBaseClientData> TRawClientData::Clone() const
{
    auto copy = std::make_unique<TRawClientData>(*records_.front(), SIZE_MAX);
    for (size_t i = 1; i < records_.size(); ++i)
        copy->AddTrailing(*records_[i]);
    // What was changed in memory (links, states, texts) goes along.
    if (obj_)
        copy->obj_ = std::make_unique<TObjRecord>(*obj_);
    if (txo_)
        copy->txo_ = std::make_unique<TTxo>(*txo_);
    return copy;
}

void TRawClientData::ArrangeCopy(int32_t rowOffset, int32_t colOffset)
{
    if (obj_)
        obj_->ForEachFormula([&](TObjFormula& f) { OffsetLinkTokens(f.Tokens, rowOffset, colOffset); });
}

void TRawClientData::SaveToStream(TEscherOutStream& stream) const
{
    for (const auto& r : records_)
        WriteBiffRecord(stream, *r);
}

int64_t TRawClientData::TotalSize() const
{
    int64_t n = 0;
    for (const auto& r : records_)
        n += r->TotalSize();
    return n;
}

// --- Trees -----------------------------------------------------------------------------

TEscherTree::TEscherTree() : DwgCache(std::make_unique<TEscherDwgCache>()) {}

TEscherTree::~TEscherTree() { Clear(); }

void TEscherTree::Clear()
{
    if (DwgCache)
        DwgCache->Destroying = true;
    Root.reset();
    DwgCache = std::make_unique<TEscherDwgCache>();
}

// --- Drawing group ---------------------------------------------------------------------

TDrawingGroup::TDrawingGroup(int32_t recordId, int32_t headerLength)
    : RecordId(recordId), groupCache_(std::make_unique<TEscherDwgGroupCache>())
{
    if (headerLength > 12)
        HeaderBytes = HeaderFooterPrefix(true);
    else if (headerLength > 0)
        HeaderBytes.assign(static_cast<size_t>(headerLength), 0);
}

TDrawingGroup::~TDrawingGroup()
{
    groupCache_->Destroying = true;
    tree_.Clear();
}

void TDrawingGroup::Load(const TxBaseRecord& carrier, IEscherRecordSource* source)
{
    if (tree_.Root)
        RaiseFileInvalid();
    TEscherLoadRepairs repairs;
    const TEscherLoadContext ctx{tree_.DwgCache.get(), groupCache_.get(), false, HasHeaderBytes(), true, &repairs};
    TEscherReadCursor cursor(carrier, HeaderBytes.size(), source);
    tree_.Root = ReadRoot(cursor, ctx);
    TEscherContainerRecord& root = *tree_.Root;
    while (true) {
        LoadEscherChildren(root, cursor, ctx);
        if (root.IsLoaded())
            break;
        if (!source || source->NextRecordId() != RecordId) {
            // The lengths promise more than the records hold: the group
            // keeps what was read (the pictures after it go).
            if (!CloseEscherTreeEarly(root))
                RaiseFileInvalid();
            ++repairs.Cut;
            break;
        }
        const TxBaseRecord* next = source->TakeRecord();
        if (!next)
            RaiseFileInvalid();
        cursor.StartRecord(*next);
    }
    if (TEscherBStoreRecord* store = GetBStore()) {
        store->Renumber();
        const int32_t mended = MendBlipLengths(*store);
        if (mended > 0)
            ReportDrawingRepair((IntToStr(mended) + u" picture record(s) of the drawing group stated a damaged length; "
                                                   u"read to the end of their entries, which agree.")
                                    .c_str());
    }
    ReportEscherRepairs(repairs);
}

void TDrawingGroup::LoadFromRecords(const TMiscRecordList& records)
{
    if (records.Count() == 0)
        return;
    auto* first = dynamic_cast<const TxBaseRecord*>(records[0]);
    if (!first)
        RaiseFileInvalid();
    TRecordListSource source(records, 1);
    Load(*first, &source);
    // A second group after a complete one is not a continuation.
    if (source.NextRecordId() >= 0)
        RaiseFileInvalid();
}

void TDrawingGroup::RenumberBlips()
{
    if (TEscherBStoreRecord* store = GetBStore())
        store->Renumber();
}

void TDrawingGroup::RemoveBlip(int32_t blipIndex)
{
    TEscherBStoreRecord* store = GetBStore();
    if (!store || !store->GetEntry(blipIndex))
        return;
    store->Children.Delete(blipIndex - 1);
    store->Pre = static_cast<uint16_t>((store->Pre & 0xF) | (std::min(store->Children.Count(), 0xFFF) << 4));
    RefreshEscherLengths(*store);
    RenumberBlips();
}

void TDrawingGroup::EnsureDggContainer()
{
    bool added = !tree_.Root;
    if (!tree_.Root) {
        tree_.Root = std::make_unique<TEscherContainerRecord>(TEscherRecordHeader{0x000F, 0xF000, 0}, nullptr,
                                                              tree_.DwgCache.get(), groupCache_.get());
    }
    TEscherRecordList& children = tree_.Root->Children;
    if (!GetDgg()) {
        auto dgg = TEscherDggRecord::CreateDefault(groupCache_.get());
        dgg->Parent = tree_.Root.get();
        children.Insert(0, std::move(dgg));
        added = true;
    }
    if (!GetBStore()) {
        auto store = std::make_unique<TEscherBStoreRecord>(TEscherRecordHeader{0x002F, 0xF001, 0}, tree_.Root.get(),
                                                           tree_.DwgCache.get(), groupCache_.get());
        children.Insert(std::min(1, children.Count()), std::move(store));
        added = true;
    }
    if (!tree_.Root->FindChild<TEscherOPTRecord>()) {
        // The defaults Excel expects of every shape that names none.
        auto opt = TEscherOPTRecord::CreateFromTemplate(TOptTemplate::Default, 0, tree_.Root.get(),
                                                        tree_.DwgCache.get(), groupCache_.get());
        children.Insert(std::min(2, children.Count()), std::move(opt));
        added = true;
    }
    if (!tree_.Root->FindChild<TEscherSplitMenuRecord>()) {
        auto menu = TEscherSplitMenuRecord::CreateDefault();
        menu->Parent = tree_.Root.get();
        children.Add(std::move(menu));
        added = true;
    }
    // Measured only when a record was added: the store may be large, and
    // every picture stored asks for the container.
    if (added)
        tree_.Root->Length = tree_.Root->Loaded = static_cast<int32_t>(children.TotalSize());
}

void TDrawingGroup::SaveToStream(TEscherOutStream& stream) const
{
    if (!tree_.Root)
        return;
    TBreakList breaks(RecordId, RecordId == HeaderFooterGroupId ? HeaderFooterGroupId : kIdContinue, HeaderBytes);
    tree_.Root->SplitRecords(breaks);
    breaks.Finish();
    tree_.Root->SaveToStream(stream, &breaks);
}

int64_t TDrawingGroup::TotalSize() const
{
    TEscherMemoryStream stream;
    SaveToStream(stream);
    return stream.Position();
}

void TDrawingGroup::ClearIfEmpty()
{
    if (tree_.Root && GetDgg() && GetDgg()->SavedDrawings() == 0) {
        tree_.Clear();
        groupCache_ = std::make_unique<TEscherDwgGroupCache>();
    }
}

// --- Sheet drawing tree -------------------------------------------------------------------

void TEscherDrawingTree::LoadFromRecords(const TMiscRecordList& records, TDrawingGroup& group, bool inChartSheet)
{
    for (int32_t i = 0; i < records.Count(); ++i) {
        const int32_t id = records[i]->GetId();
        if (id != kIdDrawing && id != kIdHeaderFooterImage)
            continue;
        auto* first = dynamic_cast<const TxBaseRecord*>(records[i]);
        if (!first)
            RaiseFileInvalid();
        TRecordListSource source(records, i + 1);
        Load(*first, source, group, inChartSheet);
        // The drawing is complete: another drawing record after it has no
        // container to go to.
        for (int32_t k = source.Position(); k < records.Count(); ++k)
            if (records[k]->GetId() == id) {
                ReportDrawingRepair(u"A drawing record after the sheet's complete drawing was ignored.");
                break;
            }
        return;
    }
}

void TEscherDrawingTree::Load(const TxBaseRecord& first, IEscherRecordSource& source, TDrawingGroup& group,
                              bool inChartSheet)
{
    if (tree_.Root)
        RaiseFileInvalid();
    carrierId_ = first.GetId();
    const bool headerFooter = carrierId_ == kIdHeaderFooterImage;
    prefix_ = headerFooter ? HeaderFooterPrefix(false) : TBytes();
    TEscherLoadRepairs repairs;
    const TEscherLoadContext ctx{tree_.DwgCache.get(), group.GroupCache(), inChartSheet, headerFooter, false,
                                 &repairs};
    TEscherReadCursor cursor(first, prefix_.size(), &source);
    const TLostEscherRoot lost = headerFooter ? TLostEscherRoot::None : LostEscherRoot(cursor);
    if (lost == TLostEscherRoot::None) {
        tree_.Root = ReadRoot(cursor, ctx);
    } else {
        tree_.Root = StandInEscherRoot(ctx);
        // The shape begun in the lost carrier goes, with its OBJ and TXO
        // records; the drawing goes on with the next shape.
        if (lost == TLostEscherRoot::AtShape) {
            ++repairs.CarrierCuts;
        } else {
            cursor.SkipChain();
            ResumeAfterCutCarrier(*tree_.Root, cursor, source, ctx, carrierId_);
        }
    }
    ReadDrawingInto(*tree_.Root, cursor, source, ctx, carrierId_);
    if (lost != TLostEscherRoot::None)
        FinishStandInEscherRoot(*tree_.Root, *tree_.DwgCache, group.GroupCache());
    ReportEscherRepairs(repairs);
    if (TEscherSolverContainerRecord* solver = tree_.DwgCache->Solver)
        solver->ResolveAll();
}

void TEscherDrawingTree::CopyFrom(const TEscherDrawingTree& source, TDrawingGroup& group, int32_t rowOffset,
                                  int32_t colOffset)
{
    if (tree_.Root)
        RaiseFileInvalid();
    if (!source.tree_.Root)
        return;
    TEscherCopyContext context;
    context.RowOffset = rowOffset;
    context.ColOffset = colOffset;
    std::unique_ptr<TEscherRecord> root =
        source.tree_.Root->CopyTo(context, nullptr, tree_.DwgCache.get(), group.GroupCache());
    tree_.Root.reset(static_cast<TEscherContainerRecord*>(root.release()));
    FinishEscherCopy(context);
    carrierId_ = source.carrierId_;
    prefix_ = source.prefix_;
}

TBytes ShapeAtomBody(uint32_t shapeId, uint32_t flags)
{
    TBytes body(8, 0);
    for (size_t i = 0; i < 4; ++i) {
        body[i] = static_cast<uint8_t>(shapeId >> (8 * i));
        body[4 + i] = static_cast<uint8_t>(flags >> (8 * i));
    }
    return body;
}

TEscherRecord& AppendEscherRecord(TEscherContainerRecord& parent, const TEscherLoadContext& context, uint16_t pre,
                                  uint16_t id, TByteSpan body)
{
    std::unique_ptr<TEscherRecord> record =
        CreateEscherRecord(MakeEscherHeader(pre, id, static_cast<int64_t>(body.size())), &parent, context);
    TEscherRecord& added = *record;
    parent.Children.Add(std::move(record));
    added.LoadBytes(body);
    added.Loaded = added.Length;
    added.AfterLoad();
    ChangeEscherLengths(parent, added.TotalSizeNoSplit());
    return added;
}

TEscherContainerRecord& AppendEscherContainer(TEscherContainerRecord& parent, const TEscherLoadContext& context,
                                              uint16_t id)
{
    std::unique_ptr<TEscherRecord> record = CreateEscherRecord(MakeEscherHeader(0xF, id, 0), &parent, context);
    auto& added = static_cast<TEscherContainerRecord&>(*record);
    parent.Children.Add(std::move(record));
    ChangeEscherLengths(parent, added.TotalSizeNoSplit());
    return added;
}

void RefreshEscherLengths(TEscherContainerRecord& container)
{
    // The containers above grow and shrink by as much as it does, without
    // summing their other children again.
    ChangeEscherLengths(container, container.Children.TotalSize() - container.Length);
}

void ChangeEscherLengths(TEscherContainerRecord& container, int64_t change)
{
    for (TEscherContainerRecord* c = &container; c; c = c->Parent) {
        const int64_t length = std::clamp<int64_t>(c->Length + change, 0, INT32_MAX);
        c->Length = c->Loaded = static_cast<int32_t>(length);
    }
}

void FinishEscherContainer(TEscherContainerRecord& container)
{
    RefreshEscherLengths(container);
    container.AfterLoad();
}

void TEscherDrawingTree::CreateEmpty(TDrawingGroup& group)
{
    if (tree_.Root)
        RaiseFileInvalid();
    group.EnsureDggContainer();
    uint32_t drawingId = 0;
    uint32_t firstShapeId = 0;
    group.GetDgg()->NewDrawing(drawingId, firstShapeId);
    const TEscherLoadContext ctx{tree_.DwgCache.get(), group.GroupCache(), false, false};
    std::unique_ptr<TEscherRecord> root = CreateEscherRecord(MakeEscherHeader(0xF, 0xF002, 0), nullptr, ctx);
    tree_.Root.reset(static_cast<TEscherContainerRecord*>(root.release()));
    carrierId_ = kIdDrawing;
    prefix_.clear();
    // No shape yet: the patriarch takes the cluster's first id.
    tree_.Root->Children.Add(TEscherDgRecord::CreateNew(drawingId, 0, firstShapeId, tree_.Root.get(),
                                                        tree_.DwgCache.get(), group.GroupCache()));
    TEscherContainerRecord& shapes = AppendEscherContainer(*tree_.Root, ctx, 0xF003);
    TEscherContainerRecord& patriarch = AppendEscherContainer(shapes, ctx, 0xF004);
    AppendEscherRecord(patriarch, ctx, 1, 0xF009, TBytes(16, 0));
    TBytes sp = ShapeAtomBody(tree_.DwgCache->Dg->NewShapeId(), 0x0005);  // group, patriarch
    AppendEscherRecord(patriarch, ctx, 2, 0xF00A, sp);
    FinishEscherContainer(patriarch);
    FinishEscherContainer(shapes);
    FinishEscherContainer(*tree_.Root);
}

void TEscherDrawingTree::AppendShape(const TMiscRecordList& records)
{
    TEscherSpgrContainerRecord* patriarch = tree_.DwgCache->Patriarch;
    auto* first = records.Count() > 0 ? dynamic_cast<const TxBaseRecord*>(records[0]) : nullptr;
    if (!tree_.Root || !patriarch || !first)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    int64_t bytes = 0;
    for (int32_t i = 0; i < records.Count(); ++i)
        if (records[i]->GetId() == kIdDrawing)
            bytes += static_cast<const TxBaseRecord*>(records[i])->GetDataSize();
    // The patriarch waits for the new shape's bytes; the containers above it
    // count them too.
    if (bytes > kMaxAppended || patriarch->Loaded > kMaxAppended)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    patriarch->Length = patriarch->Loaded + static_cast<int32_t>(bytes);
    const TEscherLoadContext ctx{tree_.DwgCache.get(), patriarch->DwgGroupCache, false, false};
    TRecordListSource source(records, 1);
    TEscherReadCursor cursor(*first, 0, &source);
    ReadDrawingInto(*patriarch, cursor, source, ctx, kIdDrawing);
    for (TEscherContainerRecord* c = patriarch->Parent; c; c = c->Parent) {
        c->Loaded = static_cast<int32_t>(std::min<int64_t>(c->Loaded + bytes, INT32_MAX));
        c->Length = std::max(c->Length, c->Loaded);
    }
}

void TEscherDrawingTree::SaveToStream(TEscherOutStream& stream) const
{
    if (!tree_.Root)
        return;
    const int32_t id = carrierId_ ? carrierId_ : kIdDrawing;
    TBreakList breaks(id, id == kIdHeaderFooterImage ? id : kIdContinue, prefix_);
    tree_.Root->SplitRecords(breaks);
    breaks.Finish();
    tree_.Root->SaveToStream(stream, &breaks);
}

} // namespace zv
