#pragma once
// The layers of the active sheet following one range edit at a time: the
// workbook object's InsertAndCopyRange, DeleteRange and MoveRange are made
// of these steps. Rectangles 0-based; the callers have checked them against
// the sheet.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "drawingmodel/anchors/AbsoluteAnchorRect.h"
#include "model/DataValidation.h"
#include "model/RangeEdit.h"
#include "model/RowColLists.h"
#include "workbook/RangeEditModes.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsDrawings.h"

namespace zv {

class TFormulaBook;
class TSheet;
struct TSheetNameReach;
struct TSheetReferenceHolders;
class TXlsFile;
struct TRangeCopyPlace;

// Comments the range edits have looked at to measure or place their boxes,
// in this process: what those edits cost, whatever the clock says.
int64_t RangeEditCommentVisits();
// Page breaks the range edits have looked at to move them, in this process.
int64_t RangeEditPageBreakVisits();
// Names the range edits have read, to follow the edit or to learn what
// they reach, in this process.
int64_t RangeEditNameReadings();
// Validation formulas the range edits have read, to follow the edit or to
// learn what they reach, in this process.
int64_t RangeEditValidationFormulaReadings();

// What the last range edit knew of the active sheet's comment boxes
// outlasts one comment's change made while this lives: a box that goes or
// a new text leaves it standing (the boxes' reach is an upper bound), a
// new box beside its cell widens the reach by its distance. A new box that
// placing again would change, or a change ended by an error, leaves the next
// range edit to look at every comment.
class TPlacedCommentsFollow {
public:
    explicit TPlacedCommentsFollow(TXlsFile& xls);
    ~TPlacedCommentsFollow();
    TPlacedCommentsFollow(const TPlacedCommentsFollow&) = delete;
    TPlacedCommentsFollow& operator=(const TPlacedCommentsFollow&) = delete;
    // The comment of the cell (1-based) got the box with the object id.
    void BoxAdded(int32_t row, int32_t col, const TCommentProperties& box, int32_t objId);

private:
    TXlsFile& xls_;
    std::optional<TXlsDrawings::TPlacedComments> placed_;
    int errors_;
};

class TSheetRangeEditor {
public:
    explicit TSheetRangeEditor(TXlsFile& xls);
    // The cell list forgets the test of its own 3D references.
    ~TSheetRangeEditor();
    TSheetRangeEditor(const TSheetRangeEditor&) = delete;
    TSheetRangeEditor& operator=(const TSheetRangeEditor&) = delete;

    // lines rows inserted at band.Top under the band's columns (down), or
    // columns at band.Left beside its rows (right).
    void InsertSpace(const TCellRect& band, bool down, int32_t lines);
    // The area goes; what lies below (down) or right of it closes up.
    void DeleteSpace(const TCellRect& area, bool down);
    // Copies of the source's content placed with its top-left at
    // (destRow, destCol); references do not change.
    void CopyOnto(const TCellRect& source, int32_t destRow, int32_t destCol, TRangeCopyMode mode);
    // One copy of one of several sources (by its index) with its top-left
    // at (Row, Col).
    struct TCopyPlace {
        size_t Source;
        int32_t Row, Col;
    };
    // CopyOnto of each place in turn, whose copies tile one rectangle that
    // meets none of the sources: each layer is walked once for all the
    // copies, not once for each.
    void CopyOntoEach(const std::vector<TCellRect>& sources, const std::vector<TCopyPlace>& places,
                      TRangeCopyMode mode);
    // The source's content moves there, overwriting; references follow.
    void MoveOnto(const TCellRect& source, int32_t destRow, int32_t destCol);
    // The area's content goes; nothing moves.
    void Clear(const TCellRect& area);
    // The comments follow every step, last: a drawing edit makes them be
    // read again from their NOTE records. Their boxes are placed beside
    // their cells as they were.
    void Finish();

    // What inserting into the band would push furthest: the last stored row
    // at or below its top (the cell list moves whole rows), or the last
    // column holding a cell at or right of its left within its rows; merged
    // cells inside the band too; hyperlinks and notes as cells. -1 for none.
    int32_t LastUsedLine(const TCellRect& band, bool down) const;
    // Every formula of the workbook that the edit would arrange can follow
    // it: one that cannot raises XlsErr 8 before anything changes.
    void CheckFormulasFollow(const TRangeEdit& edit) const;

private:
    // A change of the comment list, run when the edit finishes, with the
    // rows (0-based, first and last) of the comments it may look at, change
    // or make there: a comment of no other row stays as it is, where it is.
    struct TCommentStep {
        std::function<void(std::vector<TSheetComment>&)> Run;
        std::vector<std::pair<int64_t, int64_t>> Rows;
    };

    // What refers to cells by rectangles, names and the other sheets.
    void Follow(const TRangeEdit& edit);
    void FollowRects(const TRangeEdit& edit);
    void FollowPageBreaks(const TRangeEdit& edit);
    // The sheet's tables move, grow and shrink with their cells; columns
    // inserted or deleted inside one add or take its columns; a table whose
    // cells all go goes too.
    void FollowTables(const TRangeEdit& edit);
    // What validations' reaches are read against for an edit of the sheet,
    // on the sheet itself or on another.
    TDataValidationList::TFormulaReachContext ValidationReachContext(bool ownSheet) const;
    void CopyCells(const TCellRect& source, int32_t destRow, int32_t destCol, TRangeCopyMode mode);
    void CopyRects(const TCellRect& source, int32_t destRow, int32_t destCol);
    // CopyRects onto each place; the copies tile `span`.
    void CopyRectsOntoEach(const std::vector<TCellRect>& sources, const std::vector<TCopyPlace>& places,
                           const TCellRect& span);
    void CopyObjectsOnto(const TCellRect& source, int32_t destRow, int32_t destCol);
    // The objects of the sources copied by each place's offsets, as one copy
    // after another makes them; the copies must meet none of the sources.
    void CopyObjectsByEach(const std::vector<TCellRect>& sources, const std::vector<TRangeCopyPlace>& offsets);
    // The comments of the sources copied onto each place, as one step.
    void CopyCommentsOntoEach(const std::vector<TCellRect>& sources, const std::vector<TCopyPlace>& places);
    void FollowNames(const TRangeEdit& edit);
    // What the names naming the sheet reach on it, made when first needed
    // for the lists of holders as they stand.
    TSheetNameReach& NameReachOf(const TFormulaBook& book, const TArrangeScope& scope);
    // A comment copied with its cell by the offsets, its box the copy made
    // of the source's (by source box id), else a standard box.
    TSheetComment CopiedComment(const TSheetComment& source, int32_t rows, int32_t cols,
                                const std::map<int32_t, int32_t>& boxCopies);
    // The boxes of the comments back beside their cells, in the list and in
    // the drawing: those a step measured, and those whose anchors a placing
    // would change though nothing moved them. False when the drawing does
    // not read.
    // What the list then holds is noted in placed, and whether every box
    // stands where placing it again would leave it.
    bool PlaceBoxes(std::vector<TSheetComment>& all, TXlsDrawings::TPlacedComments& placed, bool& settled);
    // One comment's box; the drawing's tree is taken to change at the first
    // box that moves (readable: it reads).
    void PlaceBox(TSheetComment& c, bool& readable, bool& treeRead);
    // Measures, with the sizes as they stand, the boxes of the comments not
    // measured yet whose cells or boxes reach into the area (0-based): only
    // what a step reaches can move or change size, and what no earlier step
    // reached still lies where it lay before the edit. The rows of cells it
    // may have looked at join those PlaceBoxes visits.
    void MeasureBoxesMeeting(const TCellRect& area);
    // The comments of the list PlaceBoxes visits: those whose cells lie in
    // the rows the steps looked at, or all.
    bool VisitsAllComments() const;

    TXlsFile& xls_;
    // The drawings' summaries of object links last through the edit's own
    // changes of the drawings; released also when the constructor raises.
    struct TObjectLinksHold {
        explicit TObjectLinksHold(TXlsDrawings& drawings);
        ~TObjectLinksHold();
        TObjectLinksHold(const TObjectLinksHold&) = delete;
        TObjectLinksHold& operator=(const TObjectLinksHold&) = delete;
        TXlsDrawings& Drawings;
    };
    TObjectLinksHold linksHold_;
    TSheet& sheet_;
    int32_t sheetIndex_;
    bool hasObjects_ = false;
    // The sheet's charts before the first copy and the offsets of the copies
    // made since: the charts the copies made take their sources' trees once,
    // when the edit finishes, rather than every chart being listed again at
    // each copy.
    std::vector<TWorkbookChartPtr> chartsBefore_;
    std::vector<std::pair<int32_t, int32_t>> chartCopyOffsets_;
    bool chartsListed_ = false;
    // The charts the edit's checks and steps walk, listed once for them;
    // forgotten when objects are copied.
    mutable TChartTreeListing chartTrees_;
    std::function<bool(int32_t)> ownExternSheet_;
    // Some extern sheet names the edited sheet: the formulas of the other
    // sheets may reach it.
    bool namedElsewhere_ = true;
    // The holders of the book by the sheets they name, read before the
    // edit; kept good for the next edit when this one finishes.
    std::shared_ptr<TSheetReferenceHolders> holders_;
    // The other sheets whose cell formulas the edit may reach, ascending;
    // those of validations, objects and charts; the names (stored positions).
    std::vector<int32_t> cellSheets_, validationSheets_, objectSheets_, chartSheets_, reachingNames_;
    // The other sheets whose rule texts may spell the edited sheet's name.
    std::vector<int32_t> ruleSheets_;
    std::vector<TCommentStep> commentSteps_;
    // The comments as they were before the edit, by row, then column, taken
    // from the drawings until the edit hands them back: those entered in
    // memory have no NOTE record to be read again from.
    std::vector<TSheetComment> comments_;
    bool hasComments_ = false;
    // What the last range edit knew of the list when it left every box
    // placed (the boxes' reach in rows, cells off the sheet); the steps
    // then look only at the comments near the rows they reach. Unknown:
    // every comment is looked at.
    std::optional<TXlsDrawings::TPlacedComments> placed_;
    // The rows (0-based, of cells, boxes' reach included) whose comments the
    // steps looked at, in the list as the edit leaves it: a row after the
    // place of a shift stays after it, and the rest of the rows stay.
    std::vector<std::pair<int64_t, int64_t>> stepRows_;
    // Some comment's cell lies off the sheet (until a step arranges them).
    bool commentsOffSheet_ = false;
    // A step copies comments: their boxes may fail to be made.
    bool commentsCopied_ = false;
    // Where each comment's box lay beside its cell before the edit, by box
    // object id: the box keeps that place beside the cell wherever the
    // cell goes. Measured step by step, for what the steps reach; which
    // comments of the list before are measured.
    std::map<int32_t, TAbsoluteAnchorRect> boxPlaces_;
    std::vector<bool> measured_;
    // The boxes of the comments the copies made: the held list has none;
    // by object id too.
    std::set<const TCommentProperties*> copiedBoxes_;
    std::set<int32_t> madeBoxes_;
    // The boxes of the comments the steps took away.
    std::vector<int32_t> goneBoxes_;
    TFormulaBook* names_ = nullptr;
};

} // namespace zv
