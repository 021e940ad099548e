/*
 * Rebuilds one sheet's drawing and comments for another sheet, and duplicates the records kept
 * beside shapes when objects are copied within a sheet. For a whole sheet, the tree is copied
 * first, then source and copy are walked in step to fix pictures, colours, fonts and formulas and
 * to collect maps from old to new ids. Notes, comment boxes and kept records are renumbered from
 * those maps, so that must come after the walk. Copies within a sheet need no walk: the caller
 * hands over the pairs of records.
 */
#include "workbook/XlsSheetCopy.h"

#include <map>
#include <unordered_map>
#include <vector>

#include "biff/NoteRecords.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/ControlLinks.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "model/Sheet.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxShapeFillRecord.h"
#include "openxml/XlsxSheetObjects.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

using TPairVisit = std::function<void(const TEscherRecord&, TEscherRecord&)>;

// A copied tree has the shape of its source: each record meets its copy.
void VisitPairs(const TEscherContainerRecord& source, TEscherContainerRecord& copy, const TPairVisit& visit,
                int32_t depth)
{
    // Bounds the recursion: children of a container this deep are not visited, so ids found only
    // there never reach the caller's maps.
    if (depth >= kMaxEscherDepth)
        return;
    // Records are paired by position alone. Should the counts differ, the surplus children on
    // either side are passed over.
    const int32_t count = std::min(source.Children.Count(), copy.Children.Count());
    for (int32_t i = 0; i < count; ++i) {
        const TEscherRecord& from = *source.Children[i];
        TEscherRecord& to = *copy.Children[i];
        visit(from, to);
        const auto* fromContainer = dynamic_cast<const TEscherContainerRecord*>(&from);
        auto* toContainer = dynamic_cast<TEscherContainerRecord*>(&to);
        if (fromContainer && toContainer)
            VisitPairs(*fromContainer, *toContainer, visit, depth + 1);
    }
}

// Every formula an OBJ holds: control links, list ranges, macros, a
// picture's cells.
void MapObjExternSheets(TObjRecord& obj, const TExternSheetMap& map)
{
    obj.ForEachFormula([&map](TObjFormula& f) { MapLinkExternSheet(f.Tokens, map); });
}

// Each picture reference of the copy names an entry of its own store.
void CopyBlips(const TEscherOPTRecord& from, TEscherOPTRecord& to, bool sameStore)
{
    const std::vector<uint16_t> ids = from.BlipProps();
    for (const uint16_t id : ids) {
        // In one store the copied property already names the right entry, so only its count of
        // uses grows by one for the new reference.
        if (sameStore) {
            if (TEscherBSERecord* entry = to.GetBSE(id))
                entry->AddRef();
            continue;
        }
        const TEscherBSERecord* entry = from.GetBSE(id);
        TBytes bytes;
        const TXlsImgType kind = entry ? entry->SaveBlip(&bytes) : TXlsImgType::Unknown;
        // An id of the source's store means nothing in the destination's, so it is never left in
        // place: a missing entry, or one that yields no bytes, sets the property to 0.
        to.SetBlip(id, bytes.empty() ? 0 : to.AddPicture(bytes, kind));
    }
}

// The fonts of text runs as equal fonts of the destination, each added
// once; in the same workbook they stay.
class TFontMap {
public:
    TFontMap(const TXlsFile& source, TXlsFile& dest)
        : source_(source), dest_(dest), same_(&source.Workbook() == &dest.Workbook())
    {
    }

    int32_t Map(int32_t font)
    {
        if (same_)
            return font;
        // Keyed by the source's font index, so a font used by many runs is converted and added at
        // its first use and answered from the map afterwards.
        const auto found = map_.find(font);
        if (found != map_.end())
            return found->second;
        TZvFont value = source_.GetFont(font);
        // The colour is adapted before the font is added, since a palette index may stand for
        // another colour in the destination.
        value.Color = value.Color.AdaptToPalette(&source_, &dest_);
        const int32_t mapped = dest_.AddFont(value);
        map_.emplace(font, mapped);
        return mapped;
    }

private:
    const TXlsFile& source_;
    TXlsFile& dest_;
    const bool same_;
    std::map<int32_t, int32_t> map_;
};

} // namespace

// Returns a pointer into the record, so that callers can both read the id and rewrite it. Control
// records answer nil although they carry an ObjId: callers test for them first, because their
// shape id and links need handling too.
int32_t* KeptObjId(TBaseRecord& record)
{
    if (auto* fill = dynamic_cast<TXlsxShapeFillRecord*>(&record))
        return &fill->ObjId;
    if (auto* link = dynamic_cast<TXlsxTextLinkRecord*>(&record))
        return &link->ObjId;
    return nullptr;
}

void CopySheetDrawing(const TXlsFile& source, const TSheet& from, TXlsFile& dest, TSheet& to,
                      const TExternSheetMap& externSheets)
{
    TXlsDrawings& drawings = dest.Drawings();
    const TEscherDrawingTree& sourceTree = source.Drawings().Tree(source.Workbook(), from);
    std::vector<TSheetComment> comments = source.Drawings().Comments(source.Workbook(), from);
    // The vector is a copy but its Properties are shared pointers. Cloning them keeps later
    // changes to the copied sheet's boxes from showing in the source's comments.
    for (TSheetComment& c : comments)
        if (c.Properties)
            c.Properties = c.Properties->CloneComment();

    // The records copied with the sheet would repeat the source's ids: the
    // copy's drawing is made again from the source's tree.
    to.Drawing = std::make_unique<TMiscRecordList>();
    TFontMap fonts(source, dest);
    // Old id to new id, filled only by the walk below. With no source drawing both stay empty, and
    // the object ids rewritten after it all become 0.
    std::map<int32_t, int32_t> objIds;
    std::map<uint32_t, uint32_t> shapeIds;
    if (sourceTree.Root()) {
        TDrawingGroup& group = drawings.EditGroup(dest.Workbook());
        group.EnsureDggContainer();
        // Compares the groups by address: they are one object only when both sheets draw from the
        // same blip store.
        const bool sameStore = &group == &source.Drawings().Group(source.Workbook());
        TEscherDrawingTree& tree = drawings.EditTree(dest.Workbook(), to);
        tree.CopyFrom(sourceTree, group, 0, 0);
        if (tree.Root())
            VisitPairs(*sourceTree.Root(), *tree.Root(), [&](const TEscherRecord& a, TEscherRecord& b) {
                if (const auto* sp = dynamic_cast<const TEscherSpRecord*>(&a)) {
                    // The casts of b are unchecked here and below. They rely on the copy holding,
                    // at each position, a record of its source's type.
                    shapeIds[sp->GetShapeId()] = static_cast<TEscherSpRecord&>(b).GetShapeId();
                    return;
                }
                if (const auto* opt = dynamic_cast<const TEscherOPTRecord*>(&a)) {
                    auto& copy = static_cast<TEscherOPTRecord&>(b);
                    CopyBlips(*opt, copy, sameStore);
                    // Palette colours as the source shows them.
                    if (&source.Workbook() != &dest.Workbook())
                        copy.RebaseColors(source, dest);
                    return;
                }
                const auto* data = dynamic_cast<const TEscherClientDataRecord*>(&a);
                if (!data)
                    return;
                auto& copy = static_cast<TEscherClientDataRecord&>(b);
                if (!data->ClientData || !copy.ClientData)
                    return;
                if (data->ClientData->ClientKind() == TClientType::Text) {
                    if (auto* raw = dynamic_cast<TRawClientData*>(copy.ClientData.get()); raw && raw->EditTxo())
                        for (TTxoRun& run : raw->EditTxo()->Runs)
                            run.Font = fonts.Map(run.Font);
                    return;
                }
                if (data->ClientData->ClientKind() != TClientType::Object)
                    return;
                // Noted for every object, even when its OBJ cannot be edited below, as notes,
                // comments and kept records are renumbered from this map alone.
                objIds[data->GetObjId()] = copy.GetObjId();
                if (auto* raw = dynamic_cast<TRawClientData*>(copy.ClientData.get()); raw && raw->EditObj())
                    MapObjExternSheets(*raw->EditObj(), externSheets);
            }, 0);
    }
    // A note whose box was not copied names no object.
    for (int32_t i = 0; to.Notes && i < to.Notes->Count(); ++i)
        if (auto* note = dynamic_cast<TNoteRecord*>((*to.Notes)[i])) {
            // With a map of 3 to 1, a note naming box 3 now names 1, and a note naming 7 gets 0.
            const auto found = objIds.find(note->ObjId);
            note->ObjId = static_cast<uint16_t>(found == objIds.end() ? 0 : found->second);
        }
    // The copy's boxes are numbered anew.
    for (TSheetComment& c : comments) {
        const auto found = objIds.find(c.BoxObjId);
        c.BoxObjId = found == objIds.end() ? 0 : found->second;
    }
    // The control properties of an Open XML sheet follow their shapes.
    for (int32_t i = 0; to.OtherRecords && i < to.OtherRecords->Count(); ++i)
        if (auto* control = dynamic_cast<TXlsxControlRecord*>((*to.OtherRecords)[i])) {
            const auto obj = objIds.find(control->ObjId);
            control->ObjId = obj == objIds.end() ? 0 : obj->second;
            const auto shape = shapeIds.find(static_cast<uint32_t>(control->ShapeId));
            // A ShapeId of -1 marks a control without a shape. Cast to unsigned it would look up
            // 4294967295, so the sign is tested before a match is used.
            if (control->ShapeId >= 0 && shape != shapeIds.end())
                control->ShapeId = static_cast<int32_t>(shape->second);
        } else if (int32_t* objId = KeptObjId(*(*to.OtherRecords)[i])) {
            // So do the fills and text links kept beside an Open XML shape.
            const auto obj = objIds.find(*objId);
            *objId = obj == objIds.end() ? 0 : obj->second;
        }
    // Handed over last, when the box ids are already those of the new drawing.
    drawings.EditableComments(dest.Workbook(), to) = std::move(comments);
}

void FollowObjectsCopiedInSheet(TSheet& sheet,
                                const std::vector<std::pair<const TEscherRecord*, TEscherRecord*>>& copies,
                                int32_t rowOffset, int32_t colOffset)
{
    if (!sheet.OtherRecords)
        return;
    const auto clientData = [](const TEscherSpContainerRecord& shape) -> const TEscherClientDataRecord* {
        for (const auto& child : shape.Children)
            if (const auto* data = dynamic_cast<const TEscherClientDataRecord*>(child.get()))
                return data;
        return nullptr;
    };
    // The kept records by the object they belong to, in their order: one
    // walk over the sheet's records for all the copies.
    std::unordered_map<int32_t, std::vector<int32_t>> byObject;
    // Positions are stored, in ascending order. They stay valid because nothing is added to the
    // list until all copies are handled.
    for (int32_t i = 0; i < sheet.OtherRecords->Count(); ++i) {
        TBaseRecord& record = *(*sheet.OtherRecords)[i];
        if (const auto* control = dynamic_cast<const TXlsxControlRecord*>(&record))
            byObject[control->ObjId].push_back(i);
        else if (const int32_t* objId = KeptObjId(record))
            byObject[*objId].push_back(i);
    }
    std::vector<TRecordPtr<TBaseRecord>> made;
    for (const auto& [source, copy] : copies) {
        const auto* from = dynamic_cast<const TEscherSpContainerRecord*>(source);
        const auto* to = dynamic_cast<const TEscherSpContainerRecord*>(copy);
        const TEscherClientDataRecord* fromData = from ? clientData(*from) : nullptr;
        const TEscherClientDataRecord* toData = to ? clientData(*to) : nullptr;
        // The pairs list every record copied, so those that are not shape containers drop out
        // here. Object id 0 is skipped too: it stands for no object, and kept records whose shape
        // was not copied carry it, so they would be taken for this shape's.
        if (!fromData || !toData || fromData->GetObjId() == 0)
            continue;
        const auto kept = byObject.find(fromData->GetObjId());
        if (kept == byObject.end())
            continue;
        for (const int32_t i : kept->second) {
            TBaseRecord& record = *(*sheet.OtherRecords)[i];
            if (auto* control = dynamic_cast<TXlsxControlRecord*>(&record);
                control && control->ObjId == fromData->GetObjId()) {
                TRecordPtr<TBaseRecord> kept = control->Clone();
                auto& own = static_cast<TXlsxControlRecord&>(*kept);
                own.ObjId = toData->GetObjId();
                own.ShapeId = to->Shape ? static_cast<int32_t>(to->Shape->GetShapeId()) : -1;
                // Links move as a copied formula does: $B3 copied two rows down and one column
                // right reads $B5. With LinkUnreadable set, both texts stay as cloned.
                if (!own.LinkUnreadable) {
                    own.LinkedCell = OffsetLinkText(own.LinkedCell, rowOffset, colOffset);
                    own.InputRange = OffsetLinkText(own.InputRange, rowOffset, colOffset);
                }
                made.push_back(std::move(kept));
            } else if (int32_t* objId = KeptObjId(record); objId && *objId == fromData->GetObjId()) {
                TRecordPtr<TBaseRecord> kept = record.Clone();
                *KeptObjId(*kept) = toData->GetObjId();
                // A text link that carries an error keeps its formula text unmoved; its clone
                // still takes the new object id.
                if (auto* link = dynamic_cast<TXlsxTextLinkRecord*>(kept.get()); link && link->Error.empty())
                    link->Formula = OffsetLinkText(link->Formula, rowOffset, colOffset);
                made.push_back(std::move(kept));
            }
        }
    }
    // Clones of one copy join in the order of their sources. TKeptShapeRecords takes the first
    // fill or control of an id and lists text links in record order, so the copy is read as its
    // source is.
    for (TRecordPtr<TBaseRecord>& record : made)
        sheet.OtherRecords->Add(std::move(record));
}

} // namespace zv
