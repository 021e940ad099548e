#pragma once
// Differential formats: partial cell formats that say which properties they
// change and to what. Conditional formats and table styles name them by
// their index in the workbook's list; equal formats compare and hash by the
// values they flag as given.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "core/FillPattern.h"
#include "core/ZvBorders.h"
#include "core/ZvFont.h"
#include "model/FormatRecord.h"
#include "model/RecordList.h"

namespace zv {

// Which members of a font a change or a differential format gives. Present
// clear: the whole font counts (writers then write every member).
struct TDxfFontOptions {
    bool Present = false;
    bool Name = false;
    bool Size = false;
    bool Color = false;
    uint16_t StyleMask = 0;  // bit n: style bit n given
    bool Underline = false;
    bool Family = false;
    bool CharSet = false;
    bool Scheme = false;

    static TDxfFontOptions Create() { return TDxfFontOptions{.Present = true}; }
    static TDxfFontOptions CreateWhole() { return {}; }
    bool IsPresent() const { return Present; }
    bool IsAbsent() const { return !Present; }
    bool IsEmpty() const
    {
        return !Name && !Size && !Color && StyleMask == 0 && !Underline && !Family && !CharSet && !Scheme;
    }
    bool AllStylesSet() const { return StyleMask == TFontStyleSet::AllBits; }
    bool HasFlag4() const { return (StyleMask & 0x04) != 0; }      // strike-out
    bool HasFlag1Or2() const { return (StyleMask & 0x03) != 0; }   // bold or italic
    bool HasScriptFlag() const { return (StyleMask & 0x18) != 0; } // superscript or subscript
    // Of the style mask only whether every style is given counts, so that
    // parts listing different single styles compare equal; Present takes no part.
    bool Equal(const TDxfFontOptions& other) const;
    size_t GetHashCode() const;
};

struct TDxfFillOptions {
    bool Pattern = false;
    bool Foreground = false;
    bool Background = false;

    bool IsEmpty() const { return !Pattern && !Foreground && !Background; }
    friend bool operator==(const TDxfFillOptions&, const TDxfFillOptions&) = default;
};

// Which border sides a change or a differential format gives; Present as for fonts.
struct TDxfBorderOptions {
    bool Present = false;
    bool Left = false, Right = false, Top = false, Bottom = false, Diagonal = false;
    bool DiagonalStyle = false;

    static TDxfBorderOptions Create() { return TDxfBorderOptions{.Present = true}; }
    static TDxfBorderOptions CreateWhole() { return {}; }
    static TDxfBorderOptions CreateAll(bool value)
    {
        TDxfBorderOptions o = Create();
        o.SetSides(value);
        return o;
    }
    void SetSides(bool value) { Left = Right = Top = Bottom = Diagonal = DiagonalStyle = value; }
    bool IsPresent() const { return Present; }
    bool IsAbsent() const { return !Present; }
    bool IsEmpty() const { return !Left && !Right && !Top && !Bottom && !Diagonal && !DiagonalStyle; }
    // The six flags; Present takes no part.
    bool Equal(const TDxfBorderOptions& o) const
    {
        return Left == o.Left && Right == o.Right && Top == o.Top && Bottom == o.Bottom && Diagonal == o.Diagonal &&
               DiagonalStyle == o.DiagonalStyle;
    }
    bool NotEqual(const TDxfBorderOptions& o) const { return !Equal(o); }
    size_t GetHashCode() const;
};

// The inner lines of a range.
struct TZvOutsideBorders {
    TZvOneBorder Horizontal;
    bool HorizontalGiven = false;
    TZvOneBorder Vertical;
    bool VerticalGiven = false;

    bool IsEmpty() const { return !HorizontalGiven && !VerticalGiven; }
    bool Equals(const TZvOutsideBorders& other) const;
    size_t GetHashCode() const;
};

struct TDxfAlignment {
    int32_t HAlignment = 0;
    int32_t VAlignment = 2;
    uint8_t Rotation = 0;
    bool WrapText = false;
    uint8_t Indent = 0;
    bool JustifyLast = false;
    bool ShrinkToFit = false;
    uint8_t ReadingOrder = 0;
    int32_t RelativeIndent = 0;

    friend bool operator==(const TDxfAlignment&, const TDxfAlignment&) = default;
};

struct TDxfAlignmentGiven {
    bool HAlignment = false, VAlignment = false, Rotation = false, WrapText = false, Indent = false,
         JustifyLast = false, ShrinkToFit = false, ReadingOrder = false, RelativeIndent = false;
    friend bool operator==(const TDxfAlignmentGiven&, const TDxfAlignmentGiven&) = default;
};

class TDXFRecord final : public TBaseRecord {
public:
    static constexpr int32_t RecordId = 0x088D;

    // Every part absent.
    static TRecordPtr<TDXFRecord> Create();
    // A BIFF8 DXF record from its first byte (the 12-byte future header
    // included). A property or count past the data: XlsErr 4, as is a
    // property shorter than its own 4-byte header.
    static TRecordPtr<TDXFRecord> CreateFromBiff8(std::span<const uint8_t> data);

    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo*) const override { return Clone(); }
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSize() const override { return 0; }
    int64_t TotalSizeNoHeaders() const override { return 0; }

    // An undefined font becomes the default font, present, nothing given.
    void EnsureFont();
    void EnsureBorderOptions();
    // Unset borders become the default ones, present, nothing given.
    void EnsureBorders();
    void SetNumberFormat(TRecordPtr<TFormatRecord> format) { NumberFormat = std::move(format); }

    // By the values the parts flag as given.
    bool Equals(const TDXFRecord& other) const;
    size_t GetHashCode() const;

    TZvFont Font = TZvFont::CreateUndefined();
    TDxfFontOptions FontOptions;
    TRecordPtr<TFormatRecord> NumberFormat;
    TZvFillPattern Fill;
    TDxfFillOptions FillOptions;
    TDxfAlignment Alignment;
    TDxfAlignmentGiven AlignmentGiven;
    TZvBorders Borders;
    TDxfBorderOptions BorderOptions;
    std::unique_ptr<TZvOutsideBorders> OutsideBorders;
    bool Locked = true;
    bool Hidden = false;
    bool LockedGiven = false;
    bool HiddenGiven = false;
    // Elements of an Open XML dxf the reader does not understand.
    std::vector<std::u16string> KeptXml;

private:
    TDXFRecord();
    TDXFRecord(const TDXFRecord& other);
    ~TDXFRecord() override = default;
    void LoadFromBiff8(std::span<const uint8_t> data);
};

// The workbook's differential formats; a position is a DXF index.
class TDXFRecordList : public TBaseRecordList<TDXFRecord> {
public:
    TDXFRecordList();
    ~TDXFRecordList() override;

    TDXFRecord* GetDXF(int32_t index) const { return GetItem(index); }
    // The index of an equal record (the one added last), found = true; else
    // the record is appended.
    int32_t AddOrFind(TRecordPtr<TDXFRecord> record, bool& found);

    void Added(TDXFRecord* record, int32_t index) override;
    void Removed(TDXFRecord* record, int32_t index) override;
    void Clear() override;

private:
    struct THash {
        size_t operator()(const TDXFRecord* r) const { return r->GetHashCode(); }
    };
    struct TEqual {
        bool operator()(const TDXFRecord* a, const TDXFRecord* b) const { return a->Equals(*b); }
    };
    std::unordered_map<const TDXFRecord*, int32_t, THash, TEqual> cache_;
    bool dirty_ = false;
};

} // namespace zv
