#pragma once
// The sheets of a workbook in tab order, and the sheet context of an
// operation that reads, copies or moves formulas, names, formats and drawing
// objects between sheets and workbooks.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Guid.h"

namespace zv {

class TSheet;
class TWorkbookGlobals;
class TMiscRecordList;

// The source of identifiers for drawing objects and notes (16 bytes).
struct TObjectId {
    uint64_t Counter = 0;
    uint32_t Generation = 0;
    uint32_t Spare = 0;

    friend bool operator==(const TObjectId&, const TObjectId&) = default;
};

// What format-neutral code asks of a sheet context.
class TCoreSheetInfo {
public:
    virtual ~TCoreSheetInfo() = default;
    virtual void GetSourceObjectId(TObjectId& id) const = 0;
    virtual int32_t GetInsSheet() const = 0;
    virtual int32_t GetSourceFormulaSheet() const = 0;
};

class TSheetList;

class TSheetInfo : public TCoreSheetInfo {
public:
    TSheetInfo(int32_t insSheet, int32_t sourceFormulaSheet, int32_t destFormulaSheet, TWorkbookGlobals* sourceGlobals,
               TWorkbookGlobals* destGlobals, TSheet* sourceSheet, TSheet* destSheet, bool copyOption);
    // Without sheets; then the sheets at the two formula-sheet indexes of the
    // lists, when a list is given and its index is not negative.
    static TSheetInfo CreateFromLists(int32_t insSheet, int32_t sourceFormulaSheet, int32_t destFormulaSheet,
                                      TWorkbookGlobals* sourceGlobals, TWorkbookGlobals* destGlobals,
                                      const TSheetList* sourceList, const TSheetList* destList, bool copyOption);

    bool IsOtherWorkbook() const { return SourceGlobals != DestGlobals; }

    void GetSourceObjectId(TObjectId& id) const override;
    int32_t GetInsSheet() const override { return InsSheet; }
    int32_t GetSourceFormulaSheet() const override { return SourceFormulaSheet; }

    // One more on the 64-bit counter of the source globals' identifier;
    // answers the identifier.
    TObjectId IncSourceObjectCounter();
    // Next generation, counter back to 0.
    void NextSourceGeneration();
    void SetSourceObjectId(const TObjectId& id);

    // Defined names of the source; of the destination, or else the source's.
    TMiscRecordList* SourceNames() const;
    TMiscRecordList* DestNames() const;
    TMiscRecordList* SourceReferences() const;
    TMiscRecordList* DestReferences() const;
    // A differential format index of the source as the destination numbers
    // it: unchanged when negative or within one workbook, else the index of
    // an equal format in the destination, added there when missing. An index
    // the source has no format for gives -1.
    int32_t MapDxfIndex(int32_t index) const;

    int32_t InsSheet;
    int32_t SourceFormulaSheet;
    int32_t DestFormulaSheet;
    TSheet* SourceSheet;
    TSheet* DestSheet;
    TWorkbookGlobals* SourceGlobals;
    TWorkbookGlobals* DestGlobals;
    bool CopyOption;
    int32_t CopyMode = 0;

private:
    TObjectId* SourceId() const;
};

// Owns its sheets; the position of a sheet is its sheet index everywhere.
class TSheetList {
public:
    TSheetList();
    ~TSheetList();
    TSheetList(const TSheetList&) = delete;
    TSheetList& operator=(const TSheetList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(sheets_.size()); }
    // Outside 0..Count-1: "Index out of bounds".
    TSheet* GetSheet(int32_t index) const;
    TSheet* operator[](int32_t index) const { return GetSheet(index); }
    // Appends; answers the new index.
    int32_t Add(std::unique_ptr<TSheet> sheet);
    // At 0..Count.
    void Insert(int32_t index, std::unique_ptr<TSheet> sheet);
    // Replaces (and frees) the sheet at the index.
    void SetSheet(int32_t index, std::unique_ptr<TSheet> sheet);
    // Up to count sheets from the index on; the end of the list ends it.
    void DeleteSheets(int32_t index, int32_t count);
    // First sheet with the GUID, -1 when none.
    int32_t IndexOfGuid(const TGuid& guid) const;
    // The index of a sheet of the list, -1 for one it does not hold (the
    // sheet must be alive). The positions are written again from the first
    // one an edit moved, at the next call only, so that many edits each
    // followed by a look-up cost a walk of plain writes each at most.
    int32_t IndexOf(const TSheet* sheet) const;
    void Clear();
    // Deselects every sheet and selects the one at the index (none outside
    // the list). Costs the sheets selected since the last call, while no
    // other route selected a sheet (sheets deleted leave what is known);
    // else the whole list. A sheet
    // added or put in place joins what is known, so that sheets inserted
    // one by one, each made active, do not cost the whole list each time.
    void SelectOnly(int32_t index);
    // A sheet of the list was selected or deselected by itself, the
    // window selection stamp read just before given: what SelectOnly knows
    // of the selected sheets takes it in, so that selecting a sheet between
    // calls costs no walk of the whole list.
    void NoteSheetSelection(TSheet* sheet, bool selected, uint64_t stampBefore);
    // The indexes, in order, of the sheets holding conditional formats. Read
    // again only after any list of formats changed, so that a rename of each
    // of many sheets costs the sheets with formats; sheets added, put in
    // place or deleted while it stood shift it instead.
    const std::vector<int32_t>& SheetsWithConditionalFormats() const;
    // Moves at every change of the list (sheets added, put in place, deleted).
    uint64_t Changes() const { return changes_; }
    // How often SelectOnly and SheetsWithConditionalFormats read the whole list.
    struct TWholeListWalks {
        uint64_t Selection = 0, Formats = 0;
    };
    const TWholeListWalks& WholeListWalks() const { return walks_; }

private:
    void ForgetSelection() { selectionKnown_ = false; }
    void NoteSheetJoined(TSheet* sheet);
    void NoteSheetLeft(const TSheet* sheet);
    void PositionsMovedFrom(int32_t index) const { staleFrom_ = std::min(staleFrom_, index); }
    // The kept sheets with formats stand for the list and the formats as
    // they are; an edit of the list alone then makes them follow it.
    bool WithFormatsCurrent() const;
    void StampWithFormats() const;

    std::vector<std::unique_ptr<TSheet>> sheets_;
    // The sheets SelectOnly left selected, trusted while selectionKnown_
    // holds and no window was selected elsewhere since selectionStamp_.
    std::vector<TSheet*> selectedSheets_;
    uint64_t selectionStamp_ = 0;
    bool selectionKnown_ = false;
    // Moves at every change of the list.
    uint64_t changes_ = 0;
    struct TSheetsWithFormats {
        std::vector<int32_t> Sheets;
        uint64_t ListAt = 0, FormatsAt = 0;
        bool Read = false;
    };
    mutable TSheetsWithFormats withFormats_;
    mutable TWholeListWalks walks_;
    // The sheets from here on may hold stale ListPosition values.
    mutable int32_t staleFrom_ = 0;
};

} // namespace zv
