#pragma once
// A sheet's column settings: runs of columns with one width, XF, hidden flag
// and outline level (COLINFO, or the cols element), the per-column autofit
// and keep-together settings, and the sheet's default column width
// (DEFCOLWIDTH, STANDARDWIDTH, or the sheetFormatPr element).
//
// Columns are 0-based; widths are in 1/256 of the width of the digit "0" of
// the default font.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/ColumnBlock.h"
#include "core/ZuraVezObject.h"
#include "model/RleList.h"

namespace zv {

class TWorkbookGlobals;
class TSheetInfo;

// One run of columns.
struct TColInfo {
    enum : int32_t {
        OptHidden = 0x0001,
        OptCustomWidth = 0x0002,  // the width was set, not automatic
        OptOutlineMask = 0x0700,  // bits 8-10: outline level
        OptCollapsed = 0x1000,
    };

    int32_t First = 0;
    int32_t Last = 0;
    int32_t Width = 0;
    int32_t XF = 0;
    int32_t Options = 0;

    // A run with automatic width gets its options as given; otherwise the
    // custom-width bit is added.
    static TColInfo Create(int32_t first, int32_t last, int32_t width, int32_t xf, int32_t options,
                           bool autoWidth = true);
    bool SameValues(const TColInfo& o) const { return Width == o.Width && XF == o.XF && Options == o.Options; }
    bool IsHidden() const { return (Options & OptHidden) != 0; }
    int32_t OutlineLevel() const { return (Options & OptOutlineMask) >> 8; }
};

// Autofit settings of a run of columns, kept for the autofit operations.
struct TColAutofitInfo {
    int32_t First = 0;
    int32_t Last = 0;
    int32_t Level = 0;
    bool Replace = false;
    double Scale = 1;
    int32_t Offset = 0;
    int32_t MinWidth = -1;
    int32_t MaxWidth = -1;
    int32_t Mode = 1;  // how merged cells give their width: 1 the last column

    bool SameValues(const TColAutofitInfo& o) const
    {
        return Level == o.Level && Replace == o.Replace && Scale == o.Scale && Offset == o.Offset &&
               MinWidth == o.MinWidth && MaxWidth == o.MaxWidth && Mode == o.Mode;
    }
};

// Columns kept together when printing.
struct TKeepTogetherInfo {
    int32_t First = 0;
    int32_t Last = 0;
    int32_t Level = 0;

    bool SameValues(const TKeepTogetherInfo& o) const { return Level == o.Level; }
};

class TColInfoList : public TZuraVezObject {
public:
    // Room for the columns 0..MaxColumn + 1 (the index after the last
    // column stands for "to the end of the sheet").
    TColInfoList(const TWorkbookGlobals* globals, bool isWorksheet);
    TColInfoList(const TColInfoList&) = delete;
    TColInfoList& operator=(const TColInfoList&) = delete;

    // Empties the runs; both default widths become "not set" (-1).
    void Clear();
    // The widths and the runs of another list; the list itself: XlsErr 0.
    void CopyFrom(const TColInfoList& other, TSheetInfo* info);

    // A COLINFO record: a last column past 254 reaches to the end of the
    // sheet; a record with a negative first column, a last column past the
    // sheet or before the first is ignored.
    void AddColInfoRecord(int32_t firstCol, int32_t lastCol, int32_t width, int32_t xf, int32_t options);
    // Adds a run over whatever it covers, joining an equal neighbour.
    void AddRun(const TColInfo& run) { columns_.AddItem(run); }

    const TColInfo* FindColumn(int32_t col) const { return columns_.FindItem(col); }
    const TColInfo& GetItem(int32_t index) const { return columns_.GetItem(index); }
    int32_t Count() const { return columns_.Count(); }
    bool HasColInfo(int32_t col) const { return FindColumn(col) != nullptr; }
    // XF of the column's run; 0 (or xf left as it is) without one.
    int32_t GetColXF(int32_t col) const;
    bool GetColXF(int32_t col, int32_t& xf) const;
    int32_t GetColOptions(int32_t col) const;

    // The sheet's default column width in 1/256 character.
    int32_t GetDefColWidth() const;
    void SetDefColWidth(int32_t width);
    bool UsesStandardWidth() const;

    // Changes over first..last (see the table of changes in the .cpp).
    void SetColWidth(int32_t first, int32_t last, int32_t width);
    void SetColHidden(int32_t first, int32_t last, bool hidden);
    void SetColOutlineLevel(int32_t first, int32_t last, int32_t level);
    void SetColOptions(int32_t col, int32_t options);
    void SetColFormat(int32_t first, int32_t last, int32_t xf);

    // Keep-together levels for printing.
    void KeepColsTogether(int32_t first, int32_t last, int32_t level, bool replace);
    int32_t GetKeepTogetherLevel(int32_t col) const;
    bool HasKeepTogether() const;

    // Autofit settings: stored and read unchanged.
    void AddAutofitInfo(const TColAutofitInfo& info) { autofit_.AddItem(info); }
    const TColAutofitInfo* GetAutofitInfo(int32_t col) const { return autofit_.FindItem(col); }
    bool HasAutofitInfo(int32_t col) const { return GetAutofitInfo(col) != nullptr; }
    // 1 for a column without settings.
    int32_t GetAutofitMode(int32_t col) const;

    // The columns where the column formats begin and stop differing from the
    // format of the last run (0 and 0 without runs; first past the sheet when
    // none differs); used to size the sheet.
    int32_t FirstUsedColumn() const;
    int32_t LastUsedColumn() const;
    // Last column of the last run + 1, or of the run before it when the last
    // run reaches the sheet's last column; 0 when there is none.
    int32_t LastFormattedColumn() const;
    // Last column of the last run; -1 without runs.
    int32_t LastColumnWithInfo() const;

    // Editing of the three lists when columns of the sheet change. Inserting
    // beyond the last column: XlsErr 50 with the new column count.
    void InsertColumns(int32_t at, int32_t count);
    void DeleteColumns(int32_t at, int32_t count);
    // The settings of first..last copied `copies` times side by side from dest.
    void CopyColumns(int32_t first, int32_t last, int32_t dest, int32_t copies = 1);
    void MoveColumns(int32_t first, int32_t last, int32_t dest);
    // The runs of first..last of another sheet's list placed from dest, their
    // XFs converted for this workbook by mapXF.
    void CopyColumnsFrom(const TColInfoList& source, int32_t first, int32_t last, int32_t dest,
                         const std::function<int32_t(int32_t)>& mapXF);

    // The runs meeting first..last, clipped to it, 1-based.
    std::vector<TColumnBlock> GetColumnBlocks(int32_t firstCol, int32_t lastCol) const;

    auto begin() const { return columns_.begin(); }
    auto end() const { return columns_.end(); }

    const TWorkbookGlobals* Globals;
    // DEFCOLWIDTH in characters: 8 when created, -1 when cleared.
    int32_t DefColChars = 8;
    // STANDARDWIDTH in 1/256 of a character; -1 when absent.
    int32_t StandardWidth = -1;
    bool IsWorksheet;
    bool IsDialog = false;

private:
    template <class Change, class Factory>
    void ApplyToRange(int32_t first, int32_t last, Change change, Factory factory)
    {
        columns_.ApplyToRange(first, last, change, factory);
    }

    TRleList<TColInfo> columns_;
    TRleList<TColAutofitInfo> autofit_;
    TRleList<TKeepTogetherInfo> keepTogether_;
};

} // namespace zv
