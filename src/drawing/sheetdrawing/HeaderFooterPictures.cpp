/*
 * Turns the picture shapes of a sheet's header/footer drawing into picture records, and looks up,
 * sorts and deletes such records in the sheet's record list. Two small tables tie a place, which
 * is a section and a page kind, to a shape name, and the naming functions read them in both
 * directions. Reading loads the drawing into a tree, lists its picture shapes, parses each shape's
 * name into a place, then fetches the image bytes and settings. The list functions keep no index:
 * they scan the records and pick out the pictures by their dynamic type.
 */
#include "drawing/sheetdrawing/HeaderFooterPictures.h"

#include <algorithm>
#include <array>

#include "core/StrUtils.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingImages.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "model/RecordList.h"

namespace zv {

namespace {

// The index in this table is the numeric value of THeaderAndFooterPos, and the index in the next
// one that of THeaderAndFooterKind. Both are cast to and fro, so reordering a table without its
// enum would move pictures to other places.
constexpr std::array<std::u16string_view, 6> kSectionCodes = {u"LH", u"CH", u"RH", u"LF", u"CF", u"RF"};
constexpr std::array<std::u16string_view, 3> kPageSuffixes = {u"", u"FIRST", u"EVEN"};

// Null for a null pointer as well as for a record of another type, so callers need just one test.
const THeaderFooterPictureRecord* PictureOf(const TBaseRecord* record)
{
    return dynamic_cast<const THeaderFooterPictureRecord*>(record);
}

// The picture's settings as the shape's property table and header/footer
// anchor give them.
void ReadPictureSettings(const TDrawingPicture& picture, THeaderFooterPictureRecord& out)
{
    const TImageProperties shape = GetPictureProperties(picture);
    THeaderOrFooterImageProperties& p = out.Properties;
    p.FileName = shape.FileName;
    p.SetCrop(shape.CropArea);
    p.TransparentColor = shape.TransparentColor;
    p.Contrast = shape.Contrast;
    p.Brightness = shape.Brightness;
    p.Gamma = shape.Gamma;
    p.LockAspectRatio = shape.LockAspectRatio;
    p.PreferRelativeResize = shape.PreferRelativeResize;
    p.Grayscale = shape.Grayscale;
    p.BiLevel = shape.BiLevel;
    // The picture's title is kept as its file name (VML's o:title).
    out.Title = shape.FileName;
    // Without a client anchor, or with one of another type, the cast gives null and p.Anchor keeps
    // its default.
    if (const auto* size = dynamic_cast<const TEscherHeaderAnchorRecord*>(picture.Shape->ClientAnchor))
        p.Anchor = THeaderOrFooterAnchor::Create(size->Width, size->Height);
}

} // namespace

bool IsHeaderFooterSection(int32_t section) { return section >= 0 && section < static_cast<int32_t>(kSectionCodes.size()); }

THeaderAndFooterKind HeaderFooterPageKind(int32_t page)
{
    return page >= 0 && page < static_cast<int32_t>(kPageSuffixes.size()) ? static_cast<THeaderAndFooterKind>(page)
                                                                           : THeaderAndFooterKind::Default;
}

// Section 4 with page 1 gives "CF" + "FIRST" = "CFFIRST"; section 0 with page 0 gives plain "LH".
// A section outside the table gives an empty name.
std::u16string HeaderFooterShapeName(THeaderAndFooterPos section, THeaderAndFooterKind page)
{
    const auto s = static_cast<int32_t>(section);
    if (!IsHeaderFooterSection(s))
        return {};
    // The page goes through HeaderFooterPageKind first, so a value cast from an unknown number
    // cannot index past the suffix table.
    return std::u16string(kSectionCodes[static_cast<size_t>(s)]) +
           std::u16string(kPageSuffixes[static_cast<size_t>(HeaderFooterPageKind(static_cast<int32_t>(page)))]);
}

// Both outputs are written only when the result is true. "lfeven" gives section 3 and page 2,
// while "LHX" fails because its suffix must match whole.
bool HeaderFooterPlaceFromName(std::u16string_view name, THeaderAndFooterPos& section, THeaderAndFooterKind& page)
{
    // Keeps substr(2) below from throwing; a name of exactly two characters leaves an empty
    // suffix, which is the default page.
    if (name.size() < 2)
        return false;
    for (size_t s = 0; s < kSectionCodes.size(); ++s) {
        if (!StrEquals(name.substr(0, 2), kSectionCodes[s], scOrdinalIgnoreCase))
            continue;
        for (size_t p = 0; p < kPageSuffixes.size(); ++p)
            if (StrEquals(name.substr(2), kPageSuffixes[p], scOrdinalIgnoreCase)) {
                section = static_cast<THeaderAndFooterPos>(s);
                page = static_cast<THeaderAndFooterKind>(p);
                return true;
            }
        // The section codes differ from one another, so once one has matched no later code can.
        return false;
    }
    return false;
}

std::vector<TRecordPtr<THeaderFooterPictureRecord>> ReadHeaderFooterDrawing(const TMiscRecordList& records,
                                                                             TDrawingGroup& group)
{
    std::vector<TRecordPtr<THeaderFooterPictureRecord>> out;
    TEscherDrawingTree tree;
    tree.LoadFromRecords(records, group, false);
    if (!tree.Root())
        return out;
    const std::vector<TDrawingPicture> pictures = ListDrawingPictures(*tree.Root());
    // From the last shape to the first: the last one named for a place
    // shows there.
    for (auto picture = pictures.rbegin(); picture != pictures.rend(); ++picture) {
        const TEscherRecord* opt = FindShapeOpt(*picture->Shape);
        THeaderAndFooterPos section{};
        THeaderAndFooterKind page{};
        if (!opt || !HeaderFooterPlaceFromName(TShapeOptions::FromRecord(*opt).GetString(TShapeOptions::WzName),
                                               section, page))
            continue;
        // The walk runs backwards, so a record already in the list came from a later shape and
        // wins.
        if (std::any_of(out.begin(), out.end(),
                        [&](const auto& p) { return p->Section == section && p->Page == page; }))
            continue;
        TRecordPtr<THeaderFooterPictureRecord> record = THeaderFooterPictureRecord::Create();
        record->Section = section;
        record->Page = page;
        // The shape claims its place only when it is added to the list. One without image bytes
        // therefore leaves the place open to an earlier shape of the same name.
        record->Kind = StoredPicture(group, picture->BlipIndex, record->Bytes);
        if (record->Bytes.empty())
            continue;
        ReadPictureSettings(*picture, *record);
        out.push_back(std::move(record));
    }
    // Puts the records back into drawing order after the backward walk.
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<const THeaderFooterPictureRecord*> ListHeaderFooterPictures(const TMiscRecordList* records)
{
    std::vector<const THeaderFooterPictureRecord*> out;
    for (int32_t i = 0; records && i < records->Count(); ++i)
        if (const THeaderFooterPictureRecord* picture = PictureOf((*records)[i]))
            out.push_back(picture);
    // Being stable, the sort leaves several pictures of one place in list order, so the first of
    // them is the one FindHeaderFooterPicture returns.
    std::stable_sort(out.begin(), out.end(), [](const auto* a, const auto* b) {
        return a->Section != b->Section ? a->Section < b->Section : a->Page < b->Page;
    });
    return out;
}

const THeaderFooterPictureRecord* FindHeaderFooterPicture(const TMiscRecordList* records, THeaderAndFooterPos section,
                                                          THeaderAndFooterKind page)
{
    for (int32_t i = 0; records && i < records->Count(); ++i)
        if (const THeaderFooterPictureRecord* picture = PictureOf((*records)[i]);
            picture && picture->Section == section && picture->Page == page)
            return picture;
    return nullptr;
}

bool RemoveHeaderFooterPicture(TMiscRecordList& records, THeaderAndFooterPos section, THeaderAndFooterKind page)
{
    bool removed = false;
    // Goes from the end down so that a deletion does not shift the records still to be visited. It
    // does not stop at the first match: duplicates of the place go too, or a later lookup would
    // find one of them.
    for (int32_t i = records.Count(); i-- > 0;)
        if (const THeaderFooterPictureRecord* picture = PictureOf(records[i]);
            picture && picture->Section == section && picture->Page == page) {
            records.Delete(i);
            removed = true;
        }
    return removed;
}

} // namespace zv
