#pragma once
// The drawings of a loaded binary workbook, read from the records the
// loader kept at the first question that needs them: the sheet drawing
// group, each sheet's drawing tree, and the sheet's notes joined to their
// comment boxes by object id.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ByteArray.h"
#include "core/RichString.h"
#include "core/XlsCellRange.h"
#include "drawing/sheetdrawing/Biff5Pictures.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "drawingmodel/shapes/CommentProperties.h"

namespace zv {

class TDrawingGroup;
class TEscherClientDataRecord;
class TEscherContainerRecord;
class TEscherDrawingTree;
class TEscherRecord;
class TEscherSpContainerRecord;
struct TKeptControls;
class TObjectAnchorIndex;
struct TKeptShapeRecords;
class TObjRecord;
class TSheet;
class TSheetObjects;
class TTxo;
class TWorkbook;
class TWorkbookGlobals;
class TXlsFile;

struct TSheetComment {
    int32_t Row = 0;  // 1-based
    int32_t Col = 0;
    std::u16string Author;
    TRichString Text;
    // The box; nothing for a note stored without one (BIFF2-7), which gets
    // the standard box when asked.
    ICommentProperties Properties;
    // The object id of the box the comment was read with; 0 for one made
    // or given a new box in memory.
    int32_t BoxObjId = 0;
};

// Every sheet of the workbook.
std::set<const TSheet*> LiveSheets(const TWorkbook& book);

// The pictures of a BIFF5/7 or BIFF2-4 sheet's records: each picture OBJ
// kept right before its IMDATA record, in the order of the records, with
// the OBJ's place among the sheet's other records. The drawing takes them
// in when it is first read; those whose anchor does not read stay.
std::vector<TBiff5Picture> Biff5Pictures(const TSheet& sheet, std::vector<int32_t>* objPositions = nullptr);

// What the objects of a sheet's drawing name through their OBJ formulas.
struct TObjectLinkSummary {
    // The extern sheets of their 3D references, ascending, once each.
    std::vector<int32_t> ExternSheets;
    // Some OBJ record holds a formula (links, list ranges, macros).
    bool AnyFormula = false;
    // Some object may hold a chart: a chart's OBJ, or records after an OBJ.
    bool MayHoldCharts = false;
    // Some object keeps records after its OBJ (a binary chart's substream);
    // the frames of an Open XML book's charts keep none.
    bool KeepsRecordsAfterObj = false;
    // The drawing did not read to the end: it may name anything.
    bool Unread = false;
    // The largest row and column (0-based) the references of the formulas
    // name, whatever their sheet (-1 for none); they hold only when Bounded
    // (every object and formula change since they were read was followed).
    bool Bounded = false;
    int32_t LastRow = -1;
    int32_t LastCol = -1;
};

class TXlsDrawings {
public:
    TXlsDrawings();
    ~TXlsDrawings();
    TXlsDrawings(const TXlsDrawings&) = delete;
    TXlsDrawings& operator=(const TXlsDrawings&) = delete;

    // A drawing (or drawing group) that does not read is reported once
    // through the error event; the sheet then answers without its objects,
    // and its comments keep empty texts. Edits of such a drawing raise its
    // coded error (XlsErr 4, 14 or 20).
    //
    // The sheet's comments by row, then column.
    const std::vector<TSheetComment>& Comments(const TWorkbook& book, const TSheet& sheet);
    // The same list for changes in memory; they last through changes of
    // the drawing, while the sheet's drawing and note records stay as loaded.
    std::vector<TSheetComment>& EditableComments(const TWorkbook& book, const TSheet& sheet);
    // A range edit takes the comments out, changes the drawing and hands
    // the list back whole (SetComments): while it holds them, the drawing's
    // changes are not noted against the boxes, which costs a reading of
    // every box at each step, and the list is not copied. ReleaseComments
    // ends a hold that gets no changed list back (an edit stopped by an
    // error), with the list as it was taken: comments never changed in
    // memory are read again from their boxes.
    std::vector<TSheetComment> TakeComments(const TWorkbook& book, const TSheet& sheet);
    void SetComments(const TWorkbook& book, const TSheet& sheet, std::vector<TSheetComment> comments);
    void ReleaseComments(const TWorkbook& book, const TSheet& sheet, std::vector<TSheetComment> taken);
    // What a range edit that placed every comment box beside its cell, in
    // the list and in the drawing alike, knows of the list it handed back:
    // it stands until the drawing or the list changes again.
    struct TPlacedComments {
        // No box lies further above or below its cell than this many rows.
        int64_t BoxRowReach = 0;
        // Some comment's cell may lie off the sheet.
        bool OffSheet = false;
        // No two comments hold the same box (by object id): the box of a
        // comment that goes is no other's.
        bool BoxesApart = false;
    };
    void NoteCommentBoxesPlaced(const TWorkbook& book, const TSheet& sheet, const TPlacedComments& placed);
    std::optional<TPlacedComments> CommentBoxesStandPlaced(const TWorkbook& book, const TSheet& sheet);
    // The slots in the sheet's kept records of those that hold link texts
    // (Open XML controls and shape texts), read again only when the records
    // change: a range edit visits those alone, and only those whose texts
    // it may reach, by the holders' reach that the range edits keep.
    struct TKeptLinkHolders {
        std::vector<size_t> Slots;  // ascending
        struct TReach {
            int32_t LastRow = -1, LastCol = -1;  // 0-based, the furthest any text names
            size_t Slot = 0;
        };
        // Holders whose texts are spelled as links are written, by their
        // last row, descending; no column lies beyond LastCol. Those whose
        // texts may name anything are visited at every edit. Read when
        // Reached is false: a change of the texts other than a range edit's
        // clears it (KeptLinkTextsChanged).
        std::vector<TReach> ByLastRow;
        std::vector<size_t> Unbounded;
        int32_t LastCol = -1;
        bool Reached = false;
    };
    TKeptLinkHolders& KeptLinkHolders(const TWorkbook& book, const TSheet& sheet);
    void KeptLinkTextsChanged(const TWorkbook& book, const TSheet& sheet);
    // Takes the first comment of the cell out of the list, leaving its box
    // to the caller: the object id of the box (0 for none), or -1 when the
    // cell has no comment. Deletions one after another cost each only its
    // own search; the list is compacted when it is next read.
    int32_t DeleteComment(const TWorkbook& book, const TSheet& sheet, int32_t row, int32_t col);
    // The first comment of the cell, to change in place; nil for none.
    TSheetComment* EditableComment(const TWorkbook& book, const TSheet& sheet, int32_t row, int32_t col);
    // A comment for a cell that has none. Added one after another, in any
    // order, each costs its own search: they join the list, in order, when
    // it is next read.
    void AddComment(const TWorkbook& book, const TSheet& sheet, TSheetComment comment);
    // The sheet's pictures in drawing order.
    const TPictureList& Pictures(const TWorkbook& book, const TSheet& sheet);
    // The sheet's anchored objects with their name and shape-id indexes.
    const TSheetObjects& Objects(const TWorkbook& book, const TSheet& sheet);
    // The Open XML records the sheet keeps beside its shapes; read again
    // after a change of the drawing or of the sheet's kept records.
    const TKeptShapeRecords& KeptShapeRecords(const TWorkbook& book, const TSheet& sheet);
    // Some record the sheet keeps unread opens a substream (a BOF): a
    // BIFF3-5 chart's, after its OBJ. Read again after a change of the
    // kept records, so that chart listings of a sheet of many such records
    // and no substream do not walk them each time.
    bool KeptRecordsOpenSubstream(const TWorkbook& book, const TSheet& sheet);
    // The sheet's drawing tree (empty for a sheet without drawing) with the
    // group it belongs to.
    const TEscherDrawingTree& Tree(const TWorkbook& book, const TSheet& sheet);
    // The same for questions that show no store numbers: released entries
    // may still wait in the store, the numbers after them as they were.
    const TEscherDrawingTree& TreeAsStored(const TWorkbook& book, const TSheet& sheet);
    const TDrawingGroup& Group(const TWorkbook& book);
    // The sheet's drawing tree to change in memory; the pictures and comments
    // are read from it again afterwards. The changes last while the sheet's
    // drawing records stay as loaded. A damaged drawing: its error.
    TEscherDrawingTree& EditTree(const TWorkbook& book, const TSheet& sheet);
    // The same for changes that leave the comment boxes alone (pictures
    // added, replaced, deleted, moved): comments changed in memory stay.
    TEscherDrawingTree& EditPictureTree(const TWorkbook& book, const TSheet& sheet);
    // The same for a range edit (cells inserted, deleted or moved, and the
    // formulas of the objects following them): the index of the objects by
    // anchors lasts, read now when none stands and index is given, for the
    // editor's range edits to follow; an edit after the last object then
    // reads none of them.
    // The index of the objects by id lasts too (the records do not move),
    // until RangeEditRemovedObjects: an edit that removed objects (or may
    // have, failing) calls it right after, before anything asks again.
    TEscherDrawingTree& EditForRangeEdit(const TWorkbook& book, const TSheet& sheet,
                                         TObjectAnchorIndex** index = nullptr);
    void RangeEditRemovedObjects(const TWorkbook& book, const TSheet& sheet);
    // The index itself for a question, read now when none stands; nil for
    // a sheet without drawing. A damaged drawing: its error.
    const TObjectAnchorIndex* AnchorIndex(const TWorkbook& book, const TSheet& sheet);
    // The same for anchors set in place: the object and picture lists hold
    // no anchor and stay; the comments read their boxes again.
    // (`removal` as for EntryToEdit.)
    TEscherDrawingTree& EditAnchors(const TWorkbook& book, const TSheet& sheet, bool removal = false);
    // The same for comment boxes a range edit places beside their cells:
    // the index by anchors lasts, each box's anchor set through SetBoxAnchor
    // so that the index follows it.
    TEscherDrawingTree& EditBoxAnchors(const TWorkbook& book, const TSheet& sheet);
    void SetBoxAnchor(const TWorkbook& book, const TSheet& sheet, const TEscherRecord& top,
                      TEscherImageAnchorRecord& record, const TClientAnchor& anchor);
    // The same where the top-level container is about to leave the tree and
    // nothing else changes: the object list follows the removal where it
    // can (see TSheetObjects::Forget), the picture list loses the
    // container's pictures, and released store entries may wait, so that
    // objects deleted one by one do not read the whole drawing each. The
    // caller releases the container's uses through ReleaseRemovedBlips.
    TEscherDrawingTree& EditRemoval(const TWorkbook& book, const TSheet& sheet, const TEscherRecord& top);
    // The same for a change of drawing order alone: one top-level object
    // moves, from the 0-based object index the callback answers first to the
    // place it answers second (the callback checks the index against the
    // tree and raises, nothing changed). The object and picture lists, the
    // index by anchors and the one by object ids follow the one object
    // moved, and the comments and the summary of links stay, so that
    // reorders one by one beside questions and range edits do not read the
    // whole drawing each.
    void ChangeOrder(const TWorkbook& book, const TSheet& sheet,
                     const std::function<std::pair<int32_t, int32_t>(TEscherContainerRecord* root)>& move);
    // The same for a change of property tables: the object and picture
    // lists stay. A new name goes through ShapeRenamed; a new picture
    // through EditPictureTree.
    TEscherDrawingTree& EditShapeOptions(const TWorkbook& book, const TSheet& sheet);
    void ShapeRenamed(const TWorkbook& book, const TSheet& sheet, const TEscherSpContainerRecord& shape,
                      std::u16string_view before);
    // The same for a comment box's new text, the comment list holding it
    // already: the object and picture lists, the object-id and anchor
    // indexes stay, and the comments are not read again from their boxes.
    TEscherDrawingTree& EditCommentText(const TWorkbook& book, const TSheet& sheet);
    // The top-level shapes whose OBJ records have the ids leave the sheet's
    // drawing (a shape inside a group is not its group's to take along),
    // as EditPictureTree changes it; the blips they named, to release. The
    // sheet's object-id index survives the removal, so that comments
    // deleted one by one do not read the whole drawing each.
    std::vector<int32_t> RemoveShapesById(const TWorkbook& book, const TSheet& sheet, const std::set<int32_t>& objIds);
    // The same for a shape about to be appended (a comment's new box): the
    // object-id index the sheet keeps survives, and takes the shape in at
    // ShapeAdded, so that boxes replaced one by one do not read the whole
    // drawing each.
    TEscherDrawingTree& EditAddition(const TWorkbook& book, const TSheet& sheet);
    void ShapeAdded(const TWorkbook& book, const TSheet& sheet, const TEscherRecord& shape);
    // The client data whose OBJ record has the id, found through the kept
    // index; nil for none.
    const TEscherClientDataRecord* FindObjectById(const TWorkbook& book, const TSheet& sheet, int32_t objId);
    // The objects (0-based) whose anchors lie wholly inside the range
    // (0-based), in drawing order, as TDrawingEditor::FindObjectsInRange
    // answers. The first question after a change walks the objects; a
    // second reads an index by anchor rows that answers the questions after
    // it, until the next change of the drawing other than a range edit
    // (EditForRangeEdit), which keeps it.
    std::vector<int32_t> ObjectsInRange(const TWorkbook& book, const TSheet& sheet, const TXlsCellRange& range);
    // The same for states stored in OBJ records (check states, rings,
    // selections, spin values): every list read of the drawing stays, and
    // the summary of object links; a link formula stored through the OBJ
    // records taken goes through ObjectLinksChanged.
    TEscherDrawingTree& EditControlStates(const TWorkbook& book, const TSheet& sheet);
    // The sheet's controls kept for the edits that follow them one by one
    // (deletions): nil when none is kept, or anything else changed the
    // drawing, an object's formulas or the sheet's kept records since the
    // list was last handed in or stamped.
    TKeptControls* KeptControls(const TWorkbook& book, const TSheet& sheet);
    TKeptControls& KeepControls(const TWorkbook& book, const TSheet& sheet, std::unique_ptr<TKeptControls> controls);
    // The sheet's controls found not to be kept (controls inside shape
    // groups, ids shared): true until anything changes the drawing, an
    // object's formulas or the sheet's kept records, so that questions one
    // after another do not try again each.
    void NoteControlsCannotBeKept(const TWorkbook& book, const TSheet& sheet);
    bool ControlsCannotBeKept(const TWorkbook& book, const TSheet& sheet);
    // The kept list taken out, nil as KeptControls answers: an edit that
    // changes the drawing hands it back through KeepControls once the list
    // follows the change.
    std::unique_ptr<TKeptControls> TakeKeptControls(const TWorkbook& book, const TSheet& sheet);
    // The kept list, changed along with an edit, stands for the drawing as
    // it is now.
    void StampKeptControls(const TWorkbook& book, const TSheet& sheet);
    // A range edit (rows or columns inserted or deleted) holds the kept
    // list from its start to its end: its changes of cells and names move
    // the count of formula-holder changes but leave the list standing,
    // until anything changes the drawing or the sheet's kept records; a
    // drawing step that makes the list follow its objects stamps it for the
    // rest of the edit. At the end the list still standing is stamped, and
    // the hold ends (also after an error: the list stood for the drawing).
    void HoldKeptControlsForRangeEdit(const TWorkbook& book, const TSheet& sheet);
    void StampKeptControlsForRangeEdit(const TWorkbook& book, const TSheet& sheet);
    void KeptControlsOutlastRangeEdit(const TWorkbook& book, const TSheet& sheet);
    // The sheet's summary of object links, read from the tree at the first
    // question after a change of the drawing, so that edits one after
    // another beside many objects do not walk them each. Edits of single
    // objects follow it instead: adds (TObjectLinksFollow), link changes
    // (ObjFormulasChanging/Changed), removals of one object, picture or
    // comment box, and changes of anchors, texts and property tables, which
    // name nothing it holds. While a range edit
    // holds the summaries, the changes of the drawings (objects moved,
    // copied within their sheet or removed, references followed) keep them:
    // what was read still names every extern sheet (maybe more).
    const TObjectLinkSummary& ObjectLinks(const TWorkbook& book, const TSheet& sheet);
    void ObjectLinksChanged(const TSheet& sheet);
    // An edit of the sheet's drawing that appends objects, changing the
    // formulas of the others only between ObjFormulasChanging and
    // ObjFormulasChanged, keeps the summary while it runs: the objects
    // appended are read into it at its end, not every object at the next
    // question. An edit ended by an error, or one that reports links changed
    // through ObjectLinksChanged, drops the summary. Edits nest; the
    // outermost reads the objects appended.
    class TObjectLinksFollow {
    public:
        TObjectLinksFollow(TXlsDrawings& drawings, const TWorkbook& book, const TSheet& sheet);
        ~TObjectLinksFollow();
        TObjectLinksFollow(const TObjectLinksFollow&) = delete;
        TObjectLinksFollow& operator=(const TObjectLinksFollow&) = delete;

    private:
        TXlsDrawings& Drawings;
        const TSheet& Sheet;
        const void* Entry;
        int Errors;
    };
    // An edit that only appends top-level objects to the sheet's drawing,
    // changing only those, or states and formulas of OBJ records (nothing
    // the lists hold): the object and picture lists read before it take the
    // objects appended at its end, unless something read them again
    // meanwhile, so that objects added or set one by one beside questions
    // do not have the whole drawing read each time. An edit ended by an
    // error leaves the lists to be read again. Inside another, it does
    // nothing.
    class TObjectListsFollow {
    public:
        TObjectListsFollow(TXlsDrawings& drawings, const TWorkbook& book, const TSheet& sheet);
        ~TObjectListsFollow();
        TObjectListsFollow(const TObjectListsFollow&) = delete;
        TObjectListsFollow& operator=(const TObjectListsFollow&) = delete;

    private:
        TXlsDrawings& Drawings;
        const TSheet& Sheet;
        const void* Entry = nullptr;
        int Errors;
    };
    // An edit that only appends top-level objects to the sheet's drawing,
    // leaving the anchors of the others alone: the index of the objects by
    // anchors that stood before it takes the objects appended at its end,
    // so that objects added one by one between range edits do not have the
    // index read from every object each time. An edit ended by an error
    // leaves it to be read again. Inside another, it does nothing.
    class TAnchorsFollow {
    public:
        TAnchorsFollow(TXlsDrawings& drawings, const TWorkbook& book, const TSheet& sheet);
        ~TAnchorsFollow();
        TAnchorsFollow(const TAnchorsFollow&) = delete;
        TAnchorsFollow& operator=(const TAnchorsFollow&) = delete;

    private:
        TXlsDrawings& Drawings;
        const TSheet& Sheet;
        const void* Entry = nullptr;
        int Errors;
    };
    // The formulas of one OBJ record of the sheet's drawing (links, list
    // ranges, macros) about to change in place, and changed: the summary
    // takes the record's part out, then in again.
    void ObjFormulasChanging(const TSheet& sheet, const TObjRecord& obj);
    void ObjFormulasChanged(const TSheet& sheet, const TObjRecord& obj);
    // Shapes a range edit copied within the sheet join the summary, which
    // the edit holds: a copy outliving its source still counts.
    void ShapesCopied(const TSheet& sheet, const std::vector<const TEscherRecord*>& copies);
    // A range edit's drawing step that only moved or removed objects (the
    // formulas moved through ObjFormulasChanging/Changed) leaves the bounds
    // of the summary as they stood before it: bounded as given.
    void ObjectLinkBoundsFollowed(const TWorkbook& book, const TSheet& sheet, bool bounded);
    void HoldObjectLinksForRangeEdit();
    void EndObjectLinksHold();
    // How many times a summary was read from its tree, and how many times
    // comments were read from notes through an index of the objects.
    uint64_t ObjectLinkReadings() const { return linkReadings_; }
    uint64_t CommentIndexReadings() const { return commentIndexReadings_; }
    // How many times the object or picture list was read from its tree.
    uint64_t ObjectListReadings() const { return listReadings_; }
    // How many times released entries left the store (every drawing's
    // references renumbered).
    uint64_t BlipSettles() const { return blipSettles_; }
    // The group to change in memory (pictures stored, drawings added).
    TDrawingGroup& EditGroup(const TWorkbook& book);
    // Why the sheet's drawing, or the group it names, did not read; empty
    // when it did.
    std::u16string LoadError(const TWorkbook& book, const TSheet& sheet);
    // Raises the coded error of a sheet drawing that does not read.
    void CheckReadable(const TWorkbook& book, const TSheet& sheet);
    // Shapes removed in memory no longer name these blip store entries
    // (1-based, one per use): each counts one use less, and an entry that no
    // drawing of the workbook names any more leaves the store, the
    // references to the entries after it renumbered. The entries leave at
    // the next question about the drawings, all at once, so that deleting
    // pictures one after another costs no pass over every drawing each.
    void ReleaseBlips(const TWorkbook& book, std::vector<int32_t> released);
    // The same for the container taken out after EditRemoval: the counts of
    // uses made before follow, without counting every drawing again.
    void ReleaseRemovedBlips(const TWorkbook& book, std::vector<int32_t> released);
    // The sheet's pictures, their bytes and a picture's deletion (0-based
    // among those pictures) without taking out the released entries first:
    // until then the pictures' blip numbers name the entries as the store
    // holds them, so these answer as after it.
    const TPictureList& PicturesAsStored(const TWorkbook& book, const TSheet& sheet);
    TXlsImgType StoredPictureBytes(const TWorkbook& book, int32_t blipIndex, TBytes& bytes);
    void DeletePicture(const TWorkbook& book, const TSheet& sheet, size_t index);
    // The shape of the sheet's drawing shows the picture (prepared for the
    // store) in place of what it showed, and the entries it named are
    // released. The object, picture and anchor lists stay, the picture's
    // number following; the uses of the store's entries are counted once
    // and followed through such changes and picture deletions, so that
    // pictures replaced one by one read no drawing whole each time.
    void ReplaceShapePicture(const TWorkbook& book, const TSheet& sheet, TEscherSpContainerRecord& shape,
                             TByteSpan bytes, TXlsImgType kind);
    // The pictures of the sheet's BIFF5 records (Biff5Pictures), read again
    // only when the sheet's records change: their count, and one of them.
    int32_t Biff5PictureCount(const TWorkbook& book, const TSheet& sheet);
    // Index 0-based among them; with the OBJ's place among the sheet's
    // records.
    TBiff5Picture Biff5PictureAt(const TWorkbook& book, const TSheet& sheet, int32_t index,
                                 int32_t* objPosition = nullptr);
    // Takes the BIFF5 picture (0-based among them) out of the sheet's
    // records, its OBJ and IMDATA together; the places of the others follow
    // without a reading of them all.
    void DeleteBiff5Picture(const TWorkbook& book, TSheet& sheet, int32_t index);
    // Forgets everything read; after a load or a change of the model.
    void Clear();
    // Forgets what was read of sheets the workbook no longer has; called as
    // soon as sheets are freed, before their addresses can come back.
    void ForgetDeletedSheets(const TWorkbook& book);
    // The same for the sheets just freed, named.
    void ForgetSheets(const TWorkbook& book, const std::vector<const TSheet*>& freed);
    // Whether the sheet's drawing may hold objects: it has records, or was
    // read (objects may have been added since). False costs no reading.
    bool MayHoldObjects(const TSheet& sheet);

private:
    // A group no sheet draws on any more goes back to empty.
    void ClearGroupIfNoSheetDraws(const TWorkbook& book);
    struct TSheetEntry;
    TSheetEntry& Entry(const TWorkbook& book, const TSheet& sheet);
    // The entry of a sheet whose drawing is about to change: the count of
    // formula-holder changes moves, released blips settle, and a drawing
    // that did not read raises its error. The summary of object links goes
    // unless the edit keeps it (states only) or a range edit holds it.
    // A removal (EditRemoval) lets released store entries wait and keeps
    // the counts of uses, which the removal's release follows.
    TSheetEntry& EntryToEdit(const TWorkbook& book, const TSheet& sheet, bool keepsLinks = false,
                             bool removal = false);
    // The summary's counts add (sign 1) or lose (-1) what the client records
    // under the record name; a count that does not read drops the summary.
    static void FoldObjectLinks(TSheetEntry& entry, const TEscherRecord& under, int sign);
    // The same for the formulas of one OBJ record, unless an edit that
    // follows the summary appended it (read at the edit's end).
    void FoldObjFormulas(const TSheet& sheet, const TObjRecord& obj, int sign);
    void EndObjectLinksFollow(const TSheet& sheet, const void* entry, bool failed);
    void EndObjectListsFollow(const TSheet& sheet, const void* entry, bool failed);
    void EndAnchorsFollow(const TSheet& sheet, const void* entry, bool failed);
    std::vector<TSheetComment>& ReadComments(const TWorkbook& book, const TSheet& sheet);
    // The entry whose comments one edit changes: read once, then marked
    // edited; comments waiting to join the list stay waiting.
    TSheetEntry& CommentEntryToEdit(const TWorkbook& book, const TSheet& sheet);
    // The comments as the sheet's notes and their boxes hold them.
    std::vector<TSheetComment> CommentsOfRecords(const TWorkbook& book, const TSheetEntry& entry);
    // The boxes of the comments as the drawing holds them now: those read
    // from notes and those made in memory alike.
    static std::vector<TSheetComment> BoxesOfComments(const TWorkbook& book, const TSheetEntry& entry,
                                                      const std::vector<TSheetComment>& comments);
    // The boxes that differ now from before give the comments at their cells
    // their text, place and visibility.
    static void TakeChangedBoxes(const std::vector<TSheetComment>& before, const std::vector<TSheetComment>& now,
                                 std::vector<TSheetComment>& comments);
    TDrawingGroup& LoadedGroup(const TWorkbook& book);
    // The group forgets the drawing of a freed sheet.
    void ReleaseDrawing(const TSheetEntry& entry);
    // The pictures of the sheet's BIFF5 records become pictures of its
    // drawing, after those it has, in their order; their records go.
    void TakeBiff5Pictures(const TWorkbook& book, const TSheet& sheet, TSheetEntry& entry);

    // Released entries no drawing names leave the store, and the drawings'
    // references follow.
    void SettleBlips();
    // The same once the released entries are many beside the store's; until
    // then they wait there, named by no drawing, and every number stays as
    // it is (for questions that do not show the numbers).
    void SettleBlipsWhenMany();
    // The release with the uses counted before, when they still hold. Uses
    // counted now by a change made outside any other edit last (lasting).
    void ReleaseBlipsCounted(const TWorkbook& book, std::vector<int32_t> released, bool lasting = false);
    // The uses counted stand no more (the drawings changed otherwise); the
    // entries already going still go.
    void DropBlipCounts();
    // Lasting counts that every sheet's drawing, as read, still stands for;
    // others are dropped.
    bool BlipCountsStand(const TWorkbook& book);
    // The sheet's entry with the places of its BIFF5 picture OBJ records up
    // to date.
    TSheetEntry& Biff5PicturePlaces(const TWorkbook& book, const TSheet& sheet);

    // Between a release and the next question: every drawing's uses of each
    // entry, counted once and followed through the releases, and the entries
    // that are to leave.
    struct TReleasedBlips {
        bool Counted = false;
        // Counted outside any edit and followed by every change since: the
        // counts outlast the entries leaving, renumbered with them.
        bool Lasting = false;
        // A drawing that does not read may name any entry: none leaves.
        bool Blocked = false;
        // By entry (1-based number less one); those past the end have none.
        std::vector<int32_t> Uses;
        std::set<int32_t> Going;
        int32_t UsesOf(int32_t index) const
        {
            return index >= 1 && static_cast<size_t>(index) <= Uses.size() ? Uses[static_cast<size_t>(index) - 1] : 0;
        }
    };

    std::recursive_mutex lock_;
    TReleasedBlips released_;
    std::unique_ptr<TDrawingGroup> group_;
    std::exception_ptr groupError_;
    std::u16string groupErrorText_;
    std::map<const TSheet*, std::unique_ptr<TSheetEntry>> sheets_;
    // Where a sheet that draws stood at the last look (a place, not a sheet:
    // that one may be gone).
    int32_t drawingSheetHint_ = 0;
    int32_t linkHolds_ = 0;
    uint64_t linkReadings_ = 0;
    uint64_t listReadings_ = 0;
    // Blip store entries taken out, all drawings' references renumbered.
    uint64_t blipSettles_ = 0;
    // The top-level objects of every drawing at the last settling: what
    // the next one walks, about.
    size_t settleWalk_ = 0;
    uint64_t commentIndexReadings_ = 0;
};

// A text object's text with its runs in the workbook's fonts.
TRichString TxoRichText(const TTxo& txo, const TWorkbookGlobals& globals);

// Why the active sheet's drawing of the workbook did not read (the sheet then
// answers without its objects); empty when it read or there is none.
std::u16string ActiveSheetDrawingError(const TXlsFile& workbook);

} // namespace zv
