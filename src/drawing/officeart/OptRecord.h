#pragma once
// A shape's OPT record (0xF00B) as a class: the property table decoded once
// when the body is complete, read through typed getters and edited through
// setters that keep the header (instance = entry count, body length) and
// the body bytes in step, so that the record writes and splits as it is.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteArray.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawing/officeart/OptTemplates.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawingmodel/shapes/ShapeFillLine.h"
#include "drawingmodel/shapes/ShapeOptionList.h"
#include "drawingmodel/text/DrawingRichText.h"

namespace zv {

class TEscherBSERecord;
enum class TXlsImgType : int32_t;

class TEscherOPTRecord : public TEscherDataRecord {
public:
    static constexpr uint16_t RecordId = 0xF00B;
    // A table holds at most this many entries (the instance's 12 bits).
    static constexpr int32_t MaxEntries = 0xFFF;

    TEscherOPTRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                     TEscherDwgGroupCache* groupCache);
    // A complete record built by the system: the body's entries counted by
    // count, decoded at once.
    TEscherOPTRecord(TBytes body, int32_t count, TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                     TEscherDwgGroupCache* groupCache);
    // The record of one of the system's templates; the picture templates
    // reference the store entry given (1-based).
    static std::unique_ptr<TEscherOPTRecord> CreateFromTemplate(TOptTemplate kind, uint32_t blipIndex,
                                                                TEscherContainerRecord* parent,
                                                                TEscherDwgCache* dwgCache,
                                                                TEscherDwgGroupCache* groupCache);
    ~TEscherOPTRecord() override;

    // Decodes the body: XlsErr 20 for an entry table or complex data past
    // the body, or complex data of one id twice.
    void AfterLoad() override;
    // Takes a complete body of count entries and decodes it.
    void SetData(TBytes body, int32_t count);

    // --- Reading -----------------------------------------------------------
    const TShapeOptions& Options() const { return options_; }
    int32_t Count() const { return options_.Count(); }
    bool Has(uint16_t id) const { return options_.Find(id) != nullptr; }
    int32_t GetInt(uint16_t id, int32_t def) const { return options_.GetInt(id, def); }
    uint32_t GetUInt(uint16_t id, uint32_t def) const { return options_.GetUInt(id, def); }
    double GetFixed(uint16_t id, double def) const { return options_.GetFixed(id, def); }
    bool GetFlag(uint16_t group, uint16_t mask, std::optional<bool> def = {}) const
    {
        return options_.GetFlag(group, mask, def);
    }
    bool HasAllBits(uint16_t id, uint32_t mask) const { return options_.HasAllBits(id, mask); }
    std::u16string GetString(uint16_t id) const { return options_.GetString(id); }
    const TBytes* GetComplex(uint16_t id) const { return options_.GetComplex(id); }
    // 0 absent, 6 simple, 6 + data length complex.
    int64_t EntrySize(uint16_t id) const { return static_cast<int64_t>(options_.EntrySize(id)); }
    // Null until a blip entry was read or set (and in the picture
    // templates): the default of the picture lock flags.
    std::optional<bool> HasBlipRef() const { return hasBlipRef_; }
    void SetHasBlipRef(std::optional<bool> value) { hasBlipRef_ = value; }
    // Ids that reference a blip store entry, in the order met.
    const std::vector<uint16_t>& BlipProps() const { return options_.BlipProps(); }
    // The store entry a blip id references; nil when the id is no blip
    // reference, or the drawing group has no store or no such entry (a
    // damaged index reads as an empty picture, it does not fail the load).
    TEscherBSERecord* GetBSE(uint16_t id) const;
    bool HasPicture() const { return !BlipProps().empty(); }
    // The 1-based store index of the one picture, -1 without; two or more
    // picture properties: XlsErr 25.
    int32_t GetPictureStoreIndex() const;
    // The kind of the one picture, Unknown without (or without its entry);
    // two or more: XlsErr 25.
    TXlsImgType GetPictureType() const;
    // The click hyperlink set through SetHyperlink (empty after loading).
    const TDrawingHyperlink& GetClickHyperlinkValue() const { return clickHyperlink_; }

    // --- Editing -------------------------------------------------------------
    // A value equal to the default removes the id. Setting fillColor drops a
    // fill kept in DrawingML form.
    void SetNumber(uint16_t id, uint32_t value, std::optional<uint32_t> def = {});
    void SetNumberAlways(uint16_t id, uint32_t value) { SetNumber(id, value); }
    // 16.16 fixed point; the default compared after conversion.
    void SetFixed(uint16_t id, std::optional<double> def, double value);
    // value = mask, ANDed with the current number (and-flag) and/or ORed
    // with it (or-flag).
    void SetBits(uint16_t id, uint32_t mask, bool orFlag, bool andFlag);
    // A boolean of a group: its use bits (mask << 16) set, its value bits
    // set or cleared.
    void SetFlag(uint16_t group, uint16_t mask, bool value);
    // Replaces the id by complex data; the blip flag stays as it was for an
    // id that held complex data, else it is set, as the files have it.
    void SetComplex(uint16_t id, TBytes data);
    // An empty text removes the id; else the text and one NUL, encoded as
    // GetString decodes it.
    void SetString(uint16_t id, std::u16string_view text);
    // A reference to a blip store entry (1-based; 0 or less an empty blip).
    // A second blip of the same id replaces the first: the table stays one
    // entry per id, and the sizes with it.
    void SetBlip(uint16_t id, int32_t blipIndex);
    // An empty link removes the id; else the hyperlink object. For pihlShape
    // (898) the link is also kept as the click hyperlink.
    void SetHyperlink(uint16_t id, const TDrawingHyperlink& link);
    void Remove(uint16_t id);
    // Every id of the inclusive range.
    void RemoveRange(uint16_t first, uint16_t last);

    // The body as the table gives it: entries by ascending id, complex data
    // in the same order.
    TBytes BuildData() const { return options_.Encode(); }
    // The table as a shape option list; picture properties name the picture
    // index given, pihlShape carries the click hyperlink.
    IShapeOptionList GetShapeOptions(int64_t pictureIndex) const;

    // A fill and a line given in DrawingML form, answered in place of the
    // converted properties; nil when not given.
    const IShapeFill& GetFillCache() const { return fillCache_; }
    void SetFillCache(IShapeFill fill) { fillCache_ = std::move(fill); }
    const IShapeLine& GetLineCache() const { return lineCache_; }
    void SetLineCache(IShapeLine line) { lineCache_ = std::move(line); }

protected:
    // A copy keeps the picture default, the click hyperlink and copies of
    // the DrawingML fill and line.
    void AfterCopy(const TEscherRecord& source, TEscherCopyContext& context) override;

private:
    // Rebuilds the body and header from the table.
    void Sync();
    void Decode();

    TShapeOptions options_;
    std::optional<bool> hasBlipRef_;
    TDrawingHyperlink clickHyperlink_;
    IShapeFill fillCache_;
    IShapeLine lineCache_;
    bool decoded_ = false;
};

// The shape's OPT record, or nil.
TEscherOPTRecord* OptRecordOf(const TEscherRecord* shapeContainer);

} // namespace zv
