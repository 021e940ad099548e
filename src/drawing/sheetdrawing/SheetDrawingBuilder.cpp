/*
 * Turns built shapes into the drawing records of a BIFF8 sheet, and a workbook's pictures and
 * shape id clusters into its drawing group records. A sheet's SaveTo reserves ids in the group,
 * writes the OfficeArt tree into one byte stream through TShapeWriter, then cuts that stream into
 * carrier records with the OBJ and TXO records between them. Saving a sheet also counts picture
 * uses in the group, so the group has to be saved after its sheets. A shape added to a drawing in
 * memory goes through the same writer, and its records are then read into the tree.
 */
#include "drawing/sheetdrawing/SheetDrawingBuilder.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/ZuraVezException.h"
#include "drawing/officeart/BlipFromBytes.h"
#include "drawing/officeart/EscherBytes.h"
#include "drawing/officeart/OptHyperlink.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/officeart/SolverRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/ObjTemplates.h"
#include "drawingmodel/shapes/ShapeOptionList.h"
#include "model/BaseRecord.h"
#include "drawing/sheetdrawing/DrawingRecordIds.h"

namespace zv {

namespace {

using namespace drawingrecords;
// The most data one BIFF8 record can hold; anything longer is split over several records.
constexpr size_t kMaxRecordData = 8224;

using escherbytes::Put16;

using escherbytes::Put32;

// Overwrites four bytes in place, lowest first; they must already exist.
void Set32(TBytes& b, size_t at, uint32_t v)
{
    for (size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

TRecordPtr<TxBaseRecord> BuildObjRecord(const TBuiltShape& shape, int32_t objId)
{
    // A ready body is used as it is except for its id: the flags, picture options and formula of
    // the shape are not consulted.
    if (!shape.ObjBody.empty()) {
        TObjRecord obj = TObjRecord::Read(shape.ObjBody);
        obj.SetObjId(objId);
        return MakeRecord<TxBaseRecord>(kIdObj, obj.Save());
    }
    TBytes b;
    Put16(b, 0x15);
    Put16(b, 0x12);
    Put16(b, static_cast<uint32_t>(shape.ObjType));
    Put16(b, static_cast<uint32_t>(objId));
    // Locked, printed, automatic fill and automatic line together give 0x6011, the default of
    // CommonFlags.
    uint32_t flags = (shape.AutoFill ? 0x2000 : 0) | (shape.AutoLine ? 0x4000 : 0);
    flags |= shape.Locked ? 0x0001 : 0;
    flags |= shape.DefaultSize ? 0x0004 : 0;
    flags |= shape.Published ? 0x0008 : 0;
    flags |= shape.Print ? 0x0010 : 0;
    flags |= shape.Disabled ? 0x0080 : 0;
    Put16(b, flags);
    b.insert(b.end(), 12, 0);
    if (shape.ObjType == TBuiltObjType::Picture) {
        Put16(b, 0x07);  // clipboard format
        Put16(b, 2);
        Put16(b, 0xFFFF);
        Put16(b, 0x08);  // picture options
        Put16(b, 2);
        Put16(b, shape.PictureOptions);
    } else if (shape.ObjType == TBuiltObjType::Comment) {
        Put16(b, 0x0D);
        Put16(b, 0x16);
        b.insert(b.end(), 0x16, 0);
    }
    if (shape.Control)
        AppendFormControlSubrecords(*shape.Control, b);
    // Four zero bytes are an end subrecord of type 0 and length 0. They come after the control's
    // subrecords and before WithPictureFormula, which parses the finished body.
    Put32(b, 0);  // end
    // A control's picture formula carries its links: pictures of cells only.
    if (shape.ObjType == TBuiltObjType::Picture && !shape.PictureFormula.empty() && (shape.PictureOptions & 0x0010) == 0)
        b = WithPictureFormula(b, shape.PictureFormula);
    return MakeRecord<TxBaseRecord>(kIdObj, std::move(b));
}

namespace {

// An OfficeArt stream with its containers' lengths filled in when they close.
class TEscherStream {
public:
    void Header(uint16_t version, uint16_t instance, uint16_t id, uint32_t length)
    {
        // The version takes the low 4 bits and the instance the 12 above: version 3 with instance
        // 5 gives 0x0053. Callers keep counts within 0xFFF, as higher bits would be lost.
        Put16(Bytes, static_cast<uint32_t>(instance) << 4 | version);
        Put16(Bytes, id);
        Put32(Bytes, length);
    }
    void Open(uint16_t id, uint16_t instance = 0)
    {
        // Version 0xF marks a container. Its length stays 0 until Close knows it.
        Header(0xF, instance, id, 0);
        open_.push_back(Bytes.size());
    }
    void Close()
    {
        // Closes the innermost open container, so every Close needs an Open before it. The length
        // field is the last four bytes of the header: for a container opened at offset 0 the body
        // starts at 8, and with 24 bytes written, 16 is stored at offset 4.
        const size_t start = open_.back();
        open_.pop_back();
        Set32(Bytes, start - 4, static_cast<uint32_t>(Bytes.size() - start));
    }
    void Data(uint16_t version, uint16_t instance, uint16_t id, const TBytes& body)
    {
        Header(version, instance, id, static_cast<uint32_t>(body.size()));
        Bytes.insert(Bytes.end(), body.begin(), body.end());
    }
    // A client record whose OBJ or TXO follows in its own BIFF record.
    void ClientRecord(uint16_t id, TRecordPtr<TxBaseRecord> record)
    {
        // The header says length 0 because the data lives outside the stream. The offset just
        // after it is where the stream is cut later.
        Header(0, 0, id, 0);
        Breaks.emplace_back(Bytes.size(), std::move(record));
    }

    TBytes Bytes;
    // Cut offsets with the record that goes in at each; they rise because the stream only grows.
    std::vector<std::pair<size_t, TRecordPtr<TxBaseRecord>>> Breaks;

private:
    // Where the body of each open container starts, innermost last.
    std::vector<size_t> open_;
};

// The shape property table: simple values, then the complex data.
class TOptBuilder {
public:
    // Appends without looking for an entry of the same id; MergeBits is for groups that may
    // already be there.
    void Add(uint16_t id, uint32_t value) { entries_.push_back({id, value, {}}); }
    // The simple entries of a whole OPT record (a template's).
    void AddRecord(const TBytes& record)
    {
        // Skips the 8-byte record header, then takes six bytes an entry. Complex data behind the
        // table would be misread as entries, so the record may hold simple ones only. The top byte
        // is made unsigned before its shift to keep clear of the sign bit.
        for (size_t at = 8; at + 6 <= record.size(); at += 6)
            Add(static_cast<uint16_t>(record[at] | record[at + 1] << 8),
                static_cast<uint32_t>(record[at + 2] | record[at + 3] << 8 | record[at + 4] << 16) |
                    static_cast<uint32_t>(record[at + 5]) << 24);
    }
    // Bits set in a boolean group, added when the table lacks it.
    void MergeBits(uint16_t id, uint32_t bits)
    {
        // Bits are only added, not cleared. With 0x00080008 present, merging 0x00020002 gives
        // 0x000A000A; the upper half tells which of the lower bits count.
        for (TEntry& e : entries_)
            if (e.Id == id) {
                e.Value |= bits;
                return;
            }
        Add(id, bits);
    }
    void AddComplex(uint16_t id, TBytes data)
    {
        if (data.empty())
            return;
        const auto size = static_cast<uint32_t>(data.size());
        // Bit 0x8000 marks a complex property: its value is the byte count, and the data itself
        // follows the table.
        entries_.push_back({static_cast<uint16_t>(id | 0x8000), size, std::move(data)});
    }
    void AddString(uint16_t id, const std::u16string& text)
    {
        if (text.empty())
            return;
        TBytes data;
        for (char16_t c : text)
            Put16(data, c);
        // The closing zero counts in the size, so "AB" takes six bytes.
        Put16(data, 0);
        entries_.push_back({static_cast<uint16_t>(id | 0x8000), static_cast<uint32_t>(data.size()), data});
    }
    void WriteTo(TEscherStream& stream)
    {
        // Sorted by property number without the flag bits 0x8000 and 0x4000. The sort is stable,
        // so entries with the same number stay in the order they were added.
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const TEntry& a, const TEntry& b) { return (a.Id & 0x3FFF) < (b.Id & 0x3FFF); });
        TBytes body;
        for (const TEntry& e : entries_) {
            Put16(body, e.Id);
            Put32(body, e.Value);
        }
        // Complex data must follow in the order of the table, since a reader finds each piece only
        // by adding up the sizes before it.
        for (const TEntry& e : entries_)
            body.insert(body.end(), e.Complex.begin(), e.Complex.end());
        stream.Data(3, static_cast<uint16_t>(entries_.size()), 0xF00B, body);
    }

private:
    // Id includes its flag bits; Complex is empty for a simple property.
    struct TEntry {
        uint16_t Id;
        uint32_t Value;
        TBytes Complex;
    };
    std::vector<TEntry> entries_;
};

} // namespace

// The TXO with its text and runs in CONTINUE records.
TRecordPtr<TxBaseRecord> NewTxoRecord(const std::u16string& text, const std::vector<TTxoRun>& textRuns,
                                      uint16_t options, uint16_t rotation)
{
    // The count field has 16 bits, so longer text is cut to 65535 characters.
    const size_t chars = std::min<size_t>(text.size(), 0xFFFF);
    std::vector<TTxoRun> runs;
    if (chars > 0) {
        // Keeps the runs that start inside the text and in rising order; of two at the same
        // position the first wins. For five characters and runs at 2, 2 and 9, only the first run
        // at 2 stays. Adding one at 0 and the closing one at 5 then gives three runs, 24 bytes.
        for (const TTxoRun& run : textRuns)
            if (run.First >= 0 && static_cast<size_t>(run.First) < chars &&
                (runs.empty() || run.First > runs.back().First))
                runs.push_back(run);
        if (runs.empty() || runs.front().First != 0)
            runs.insert(runs.begin(), TTxoRun{0, 0});
        runs.push_back(TTxoRun{static_cast<int32_t>(chars), 0});
    }
    TBytes body;
    Put16(body, options);
    Put16(body, rotation <= 3 ? rotation : 0);
    body.insert(body.end(), 6, 0);
    Put16(body, static_cast<uint32_t>(chars));
    Put16(body, static_cast<uint32_t>(runs.size() * 8));
    Put16(body, 0);
    Put16(body, 0);  // no formula
    TRecordPtr<TxBaseRecord> txo = MakeRecord<TxBaseRecord>(kIdTxo, std::move(body));
    TxBaseRecord* last = txo.get();
    // Each piece is attached to the record before it, not to the TXO itself. The raw pointer is
    // taken before ownership moves, so the next piece can find its place.
    auto chain = [&last](TBytes data) {
        TRecordPtr<TContinueRecord> next = MakeRecord<TContinueRecord>(std::move(data));
        TContinueRecord* raw = next.get();
        last->AddContinue(std::move(next));
        last = raw;
    };
    // One byte goes to the character-width flag and two to each character, so a record holds 4111;
    // 5000 characters make pieces of 4111 and 889.
    const size_t perPiece = (kMaxRecordData - 1) / 2;
    for (size_t at = 0; at < chars; at += perPiece) {
        // Every piece of text repeats the flag, here 1 for two-byte characters.
        TBytes piece{1};
        for (size_t i = at; i < std::min(chars, at + perPiece); ++i)
            Put16(piece, text[i]);
        chain(std::move(piece));
    }
    // Runs start in a record of their own, at most 1028 in each, so none is split across two
    // records.
    const size_t runsPerPiece = kMaxRecordData / 8;
    for (size_t at = 0; at < runs.size(); at += runsPerPiece) {
        TBytes piece;
        for (size_t i = at; i < std::min(runs.size(), at + runsPerPiece); ++i) {
            Put16(piece, static_cast<uint32_t>(runs[i].First));
            Put16(piece, static_cast<uint32_t>(runs[i].Font));
            Put32(piece, 0);
        }
        chain(std::move(piece));
    }
    return txo;
}

namespace {

TRecordPtr<TxBaseRecord> TxoRecord(const TBuiltShape& shape)
{
    return NewTxoRecord(shape.Text, shape.Runs, shape.TxoOptions, shape.TextRotation);
}

// Goes down to the same depth as TShapeWriter::Write, so the ids reserved from this count cover
// the shapes written.
int32_t CountShapes(const TBuiltShape& shape, int32_t depth)
{
    int32_t n = 1;
    if (depth < TSheetDrawingBuilder::MaxGroupDepth)
        for (const TBuiltShape& child : shape.Children)
            n += CountShapes(child, depth + 1);
    return n;
}

// Writes shapes depth first, numbering them in that order, and notes file ids and connectors on
// the way. WriteConnectorRules has to come after the last shape, because a connector may join one
// written later. The noted connectors point at the caller's shapes, which must live until then.
class TShapeWriter {
public:
    TShapeWriter(TEscherStream& stream, TDrawingGroupBuilder& group, uint32_t firstShapeId)
        : stream_(stream), group_(group), nextShapeId_(firstShapeId)
    {
    }

    void Write(const TBuiltShape& shape, int32_t& objId, int32_t depth)
    {
        const bool isGroup = shape.ObjType == TBuiltObjType::Group;
        if (isGroup) {
            stream_.Open(0xF003);
            // A group's own shape comes first in its container and takes its object number before
            // its members: a group at 5 with two members uses 5, 6 and 7, leaving objId at 8.
            WriteShape(shape, objId++, depth, true);
            // Below the depth limit members are left out, while the group itself is still written.
            if (depth < TSheetDrawingBuilder::MaxGroupDepth)
                for (const TBuiltShape& child : shape.Children)
                    Write(child, objId, depth + 1);
            stream_.Close();
        } else {
            WriteShape(shape, objId++, depth, false);
        }
    }
    uint32_t LastShapeId() const { return nextShapeId_ - 1; }

    // The solver container with a connector rule for each connector written,
    // its ends found by the file ids of the shapes they join.
    void WriteConnectorRules()
    {
        if (connectors_.empty())
            return;
        // The instance holds the number of rules, capped at what its 12 bits allow.
        stream_.Open(0xF005, static_cast<uint16_t>(std::min<size_t>(connectors_.size(), 0xFFF)));
        uint32_t ruleId = 0;
        // A negative or unknown file id gives shape 0, an unconnected end, whose site is then
        // written as 0 as well.
        const auto shapeOf = [this](int64_t fileId) -> uint32_t {
            const auto it = fileIds_.find(fileId);
            return fileId >= 0 && it != fileIds_.end() ? it->second : 0;
        };
        const auto site = [](int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, INT32_MAX)); };
        for (const TConnector& c : connectors_) {
            TBytes rule;
            // Rule ids run 2, 4, 6. The six values make 24 bytes, in the order ReadConnections
            // reads them: the two ends at offsets 4 and 8, their sites at 16 and 20.
            Put32(rule, ruleId += 2);
            const uint32_t a = shapeOf(c.Shape->StartShape), b = shapeOf(c.Shape->EndShape);
            Put32(rule, a);
            Put32(rule, b);
            Put32(rule, c.ShapeId);
            Put32(rule, a ? site(c.Shape->StartSite) : 0);
            Put32(rule, b ? site(c.Shape->EndSite) : 0);
            stream_.Data(1, 0, 0xF012, rule);
        }
        stream_.Close();
    }

private:
    void WriteShape(const TBuiltShape& shape, int32_t objId, int32_t depth, bool isGroup)
    {
        stream_.Open(0xF004);
        if (isGroup) {
            // The coordinate space in which the child anchors of the group's members are measured.
            TBytes rect;
            for (int32_t v : shape.GroupSpace)
                Put32(rect, static_cast<uint32_t>(v));
            stream_.Data(1, 0, 0xF009, rect);
        }
        TBytes sp;
        const uint32_t shapeId = nextShapeId_++;
        Put32(sp, shapeId);
        // If two shapes share a file id, the first keeps it.
        if (shape.FileShapeId >= 0)
            fileIds_.emplace(shape.FileShapeId, shapeId);
        if (shape.IsConnector && !isGroup) {
            connectors_.push_back({&shape, shapeId});
        }
        // A group has bit 0x0001 in place of 0x0800, which says a shape type is given. Top-level
        // shapes are marked as anchored (0x0200), members as children (0x0002). A nested group
        // gets both and, when not flipped, ends up with 0x0203.
        uint32_t flags = isGroup ? 0x0001 : 0x0800;
        flags |= shape.IsConnector && !isGroup ? static_cast<uint32_t>(ShapeConnector) : 0u;
        flags |= depth > 0 ? 0x0002 : 0x0200;
        if (isGroup && depth > 0)
            flags |= 0x0200;
        flags |= shape.FlipH ? static_cast<uint32_t>(ShapeFlipH) : 0u;
        flags |= shape.FlipV ? static_cast<uint32_t>(ShapeFlipV) : 0u;
        Put32(sp, flags);
        stream_.Data(2, isGroup ? 0 : shape.ShapeType, 0xF00A, sp);
        TOptBuilder opt;
        // A template supplies the whole table and only the texts and the hidden bit are added to
        // it. The picture use is counted here because GenericOpt, which does so otherwise, is
        // skipped.
        if (shape.OptTemplate) {
            opt.AddRecord(OptTemplateRecord(*shape.OptTemplate, static_cast<uint32_t>(std::max(shape.BlipIndex, 0))));
            if (shape.BlipIndex > 0)
                group_.AddReference(shape.BlipIndex);
            opt.AddString(896, shape.Name);
            opt.AddString(897, shape.AltText);
            if (shape.Hidden)
                opt.MergeBits(959, 0x00020002);
        } else {
            GenericOpt(shape, opt);
        }
        if (shape.HasText && TextFlowOfRotation(shape.TextRotation) != 0)
            opt.Add(136, TextFlowOfRotation(shape.TextRotation));
        // Merged, since GenericOpt may already have written this boolean group for the text.
        if (shape.FitShapeToText)
            opt.MergeBits(191, 0x00020002);
        opt.WriteTo(stream_);
        // A hover link without target still has its action and tooltip.
        if (!shape.DrawingML.Empty() || HasLinkSettings(shape.DrawingML.Hover)) {
            uint16_t entries = 0;
            // The call also sets the entry count, which the header needs as its instance, so the
            // body is built first.
            TBytes kept = TEscherXlsxShapeRecord::KeptDrawingMLBody(shape.DrawingML, entries);
            stream_.Data(3, entries, 0xF122, kept);
        }
        // A shape gets one anchor: a member its box in the group's space, others their cells. A
        // member without a box falls back to the cell anchor if that is set.
        if (depth > 0 && shape.HasChildRect) {
            // A member turned by a quarter keeps the box it turns into, as
            // the spreadsheet's own files store it.
            TEscherChildAnchorRecord child(MakeEscherHeader(0, 0xF00F, 16), nullptr, nullptr, nullptr);
            child.Left = shape.ChildRect[0];
            child.Top = shape.ChildRect[1];
            child.Right = shape.ChildRect[2];
            child.Bottom = shape.ChildRect[3];
            child.ApplyRotation(shape.Rotation);
            TBytes rect;
            for (int64_t v : child.GetRect())
                Put32(rect, static_cast<uint32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
            stream_.Data(0, 0, 0xF00F, rect);
        } else if (shape.Anchor.IsSet()) {
            // Rows and columns past 16 bits in the wide form.
            const bool wide = TEscherImageAnchorRecord::NeedsWideBody(shape.Anchor);
            stream_.Data(0, wide ? TEscherImageAnchorRecord::WideInstance : 0, 0xF010,
                         TEscherImageAnchorRecord::BodyOf(shape.Anchor));
        }
        // OBJ before TXO: the order of these two headers is the order in which the records land
        // between the carriers.
        stream_.ClientRecord(0xF011, BuildObjRecord(shape, objId));
        if (shape.HasText)
            stream_.ClientRecord(0xF00D, TxoRecord(shape));
        stream_.Close();
    }

    void GenericOpt(const TBuiltShape& shape, TOptBuilder& opt)
    {
        // Degrees as 16.16 fixed point: 90 is stored as 0x005A0000.
        if (shape.Rotation != 0)
            opt.Add(4, static_cast<uint32_t>(DoubleToFixed(shape.Rotation)));
        // A picture without the lock states it outright: 0x00800000 marks the bit as given and
        // leaves it off.
        if (shape.LockAspectRatio || shape.BlipIndex > 0)
            opt.Add(127, shape.LockAspectRatio ? 0x00800080 : 0x00800000);
        if (shape.BlipIndex > 0) {
            // Flag 0x4000 says the value is a 1-based index into the group's picture store.
            opt.Add(0x4000 | 260, static_cast<uint32_t>(shape.BlipIndex));
            group_.AddReference(shape.BlipIndex);
    }
    // cropFromTop, cropFromBottom, cropFromLeft, cropFromRight.
    for (uint16_t i = 0; i < 4; ++i)
        if (shape.Crop[i] != 0)
            opt.Add(static_cast<uint16_t>(256 + i), static_cast<uint32_t>(shape.Crop[i]));
    if (shape.HasText) {
        opt.Add(128, 0);
        opt.Add(191, 0x00080008);
    }
    // A comment box's fill (its line comes with the shape's options); other
    // shapes keep the defaults. The box answers what its table says.
    if (shape.ObjType == TBuiltObjType::Comment) {
        opt.Add(385, shape.FillColor);
        // A comment without fill settings counts as filled; 0x00100000 turns the fill off
        // explicitly.
        opt.Add(447, !shape.ShapeFill || shape.ShapeFill->HasFill ? 0x00100010 : 0x00100000);
    }
    for (const auto& [id, value] : shape.Options)
        opt.Add(id, value);
    if (shape.ClickHyperlink.HasValue())
        opt.AddComplex(898, EncodeShapeHyperlink(shape.ClickHyperlink));
    opt.AddString(TShapeOptions::PibName, shape.PictureName);
    opt.AddString(896, shape.Name);
    opt.AddString(897, shape.AltText);
    opt.Add(959, shape.Hidden ? 0x00020002 : 0x00020000);
    }

    struct TConnector {
        const TBuiltShape* Shape;
        uint32_t ShapeId;
    };

    TEscherStream& stream_;
    TDrawingGroupBuilder& group_;
    uint32_t nextShapeId_;
    // File ids to the shape ids written for them, used to resolve connector ends.
    std::map<int64_t, uint32_t> fileIds_;
    std::vector<TConnector> connectors_;
};

// Carrier records of the bytes from..to, none longer than a record holds.
void AddCarriers(TMiscRecordList& records, int32_t id, const TBytes& bytes, size_t from, size_t to)
{
    // An empty range adds no record; 20000 bytes give records of 8224, 8224 and 3552.
    for (size_t at = from; at < to; at += kMaxRecordData) {
        const size_t end = std::min(to, at + kMaxRecordData);
        records.Add(MakeRecord<TxBaseRecord>(id, TBytes(bytes.begin() + static_cast<ptrdiff_t>(at),
                                                        bytes.begin() + static_cast<ptrdiff_t>(end))));
    }
}

// The drawing bytes cut where client data follows, with the OBJ and TXO
// records between the carriers, as a sheet's records hold them.
void CarriersWithClientData(TEscherStream& s, TMiscRecordList& records)
{
    size_t from = 0;
    // The records are moved out of the stream, so this can run only once for it.
    for (auto& [at, record] : s.Breaks) {
        AddCarriers(records, kIdDrawing, s.Bytes, from, at);
        records.Add(std::move(record));
        from = at;
    }
    // Closing a container adds no bytes, so after the last client record only connector rules can
    // remain; without them no carrier follows.
    AddCarriers(records, kIdDrawing, s.Bytes, from, s.Bytes.size());
}

// Opens a drawing's container and its patriarch group, and writes the
// drawing header and the patriarch's own shape.
void OpenDrawing(TEscherStream& s, uint32_t drawingId, uint32_t shapeCount, uint32_t lastShapeId,
                 uint32_t patriarchId)
{
    // Two containers are still open on return, the drawing and the patriarch group, and the caller
    // closes both.
    s.Open(0xF002);
    TBytes dg;
    Put32(dg, shapeCount);
    Put32(dg, lastShapeId);
    s.Data(0, static_cast<uint16_t>(drawingId & 0xFFF), 0xF008, dg);
    s.Open(0xF003);
    // The patriarch: the group of all the sheet's shapes.
    s.Open(0xF004);
    s.Data(1, 0, 0xF009, TBytes(16, 0));
    TBytes sp;
    Put32(sp, patriarchId);
    // Group (0x0001) and patriarch (0x0004).
    Put32(sp, 0x0005);
    s.Data(2, 0, 0xF00A, sp);
    s.Close();
}

} // namespace

// --- Drawing group ---------------------------------------------------------------------

int32_t TDrawingGroupBuilder::AddPicture(TByteSpan bytes, TXlsImgType kind)
{
    TBytes entry = NewBSEFromPicture(bytes, kind);
    std::array<uint8_t, 16> uid{};
    // The picture's 16-byte uid follows the 8-byte record header and two type bytes.
    std::copy_n(entry.begin() + 10, 16, uid.begin());
    // The stored entry counts its uses (bytes 32-35): an equal picture is
    // the same but for that count.
    const auto sameButCount = [](const TBytes& a, const TBytes& b) {
        constexpr size_t countAt = 32, countEnd = 36;
        return a.size() == b.size() && a.size() >= countEnd &&
               std::equal(a.begin(), a.begin() + countAt, b.begin()) &&
               std::equal(a.begin() + countEnd, a.end(), b.begin() + countEnd);
    };
    const auto found = byUid_.find(uid);
    // An equal uid is not enough: the rest of the entry must match too. Indexes are 1-based, hence
    // the minus one.
    if (found != byUid_.end() && sameButCount(entries_[static_cast<size_t>(found->second - 1)], entry))
        return found->second;
    entries_.push_back(std::move(entry));
    const auto index = static_cast<int32_t>(entries_.size());
    byUid_.emplace(uid, index);
    return index;
}

void TDrawingGroupBuilder::AddReference(int32_t blipIndex)
{
    // Index 0 and indexes beyond the store are ignored, which lets AddShapeToDrawing write with an
    // empty group.
    if (blipIndex < 1 || static_cast<size_t>(blipIndex) > entries_.size())
        return;
    TBytes& e = entries_[static_cast<size_t>(blipIndex - 1)];
    const uint32_t count = e[32] | e[33] << 8 | e[34] << 16 | static_cast<uint32_t>(e[35]) << 24;
    Set32(e, 32, count + 1);
}

void TDrawingGroupBuilder::NewDrawing(uint32_t shapes, uint32_t& drawingId, uint32_t& firstShapeId)
{
    drawingId = static_cast<uint32_t>(drawings_.size()) + 1;
    // Ids of a cluster: 1024 per cluster, the first cluster starting at 1024.
    const uint32_t clusters = (shapes + 1) / 1024 + 1;
    // Clusters are not shared between drawings: if the first drawing takes one cluster, its ids
    // start at 1024 and those of the second at 2048.
    firstShapeId = (clusters_ + 1) * 1024;
    drawings_.push_back({drawingId, clusters, shapes});
    clusters_ += clusters;
}

void TDrawingGroupBuilder::SaveTo(TMiscRecordList& records) const
{
    records.Clear();
    TEscherStream s;
    s.Open(0xF000);
    TBytes dgg;
    // The upper bound of all shape ids reserved so far, followed by the number of clusters plus
    // one.
    Put32(dgg, (clusters_ + 1) * 1024);
    Put32(dgg, clusters_ + 1);
    uint32_t saved = 0;
    for (const TDrawingIds& d : drawings_)
        saved += d.Shapes;
    Put32(dgg, saved);
    Put32(dgg, static_cast<uint32_t>(drawings_.size()));
    for (const TDrawingIds& d : drawings_) {
        // Spreads the ids over the drawing's clusters: 1500 shapes have two, holding 1024 and 477.
        uint32_t left = d.Shapes + 1;
        for (uint32_t i = 0; i < d.Clusters; ++i) {
            Put32(dgg, d.Id);
            Put32(dgg, std::min<uint32_t>(left, 1024));
            left -= std::min<uint32_t>(left, 1024);
        }
    }
    s.Data(0, 0, 0xF006, dgg);
    if (!entries_.empty()) {
        s.Open(0xF001, static_cast<uint16_t>(std::min<size_t>(entries_.size(), 0xFFF)));
        // The entries are complete records with their own headers, so they are copied as they are.
        for (const TBytes& e : entries_)
            s.Bytes.insert(s.Bytes.end(), e.begin(), e.end());
        s.Close();
    }
    s.Close();
    AddCarriers(records, kIdDrawingGroup, s.Bytes, 0, s.Bytes.size());
}

// --- Sheet drawing ----------------------------------------------------------------------

int32_t TSheetDrawingBuilder::Add(TBuiltShape shape)
{
    const int32_t id = nextObjId_;
    // Reserves numbers for the members too: after a group with two members gets 5, the next shape
    // gets 8.
    nextObjId_ += CountShapes(shape, 0);
    objIds_.push_back(id);
    shapes_.push_back(std::move(shape));
    return id;
}

void TSheetDrawingBuilder::SaveTo(TDrawingGroupBuilder& group, TMiscRecordList& records) const
{
    records.Clear();
    // An empty sheet returns before NewDrawing, so it uses up no drawing id.
    if (shapes_.empty())
        return;
    uint32_t count = 0;
    for (const TBuiltShape& shape : shapes_)
        count += static_cast<uint32_t>(CountShapes(shape, 0));
    uint32_t drawingId = 0, firstShapeId = 0;
    // The extra one is the patriarch, which takes the first id. With three shapes and a first id
    // of 1024, the shapes get 1025 to 1027.
    group.NewDrawing(count + 1, drawingId, firstShapeId);

    TEscherStream s;
    OpenDrawing(s, drawingId, count + 1, firstShapeId + count, firstShapeId);
    TShapeWriter writer(s, group, firstShapeId + 1);
    for (size_t i = 0; i < shapes_.size(); ++i) {
        // A copy, because Write advances it; saving again gives the same numbers.
        int32_t objId = objIds_[i];
        writer.Write(shapes_[i], objId, 0);
    }
    // Closes the patriarch group first, as the connector rules belong beside it in the drawing
    // container that the second Close ends.
    s.Close();
    writer.WriteConnectorRules();
    s.Close();

    CarriersWithClientData(s, records);
}

// --- Shapes added to a drawing in memory -------------------------------------------------

void CreateSheetDrawing(TEscherDrawingTree& tree, TDrawingGroup& group)
{
    if (!tree.Root())
        tree.CreateEmpty(group);
}

uint32_t TextFlowOfRotation(uint16_t txoRotation)
{
    // Stacked, turned left, turned right.
    constexpr uint32_t flows[] = {0, 5, 2, 3};
    // An unknown rotation gives 0, horizontal text, for which WriteShape adds no property.
    return txoRotation <= 3 ? flows[txoRotation] : 0;
}

TEscherSpContainerRecord& AddShapeToDrawing(TEscherDrawingTree& tree, const TBuiltShape& shape)
{
    TEscherDwgCache* cache = tree.Cache();
    if (!tree.Root() || !cache || !cache->Dg || !cache->Patriarch)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    // Object ids have 16 bits, so a drawing that has used them up raises.
    const int64_t objId = cache->MaxObjId + 1;
    if (objId > 0xFFFF)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    TEscherStream s;
    // Only satisfies the writer: it holds no pictures, so uses are not counted here, and the shape
    // id comes from the drawing itself.
    TDrawingGroupBuilder noPictures;
    TShapeWriter writer(s, noPictures, cache->Dg->NewShapeId());
    TBuiltShape single = shape;
    // Just the one shape is added, without members.
    single.Children.clear();
    int32_t id = static_cast<int32_t>(objId);
    writer.Write(single, id, 0);
    TMiscRecordList records;
    CarriersWithClientData(s, records);
    tree.AppendShape(records);
    // The new shape is the patriarch's last child. The cast holds for a plain shape only, as a
    // group would arrive as a group container.
    auto& added = static_cast<TEscherSpContainerRecord&>(*cache->Patriarch->LastChild());
    // The anchor as given, also of a chart sheet's shape (the records were
    // read as a worksheet's).
    if (auto* anchor = dynamic_cast<TEscherImageAnchorRecord*>(added.ClientAnchor); anchor && shape.Anchor.IsSet())
        anchor->SetAnchor(shape.Anchor);
    return added;
}

void AddConnectorRule(TEscherDrawingTree& tree, const TEscherSpContainerRecord& connector, int64_t startShape,
                      int64_t startSite, int64_t endShape, int64_t endSite)
{
    TEscherDwgCache* cache = tree.Cache();
    TEscherContainerRecord* root = tree.Root();
    if (!root || !cache || !connector.Shape)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    // The containers above count the bytes added, as if they were read.
    const auto grow = [](TEscherContainerRecord* from, int32_t bytes) {
        // Climbs to the root, stopping each sum at INT32_MAX instead of overflowing.
        for (TEscherContainerRecord* c = from; c; c = c->Parent) {
            c->Length = static_cast<int32_t>(std::min<int64_t>(int64_t{c->Length} + bytes, INT32_MAX));
            c->Loaded = static_cast<int32_t>(std::min<int64_t>(int64_t{c->Loaded} + bytes, INT32_MAX));
        }
    };
    TEscherSolverContainerRecord* solver = cache->Solver;
    if (!solver) {
        auto made = std::make_unique<TEscherSolverContainerRecord>(TEscherRecordHeader{0x000F, 0xF005, 0}, root,
                                                                   cache, root->DwgGroupCache);
        solver = made.get();
        root->Children.Add(std::move(made));
        // An empty container is just its 8-byte header.
        grow(root, 8);
    }
    // An end without a shape gets site 0, as in WriteConnectorRules.
    std::unique_ptr<TEscherConnectorRuleRecord> rule = TEscherConnectorRuleRecord::CreateFromXlsx(
        solver, cache, solver->DwgGroupCache, startShape, endShape, false, connector.Shape->GetShapeId(),
        startShape > 0 ? startSite : 0, endShape > 0 ? endSite : 0);
    rule->ResolveShapes();
    solver->Children.Add(std::move(rule));
    // The 8-byte header and the rule's six 32-bit values.
    grow(solver, 8 + 24);
}

} // namespace zv
