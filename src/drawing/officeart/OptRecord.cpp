/*
 * Turns the bytes of a shape's property table into options_ and back, keeping header, body and
 * table in agreement. Bytes enter through SetData or AfterLoad, and Decode fills the table that
 * the getters read. The setters change the table and then call Sync, which encodes it anew and
 * refreshes the container lengths; RenumberBlip can patch the bytes instead. Pictures lie in the
 * blip store reached through DwgGroupCache, and the table holds their 1-based numbers. The record
 * also registers itself with its shape container, where OptRecordOf finds it.
 */
#include "drawing/officeart/OptRecord.h"

#include <cmath>
#include <iterator>

#include "core/ZuraVezException.h"
#include "drawing/officeart/BlipFromBytes.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/EscherCaches.h"
#include "drawing/officeart/OptFillLine.h"
#include "drawing/officeart/OptHyperlink.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawingmodel/shapes/Blip.h"

namespace zv {

namespace {

constexpr uint16_t PihlShape = 898;

TEscherSpContainerRecord* SpContainerOf(TEscherContainerRecord* parent)
{
    return dynamic_cast<TEscherSpContainerRecord*>(parent);
}

} // namespace

// The first table in a shape container becomes its Opt; a later one leaves that pointer alone. The
// destructor therefore clears it only when it points to this very record.
TEscherOPTRecord::TEscherOPTRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                                   TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache)
    : TEscherDataRecord(header, parent, dwgCache, groupCache)
{
    if (auto* c = SpContainerOf(parent); c && !c->Opt)
        c->Opt = this;
}

// The header starts with length 0 and SetData fills in the rest. If SetData raises, the delegated
// constructor has already finished, so the destructor runs and takes the pointer out of the
// container again.
TEscherOPTRecord::TEscherOPTRecord(TBytes body, int32_t count, TEscherContainerRecord* parent,
                                   TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache)
    : TEscherOPTRecord(MakeEscherHeader((int64_t{count} << 4) | 3, RecordId, 0), parent, dwgCache, groupCache)
{
    SetData(std::move(body), count);
}

std::unique_ptr<TEscherOPTRecord> TEscherOPTRecord::CreateFromTemplate(TOptTemplate kind, uint32_t blipIndex,
                                                                       TEscherContainerRecord* parent,
                                                                       TEscherDwgCache* dwgCache,
                                                                       TEscherDwgGroupCache* groupCache)
{
    TBytes record = OptTemplateRecord(kind, blipIndex);
    const TEscherRecordHeader header = ReadEscherHeader(record);
    // The template is a whole record: its first 8 bytes are the header, and the entry count sits
    // above the low four bits of Pre.
    auto opt = std::make_unique<TEscherOPTRecord>(TBytes(record.begin() + 8, record.end()), header.Pre >> 4, parent,
                                                  dwgCache, groupCache);
    // Set for these kinds whatever Decode found, because the defaults of the aspect ratio and
    // relative resize flags depend on it.
    if (kind == TOptTemplate::Picture || kind == TOptTemplate::ActiveX || kind == TOptTemplate::OleObject)
        opt->hasBlipRef_ = true;
    return opt;
}

TEscherOPTRecord::~TEscherOPTRecord()
{
    if (auto* c = SpContainerOf(Parent); c && c->Opt == this)
        c->Opt = nullptr;
}

void TEscherOPTRecord::AfterLoad()
{
    // A record built through SetData, edited or marked unread already has its final table, so it
    // must not be decoded again.
    if (!decoded_)
        Decode();
}

void TEscherOPTRecord::KeepUnread()
{
    options_ = TShapeOptions();
    hasBlipRef_ = false;
    // Counting as decoded keeps AfterLoad from trying the same body again, and a cleared encoded_
    // keeps RenumberBlip from patching bytes that no table describes.
    decoded_ = true;
    unread_ = true;
    encoded_ = false;
}

void TEscherOPTRecord::Decode()
{
    // If this raises, decoded_ stays false and the caller may turn to KeepUnread.
    options_ = TShapeOptions::Decode(Data, GetInstance());
    decoded_ = true;
    encoded_ = false;
    if (options_.HasBlipRef())
        hasBlipRef_ = true;
}

void TEscherOPTRecord::SetData(TBytes body, int32_t count)
{
    // Checked before the shift below, since a count wider than 12 bits would lose its upper part
    // in the 16-bit Pre.
    if (count < 0 || count > MaxEntries)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    // The low four bits stay as they are: 5 entries over a low part of 3 give 0x53. This comes
    // before Decode, which takes the entry count from the header.
    Pre = static_cast<uint16_t>((count << 4) | (Pre & 0xF));
    SetBody(std::move(body));
    Decode();
}

void TEscherOPTRecord::AfterCopy(const TEscherRecord& source, TEscherCopyContext&)
{
    const auto& from = static_cast<const TEscherOPTRecord&>(source);
    // KeepUnread clears hasBlipRef_, so it has to run before that member is copied.
    if (from.unread_)
        KeepUnread();
    hasBlipRef_ = from.hasBlipRef_;
    clickHyperlink_ = from.clickHyperlink_;
    fillCache_ = from.fillCache_ ? from.fillCache_->Clone() : nullptr;
    lineCache_ = from.lineCache_ ? from.lineCache_->Clone() : nullptr;
    geomCache_ = from.geomCache_ ? from.geomCache_->Clone() : nullptr;
    bodyProperties_ = from.bodyProperties_ ? std::make_shared<TBodyPr>(*from.bodyProperties_) : nullptr;
    hoverHyperlink_ = from.hoverHyperlink_;
    title_ = from.title_;
    stopAlphas_ = from.stopAlphas_;
    effectsCache_ = from.effectsCache_ ? from.effectsCache_->Clone() : nullptr;
    effectXml_ = from.effectXml_;
    listStyleXml_ = from.listStyleXml_;
    blipTransforms_ = from.blipTransforms_ ? std::make_unique<TBlipTransformList>(*from.blipTransforms_) : nullptr;
}

// --- Reading -------------------------------------------------------------------------

TEscherBSERecord* TEscherOPTRecord::GetBSE(uint16_t id) const
{
    // An empty blip has another kind and gives null here. Numbers above INT32_MAX are refused
    // because the cast would make them negative.
    const TOptPropertyValue* v = options_.Find(id);
    if (!v || v->Kind != TShapeOptionKind::Blip || !DwgGroupCache || !DwgGroupCache->BStore ||
        v->Number > static_cast<uint32_t>(INT32_MAX))
        return nullptr;
    return DwgGroupCache->BStore->GetEntry(static_cast<int32_t>(v->Number));
}

int32_t TEscherOPTRecord::GetPictureStoreIndex() const
{
    const auto& blips = BlipProps();
    if (blips.empty())
        return -1;
    if (blips.size() > 1)
        RaiseXlsAdapterError(XlsErr::EscherProcessError);
    // The dereference relies on each id in BlipProps having its entry in the table.
    return static_cast<int32_t>(options_.Find(blips.front())->Number);
}

TXlsImgType TEscherOPTRecord::GetPictureType() const
{
    if (GetPictureStoreIndex() < 0)
        return TXlsImgType::Unknown;
    const TEscherBSERecord* entry = GetBSE(BlipProps().front());
    return entry ? entry->GetImageType() : TXlsImgType::Unknown;
}

bool TEscherOPTRecord::SavePicture(TBytes& out, TXlsImgType& kind) const
{
    // The call also serves as the check for two or more pictures, which raises. On false, out and
    // kind are left untouched.
    if (GetPictureStoreIndex() < 0)
        return false;
    const TEscherBSERecord* entry = GetBSE(BlipProps().front());
    if (!entry)
        return false;
    kind = entry->SaveBlip(&out);
    return true;
}

int32_t TEscherOPTRecord::AddPicture(TByteSpan bytes, TXlsImgType kind)
{
    TEscherBStoreRecord* store = DwgGroupCache ? DwgGroupCache->BStore : nullptr;
    if (!store)
        RaiseXlsAdapterError(XlsErr::EscherProcessError);
    const TBytes record = NewBSEFromPicture(bytes, kind);
    auto entry = std::make_unique<TEscherBSERecord>(ReadEscherHeader(record), store, nullptr, DwgGroupCache);
    entry->LoadBytes(TByteSpan(record).subspan(8));
    entry->AfterLoad();
    // Through the store's index: copying n pictures must not compare each
    // with every entry, nor number every entry again.
    int32_t index = store->FindEqual(*entry);
    if (index < 0) {
        store->AddEntry(std::move(entry));
        index = store->Children.Count() - 1;
        store->Pre = static_cast<uint16_t>((store->Pre & 0xF) | ((store->Children.Count() & 0xFFF) << 4));
    }
    // A new entry has been moved into the store by now, so it is fetched again by its index.
    auto* stored = dynamic_cast<TEscherBSERecord*>(store->Children[index]);
    if (!stored)
        RaiseXlsAdapterError(XlsErr::EscherProcessError);
    // A removed entry leaves the later ones (the last among them) out of step.
    const auto* last = dynamic_cast<const TEscherBSERecord*>(store->Children[store->Children.Count() - 1]);
    // Positions count from 0 and BlipIndex from 1, so the entry at position 2 must carry 3.
    // Looking at this entry and the last one avoids a walk through the store. Renumbering has to
    // come before the return, which hands out BlipIndex.
    if (stored->BlipIndex != index + 1 || (last && last->BlipIndex != store->Children.Count()))
        store->Renumber();
    stored->AddRef();
    return stored->BlipIndex;
}

void TEscherOPTRecord::ReplacePicture(int32_t blipIndex)
{
    // A copy, because SetBlip changes the table, and with it possibly the list, during the loop.
    const std::vector<uint16_t> ids = BlipProps();
    if (ids.empty())
        RaiseXlsAdapterError(XlsErr::EscherProcessError);
    for (uint16_t id : ids)
        if (options_.Find(id)->Number != static_cast<uint32_t>(blipIndex))
            SetBlip(id, blipIndex);
}

IShapeOptionList TEscherOPTRecord::GetShapeOptions(int64_t pictureIndex) const
{
    IShapeOptionList list = OptToShapeOptionList(options_, pictureIndex);
    list->SetStopAlphas(stopAlphas_);
    // A link kept from Open XML with settings of its own is passed on even when the table has no
    // hyperlink property.
    if (options_.Find(PihlShape) || HasLinkSettings(KeptClickHyperlink()))
        list->SetHyperlink(GetClickHyperlink());
    return list;
}

// --- Editing -----------------------------------------------------------------------------

void TEscherOPTRecord::Sync()
{
    // Both limits are tested before Pre and the body are touched, so an error leaves the written
    // form as it was.
    if (options_.Count() > MaxEntries)
        RaiseXlsAdapterError(XlsErr::EscherProcessError);
    TBytes body = options_.Encode();
    if (body.size() > static_cast<size_t>(INT32_MAX))
        RaiseXlsAdapterError(XlsErr::EscherProcessError);
    Pre = static_cast<uint16_t>((options_.Count() << 4) | (Pre & 0xF));
    SetBody(std::move(body));
    decoded_ = true;
    // Only here does the flag become true; it permits RenumberBlip to patch. The lengths below are
    // refreshed only once the parent lists this record, as a record may be edited before it is
    // added.
    encoded_ = true;
    // The shape's containers follow a table of a new size.
    if (auto* shape = dynamic_cast<TEscherContainerRecord*>(Parent); shape && shape->Children.IndexOf(this) >= 0)
        RefreshEscherLengths(*shape);
}

void TEscherOPTRecord::SetNumber(uint16_t id, uint32_t value, std::optional<uint32_t> def)
{
    // Comes before the early returns, so even setting the same colour again drops the kept fill.
    if (id == TShapeOptions::FillColor)
        fillCache_ = nullptr;
    if (def && *def == value) {
        Remove(id);
        return;
    }
    // The kind is compared too: a blip or complex entry whose Number happens to match must still
    // be replaced.
    const TOptPropertyValue* old = options_.Find(id);
    if (old && old->Kind == TShapeOptionKind::Number && old->Number == value)
        return;
    TOptPropertyValue v;
    v.Number = value;
    options_.Set(id, std::move(v));
    Sync();
}

void TEscherOPTRecord::SetFixed(uint16_t id, std::optional<double> def, double value)
{
    // In 16.16 form 1.5 becomes 0x18000. Values that differ by less than the format can hold
    // compare equal, so 0.500001 with a default of 0.5 removes the id.
    const auto fixed = [](double d) { return static_cast<uint32_t>(DoubleToFixed(d)); };
    std::optional<uint32_t> fixedDef;
    if (def)
        fixedDef = fixed(*def);
    SetNumber(id, fixed(value), fixedDef);
}

void TEscherOPTRecord::SetBits(uint16_t id, uint32_t mask, bool orFlag, bool andFlag)
{
    // With a current value of 6 and a mask of 3, the and-flag gives 2, the or-flag 7, and neither
    // gives 3. An absent id counts as 0, and a result of 0 is stored, not removed.
    const uint32_t current = options_.GetUInt(id, 0);
    uint32_t value = mask;
    if (andFlag)
        value &= current;
    if (orFlag)
        value |= current;
    SetNumber(id, value);
}

void TEscherOPTRecord::SetFlag(uint16_t group, uint16_t mask, bool value)
{
    // With mask 0x10 on an absent group, true stores 0x100010 and false 0x100000: the use bit
    // stays, so false is an explicit answer and not a missing one. The mask is widened first so
    // that the shift cannot overflow a signed int.
    uint32_t bits = options_.GetUInt(group, 0) | (uint32_t{mask} << 16);
    bits = value ? bits | mask : bits & ~uint32_t{mask};
    SetNumber(group, bits);
}

void TEscherOPTRecord::SetComplex(uint16_t id, TBytes data)
{
    const TOptPropertyValue* old = options_.Find(id);
    TOptPropertyValue v;
    v.Kind = TShapeOptionKind::Complex;
    // Read from the old entry before Set replaces it.
    v.BlipFlag = old && old->Kind == TShapeOptionKind::Complex ? old->BlipFlag : true;
    // The length is taken before data is moved away.
    v.Number = static_cast<uint32_t>(data.size());
    v.Data = std::move(data);
    options_.Set(id, std::move(v));
    Sync();
}

void TEscherOPTRecord::SetString(uint16_t id, std::u16string_view text)
{
    if (text.empty())
        Remove(id);
    else
        SetComplex(id, EncodeShapeOptionString(id, text));
}

void TEscherOPTRecord::FollowFillBlip(uint16_t id, int32_t blipIndex)
{
    // A kept picture fill answers the entry the property names (a copy in
    // another store names an entry of its own).
    if (id == TShapeOptions::FillBlip && fillCache_)
        if (const auto* kept = dynamic_cast<const TBlipFill*>(fillCache_->Fill.get());
            kept && kept->Blip.BlipIndex != (blipIndex > 0 ? blipIndex : -1)) {
            // The kept fill is const here, so an altered copy of it and of its picture part takes
            // its place.
            auto moved = std::make_shared<TBlipFill>(*kept);
            moved->Blip.BlipIndex = blipIndex > 0 ? blipIndex : -1;
            IShapeFill fill = fillCache_->Clone();
            fill->Fill = std::move(moved);
            fillCache_ = std::move(fill);
        }
}

void TEscherOPTRecord::RenumberBlip(uint16_t id, int32_t blipIndex)
{
    const TOptPropertyValue* old = options_.Find(id);
    // Patching needs a body that Sync wrote and a blip entry that stays a blip; anything else goes
    // the long way through SetBlip.
    if (!encoded_ || unread_ || blipIndex <= 0 || !old || old->Kind != TShapeOptionKind::Blip) {
        SetBlip(id, blipIndex);
        return;
    }
    // Entries are encoded by ascending id, six bytes each: the id's slot is
    // its rank in the table. The bytes found there must be the entry.
    const auto& props = options_.Props();
    // With ids 127, 260 and 390 in the table, 260 has rank 1 and starts at byte 6: its id word at
    // 6, its number at 8 to 11.
    const size_t at = static_cast<size_t>(std::distance(props.begin(), props.find(id))) * 6;
    // A blip entry's id word carries the bit 0x4000, so 260 (0x0104) must read 0x4104. Any
    // mismatch means the offset cannot be relied on.
    if (Data.size() != options_.BodySize() || at + 6 > Data.size() || U16At(at) != (id | 0x4000u) ||
        U32At(at + 2) != old->Number) {
        SetBlip(id, blipIndex);
        return;
    }
    FollowFillBlip(id, blipIndex);
    const auto value = static_cast<uint32_t>(blipIndex);
    // Lowest byte first: 258 is written as 02 01 00 00.
    for (size_t i = 0; i < 4; ++i)
        Data[at + 2 + i] = static_cast<uint8_t>(value >> (8 * i));
    TOptPropertyValue v;
    v.Kind = TShapeOptionKind::Blip;
    v.Number = value;
    // The table gets the same number as the bytes. The size is unchanged, so no Sync is needed,
    // and encoded_ stays true for the next renumbering.
    options_.Set(id, std::move(v));
    hasBlipRef_ = true;
    options_.SetHasBlipRef(true);
}

void TEscherOPTRecord::SetBlip(uint16_t id, int32_t blipIndex)
{
    FollowFillBlip(id, blipIndex);
    TOptPropertyValue v;
    v.Kind = blipIndex > 0 ? TShapeOptionKind::Blip : TShapeOptionKind::EmptyBlip;
    v.Number = static_cast<uint32_t>(blipIndex > 0 ? blipIndex : 0);
    options_.Set(id, std::move(v));
    // An empty blip counts as well, so the picture defaults apply to it.
    hasBlipRef_ = true;
    options_.SetHasBlipRef(true);
    Sync();
}

void TEscherOPTRecord::SetHyperlink(uint16_t id, const TDrawingHyperlink& link)
{
    if (id == PihlShape)
        clickHyperlink_ = link;
    if (link.IsEmpty())
        Remove(id);
    else
        SetComplex(id, EncodeShapeHyperlink(link));
    // An empty link passes an empty text whatever its Tooltip holds, so no hint outlives the link.
    if (id == PihlShape)
        SetXlsxHyperlinkText(link.IsEmpty() ? std::u16string_view() : std::u16string_view(link.Tooltip));
}

void TEscherOPTRecord::Remove(uint16_t id)
{
    if (id == TShapeOptions::FillColor)
        fillCache_ = nullptr;
    if (options_.Remove(id))
        Sync();
}

void TEscherOPTRecord::RemoveRange(uint16_t first, uint16_t last)
{
    bool changed = false;
    // The counter is wider than the ids, since a 16-bit one would wrap at a last of 0xFFFF and
    // never end. Remove stands first in the condition, or the loop would stop removing after its
    // first hit. The table is then encoded once for the whole range.
    for (uint32_t id = first; id <= last; ++id)
        changed = options_.Remove(static_cast<uint16_t>(id)) || changed;
    if (changed)
        Sync();
}

TEscherOPTRecord* OptRecordOf(const TEscherRecord* shapeContainer)
{
    // A null pointer, another kind of record or a container without a table all give null.
    const auto* c = dynamic_cast<const TEscherSpContainerRecord*>(shapeContainer);
    return c ? dynamic_cast<TEscherOPTRecord*>(c->Opt) : nullptr;
}

} // namespace zv
