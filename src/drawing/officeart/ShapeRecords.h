#pragma once
// Shape containers and the records inside them: the shape record, group
// coordinates and child anchors, the cell anchor of a worksheet shape and
// the size of a header/footer picture, and the client-data and client-text-
// box records that own the OBJ and TXO data read after them.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "drawing/officeart/EscherCaches.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawingmodel/anchors/AbsoluteAnchorRect.h"
#include "core/XlsCellRange.h"
#include "drawingmodel/anchors/ClientAnchor.h"
#include "drawingmodel/text/DrawingRichText.h"

namespace zv {

class TEscherSpRecord;
class TEscherBaseClientAnchorRecord;
class TEscherChildAnchorRecord;

// One shape (0xF004).
class TEscherSpContainerRecord : public TEscherContainerRecord {
public:
    using TEscherContainerRecord::TEscherContainerRecord;
    ~TEscherSpContainerRecord() override;

    void SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const override;
    void SplitRecords(TBreakList& breaks) const override;
    int64_t TotalSizeNoSplit() const override;
    // Its client data is not written.
    bool IsSkippedOnSave() const;
    // Row1 of the client anchor, or 0.
    int32_t ClientAnchorRow() const;

    TEscherSpRecord* Shape = nullptr;
    TEscherRecord* Opt = nullptr;
    TEscherBaseClientAnchorRecord* ClientAnchor = nullptr;
    TEscherChildAnchorRecord* ChildAnchor = nullptr;
};

// A group of shapes (0xF003); the first one of a drawing is its patriarch.
class TEscherSpgrContainerRecord : public TEscherContainerRecord {
public:
    TEscherSpgrContainerRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                               TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache);
    ~TEscherSpgrContainerRecord() override;
};

// The group-coordinate record of a shape container, or nil.
class TEscherSpgrRecord;
TEscherSpgrRecord* FindSpgrRecord(const TEscherSpContainerRecord& shape);

enum TShapeFlags : uint32_t {
    ShapeGroup = 0x1,
    ShapeChild = 0x2,
    ShapePatriarch = 0x4,
    ShapeDeleted = 0x8,
    ShapeOle = 0x10,
    ShapeHaveMaster = 0x20,
    ShapeFlipH = 0x40,
    ShapeFlipV = 0x80,
    ShapeConnector = 0x100,
    ShapeHaveAnchor = 0x200,
    ShapeBackground = 0x400,
    ShapeHaveSpt = 0x800,
};

// Shape record (0xF00A): instance = shape type; id and flags.
class TEscherSpRecord : public TEscherDataRecord {
public:
    TEscherSpRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                    TEscherDwgGroupCache* groupCache);
    ~TEscherSpRecord() override;

    uint32_t GetShapeId() const { return U32At(0); }
    uint32_t GetFlags() const { return U32At(4); }
    int32_t GetShapeType() const { return GetInstance(); }
    void AfterLoad() override;
    // Types from 1000 up are the system's own kinds, written as the nearest
    // stored kind.
    void SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const override;

protected:
    // A copy takes a new id from its drawing's header, when it has one.
    void AfterCopy(const TEscherRecord& source, TEscherCopyContext& context) override;

private:
    bool cached_ = false;
};

// Left, top, right, bottom as four signed 32-bit values (group
// coordinates 0xF009 and child anchors 0xF00F).
class TEscherBaseChildAnchorRecord : public TEscherDataRecord {
public:
    using TEscherDataRecord::TEscherDataRecord;
    void AfterLoad() override;
    std::array<int64_t, 4> GetRect() const { return {Left, Top, Right, Bottom}; }

    int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TEscherSpgrRecord : public TEscherBaseChildAnchorRecord {
public:
    using TEscherBaseChildAnchorRecord::TEscherBaseChildAnchorRecord;
};

class TEscherChildAnchorRecord : public TEscherBaseChildAnchorRecord {
public:
    TEscherChildAnchorRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                             TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache);
    ~TEscherChildAnchorRecord() override;
    // Turns the box about its centre for angles of 45-135 and 225-315.
    void ApplyRotation(double angle);
};

// The client anchor (0xF010) of any drawing.
class TEscherBaseClientAnchorRecord : public TEscherDataRecord {
public:
    TEscherBaseClientAnchorRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                                  TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache);
    ~TEscherBaseClientAnchorRecord() override;

    int32_t Row1 = 0;
    int32_t Col1 = 0;
};

// Two cell corners with offsets: the anchor of worksheet and chart shapes.
class TEscherImageAnchorRecord : public TEscherBaseClientAnchorRecord {
public:
    TEscherImageAnchorRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                             TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache, bool inChartSheet);

    // Decodes the 18-byte body once it is complete, also when it came in
    // pieces; fields the body does not hold stay 0. From then on the fields
    // are the anchor: the body is not kept, and bytes are made only for
    // writing. A body in the wide form (instance WideInstance, WideLength
    // bytes: the 18 bytes, then Col1, Row1, Col2, Row2 as signed 32-bit
    // values) carries rows and columns past 16 bits, as an Open XML sheet
    // has them.
    void AfterLoad() override;
    // 0 moves and resizes, 2 moves only, 3 neither.
    int32_t GetBehaviour() const;
    // The anchor as the model holds it, corners outside the sheet clamped to
    // its last row and column (a chart sheet's are kept).
    TClientAnchor GetAnchor() const;
    // The fields take the anchor as it is: rows and columns of any sheet.
    void SetAnchor(const TClientAnchor& anchor);
    // The 18 bytes written for a binary sheet: the anchor fitted to it first
    // (FitBiff8 without sizes: XlsErr 49 or 50 for a first corner past its
    // limits); the fields stay as they are.
    TBytes GetBytes() const;
    // The body of a new anchor record for the anchor (0-based): the 18 bytes
    // when every row and column fits 16 bits, else the wide form, whose
    // record takes the instance WideInstance.
    static TBytes BodyOf(const TClientAnchor& anchor);
    static bool NeedsWideBody(const TClientAnchor& anchor);
    static constexpr uint16_t WideInstance = 1;
    static constexpr size_t WideLength = 34;

    void SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const override;
    void SplitRecords(TBreakList& breaks) const override;
    int64_t TotalSizeNoSplit() const override;
    // As the base, then the fields in their order.
    int32_t CompareRec(const TEscherRecord& other) const override;
    // An anchor (0-based) made to fit a binary sheet: a second corner past
    // the last row or column goes to it, and with the sizes the anchor
    // moves up or left first so that it keeps its size. A first corner
    // past the limits: XlsErr 49 or 50 (a first column of 256 passes).
    static void FitBiff8(TClientAnchor& anchor, IRowColSize* sizes);

    // Wholly inside the range (0-based); a chart sheet's anchor always is.
    // goesAlong: it moves with the range's cells: not fixed (or fixed ones
    // counted), never a chart sheet's or a comment box's.
    bool IsInRange(const TXlsCellRange& range, bool fixedCount, bool& goesAlong) const;
    // Wholly inside, and neither fixed, nor a chart sheet's, nor a comment
    // box's: the objects that go when the range's cells go.
    bool IsInsideRange(const TXlsCellRange& range) const;
    // The anchor belongs to a comment box: marked so by its note, or its
    // shape's OBJ is a note's.
    bool IsNoteBox() const;

    // The anchor measured from the top-left corner of the origin cell
    // (0-based) with the sheet's sizes, and the reverse: the corners put
    // where the rectangle says with the sizes as they are now. A chart
    // sheet's anchor has no cells: its rectangle is its four coordinates.
    TAbsoluteAnchorRect GetAbsoluteRect(IRowColSize& sizes, int32_t originRow, int32_t originCol) const;
    void SetFromAbsoluteRect(const TAbsoluteAnchorRect& rect, IRowColSize& sizes, int32_t originRow,
                             int32_t originCol);
    // One axis of it (0-based cells): from the origin to the offset in a
    // cell (negative before the origin), and back from a position to the
    // cell and offset, never past the sheet's first or last line; a hidden
    // line gets offset 0.
    static int64_t ColumnsToAbsolute(IRowColSize& sizes, int32_t originCol, int32_t col, int32_t dx);
    static int64_t RowsToAbsolute(IRowColSize& sizes, int32_t originRow, int32_t row, int32_t dy);
    static void AbsoluteToColumn(IRowColSize& sizes, int32_t startCol, int64_t position, int32_t& col, int32_t& dx);
    static void AbsoluteToRow(IRowColSize& sizes, int32_t startRow, int64_t position, int32_t& row, int32_t& dy);

    int32_t Flags = 0, Row2 = 0, Col2 = 0, Dx1 = 0, Dy1 = 0, Dx2 = 0, Dy2 = 0;
    bool InChartSheet;

protected:
    // Both corners move by the copy's offsets, held on the sheet; a chart
    // sheet's anchors stay.
    void AfterCopy(const TEscherRecord& source, TEscherCopyContext& context) override;
    TEscherLoadContext CopyLoadContext(TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache) const override
    {
        return {dwgCache, groupCache, InChartSheet, false};
    }

public:
    TCellAnchorType CellAnchorKind = TCellAnchorType::TwoCell;
    bool NoteBox = false;

private:
    // A copy took its fields from its source: the body it loaded is not
    // decoded again.
    bool copied_ = false;
};

// The same for an anchor held as a value (0-based, as the record holds it).
TAbsoluteAnchorRect AbsoluteRectOf(const TClientAnchor& anchor, IRowColSize& sizes, int32_t originRow,
                                   int32_t originCol);
void PlaceFromAbsoluteRect(TClientAnchor& anchor, const TAbsoluteAnchorRect& rect, IRowColSize& sizes,
                           int32_t originRow, int32_t originCol);

// The size of a header/footer picture: width and height.
class TEscherHeaderAnchorRecord : public TEscherBaseClientAnchorRecord {
public:
    using TEscherBaseClientAnchorRecord::TEscherBaseClientAnchorRecord;
    void AfterLoad() override;

    uint32_t Width = 0;
    uint32_t Height = 0;

protected:
    TEscherLoadContext CopyLoadContext(TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache) const override
    {
        return {dwgCache, groupCache, false, true};
    }
};

// Client data (0xF011): owns the OBJ data that follows it.
class TEscherClientDataRecord : public TEscherDataRecord {
public:
    TEscherClientDataRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent,
                            TEscherDwgCache* dwgCache, TEscherDwgGroupCache* groupCache);
    ~TEscherClientDataRecord() override;

    // Complete and without client data: the kind it waits for.
    TClientType WaitingClientData() const override;
    void AssignClientData(std::unique_ptr<TBaseClientData> data) override;
    void SaveToStream(TEscherOutStream& stream, TBreakList* breaks) const override;
    void SplitRecords(TBreakList& breaks) const override;
    int32_t GetObjId() const { return ClientData ? ClientData->GetObjId() : 0; }
    virtual TClientType ExpectedKind() const { return TClientType::Object; }

    std::unique_ptr<TBaseClientData> ClientData;

protected:
    // The copy gets its own client data with a new object id.
    void AfterCopy(const TEscherRecord& source, TEscherCopyContext& context) override;
};

// Client text box (0xF00D): owns the TXO data that follows it.
class TEscherClientTextBoxRecord : public TEscherClientDataRecord {
public:
    using TEscherClientDataRecord::TEscherClientDataRecord;
    TClientType ExpectedKind() const override { return TClientType::Text; }

    // The text's layout in its TXO, in cell-format ordinals: horizontal 1
    // left, 2 centre, 3 right, 5 justify, 7 distributed (any other stored
    // as left); vertical 0 top, 1 centre, 2 bottom, 3 justify, 4
    // distributed (any other as top); rotation 0 none, 1 stacked, 2 turned
    // left, 3 turned right (another leaves it). Without text data the
    // getters answer left, top, locked, none and the setters do nothing.
    int32_t GetHAlign() const;
    void SetHAlign(int32_t align);
    int32_t GetVAlign() const;
    void SetVAlign(int32_t align);
    bool GetLockText() const;
    void SetLockText(bool value);
    int32_t GetTextRotation() const;
    void SetTextRotation(int32_t rotation);
};

// What a shape of an Open XML drawing keeps beside its OfficeArt records:
// the DrawingML that has no OPT property.
// A link that says anything: a target, a tooltip or an action.
inline bool HasLinkSettings(const TDrawingHyperlink& link)
{
    return !link.Target.empty() || !link.Tooltip.empty() || !link.Action.empty();
}

struct TKeptDrawingML {
    std::u16string GeometryXml;  // a:shapeGeom holding the a:prstGeom or a:custGeom as read
    std::u16string StyleXml;     // xdr:style (the theme font of the text)
    bool RotateTextWithShape = false;  // not a:bodyPr upright
    TDrawingHyperlink Hover;     // a:hlinkHover
    // a:hlinkClick whole (its target also in the shape's hyperlink property):
    // also a link with no target but a tooltip or an action.
    TDrawingHyperlink Click;
    std::u16string Macro;        // macro, as written
    std::u16string Title;        // cNvPr title
    std::u16string EffectXml;    // a:effectLst of the shape's properties, as written
    // Read from a binary file's package only, for what its records lack.
    std::u16string Name;         // cNvPr name
    std::u16string Description;  // cNvPr descr
    TDrawingRichString Text;     // the paragraphs of txBody
    bool Empty() const
    {
        return GeometryXml.empty() && StyleXml.empty() && !RotateTextWithShape && Hover.IsEmpty() &&
               !HasLinkSettings(Click) && Macro.empty() && Title.empty() && EffectXml.empty();
    }
};

// A shape's Open XML definition carried in a binary file (0xF122): a
// property table like the OPT record's, whose complex values follow the
// table; property 909 is a hint text, property 937 an Open XML package with
// the shape's DrawingML (read by the Open XML drawing reader). A shape
// built from an Open XML drawing keeps its TKeptDrawingML here, in
// properties of our own (0x3F00 up) that Excel's records do not use.
class TEscherXlsxShapeRecord : public TEscherDataRecord {
public:
    using TEscherDataRecord::TEscherDataRecord;
    // Only property 909 with the text.
    static std::unique_ptr<TEscherXlsxShapeRecord> CreateWithHint(const std::u16string& text);
    // The record body that keeps the DrawingML (instance: the entry count).
    static TBytes KeptDrawingMLBody(const TKeptDrawingML& kept, uint16_t& entries);
    const TKeptDrawingML& GetKeptDrawingML() const;

    // Walks the table once; an entry past the body: XlsErr 20.
    void Parse() const;
    const std::u16string& GetHint() const;
    // Replaces, adds or (without bytes) removes the complex property of the
    // id word (low 14 bits); the table stays in ascending id order and is
    // parsed again on next use. An entry past the body: XlsErr 20.
    void SetProperty(uint16_t idWord, const TBytes* complex);
    // Property 909 with the text and its terminating zero; an empty text
    // removes it.
    void SetHint(std::u16string_view text);
    // The package bytes of property 937; empty without it.
    TByteSpan GetShapeDefinition() const;

private:
    // What Parse found, read once.
    mutable bool parsed_ = false;
    mutable std::u16string hint_;
    mutable TKeptDrawingML kept_;
    mutable size_t definitionStart_ = 0;
    mutable size_t definitionEnd_ = 0;
};

// Split-menu colours (0xF11E), kept as bytes.
class TEscherSplitMenuRecord : public TEscherDataRecord {
public:
    using TEscherDataRecord::TEscherDataRecord;
    static std::unique_ptr<TEscherSplitMenuRecord> CreateDefault();
};

// Visits the client records (client data and client text boxes) under the
// record, in file order. Only containers are opened and only atoms of those
// ids are cast: a search for OBJ or TXO records, made at every range edit
// beside many objects, passes over each shape's other atoms at the cost of
// a comparison. The id switch gives these classes those ids alone.
namespace escherwalk {
template <typename F>
void ClientRecords(const TEscherRecord& root, F& visit)
{
    if (root.IsContainer()) {
        for (const auto& child : static_cast<const TEscherContainerRecord&>(root).Children)
            ClientRecords(*child, visit);
        return;
    }
    if (root.Id != 0xF011 && root.Id != 0xF00D)
        return;
    if (const auto* data = dynamic_cast<const TEscherClientDataRecord*>(&root))
        visit(*data);
}
} // namespace escherwalk

template <typename F>
void ForEachClientRecord(const TEscherRecord& root, F&& visit)
{
    escherwalk::ClientRecords(root, visit);
}

template <typename F>
void ForEachClientRecord(TEscherRecord& root, F&& visit)
{
    // The tree is the caller's to change.
    const auto editable = [&visit](const TEscherClientDataRecord& data) {
        visit(const_cast<TEscherClientDataRecord&>(data));
    };
    escherwalk::ClientRecords(root, editable);
}

// The top-level object's shape container, or nil for a group or any other
// record: asked by id first, where a cast that fails costs a search of the
// class tree.
inline const TEscherSpContainerRecord* AsShapeContainer(const TEscherRecord& record)
{
    return record.Id == 0xF004 && record.IsContainer() ? dynamic_cast<const TEscherSpContainerRecord*>(&record)
                                                       : nullptr;
}
inline TEscherSpContainerRecord* AsShapeContainer(TEscherRecord& record)
{
    return const_cast<TEscherSpContainerRecord*>(AsShapeContainer(std::as_const(record)));
}

} // namespace zv
