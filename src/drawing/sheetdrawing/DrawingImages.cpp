/*
 * Puts pictures into a workbook's shared picture store and gives sheets the shapes that show them.
 * Bytes go through PreparePictureForStore, then StorePicture or StorePictures, which return a
 * 1-based store index; AddPictureShape builds a shape naming that index, and the setters change
 * its options, flags and rotation. Shapes refer to pictures by number alone, so taking entries out
 * of the store must be paired with ShiftBlipReferences on the drawing trees. Edits that change a
 * record's size also correct the lengths of the containers above it, either by the known
 * difference or by measuring again.
 */
#include "drawing/sheetdrawing/DrawingImages.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "core/ZuraVezException.h"
#include "drawing/officeart/BlipFromBytes.h"
#include "drawing/officeart/EscherCaches.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/OptTemplates.h"
#include "drawing/officeart/PictureToPng.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/SheetDrawingBuilder.h"
#include "platform/Exception.h"

namespace zv {

// The first client data child that expects an OBJ decides the result, even when no OBJ was read
// for it; a TXO child is passed over. Null when the shape has no such child.
const TObjRecord* ObjOfShape(const TEscherSpContainerRecord& shape)
{
    for (const auto& child : shape.Children)
        if (const auto* data = dynamic_cast<const TEscherClientDataRecord*>(child.get());
            data && data->ExpectedKind() == TClientType::Object)
            return ObjOf(*data);
    return nullptr;
}

namespace {

constexpr uint16_t kIdSpgrContainer = 0xF003;
constexpr uint16_t kIdSp = 0xF00A;
constexpr uint16_t kIdClientAnchor = 0xF010;
constexpr uint16_t kIdClientData = 0xF011;
constexpr uint16_t kShapeTypePictureFrame = 75;
constexpr uint32_t kShapeHasAnchor = 0x0200;
constexpr uint32_t kShapeHasType = 0x0800;
constexpr int32_t kMaxObjId = 0xFFFF;
// Picture options that make a picture a DDE link or a control.
constexpr uint16_t kPictureDde = 0x0002;
constexpr uint16_t kPictureControl = 0x0010;
constexpr uint32_t kShapeFlipH = 0x0040;
constexpr uint32_t kShapeFlipV = 0x0080;
constexpr uint16_t kRotation = 4;

// A 1 x 1 bitmap of 24 bits per pixel, white: the picture of no bytes.
TBytes EmptyImage()
{
    // 40 header bytes and one pixel row: 3 bytes of colour padded to the 4-byte row boundary of a
    // DIB. There is no file header before it.
    TBytes dib(44, 0);
    dib[0] = 40;   // header size
    dib[4] = 1;    // width
    dib[8] = 1;    // height
    dib[12] = 1;   // planes
    dib[14] = 24;  // bits per pixel
    dib[20] = 4;   // image size
    dib[40] = dib[41] = dib[42] = 0xFF;
    return dib;
}

uint16_t ImageWord(TByteSpan b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The kinds the store takes as they are. GIF and TIFF are not among them and must become PNG
// first.
bool StorableKind(TXlsImgType kind)
{
    switch (kind) {
    case TXlsImgType::Emf:
    case TXlsImgType::Wmf:
    case TXlsImgType::Jpeg:
    case TXlsImgType::Png:
    case TXlsImgType::Bmp:
    case TXlsImgType::Pict:
        return true;
    default:
        return false;
    }
}

// The range of a one-token formula: a cell or area reference, on this
// sheet or through an external sheet index.
TXlsCellRange ReferenceRange(TByteSpan tokens)
{
    // The token must be the whole formula: 5 bytes for a cell, 9 for an area, and 2 more for
    // either with a sheet index. Any other length or token gives the null range. The sheet index
    // is skipped, so the result doesn't tell which sheet is meant.
    if (tokens.empty())
        return TXlsCellRange::CreateNull();
    // The three classes of a token differ only in bits 0x20 and 0x40: 0x24, 0x44 and 0x64 all
    // become 0x04 here. A token with neither bit set is refused below.
    const uint8_t ptg = tokens[0] & 0x1F;  // the token class bits off
    const size_t skip = ptg == 0x1A || ptg == 0x1B ? 2 : 0;  // 3-D: the sheet index first
    const bool area = ptg == 0x05 || ptg == 0x1B;
    const bool cell = ptg == 0x04 || ptg == 0x1A;
    const size_t size = 1 + skip + (area ? 8 : 4);
    if ((!area && !cell) || (tokens[0] & 0x60) == 0 || tokens.size() != size)
        return TXlsCellRange::CreateNull();
    const TByteSpan r = tokens.subspan(1 + skip);
    // The top two bits of a column word flag relative references and are no part of the column
    // number: 0xC003 is column 3.
    constexpr uint16_t ColMask = 0x3FFF;
    if (cell)
        return TXlsCellRange::Create(ImageWord(r, 0), ImageWord(r, 2) & ColMask, ImageWord(r, 0), ImageWord(r, 2) & ColMask);
    // An area stores both rows before both columns, so the first column is at byte 4 and the last
    // row at byte 2.
    return TXlsCellRange::Create(ImageWord(r, 0), ImageWord(r, 4) & ColMask, ImageWord(r, 2), ImageWord(r, 6) & ColMask);
}

// For the setters that need an option table: a shape without one raises an error instead of
// getting a new table.
TEscherOPTRecord& OptOf(TEscherSpContainerRecord& shape)
{
    TEscherOPTRecord* opt = OptRecordOf(&shape);
    if (!opt)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    return *opt;
}

} // namespace

// Changes both arguments in place so that StorePicture accepts them; empty bytes become a white
// pixel. A storable kind passed in is kept without looking at the bytes, and only other kinds are
// found from the bytes.
void PreparePictureForStore(TBytes& bytes, TXlsImgType& kind)
{
    if (bytes.empty()) {
        bytes = EmptyImage();
        kind = TXlsImgType::Bmp;
        return;
    }
    if (!StorableKind(kind))
        kind = GetImageType(bytes);
    TBytes png;
    bool converted = false;
    if (kind == TXlsImgType::Gif)
        converted = GifToPng(bytes, png);
    else if (kind == TXlsImgType::Tiff)
        converted = TiffToPng(bytes, png);
    else if (kind == TXlsImgType::Bmp && IsBmp32(bytes))
        converted = Bmp32ToPng(bytes, png);
    // A failed conversion leaves bytes and kind as they were. A 32-bit bitmap then stays a
    // storable BMP, while a GIF or TIFF fails the check below and raises InvalidImage.
    if (converted) {
        bytes = std::move(png);
        kind = TXlsImgType::Png;
    }
    if (!StorableKind(kind))
        RaiseZuraVezError(ZvErr::InvalidImage);
}

// The codes run one below the EXIF tag values: tag value 6 is code 5 and gives 90 degrees, tag
// value 5 is code 4 and gives 270 degrees with a vertical flip. Code 0 and codes outside the table
// leave the picture as it is.
TPictureOrientation OrientationOfExif(int32_t code)
{
    TPictureOrientation o;
    o.Rotation = code == 2 ? 180 : code == 4 || code == 7 ? 270 : code == 5 || code == 6 ? 90 : 0;
    o.FlipH = code == 1;
    o.FlipV = code == 3 || code == 4 || code == 6;
    return o;
}

void SetShapeFlips(TEscherSpContainerRecord& shape, bool flipH, bool flipV)
{
    TEscherSpRecord* sp = shape.Shape;
    if (!sp || sp->Data.size() < 8)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    // Only the two flip bits are replaced; the other flags and the shape id go back into the new
    // body unchanged.
    uint32_t flags = sp->GetFlags() & ~(kShapeFlipH | kShapeFlipV);
    flags |= (flipH ? kShapeFlipH : 0) | (flipV ? kShapeFlipV : 0);
    sp->SetBody(ShapeAtomBody(sp->GetShapeId(), flags));
}

// Adds one use of the picture and returns its 1-based index. An equal entry is shared: a match at
// position 2 gets one more reference and 3 is returned. Empty bytes or a kind that can't be stored
// are a caller's error.
int32_t StorePicture(TDrawingGroup& group, TByteSpan bytes, TXlsImgType kind)
{
    if (bytes.empty() || !StorableKind(kind))
        RaiseZuraVezError(ZvErr::InternalError);
    const TBytes entry = NewBSEFromPicture(bytes, kind);
    group.EnsureDggContainer();
    TEscherBStoreRecord& store = *group.GetBStore();
    // The built entry starts with its own 8-byte record header; the record object takes header and
    // body apart.
    const TEscherRecordHeader header = ReadEscherHeader(TByteSpan(entry).first(8));
    auto added = std::make_unique<TEscherBSERecord>(header, TBytes(entry.begin() + 8, entry.end()), &store, nullptr,
                                                    group.GroupCache());
    if (const int32_t same = store.FindEqual(*added); same >= 0) {
        static_cast<TEscherBSERecord*>(store.Children[same])->AddRef();
        return same + 1;
    }
    // The size must be taken before the entry moves into the store, because the local pointer is
    // empty afterwards.
    added->AddRef();
    // Appended: the entries before keep their numbers, and only the new
    // one is measured.
    const int64_t size = added->TotalSizeNoSplit();
    store.AddEntry(std::move(added));
    // The low four bits mark a container and the upper twelve hold the entry count, at most 4095:
    // three entries give 0x3F.
    store.Pre = static_cast<uint16_t>(0xF | (std::min(store.Children.Count(), 0xFFF) << 4));
    ChangeEscherLengths(store, size);
    return store.Children.Count();
}

// Returns one index for each picture, in the order given, with repeats sharing an entry: A, B, A
// into an empty store gives 1, 2, 1. Numbering and lengths are brought up to date once after the
// loop rather than for each picture.
std::vector<int32_t> StorePictures(TDrawingGroup& group, const std::vector<std::pair<TBytes, TXlsImgType>>& pictures)
{
    std::vector<int32_t> indexes;
    if (pictures.empty())
        return indexes;
    group.EnsureDggContainer();
    TEscherBStoreRecord& store = *group.GetBStore();
    // The entries by a hash of what CompareRec compares: equal pictures find
    // each other without comparing every pair.
    const auto key = [](const TEscherBSERecord& e) {
        const TByteSpan data = e.GetData();
        const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
        return std::hash<std::string_view>{}(bytes) ^ (static_cast<size_t>(e.Pre) << 1) ^
               (static_cast<size_t>(e.Length) << 17);
    };
    // A multimap, because different entries may share a hash; CompareRec has the last word. The
    // pointers stay valid while the store grows, since the store owns the entries by pointer and
    // adding one moves no record.
    std::unordered_multimap<size_t, TEscherBSERecord*> entries;
    // Entries marked Leaving are kept out of the lookup, so no new picture is joined to them.
    for (int32_t i = 0; i < store.Children.Count(); ++i)
        if (auto* e = dynamic_cast<TEscherBSERecord*>(store.Children[i]); e && !e->Leaving)
            entries.emplace(key(*e), e);
    for (const auto& [bytes, kind] : pictures) {
        if (bytes.empty() || !StorableKind(kind))
            RaiseZuraVezError(ZvErr::InternalError);
        const TBytes entry = NewBSEFromPicture(bytes, kind);
        const TEscherRecordHeader header = ReadEscherHeader(TByteSpan(entry).first(8));
        auto added = std::make_unique<TEscherBSERecord>(header, TBytes(entry.begin() + 8, entry.end()), &store,
                                                        nullptr, group.GroupCache());
        const size_t hash = key(*added);
        TEscherBSERecord* same = nullptr;
        for (auto [at, end] = entries.equal_range(hash); !same && at != end; ++at)
            if (at->second->CompareRec(*added) == 0)
                same = at->second;
        if (!same) {
            same = added.get();
            store.Children.Add(std::move(added));
            // The index is set at once, because a later equal picture in the same batch reads it
            // before Renumber runs.
            same->BlipIndex = store.Children.Count();
            entries.emplace(hash, same);
        }
        same->AddRef();
        indexes.push_back(same->BlipIndex);
    }
    store.Renumber();
    store.Pre = static_cast<uint16_t>(0xF | (std::min(store.Children.Count(), 0xFFF) << 4));
    RefreshEscherLengths(store);
    return indexes;
}

// The buffer is cleared first, so bytes of an earlier call don't survive when there is no store or
// no such entry; the kind is then Unknown.
TXlsImgType StoredPicture(const TDrawingGroup& group, int32_t blipIndex, TBytes& bytes)
{
    bytes.clear();
    const TEscherBStoreRecord* store = group.GetBStore();
    const TEscherBSERecord* entry = store ? store->GetEntry(blipIndex) : nullptr;
    return entry ? entry->SaveBlip(&bytes) : TXlsImgType::Unknown;
}

// Appends a picture frame as the last child of the patriarch, creating the drawing first when the
// sheet has none. The index must come from the store, where the use was already counted; no
// reference is added here. The children go in as shape atom, options, anchor and client data, and
// FinishEscherContainer must follow the last one.
TEscherSpContainerRecord& AddPictureShape(TEscherDrawingTree& tree, TDrawingGroup& group, int32_t blipIndex,
                                          const TClientAnchor& anchor, bool inChartSheet, int32_t objId)
{
    if (!tree.Root())
        tree.CreateEmpty(group);
    TEscherDwgCache* cache = tree.Cache();
    if (!cache || !cache->Patriarch || !cache->Dg)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    const TEscherLoadContext ctx{cache, group.GroupCache(), inChartSheet, false};
    TEscherContainerRecord& shape = AppendEscherContainer(*cache->Patriarch, ctx, 0xF004);
    AppendEscherRecord(shape, ctx, kShapeTypePictureFrame << 4 | 2, kIdSp,
                       ShapeAtomBody(cache->Dg->NewShapeId(), kShapeHasAnchor | kShapeHasType));
    const TBytes opt = OptTemplateRecord(TOptTemplate::Picture, static_cast<uint32_t>(blipIndex));
    const TEscherRecordHeader optHeader = ReadEscherHeader(TByteSpan(opt).first(8));
    AppendEscherRecord(shape, ctx, optHeader.Pre, optHeader.Id, TByteSpan(opt).subspan(8));
    // The anchor goes in at its full record length as zeros and is then filled in place, so the
    // containers above have already counted its bytes.
    auto& place = static_cast<TEscherImageAnchorRecord&>(
        AppendEscherRecord(shape, ctx, 0, kIdClientAnchor, TBytes(TClientAnchor::ClientAnchorRecordLength, 0)));
    place.SetAnchor(anchor);
    TEscherRecord& data = AppendEscherRecord(shape, ctx, 0, kIdClientData, {});
    TBuiltShape picture;
    picture.ObjType = TBuiltObjType::Picture;
    // A wanted object id is kept only when it is above every id counted in the drawing's cache and
    // fits 16 bits. With a highest id of 7, a wanted 9 stays 9 and a wanted 5 becomes 8.
    if (objId <= cache->MaxObjId || objId > kMaxObjId)
        objId = static_cast<int32_t>(std::min<int64_t>(cache->MaxObjId + 1, kMaxObjId));
    data.AssignClientData(std::make_unique<TRawClientData>(*BuildObjRecord(picture, objId), 1));
    FinishEscherContainer(shape);
    return static_cast<TEscherSpContainerRecord&>(shape);
}

// A shape that has a fill picture and no picture of its own gets the new one as its fill; any
// other shape gets it as its picture.
void SetShapePicture(TEscherSpContainerRecord& shape, int32_t blipIndex)
{
    TEscherOPTRecord& opt = OptOf(shape);
    const bool filled = !opt.Has(TShapeOptions::Pib) && opt.Has(TShapeOptions::FillBlip);
    opt.SetBlip(filled ? TShapeOptions::FillBlip : TShapeOptions::Pib, blipIndex);
    RefreshEscherLengths(shape);
}

void SetPictureOptions(TEscherSpContainerRecord& shape, const TImageProperties& p)
{
    TEscherOPTRecord& opt = OptOf(shape);
    opt.SetShapeName(p.ShapeName);
    opt.SetPictureName(p.FileName);
    // The file name stands for a missing alternative text when read.
    opt.SetDescription(p.AltText == p.FileName ? std::u16string_view() : std::u16string_view(p.AltText));
    opt.SetCrop(p.CropArea);
    // Anything outside the 32-bit range means no transparent colour, and the option is removed.
    // Zero is a colour and is stored.
    if (p.TransparentColor < 0 || p.TransparentColor > UINT32_MAX)
        opt.Remove(TShapeOptions::PictureTransparent);
    else
        opt.SetTransparentColor(static_cast<uint32_t>(p.TransparentColor));
    opt.SetContrast(p.Contrast);
    opt.SetBrightness(p.Brightness);
    opt.SetGamma(p.Gamma);
    opt.SetGrayscale(p.Grayscale);
    opt.SetBiLevel(p.BiLevel);
    opt.SetLockAspectRatio(p.LockAspectRatio);
    opt.SetPreferRelativeResize(p.PreferRelativeResize);
    // Names and removed options change the table's size, so the lengths are measured once after
    // all of them.
    RefreshEscherLengths(shape);
}

// Works on the OBJ in memory, and a shape without a read OBJ is left alone without an error.
// EditObj also notes a formula holder change, even when only flags are set.
void SetObjectFlags(TEscherSpContainerRecord& shape, const TBaseImageProperties& p)
{
    auto* data = shape.FindChild<TEscherClientDataRecord>();
    auto* raw = data ? dynamic_cast<TRawClientData*>(data->ClientData.get()) : nullptr;
    TObjRecord* obj = raw ? raw->EditObj() : nullptr;
    if (!obj)
        return;
    // Sets or clears one bit and keeps the rest: 0x0011 with mask 0x0001 off gives 0x0010.
    const auto bit = [](uint16_t word, uint16_t mask, bool on) {
        return static_cast<uint16_t>(on ? word | mask : word & ~mask);
    };
    constexpr size_t CmoFlagsAt = 8, PictureOptionsAt = 4;
    if (TObjSubrecord* cmo = obj->FindToEdit(TObjRecord::FtCommon)) {
        uint16_t flags = cmo->WordAt(CmoFlagsAt);
        flags = bit(flags, 0x0001, p.Locked);
        flags = bit(flags, 0x0004, p.DefaultSize);
        flags = bit(flags, 0x0008, p.Published);
        flags = bit(flags, 0x0010, p.Print);
        flags = bit(flags, 0x0080, p.Disabled);
        cmo->SetWordAt(CmoFlagsAt, flags);
    }
    if (TObjSubrecord* pio = obj->FindToEdit(TObjRecord::FtPictureOptions))
        pio->SetWordAt(PictureOptionsAt, bit(pio->WordAt(PictureOptionsAt), TObjRecord::PioAutoPicture, p.AutoPict));
}

void SetShapeRotation(TEscherSpContainerRecord& shape, double degrees)
{
    OptOf(shape).SetFixed(kRotation, 0.0, degrees);
    RefreshEscherLengths(shape);
}

// Takes the shape out of its parent together with its record, so the reference passed in must not
// be used afterwards. A shape with no parent raises an error.
void RemoveShape(const TEscherSpContainerRecord& shape)
{
    const TEscherRecord* gone = &shape;
    TEscherContainerRecord* parent = shape.Parent;
    // A group's own shape goes with its group.
    if (parent && parent->Id == kIdSpgrContainer && parent->Children.IndexOf(&shape) == 0 && shape.DwgCache &&
        parent != shape.DwgCache->Patriarch) {
        gone = parent;
        parent = parent->Parent;
    }
    const int32_t at = parent ? parent->Children.IndexOf(gone) : -1;
    if (at < 0)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    // Only what goes is measured, not the patriarch's other children.
    const int64_t size = gone->TotalSizeNoSplit();
    parent->Children.Delete(at);
    ChangeEscherLengths(*parent, -size);
}

namespace {

constexpr uint16_t kIdOptTable = 0xF00B;

// Every store renumbering walks every drawing: the kind is told by the
// record id before any cast.
template <class Record, class Visit>
void ForEachOpt(Record& record, const Visit& visit, int depth = 0)
{
    constexpr bool Const = std::is_const_v<Record>;
    using TOpt = std::conditional_t<Const, const TEscherOPTRecord, TEscherOPTRecord>;
    using TContainer = std::conditional_t<Const, const TEscherContainerRecord, TEscherContainerRecord>;
    if (record.Id == kIdOptTable) {
        if (auto* opt = dynamic_cast<TOpt*>(&record))
            visit(*opt);
        return;
    }
    if (!record.IsContainer() || depth >= kMaxEscherDepth)
        return;
    if (auto* container = dynamic_cast<TContainer*>(&record))
        for (const auto& child : container->Children)
            ForEachOpt(*child, visit, depth + 1);
}

} // namespace

// One number for each use, in tree order and with repeats: two shapes showing picture 3 give 3
// twice. Each item can therefore stand for one reference to drop.
std::vector<int32_t> BlipUses(const TEscherRecord& tree)
{
    std::vector<int32_t> uses;
    ForEachOpt(tree, [&uses](const TEscherOPTRecord& opt) {
        for (uint16_t id : opt.BlipProps())
            if (const TOptPropertyValue* v = opt.Options().Find(id); v && v->Kind == TShapeOptionKind::Blip)
                uses.push_back(static_cast<int32_t>(v->Number));
    });
    return uses;
}

// Writes the lowered count back in little-endian order: 256 becomes 255, bytes 00 01 00 00 turning
// into FF 00 00 00. A count of zero stays zero instead of wrapping, and the entry stays in the
// store.
void DropBlipUse(TEscherBSERecord& entry)
{
    constexpr size_t RefCountAt = 24;  // cRef of the entry's header
    if (const uint32_t count = entry.GetRefCount(); count > 0 && entry.Data.size() >= RefCountAt + 4)
        for (size_t i = 0; i < 4; ++i)
            entry.Data[RefCountAt + i] = static_cast<uint8_t>((count - 1) >> (8 * i));
}

// For one entry taken out: with 3 removed, a reference to 5 becomes 4, and references to 2 or 3
// stay.
void ShiftBlipReferences(TEscherRecord& tree, int32_t removed)
{
    ForEachOpt(tree, [removed](TEscherOPTRecord& opt) {
        // A copy of the ids, since the loop changes the table it was taken from.
        const std::vector<uint16_t> ids = opt.BlipProps();
        for (uint16_t id : ids)
            if (const TOptPropertyValue* v = opt.Options().Find(id); v && v->Kind == TShapeOptionKind::Blip &&
                                                                     static_cast<int64_t>(v->Number) > removed)
                opt.RenumberBlip(id, static_cast<int32_t>(v->Number) - 1);
    });
}

// For several entries at once. The list must be ascending and use the numbers from before the
// removal, as its first item is taken as the lowest and the rest is searched by halves.
void ShiftBlipReferences(TEscherRecord& tree, const std::vector<int32_t>& removed)
{
    if (removed.empty())
        return;
    ForEachOpt(tree, [&removed](TEscherOPTRecord& opt) {
        // Most tables name no picture: nothing copied for them.
        if (opt.BlipProps().empty())
            return;
        const std::vector<uint16_t> ids = opt.BlipProps();
        for (uint16_t id : ids) {
            const TOptPropertyValue* v = opt.Options().Find(id);
            if (!v || v->Kind != TShapeOptionKind::Blip || static_cast<int64_t>(v->Number) <= removed.front())
                continue;
            // Counts the removed entries below the reference: with 2 and 5 removed, 7 has two
            // below it and becomes 5, and 4 has one and becomes 3.
            const auto before = std::lower_bound(removed.begin(), removed.end(), static_cast<int64_t>(v->Number),
                                                 [](int32_t r, int64_t n) { return r < n; }) -
                                removed.begin();
            opt.RenumberBlip(id, static_cast<int32_t>(static_cast<int64_t>(v->Number) - before));
        }
    });
}

// Changes the store only; the drawings still need ShiftBlipReferences with the same list. When
// RemoveEntries reports no change, the header and the lengths stay as they are.
void RemoveStoreEntries(TDrawingGroup& group, const std::vector<int32_t>& removed)
{
    TEscherBStoreRecord* store = group.GetBStore();
    if (!store || removed.empty() || !store->RemoveEntries(removed))
        return;
    store->Pre = static_cast<uint16_t>((store->Pre & 0xF) | (std::min(store->Children.Count(), 0xFFF) << 4));
    RefreshEscherLengths(*store);
}

// The zero-based cells a linked picture shows, or the null range when it has no picture formula,
// is a DDE link or a control, or its formula is not a plain reference or name.
TXlsCellRange LinkedPictureRange(const TEscherSpContainerRecord& shape, const TObjNameRange& nameRange)
{
    const TObjRecord* obj = ObjOfShape(shape);
    const TObjSubrecord* options = obj ? obj->Find(TObjRecord::FtPictureOptions) : nullptr;
    const TObjSubrecord* formula = obj ? obj->Find(TObjRecord::FtPictureFormula) : nullptr;
    if (!options || !formula || (options->WordAt(4) & (kPictureDde | kPictureControl)) != 0)
        return TXlsCellRange::CreateNull();
    const TByteSpan last = LastObjToken(formula->Formula.Tokens);
    // Tokens 0x23, 0x43 and 0x63 are defined names and are resolved through nameRange; everything
    // else is tried as a direct reference.
    if (last.empty() || (last[0] & 0x1F) != 0x03 || (last[0] & 0x60) == 0)
        return ReferenceRange(last);
    // A defined name: the cells it names now.
    const TCellAddressRange cells = ObjFormulaRange(last, nullptr, nameRange);
    if (!cells.IsSet())
        return TXlsCellRange::CreateNull();
    // The resolved cells count from 1 and the result from 0, as ReferenceRange gives it: row 5
    // becomes 4.
    return TXlsCellRange::Create(cells.TopLeft.Row() - 1, cells.TopLeft.Col() - 1, cells.BottomRight.Row() - 1,
                                 cells.BottomRight.Col() - 1);
}

} // namespace zv
