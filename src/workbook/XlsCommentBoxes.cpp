/*
 * Edits comment boxes through the workbook's drawing store, working on whichever sheet is active
 * at the time of the call. Changes go through the tree that the store hands out for editing, and
 * boxes are found by the object id in their OBJ record. Add returns such an id, which the caller
 * can later pass to SetText, Remove or Copy. Both Copy and the CopyByEach taking offset pairs end
 * in the CopyByEach taking several lists, where the copying is done.
 */
#include "workbook/XlsCommentBoxes.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingEditing.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingImages.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/SheetDrawingBuilder.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

constexpr uint16_t kCommentShapeType = 202;
// TXO options of a comment's text: left and top, locked.
constexpr uint16_t kCommentTextOptions = 0x0212;

// Each run keeps its first character, while its font goes through AddFont and is replaced by the
// resulting index. This changes the workbook, so SetText calls it only once a box is found.
std::vector<TTxoRun> TxoRuns(TXlsFile& xls, const TRichString& text)
{
    std::vector<TTxoRun> runs;
    for (const TRTFRun& run : text.Runs())
        runs.push_back({run.FirstChar, xls.AddFont(run.Font)});
    return runs;
}

} // namespace

// An empty error text means that the drawing reads.
bool TCommentBoxes::Readable() const { return ActiveSheetDrawingError(xls_).empty(); }

void TCommentBoxes::SetText(int32_t objId, const TRichString& text)
{
    if (objId <= 0 || !Readable())
        return;
    // The box changes in place: the object list and the kept id index stay,
    // so that texts set comment by comment do not read the drawing each.
    TXlsDrawings& drawings = xls_.Drawings();
    if (!drawings.EditCommentText(xls_.Workbook(), xls_.ActiveSheet()).Root())
        return;
    // The lookup gives a const record, and the const is cast away because the box is changed in
    // place.
    const TEscherClientDataRecord* data = drawings.FindObjectById(xls_.Workbook(), xls_.ActiveSheet(), objId);
    auto* box = data ? dynamic_cast<TEscherSpContainerRecord*>(const_cast<TEscherClientDataRecord*>(data)->GetTopShape())
                     : nullptr;
    if (box)
        SetShapeText(*box, text.Value(), TxoRuns(xls_, text), -1, kCommentTextOptions);
}

void TCommentBoxes::Remove(int32_t objId) { Remove(std::set<int32_t>{objId}); }

void TCommentBoxes::Remove(const std::set<int32_t>& objIds)
{
    // The set is sorted, so its last id is the greatest: {-1, 0} holds no positive id and stops
    // here, while {0, 5} goes on.
    if (objIds.empty() || *objIds.rbegin() <= 0 || !Readable())
        return;
    // The shapes are removed first, as the argument, and what that returns is handed to
    // ReleaseBlips.
    ReleaseBlips(xls_, xls_.Drawings().RemoveShapesById(xls_.Workbook(), xls_.ActiveSheet(), objIds));
}

int32_t TCommentBoxes::Add(const TCommentProperties& properties, const TRichString& text)
{
    if (!Readable())
        return 0;
    // The box is appended: the ids kept for the boxes removed one by one
    // take it in rather than being read again, and so do the object and
    // picture lists and the index by anchors.
    const TXlsDrawings::TObjectListsFollow lists(xls_.Drawings(), xls_.Workbook(), xls_.ActiveSheet());
    // Like the guard above it, this one is made before the tree is taken for editing and lives
    // until the method returns, so it spans the whole addition.
    const TXlsDrawings::TAnchorsFollow anchors(xls_.Drawings(), xls_.Workbook(), xls_.ActiveSheet());
    TEscherDrawingTree& tree = xls_.Drawings().EditAddition(xls_.Workbook(), xls_.ActiveSheet());
    CreateSheetDrawing(tree, xls_.Drawings().EditGroup(xls_.Workbook()));
    TBuiltShape box;
    box.ObjType = TBuiltObjType::Comment;
    box.ShapeType = kCommentShapeType;
    box.Hidden = properties.GetHidden();
    // Without an anchor in the properties, the box keeps the default one of TBuiltShape.
    if (properties.Anchor.IsSet())
        box.Anchor = properties.Anchor.DecRowCol();
    box.HasText = true;
    box.Name = properties.ShapeName;
    box.AltText = properties.AltText;
    // The text laid out as the properties say.
    const TObjectTextProperties& layout = properties.GetTextProperties();
    TTxo options;
    // The common options are the starting value, and the layout setters then write their own
    // settings over it.
    options.Options = kCommentTextOptions;
    options.SetHAlignment(layout.HAlignment);
    options.SetVAlignment(layout.VAlignment);
    options.SetLockText(layout.LockText);
    box.TxoOptions = options.Options;
    // Only 0 to 3 are kept. Without the check, a rotation of -1 would become 65535 in the cast;
    // here both -1 and 4 give 0.
    box.TextRotation = static_cast<uint16_t>(layout.Rotation >= 0 && layout.Rotation <= 3 ? layout.Rotation : 0);
    box.FitShapeToText = properties.GetAutoSize();
    box.Text = text.Value();
    box.Runs = TxoRuns(xls_, text);
    TEscherSpContainerRecord& added = AddShapeToDrawing(tree, box);
    ApplyAddedBoxProperties(xls_, added, properties, kCommentShapeType);
    // Reported last, once the box has its properties.
    xls_.Drawings().ShapeAdded(xls_.Workbook(), xls_.ActiveSheet(), added);
    const TObjRecord* obj = ObjOfShape(added);
    // A shape without an OBJ also gives 0, although the box has been added.
    return obj ? obj->GetObjId() : 0;
}

std::map<int32_t, int32_t> TCommentBoxes::Copy(const std::vector<int32_t>& objIds, int32_t rowOffset,
                                                int32_t colOffset)
{
    // One pair of offsets gives exactly one map, so front() has an element to return.
    return CopyByEach(objIds, {{rowOffset, colOffset}}).front();
}

std::vector<std::map<int32_t, int32_t>> TCommentBoxes::CopyByEach(const std::vector<int32_t>& objIds,
                                                                  const std::vector<std::pair<int32_t, int32_t>>& offsets)
{
    std::vector<TBoxCopy> copies;
    copies.reserve(offsets.size());
    // All copies name list 0, the only one passed below.
    for (const auto& [rowOffset, colOffset] : offsets)
        copies.push_back({0, rowOffset, colOffset});
    std::vector<std::map<int32_t, int32_t>> answers = CopyByEach(std::vector<std::vector<int32_t>>{objIds}, copies);
    // With no offsets the answer still holds one empty map, so its size is then 1 and not 0.
    answers.resize(std::max<size_t>(offsets.size(), 1));
    return answers;
}

std::vector<std::map<int32_t, int32_t>> TCommentBoxes::CopyByEach(const std::vector<std::vector<int32_t>>& objIds,
                                                                  const std::vector<TBoxCopy>& copies)
{
    // There is one map per copy from the start, so an early return still matches the copies by
    // position.
    std::vector<std::map<int32_t, int32_t>> answers(copies.size());
    const bool any = std::any_of(objIds.begin(), objIds.end(), [](const std::vector<int32_t>& ids) { return !ids.empty(); });
    if (!any || !Readable())
        return answers;
    TEscherDrawingTree& tree = xls_.Drawings().EditPictureTree(xls_.Workbook(), xls_.ActiveSheet());
    if (!tree.Root())
        return answers;
    // One index serves every box: copies are appended, the sources stay.
    const TObjectIdIndex ids(tree.Root());
    // The drawing's lengths are measured once, after the last copy.
    TEscherContainerRecord* patriarch = nullptr;
    for (size_t k = 0; k < copies.size(); ++k) {
        // A list index out of range leaves this copy's map empty and the later ones in their
        // places.
        if (copies[k].Boxes >= objIds.size())
            continue;
        for (const int32_t objId : objIds[copies[k].Boxes]) {
            // An id already answered for this copy is skipped: the list {7, 7} gives one copy of
            // box 7. Another entry in copies has its own map, so it copies box 7 again.
            const TEscherClientDataRecord* data = objId > 0 && !answers[k].contains(objId) ? ids.Find(objId) : nullptr;
            const auto* box = data ? dynamic_cast<const TEscherSpContainerRecord*>(data->GetTopShape()) : nullptr;
            if (!box)
                continue;
            TEscherRecord& copied = CopyObject(tree.Root(), *box, copies[k].RowOffset, copies[k].ColOffset, false);
            patriarch = copied.Parent;
            const auto* copy = dynamic_cast<const TEscherSpContainerRecord*>(&copied);
            if (const TObjRecord* obj = copy ? ObjOfShape(*copy) : nullptr)
                answers[k][objId] = obj->GetObjId();
        }
    }
    // Still null when nothing was copied, and then no lengths need measuring.
    if (patriarch)
        RefreshEscherLengths(*patriarch);
    return answers;
}

} // namespace zv
