#pragma once
// The pictures a sheet's page headers and footers show, one per section and
// page kind, as both formats load them into the sheet's records: those of a
// binary sheet's header/footer drawing (HFPicture records) and those of an
// Open XML sheet's header/footer VML part.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteArray.h"
#include "drawing/officeart/BlipStore.h"
#include "drawingmodel/anchors/ImageProperties.h"
#include "model/BaseRecord.h"

namespace zv {

class TDrawingGroup;
class TMiscRecordList;

// The six places of a header or footer picture, in the order of their codes
// LH, CH, RH, LF, CF, RF.
enum class THeaderAndFooterPos : int32_t {
    HeaderLeft = 0,
    HeaderCenter = 1,
    HeaderRight = 2,
    FooterLeft = 3,
    FooterCenter = 4,
    FooterRight = 5,
};
// The pages a header or footer is printed on.
enum class THeaderAndFooterKind : int32_t {
    Default = 0,  // every page, or the odd ones when even pages have their own
    FirstPage = 1,
    EvenPages = 2,
};

// Kept with the sheet's records as a view of what its file holds; a binary
// save writes the sheet's HFPicture records, not these.
class THeaderFooterPictureRecord final : public TBaseRecord {
public:
    static TRecordPtr<THeaderFooterPictureRecord> Create()
    {
        return TRecordPtr<THeaderFooterPictureRecord>(new THeaderFooterPictureRecord());
    }
    TRecordPtr<TBaseRecord> Clone() const override
    {
        return TRecordPtr<TBaseRecord>(new THeaderFooterPictureRecord(*this));
    }
    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo*) const override { return Clone(); }
    int32_t GetId() const override { return 0; }
    int64_t TotalSize() const override { return 0; }
    int64_t TotalSizeNoHeaders() const override { return 0; }

    THeaderAndFooterPos Section = THeaderAndFooterPos::HeaderLeft;
    THeaderAndFooterKind Page = THeaderAndFooterKind::Default;
    TXlsImgType Kind = TXlsImgType::Unknown;
    TBytes Bytes;
    std::u16string Title;
    // Crop, colour settings, locks and the size in pixels (0 x 0 when the
    // file gives none).
    THeaderOrFooterImageProperties Properties;

private:
    THeaderFooterPictureRecord() = default;
    THeaderFooterPictureRecord(const THeaderFooterPictureRecord&) = default;
    ~THeaderFooterPictureRecord() override = default;
};

// The shape name of a place: its code, then "FIRST" or "EVEN" for those
// pages (a page kind outside 0..2 counts as the default one).
std::u16string HeaderFooterShapeName(THeaderAndFooterPos section, THeaderAndFooterKind page);
// The place a shape name stands for, ignoring case; false for other names.
bool HeaderFooterPlaceFromName(std::u16string_view name, THeaderAndFooterPos& section, THeaderAndFooterKind& page);
bool IsHeaderFooterSection(int32_t section);
// A page kind above 2 (or below 0) is the default one.
THeaderAndFooterKind HeaderFooterPageKind(int32_t page);

// The pictures of a sheet's header/footer drawing, read from its HFPicture
// records with the header/footer drawing group: for each place the last
// picture shape named for it, in drawing order. A shape whose picture the
// store lacks is left out. Damaged drawing data: XlsErr 4, 14, 20 or 25.
std::vector<TRecordPtr<THeaderFooterPictureRecord>> ReadHeaderFooterDrawing(const TMiscRecordList& records,
                                                                             TDrawingGroup& group);

// The sheet's pictures by section, then page.
std::vector<const THeaderFooterPictureRecord*> ListHeaderFooterPictures(const TMiscRecordList* records);
// The picture of a place; nil without one.
const THeaderFooterPictureRecord* FindHeaderFooterPicture(const TMiscRecordList* records, THeaderAndFooterPos section,
                                                          THeaderAndFooterKind page);
// Takes the place's picture out of the list; false when it had none.
bool RemoveHeaderFooterPicture(TMiscRecordList& records, THeaderAndFooterPos section, THeaderAndFooterKind page);

} // namespace zv
