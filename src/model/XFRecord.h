#pragma once
// Cell formats (XF records) as the model keeps them: indexes into the font,
// number-format, border and fill tables, the alignment and protection, and
// the parent style. Style XFs and cell XFs live in two lists, each numbered
// from 0; a cell XF names its parent by style-XF index.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ByteArray.h"
#include "core/ColorIndexCache.h"
#include "core/ZvFormat.h"
#include "model/BaseRecord.h"
#include "model/RecordList.h"

namespace zv {

class IWorkbookColors;
class TBiff8XFMap;
class TBorderList;
class TFontRecordList;
class TFormatRecordList;
class TPatternList;
class TStyleRecordList;
class TXFExtRecord;
class TXFRecordList;

// The workbook's format tables, which the workbook globals own.
struct TCellFormatTables {
    TFontRecordList& Fonts;
    TFormatRecordList& Formats;
    TStyleRecordList& Styles;
    TXFRecordList& StyleXFs;
    TXFRecordList& CellXFs;
    TBorderList& Borders;
    TPatternList& Patterns;
};

// The values of an XF: what makes two XFs equal.
struct TXFValues {
    int32_t FontIndex = 0;    // BIFF font index; 4 never names a font
    int32_t BorderIndex = 0;  // into the border table
    int32_t FillIndex = 0;    // into the fill table
    int32_t FormatIndex = 0;  // number-format id
    bool Lotus123Prefix = false;
    bool ReservedAlignment = false;  // always false when read
    bool SxButton = false;           // the format of a pivot-table button
    // Which groups follow the parent style: all six unless set otherwise.
    // Automatic only matters on the way in from a TZvFormat; an XF stores it
    // false.
    TZvApplyFormat LinkedStyle{false, true, true, true, true, true, true};
    bool IsStyle = false;
    int32_t Parent = 0;  // style-XF index; 4095 for a style XF
    // 0 general, 1 left, 2 centre, 3 right, 4 fill, 5 justify, 6 centre
    // across selection, 7 distributed
    int32_t HAlignment = 0;
    // 0 top, 1 centre, 2 bottom, 3 justify, 4 distributed
    int32_t VAlignment = 0;
    // 0..90 counter-clockwise, 91..180 clockwise, 255 stacked
    uint8_t Rotation = 0;
    bool WrapText = false;
    uint8_t Indent = 0;
    bool JustifyLast = false;
    bool ShrinkToFit = false;
    uint8_t ReadingOrder = 0;  // 0 context, 1 left to right, 2 right to left
    bool Locked = false;
    bool Hidden = false;

    bool Equals(const TXFValues& other) const;
    size_t GetHashCode() const;
};

class TXFRecord final : public TBaseRecord, public TXFValues {
public:
    static constexpr int32_t RecordId = 0x00E0;
    // Parent of a style XF: none.
    static constexpr int32_t NoParent = 4095;

    // Slots of the colour caches.
    enum TColorSlot { FillForeground, FillBackground, LeftBorder, TopBorder, RightBorder, BottomBorder, DiagonalBorder };

    // From a BIFF8 XF body (20 bytes). Borders and fill are registered in
    // the tables; the parent goes through the map when one is given and the
    // XF is a cell XF. A shorter body raises XlsErr 14.
    static TRecordPtr<TXFRecord> CreateFromBiff8(TByteSpan body, const TBiff8XFMap* xfMap, TPatternList& fills,
                                                 TBorderList& borders);
    // From a BIFF5/7 XF body (16 bytes); as CreateFromBiff8.
    static TRecordPtr<TXFRecord> CreateFromBiff5(TByteSpan body, const TBiff8XFMap* xfMap, TPatternList& fills,
                                                 TBorderList& borders);
    // From a resolved format, registering its font, number format, borders
    // and fill in the tables. A cell format's parent is the style it names
    // ("Normal" when none); a missing built-in style is created when asked.
    // The first XF of a workbook takes font 0, which the format's font
    // replaces.
    static TRecordPtr<TXFRecord> Create(const TZvFormat& format, bool createMissingStyle, TCellFormatTables& tables,
                                        bool firstXF);
    // A style XF gets parent 4095 and no Lotus prefix whatever was passed.
    static TRecordPtr<TXFRecord> CreateFromValues(const TXFValues& values);
    // The same with every group linked and the other values 0.
    static TRecordPtr<TXFRecord> CreateFromValues(bool isStyle, int32_t fontIndex, int32_t formatIndex,
                                                  int32_t borderIndex, int32_t fillIndex, int32_t parent);
    // The style XF index for a style name, creating the style and its XF when
    // the name is a built-in style's; 0 for other names.
    static int32_t CreateMissingBuiltInStyle(std::u16string_view name, TCellFormatTables& tables);

    // A clone whose link flags are reset.
    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo* info) const override;
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSize() const override { return TotalSizeNoHeaders() + 4; }
    int64_t TotalSizeNoHeaders() const override { return 20; }

    // Fills format from the XF and the tables it indexes.
    void GetFormat(const TStyleRecordList& styles, const TFontRecordList& fonts, TZvFormat& format,
                   const TPatternList& fills, const TBorderList& borders, const TFormatRecordList& formats) const;
    // List position of the font: indexes from 4 on are one past their
    // position (4 gives 3); out of range gives 0.
    int32_t GetFontPosition(int32_t fontCount) const;
    int32_t GetFontPosition(const TFontRecordList& fonts) const;
    // Copies the groups that follow the parent style from a style XF.
    void ApplyParentStyle(const TXFRecord& style);
    // Registers borders and fill in another workbook's tables.
    void RebaseTables(const TBorderList& sourceBorders, TBorderList& targetBorders, TPatternList& targetFills,
                      const TPatternList& sourceFills);
    // Applies one XFEXT record: colours, gradient, font colour and scheme,
    // indent. Changed borders and fills go through the tables' replace
    // operations; a changed font changes for every XF that uses it.
    void ApplyExtension(const TXFExtRecord& extension, TCellFormatTables& tables, const IWorkbookColors* colors);

    bool Equals(const TXFRecord& other) const { return TXFValues::Equals(other); }
    void ResetLinks();

    std::array<TColorIndexCache, 7> ColorCaches;

private:
    TXFRecord();
    TXFRecord(const TXFRecord&) = default;
    ~TXFRecord() override = default;
};

class TXFRecordList : public TBaseRecordList<TXFRecord> {
public:
    TXFRecordList();
    ~TXFRecordList() override;

    TXFRecord* GetXF(int32_t index) const { return GetItem(index); }
    // Replaces (and frees) the XF at the index.
    void SetXF(int32_t index, TRecordPtr<TXFRecord> xf);
    // True with the index of an equal XF (the one added last of equal ones),
    // else false with -1.
    bool FindXF(const TXFValues& xf, int32_t& index) const;
    // Runs a change on the XF at the index and keeps the lookups right (by
    // values and by parent). XFs in a list are changed through here.
    void ReplaceXF(int32_t index, const std::function<void(TXFRecord&)>& change);
    // When the list is empty: the XF of the default format, as the first XF.
    void EnsureDefaultCellXF(TCellFormatTables& tables);
    // When no style is named "Normal": "Normal" is style XF 0.
    static void EnsureNormalStyle(TStyleRecordList& styles);
    // Cell XFs whose parent is the style XF take the changed style's linked
    // groups, or parent 0 when the style was deleted.
    void UpdateChangedStyleInCellXF(int32_t styleXF, const TXFRecord* newStyle, bool styleDeleted);
    // Moves every XF of source here, rebased on this workbook's tables: font
    // indexes after the first move by fontOffset (skipping index 4), number
    // formats are looked up by text (Pocket Excel built-in list).
    void ImportFrom(TXFRecordList& source, int32_t fontOffset, const TCellFormatTables& sourceTables,
                    TCellFormatTables& targetTables);

    void Added(TXFRecord* record, int32_t index) override;
    void Removed(TXFRecord* record, int32_t index) override;
    void Sort() override;
    // An empty entry leaves unannounced: these see every position move.
    void Delete(int32_t index) override;
    TRecordPtr<TXFRecord> Extract(int32_t index);

private:
    struct TValuesHash {
        size_t operator()(const TXFValues& v) const { return v.GetHashCode(); }
    };
    struct TValuesEqual {
        bool operator()(const TXFValues& a, const TXFValues& b) const { return a.Equals(b); }
    };
    using TCache = std::unordered_map<TXFValues, int32_t, TValuesHash, TValuesEqual>;

    void Rebuild() const;
    // The XFs whose parent is the style XF, descending; the index drops the
    // entries that no longer hold.
    std::vector<int32_t> BasedOn(int32_t styleXF);
    void ForgetParents();

    mutable TCache cache_;
    mutable bool cacheValid_ = true;
    // XF positions by parent, built at the first ask and kept by the list's
    // edits: a style change then costs the XFs based on it, not the list.
    // An entry may be stale (its XF took another parent or was replaced);
    // every XF of a parent is in that parent's entry.
    std::unordered_map<int32_t, std::vector<int32_t>> byParent_;
    bool byParentValid_ = false;
    bool replacing_ = false;
};

// The format of a cell XF; an index outside the list gives cell XF 0, an
// empty list the default format.
void GetCellFormat(const TCellFormatTables& tables, int32_t cellXF, TZvFormat& format);
// The format of a style XF, with the same fallbacks.
void GetStyleFormat(const TCellFormatTables& tables, int32_t styleXF, TZvFormat& format);
// The number-format text of a cell XF alone (empty: General), for rendering
// without resolving the whole format.
std::u16string GetCellFormatString(const TCellFormatTables& tables, int32_t cellXF);
// Replaces the style XF of the named style, or appends a style XF made from
// the format; answers its index. The style itself is not registered.
int32_t SetStyleXF(TCellFormatTables& tables, const TZvFormat& format, std::u16string_view styleName);

} // namespace zv
