#include "workbook/XlsDrawings.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "model/FormulaHolderChanges.h"
#include "biff/NoteRecords.h"
#include "biff/RecordIds.h"
#include "core/LiveSlots.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "biff/Xls95RecordLoader.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/ControlLinks.h"
#include "drawing/sheetdrawing/DrawingEditing.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingImages.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "workbook/XlsShapeFills.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxSheetObjects.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"
#include "platform/Exception.h"
#include "platform/Utf.h"

namespace zv {

namespace {

// The sheet's kept records as they were when an index was read from them.
// Records are only added at the end or taken out: a list of the same count
// that ends in the same record, its records in the same slots, is the one
// read. A stamp never taken matches no list.
struct TKeptRecordsStamp {
    const TMiscRecordList* List = nullptr;
    int32_t Count = -1;
    const TBaseRecord* Last = nullptr;
    uint64_t Layout = 0;

    static TKeptRecordsStamp Of(const TSheet& sheet)
    {
        const TMiscRecordList* list = sheet.OtherRecords.get();
        const int32_t count = list ? list->Count() : 0;
        return {list, count, count > 0 ? list->GetItem(count - 1) : nullptr, list ? list->SlotLayout() : 0};
    }
    friend bool operator==(const TKeptRecordsStamp&, const TKeptRecordsStamp&) = default;
};

// The parts of a summary of object links, counted: the formulas that hold
// tokens, each extern sheet once for every time a formula names it, and the
// objects that may hold charts. Objects added or removed and formulas
// changed one by one follow without a reading of every object.
struct TObjectLinkCounts {
    std::map<int32_t, int64_t> Sheets;
    // The largest row and column each formula naming cells names, counted.
    std::map<int32_t, int64_t> LastRows, LastCols;
    // Objects or formulas changed unreported under a hold of the summary:
    // the extern sheets still stand, the rows and columns may not.
    bool BoundsSound = true;
    int64_t Formulas = 0;
    int64_t Charts = 0;
    int64_t KeepingRecords = 0;
    // A count below zero: something changed unreported.
    bool Sound = true;

    void Count(std::map<int32_t, int64_t>& counts, int32_t key, int64_t sign)
    {
        const auto at = counts.try_emplace(key, 0).first;
        at->second += sign;
        if (at->second <= 0) {
            Sound = Sound && at->second == 0;
            counts.erase(at);
        }
    }

    void AddFormulas(const TObjRecord& obj, int64_t sign)
    {
        obj.ForEachFormulaToRead([&](const TObjFormula& f) {
            // An empty formula has nothing to follow.
            if (f.Tokens.empty())
                return;
            Formulas += sign;
            ForEachLinkExternSheet(f.Tokens, [&](int32_t externSheet) { Count(Sheets, externSheet, sign); });
            int32_t lastRow = -1, lastCol = -1;
            LinkReferenceExtent(f.Tokens, lastRow, lastCol);
            if (lastRow >= 0) {
                Count(LastRows, lastRow, sign);
                Count(LastCols, lastCol, sign);
            }
        });
        Sound = Sound && Formulas >= 0;
    }

    // Raises what reading a formula raises.
    void Add(const TEscherRecord& under, int64_t sign)
    {
        ForEachClientRecord(under, [&](const TEscherClientDataRecord& data) {
            const auto* raw = dynamic_cast<const TRawClientData*>(data.ClientData.get());
            const TObjRecord* obj = raw ? raw->Obj() : nullptr;
            if (!obj)
                return;
            // A chart's OBJ, or records after an OBJ: a chart's substream,
            // read or not, as the charts are listed.
            if (raw->Records().size() > 1 || obj->GetObjType() == TObjRecord::OtChart)
                Charts += sign;
            if (raw->Records().size() > 1)
                KeepingRecords += sign;
            if (data.ExpectedKind() == TClientType::Object)
                AddFormulas(*obj, sign);
        });
        Sound = Sound && Charts >= 0 && KeepingRecords >= 0;
    }

    TObjectLinkSummary Summary() const
    {
        TObjectLinkSummary links;
        links.ExternSheets.reserve(Sheets.size());
        for (const auto& [externSheet, uses] : Sheets)
            links.ExternSheets.push_back(externSheet);
        links.AnyFormula = Formulas > 0;
        links.MayHoldCharts = Charts > 0;
        links.KeepsRecordsAfterObj = KeepingRecords > 0;
        links.Bounded = BoundsSound;
        links.LastRow = LastRows.empty() ? -1 : LastRows.rbegin()->first;
        links.LastCol = LastCols.empty() ? -1 : LastCols.rbegin()->first;
        return links;
    }
};

// The value taken out, the optional left empty.
template <class T>
std::optional<T> TakeOptionalOut(std::optional<T>& from)
{
    std::optional<T> taken = std::move(from);
    from.reset();
    return taken;
}

const TEscherSpgrContainerRecord* PatriarchOfTree(const TEscherDrawingTree& tree)
{
    return tree.Root() ? tree.Root()->FindChild<TEscherSpgrContainerRecord>() : nullptr;
}

} // namespace

struct TXlsDrawings::TSheetEntry {
    // What the entry was read from: a sheet freed and another made at the
    // same place does not pass for it.
    const TMiscRecordList* DrawingList = nullptr;
    int32_t DrawingCount = 0;
    const TMiscRecordList* NoteList = nullptr;
    int32_t NoteCount = 0;

    TEscherDrawingTree Tree;
    std::u16string TreeErrorText;
    // A drawing that does not read leaves the tree empty; edits raise this.
    std::exception_ptr TreeError;
    bool HasPictures = false;
    TPictureList Pictures;
    std::unique_ptr<TSheetObjects> Objects;
    // The OBJ ids of the tree, kept across removals that forget their own.
    std::unique_ptr<TObjectIdIndex> ObjectIds;
    // Taken aside while a shape is appended, until it joins them.
    std::unique_ptr<TObjectIdIndex> AddingIds;
    // The objects by anchor rows, read at the second question since the
    // anchors last changed, or by a range edit; range edits keep it.
    std::unique_ptr<TObjectAnchorIndex> Anchors;
    bool AnchorsAsked = false;
    // Comment boxes moved in the index since the last EditBoxAnchors: each
    // costs a pass over its keys, so beyond a few the index is read again
    // instead.
    size_t BoxAnchorsSet = 0;
    void AnchorsChanged()
    {
        Anchors.reset();
        AnchorsAsked = false;
    }
    // Read with the objects, from the kept records as they were then.
    std::unique_ptr<TKeptShapeRecords> Kept;
    TKeptRecordsStamp KeptStamp;
    // Whether the kept records open a substream, as they were then.
    bool KeptSubstream = false;
    TKeptRecordsStamp KeptSubstreamStamp;
    bool HasComments = false;
    // Changed through the workbook object: the list, not the notes and
    // boxes it was read from, holds the comments from then on.
    bool CommentsEdited = false;
    // Taken by a range edit, which hands the list back whole.
    bool CommentsHeld = false;
    std::vector<TSheetComment> Comments;
    // Comments deleted one by one stay in the list, marked, until the list
    // is next read: the later ones move once, not at each deletion.
    std::vector<bool> CommentGone;
    size_t GoneComments = 0;
    // Comments added one by one wait beside the list, in the order they
    // came, with their cells; they join it in order when it is next read,
    // so that comments added last row first do not each move the list.
    std::vector<TSheetComment> AddedComments;
    std::unordered_map<uint64_t, size_t> AddedCommentAt;
    static uint64_t CommentCellKey(int32_t row, int32_t col)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32 | static_cast<uint32_t>(col);
    }
    void DropGoneComments()
    {
        if (GoneComments > 0) {
            size_t kept = 0;
            for (size_t i = 0; i < Comments.size(); ++i)
                if (!CommentGone[i]) {
                    if (kept != i)
                        Comments[kept] = std::move(Comments[i]);
                    ++kept;
                }
            Comments.resize(kept);
            CommentGone.clear();
            GoneComments = 0;
        }
        if (AddedComments.empty())
            return;
        const auto byCell = [](const TSheetComment& a, const TSheetComment& b) {
            return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
        };
        std::stable_sort(AddedComments.begin(), AddedComments.end(), byCell);
        const size_t before = Comments.size();
        Comments.insert(Comments.end(), std::make_move_iterator(AddedComments.begin()),
                        std::make_move_iterator(AddedComments.end()));
        std::inplace_merge(Comments.begin(), Comments.begin() + static_cast<std::ptrdiff_t>(before), Comments.end(),
                           byCell);
        AddedComments.clear();
        AddedCommentAt.clear();
    }
    // With comments changed in memory, the boxes as they were before the
    // drawing was first taken to change since: what a drawing edit did to a
    // box (its text, its place) shows in the list at the next reading.
    std::optional<std::vector<TSheetComment>> BoxesBefore;
    // The slots of the BIFF5 picture OBJ records among the sheet's records,
    // read from them as they were then. A picture deleted since is marked,
    // and the records keep their slots through deletions: a deletion moves
    // none of the other places.
    std::vector<size_t> OldPictureSlots;
    TLiveSlots OldPicturesLive;
    TKeptRecordsStamp OldPicturesStamp;
    size_t OldPictureSlot(size_t index) const { return OldPictureSlots[OldPicturesLive.Slot(index)]; }
    // The controls kept across deletions, with the count of formula-holder
    // changes and the kept records they stand for: any other change of the
    // drawing or its OBJ records moves the count.
    std::unique_ptr<TKeptControls> Controls;
    uint64_t ControlsChanges = 0;
    TKeptRecordsStamp ControlsKeptStamp;
    // Every change of the tree counts here; a range edit's drawing step
    // notes the count it left the kept list at (NoRangeEdit: none).
    static constexpr uint64_t NoRangeEdit = ~uint64_t{0};
    uint64_t TreeEdits = 0;
    uint64_t ControlsRangeEditAt = NoRangeEdit;
    // Every change of the comment list counts here; a range edit that
    // placed every box beside its cell notes both counts.
    uint64_t CommentEdits = 0;
    std::optional<std::pair<uint64_t, uint64_t>> BoxesPlacedAt;
    TXlsDrawings::TPlacedComments PlacedComments;
    // The slots of the kept records that hold link texts (Open XML controls
    // and shape texts), with the records they stand for.
    TXlsDrawings::TKeptLinkHolders LinkHolders;
    std::optional<TKeptRecordsStamp> LinkHoldersStamp;
    // Read at the first question since the tree last changed outside a
    // range edit, with the counts it stands for (none for a drawing whose
    // formulas did not read); edits that follow the summary change the
    // counts, and the summary is made again from them when asked.
    std::optional<TObjectLinkSummary> Links;
    std::optional<TObjectLinkCounts> LinkCounts;
    // Taken aside while a shape is appended (EditAddition), until it joins
    // them (ShapeAdded).
    std::optional<TObjectLinkCounts> AddingLinks;
    void DropLinks()
    {
        Links.reset();
        LinkCounts.reset();
        AddingLinks.reset();
    }
    // A part counted in or out of the kept counts; a part that does not
    // read, or counts that fall below zero, leave the summary to be read
    // again.
    template <class Fold>
    void FoldIntoLinkCounts(const Fold& fold)
    {
        Links.reset();
        try {
            fold(*LinkCounts);
        } catch (const EZuraVezException&) {
            DropLinks();
            return;
        }
        if (!LinkCounts->Sound)
            DropLinks();
    }
    // An edit that follows the summary (TObjectLinksFollow): how many are
    // open, the patriarch and its count of children at the outermost one's
    // start, and whether one reported links changed or failed. A question
    // while one is open is answered by a reading kept apart.
    int32_t LinkFollows = 0;
    const TEscherContainerRecord* FollowPatriarch = nullptr;
    int32_t FollowFrom = 0;
    bool FollowSpoiled = false;
    std::optional<TObjectLinkSummary> FollowReading;
    // An edit that only appends objects (TObjectListsFollow): the lists as they
    // were at its start, the patriarch and its count of children then.
    bool Appending = false;
    const TEscherContainerRecord* AppendPatriarch = nullptr;
    int32_t AppendFrom = 0;
    uint64_t AppendSettles = 0;
    std::unique_ptr<TSheetObjects> AsideObjects;
    std::optional<TPictureList> AsidePictures;
    // An edit that appends objects (TAnchorsFollow): the index by anchors
    // as it stood at its start, the patriarch and its count of children then.
    bool AnchorsFollowing = false;
    std::unique_ptr<TObjectAnchorIndex> AsideAnchors;
    const TEscherContainerRecord* AnchorsPatriarch = nullptr;
    int32_t AnchorsFrom = 0;
    // No list can be kept, as stamped above.
    bool ControlsUnkeepable = false;
    bool KeptControlsStand(const TSheet& sheet) const
    {
        return (ControlsChanges == FormulaHolderChanges() || ControlsRangeEditAt == TreeEdits) &&
               ControlsKeptStamp == TKeptRecordsStamp::Of(sheet);
    }

    bool Matches(const TSheet& sheet) const
    {
        return DrawingList == sheet.Drawing.get() && DrawingCount == (DrawingList ? DrawingList->Count() : 0) &&
               NoteList == sheet.Notes.get() && NoteCount == (NoteList ? NoteList->Count() : 0);
    }
};

namespace {

std::u16string MessageOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return Utf8ToUtf16(e.what());
    } catch (...) {
        return u"unknown error";
    }
}

void ReportUnreadDrawing(std::u16string message)
{
    if (IsZuraVezTraceActive())
        TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidDrawing>(std::move(message), std::u16string()));
}

std::u16string SheetNameOf(const TWorkbook& book, const TSheet& sheet)
{
    for (int32_t i = 0; i < book.Sheets->Count(); ++i)
        if (book.Sheets->GetSheet(i) == &sheet && i < book.Globals->SheetCount())
            return book.Globals->GetSheetName(i);
    return std::u16string();
}

// Comment boxes of the drawing that no note names: their NOTE records were
// lost, and the comments with them. Said once, when the comments are first
// read.
void ReportBoxesWithoutNotes(const TWorkbook& book, const TSheet& sheet, const TEscherContainerRecord* root,
                             const std::vector<TSheetComment>& comments)
{
    if (!root || !IsZuraVezTraceActive())
        return;
    std::unordered_set<int32_t> named;
    for (const TSheetComment& c : comments)
        named.insert(c.BoxObjId);
    int32_t lost = 0;
    ForEachEscherRecord(*root, [&](const TEscherRecord& r, int) {
        const auto* record = dynamic_cast<const TEscherClientDataRecord*>(&r);
        const TObjRecord* obj = record ? ObjOf(*record) : nullptr;
        if (obj && obj->GetObjType() == TObjRecord::OtComment && !named.contains(obj->GetObjId()))
            ++lost;
    });
    if (lost > 0)
        ReportUnreadDrawing(u"The drawing of sheet \"" + SheetNameOf(book, sheet) + u"\" holds " + IntToStr(lost) +
                            u" comment box(es) that no NOTE record names; their comments are lost.");
}

// Pictures naming an image the drawing group's store lacks (the group, or
// its entry, lost): they show nothing. Said once a sheet, when its drawing
// is read.
void ReportPicturesWithoutImages(const TWorkbook& book, const TSheet& sheet, const TEscherContainerRecord& root,
                                 const TDrawingGroup& group)
{
    if (!IsZuraVezTraceActive())
        return;
    const TEscherBStoreRecord* store = group.GetBStore();
    int32_t lost = 0;
    for (const TDrawingPicture& picture : ListDrawingPictures(root))
        if (!store || !store->GetEntry(picture.BlipIndex))
            ++lost;
    if (lost > 0)
        ReportUnreadDrawing(u"The drawing of sheet \"" + SheetNameOf(book, sheet) + u"\" holds " + IntToStr(lost) +
                            u" picture(s) whose image the drawing group lacks; they show no image.");
}

// The box of a comment: whether it stays shown, and where its shape sits.
ICommentProperties NoteBox(bool hidden, const TEscherClientDataRecord* shape, const IWorkbookColors* colors)
{
    auto box = std::make_shared<TCommentProperties>();
    box->SetHidden(hidden);
    const auto* container = shape ? dynamic_cast<const TEscherSpContainerRecord*>(shape->Parent) : nullptr;
    if (const auto* anchor = container ? dynamic_cast<const TEscherImageAnchorRecord*>(container->ClientAnchor) : nullptr)
        box->Anchor = anchor->GetAnchor().IncRowCol();  // 1-based, as a new box's
    // Palette colours as the workbook's own palette gives them.
    if (const auto* opt = container ? dynamic_cast<const TEscherOPTRecord*>(container->Opt) : nullptr) {
        box->Fill = opt->GetFill(colors, true);
        box->Line = opt->GetLine(colors);
    }
    return box;
}

} // namespace

namespace {

// An OBJ and the IMDATA after it make a listed picture.
bool ListedBiff5Picture(const TBaseRecord* objRecord, const TBaseRecord* dataRecord, TBiff5Picture& picture)
{
    const auto* obj = dynamic_cast<const TxBaseRecord*>(objRecord);
    const auto* data = dynamic_cast<const TxBaseRecord*>(dataRecord);
    return obj && data && obj->GetId() == biff::IdObj && data->GetId() == biff::IdImData &&
           TBiff5Picture::Read(TByteSpan(obj->Data.data(), obj->Data.size()), *data, picture) && picture.IsListed();
}

// The OBJ at the place and the IMDATA after it make a listed picture.
bool ListedBiff5PictureAt(const TMiscRecordList& records, int32_t at, TBiff5Picture& picture)
{
    if (at < 0 || at + 1 >= records.Count())
        return false;
    return ListedBiff5Picture(records[at], records[at + 1], picture);
}

// The same for the OBJ in the slot.
bool ListedBiff5PictureInSlot(const TMiscRecordList& records, size_t slot, TBiff5Picture& picture)
{
    return ListedBiff5Picture(records.AtSlot(slot), records.AtSlot(records.NextSlot(slot)), picture);
}

} // namespace

std::vector<TBiff5Picture> Biff5Pictures(const TSheet& sheet, std::vector<int32_t>* objPositions)
{
    std::vector<TBiff5Picture> pictures;
    const TMiscRecordList* records = sheet.OtherRecords.get();
    if (!records)
        return pictures;
    // One walk: the records are read in order, not by index.
    const TBaseRecord* before = nullptr;
    int32_t at = 0;
    for (const auto& record : *records) {
        TBiff5Picture picture;
        if (before && ListedBiff5Picture(before, record.get(), picture)) {
            pictures.push_back(std::move(picture));
            if (objPositions)
                objPositions->push_back(at - 1);
        }
        before = record.get();
        ++at;
    }
    return pictures;
}

std::set<const TSheet*> LiveSheets(const TWorkbook& book)
{
    std::set<const TSheet*> sheets;
    for (int32_t i = 0; i < book.Sheets->Count(); ++i)
        sheets.insert(book.Sheets->GetSheet(i));
    return sheets;
}

TRichString TxoRichText(const TTxo& txo, const TWorkbookGlobals& globals)
{
    if (txo.Runs.empty())
        return TRichString(txo.Text);
    std::vector<TRTFRun> runs;
    runs.reserve(txo.Runs.size());
    // A damaged record's runs out of order or past the text are left out.
    const auto length = static_cast<int64_t>(txo.Text.size());
    for (const TTxoRun& run : txo.Runs)
        if (run.First >= 0 && run.First <= length && (runs.empty() || run.First > runs.back().FirstChar))
            runs.push_back(TRTFRun{run.First, globals.Fonts.GetFont(run.Font)});
    return TRichString::CreateWithRuns(txo.Text, std::move(runs));
}

namespace {

bool SameBox(const TSheetComment& a, const TSheetComment& b)
{
    if (!(a.Text == b.Text) || !a.Properties != !b.Properties)
        return false;
    return !a.Properties ||
           (a.Properties->Anchor.Equals(b.Properties->Anchor) && a.Properties->GetHidden() == b.Properties->GetHidden());
}

} // namespace

void TXlsDrawings::TakeChangedBoxes(const std::vector<TSheetComment>& before, const std::vector<TSheetComment>& now,
                                    std::vector<TSheetComment>& comments)
{
    // A range edit moves every box: found by their objects' ids, not by a
    // walk of the lists for each box.
    std::unordered_map<int32_t, const TSheetComment*> oldBoxes;
    for (const TSheetComment& c : before)
        if (c.BoxObjId != 0)
            oldBoxes.emplace(c.BoxObjId, &c);
    std::unordered_map<int32_t, std::vector<size_t>> byBox;
    for (size_t i = 0; i < comments.size(); ++i)
        if (comments[i].BoxObjId != 0)
            byBox[comments[i].BoxObjId].push_back(i);
    for (const TSheetComment& box : now) {
        const auto old = box.BoxObjId != 0 ? oldBoxes.find(box.BoxObjId) : oldBoxes.end();
        if (old == oldBoxes.end() || SameBox(*old->second, box))
            continue;
        const auto taking = byBox.find(box.BoxObjId);
        if (taking == byBox.end())
            continue;
        // By the box, wherever range edits took its comment; a comment
        // deleted or given a new box in memory keeps what it was given.
        for (size_t i : taking->second) {
            TSheetComment& c = comments[i];
            c.Text = box.Text;
            if (box.Properties && c.Properties) {
                ICommentProperties properties = c.Properties->CloneComment();
                properties->Anchor = box.Properties->Anchor;
                properties->SetHidden(box.Properties->GetHidden());
                c.Properties = std::move(properties);
            }
        }
    }
}

TXlsDrawings::TXlsDrawings() = default;
TXlsDrawings::~TXlsDrawings() = default;

void TXlsDrawings::Clear()
{
    // Objects and their formulas may change or go.
    NoteFormulaHolderChange();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    released_ = {};
    settleWalk_ = 0;
    sheets_.clear();
    group_.reset();
    groupError_ = nullptr;
    groupErrorText_.clear();
}

void TXlsDrawings::ForgetDeletedSheets(const TWorkbook& book)
{
    // Objects and their formulas may change or go.
    NoteFormulaHolderChange();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlips();
    DropBlipCounts();
    const std::set<const TSheet*> live = LiveSheets(book);
    for (const auto& [sheet, entry] : sheets_)
        if (!live.contains(sheet))
            ReleaseDrawing(*entry);
    std::erase_if(sheets_, [&live](const auto& item) { return !live.contains(item.first); });
    ClearGroupIfNoSheetDraws(book);
}

void TXlsDrawings::ForgetSheets(const TWorkbook& book, const std::vector<const TSheet*>& freed)
{
    // Objects and their formulas may change or go.
    NoteFormulaHolderChange();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlips();
    DropBlipCounts();
    for (const TSheet* sheet : freed)
        if (const auto found = sheets_.find(sheet); found != sheets_.end()) {
            ReleaseDrawing(*found->second);
            sheets_.erase(found);
        }
    ClearGroupIfNoSheetDraws(book);
}

void TXlsDrawings::ClearGroupIfNoSheetDraws(const TWorkbook& book)
{
    // A group no sheet draws on any more holds nothing: it goes back to
    // empty. Sheets not read yet still draw on it by their records.
    if (!group_ || groupError_)
        return;
    // The look starts at the place of the sheet found drawing last time (and
    // goes round): deleting sheets one by one beside a sheet that draws
    // finds one at once instead of walking the sheets before it each time.
    const int32_t count = book.Sheets->Count();
    const int32_t start = count > 0 ? std::clamp(drawingSheetHint_, 0, count - 1) : 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = (start + k) % count;
        const TSheet* sheet = book.Sheets->GetSheet(i);
        const auto found = sheets_.find(sheet);
        if ((sheet->Drawing && sheet->Drawing->Count() > 0) || (found != sheets_.end() && found->second->Tree.Root())) {
            drawingSheetHint_ = i;
            return;
        }
    }
    group_->ClearIfEmpty();
}

bool TXlsDrawings::MayHoldObjects(const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return (sheet.Drawing && sheet.Drawing->Count() > 0) || sheets_.contains(&sheet);
}

void TXlsDrawings::ReleaseDrawing(const TSheetEntry& entry)
{
    // The freed drawing's clusters go back to the group.
    const TEscherDwgCache* cache = entry.Tree.Cache();
    if (group_ && !groupError_ && cache && cache->Dg && group_->GetDgg())
        group_->GetDgg()->RemoveDrawing(cache->Dg->DrawingId());
}

const TDrawingGroup& TXlsDrawings::Group(const TWorkbook& book)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlips();
    return LoadedGroup(book);
}

TDrawingGroup& TXlsDrawings::EditGroup(const TWorkbook& book)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlips();
    DropBlipCounts();
    TDrawingGroup& group = LoadedGroup(book);
    if (groupError_)
        std::rethrow_exception(groupError_);
    return group;
}

TDrawingGroup& TXlsDrawings::LoadedGroup(const TWorkbook& book)
{
    if (!group_) {
        auto group = std::make_unique<TDrawingGroup>(TDrawingGroup::SheetGroupId, 0);
        try {
            group->LoadFromRecords(book.Globals->DrawingGroup);
        } catch (...) {
            // The sheets' shapes read without it, their pictures without
            // images; what needs the group (storing or dropping pictures)
            // raises its error.
            groupError_ = std::current_exception();
            groupErrorText_ = MessageOf(groupError_);
            group = std::make_unique<TDrawingGroup>(TDrawingGroup::SheetGroupId, 0);
            ReportUnreadDrawing(u"The workbook's drawing group does not read (" + groupErrorText_ +
                                u"); the sheets' shapes are read without it, their pictures without images.");
        }
        group_ = std::move(group);
    }
    return *group_;
}

TXlsDrawings::TSheetEntry& TXlsDrawings::Entry(const TWorkbook& book, const TSheet& sheet)
{
    std::unique_ptr<TSheetEntry>& slot = sheets_[&sheet];
    if (slot && slot->Matches(sheet))
        return *slot;
    const auto fresh = [&sheet] {
        auto entry = std::make_unique<TSheetEntry>();
        entry->DrawingList = sheet.Drawing.get();
        entry->DrawingCount = entry->DrawingList ? entry->DrawingList->Count() : 0;
        entry->NoteList = sheet.Notes.get();
        entry->NoteCount = entry->NoteList ? entry->NoteList->Count() : 0;
        return entry;
    };
    slot = fresh();
    // The uses counted for released entries were of the drawing as it was.
    DropBlipCounts();
    if (slot->DrawingCount == 0) {
        TakeBiff5Pictures(book, sheet, *slot);
        return *slot;
    }
    // A sheet drawing names the group's clusters and blips; one that does
    // not read leaves an empty group, and the shapes read all the same.
    TDrawingGroup& group = LoadedGroup(book);
    try {
        slot->Tree.LoadFromRecords(*slot->DrawingList, group, sheet.IsChart());
    } catch (...) {
        // The sheet answers without its objects; what was read is dropped.
        const std::exception_ptr error = std::current_exception();
        slot = fresh();
        slot->TreeError = error;
        slot->TreeErrorText = MessageOf(error);
        ReportUnreadDrawing(u"The drawing of sheet \"" + SheetNameOf(book, sheet) + u"\" does not read (" +
                            slot->TreeErrorText + u"); the sheet answers without its objects.");
        return *slot;
    }
    if (const TEscherContainerRecord* root = slot->Tree.Root())
        ReportPicturesWithoutImages(book, sheet, *root, group);
    TakeBiff5Pictures(book, sheet, *slot);
    return *slot;
}

void TXlsDrawings::TakeBiff5Pictures(const TWorkbook& book, const TSheet& sheet, TSheetEntry& entry)
{
    std::vector<int32_t> positions;
    const std::vector<TBiff5Picture> old = Biff5Pictures(sheet, &positions);
    if (old.empty())
        return;
    TDrawingGroup& group = LoadedGroup(book);
    if (groupError_)
        return;
    std::vector<TImageProperties> placed;
    std::vector<std::pair<TBytes, TXlsImgType>> pictures;
    std::vector<bool> moved(old.size(), false);
    for (size_t i = 0; i < old.size(); ++i) {
        TImageProperties properties;
        try {
            properties = old[i].GetProperties();
        } catch (const EZuraVezException&) {
            // Cells outside the sheet: the picture stays with its records.
            continue;
        }
        TBytes bytes;
        const TXlsImgType kind = old[i].GetBytes(bytes);
        if (bytes.empty())
            continue;
        placed.push_back(std::move(properties));
        pictures.emplace_back(std::move(bytes), kind);
        moved[i] = true;
    }
    // The store as it is: a picture equal to a released entry must not find it.
    SettleBlips();
    // All stored at once: many pictures take time in step with their number.
    const std::vector<int32_t> blips = StorePictures(group, pictures);
    for (size_t i = 0; i < placed.size(); ++i)
        AddPictureShape(entry.Tree, group, blips[i], placed[i].Anchor, sheet.IsChart(), placed[i].ObjId);
    // The sheet's records are the workbook object's to change: the records
    // of the pictures taken go, the others keep their order.
    std::vector<bool> gone(static_cast<size_t>(sheet.OtherRecords->Count()), false);
    for (size_t i = 0; i < old.size(); ++i)
        if (moved[i])
            gone[static_cast<size_t>(positions[i])] = gone[static_cast<size_t>(positions[i]) + 1] = true;
    TMiscRecordList& records = *const_cast<TSheet&>(sheet).OtherRecords;
    std::vector<TRecordPtr<TBaseRecord>> all;
    while (records.Count() > 0)
        all.push_back(records.Extract(records.Count() - 1));
    for (size_t i = all.size(); i-- > 0;)
        if (!gone[all.size() - 1 - i])
            records.Add(std::move(all[i]));
    entry.HasPictures = false;
    entry.Objects.reset();
    entry.ObjectIds.reset();
    entry.AddingIds.reset();
    entry.AnchorsChanged();
    entry.Kept.reset();
}

std::u16string TXlsDrawings::LoadError(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return Entry(book, sheet).TreeErrorText;
}

std::u16string ActiveSheetDrawingError(const TXlsFile& workbook)
{
    return workbook.Drawings().LoadError(workbook.Workbook(), workbook.ActiveSheet());
}

void TXlsDrawings::CheckReadable(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (TSheetEntry& entry = Entry(book, sheet); entry.TreeError)
        std::rethrow_exception(entry.TreeError);
}

const TEscherDrawingTree& TXlsDrawings::Tree(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlips();
    return Entry(book, sheet).Tree;
}

const TEscherDrawingTree& TXlsDrawings::TreeAsStored(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlipsWhenMany();
    return Entry(book, sheet).Tree;
}

TXlsDrawings::TSheetEntry& TXlsDrawings::EntryToEdit(const TWorkbook& book, const TSheet& sheet, bool keepsLinks,
                                                     bool removal)
{
    // Objects and their formulas may change or go.
    NoteFormulaHolderChange();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (removal) {
        // The numbers of the store as it stands name the uses that go.
        SettleBlipsWhenMany();
    } else {
        SettleBlips();
        // The edit may change any use of the store's entries.
        DropBlipCounts();
    }
    TSheetEntry& entry = Entry(book, sheet);
    ++entry.TreeEdits;
    if (linkHolds_ == 0 && !keepsLinks && entry.LinkFollows == 0) {
        entry.DropLinks();
    } else if (!keepsLinks && entry.LinkFollows == 0 && entry.LinkCounts && entry.LinkCounts->BoundsSound) {
        // Held through a range edit: objects copied or formulas followed
        // unreported may name rows and columns the counts do not hold.
        entry.LinkCounts->BoundsSound = false;
        entry.Links.reset();
    }
    if (entry.TreeError)
        std::rethrow_exception(entry.TreeError);
    return entry;
}

const TObjectLinkSummary& TXlsDrawings::ObjectLinks(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlipsWhenMany();
    TSheetEntry& entry = Entry(book, sheet);
    // Inside an edit that follows the summary, the counts wait for the
    // objects appended: the drawing as it is now is read, apart.
    if (entry.LinkFollows == 0 && entry.Links)
        return *entry.Links;
    if (entry.LinkFollows == 0 && entry.LinkCounts) {
        entry.Links = entry.LinkCounts->Summary();
        return *entry.Links;
    }
    ++linkReadings_;
    TObjectLinkSummary links;
    std::optional<TObjectLinkCounts> counts;
    if (const TEscherContainerRecord* root = entry.Tree.Root()) {
        try {
            counts.emplace();
            counts->Add(*root, 1);
            links = counts->Summary();
        } catch (const EZuraVezException&) {
            counts.reset();
            links = TObjectLinkSummary();
            links.Unread = links.AnyFormula = links.MayHoldCharts = links.KeepsRecordsAfterObj = true;
        }
    } else {
        counts.emplace();
    }
    if (entry.LinkFollows > 0) {
        entry.FollowReading = std::move(links);
        return *entry.FollowReading;
    }
    entry.Links = std::move(links);
    entry.LinkCounts = std::move(counts);
    return *entry.Links;
}

void TXlsDrawings::FoldObjectLinks(TSheetEntry& entry, const TEscherRecord& under, int sign)
{
    if (!entry.LinkCounts) {
        // A drawing whose formulas did not read still does with objects
        // added; one removed may have been the one.
        if (sign < 0)
            entry.DropLinks();
        return;
    }
    entry.FoldIntoLinkCounts([&](TObjectLinkCounts& counts) { counts.Add(under, sign); });
}

void TXlsDrawings::FoldObjFormulas(const TSheet& sheet, const TObjRecord& obj, int sign)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const auto found = sheets_.find(&sheet);
    if (found == sheets_.end())
        return;
    TSheetEntry& entry = *found->second;
    // A formula that did not read may be the one changing.
    if (!entry.LinkCounts) {
        entry.DropLinks();
        return;
    }
    // An object appended by the open edit is read whole at its end.
    if (entry.LinkFollows > 0) {
        const TEscherSpgrContainerRecord* patriarch = PatriarchOfTree(entry.Tree);
        bool appended = false;
        for (int32_t i = entry.FollowFrom; patriarch && !appended && i < patriarch->Children.Count(); ++i)
            ForEachClientRecord(*patriarch->Children[i], [&](const TEscherClientDataRecord& data) {
                const auto* raw = dynamic_cast<const TRawClientData*>(data.ClientData.get());
                appended = appended || (raw && raw->Obj() == &obj);
            });
        if (appended)
            return;
    }
    entry.FoldIntoLinkCounts([&](TObjectLinkCounts& counts) { counts.AddFormulas(obj, sign); });
}

void TXlsDrawings::ObjFormulasChanging(const TSheet& sheet, const TObjRecord& obj) { FoldObjFormulas(sheet, obj, -1); }

void TXlsDrawings::ShapesCopied(const TSheet& sheet, const std::vector<const TEscherRecord*>& copies)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const auto found = sheets_.find(&sheet);
    // Counts not kept are read whole when next asked; an open follow reads
    // the shapes appended since its start at its end.
    if (found == sheets_.end() || !found->second->LinkCounts || found->second->LinkFollows > 0)
        return;
    for (const TEscherRecord* copy : copies)
        if (copy && found->second->LinkCounts)
            FoldObjectLinks(*found->second, *copy, 1);
}

void TXlsDrawings::ObjFormulasChanged(const TSheet& sheet, const TObjRecord& obj) { FoldObjFormulas(sheet, obj, 1); }

TXlsDrawings::TObjectLinksFollow::TObjectLinksFollow(TXlsDrawings& drawings, const TWorkbook& book,
                                                     const TSheet& sheet)
    : Drawings(drawings), Sheet(sheet), Entry(nullptr), Errors(std::uncaught_exceptions())
{
    std::lock_guard<std::recursive_mutex> guard(drawings.lock_);
    TSheetEntry& entry = drawings.Entry(book, sheet);
    Entry = &entry;
    if (entry.LinkFollows++ > 0)
        return;
    const TEscherSpgrContainerRecord* patriarch = PatriarchOfTree(entry.Tree);
    entry.FollowPatriarch = patriarch;
    entry.FollowFrom = patriarch ? patriarch->Children.Count() : 0;
    entry.FollowSpoiled = false;
}

TXlsDrawings::TObjectLinksFollow::~TObjectLinksFollow()
{
    Drawings.EndObjectLinksFollow(Sheet, Entry, std::uncaught_exceptions() > Errors);
}

TXlsDrawings::TObjectListsFollow::TObjectListsFollow(TXlsDrawings& drawings, const TWorkbook& book, const TSheet& sheet)
    : Drawings(drawings), Sheet(sheet), Errors(std::uncaught_exceptions())
{
    std::lock_guard<std::recursive_mutex> guard(drawings.lock_);
    // Entries released before go now: the lists taken aside name the
    // store as it stays.
    drawings.SettleBlips();
    TSheetEntry& entry = drawings.Entry(book, sheet);
    const TEscherSpgrContainerRecord* patriarch = PatriarchOfTree(entry.Tree);
    if (entry.Appending || !patriarch || !entry.HasPictures)
        return;
    Entry = &entry;
    entry.Appending = true;
    entry.AppendPatriarch = patriarch;
    entry.AppendFrom = patriarch->Children.Count();
    entry.AppendSettles = drawings.blipSettles_;
    entry.AsidePictures = std::move(entry.Pictures);
    entry.Pictures = TPictureList();
    entry.HasPictures = false;
    entry.AsideObjects = std::move(entry.Objects);
}

TXlsDrawings::TObjectListsFollow::~TObjectListsFollow()
{
    if (Entry)
        Drawings.EndObjectListsFollow(Sheet, Entry, std::uncaught_exceptions() > Errors);
}

void TXlsDrawings::EndObjectListsFollow(const TSheet& sheet, const void* entryAtStart, bool failed)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const auto found = sheets_.find(&sheet);
    if (found == sheets_.end() || found->second.get() != entryAtStart || !found->second->Appending)
        return;
    TSheetEntry& entry = *found->second;
    entry.Appending = false;
    std::unique_ptr<TSheetObjects> objects = std::move(entry.AsideObjects);
    std::optional<TPictureList> pictures = TakeOptionalOut(entry.AsidePictures);
    // Lists read again meanwhile stand for the drawing as it is.
    const TEscherSpgrContainerRecord* patriarch = PatriarchOfTree(entry.Tree);
    if (failed || !pictures || entry.HasPictures || entry.Objects || !patriarch || patriarch != entry.AppendPatriarch ||
        patriarch->Children.Count() < entry.AppendFrom || blipSettles_ != entry.AppendSettles)
        return;
    try {
        std::vector<TDrawingPicture> added;
        for (int32_t i = entry.AppendFrom; i < patriarch->Children.Count(); ++i)
            if (const TEscherRecord* child = patriarch->Children[i]; child->IsContainer()) {
                std::vector<TDrawingPicture> more = ListDrawingPictures(static_cast<const TEscherContainerRecord&>(*child));
                added.insert(added.end(), more.begin(), more.end());
            }
        entry.Pictures = std::move(*pictures);
        entry.Pictures.Append(added);
        entry.HasPictures = true;
        if (objects) {
            entry.Objects = std::move(objects);
            for (int32_t i = entry.AppendFrom; i < patriarch->Children.Count(); ++i)
                entry.Objects->Append(*patriarch->Children[i], entry.Pictures.Compacted());
        }
    } catch (...) {
        // Read again when asked.
        entry.HasPictures = false;
        entry.Objects.reset();
    }
}

TXlsDrawings::TAnchorsFollow::TAnchorsFollow(TXlsDrawings& drawings, const TWorkbook& book, const TSheet& sheet)
    : Drawings(drawings), Sheet(sheet), Errors(std::uncaught_exceptions())
{
    std::lock_guard<std::recursive_mutex> guard(drawings.lock_);
    TSheetEntry& entry = drawings.Entry(book, sheet);
    const TEscherSpgrContainerRecord* patriarch = PatriarchOfTree(entry.Tree);
    if (entry.AnchorsFollowing || !patriarch || !entry.Anchors || !entry.Anchors->Stands(entry.Tree.Root()))
        return;
    Entry = &entry;
    entry.AnchorsFollowing = true;
    entry.AsideAnchors = std::move(entry.Anchors);
    entry.AnchorsPatriarch = patriarch;
    entry.AnchorsFrom = patriarch->Children.Count();
}

TXlsDrawings::TAnchorsFollow::~TAnchorsFollow()
{
    if (Entry)
        Drawings.EndAnchorsFollow(Sheet, Entry, std::uncaught_exceptions() > Errors);
}

void TXlsDrawings::EndAnchorsFollow(const TSheet& sheet, const void* entryAtStart, bool failed)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const auto found = sheets_.find(&sheet);
    if (found == sheets_.end() || found->second.get() != entryAtStart || !found->second->AnchorsFollowing)
        return;
    TSheetEntry& entry = *found->second;
    entry.AnchorsFollowing = false;
    std::unique_ptr<TObjectAnchorIndex> anchors = std::move(entry.AsideAnchors);
    // An index read again meanwhile stands for the drawing as it is.
    const TEscherSpgrContainerRecord* patriarch = PatriarchOfTree(entry.Tree);
    if (failed || !anchors || entry.Anchors || !patriarch || patriarch != entry.AnchorsPatriarch ||
        patriarch->Children.Count() < entry.AnchorsFrom)
        return;
    try {
        for (int32_t i = entry.AnchorsFrom; i < patriarch->Children.Count(); ++i)
            anchors->Append(*patriarch->Children[i]);
    } catch (...) {
        // Read again when asked.
        return;
    }
    if (anchors->Stands(entry.Tree.Root()))
        entry.Anchors = std::move(anchors);
}

void TXlsDrawings::EndObjectLinksFollow(const TSheet& sheet, const void* entryAtStart, bool failed)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const auto found = sheets_.find(&sheet);
    // A sheet read anew since holds a summary of its own.
    if (found == sheets_.end() || found->second.get() != entryAtStart || found->second->LinkFollows == 0)
        return;
    TSheetEntry& entry = *found->second;
    entry.FollowSpoiled = entry.FollowSpoiled || failed;
    if (--entry.LinkFollows > 0)
        return;
    entry.FollowReading.reset();
    const TEscherSpgrContainerRecord* patriarch = PatriarchOfTree(entry.Tree);
    if (entry.FollowSpoiled || (entry.FollowPatriarch && entry.FollowPatriarch != patriarch) ||
        (patriarch && patriarch->Children.Count() < entry.FollowFrom)) {
        entry.DropLinks();
        return;
    }
    for (int32_t i = entry.FollowFrom; patriarch && i < patriarch->Children.Count() && entry.LinkCounts; ++i)
        FoldObjectLinks(entry, *patriarch->Children[i], 1);
}

void TXlsDrawings::ObjectLinkBoundsFollowed(const TWorkbook& book, const TSheet& sheet, bool bounded)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    if (entry.LinkCounts && entry.LinkCounts->BoundsSound != bounded) {
        entry.LinkCounts->BoundsSound = bounded;
        entry.Links.reset();
    }
}

void TXlsDrawings::HoldObjectLinksForRangeEdit()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    ++linkHolds_;
}

void TXlsDrawings::EndObjectLinksHold()
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (linkHolds_ > 0)
        --linkHolds_;
}

TEscherDrawingTree& TXlsDrawings::EditTree(const TWorkbook& book, const TSheet& sheet)
{
    // Objects and their formulas may change or go.
    NoteFormulaHolderChange();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    EditPictureTree(book, sheet);
    return EditAnchors(book, sheet);
}

TEscherDrawingTree& TXlsDrawings::EditForRangeEdit(const TWorkbook& book, const TSheet& sheet,
                                                   TObjectAnchorIndex** index)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry* before = &Entry(book, sheet);
    std::unique_ptr<TObjectAnchorIndex> anchors = std::move(before->Anchors);
    // The records stay where they are: the id index lasts until the edit
    // removes objects (RangeEditRemovedObjects).
    std::unique_ptr<TObjectIdIndex> ids = std::move(before->ObjectIds);
    TEscherDrawingTree& tree = EditTree(book, sheet);
    TSheetEntry& entry = Entry(book, sheet);
    if (anchors && anchors->Stands(tree.Root()))
        entry.Anchors = std::move(anchors);
    if (ids && &entry == before && tree.Root())
        entry.ObjectIds = std::move(ids);
    if (index) {
        if (!entry.Anchors && tree.Root())
            entry.Anchors = std::make_unique<TObjectAnchorIndex>(tree.Root());
        *index = entry.Anchors.get();
    }
    return tree;
}

void TXlsDrawings::RangeEditRemovedObjects(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    entry.ObjectIds.reset();
    entry.AddingIds.reset();
}

const TObjectAnchorIndex* TXlsDrawings::AnchorIndex(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlipsWhenMany();
    TSheetEntry& entry = Entry(book, sheet);
    if (entry.TreeError)
        std::rethrow_exception(entry.TreeError);
    if (!entry.Tree.Root())
        return nullptr;
    if (!entry.Anchors || !entry.Anchors->Stands(entry.Tree.Root()))
        entry.Anchors = std::make_unique<TObjectAnchorIndex>(entry.Tree.Root());
    return entry.Anchors.get();
}

TEscherDrawingTree& TXlsDrawings::EditAnchors(const TWorkbook& book, const TSheet& sheet, bool removal)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Places name nothing the summary of object links holds.
    TSheetEntry& entry = EntryToEdit(book, sheet, true, removal);
    entry.AnchorsChanged();
    // Read again from the boxes unless comments were changed in memory,
    // which a drawing change must not lose; then only what changes in the
    // boxes reaches the list.
    entry.DropGoneComments();
    // A list held by an edit comes back whole from it.
    if (entry.CommentsHeld)
        return entry.Tree;
    if (!entry.CommentsEdited)
        entry.HasComments = false;
    else if (!entry.BoxesBefore)
        entry.BoxesBefore = BoxesOfComments(book, entry, entry.Comments);
    return entry.Tree;
}

TEscherDrawingTree& TXlsDrawings::EditBoxAnchors(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry* before = &Entry(book, sheet);
    std::unique_ptr<TObjectAnchorIndex> anchors = std::move(before->Anchors);
    TEscherDrawingTree& tree = EditAnchors(book, sheet);
    TSheetEntry& entry = Entry(book, sheet);
    if (anchors && &entry == before && anchors->Stands(tree.Root()))
        entry.Anchors = std::move(anchors);
    entry.BoxAnchorsSet = 0;
    return tree;
}

void TXlsDrawings::SetBoxAnchor(const TWorkbook& book, const TSheet& sheet, const TEscherRecord& top,
                                TEscherImageAnchorRecord& record, const TClientAnchor& anchor)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    constexpr size_t followedBoxes = 16;
    TSheetEntry& entry = Entry(book, sheet);
    if (!entry.Anchors) {
        record.SetAnchor(anchor);
        return;
    }
    bool keysMoved = false;
    if (!entry.Anchors->SetAnchor(top, record, anchor, keysMoved) ||
        (keysMoved && ++entry.BoxAnchorsSet > followedBoxes))
        entry.AnchorsChanged();
}

TEscherDrawingTree& TXlsDrawings::EditRemoval(const TWorkbook& book, const TSheet& sheet, const TEscherRecord& top)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = EntryToEdit(book, sheet, true, true);
    // The summary of links loses the object's part alone.
    FoldObjectLinks(entry, top, -1);
    std::optional<TObjectLinkSummary> links = TakeOptionalOut(entry.Links);
    std::optional<TObjectLinkCounts> counts = TakeOptionalOut(entry.LinkCounts);
    const auto keepLinks = [&]() -> TSheetEntry& {
        TSheetEntry& now = Entry(book, sheet);
        if (&now == &entry) {
            entry.Links = std::move(links);
            entry.LinkCounts = std::move(counts);
        }
        return now;
    };
    std::vector<size_t> picturesGone;
    if (!entry.Objects || !entry.Objects->Forget(top, entry.HasPictures ? &picturesGone : nullptr)) {
        EditTree(book, sheet);
        return keepLinks().Tree;
    }
    // From the last, as the object list took them out of its maps.
    bool closedUp = false;
    for (auto at = picturesGone.rbegin(); at != picturesGone.rend(); ++at)
        if (*at < entry.Pictures.size())
            closedUp = entry.Pictures.Erase(*at) || closedUp;
    if (closedUp)
        entry.Objects->PicturesClosedUp(entry.Pictures.Compacted());
    entry.ObjectIds.reset();
    entry.AddingIds.reset();
    entry.AnchorsChanged();
    entry.Kept.reset();
    EditAnchors(book, sheet, true);
    return keepLinks().Tree;
}

void TXlsDrawings::ChangeOrder(const TWorkbook& book, const TSheet& sheet,
                               const std::function<std::pair<int32_t, int32_t>(TEscherContainerRecord* root)>& move)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Order names nothing the summary of links holds.
    TSheetEntry& entry = EntryToEdit(book, sheet, true);
    // Nothing changed when the index is refused.
    const auto [from, to] = move(entry.Tree.Root());
    // Appended objects wait with their ids until they join.
    entry.AddingIds.reset();
    TEscherContainerRecord* root = entry.Tree.Root();
    const TEscherSpgrContainerRecord* patriarch = PatriarchOfTree(entry.Tree);
    if (from == to || !patriarch)
        return;
    // Pictures deleted since leave gaps the object list's maps count in:
    // both close up before positions are moved.
    if (entry.Objects && entry.HasPictures && entry.Pictures.HasGaps())
        entry.Objects->PicturesClosedUp(entry.Pictures.Compacted());
    // The lists follow the one object moved, read from the tree as it
    // stands before the move.
    const bool moved =
        entry.Objects && entry.HasPictures && entry.Objects->Moving(*patriarch, from, to, [&entry](size_t first, size_t middle, size_t last) {
            entry.Pictures.Rotate(first, middle, last);
            return entry.Pictures.Compacted();
        });
    try {
        TDrawingEditor(root).MoveObject(from, to);
    } catch (...) {
        entry.HasPictures = false;
        entry.Objects.reset();
        entry.ObjectIds.reset();
        entry.AnchorsChanged();
        throw;
    }
    // The anchors stay: only the places of the span moved.
    if (entry.Anchors && entry.Anchors->Stands(root))
        entry.Anchors->Moved(from, to);
    else
        entry.AnchorsChanged();
    // Of two shapes with one id the first in drawing order answers.
    if (entry.ObjectIds && !entry.ObjectIds->KeptThroughReorder())
        entry.ObjectIds.reset();
    if (moved)
        return;
    bool follows = entry.HasPictures;
    if (follows) {
        std::unordered_map<const TEscherRecord*, int32_t> place;
        place.reserve(static_cast<size_t>(patriarch->Children.Count()));
        for (int32_t i = 0; i < patriarch->Children.Count(); ++i)
            place.emplace(patriarch->Children[i], i);
        for (const TDrawingPicture& picture : entry.Pictures)
            follows = follows && picture.Shape && place.contains(picture.Shape->GetTopShape());
        if (follows)
            entry.Pictures.SortBy(
                [&place](const TDrawingPicture& picture) { return place.at(picture.Shape->GetTopShape()); });
    }
    if (!follows)
        entry.HasPictures = false;
    if (entry.Objects && (!follows || !entry.Objects->Reordered(*patriarch, entry.Pictures.Compacted())))
        entry.Objects.reset();
}

TEscherDrawingTree& TXlsDrawings::EditShapeOptions(const TWorkbook& book, const TSheet& sheet)
{
    // Objects and their formulas may change or go.
    NoteFormulaHolderChange();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlips();
    Entry(book, sheet).Kept.reset();
    return EditAnchors(book, sheet);
}

TEscherDrawingTree& TXlsDrawings::EditCommentText(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A box's text names nothing the summary of links holds.
    TSheetEntry& entry = EntryToEdit(book, sheet, true);
    entry.Kept.reset();
    // A list not changed in memory is read from the boxes again.
    if (!entry.CommentsEdited && !entry.CommentsHeld) {
        entry.DropGoneComments();
        entry.HasComments = false;
    }
    return entry.Tree;
}

void TXlsDrawings::ShapeRenamed(const TWorkbook& book, const TSheet& sheet, const TEscherSpContainerRecord& shape,
                                std::u16string_view before)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    if (entry.Objects)
        entry.Objects->Renamed(shape, before);
}

std::vector<int32_t> TXlsDrawings::RemoveShapesById(const TWorkbook& book, const TSheet& sheet,
                                                   const std::set<int32_t>& objIds)
{
    // Objects and their formulas may change or go.
    NoteFormulaHolderChange();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    std::unique_ptr<TObjectIdIndex> ids = std::move(entry.ObjectIds);
    // The index by anchors forgets the shapes alone too.
    std::unique_ptr<TObjectAnchorIndex> anchors = std::move(entry.Anchors);
    // The summary of links loses the parts of the shapes alone.
    std::optional<TObjectLinkCounts> counts = TakeOptionalOut(entry.LinkCounts);
    TEscherDrawingTree& tree = EditPictureTree(book, sheet);
    if (!tree.Root())
        return {};
    if (!ids)
        ids = std::make_unique<TObjectIdIndex>(tree.Root());
    std::unordered_set<const TEscherRecord*> shapes;
    bool idsFollow = true;
    for (const int32_t objId : objIds)
        if (const TEscherClientDataRecord* data = objId > 0 ? ids->Find(objId) : nullptr)
            if (const auto* top = dynamic_cast<const TEscherSpContainerRecord*>(data->GetTopShape())) {
                shapes.insert(top);
                idsFollow = ids->Forget(objId) && idsFollow;
            }
    if (counts && &Entry(book, sheet) == &entry) {
        entry.LinkCounts = std::move(counts);
        for (const TEscherRecord* shape : shapes)
            FoldObjectLinks(entry, *shape, -1);
    }
    // Forgotten while the shapes' anchors still read.
    const bool anchorsFollow = anchors && &Entry(book, sheet) == &entry && anchors->Stands(tree.Root()) &&
                               anchors->Forget(shapes);
    std::vector<int32_t> blips;
    try {
        if (!shapes.empty())
            blips = TDrawingEditor(tree.Root()).DeleteObjects(shapes);
    } catch (...) {
        entry.DropLinks();
        throw;
    }
    if (idsFollow)
        entry.ObjectIds = std::move(ids);
    if (anchorsFollow && anchors->Stands(tree.Root()))
        entry.Anchors = std::move(anchors);
    return blips;
}

TEscherDrawingTree& TXlsDrawings::EditControlStates(const TWorkbook& book, const TSheet& sheet)
{
    // States name nothing; a link stored along goes through ObjectLinksChanged.
    return EntryToEdit(book, sheet, true).Tree;
}

void TXlsDrawings::ObjectLinksChanged(const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (const auto found = sheets_.find(&sheet); found != sheets_.end()) {
        found->second->DropLinks();
        found->second->FollowSpoiled = found->second->LinkFollows > 0;
    }
}

TKeptControls* TXlsDrawings::KeptControls(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    if (entry.Controls && !entry.KeptControlsStand(sheet)) {
        entry.Controls.reset();
        entry.ControlsRangeEditAt = TSheetEntry::NoRangeEdit;
    }
    return entry.Controls.get();
}

TKeptControls& TXlsDrawings::KeepControls(const TWorkbook& book, const TSheet& sheet,
                                          std::unique_ptr<TKeptControls> controls)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    entry.Controls = std::move(controls);
    entry.ControlsUnkeepable = false;
    StampKeptControls(book, sheet);
    return *entry.Controls;
}

void TXlsDrawings::NoteControlsCannotBeKept(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    entry.Controls.reset();
    StampKeptControls(book, sheet);
    entry.ControlsUnkeepable = true;
}

bool TXlsDrawings::ControlsCannotBeKept(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    return entry.ControlsUnkeepable && !entry.Controls && entry.KeptControlsStand(sheet);
}

std::unique_ptr<TKeptControls> TXlsDrawings::TakeKeptControls(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    KeptControls(book, sheet);
    return std::move(Entry(book, sheet).Controls);
}

void TXlsDrawings::StampKeptControls(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    entry.ControlsChanges = FormulaHolderChanges();
    entry.ControlsKeptStamp = TKeptRecordsStamp::Of(sheet);
    entry.ControlsRangeEditAt = TSheetEntry::NoRangeEdit;
}

void TXlsDrawings::HoldKeptControlsForRangeEdit(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!sheets_.count(&sheet) || !KeptControls(book, sheet))
        return;
    TSheetEntry& entry = Entry(book, sheet);
    entry.ControlsRangeEditAt = entry.TreeEdits;
}

void TXlsDrawings::StampKeptControlsForRangeEdit(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    StampKeptControls(book, sheet);
    TSheetEntry& entry = Entry(book, sheet);
    entry.ControlsRangeEditAt = entry.TreeEdits;
}

void TXlsDrawings::KeptControlsOutlastRangeEdit(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!sheets_.count(&sheet))
        return;
    if (KeptControls(book, sheet))
        StampKeptControls(book, sheet);
    Entry(book, sheet).ControlsRangeEditAt = TSheetEntry::NoRangeEdit;
}

TEscherDrawingTree& TXlsDrawings::EditPictureTree(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = EntryToEdit(book, sheet);
    entry.HasPictures = false;
    // The object list points into the tree: read again after the change.
    entry.Objects.reset();
    entry.ObjectIds.reset();
    entry.AddingIds.reset();
    entry.AnchorsChanged();
    entry.Kept.reset();
    return entry.Tree;
}

TEscherDrawingTree& TXlsDrawings::EditAddition(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::unique_ptr<TObjectIdIndex> ids = std::move(Entry(book, sheet).ObjectIds);
    std::optional<TObjectLinkCounts> counts = TakeOptionalOut(Entry(book, sheet).LinkCounts);
    TEscherDrawingTree& tree = EditPictureTree(book, sheet);
    // An index of a drawing made only now would stand for no tree.
    TSheetEntry& entry = Entry(book, sheet);
    if (ids && tree.Root())
        entry.AddingIds = std::move(ids);
    // The summary of links, once the shape joins it.
    entry.AddingLinks = std::move(counts);
    return tree;
}

void TXlsDrawings::ShapeAdded(const TWorkbook& book, const TSheet& sheet, const TEscherRecord& shape)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    if (entry.AddingLinks) {
        entry.Links.reset();
        entry.LinkCounts = TakeOptionalOut(entry.AddingLinks);
        FoldObjectLinks(entry, shape, 1);
    }
    if (!entry.AddingIds)
        return;
    entry.AddingIds->Add(shape);
    entry.ObjectIds = std::move(entry.AddingIds);
}

std::vector<int32_t> TXlsDrawings::ObjectsInRange(const TWorkbook& book, const TSheet& sheet,
                                                 const TXlsCellRange& range)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlipsWhenMany();
    TSheetEntry& entry = Entry(book, sheet);
    if (entry.TreeError)
        std::rethrow_exception(entry.TreeError);
    // One question after each edit (as a range deletion asks) costs no
    // more than the walk; questions in a row share the index.
    if (!entry.Anchors && !entry.AnchorsAsked) {
        entry.AnchorsAsked = true;
        return TDrawingEditor(entry.Tree.Root()).FindObjectsInRange(range);
    }
    if (!entry.Anchors)
        entry.Anchors = std::make_unique<TObjectAnchorIndex>(entry.Tree.Root());
    return entry.Anchors->FindObjectsInRange(range);
}

const TEscherClientDataRecord* TXlsDrawings::FindObjectById(const TWorkbook& book, const TSheet& sheet, int32_t objId)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlipsWhenMany();
    TSheetEntry& entry = Entry(book, sheet);
    if (!entry.Tree.Root())
        return nullptr;
    if (!entry.ObjectIds)
        entry.ObjectIds = std::make_unique<TObjectIdIndex>(entry.Tree.Root());
    return entry.ObjectIds->Find(objId);
}

const TPictureList& TXlsDrawings::Pictures(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlips();
    return PicturesAsStored(book, sheet);
}

const TPictureList& TXlsDrawings::PicturesAsStored(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    if (!entry.HasPictures) {
        ++listReadings_;
        if (entry.Tree.Root())
            entry.Pictures = TPictureList(ListDrawingPictures(*entry.Tree.Root()));
        entry.HasPictures = true;
    }
    return entry.Pictures;
}

const TSheetObjects& TXlsDrawings::Objects(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The objects show no store numbers.
    SettleBlipsWhenMany();
    PicturesAsStored(book, sheet);
    TSheetEntry& entry = Entry(book, sheet);
    // The object list reads the pictures side by side; a removal of a
    // picture drops the object list before it marks the picture gone.
    if (!entry.Objects) {
        ++listReadings_;
        entry.Objects = std::make_unique<TSheetObjects>(entry.Tree.Root(), entry.Pictures.Compacted());
    }
    return *entry.Objects;
}

const TKeptShapeRecords& TXlsDrawings::KeptShapeRecords(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlipsWhenMany();
    TSheetEntry& entry = Entry(book, sheet);
    const TKeptRecordsStamp now = TKeptRecordsStamp::Of(sheet);
    if (!entry.Kept || entry.KeptStamp != now) {
        entry.Kept = std::make_unique<TKeptShapeRecords>(TKeptShapeRecords::Of(sheet));
        entry.KeptStamp = now;
    }
    return *entry.Kept;
}

bool TXlsDrawings::KeptRecordsOpenSubstream(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The entry first: reading it may take pictures out of the records.
    TSheetEntry& entry = Entry(book, sheet);
    const TKeptRecordsStamp now = TKeptRecordsStamp::Of(sheet);
    if (entry.KeptSubstreamStamp != now) {
        bool opens = false;
        if (const TMiscRecordList* records = sheet.OtherRecords.get())
            for (int32_t i = 0; !opens && i < records->Count(); ++i)
                opens = (*records)[i]->GetId() == biff::IdBof;
        entry.KeptSubstream = opens;
        entry.KeptSubstreamStamp = now;
    }
    return entry.KeptSubstream;
}

std::vector<TSheetComment>& TXlsDrawings::EditableComments(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlips();
    ReadComments(book, sheet);
    TSheetEntry& entry = Entry(book, sheet);
    entry.CommentsEdited = true;
    ++entry.CommentEdits;
    return entry.Comments;
}

std::vector<TSheetComment> TXlsDrawings::TakeComments(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlips();
    std::vector<TSheetComment> taken = std::move(ReadComments(book, sheet));
    TSheetEntry& entry = Entry(book, sheet);
    entry.Comments.clear();
    entry.CommentsHeld = true;
    return taken;
}

void TXlsDrawings::SetComments(const TWorkbook& book, const TSheet& sheet, std::vector<TSheetComment> comments)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlips();
    TSheetEntry& entry = Entry(book, sheet);
    ++entry.CommentEdits;
    entry.Comments = std::move(comments);
    entry.CommentGone.clear();
    entry.GoneComments = 0;
    entry.AddedComments.clear();
    entry.AddedCommentAt.clear();
    entry.HasComments = true;
    entry.CommentsEdited = true;
    entry.CommentsHeld = false;
    entry.BoxesBefore.reset();
}

void TXlsDrawings::ReleaseComments(const TWorkbook& book, const TSheet& sheet, std::vector<TSheetComment> taken)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    // An entry read again since holds nothing of the list taken.
    if (!entry.CommentsHeld)
        return;
    entry.Comments = std::move(taken);
    entry.CommentsHeld = false;
    ++entry.CommentEdits;
    if (!entry.CommentsEdited)
        entry.HasComments = false;
}

void TXlsDrawings::KeptLinkTextsChanged(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    Entry(book, sheet).LinkHolders.Reached = false;
}

TXlsDrawings::TKeptLinkHolders& TXlsDrawings::KeptLinkHolders(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    const TKeptRecordsStamp now = TKeptRecordsStamp::Of(sheet);
    if (entry.LinkHoldersStamp == now)
        return entry.LinkHolders;
    entry.LinkHolders = TKeptLinkHolders();
    for (int32_t i = 0; sheet.OtherRecords && i < sheet.OtherRecords->Count(); ++i)
        if (const TBaseRecord* record = sheet.OtherRecords->GetItem(i);
            dynamic_cast<const TXlsxTextLinkRecord*>(record) || dynamic_cast<const TXlsxControlRecord*>(record))
            entry.LinkHolders.Slots.push_back(sheet.OtherRecords->SlotOf(i));
    entry.LinkHoldersStamp = now;
    return entry.LinkHolders;
}

void TXlsDrawings::NoteCommentBoxesPlaced(const TWorkbook& book, const TSheet& sheet, const TPlacedComments& placed)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Entry(book, sheet);
    entry.BoxesPlacedAt = std::pair(entry.TreeEdits, entry.CommentEdits);
    entry.PlacedComments = placed;
}

std::optional<TXlsDrawings::TPlacedComments> TXlsDrawings::CommentBoxesStandPlaced(const TWorkbook& book,
                                                                                   const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const TSheetEntry& entry = Entry(book, sheet);
    if (entry.BoxesPlacedAt != std::pair(entry.TreeEdits, entry.CommentEdits))
        return std::nullopt;
    return entry.PlacedComments;
}

int32_t TXlsDrawings::DeleteComment(const TWorkbook& book, const TSheet& sheet, int32_t row, int32_t col)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlips();
    TSheetEntry& entry = Entry(book, sheet);
    if (!entry.HasComments || entry.BoxesBefore || !entry.AddedComments.empty())
        ReadComments(book, sheet);
    entry.CommentsEdited = true;
    ++entry.CommentEdits;
    std::vector<TSheetComment>& all = entry.Comments;
    // The first comment of the cell still there, as a search of the
    // compacted list would find it.
    auto at = std::lower_bound(all.begin(), all.end(), std::pair(row, col),
                               [](const TSheetComment& c, std::pair<int32_t, int32_t> cell) {
                                   return std::pair(c.Row, c.Col) < cell;
                               });
    for (; at != all.end() && at->Row == row && at->Col == col; ++at) {
        const size_t i = static_cast<size_t>(at - all.begin());
        if (entry.GoneComments > 0 && entry.CommentGone[i])
            continue;
        if (entry.GoneComments == 0)
            entry.CommentGone.assign(all.size(), false);
        entry.CommentGone[i] = true;
        ++entry.GoneComments;
        return at->BoxObjId;
    }
    return -1;
}

TXlsDrawings::TSheetEntry& TXlsDrawings::CommentEntryToEdit(const TWorkbook& book, const TSheet& sheet)
{
    SettleBlips();
    TSheetEntry& entry = Entry(book, sheet);
    if (!entry.HasComments || entry.BoxesBefore)
        ReadComments(book, sheet);
    entry.CommentsEdited = true;
    ++entry.CommentEdits;
    return entry;
}

TSheetComment* TXlsDrawings::EditableComment(const TWorkbook& book, const TSheet& sheet, int32_t row, int32_t col)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = CommentEntryToEdit(book, sheet);
    std::vector<TSheetComment>& all = entry.Comments;
    auto at = std::lower_bound(all.begin(), all.end(), std::pair(row, col),
                               [](const TSheetComment& c, std::pair<int32_t, int32_t> cell) {
                                   return std::pair(c.Row, c.Col) < cell;
                               });
    for (; at != all.end() && at->Row == row && at->Col == col; ++at)
        if (entry.GoneComments == 0 || !entry.CommentGone[static_cast<size_t>(at - all.begin())])
            return &*at;
    const auto added = entry.AddedCommentAt.find(TSheetEntry::CommentCellKey(row, col));
    return added == entry.AddedCommentAt.end() ? nullptr : &entry.AddedComments[added->second];
}

void TXlsDrawings::AddComment(const TWorkbook& book, const TSheet& sheet, TSheetComment comment)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = CommentEntryToEdit(book, sheet);
    const uint64_t key = TSheetEntry::CommentCellKey(comment.Row, comment.Col);
    // After the last comment it goes straight on the list.
    if (entry.AddedComments.empty() &&
        (entry.Comments.empty() || std::pair(entry.Comments.back().Row, entry.Comments.back().Col) <=
                                       std::pair(comment.Row, comment.Col))) {
        if (entry.GoneComments > 0)
            entry.CommentGone.push_back(false);
        entry.Comments.push_back(std::move(comment));
        return;
    }
    entry.AddedCommentAt[key] = entry.AddedComments.size();
    entry.AddedComments.push_back(std::move(comment));
}

const std::vector<TSheetComment>& TXlsDrawings::Comments(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    SettleBlipsWhenMany();
    return ReadComments(book, sheet);
}

void TXlsDrawings::ReleaseBlips(const TWorkbook& book, std::vector<int32_t> released)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Counted afresh: the caller changed the drawing as it needed.
    DropBlipCounts();
    ReleaseBlipsCounted(book, std::move(released));
}

void TXlsDrawings::ReleaseRemovedBlips(const TWorkbook& book, std::vector<int32_t> released)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    BlipCountsStand(book);
    // A deletion outside any other edit: the counts it makes last.
    ReleaseBlipsCounted(book, std::move(released), true);
}

void TXlsDrawings::DropBlipCounts()
{
    released_.Counted = released_.Lasting = released_.Blocked = false;
    released_.Uses.clear();
}

bool TXlsDrawings::BlipCountsStand(const TWorkbook& book)
{
    // Counts made inside an edit die at the next settle; lasting ones stand
    // while every sheet's drawing is the one they counted (a sheet added or
    // whose records were changed draws uses of its own).
    if (!released_.Counted || !released_.Lasting)
        return released_.Counted;
    bool stand = true;
    for (int32_t i = 0; stand && i < book.Sheets->Count(); ++i) {
        const auto found = sheets_.find(book.Sheets->GetSheet(i));
        stand = found != sheets_.end() && found->second->Matches(*book.Sheets->GetSheet(i));
    }
    if (!stand)
        DropBlipCounts();
    return stand;
}

void TXlsDrawings::ReleaseBlipsCounted(const TWorkbook& book, std::vector<int32_t> released, bool lasting)
{
    if (released.empty())
        return;
    TDrawingGroup& group = LoadedGroup(book);
    if (groupError_)
        std::rethrow_exception(groupError_);
    TEscherBStoreRecord* store = group.GetBStore();
    if (!store)
        return;
    for (int32_t index : released)
        if (TEscherBSERecord* entry = store->GetEntry(index))
            DropBlipUse(*entry);
    if (!released_.Counted) {
        if (!released_.Going.empty()) {
            // The entries released before leave first; the numbers released
            // now follow them down.
            const std::vector<int32_t> going(released_.Going.begin(), released_.Going.end());
            for (int32_t& index : released)
                index -= static_cast<int32_t>(std::lower_bound(going.begin(), going.end(), index) - going.begin());
            SettleBlips();
        }
        // The counts a file stores are not trusted: an entry goes only when
        // no drawing of the workbook names it any more.
        TReleasedBlips counted;
        counted.Uses.assign(static_cast<size_t>(store->Children.Count()), 0);
        for (int32_t i = 0; i < book.Sheets->Count(); ++i) {
            TSheetEntry& entry = Entry(book, *(*book.Sheets)[i]);
            if (entry.TreeError) {
                try {
                    std::rethrow_exception(entry.TreeError);
                } catch (const EZuraVezException&) {
                    counted.Blocked = true;
                    break;
                }
            }
            if (entry.Tree.Root())
                for (int32_t use : BlipUses(*entry.Tree.Root()))
                    if (use >= 1 && static_cast<size_t>(use) <= counted.Uses.size())
                        ++counted.Uses[static_cast<size_t>(use) - 1];
        }
        counted.Counted = true;
        counted.Lasting = lasting && !counted.Blocked;
        released_ = std::move(counted);
    } else {
        // The drawings lost the released uses since they were counted.
        for (int32_t index : released)
            if (released_.UsesOf(index) > 0)
                --released_.Uses[static_cast<size_t>(index) - 1];
    }
    if (released_.Blocked)
        return;
    for (int32_t index : released)
        if (TEscherBSERecord* entry = store->GetEntry(index); entry && released_.UsesOf(index) == 0) {
            released_.Going.insert(index);
            entry->Leaving = true;
        }
}

void TXlsDrawings::SettleBlipsWhenMany()
{
    // Each settling walks every drawing: entries released one by one wait
    // until they are an eighth of the store, and of the objects the last
    // walk passed, so that the walks cost no more than the releases did
    // (pictures deleted beside many shapes).
    const TEscherBStoreRecord* store = group_ && !groupError_ ? group_->GetBStore() : nullptr;
    if (released_.Going.empty() || !store ||
        released_.Going.size() * 8 >= std::max(static_cast<size_t>(store->GetCount()), settleWalk_)) {
        SettleBlips();
        return;
    }
    // Counts made inside an edit die here as at a settling.
    if (!released_.Lasting)
        DropBlipCounts();
}

void TXlsDrawings::SettleBlips()
{
    if (!released_.Counted && released_.Going.empty())
        return;
    const std::vector<int32_t> going(released_.Going.begin(), released_.Going.end());
    released_.Going.clear();
    if (!released_.Lasting)
        released_ = {};
    if (going.empty() || !group_ || groupError_)
        return;
    RemoveStoreEntries(*group_, going);
    ++blipSettles_;
    if (released_.Counted) {
        // The counts of the entries left close up, as the store did.
        std::vector<int32_t>& uses = released_.Uses;
        size_t kept = 0;
        auto next = going.begin();
        for (size_t i = 0; i < uses.size(); ++i) {
            while (next != going.end() && static_cast<size_t>(*next) < i + 1)
                ++next;
            if (next != going.end() && static_cast<size_t>(*next) == i + 1)
                continue;
            uses[kept++] = uses[i];
        }
        uses.resize(kept);
    }
    settleWalk_ = 0;
    for (const auto& [sheet, entry] : sheets_) {
        if (!entry->Tree.Root())
            continue;
        if (const TEscherSpgrContainerRecord* patriarch = PatriarchOfTree(entry->Tree))
            settleWalk_ += static_cast<size_t>(patriarch->Children.Count());
        // The numbers change in place: the lists keep their shapes and
        // follow the numbers they hold.
        ShiftBlipReferences(*entry->Tree.Root(), going);
        if (entry->HasPictures)
            entry->Pictures.ShiftBlips(going);
    }
}

TXlsImgType TXlsDrawings::StoredPictureBytes(const TWorkbook& book, int32_t blipIndex, TBytes& bytes)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return StoredPicture(LoadedGroup(book), blipIndex, bytes);
}

void TXlsDrawings::DeletePicture(const TWorkbook& book, const TSheet& sheet, size_t index)
{
    // Objects and their formulas may change or go.
    NoteFormulaHolderChange();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const TPictureList& pictures = PicturesAsStored(book, sheet);
    TSheetEntry& entry = Entry(book, sheet);
    BlipCountsStand(book);
    ++entry.TreeEdits;
    if (entry.TreeError || index >= pictures.size())
        entry.DropLinks();
    if (entry.TreeError)
        std::rethrow_exception(entry.TreeError);
    if (index >= pictures.size())
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    const TEscherSpContainerRecord& shape = *pictures[index].Shape;
    std::vector<int32_t> released = BlipUses(shape);
    // A shape that is not the first of its container goes alone (the first
    // of a group takes its group along) and holds no other: the other
    // pictures stay as listed.
    const TEscherContainerRecord* parent = shape.Parent;
    bool alone = parent && parent->Children.Count() > 1 && parent->Children[0] != &shape;
    for (const auto& child : shape.Children)
        alone = alone && !child->IsContainer();
    // The summary of links loses the shape's part; a group's own shape may
    // take the group along, which is read again.
    if (parent && parent->Children.Count() > 0 && parent->Children[0] == &shape && parent != PatriarchOfTree(entry.Tree))
        entry.DropLinks();
    else
        FoldObjectLinks(entry, shape, -1);
    try {
        RemoveShape(shape);
    } catch (...) {
        entry.DropLinks();
        throw;
    }
    entry.Objects.reset();
    entry.ObjectIds.reset();
    entry.AddingIds.reset();
    entry.AnchorsChanged();
    entry.Kept.reset();
    if (alone)
        entry.Pictures.Erase(index);
    else
        entry.HasPictures = false;
    // A deletion outside any other edit: the counts it makes last.
    ReleaseBlipsCounted(book, std::move(released), true);
}

void TXlsDrawings::ReplaceShapePicture(const TWorkbook& book, const TSheet& sheet, TEscherSpContainerRecord& shape,
                                       TByteSpan bytes, TXlsImgType kind)
{
    // Objects and their formulas may change or go.
    NoteFormulaHolderChange();
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // Released entries may wait in the store: the picture stored does not
    // take one up, and comes after them.
    SettleBlipsWhenMany();
    TDrawingGroup& group = LoadedGroup(book);
    if (groupError_)
        std::rethrow_exception(groupError_);
    TSheetEntry& entry = Entry(book, sheet);
    if (entry.TreeError)
        std::rethrow_exception(entry.TreeError);
    const bool follow = BlipCountsStand(book);
    const int32_t blip = StorePicture(group, bytes, kind);
    const std::vector<int32_t> released = BlipUses(shape);
    ++entry.TreeEdits;
    // The shape keeps its place, anchor, name and object: only the number
    // its picture names changes.
    zv::SetShapePicture(shape, blip);
    const std::vector<TDrawingPicture> now = ListDrawingPictures(shape);
    if (entry.HasPictures) {
        size_t at = entry.Pictures.size();
        if (entry.Objects) {
            const int32_t found = entry.Objects->PictureIndexOfShape(shape);
            if (found >= 0 && static_cast<size_t>(found) < entry.Pictures.size() &&
                entry.Pictures[static_cast<size_t>(found)].Shape == &shape)
                at = static_cast<size_t>(found);
        } else {
            for (size_t i = 0; i < entry.Pictures.size() && at == entry.Pictures.size(); ++i)
                if (entry.Pictures[i].Shape == &shape)
                    at = i;
        }
        if (at < entry.Pictures.size() && now.size() == 1 && now.front().Shape == &shape) {
            entry.Pictures.SetBlip(at, now.front().BlipIndex);
        } else {
            // The shape becomes a picture (or was listed otherwise): the lists
            // are read again.
            entry.HasPictures = false;
            entry.Objects.reset();
        }
    } else {
        // An object list reads the pictures beside it.
        entry.Objects.reset();
    }
    if (follow) {
        std::vector<int32_t>& uses = released_.Uses;
        if (const TEscherBStoreRecord* store = group.GetBStore();
            store && static_cast<size_t>(store->Children.Count()) > uses.size())
            uses.resize(static_cast<size_t>(store->Children.Count()), 0);
        for (int32_t use : BlipUses(shape))
            if (use >= 1 && static_cast<size_t>(use) <= uses.size())
                ++uses[static_cast<size_t>(use) - 1];
    }
    // A change outside any other edit: the counts it makes last.
    ReleaseBlipsCounted(book, released, true);
}

TXlsDrawings::TSheetEntry& TXlsDrawings::Biff5PicturePlaces(const TWorkbook& book, const TSheet& sheet)
{
    TSheetEntry& entry = Entry(book, sheet);
    const TKeptRecordsStamp now = TKeptRecordsStamp::Of(sheet);
    if (entry.OldPicturesStamp != now) {
        std::vector<int32_t> positions;
        Biff5Pictures(sheet, &positions);
        entry.OldPictureSlots.clear();
        entry.OldPictureSlots.reserve(positions.size());
        for (int32_t at : positions)
            entry.OldPictureSlots.push_back(sheet.OtherRecords->SlotOf(at));
        entry.OldPicturesLive.Reset(entry.OldPictureSlots.size());
        entry.OldPicturesStamp = now;
    }
    return entry;
}

void TXlsDrawings::DeleteBiff5Picture(const TWorkbook& book, TSheet& sheet, int32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    TSheetEntry& entry = Biff5PicturePlaces(book, sheet);
    if (!sheet.OtherRecords)
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    TMiscRecordList& records = *sheet.OtherRecords;
    TBiff5Picture picture;
    if (index < 0 || static_cast<size_t>(index) >= entry.OldPicturesLive.LiveCount() ||
        !ListedBiff5PictureInSlot(records, entry.OldPictureSlot(static_cast<size_t>(index)), picture)) {
        // Records changed in place: the places are read again.
        int32_t at = 0;
        Biff5PictureAt(book, sheet, index, &at);
        records.Delete(at + 1);
        records.Delete(at);
        return;
    }
    const size_t place = entry.OldPicturesLive.Slot(static_cast<size_t>(index));
    const int32_t at = records.IndexOfSlot(entry.OldPictureSlots[place]);
    const uint64_t layout = records.SlotLayout();
    records.Delete(at + 1);
    records.Delete(at);
    // The other records keep their slots: only this place goes.
    std::vector<size_t>& slots = entry.OldPictureSlots;
    TLiveSlots& live = entry.OldPicturesLive;
    live.Remove(place);
    slots.resize(live.SlotCount());
    if (live.ShouldCompact())
        slots.resize(live.Compact([&slots](size_t from, size_t to) { slots[to] = slots[from]; }));
    // Records folded together stand in other slots, and the records on
    // either side now stand together and may make a picture of their own:
    // then the places are read again.
    entry.OldPicturesStamp = records.SlotLayout() != layout || ListedBiff5PictureAt(records, at - 1, picture)
                                 ? TKeptRecordsStamp{}
                                 : TKeptRecordsStamp::Of(sheet);
}

int32_t TXlsDrawings::Biff5PictureCount(const TWorkbook& book, const TSheet& sheet)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return static_cast<int32_t>(Biff5PicturePlaces(book, sheet).OldPicturesLive.LiveCount());
}

TBiff5Picture TXlsDrawings::Biff5PictureAt(const TWorkbook& book, const TSheet& sheet, int32_t index,
                                           int32_t* objPosition)
{
    std::lock_guard<std::recursive_mutex> guard(lock_);
    const TSheetEntry& entry = Biff5PicturePlaces(book, sheet);
    if (index < 0 || static_cast<size_t>(index) >= entry.OldPicturesLive.LiveCount())
        RaiseXlsAdapterError(XlsErr::EscherLoadError);
    const size_t slot = entry.OldPictureSlot(static_cast<size_t>(index));
    const TMiscRecordList& records = *sheet.OtherRecords;
    const auto* obj = dynamic_cast<const TxBaseRecord*>(records.AtSlot(slot));
    const auto* data = dynamic_cast<const TxBaseRecord*>(records.AtSlot(records.NextSlot(slot)));
    TBiff5Picture picture;
    if (!obj || !data ||
        !TBiff5Picture::Read(TByteSpan(obj->Data.data(), obj->Data.size()), *data, picture) ||
        !picture.IsListed()) {
        // Records changed in place: read them all again.
        std::vector<int32_t> again;
        std::vector<TBiff5Picture> all = Biff5Pictures(sheet, &again);
        if (static_cast<size_t>(index) >= all.size())
            RaiseXlsAdapterError(XlsErr::EscherLoadError);
        if (objPosition)
            *objPosition = again[static_cast<size_t>(index)];
        return std::move(all[static_cast<size_t>(index)]);
    }
    if (objPosition)
        *objPosition = records.IndexOfSlot(slot);
    return picture;
}

std::vector<TSheetComment>& TXlsDrawings::ReadComments(const TWorkbook& book, const TSheet& sheet)
{
    TSheetEntry& entry = Entry(book, sheet);
    entry.DropGoneComments();
    if (entry.HasComments) {
        if (entry.BoxesBefore) {
            TakeChangedBoxes(*entry.BoxesBefore, BoxesOfComments(book, entry, entry.Comments), entry.Comments);
            entry.BoxesBefore.reset();
            ++entry.CommentEdits;
        }
        return entry.Comments;
    }
    ++entry.CommentEdits;
    entry.Comments = CommentsOfRecords(book, entry);
    entry.HasComments = true;
    ReportBoxesWithoutNotes(book, sheet, entry.Tree.Root(), entry.Comments);
    return entry.Comments;
}

std::vector<TSheetComment> TXlsDrawings::CommentsOfRecords(const TWorkbook& book, const TSheetEntry& entry)
{
    std::vector<TSheetComment> comments;
    // A sheet without notes reads no index of its objects.
    if (!entry.NoteList || entry.NoteList->Count() == 0)
        return comments;
    ++commentIndexReadings_;
    const TObjectIdIndex ids(entry.Tree.Root());
    const auto* colors = dynamic_cast<const IWorkbookColors*>(book.Owner());
    for (int32_t i = 0; i < entry.NoteList->Count(); ++i) {
        const TBaseRecord* record = (*entry.NoteList)[i];
        if (const auto* note = dynamic_cast<const TNoteRecord*>(record)) {
            // A note whose box is missing (or whose drawing does not
            // read) keeps an empty text.
            const TEscherClientDataRecord* shape = ids.Find(note->ObjId);
            constexpr uint16_t Shown = 0x0002;
            TSheetComment c{note->Row,    note->Col,
                            note->Author, TRichString(),
                            NoteBox((note->Options & Shown) == 0, shape, colors),
                            shape ? note->ObjId : 0};
            if (shape)
                if (const TTxo* txo = TextOf(*shape))
                    c.Text = TxoRichText(*txo, *book.Globals);
            comments.push_back(std::move(c));
        } else if (const auto* old = dynamic_cast<const TBiff5NoteRecord*>(record)) {
            comments.push_back({old->Row, old->Col, std::u16string(), TRichString(old->Text), nullptr});
        }
    }
    std::stable_sort(comments.begin(), comments.end(), [](const TSheetComment& a, const TSheetComment& b) {
        return a.Row != b.Row ? a.Row < b.Row : a.Col < b.Col;
    });
    return comments;
}

std::vector<TSheetComment> TXlsDrawings::BoxesOfComments(const TWorkbook& book, const TSheetEntry& entry,
                                                         const std::vector<TSheetComment>& comments)
{
    const TObjectIdIndex ids(entry.Tree.Root());
    const auto* colors = dynamic_cast<const IWorkbookColors*>(book.Owner());
    std::vector<TSheetComment> boxes;
    for (const TSheetComment& c : comments) {
        const TEscherClientDataRecord* shape = c.BoxObjId > 0 ? ids.Find(c.BoxObjId) : nullptr;
        if (!shape)
            continue;
        // Shown or not is the comment's own: the box's text and place are
        // what a drawing edit changes.
        TSheetComment box{c.Row, c.Col, c.Author, TRichString(),
                          NoteBox(c.Properties && c.Properties->GetHidden(), shape, colors), c.BoxObjId};
        if (const TTxo* txo = TextOf(*shape))
            box.Text = TxoRichText(*txo, *book.Globals);
        boxes.push_back(std::move(box));
    }
    return boxes;
}

} // namespace zv
