// The order of a sheet's drawing parts: the VML parts first (their comment
// boxes wait for the comments), then the comments, then the DrawingML
// parts; the comment boxes follow the drawing's objects in the z-order.
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XlsxShapeFillRecord.h"
#include "openxml/FutureStorage.h"

#include <algorithm>
#include <functional>
#include <set>

#include "biff/NoteRecords.h"
#include "containers/PackageReader.h"
#include "core/ExcelMetrics.h"
#include "core/RowColSize.h"
#include "core/StringComparer.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/PictureToPng.h"
#include "drawing/sheetdrawing/ControlLinks.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "model/ColInfoList.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XlsxRecordLoader.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

// The fallback for a picture whose bytes do not tell their own format. The match is exact, case
// included, so "image/PNG" or a type with parameters after it gives Unknown.
TXlsImgType KindFromContentType(std::u16string_view type)
{
    struct TName {
        std::u16string_view Type;
        TXlsImgType Kind;
    };
    static constexpr TName names[] = {
        {u"image/png", TXlsImgType::Png},        {u"image/jpeg", TXlsImgType::Jpeg},
        {u"image/gif", TXlsImgType::Gif},        {u"image/tiff", TXlsImgType::Tiff},
        {u"image/bmp", TXlsImgType::Bmp},        {u"image/x-emf", TXlsImgType::Emf},
        {u"image/x-wmf", TXlsImgType::Wmf},      {u"image/pict", TXlsImgType::Pict},
        {u"image/x-pict", TXlsImgType::Pict},
    };
    for (const TName& n : names)
        if (n.Type == type)
            return n.Kind;
    return TXlsImgType::Unknown;
}

} // namespace

// The result is a view into the caller's text, so that text must outlive it. Just these four
// characters count as blank; a non-breaking space stays. Text that is all blank comes back empty.
std::u16string_view TrimXlsxText(std::u16string_view text)
{
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// This adapter takes rows and columns counted from 1 and passes them to the sheet counted from 0.
// A sheet without cells reports each row as undefined.
bool TSheetRowColSize::IsRowUndefined(int32_t row) { return !sheet_.Cells || !sheet_.Cells->HasRowRecord(row - 1); }
int32_t TSheetRowColSize::GetDefaultRowHeight(bool fromFont) { return sheet_.GetDefaultRowHeight(fromFont); }
int32_t TSheetRowColSize::GetRowHeight(int32_t row, bool hiddenIsZero) { return sheet_.GetRowHeight(row - 1, hiddenIsZero); }
int32_t TSheetRowColSize::GetColWidth(int32_t col, bool hiddenIsZero) { return sheet_.GetColWidth(col - 1, hiddenIsZero); }
int32_t TSheetRowColSize::GetDefaultColWidth()
{
    // A sheet with no column list gets the width of 8 characters.
    return sheet_.ColInfo ? sheet_.ColInfo->GetDefColWidth() : ExcelMetrics::ColWidthFromChars(8);
}
TZvFont TSheetRowColSize::GetDefaultFont() { return workbook_.Globals->GetDefaultFont(); }

// Turns the picture into a format the blip store takes, changing bytes and kind in place. False
// means the picture cannot be used; kind may have been set by then, so callers should not read it
// after a failure.
bool PrepareBlipPicture(TBytes& bytes, TXlsImgType& kind, std::u16string_view contentType)
{
    if (bytes.empty())
        return false;
    // What the bytes say goes before what the package declares: a JPEG stored under "image/png" is
    // handled as a JPEG. The declared type counts only when the bytes give Unknown.
    kind = GetImageType(bytes);
    if (kind == TXlsImgType::Unknown)
        kind = KindFromContentType(contentType);
    TBytes png;
    switch (kind) {
    case TXlsImgType::Gif:
        if (!GifToPng(bytes, png))
            return false;
        break;
    case TXlsImgType::Tiff:
        if (!TiffToPng(bytes, png))
            return false;
        break;
    // Only a 32-bit bitmap is converted; any other bitmap returns early with its bytes and its Bmp
    // kind as they were.
    case TXlsImgType::Bmp:
        if (!IsBmp32(bytes))
            return true;
        if (!Bmp32ToPng(bytes, png))
            return false;
        break;
    case TXlsImgType::Unknown:
        return false;
    default:
        return true;
    }
    // Only a successful conversion gets here, so the bytes and the kind change together and cannot
    // disagree.
    bytes = std::move(png);
    kind = TXlsImgType::Png;
    return true;
}

TXlsxSheetObjectLoader::TXlsxSheetObjectLoader(TOpenXmlReader& reader, TWorkbook& workbook)
    : reader_(reader), workbook_(workbook)
{
}

TXlsxSheetObjectLoader::~TXlsxSheetObjectLoader() = default;

// Keeps the adapter of the last sheet asked for. Asking for another sheet destroys it, so the
// returned reference must not be held across sheets.
IRowColSize& TXlsxSheetObjectLoader::Sizes(TSheet& sheet)
{
    if (!sizes_ || sizedSheet_ != &sheet) {
        sizes_ = std::make_unique<TSheetRowColSize>(workbook_, sheet);
        sizedSheet_ = &sheet;
    }
    return *sizes_;
}

// Gives the picture's index in the drawing group, or 0 for no picture. The id and its target are
// resolved against the reader's current part, so this must run while the part that names the
// picture is open.
int32_t TXlsxSheetObjectLoader::PictureBlip(const std::u16string& relId)
{
    if (relId.empty())
        return 0;
    TRelationship rel;
    try {
        rel = reader_.GetRelationship(relId);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader_, u"The picture \"" + relId + u"\" names no relationship; it is left out.");
        return 0;
    }
    // "NULL" names no picture; an external picture is not in the package.
    if (rel.External || rel.Target == u"NULL")
        return 0;
    // A part shown by many pictures is read once: reading it again for each
    // inflated it again, and once the package's inflate budget was spent
    // the later pictures were left out.
    std::u16string part = ResolvePartTarget(reader_.CurrentPartName(), rel.Target);
    // When the stored bytes are wanted too, a known index is not enough. The part map lasts across
    // sheets but pictureBytes_ is cleared for each one: a part read for a worksheet is read again
    // for a chart sheet, and from then on its bytes are at hand.
    if (const auto known = blipOfPart_.find(part);
        known != blipOfPart_.end() && (!keepPictureBytes_ || pictureBytes_.contains(known->second)))
        return known->second;
    TBytes bytes;
    std::u16string contentType;
    reader_.ReadTargetBytes(0, 0, bytes, contentType, rel.Target, reader_.CurrentPartName());
    if (bytes.empty())
        return 0;
    // The part's bytes as stored, before any conversion for the blip store.
    TBytes read = keepPictureBytes_ ? bytes : TBytes();
    TXlsImgType kind = TXlsImgType::Unknown;
    if (!PrepareBlipPicture(bytes, kind, contentType)) {
        ReportInvalidDrawing(reader_, u"The picture \"" + rel.Target + u"\" cannot be read; it is left out.");
        return 0;
    }
    const int32_t index = group_.AddPicture(bytes, kind);
    if (keepPictureBytes_)
        pictureBytes_[index] = std::move(read);
    // Only a part that was read and accepted is remembered. One that failed is tried, and
    // reported, again for the next picture that shows it.
    blipOfPart_[std::move(part)] = index;
    return index;
}

// Takes the cell counted from 0. For row 5, column 2 the box starts at row 5, column 4 counted
// from 1, one row above the cell and one column to its right, and ends at row 9, column 6;
// DecRowCol then brings the anchor back to counting from 0. For row 0 there is no row above, so
// the box starts in the same row with an offset of 2 in place of 10.
TBuiltShape TXlsxSheetObjectLoader::StandardCommentBox(TSheet& sheet, int32_t row, int32_t col)
{
    // Where Excel puts a new comment: right of the cell, from the row above,
    // two columns wide and four rows high.
    TBuiltShape box;
    box.ObjType = TBuiltObjType::Comment;
    box.ShapeType = 202;
    box.Hidden = true;
    const int32_t top = std::max(row - 1, 0);
    try {
        box.Anchor = TClientAnchor::CreateFromAbsolute(TZvAnchorType::MoveAndResize, top + 1, row > 0 ? 10 : 2,
                                                       col + 2, 15, top + 5, 16, col + 4, 15, &Sizes(sheet), false)
                         .DecRowCol();
    } catch (const EZuraVezException&) {
        // A position that cannot be turned into an anchor costs the anchor alone; the comment
        // still gets its box and its text.
        box.Anchor = TClientAnchor::CreateUnset();
    }
    return box;
}

// Replaces whatever text and runs the box came with. Each run's font goes into the workbook's font
// list, and the run keeps the index it got there.
void TXlsxSheetObjectLoader::AddText(TBuiltShape& box, const TRichString& text)
{
    box.HasText = true;
    box.Text = text.Value();
    box.Runs.clear();
    for (const TRTFRun& run : text.Runs())
        box.Runs.push_back({run.FirstChar, workbook_.Globals->Fonts.AddFont(run.Font)});
}

void TXlsxSheetObjectLoader::ReportUnreadPart(std::u16string_view name, const Exception& error)
{
    ReportInvalidDrawing(reader_, u"The part \"" + std::u16string(name) + u"\" could not be read whole (" +
                                      Utf8ToUtf16(error.what()) + u"); the objects after the fault are left out.");
}

// Runs read with the related part open and puts the reader back on the current part afterwards.
// What read had stored in the caller's lists before an exception stays there, so a damaged part
// still gives the objects ahead of the fault.
void TXlsxSheetObjectLoader::ReadPartSafely(std::u16string_view relId, std::u16string_view defaultNamespace,
                                            const std::function<void()>& read)
{
    // A damaged drawing, VML or comments part costs its objects, not the
    // workbook: these parts were no part of reading the cells.
    TRelationship rel;
    try {
        rel = reader_.GetRelationship(relId);
    } catch (const Exception& e) {
        ReportUnreadPart(relId, e);
        return;
    }
    // An external target leaves the name empty, which sends it down the same path as a part absent
    // from the package.
    const std::u16string name = rel.External ? std::u16string() : ResolvePartTarget(reader_.CurrentPartName(), rel.Target);
    if (name.empty() || !reader_.Package() || !reader_.Package()->PartExists(name)) {
        ReportInvalidDrawing(reader_, u"The part \"" + rel.Target + u"\" is not in the package; its objects are left out.");
        return;
    }
    // The relationship and the part are checked before this call because it stands outside the
    // try: an exception from it would reach the caller and end the sheet's objects.
    reader_.PushRelatedPart(relId, defaultNamespace);
    try {
        read();
    } catch (const EZuraVezXlsAdapterException& e) {
        // What the workbook object's error actions ask to raise stops the load.
        if (e.ErrorCode() == XlsErr::InvalidHyperlink && reader_.Raises(ErrorActionInvalidHyperlink)) {
            // The part must be popped on this way out as well, or the reader would stay on the
            // failed part while the exception travels up.
            reader_.PopPart();
            throw;
        }
        // The name is taken before PopPart; after it the current part would be the one that refers
        // to the damaged part.
        ReportUnreadPart(reader_.CurrentPartName(), e);
    } catch (const Exception& e) {
        ReportUnreadPart(reader_.CurrentPartName(), e);
    }
    reader_.PopPart();
}

// Gathers all parts into local lists first and leaves joining them to Build, since a comment may
// find its box in a VML or a DrawingML part. The ids in info belong to the sheet's own part, which
// must be the reader's current part on entry.
void TXlsxSheetObjectLoader::LoadSheet(TSheet& sheet, const TXlsxLegacyInfo& info)
{
    std::vector<TRecordPtr<THeaderFooterPictureRecord>> headerPictures;
    for (const std::u16string& id : info.LegacyDrawingHFIds)
        ReadPartSafely(id, u"", [&] { ReadHeaderFooterVmlPart(headerPictures); });
    for (auto& picture : headerPictures)
        sheet.OtherRecords->Add(std::move(picture));

    // Boxes are keyed by row and column counted from 0, the same pair a comment carries, so that
    // Build can look them up by cell.
    std::map<std::pair<int32_t, int32_t>, TBuiltShape> boxes;
    std::vector<TBuiltShape> vmlOthers;
    for (const std::u16string& id : info.LegacyDrawingIds) {
        ReadPartSafely(id, u"", [&] { ReadVmlPart(sheet, boxes, vmlOthers); });
    }

    std::vector<TXlsxComment> comments;
    std::vector<std::u16string> commentsKept;
    // Comments parts are found by relationship type and not by an id in the sheet's XML, so a
    // sheet can have comments while info is empty.
    const std::vector<std::u16string> commentParts =
        reader_.GetRelatedPartNames(reader_.Namespaces().Get(TOpenXmlUri::CommentsRel));
    for (const std::u16string& name : commentParts) {
        // The part is opened by name, so the reader's place is saved by hand here; the PopPart
        // after the catch undoes it whether or not the reading failed.
        reader_.SavePartState();
        try {
            reader_.OpenPartByName(name, reader_.Namespaces().Get(TOpenXmlUri::SpreadsheetMain),
                                   reader_.Namespaces().Get(TOpenXmlUri::CommentsRel));
            std::vector<TXlsxComment> part = ReadCommentsPart(&commentsKept);
            // The comments join the list only once ReadCommentsPart has returned. Parts keep their
            // order, so for one cell the comment of a later part wins in Build.
            comments.insert(comments.end(), part.begin(), part.end());
        } catch (const Exception& e) {
            ReportUnreadPart(name, e);
        }
        reader_.PopPart();
    }

    // A copy, because info is const and the control parts add to these definitions.
    TXlsxControlDefinitions controls = info.Controls;
    ReadXlsxControlParts(reader_, controls);
    // This must be set before the DrawingML parts are read, as PictureBlip looks at it for each
    // picture. Clearing the map frees the bytes held for the sheet before.
    keepPictureBytes_ = sheet.IsChart();
    pictureBytes_.clear();
    absoluteRects_.clear();
    TXlsxSheetObjects objects;
    objects.Boxes = std::move(boxes);
    objects.VmlOthers = std::move(vmlOthers);
    objects.Comments = std::move(comments);
    objects.CommentsKept = std::move(commentsKept);
    objects.Controls = std::move(controls);
    // Several drawing parts add to the same two lists, so the places of shapes run on from one
    // part to the next.
    for (const std::u16string& id : info.DrawingIds) {
        ReadPartSafely(id, reader_.Namespaces().Get(TOpenXmlUri::SpreadsheetDrawing),
                       [&] { ReadDrawingPart(sheet, objects.Shapes, objects.Frames); });
    }
    Build(sheet, objects);
}

// Gives the sheet's place counted from 0, or -1 when it is not in the list. The answer is kept
// while the sheet and the sheet count stay the same, so it relies on sheets not changing places
// during the load.
int32_t TXlsxSheetObjectLoader::SheetPlace(const TSheet& sheet)
{
    const int32_t count = workbook_.Sheets->Count();
    if (placedSheet_ != &sheet || placedSheetCount_ != count) {
        sheetPlace_ = -1;
        for (int32_t i = 0; i < count; ++i)
            if (workbook_.Sheets->GetSheet(i) == &sheet)
                sheetPlace_ = i;
        placedSheet_ = &sheet;
        placedSheetCount_ = count;
    }
    return sheetPlace_;
}

// Parses the link just to see whether it reads and drops the result. Empty means it reads; a
// failure gives a text in each case, so callers can test for empty.
std::u16string TXlsxSheetObjectLoader::TextLinkError(const std::u16string& text)
{
    const TWorkbookGlobals& globals = *workbook_.Globals;
    // One book of the sheet names serves every link; a reading that named
    // an external book or a name, or many sheets, gets a fresh one next.
    constexpr int32_t ReusedExternSheets = 4096;
    if (!linkBook_ || linkBook_->SheetCount() != globals.SheetCount() || linkBook_->DefinedNameCount() != 0 ||
        linkBook_->ExternalLinkCount() != 0 || linkBook_->ExternSheetCount() > ReusedExternSheets) {
        linkBook_ = std::make_unique<TFormulaBook>();
        // Sheets are added in workbook order, so that their indexes in this book match those of
        // the workbook.
        for (int32_t i = 0; i < globals.SheetCount(); ++i)
            linkBook_->AddSheet(globals.GetSheetName(i));
    }
    try {
        // A link may be stored with or without its equals sign: "A1" is parsed as "=A1".
        TFormulaConvertTextToInternal parser(linkBook_.get(), std::max(1, workbook_.Sheets->Count()),
                                             text.starts_with(u'=') ? text : u"=" + text, true);
        parser.SetFileLoadMode(nullptr);
        parser.SetExternalBooksByName();
        parser.Parse();
        return {};
    } catch (const Exception& e) {
        // A failed parse may have left entries behind, so the book is dropped and the next link
        // starts with a new one.
        linkBook_.reset();
        return e.Message().empty() ? u"The text link does not read." : e.Message();
    }
}

// Turns the cells a picture shows into formula tokens, trying a reference first and then a defined
// name. Text that is neither is reported and gives no tokens, and the picture itself stays.
TBytes TXlsxSheetObjectLoader::PictureFormulaTokens(TSheet& sheet, std::u16string_view text,
                                                    const std::u16string& objectName)
{
    std::u16string_view formula = TrimXlsxText(text);
    if (formula.starts_with(u'='))
        formula = TrimXlsxText(formula.substr(1));
    const TWorkbookGlobals& globals = *workbook_.Globals;
    // This is null when the workbook's formula globals are of another type. Then just a reference
    // to the sheet itself can be turned into tokens.
    auto* book = dynamic_cast<TFormulaBook*>(globals.TextFormulaGlobals.get());
    const int32_t own = SheetPlace(sheet);
    TLinkTarget target;
    if (ReadLinkTarget(formula, target)) {
        // Sheet names differ without regard to case: one sheet at most.
        const int32_t at = target.Sheet.empty() ? -1 : globals.BoundSheets.IndexOf(target.Sheet);
        // A reference to the sheet itself is stored without its sheet.
        if (target.Sheet.empty() || at == own)
            return LinkTokens(formula.substr(target.Sheet.empty() ? 0 : formula.rfind(u'!') + 1), -1);
        // A reference to a sheet the workbook does not have gives -1 and falls through to the
        // report; it is not tried as a name.
        if (at >= 0 && book)
            return LinkTokens(formula, book->LocalExternSheet(at, at));
    } else if (book) {
        // A defined name: the sheet's own before the workbook's; written
        // with a sheet's prefix, that sheet's own.
        int32_t scope = own + 1;
        std::u16string_view text = formula;
        if (const size_t bang = formula.rfind(u'!'); bang != std::u16string_view::npos) {
            std::u16string sheetName(formula.substr(0, bang));
            if (sheetName.size() >= 2 && sheetName.front() == u'\'' && sheetName.back() == u'\'') {
                sheetName = sheetName.substr(1, sheetName.size() - 2);
                // A doubled quote stands for one: 'It''s' becomes It's. The search goes on past
                // the quote that was kept, so four in a row become two and not one.
                for (size_t at = sheetName.find(u"''"); at != std::u16string::npos; at = sheetName.find(u"''", at + 1))
                    sheetName.erase(at, 1);
            }
            scope = globals.BoundSheets.IndexOf(sheetName) + 1;
            text = formula.substr(bang + 1);
        }
        const int32_t name = scope > 0 ? book->FindName(text, scope) : -1;
        // The token holds the name's index plus one, low byte first: index 299 is stored as 300,
        // the bytes 0x2C and 0x01. The plus one is also why the index must stay below 0xFFFF, as
        // the sum has to fit in 16 bits.
        if (name >= 0 && name < 0xFFFF)
            return {0x23, static_cast<uint8_t>((name + 1) & 0xFF), static_cast<uint8_t>((name + 1) >> 8), 0, 0};
    }
    ReportInvalidDrawing(reader_, u"The cells \"" + std::u16string(text) + u"\" that the picture \"" + objectName +
                                      u"\" shows are no reference or name; the picture shows none.");
    return {};
}

// Walks a shape and its children in the order their object ids run, parent first: a group with id
// 10 and two plain children uses 10, 11 and 12. On return objId is the next id after the subtree.
// The walk must match the builder's numbering, or links and fills would be kept under another
// object's id.
void TXlsxSheetObjectLoader::KeepTextLinks(TSheet& sheet, const TBuiltShape& shape, int32_t& objId, int32_t depth)
{
    const int32_t own = objId++;
    KeepShapeFill(sheet, shape, own);
    if (!shape.LinkText.empty()) {
        TRecordPtr<TXlsxTextLinkRecord> link = TXlsxTextLinkRecord::Create();
        link->ObjId = own;
        link->Name = shape.Name;
        link->Formula = shape.LinkText;
        link->Error = TextLinkError(shape.LinkText);
        // A link that does not read costs the link, not the shape's text.
        if (!link->Error.empty())
            ReportInvalidDrawing(reader_, u"The text link \"" + shape.LinkText + u"\" of the shape \"" + shape.Name +
                                              u"\" does not read (" + link->Error + u"); its text is kept.");
        sheet.OtherRecords->Add(std::move(link));
    }
    // The depth limit is the builder's own, so the walk does not count children below the depth it
    // allows.
    if (shape.ObjType == TBuiltObjType::Group && depth < TSheetDrawingBuilder::MaxGroupDepth)
        for (const TBuiltShape& child : shape.Children)
            KeepTextLinks(sheet, child, objId, depth + 1);
}

namespace {

// A strict package names a comment's box by its DrawingML shape id: that
// object leaves the drawing's list and becomes the box.
std::map<int32_t, TBuiltShape> TakeStrictCommentBoxes(std::vector<TBuiltShape>& shapes,
                                                      const std::vector<TXlsxComment>& comments,
                                                      std::vector<int32_t>& positions)
{
    // Each shape read adds one entry to positions, taken or kept. Of three shapes with the second
    // taken as a box, the entries are 1, 0 and 2.
    std::map<int32_t, TBuiltShape> boxes;
    std::map<int32_t, bool> wanted;
    for (const TXlsxComment& c : comments)
        if (c.ShapeId >= 0)
            wanted[c.ShapeId] = true;
    std::vector<TBuiltShape> kept;
    for (size_t i = 0; i < shapes.size(); ++i) {
        TBuiltShape& shape = shapes[i];
        const int32_t id = shape.FileShapeId;
        // The first shape with a wanted id becomes the box; a later one with the same id stays an
        // ordinary object, and so does a group.
        if (id >= 0 && wanted.count(id) && !boxes.count(id) && shape.ObjType != TBuiltObjType::Group) {
            shape.ObjType = TBuiltObjType::Comment;
            shape.ShapeType = 202;
            boxes.emplace(id, std::move(shape));
            positions.push_back(0);
            continue;
        }
        kept.push_back(std::move(shape));
        positions.push_back(static_cast<int32_t>(kept.size()));
    }
    shapes = std::move(kept);
    return boxes;
}

} // namespace

// Joins the lists into one drawing. The order of the Add calls sets both the object ids and the
// z-order: the drawing's shapes, then controls, then comment boxes. The lists in objects are moved
// from and must not be used afterwards.
void TXlsxSheetObjectLoader::Build(TSheet& sheet, TXlsxSheetObjects& objects)
{
    std::vector<TBuiltShape>& shapes = objects.Shapes;
    std::vector<TRecordPtr<TXlsxGraphicFrameRecord>>& frames = objects.Frames;
    std::vector<TBuiltShape>& vmlOthers = objects.VmlOthers;
    const std::map<std::pair<int32_t, int32_t>, TBuiltShape>& boxes = objects.Boxes;
    const std::vector<TXlsxComment>& comments = objects.Comments;
    // Where each object read went: its place among the drawing's objects
    // (1-based), 0 when it became a comment box.
    std::vector<int32_t> positions;
    std::map<int32_t, TBuiltShape> strictBoxes;
    if (reader_.Namespaces().IsStrict())
        strictBoxes = TakeStrictCommentBoxes(shapes, comments, positions);
    else
        for (size_t i = 0; i < shapes.size(); ++i)
            positions.push_back(static_cast<int32_t>(i) + 1);
    std::vector<TXlsxGraphicFrameRecord*> placed;
    // The frame records go to the sheet, while placed keeps plain pointers to them because their
    // object ids are filled in later. A second call finds frames empty and adds nothing.
    const auto keepFrames = [&] {
        for (auto& frame : frames) {
            placed.push_back(frame.get());
            sheet.OtherRecords->Add(std::move(frame));
        }
        frames.clear();
    };
    // A chart sheet's chart is read before its drawing is built: the shapes
    // over it go with the chart when it reads.
    if (sheet.IsChart() && ReadChartSheetCharts && !frames.empty()) {
        // This goes first so that placed already holds the frames when MoveShapesOntoChart needs
        // them.
        keepFrames();
        ReadChartSheetCharts(sheet);
        MoveShapesOntoChart(sheet, shapes, positions, placed);
    }
    TSheetDrawingBuilder drawing;
    std::vector<int32_t> objIds;
    for (const TBuiltShape& shape : shapes) {
        int32_t objId = drawing.Add(shape);
        // The id is stored before KeepTextLinks, which takes it by reference and moves it on past
        // the shape's children.
        objIds.push_back(objId);
        KeepTextLinks(sheet, shape, objId, 0);
    }
    keepFrames();
    for (TXlsxGraphicFrameRecord* frame : placed) {
        // Until here ObjId holds the object's place in reading order, counted from 1. With
        // positions 1, 0 and 2, a frame with 3 gets the id of the second shape kept, and one with
        // 2 gets 0, as its object became a comment box. A place out of range gives 0 too.
        const int32_t at = frame->ObjId > 0 && static_cast<size_t>(frame->ObjId) <= positions.size()
                               ? positions[static_cast<size_t>(frame->ObjId - 1)]
                               : 0;
        frame->ObjId = at > 0 ? objIds[static_cast<size_t>(at - 1)] : 0;
    }
    // A camera picture of the drawing part is written again in the VML part
    // for older readers: the drawing's one stands.
    std::set<int32_t> cameras;
    const std::function<void(const TBuiltShape&, int32_t)> collect = [&](const TBuiltShape& shape, int32_t depth) {
        if (shape.VmlShapeId >= 0 && (shape.PictureOptions & 0x0080) != 0)
            cameras.insert(shape.VmlShapeId);
        if (depth < TSheetDrawingBuilder::MaxGroupDepth)
            for (const TBuiltShape& child : shape.Children)
                collect(child, depth + 1);
    };
    for (const TBuiltShape& shape : shapes)
        collect(shape, 0);
    // This must come before AddControls, which would otherwise add the same picture a second time.
    // Only pictures at the top level of the VML list are dropped.
    std::erase_if(vmlOthers, [&cameras](const TBuiltShape& shape) {
        return shape.ObjType == TBuiltObjType::Picture && cameras.count(shape.VmlShapeId) > 0;
    });
    AddControls(sheet, vmlOthers, objects.Controls, drawing);
    // A comment takes the box of its cell; one without a box (files written
    // without the VML part) gets the box Excel gives a new comment.
    // A second comment of a cell replaces the first, as in binary files.
    std::map<std::pair<int32_t, int32_t>, const TXlsxComment*> lastOfCell;
    // The map points into comments, which does not change below, so comparing addresses tells the
    // last comment of a cell from the earlier ones.
    for (const TXlsxComment& c : comments)
        lastOfCell[{c.Row, c.Col}] = &c;
    for (const TXlsxComment& c : comments) {
        if (lastOfCell[{c.Row, c.Col}] != &c)
            continue;
        // Its DrawingML box (strict), else its VML box, else the standard one.
        const auto strict = strictBoxes.find(c.ShapeId);
        const auto found = boxes.find({c.Row, c.Col});
        TBuiltShape box = strict != strictBoxes.end() ? std::move(strict->second)
                          : found != boxes.end()      ? found->second
                                                      : StandardCommentBox(sheet, c.Row, c.Col);
        // The box was moved out above, so its entry goes too; another comment with the same shape
        // id must not take the emptied box.
        if (strict != strictBoxes.end())
            strictBoxes.erase(strict);
        AddText(box, c.Text);
        // Read before the box is moved into the drawing.
        const bool shown = !box.Hidden;
        // The fill is kept under the id that the Add on the next line hands out, so nothing may be
        // added to the drawing between the two.
        KeepShapeFill(sheet, box, drawing.NextObjId());
        const int32_t objId = drawing.Add(std::move(box));
        // The note counts rows and columns from 1 and is tied to its box by the object id.
        sheet.Notes->Add(MakeRecord<TNoteRecord>(c.Row + 1, c.Col + 1, static_cast<uint16_t>(shown ? 0x0002 : 0),
                                                 static_cast<uint16_t>(objId), c.Author));
    }
    for (const std::u16string& xml : objects.CommentsKept)
        sheet.Notes->Add(TFutureStorageRecord::Create(xml));
    // Without objects the sheet's drawing and the group are left alone; notes and kept XML are
    // already in place by then.
    if (drawing.Empty())
        return;
    drawing.SaveTo(group_, *sheet.Drawing);
    groupChanged_ = true;
    if (!DeferDrawingGroup)
        SaveDrawingGroup();
}

// Writes the group for the whole workbook, not for one sheet. With DeferDrawingGroup set, Build
// leaves this call to whoever set it, which saves writing the growing group after each sheet.
// Without a change since the last save it does nothing.
void TXlsxSheetObjectLoader::SaveDrawingGroup()
{
    if (!groupChanged_)
        return;
    group_.SaveTo(workbook_.Globals->DrawingGroup);
    groupChanged_ = false;
}

} // namespace zv

// --- The record loader's hooks ------------------------------------------------------------

namespace zv {

// Only notes the relationship id under its kind; the parts are read later by ReadSheetObjects.
// When sheetDrawings_ is null the element is passed over without a report.
void TXlsxRecordLoader::NoteSheetDrawing()
{
    const std::u16string id(reader_.GetRelAttribute(u"id"));
    const std::u16string_view name = reader_.GetLocalName();
    if (sheetDrawings_ && id.empty())
        ReportInvalidValue(u"The element \"" + std::u16string(name) + u"\" of the part \"" + reader_.CurrentPartName() +
                               u"\" names no relationship; the drawing is left out.",
                           reader_.FileName());
    if (!sheetDrawings_ || id.empty())
        return;
    (name == u"drawing"           ? sheetDrawings_->DrawingIds
     : name == u"legacyDrawingHF" ? sheetDrawings_->LegacyDrawingHFIds
                                  : sheetDrawings_->LegacyDrawingIds)
        .push_back(id);
}

// Loads what NoteSheetDrawing collected, so it must run after the sheet's XML has been read and
// while the sheet's part is still the current one.
void TXlsxRecordLoader::ReadSheetObjects(TWorkbook& workbook, TSheet& sheet)
{
    // Moving the list out leaves none behind, so the next sheet cannot pick up this sheet's ids.
    std::unique_ptr<TXlsxLegacyInfo> info = std::move(sheetDrawings_);
    const bool hasComments = !reader_.GetRelatedPartNames(reader_.Namespaces().Get(TOpenXmlUri::CommentsRel)).empty();
    if ((!info || (info->Empty() && info->Controls.empty())) && !hasComments)
        return;
    // One loader serves all sheets, so they share its drawing group and its map of pictures
    // already read. It stays bound to the workbook of the first call.
    if (!sheetObjects_) {
        sheetObjects_ = std::make_unique<TXlsxSheetObjectLoader>(reader_, workbook);
        sheetObjects_->DeferDrawingGroup = true;
    }
    sheetObjects_->ScreenScaling = options_.ScreenScaling;
    sheetObjects_->ReadChartSheetCharts = [this, &workbook](TSheet& chartSheet) { ReadSheetCharts(workbook, chartSheet); };
    sheetObjects_->LoadSheet(sheet, info ? *info : TXlsxLegacyInfo());
    // The check follows LoadSheet because the sheet's controls are added there.
    CheckControlLinks(workbook, sheet, workbook.Sheets ? workbook.Sheets->Count() : 1);
}

} // namespace zv
