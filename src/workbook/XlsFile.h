#pragma once
// The workbook object: owns the in-memory workbook, opens files into it with
// the loader their content calls for, and answers the queries of the
// workbook API by checks and a forward into the model.
//
// Every operation on a sheet reaches it through ActiveSheet() or
// SheetAt(), which run the open-file and sheet-index checks; no operation
// holds on to a sheet across a load, so none can reach a sheet that a failed
// or repeated open has freed.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DocumentProperties.h"
#include "core/HeaderFooterHtml.h"
#include "core/Guid.h"
#include "core/WorkbookColors.h"
#include "core/XlsCellRange.h"
#include "core/CellAddress.h"
#include "model/PageBreaks.h"
#include "model/PageSetup.h"
#include "model/SheetView.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/sheetdrawing/HeaderFooterPictures.h"
#include "drawingmodel/anchors/ImageProperties.h"
#include "drawingmodel/shapes/CommentProperties.h"
#include "drawingmodel/shapes/ShapeProperties.h"
#include "drawingmodel/text/DrawingRichText.h"
#include "core/ZvFont.h"
#include "drawingmodel/theme/Theme.h"
#include "workbook/CellEntryValue.h"
#include "workbook/FormulaSupport.h"
#include "workbook/RangeStatistics.h"
#include "core/FormulaValue.h"
#include "core/RowColSize.h"
#include "core/Protection.h"
#include "model/ConditionalFormat.h"
#include "model/DataValidation.h"
#include "model/DataConnections.h"
#include "model/HyperLinks.h"
#include "model/PackageParts.h"
#include "workbook/ExcelFile.h"
#include "workbook/LoaderRegistry.h"
#include "workbook/RangeEditModes.h"

namespace zv {

class TCellList;
class TCustomFormulaList;
class TCustomTableStyle;
class TDocumentPropertySets;
class TFormulaBook;
class TFormulaCarrier;
class TFunctionCache;
class TUserDefinedFunction;
class TUserDefinedFunctionContainer;
class TFileProps;
struct TCoreFileProps;
class TOle2File;
class TSheet;
class TStream;
struct TChartAccess;
class TTableDefinition;
class TWorkbook;
class TXlsRowColSize;
class TXlsDrawings;
class TXlsChartStore;
class IFormulaGlobals;
class TParsedTokenList;
class TXlsEmbeddedObjects;
class TVirtualReader;
struct TZvFormatChanges;
struct TBinLoadOptions;
struct TDrawingConditionalFormat;

class TXlsFile : public TExcelFile, public IWorkbookColors, public IStoredProtection {
public:
    TXlsFile();
    ~TXlsFile() override;

    // --- Theme and colours ------------------------------------------------

    // The file's theme, or the built-in one.
    ITheme GetTheme() const;
    // 1 the minor, 2 the major font of the theme (as a font's scheme kind);
    // nil for any other kind.
    const TThemeFont* GetThemeFont(int32_t scheme) const;
    // An index outside the theme's scheme: ZvErr 164 naming "Theme".
    TDrawingColor GetThemeColor(int32_t themeIndex) const;
    // As GetThemeColor, but an index outside the scheme gives the automatic
    // colour: colour resolution meets whatever index a file stores.
    TDrawingColor ResolveThemeColor(int32_t themeIndex) const override;
    int32_t FindNearestPaletteIndex(TUIColor color) const override;
    // (XlsFilePalette.cpp.) Palette indexes are 1..56 here; others: XlsErr 31.
    void SetPaletteColor(int32_t index, TUIColor color);
    // With a used-entries array (indexed by palette index, at least 3 long)
    // a colour not in the palette takes the nearest unused entry, so distinct
    // colours get distinct entries; entries 1 and 2 stay reserved.
    int32_t NearestColorIndex(TUIColor color, std::vector<bool>* used);
    bool IsColorInPalette(TUIColor color) const;
    int32_t GetPaletteRecordCount() const;
    // A theme colour may not itself be a theme colour (ZvErr 167).
    void SetThemeColor(int32_t themeIndex, const TDrawingColor& color);
    // The theme colour (1..12 of the scheme) whose tint comes nearest the
    // colour in hue and saturation; the tint that brings its luminance there.
    int32_t NearestThemeColor(TUIColor color, double& tint) const;
    // 1 the minor, 2 the major font, as GetThemeFont; other kinds do nothing.
    void SetThemeFont(int32_t scheme, const TThemeFont& font);
    // The theme's version, as a THEME record stores it (0 the built-in
    // theme); needs a loaded workbook.
    void SetThemeOption(int32_t version);
    // Replaces this workbook's theme (a nil theme: the built-in one).
    void SetTheme(const ITheme& theme);
    // (XlsFileStyles.cpp.) Named cell styles, 1-based in the style list;
    // a position outside it: ZvErr 156.
    int32_t GetStyleCount() const;
    std::u16string GetStyleName(int32_t index) const;
    TZvFormat GetStyleFormatByIndex(int32_t index) const;
    // The named style's format, else a built-in name's default format, else
    // the reset format; asCellFormat makes it a cell format of that style.
    TZvFormat GetStyleFormat(std::u16string_view name, bool asCellFormat) const;
    void RenameStyle(std::u16string_view oldName, std::u16string_view newName);
    void SetStyle(std::u16string_view name, const TZvFormat& format);
    void DeleteStyle(std::u16string_view name);
    // Levels are 1-based for the outline styles (numbers 1 and 2).
    static std::u16string GetBuiltInStyleName(int32_t number, int32_t level);
    static bool TryGetBuiltInStyle(std::u16string_view name, int32_t& number, int32_t& level);
    // (XlsFileFonts.cpp.) Font indexes skip 4: 0..3 are the first four fonts,
    // 5 and up position index - 1. Reading 4 or an unknown index gives font 0;
    // writing them does nothing.
    TZvFont GetFont(int32_t fontIndex) const;
    void SetFont(int32_t fontIndex, const TZvFont& font);
    // The index of an equal font, else of the font appended; never 4.
    int32_t AddFont(const TZvFont& font);
    int32_t GetPaletteVersion() const override;
    // Colours, default font and theme fonts for converting drawing text.
    TDrawingTextContext GetDrawingTextContext() const;

    // --- Workbook and sheet settings -------------------------------------

    int32_t GetActiveSheetIndex() const override { return activeSheetIndex_; }
    void SetActiveSheetIndex(int32_t index) override;
    void SetActiveSheetByName(std::u16string_view name) override;
    int32_t GetSheetCount() const override;

    // Defined names (XlsFileNames.cpp), 1-based. The name as the
    // application shows it (a built-in name without "_xlnm."), the 1-based
    // sheet of a local name or 0, the NAME option bits and the formula
    // text without "=".
    // RangeSheet and the rectangle: what the name stands for when it is one
    // reference (1-based; 0 when it is not, and RangeSheet 0 for a
    // reference without sheet or across sheets). AddNamedRange takes them
    // when Formula is empty and RangeSheet is a sheet.
    struct TNamedRangeText {
        std::u16string Name;
        int32_t SheetIndex = 0;
        uint32_t Options = 0;
        std::u16string Comment;
        std::u16string Formula;
        int32_t RangeSheet = 0;
        int32_t FirstRow = 0, FirstCol = 0, LastRow = 0, LastCol = 0;
    };
    int32_t GetNamedRangeCount() const;
    TNamedRangeText GetNamedRange(int32_t index) const;
    // The first name of that text (ignoring case) whose
    // scope is sheetScope (any scope when it is 0 or less); Name empty when
    // there is none.
    TNamedRangeText GetNamedRange(std::u16string_view name, int32_t sheetScope) const;
    // The 1-based index of the name with that text and scope (0: workbook),
    // -1 when absent.
    int32_t FindNamedRange(std::u16string_view name, int32_t sheetScope) const;
    // The name as a formula on localSheet sees it (its local name first, else
    // the workbook's); empty when that name's scope is not expectedScope
    // (when above 0).
    TNamedRangeText GetNamedRangeInScope(std::u16string_view name, int32_t expectedScope, int32_t localSheet) const;
    // (XlsFileNames.cpp.) Adds a name, or replaces the one of that text and
    // scope in its place; its 1-based index. The formula is parsed as written
    // on the name's sheet (the active sheet for a workbook name): a text that
    // does not parse raises its formula error. A text that is no name:
    // XlsErr 55 (unless the macro bit 0x0008 is set); the name of a table:
    // XlsErr 57; a scope outside the sheets: XlsErr 34.
    int32_t AddNamedRange(const TNamedRangeText& range);
    // Index in 1..count (XlsErr 31 naming "Index"); another name of that
    // text and scope: XlsErr 56.
    void ModifyNamedRange(int32_t index, const TNamedRangeText& range);
    // The name leaves the list (index as ModifyNamedRange); one that other
    // formulas still use stays with an empty formula, as every deletion of
    // a name does, so they keep naming it and reach its next definition.
    void DeleteNamedRange(int32_t index);
    // Every name whose formula reaches another book through a 3D reference
    // is deleted as DeleteNamedRange deletes (last to first); answers how
    // many lost their definition.
    int32_t RemoveNamesWithExternalRefs();
    // (XlsFileNameTokens.cpp.) The tokens of a name (1-based), owned by
    // it; nil with invalid outside 1..count, nil with isMacro and the text
    // for a macro or add-in function name.
    const TParsedTokenList* GetNameTokens(int32_t index, std::u16string& text, bool& isMacro, bool& invalid) const;
    // A name token's target: an extern-sheet entry of this workbook and a
    // stored name position (0-based) as GetNameTokens; of a linked book or
    // add-in nil, with the book, the name's text and 1-based sheet (0 the
    // book) and isMacro for an add-in; invalid when nothing is there.
    const TParsedTokenList* GetExternNameTokens(int32_t externSheet, int32_t nameIndex, std::u16string& book,
                                                std::u16string& text, int32_t& sheet, bool& isMacro,
                                                bool& invalid) const;
    // "Name formula" (a blank between; a local name's sheet 1-based, 0 the
    // workbook) added or replaced as AddNamedRange; its 0-based position.
    int32_t AddNamedRangeFromText(std::u16string_view text, int32_t localSheet, uint32_t options);
    // One flag per name (index - 1): a cell formula or another name's
    // formula uses it.
    std::vector<bool> GetUsedNamedRanges() const;
    const IWorkbookNames& GetNamesInterface() const;
    // #N/A for an index outside the names or a name without tokens; a
    // constant, or the value of the one cell the name stands for (its plain
    // references on sheet, 1-based); the others need calculation, which
    // this engine refuses as Recalc does.
    TCellValue EvaluateNamedRange(int32_t index, int32_t sheet) const;
    // Names no formula uses and whose formula is empty go; how many.
    int32_t DeleteUnusedNames();
    // DeleteNamesWithExternalReferences: RemoveNamesWithExternalRefs;
    // recalcFirst asks for what Recalc refuses, and raises as it does.
    void DeleteNamesWithExternalReferences(bool recalcFirst);
    // A DDE link (1-based as GetLink): application, character 3 and topic,
    // a topic that is a path as a "file:///" one; empty for other links.
    std::u16string GetDdeLinkText(int32_t index) const;
    // External links: linked books, DDE and OLE links, 1-based.
    int32_t GetLinkCount() const;
    TExternalLinkView GetExternalLink(int32_t index) const;
    // The value a linked book's cell had when the file was saved, as the
    // link part keeps it; all 1-based. Empty when none was kept; a link
    // outside 1..GetLinkCount(): XlsErr 31.
    TCellValue GetExternalCellValue(int32_t link, int32_t sheet, int32_t row, int32_t col) const;
    // The file name of a linked book; empty for DDE and OLE links.
    std::u16string GetLink(int32_t index) const;
    // (XlsFileReferences.cpp.) A linked book's new file name (index as
    // GetLink); formulas that refer to it show it. DDE and OLE links keep
    // theirs. An empty name: XlsErr 63; one longer than 255 characters
    // stored: XlsErr 62.
    void SetLink(int32_t index, std::u16string_view fileName);

    // --- What formulas refer to (XlsFileReferences.cpp) --------------------
    // The extern-sheet table: entries 0-based, as stored formulas name them.
    // Lookups that find or add change the table (a workbook read from
    // records is copied into an editable form first); each needs an open file.

    int32_t GetExternSheetCount() const;
    // Outside 0..count - 1: XlsErr 31 naming "Sheet Reference".
    TExternSheetView GetExternSheet(int32_t index) const;
    // The entry of those sheets (0-based; 0xFFFE the book itself) of the
    // linked book (empty: this workbook), or -1; book names ignore case.
    int32_t FindExternSheetIndex(std::u16string_view bookName, int32_t firstSheet, int32_t lastSheet) const;
    // The entry a sheet reference written as text names ("Sheet1",
    // "Sheet1:Sheet3", "[Book2.xlsx]Sheet1", "C:\dir\[Book2.xlsx]Sheet1"),
    // found or added. firstSheet: the 0-based first sheet in its book; local:
    // it is this workbook. A sheet of this workbook that does not exist gives
    // 0xFFFF; a range where allowRanges is false: ZvErr 26; a missing last
    // sheet: ZvErr 9.
    int32_t GetExternSheetIndex(std::u16string_view reference, bool allowRanges, int32_t& firstSheet, bool& local);
    // An empty file name: sheets of this workbook by name (ZvErr 9 when one is
    // missing; an empty last name means the first).
    int32_t GetExternSheetIndexForFile(std::u16string_view fileName, std::u16string_view firstSheetName,
                                       std::u16string_view lastSheetName);
    // The entry of one sheet (1-based) of this workbook, found or added.
    int32_t GetLocalExternSheetIndex(int32_t sheet);
    // The add-in entry and the index of the function's external name there.
    void GetAddInFunctionRef(std::u16string_view functionName, int32_t& externSheet, int32_t& nameIndex);
    // The external name of a linked book's entry, added when missing; for an
    // entry of this workbook the defined name (-1 when there is none).
    int32_t GetExternNameIndex(int32_t externSheet, std::u16string_view name);
    // The 0-based index among the defined names (as GetNamedRange counts,
    // less one) of the workbook-level name that stands for a macro
    // function, found or added.
    int32_t FindOrAddAddInFunctionName(std::u16string_view name);

    // User-defined functions. Scope 0 the process, 1 this workbook object;
    // other scopes do nothing (and Remove answers false). A function already
    // registered under a name: "Duplicated key in uDictionary".
    void AddUserDefinedFunction(int32_t scope, int32_t location, std::unique_ptr<TUserDefinedFunction> function);
    void ClearUserDefinedFunctions(int32_t scope);
    bool RemoveUserDefinedFunction(int32_t scope, std::u16string_view internalName);
    // #NAME? for a function that is not registered; else its Evaluate.
    TFormulaValue EvaluateUserDefinedFunction(std::u16string_view internalName,
                                              const std::vector<TFormulaValue>& arguments) const;
    // The engine's add-ins first, then this object's list, then the process's.
    const TUserDefinedFunctionContainer* FindUserDefinedFunction(std::u16string_view internalName) const;
    const TUserDefinedFunctionContainer* FindUserDefinedFunctionByDisplayName(std::u16string_view name) const;
    // 0 when there is no such function.
    bool GetUserDefinedFunctionLocation(std::u16string_view internalName, int32_t& location) const;

    std::u16string GetActiveSheetName() const override;
    void SetActiveSheetName(std::u16string_view name) override;
    int32_t GetActiveSheetVisibility() const override;
    void SetActiveSheetVisibility(int32_t visibility) override;
    int32_t GetVisibleSheetCount() const override;
    int32_t GetFirstSheetVisible() const override;
    void SetFirstSheetVisible(int32_t index) override;
    int32_t GetSheetZoom() const override;
    int32_t GetUsedRowCount() const override;
    int32_t GetUsedColCountOfCells() const override;
    int32_t GetDefaultRowHeight() const override;
    int32_t GetDefaultColWidth() const override;
    bool GetDates1904() const override;
    bool GetHideZeros() const override;
    TUIColor GetPaletteColor(int32_t index) const override;
    bool GetStoredRecalcFlag() const override;

    // --- Workbook options and calculation settings -----------------------
    // (XlsFileProtection.cpp; each needs an open file: ZvErr 2.)

    bool GetUseR1C1() const;
    void SetUseR1C1(bool value);
    bool GetSaveExternalLinkValues() const;
    void SetSaveExternalLinkValues(bool value);
    bool GetPrecisionAsDisplayed() const;
    void SetPrecisionAsDisplayed(bool value);
    // -1 automatic (also without the setting), 0 single-threaded, else the count.
    int32_t GetCalcThreadCount() const;
    void SetCalcThreadCount(int32_t count);
    bool GetForceFullCalculation() const;
    void SetForceFullCalculation(bool value);
    bool GetIterate() const;
    void SetIterate(bool value);
    int32_t GetIterationCount() const;
    void SetIterationCount(int32_t count);
    double GetIterationMaxChange() const;
    void SetIterationMaxChange(double value);
    bool GetCompressPictures() const;
    void SetCompressPictures(bool value);
    bool GetCheckCompatibility() const;
    void SetCheckCompatibility(bool value);
    bool GetBackup() const;
    void SetBackup(bool value);
    // 0 manual, 1 automatic, 2 automatic except tables.
    int32_t GetCalcMode() const;
    void SetCalcMode(int32_t mode);
    void SetDates1904(bool value);
    bool GetIsChartSheet() const;
    // What a writer would do with fullCalcOnLoad and calcId; kept as given.
    int32_t GetFullCalcOnLoadMode() const;
    void SetFullCalcOnLoadMode(int32_t mode);
    int32_t GetCalcIdMode() const { return calcIdMode_; }
    void SetCalcIdMode(int32_t mode) { calcIdMode_ = mode; }
    // The workbook's own table styles (XlsFileTables.cpp).
    int32_t GetTableStyleCount() const;
    // The tables of every sheet; 0 without a workbook.
    int32_t GetTableCount() const;
    // The cache of worksheet-function tokens that the workbook's formulas
    // (read or parsed) point into: the formula book's (XlsFileFormulaSupport.cpp).
    TFunctionCache& GetFunctionCache() const;
    int32_t GetCustomDataCount() const;
    // BOOKEXT options (false without the record but show ink annotation, true).
    TBookExtOptions GetBookExtOptions() const;
    void SetBookExtOptions(const TBookExtOptions& options);

    // --- Sheet options and content counts (XlsFileSheetOptions.cpp) ---------

    int32_t GetCellFormatCount() const;
    int32_t GetFontCount() const;
    // The "Normal" style's font (style XF 0 without it).
    TZvFont GetDefaultFont() const;
    TZvFont GetStyleXF0Font() const;
    int32_t GetConditionalFormatCount() const;
    // 1-based; ZvErr 5 outside the active sheet's list.
    TConditionalFormat GetConditionalFormat(int32_t index) const;
    // Ranges 1-based, each set (ZvErr 28 naming "nil") and inside the sheet
    // (ZvErr 3, 4), checked before anything changes; each standard rule's
    // format joins the workbook's differential formats. Add returns the
    // 0-based position; Set takes the 1-based index.
    int32_t AddConditionalFormat(const TConditionalFormat& format);
    void SetConditionalFormat(int32_t index, const TConditionalFormat& format);
    void DeleteConditionalFormat(int32_t index);
    void ClearConditionalFormats();
    // Of the active sheet; twips.
    void SetDefaultRowHeight(int32_t height);
    bool GetDefaultRowHeightAutomatic() const;
    void SetDefaultRowHeightAutomatic(bool automatic);
    bool GetDefaultRowsHidden() const;
    void SetDefaultRowsHidden(bool hidden);
    // 1/256 of a character. Automatic columns follow the new default while
    // the sheet uses a standard width, else they keep theirs as set widths.
    void SetDefaultColWidth(int32_t width);
    // 57 entries, by palette index (0 unused): whether some cell format
    // uses that palette colour in its font, borders or fill.
    std::vector<bool> GetUsedPaletteColors() const;
    // Palette entries no cell format uses take the RGB colours of the
    // formats that the palette lacks, so they can be shown by index.
    void OptimizeColorPalette();
    bool GetOutlineSummaryRowsBelow() const;
    void SetOutlineSummaryRowsBelow(bool value);
    bool GetOutlineSummaryColsRight() const;
    void SetOutlineSummaryColsRight(bool value);
    bool GetOutlineAutomaticStyles() const;
    void SetOutlineAutomaticStyles(bool value);

    // --- Protection (the stored flags; no password is checked here) -------

    // Both a write-reservation record and a write protection.
    bool IsWriteReserved() const;
    bool GetReadOnlyRecommended() const override;
    void SetReadOnlyRecommended(bool value);
    // A password reserves the file for writing (more than 15 characters:
    // XlsErr 53, nothing changed); an empty one removes the reservation.
    void SetWriteReservation(const std::u16string& password, bool readOnlyRecommended, std::u16string_view userName);
    // The user name of the last save; empty without one.
    std::u16string GetWriteAccessUser() const;
    std::u16string GetWriteReservationUser() const;
    // Without a WRITEACCESS record nothing is stored; the name is cut to 31
    // characters and the record keeps its size, filled with blanks.
    void SetWriteAccessUser(std::u16string_view name);
    bool IsWorkbookPasswordProtected() const override;
    TWorkbookProtectionOptions GetWorkbookProtection() const;
    void SetWorkbookProtection(const TWorkbookProtectionOptions& options);
    // Passwords: an empty one stores verifier 0; more than 15 characters:
    // XlsErr 53 before anything changes.
    void SetWorkbookPassword(const std::u16string& password, const TWorkbookProtectionOptions& options);
    bool IsSharedWorkbookPasswordProtected() const override;
    bool GetSharedWorkbookProtection() const;
    void SetSharedWorkbookProtection(bool value);
    void SetSharedWorkbookPassword(const std::u16string& password, bool value);
    // Of the active sheet.
    bool IsSheetPasswordProtected() const;
    // The password an Open XML file stores as a salted hash (of the active
    // sheet, of the workbook); empty when it stores none.
    TPasswordHash GetSheetPasswordHash() const;
    TPasswordHash GetWorkbookPasswordHash() const;
    TSheetProtectionOptions GetSheetProtection() const;
    void SetSheetProtection(const TSheetProtectionOptions& options);
    void SetSheetPassword(const std::u16string& password, const TSheetProtectionOptions& options);
    int32_t GetProtectedRangeCount() const;
    // 1-based index (ZvErr 5 outside); ranges 1-based.
    TProtectedRange GetProtectedRange(int32_t index) const;
    // Ranges 1-based; the name is checked first (ZvErr 168, 170, 171).
    void AddProtectedRange(const TProtectedRange& range);
    void DeleteProtectedRange(int32_t index);
    void ClearProtectedRanges();

    // --- Comments of the active sheet (1-based rows, columns, indexes) -----

    // The last row that holds a comment; 0 without comments.
    int32_t GetCommentRowCount() const;
    int32_t GetRowCommentCount(int32_t row) const;
    // Index outside 1..the row's count: ZvErr 5 (ZvErr 6 for a row without
    // comments). A damaged sheet drawing: its XlsErr.
    TRichString GetRowCommentText(int32_t row, int32_t index) const;
    int32_t GetRowCommentCol(int32_t row, int32_t index) const;
    std::u16string GetRowCommentAuthor(int32_t row, int32_t index) const;
    // Empty when the cell has no comment.
    TRichString GetCommentText(int32_t row, int32_t col) const;
    // The comment's box; a note stored without one answers the standard box.
    ICommentProperties GetCommentPropertiesAt(int32_t row, int32_t index);
    // Nothing when the cell has no comment.
    ICommentProperties GetCommentProperties(int32_t row, int32_t col);
    // The box a new comment of the cell gets: beside the cell's merged range.
    ICommentProperties GetStandardCommentProperties(int32_t row, int32_t col);
    // A box that holds the text, from the top-left corner of `start` (a
    // 1-based anchor) on the active sheet. keepWidth keeps the start's width
    // and fits the height; otherwise a ratio other than 0 reshapes the box
    // towards that width-to-height ratio. lineSpacing and extraPerLine go to
    // the measuring of the text. No workbook loaded: ZvErr 2.
    void AutofitComment(const TRichString& text, bool keepWidth, double ratio, double lineSpacing,
                        double extraPerLine, const TClientAnchor& start, TClientAnchor& fitted);

    // Changes in memory, answered by the queries above. An empty text with
    // removeWhenEmpty removes the comment; a box given replaces the old one
    // (SetComment also replaces the author, SetCommentAt keeps it); else
    // only the text changes. A cell without comment gets the standard box.
    void SetCommentAt(int32_t row, int32_t index, const TRichString& text, const ICommentProperties& properties,
                      bool removeWhenEmpty);
    void SetComment(int32_t row, int32_t col, const TRichString& text, const std::u16string& author,
                    const ICommentProperties& properties, bool removeWhenEmpty);
    // Keeps the text (a cell without comment gets one with an empty text).
    void SetCommentProperties(int32_t row, int32_t col, const ICommentProperties& properties);
    // A comment without text is removed.
    void SetCommentPropertiesAt(int32_t row, int32_t index, const ICommentProperties& properties);
    // Nothing happens for a cell without comment.
    void DeleteComment(int32_t row, int32_t col);

    // --- Pictures of the active sheet (1-based index, drawing order) --------

    int32_t GetImageCount() const;
    // Index outside 1..count: ZvErr 5 (ZvErr 6 without pictures). The bytes
    // as a file of the returned kind (a DIB as a BMP file); nothing for a
    // blip the store does not hold.
    TXlsImgType GetImage(int32_t index, std::vector<uint8_t>& bytes) const;
    TImageProperties GetImageProperties(int32_t index) const;
    // The picture's shape name.
    std::u16string GetImageName(int32_t index) const;

    // --- Drawing objects of the active sheet (1-based index, drawing order:
    // every shape with an anchor of its own; see TSheetObjects for paths) --

    int32_t GetObjectCount() const;
    // Index outside 1..count: ZvErr 5 (ZvErr 6 without objects).
    std::u16string GetObjectName(int32_t index) const;
    // -1 for a shape without property table.
    int64_t GetObjectShapeId(int32_t index) const;
    // 0 when no object has the id.
    int32_t FindObjectByShapeId(int64_t id) const;
    // "@NAME" for the one shape of that name, else empty.
    std::u16string GetObjectPathByName(std::u16string_view name) const;
    // 1-based rows and columns; a path that addresses nothing: XlsErr 58.
    TClientAnchor GetObjectAnchor(int32_t index, std::u16string_view path = {}) const;
    // The other index of the same top-level shape; 0 when it is none.
    int32_t ObjectIndexOfImage(int32_t imageIndex) const;
    int32_t ImageIndexOfObject(int32_t objectIndex) const;

    // --- Shape-properties trees of the active sheet's objects (1-based
    // index as above; every anchor of the tree 1-based) ----------------------

    // Index outside 1..count: ZvErr 5 (ZvErr 6 without objects). With
    // withGeometry each shape holds its geometry (ShapeGeom: a preset's name
    // with its adjust values, or a custom geometry) and, for the shapes of an
    // Open XML drawing, its a:shapeGeom text (GeometryXml).
    IShapeProperties GetObjectShapeProperties(int32_t index, bool withGeometry = false) const;
    // Nil when no object has the id.
    IShapeProperties GetObjectShapePropertiesByShapeId(int64_t id, bool withGeometry = false) const;
    // The shape tree of a picture of the sheet drawing (1-based); nil for
    // the pictures of BIFF5 objects.
    IShapeProperties GetImageShapeProperties(int32_t imageIndex) const;
    // The picture of a shape's picture fill; nothing without one.
    std::optional<TShapeFillImage> GetShapeFillImage(const TShapeProperties& shape) const;
    // The sheet's background picture (BITMAP record) as a PNG file with its
    // size in pixels; Unknown, and no bytes, without one or when it is no
    // bitmap that converts.
    TXlsImgType GetSheetBackground(std::vector<uint8_t>& png, int32_t& width, int32_t& height) const;
    // --- Drawing objects drawn and formulas of objects (XlsFileObjects.cpp);
    // the other object and control operations are XlsDrawingEditing.h and
    // XlsFormControls.h ---------------------------------------------------

    // Drawing an object or a cell range needs a render engine, which this
    // engine has not: after their checks (open file, object index, rows and
    // columns) these raise "ZuraVez render engine has not been initialized
    // ..." as a plain exception.
    std::vector<uint8_t> RenderObject(int32_t index, std::u16string_view path, double scale) const;
    void RenderObjectToCanvas(int32_t index, std::u16string_view path, double scale, TStream& canvas) const;
    std::vector<uint8_t> RenderObjects(const std::vector<int32_t>& indexes, double scale) const;
    std::vector<uint8_t> RenderCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2, bool drawBackground,
                                     double scale) const;
    void RenderCellsToCanvas(int32_t row1, int32_t col1, int32_t row2, int32_t col2, bool drawBackground,
                             double scale, TStream& canvas) const;
    // A formula text ("=" put in front) read for the active sheet, a word
    // that names nothing taken as the name of a macro; its errors pass
    // through. The workbook's formulas become editable.
    void ParseObjectFormula(std::u16string_view text);

    // The read drawings of the workbook.
    TXlsDrawings& Drawings() const { return *drawings_; }

    // --- Pictures of the active sheet: by object path, and changed in
    // memory (every query answers the new state) ---------------------------
    // The picture's bytes and kind. With usePath the picture is the object
    // the path addresses (its index tested against the object count unless
    // the path starts with "\", "@" or "|"), and an object without picture
    // writes nothing and leaves the kind as it was. A picture linked to
    // cells it does not overlap would be drawn from them: without a render
    // engine, a plain exception.
    void GetImageData(int32_t index, std::u16string_view path, TXlsImgType& type, std::vector<uint8_t>& bytes,
                      bool usePath = false) const;
    // The picture's properties with a 1-based anchor.
    TImageProperties GetImageAnchor(int32_t index) const;
    // A new picture, last in the drawing order, at the properties' anchor
    // (1-based; unset: ZvErr 168 naming "anchor") with their names, crop and
    // colour settings; a sheet without drawing gets one. A JPEG turns as its
    // EXIF orientation says; GIF and TIFF are kept as PNG; bytes that are no
    // picture: ZvErr 47.
    void AddImage(TByteSpan bytes, TXlsImgType type, const TImageProperties& properties);
    void DeleteImage(int32_t index);
    // The picture's shape stays, without picture.
    void ClearImageData(int32_t index);
    // Empty bytes: a 1 x 1 white bitmap. With usePath as GetImageData.
    void SetImageData(int32_t index, TByteSpan bytes, TXlsImgType type, bool usePath = false,
                      std::u16string_view path = {});
    // Nothing for nil properties; a 1-based anchor.
    void SetImageProperties(int32_t index, const TImageProperties* properties);
    // Empty bytes remove the background; others replace it, their kind told
    // from the bytes.
    void SetBackgroundImage(TByteSpan bytes);
    // A bitmap as a PNG file; without background Unknown and no bytes.
    void GetBackgroundImage(TXlsImgType& type, std::vector<uint8_t>& bytes) const;
    // 1-based corners; the index tested as GetImageData's with a path.
    void SetObjectAnchor(int32_t index, std::u16string_view path, const TClientAnchor& anchor);
    // The cell's comment as plain text in the comment font (Tahoma, 9
    // points), without author; an empty text removes the comment.
    void SetCommentText(int32_t row, int32_t col, std::u16string_view text);
    int32_t GetRecalcMode() const override { return recalcMode_; }
    void SetRecalcMode(int32_t mode) override;
    bool GetRecalcPending() const override { return recalcPending_; }
    bool IsRecalculating() const override { return recalculating_; }
    void FinishLoading(bool pending) override;
    std::u16string GetFileName() const override { return fileName_; }
    void SetFileName(std::u16string_view name) override { fileName_ = name; }
    int32_t GetKeptFileFormat() const override { return keptFileFormat_; }
    // After a load from a compound file: the compound file with its workbook
    // stream emptied (zero-filled); empty otherwise or when the copy failed.
    const std::vector<uint8_t>& KeptContainer() const { return keptContainer_; }
    bool GetStrictOpenXml() const override { return strictOpenXml_; }
    void SetStrictOpenXml(bool value) override { strictOpenXml_ = value; }
    int32_t GetScreenScaling() const override { return screenScaling_; }
    void SetScreenScaling(int32_t percent) override;
    TExcelFileFormat GetLastSavedVersion() const override;

    // --- Document properties (XlsFileProperties.cpp) -------------------------
    // Ids: a SummaryInformation property keeps its id, a
    // DocumentSummaryInformation property gets its id plus 65535.

    // The values of a property of the binary file's property sets joined with
    // ";"; empty when the file keeps none. A damaged set: XlsErr 67.
    std::u16string GetOlePropertyText(int32_t id) const;
    // A standard property from the property holders when they exist, else
    // from the property sets.
    std::u16string GetDocumentProperty(int32_t id) const;
    std::vector<int32_t> GetDocumentPropertyIds(bool settableOnly) const;
    void SetDocumentProperty(int32_t id, const std::u16string& value);
    // Whether a writer keeps the stored creation (last save) time instead of
    // the time of saving; false while there are no property holders, which
    // setting makes from the file's properties.
    bool GetUseStoredCreationDate() const;
    void SetUseStoredCreationDate(bool value);
    bool GetUseStoredModifiedDate() const;
    void SetUseStoredModifiedDate(bool value);
    // Kind Other when there is no such property.
    TDocumentCustomProperty GetCustomProperty(const std::u16string& name);
    // An empty value removes every property of that name.
    void SetCustomProperty(const std::u16string& name, TCustomPropertyKind kind, int32_t id,
                           const std::u16string& value);
    // By id, then by format id.
    std::vector<TDocumentCustomProperty> GetCustomProperties();
    std::vector<std::u16string> GetCustomPropertyNames();
    void ClearDocumentProperties();
    TFileProps& FileProps() const { return *fileProps_; }

    // --- Sheets ------------------------------------------------------------

    int32_t FindSheetIndex(std::u16string_view name, bool raiseWhenMissing) const override;
    std::u16string GetSheetName(int32_t sheet) const override;
    int32_t GetSheetVisibility(int32_t sheet) const override;
    int32_t GetSheetKind(int32_t sheet) const override;
    bool GetSheetSelected(int32_t sheet) const override;
    void SetSheetSelected(int32_t sheet, bool selected) override;
    // Sheets a workbook can hold.
    static constexpr int32_t MaxSheetCount = 65531;
    void InsertAndCopySheets(int32_t copyFrom, int32_t insertBefore, int32_t count) override;
    // With another workbook object as source: count copies of its sheet
    // copyFrom (0: empty sheets) with their names, objects and links, one by
    // one; nil or this object: as above. A source that is no TXlsFile: ZvErr 60.
    void InsertAndCopySheets(int32_t copyFrom, int32_t insertBefore, int32_t count, const TExcelFile* source);
    using TExcelFile::InsertAndCopySheets;
    void ClearSheet() override;
    void DeleteSheets(int32_t count) override;

    // --- Opening -------------------------------------------------------------

    void NewFile(int32_t sheetCount, int32_t templateVersion) override;
    using TExcelFile::NewFile;
    void OpenFile(std::u16string_view fileName, int32_t format) override;
    void OpenStream(TStream& stream, int32_t format) override;

    // --- Cells -----------------------------------------------------------------

    TCellValue GetCellValueWithXF(int32_t row, int32_t col, int32_t& xf) const override;
    TCellValue GetSheetCellValueWithXF(int32_t sheet, int32_t row, int32_t col, int32_t& xf) const override;
    TCellValue GetCellValueIndexed(int32_t sheet, int32_t row, int32_t position, int32_t& xf) const override;
    using TExcelFile::GetCellValueIndexed;
    void SetCellValue(int32_t row, int32_t col, const TCellValue& value, int32_t xf) override;
    void SetSheetCellValue(int32_t sheet, int32_t row, int32_t col, const TCellValue& value, int32_t xf) override;
    void SetCellValueNumber(int32_t row, int32_t col, double value, int32_t xf) override;
    void SetCellValueInteger(int32_t row, int32_t col, int64_t value, int32_t xf) override;
    void SetCellValueText(int32_t row, int32_t col, std::u16string_view text, int32_t xf) override;
    void SetCellValueDateTime(int32_t row, int32_t col, double dateTime, int32_t xf) override;

    TRichString GetCellTextAndColor(int32_t sheet, int32_t row, int32_t col, int32_t& xf,
                                    TUIColor& color) const override;
    void GetFormatRecord(int32_t xf, TZvFormat& format) const override;
    // The active sheet's cell as HTML: a rich string with its runs as font
    // tags (CSS spans with useSpan), any other value rendered through its
    // number format and encoded, inside a colour tag when the format sets a
    // colour. htmlVersion 1 closes empty tags with " />". A formula shows its
    // text when the sheet shows formulas, else its stored result.
    std::u16string GetCellHtml(int32_t row, int32_t col, int32_t htmlVersion, bool useSpan) const;
    std::u16string GetXFFormatString(int32_t xf) const override;
    std::u16string GetCellXFFormatString(int32_t xf) const override;

    int32_t GetCellXF(int32_t sheet, int32_t row, int32_t col) const override;
    int32_t GetRowXF(int32_t sheet, int32_t row) const override;
    int32_t GetColXF(int32_t sheet, int32_t col) const override;
    using TExcelFile::GetRowXF;
    using TExcelFile::GetColXF;

    // --- Merged cells, rows and columns (XlsFileRowsCols.cpp) ---------------------

    TXlsCellRange GetMergedRange(int32_t row, int32_t col) const override;
    void MergeCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2) override;
    void UnmergeCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2) override;
    void UnmergeAllInRange(int32_t row1, int32_t col1, int32_t row2, int32_t col2, bool insideOnly) override;
    int32_t GetMergedRangeCount() const override;
    TXlsCellRange GetMergedRangeByIndex(int32_t index) const override;
    TXlsCellRange NextMergedRange(int32_t& position) const override;

    // --- Autofilter of the active sheet (XlsFileAutoFilter.cpp; ZvErr 2
    // without an open file). Rows and columns 1-based. -------------------

    // The header row's cells from firstCol to lastCol get drop-down arrows
    // (one per merged range starting there) and the sheet's hidden
    // "_FilterDatabase" name covers them; what was set before goes. Row and
    // columns outside the sheet: ZvErr 3 / 4. No column in the range (first
    // after last) removes the autofilter.
    void SetAutoFilter(int32_t row, int32_t firstCol, int32_t lastCol);
    // The autofilter's records, kept XML, filter state and drop-down arrows
    // go; the "_FilterDatabase" name stays, as the spreadsheet leaves it.
    void RemoveAutoFilter();
    bool HasAutoFilter() const;
    // The range of the sheet's "_FilterDatabase" name (the header row when
    // set here, the whole filtered range as files store it); null without an
    // autofilter or when the name is no range of the sheet.
    TXlsCellRange GetAutoFilterRange() const;
    // Whether the cell lies in that range (ZvErr 3 / 4 outside the sheet).
    bool HasAutoFilterAt(int32_t row, int32_t col) const;
    // The same for a sheet by index (XlsErr 34 outside the sheets).
    bool IsInAutoFilterHeader(int32_t sheet, int32_t row, int32_t col) const;
    TXlsCellRange GetAutoFilterRange(int32_t sheet) const;

    // --- Sheet view (XlsFileView.cpp; of the active sheet: ZvErr 2) -------

    TSheetView GetSheetView() const;
    void SetSheetView(const TSheetView& view);
    // SCL takes 10..400; the current view's own zoom keeps 0 as 0.
    void SetSheetZoom(int32_t zoom);
    // The WINDOW2 option word masked with 0x8F7; setting keeps the others.
    int32_t GetSheetOptions() const;
    void SetSheetOptions(int32_t options);
    // WINDOW1 options masked with 0x3B; needs a loaded workbook.
    int32_t GetWorkbookWindowOptions() const;
    void SetWorkbookWindowOptions(int32_t options);
    bool GetShowGridLines() const;
    void SetShowGridLines(bool value);
    bool GetShowRowColHeaders() const;
    void SetShowRowColHeaders(bool value);
    bool GetShowFormulaText() const;
    void SetShowFormulaText(bool value);
    bool GetRightToLeft() const;
    void SetRightToLeft(bool value);
    // The automatic colour while WINDOW2 says gridlines take the default.
    TExcelColor GetGridLinesColor() const;
    void SetGridLinesColor(const TExcelColor& color);
    // The SHEETEXT record's colour; the empty colour without one. Setting
    // the empty colour removes the record.
    TExcelColor GetSheetTabColor() const;
    void SetSheetTabColor(const TExcelColor& color);
    // Needs a loaded workbook.
    bool GetIsTemplate() const;
    void SetIsTemplate(bool value);
    // False without an active sheet.
    bool GetHideZeroValues() const;
    void SetHideZeroValues(bool hide);
    // 0 worksheet, 1 chart, 2 dialog, 3 macro sheet, 4 unsupported.
    int32_t GetSheetType() const;
    // 1-based; a cell without a row and column unfreezes.
    void FreezePanes(const TCellAddress& cell);
    // The first cell below and right of the frozen panes; A1 when none are.
    TCellAddress GetFrozenCell() const;
    void SplitWindow(int32_t horizontal, int32_t vertical);
    // Horizontal then vertical split; 0, 0 without a split.
    std::pair<int32_t, int32_t> GetSplitWindow() const;
    // 1-based ranges of the current pane; A1:A1 without a selection.
    std::vector<TXlsCellRange> GetSelection() const;
    // Every range is checked before any is stored (ZvErr 28, 3, 4).
    void SetSelection(const std::vector<TXlsCellRange>& ranges);
    TCellAddress GetScrollPosition(int32_t pane) const;
    void SetScrollPosition(int32_t pane, int32_t row, int32_t col);

    // --- Print and page setup (XlsFilePageSetup.cpp; active sheet) --------

    int32_t GetHPageBreakCount() const;
    int32_t GetVPageBreakCount() const;
    // 1-based index of the break: its row or column (0-based) and span.
    TPageBreak GetHPageBreak(int32_t index) const;
    TPageBreak GetVPageBreak(int32_t index) const;
    std::u16string GetPageHeader() const;
    void SetPageHeader(const std::u16string& text);
    std::u16string GetPageFooter() const;
    void SetPageFooter(const std::u16string& text);
    THeaderAndFooter GetPageHeaderAndFooter() const;
    void SetPageHeaderAndFooter(const THeaderAndFooter& value);
    static THeaderFooterSections SplitHeaderFooter(std::u16string_view text);
    // One section's text (as SplitHeaderFooter gives it) as HTML in the
    // workbook's default font; &G becomes an img tag of options.ImageSource,
    // where the caller saved the section's picture (GetHeaderFooterImage).
    // Fields left empty take the file's and sheet's names and the clock's
    // date and time. Empty for an empty section.
    std::u16string GetHeaderFooterHtml(std::u16string_view section, const THeaderFooterHtmlOptions& options) const;

    // --- Header and footer pictures of the active sheet
    // (XlsFileHeaderFooterImages.cpp): one per section (ZvErr 5 outside the
    // six) and page kind (a kind outside the three is the default one).

    int32_t GetHeaderFooterImageCount() const;
    // The picture's bytes and kind; nothing written without one.
    void GetHeaderFooterImage(THeaderAndFooterPos section, THeaderAndFooterKind page, TXlsImgType& type,
                              std::vector<uint8_t>& bytes) const;
    // A copy of the picture's settings; nil without a picture.
    IHeaderOrFooterImageProperties GetHeaderFooterImageProperties(THeaderAndFooterPos section,
                                                                  THeaderAndFooterKind page) const;
    // Sets or replaces the picture of the place; empty bytes remove it. The
    // kind is told from bytes of kind Unknown; GIF and TIFF are kept as PNG;
    // bytes that are no picture: ZvErr 47. Without properties a replaced
    // picture keeps its settings and a new one takes the defaults.
    void SetHeaderFooterImage(THeaderAndFooterPos section, THeaderAndFooterKind page, TByteSpan bytes,
                              TXlsImgType type, const THeaderOrFooterImageProperties* properties);
    void DeleteHeaderFooterImage(THeaderAndFooterPos section, THeaderAndFooterKind page);
    bool GetPrintGridLines() const;
    void SetPrintGridLines(bool value);
    bool GetPrintHeadings() const;
    void SetPrintHeadings(bool value);
    bool GetPrintHCentered() const;
    void SetPrintHCentered(bool value);
    bool GetPrintVCentered() const;
    void SetPrintVCentered(bool value);
    bool GetPrintFitToPage() const;
    void SetPrintFitToPage(bool value);
    // Setters of these check 0..65535 (XlsErr 31) and fill the printer
    // defaults when the sheet has no printer data.
    int32_t GetPrintCopies() const;
    void SetPrintCopies(int64_t copies);
    int32_t GetPrintXResolution() const;
    void SetPrintXResolution(int64_t dpi);
    int32_t GetPrintYResolution() const;
    void SetPrintYResolution(int64_t dpi);
    int32_t GetPrintOptions() const;
    void SetPrintOptions(int64_t options);
    // Without printer data a chart sheet prints in landscape, others not.
    bool GetPrintLandscape() const;
    void SetPrintLandscape(bool landscape);
    // A stored scale below 1 reads as 100.
    int32_t GetPrintScale() const;
    void SetPrintScale(int64_t scale);
    std::optional<int32_t> GetPageStart() const;
    void SetPageStart(std::optional<int64_t> start);
    int32_t GetPrintPagesWide() const;
    void SetPrintPagesWide(int64_t pages);
    int32_t GetPrintPagesTall() const;
    void SetPrintPagesTall(int64_t pages);
    int32_t GetPaperSize() const;
    void SetPaperSize(int32_t size);
    TPaperDimensions GetPaperDimensions() const;
    TPrintMargins GetPrintMargins() const;
    void SetPrintMargins(const TPrintMargins& margins);
    TPrinterDriverSettings GetPrinterDriverSettings() const;
    void SetPrinterDriverSettings(const TPrinterDriverSettings& settings);

    int32_t GetSheetRowCount(int32_t sheet) const override;
    int32_t GetUsedColCount(int32_t sheet, bool includeColInfo) const override;
    bool IsEmptyRow(int32_t row) const override;
    bool IsEmptyColumn(int32_t col) const override;
    void SetRowXF(int32_t row, int32_t xf, bool resetCells) override;
    void SetColXF(int32_t col, int32_t xf, bool resetCells) override;
    void SetColRangeXF(int32_t firstCol, int32_t lastCol, int32_t xf, bool resetCells) override;
    int32_t GetRowOptions(int32_t row) const override;
    void SetRowOptions(int32_t row, int32_t options) override;
    int32_t GetColOptions(int32_t col) const override;
    void SetColOptions(int32_t col, int32_t options) override;

    int32_t GetRowHeightAt(int32_t row) const override;
    int32_t GetSheetRowHeight(int32_t sheet, int32_t row, bool hiddenAsZero) const override;
    void SetRowHeight(int32_t row, int32_t height) override;
    int32_t GetColWidthAt(int32_t col) const override;
    int32_t GetColWidthHiddenZero(int32_t col, bool hiddenAsZero) const override;
    int32_t GetSheetColWidth(int32_t sheet, int32_t col, bool hiddenAsZero) const override;
    void SetColWidth(int32_t col, int32_t width) override;
    void SetColRangeWidth(int32_t firstCol, int32_t lastCol, int32_t width) override;
    void SetColWidthUnchecked(int32_t col, int32_t width) override;
    int32_t GetDefaultRowHeightFor(bool useFont) const override;
    bool IsRowHidden(int32_t row) const override;
    bool IsRowHidden(int32_t sheet, int32_t row) const override;
    void SetRowHidden(int32_t row, bool hidden) override;
    bool IsColHidden(int32_t col) const override;
    void SetColHidden(int32_t col, bool hidden) override;
    void SetColRangeHidden(int32_t firstCol, int32_t lastCol, bool hidden) override;
    bool IsRowAutoHeight(int32_t row) const override;
    void SetRowAutoHeight(int32_t row, bool automatic) override;
    void SetColAutofitInfo(int32_t col, int32_t level, bool replace, double scale, int32_t offset, int32_t minWidth,
                           int32_t maxWidth) override;
    int32_t GetColAutofitLevel(int32_t col) const override;
    int32_t ColCountInRow(int32_t row) const override;
    int32_t ColCountInRow(int32_t sheet, int32_t row) const override;
    int32_t ColFromIndex(int32_t row, int32_t index) const override;
    int32_t ColFromIndex(int32_t sheet, int32_t row, int32_t index) const override;
    int32_t ColToIndex(int32_t row, int32_t col) const override;
    int32_t ColToIndex(int32_t sheet, int32_t row, int32_t col) const override;
    std::vector<TColumnBlock> GetColumnBlocks(int32_t sheet, int32_t firstCol, int32_t lastCol) const override;

    int32_t GetRowOutlineLevel(int32_t row) const override;
    void SetRowOutlineLevel(int32_t firstRow, int32_t lastRow, int32_t level) override;
    using TExcelFile::SetRowOutlineLevel;
    int32_t GetColOutlineLevel(int32_t col) const override;
    void SetColOutlineLevel(int32_t firstCol, int32_t lastCol, int32_t level) override;
    void CollapseRowOutline(int32_t level, int32_t collapseMode, int32_t firstRow, int32_t lastRow) override;
    void CollapseColOutline(int32_t level, int32_t collapseMode, int32_t firstCol, int32_t lastCol) override;
    bool IsSummaryRow(int32_t row) const override;
    bool IsSummaryCol(int32_t col) const override;
    bool IsRowGroupCollapsed(int32_t row) const override;
    bool IsColGroupCollapsed(int32_t col) const override;
    int32_t SetRowGroupCollapsed(int32_t row, bool collapsed) override;
    void SetColGroupCollapsed(int32_t col, bool collapsed) override;

    IRowColSize& RowColSize() override;

    // --- Hyperlinks and data validation of the active sheet (XlsFileLinks.cpp) -----------
    // Indexes are 1-based, ranges 1-based; the hyperlink list keeps them 0-based.
    // A range given to a link or a rule must lie in the sheet (ZvErr 3 / 4,
    // an unset one too); its corners may come in either order.

    int32_t GetHyperlinkCount() const;
    THyperLink GetHyperlinkAt(int32_t index) const;
    void SetHyperlinkAt(int32_t index, const THyperLink& link);
    TXlsCellRange GetHyperlinkRange(int32_t index) const;
    // The range is widened to whole merged blocks first.
    void SetHyperlinkRange(int32_t index, const TXlsCellRange& range);
    // The 0-based position of the new link.
    int32_t AddHyperlink(const TXlsCellRange& range, const THyperLink& link);
    void DeleteHyperlink(int32_t index);
    // Every link meeting the range (or with insideOnly lying inside it).
    void LoopHyperLinks(const TXlsCellRange& range, bool insideOnly,
                        const std::function<void(const THyperLink&, const TXlsCellRange&)>& visit) const;

    int32_t GetDataValidationCount() const;
    TDataValidationInfo GetDataValidationInfo(int32_t index) const;
    std::vector<TXlsCellRange> GetDataValidationRanges(int32_t index) const;
    // The first validation holding the cell: its info and range; an empty
    // info and the null range when none does.
    TDataValidationInfo GetDataValidation(int32_t row, int32_t col, TXlsCellRange& range) const;
    // Built and checked before the range leaves the other validations, so a
    // rule that fails leaves them as they were.
    void AddDataValidation(const TXlsCellRange& range, const TDataValidationInfo& info);
    void ClearDataValidationRange(const TXlsCellRange& range);
    void ClearDataValidations();

    // --- Values checked against validations (XlsFileValidationChecks.cpp) ------------------
    // Rules whose formulas are constants, cell or area references or names
    // of them are evaluated; a rule that needs the calculator passes.

    // The 1-based index of the validation of the active sheet's cell that
    // the value breaks, else -1; with keepIfValid a value that passes is
    // stored (XF kept), else the cell stays as it was.
    int32_t CheckDataValidation(int32_t row, int32_t col, const TCellValue& value, bool keepIfValid);
    // The cells that break validation index of the active sheet, the sheet's
    // validations in turn, or every sheet's; at most maximum when above 0.
    std::vector<TCellAddress> FindInvalidCells(int32_t index, int32_t maximum) const;
    std::vector<TCellAddress> FindInvalidCellsInSheet(int32_t sheet, int32_t maximum) const;
    std::vector<TCellAddress> FindInvalidCellsInWorkbook(int32_t maximum) const;

    // --- Tables, table styles and pivot tables (XlsFileTables.cpp) -------------------------
    // Names ignore case; rows and columns are 1-based.

    // Whether the workbook defines a table style of that name.
    bool HasTableStyle(std::u16string_view name) const;
    // The workbook's own style of that name with its formats; nil when missing.
    std::shared_ptr<TCustomTableStyle> GetTableStyle(std::u16string_view name) const;
    // 1-based; outside 1..GetTableStyleCount(): ZvErr 5.
    std::shared_ptr<TCustomTableStyle> GetTableStyleByIndex(int32_t index) const;
    // A style of the same name is replaced in place, else the style is
    // appended. An empty name: ZvErr 199; one past 255 characters: ZvErr 155.
    void SetTableStyle(const TCustomTableStyle& style);
    // The new name checked as by SetTableStyle; ZvErr 200 when the old name
    // is missing, 201 when another style has the new one.
    void RenameTableStyle(std::u16string_view oldName, std::u16string_view newName);
    void DeleteTableStyleByIndex(int32_t index);
    // ZvErr 200 when missing.
    void DeleteTableStyle(std::u16string_view name);
    void ClearTableStyles();
    // The table of that name as formulas see it; none when missing.
    std::optional<TTableDefinition> GetTable(std::u16string_view name) const;
    bool HasTable(std::u16string_view name) const;
    // 1-based index of the sheet holding the table; ZvErr 16 when none has that name.
    int32_t GetTableSheet(std::u16string_view name) const;
    int32_t GetSheetTableCount() const;
    // The index-th table of the active sheet; outside 1..count: ZvErr 5.
    TTableDefinition GetSheetTable(int32_t index) const;
    // The first table of the sheet holding the cell: its name (empty when
    // none), its definition (none when none). A bad sheet: XlsErr 34.
    std::u16string GetTableNameAt(int32_t sheet, int32_t row, int32_t col) const;
    std::optional<TTableDefinition> GetTableAt(int32_t sheet, int32_t row, int32_t col) const;
    // A table on the active sheet from the definition (range 1-based and set,
    // else ZvErr 168; columns named by the definition, or "Column1"... for
    // its width when it names none), with the workbook's next table id. A
    // name another table or a workbook name holds is numbered on ("Table1"
    // becomes "Table2"); answers the name the table took.
    std::u16string AddTable(const TTableDefinition& table);
    // The table of the definition's name (ZvErr 16 when none) takes its
    // range, comment, style, header, totals and filter settings and columns;
    // a column whose id it had keeps its formulas and formats.
    void SetTable(const TTableDefinition& table);
    // ZvErr 16 when no table has the old name; the same name (exactly) is
    // answered unchanged. Otherwise the table takes the new name (numbered
    // on when another table or a workbook name holds it) and the formulas
    // of cells, names and table columns that named it follow; answers the
    // name taken.
    std::u16string RenameTable(std::u16string_view oldName, std::u16string_view newName);
    // ZvErr 16 when no table has the name; formulas keep its text.
    void DeleteTable(std::u16string_view name);
    // Files the tables of the active sheet under their names in the
    // workbook's table index (those filed already stay).
    void CacheSheetTableNames();
    // Binary pivot views plus Open XML pivot tables of the active sheet.
    int32_t GetPivotTableCount() const;
    // What the style of the table holding the cell lays over the cell's own
    // format (the workbook's own style of the name first, then the preset
    // one); none when no table style changes the cell.
    TZvFormat GetCellTableFormat(int32_t sheet, int32_t row, int32_t col) const;
    // The same over a given format of the cell.
    TZvFormat GetCellTableFormat(int32_t sheet, int32_t row, int32_t col, const TZvFormat& base) const;


    // --- Settings the object keeps, sheet identity and extent --------------
    // (XlsFileSettings.cpp)

    std::u16string GetActiveSheetNameAlias() const { return GetActiveSheetName(); }
    // Sheets in the sheet list, with no check of an open file.
    int32_t GetSheetCountRaw() const;
    // 1-based index of the sheet with that identifier; 0 when none has it.
    int32_t FindSheetByGuid(const TGuid& guid) const;
    void SetCellValueRich(int32_t row, int32_t col, const TRichString& text, int32_t xf);
    void SetSheetCellValueText(int32_t sheet, int32_t row, int32_t col, std::u16string_view text, int32_t xf);
    void SetSheetCellValueNumber(int32_t sheet, int32_t row, int32_t col, double value, int32_t xf);
    void SetSheetCellValueInteger(int32_t sheet, int32_t row, int32_t col, int64_t value, int32_t xf);
    // Merged ranges of the active sheet.
    int32_t GetMergedCellCount() const;
    // The active sheet's CODENAME text; empty without one.
    std::u16string GetSheetCodeName() const;
    // On a workbook with macros: XlsErr 48. An empty name removes it.
    void SetSheetCodeName(std::u16string_view name);
    TGuid GetSheetGuid() const;
    // The larger of the columns the cells use and the columns the column
    // formats reach (see TColInfoList::LastFormattedColumn).
    int32_t GetUsedColCountWithFormats() const;
    // Last column of the last column run + 1; 1 without runs.
    int32_t GetColInfoExtent() const;
    // A and B take only values strictly between 0 and 2 (others are
    // ignored); C, D, the layout values and option flags take anything.
    double GetScaleFactorA() const { return scaleFactors_[0]; }
    void SetScaleFactorA(double value);
    double GetScaleFactorB() const { return scaleFactors_[1]; }
    void SetScaleFactorB(double value);
    double GetScaleFactorC() const { return scaleFactors_[2]; }
    void SetScaleFactorC(double value) { scaleFactors_[2] = value; }
    double GetScaleFactorD() const { return scaleFactors_[3]; }
    void SetScaleFactorD(double value) { scaleFactors_[3] = value; }
    double GetLayoutValueA() const { return layoutValues_[0]; }
    void SetLayoutValueA(double value) { layoutValues_[0] = value; }
    double GetLayoutValueB() const { return layoutValues_[1]; }
    void SetLayoutValueB(double value) { layoutValues_[1] = value; }
    int32_t GetLayoutOption() const { return layoutOption_; }
    void SetLayoutOption(int32_t value) { layoutOption_ = value; }
    bool GetOptionFlag1() const override { return optionFlags_[0]; }
    void SetOptionFlag1(bool value) { optionFlags_[0] = value; }
    bool GetOptionFlag2() const { return optionFlags_[1]; }
    void SetOptionFlag2(bool value) { optionFlags_[1] = value; }
    bool GetSpareOptionFlag() const { return optionFlags_[2]; }
    void SetSpareOptionFlag(bool value) { optionFlags_[2] = value; }

    // --- Row autofit settings, measuring and calculation (XlsFileAutofit.cpp)

    // Only a row with a row record keeps them; the level goes into its
    // autofit byte when it replaces the row's settings, else beside it.
    void SetRowAutofitInfo(int32_t row, int32_t level, bool replace, double scale, int32_t offset, int32_t minHeight,
                           int32_t maxHeight);
    // Bit 0 of the row's autofit byte; false without a row record.
    bool IsRowFlaggedForAutofit(int32_t row) const;
    // Measuring text needs a render engine, which this engine has not: after
    // their checks these raise "ZuraVez render engine has not been
    // initialized ..." as a plain exception.
    void AutofitRows(int32_t firstRow, int32_t lastRow, bool onlyFlagged, bool keepAutomatic, double adjustment);
    void AutofitCols(int32_t firstCol, int32_t lastCol, bool onlyFlagged, double adjustment);
    void AutofitSheet(bool onlyFlagged, bool keepAutomatic, double adjustment);
    void AutofitWorkbook(bool onlyFlagged, bool keepAutomatic, double adjustment);
    int32_t MeasureRowHeight(int32_t row) const;
    // The column runs of first..last (1-based) of another workbook's sheet,
    // their formats added to this workbook, into the active sheet.
    void CopyColInfoFrom(const TXlsFile& source, int32_t sourceSheet, int32_t firstCol, int32_t lastCol);
    // This engine never calculates: a plain exception says so, and the
    // stored results stand.
    void Recalc();
    // Every formula of every sheet forgets the result the file stored for
    // it; recalculation mode 2 does this after every load.
    void ClearFormulaResults();
    // Every formula cell of the active sheet (with onlyExternal only those
    // that refer to another workbook) becomes its stored result, XF kept.
    // recalcFirst asks for what Recalc refuses, and raises as it does.
    void ConvertFormulasToValues(bool onlyExternal, bool recalcFirst);
    // 0 when hiddenIsZero and the row is hidden, else its height.
    int32_t RowHeight(int32_t row, bool hiddenIsZero) const;
    // The given encoding, UTF-8 (65001) when none (0) is given.
    static int32_t GetDefaultEncoding(int32_t codePage) { return codePage == 0 ? 65001 : codePage; }

    // --- What formula code asks of the workbook (XlsFileFormulaSupport.cpp) ---

    // GetExternSheetIndex with ranges of sheets allowed.
    int32_t GetExternSheetIndexSimple(std::u16string_view reference, int32_t& firstSheet, bool& local);
    // The book and 1-based first and last sheet of an extern-sheet entry:
    // 255 for this workbook's sheets (book empty); for a linked book, which
    // this engine never opens, -1 / -1 and 42 (#N/A), with an unsupported
    // formula of kind 4 naming the book.
    uint8_t GetExternSheetRange(int32_t externSheet, std::u16string& book, int32_t& firstSheet,
                                int32_t& lastSheet);
    // Over the numeric cells of the active sheet's ranges (1-based).
    double SumOfRanges(const std::vector<TXlsCellRange>& ranges, std::vector<double>* numbers,
                       std::vector<TStatisticsCell>* duplicates) const;
    TRangeStatistics StatsOfRanges(const std::vector<TXlsCellRange>& ranges) const;
    TCachedFontWidth GetCachedFontWidth() const;
    void SetCachedFontWidth(const TCachedFontWidth& width);
    // The range (1-based) of the active sheet becomes a what-if table on
    // the input cells (a null address: not used; ZvErr 6 when both are).
    void AddDataTable(const TXlsCellRange& range, const TCellAddress& rowInput, const TCellAddress& colInput);
    // The calculator's stack of states; popping an empty one raises
    // "Index out of bounds", reading it gives {0, 0}.
    struct TCalcStateAndStack {
        int32_t State = 0;
        uint8_t Flags = 0;
    };
    int32_t PushCalcState(int32_t state, uint8_t flags);
    void PopCalcState();
    TCalcStateAndStack GetCalcState() const;
    // Formulas that could not be evaluated, collected into the caller's
    // list while one is installed (install false takes it out; the stack
    // of cells being evaluated is kept either way).
    void AddUnsupportedFormula(int32_t kind, std::u16string_view text);
    bool IsCollectingUnsupportedFormulas() const { return unsupportedList_ != nullptr; }
    void SetUnsupportedFormulaCollection(TUnsupportedFormulaList* list, TUnsupportedFormulaCells* stack,
                                         bool install);
    // The cell being evaluated; false (cell unchanged) without a stack.
    bool GetUnsupportedFormulaCell(TCellAddress& cell) const;
    // A cell's formula as tokens of its own (their shared tokens in the
    // object's cache); nil tokens for a cell without formula. Sheet, row and
    // column checked (XlsErr 34, ZvErr 3 / 4).
    TFormulaObject GetCellFormulaObject(int32_t sheet, int32_t row, int32_t col) const;
    // The tokens become the cell's formula, with no result; the workbook
    // is then flagged for recalculation.
    void SetCellFormulaObject(int32_t sheet, int32_t row, int32_t col, const TFormulaObject& formula);
    TFormulaObject ParseFormulaToObjects(std::u16string_view text, bool r1c1);
    // The text ("=...") as written on the active sheet's first cell.
    std::u16string GetFormulaObjectText(const TFormulaObject& formula) const;

    // --- Cell formats of cells (XlsFileCellFormats.cpp) ----------------------

    // The index of an equal cell XF, else of the XF appended; needs a loaded
    // workbook (ZvErr 2); a style format: ZvErr 160.
    int32_t AddFormat(const TZvFormat& format);
    // Replaces XF index of the style or cell list as format.IsStyle says
    // (ZvErr 5 outside it, ZvErr 161 when the kinds differ); the cell XFs of
    // a replaced style follow it.
    void SetFormatRecord(int32_t index, const TZvFormat& format);
    int32_t GetSheetCellXF(int32_t sheet, int32_t row, int32_t col) const;
    void SetCellXF(int32_t row, int32_t col, int32_t xf);
    // Every cell of the rectangle, row by row; an empty one does nothing.
    void SetRangeXF(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol, int32_t xf);
    // Of the cell's XF; 0 without one.
    int32_t GetCellHAlignment(int32_t row, int32_t col) const;
    // Whether the cell's text may take several lines: its alignment is the
    // given one, justify or distributed, it wraps, or its text is stacked.
    bool CellIsMultiline(int32_t row, int32_t col, int32_t alignment) const;

    // --- Formats applied by mask (XlsFileFormatApply.cpp) ---------------------
    // Only the members the mask flags change; each resulting cell format is
    // found among the workbook's or added. A cell without XF of its own
    // starts from its row's, else its column's, else XF 0's format.

    void SetCellFormat(int32_t row, int32_t col, const TZvFormat& format, const TZvFormatChanges& apply);
    // With exteriorBorders the mask's borders go only to the rectangle's
    // outer edges (a mask of borders alone visits only the edge cells).
    void SetRangeFormat(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol, const TZvFormat& format,
                        const TZvFormatChanges& apply, bool exteriorBorders);
    // The row's (column's) own format takes the masked members; with
    // applyToCells so does every existing cell of the row (column).
    void SetRowFormat(int32_t row, const TZvFormat& format, const TZvFormatChanges& apply, bool applyToCells);
    void SetColFormat(int32_t col, const TZvFormat& format, const TZvFormatChanges& apply, bool applyToCells);
    // The format a viewer shows for the active sheet's cell (XlsFileVisibleFormat.cpp):
    // with applyTables, base laid over what the style of a table holding the
    // cell gives it; then the formats of the conditional-format rules that
    // hold for the cell or over their ranges' values (ConditionalFormatLooks.h);
    // rules with formulas are not.
    // drawing, when given, receives the data bar and icon the applying rules
    // draw, and stays empty when none draws one.
    TZvFormat GetCellVisibleFormat(const TZvFormat& base, int32_t row, int32_t col, bool applyTables,
                                   std::optional<TDrawingConditionalFormat>* drawing = nullptr) const;

    // --- Cells entered as text, HTML or formula (XlsFileCellEntry.cpp) --------

    struct TTextConversion {
        bool Formulas = true;  // "=..." becomes a formula
        bool Dates = true;     // dates and times become day numbers
    };
    // The text becomes what typing it into the cell gives: a leading "'"
    // keeps the rest as text; else a formula, TRUE or FALSE, an error
    // ("#N/A"), a number (with "%" or thousands separators), a date or time,
    // or the text itself. A cell whose number format is General takes the
    // format of a percentage, grouped number, date or time. An XF below 0
    // keeps the cell's.
    void SetCellFromTextInSheet(int32_t sheet, int32_t row, int32_t col, std::u16string_view text, int32_t xf,
                                const TTextConversion& conversion);
    void SetCellFromText(int32_t row, int32_t col, std::u16string_view text, int32_t xf)
    {
        SetCellFromTextInSheet(activeSheetIndex_, row, col, text, xf, {});
    }
    // A rich string read from HTML on the font of the XF (the cell's visible
    // format below 0), stored in the active sheet.
    void SetCellFromHtml(int32_t row, int32_t col, std::u16string_view html, int32_t xf);
    // The formula ("=" optional) as written in that cell: references without
    // sheet are the sheet's own. Stored without result; a text that does
    // not parse raises its formula error and changes nothing.
    void SetSheetCellFormula(int32_t sheet, int32_t row, int32_t col, std::u16string_view text, int32_t xf);
    void SetCellFormula(int32_t row, int32_t col, std::u16string_view text, int32_t xf)
    {
        SetSheetCellFormula(activeSheetIndex_, row, col, text, xf);
    }

    // --- Cells and sheets copied from another workbook object -----------------
    // (XlsFileCopyFromFile.cpp.) Cell formats are found or added here (their
    // palette colours kept as the source shows them); a formula's references
    // are carried over: to the copied sheet they reach the destination
    // sheet, to other sheets the sheets of the same names here (#REF! when
    // this workbook lacks them). A formula reaching other books or tables is
    // parsed here from its text; one that does not parse keeps its stored
    // result as a value.

    enum TCopyCellsMode : int32_t {
        CopyValues = 1,
        CopyFormats = 2,
        CopyMergedCells = 4,
        CopyRowColSizes = 8,  // heights, widths, hidden state and formats of rows and columns
        CopyAll = 15,
    };
    // The source range (1-based) of the source's sheet into the same cells
    // of the destination sheet of this workbook.
    void CopyCellsFromFile(const TExcelFile& source, int32_t sourceSheet, int32_t destSheet, int32_t firstRow,
                           int32_t firstCol, int32_t lastRow, int32_t lastCol, int32_t mode);
    // New sheets before insertBefore, copies of the source's sheets (1-based
    // indexes) with their names, cells, formats, merged cells, row and
    // column sizes, hyperlinks and the sheet's own names. A source that is
    // missing or this object: ZvErr 60; a sheet name this workbook has
    // already: XlsErr 35, before anything changes.
    void CopySheetsFromFile(const std::vector<int32_t>& sourceSheets, int32_t insertBefore, const TExcelFile* source);

    // --- Keep-together levels as cells, names of extern sheets ----------------
    // (XlsFileSheetLevels.cpp.) The level of every used row (column) of the
    // active sheet written as a number into column col (row row) with xf.
    void DumpKeepRowsTogetherLevels(int32_t col, int32_t xf);
    void DumpKeepColsTogetherLevels(int32_t row, int32_t xf);
    // The linked book (empty for this workbook) and the first and last sheet
    // names of an extern-sheet entry (0-based, as GetExternSheet); a sheet
    // that is not known gives an empty name. The texts are cleared first.
    void GetExternalReferenceNames(int32_t reference, std::u16string& book, std::u16string& firstSheet,
                                   std::u16string& lastSheet) const;

    // --- Page breaks and keep-together levels (XlsFilePageSetup.cpp) ---------
    // Of the active sheet. A break at row r starts a new page after row r
    // (1-based): its key is r; likewise for columns.

    bool HasHPageBreak(int32_t row) const;
    bool HasVPageBreak(int32_t col) const;
    // A horizontal break spans every column, a vertical one every row; a
    // break already there stays as it is.
    void InsertHPageBreak(int32_t row, bool flag);
    void InsertVPageBreak(int32_t col, bool flag);
    void DeleteHPageBreak(int32_t row);
    void DeleteVPageBreak(int32_t col);
    void ClearPageBreaks();
    // Needs a page renderer, which this engine has not: raises the render
    // engine's plain exception after its checks.
    void AutoPageBreaks(int32_t percentOfUsedSheet, int32_t pageScale);
    // Levels 0..2147483647 (ZvErr 5); without replace a level only rises.
    void KeepRowsTogether(int32_t firstRow, int32_t lastRow, int32_t level, bool replace);
    void KeepColsTogether(int32_t firstCol, int32_t lastCol, int32_t level, bool replace);
    int32_t GetKeepRowsTogether(int32_t row) const;
    int32_t GetKeepColsTogether(int32_t col) const;
    bool HasKeepRowsTogether() const;
    bool HasKeepColsTogether() const;

    // --- Copies and views, macro bytes (XlsFileCopies.cpp) ---------------------
    // The model (sheets, globals, file properties, drawings) lives as long as
    // any object over it. Its back-pointer names the object that created it;
    // when that object goes, or loads another file, while views still hold
    // the model, the back-pointer is cleared instead of left dangling.

    // A new workbook object with this one's options, events, protection and
    // settings, and an empty model of its own.
    std::unique_ptr<TExcelFile> Clone() const override;
    // A new workbook object over this object's model: what one changes in the
    // cells and sheets, the other sees. It starts at this object's active
    // sheet, file name and kept format, with this object's options. Freeing
    // either leaves the model to the other. Opening or creating a file in
    // either gives that object a model of its own; the other keeps the old.
    std::unique_ptr<TXlsFile> CloneAsView();
    // True while the object shares its model with an object it was made from.
    bool SharesModel() const { return sharesModel_; }
    IEmbeddedObjects& EmbeddedObjects() override;

    // --- Custom XML, connections, XML map and kept storage
    // (XlsFileStorage.cpp) --------------------------------------------------

    // Custom XML items of an Open XML package, 1-based: the item's XML, its
    // GUID and schema references. Outside 1..GetCustomDataCount(): ZvErr 5
    // naming "Index" (GetCustomXml) or "Position".
    TCustomXmlPart GetCustomXml(int32_t index) const;
    TCustomXmlPart GetCustomData(int32_t position) const;
    // A new item (UTF-8 XML, with a properties part holding the GUID and
    // schema references in the custom XML namespace of strict or
    // transitional Open XML, as GetStrictOpenXml says).
    void AddCustomData(const TCustomXmlPart& part);
    void DeleteCustomData(int32_t position);
    // The connections part read into its tree (an empty list without one);
    // setting writes the tree back as the part's XML (no connections: none).
    IDataConnections GetDataConnections() const;
    void SetDataConnections(const IDataConnections& connections);
    // A copy of the workbook's XML map; setting nil clears it.
    TXmlMap GetXmlMap() const;
    void SetXmlMap(const TXmlMap* map);
    // A chart of the active sheet (XlsChartAccess.cpp, where GetChart says
    // how it is found); nil when the object is no chart.
    std::shared_ptr<TChartAccess> GetChart(int32_t objectIndex, std::u16string_view objectPath);
    // The binary charts, kept with their edits (XlsCharts.h).
    TXlsChartStore& Charts() const { return *charts_; }
    // A chart link's formula text (no "=") read for the active sheet, its
    // references naming their sheet and absolute, as a chart's links are;
    // the parser's errors pass through.
    std::unique_ptr<TParsedTokenList> ParseChartLink(std::u16string_view text);
    // What formula texts print through, as the workbook is now.
    const IFormulaGlobals& FormulaReferences() const;
    // Table columns as their header cells show them, for formula texts.
    const ITableCellText* TableHeaderCells() const { return formulaText_.Settings.TableCells; }
    // The workbook globals hold the macro-project record (OBPROJ).
    bool HasMacros() const;
    // The record, the macro bytes, an Open XML file's project part and the
    // kept compound file's "_VBA_PROJECT_CUR" and "_VBA_PROJECT" storages go.
    void RemoveMacros();
    // The kept compound file has a "User Names" stream.
    bool IsSharedWorkbook() const;
    // The kept compound file loses "User Names" and "Revision Log".
    void RemoveSharedWorkbookStreams();
    // An Open XML file's package parts the engine does not read, kept.
    bool HasKeptPackageParts() const;
    void ClearKeptPackageParts();
    // The picture of an OfficeArt blip record starting at offset of the bytes
    // written to the stream as a file of its kind (a bitmap with its file
    // header, a metafile inflated); answers the kind, Unknown (and nothing
    // written) for bytes too short for their record.
    static TXlsImgType ExtractPictureData(TByteSpan bytes, size_t offset, TStream& target);

    // The macro project as a compound file: the bytes set with SetMacroData;
    // else the vbaProject part of an Open XML file; else the "_VBA_PROJECT_CUR"
    // storage of the kept compound file written out as a file of its own
    // (empty when there is none). Needs an open file (ZvErr 2).
    std::vector<uint8_t> GetMacroData() const;
    // Macro bytes are set, or the Open XML file brought its project part.
    bool HasMacroData() const;
    // No bytes are ignored.
    void SetMacroData(std::vector<uint8_t> bytes);

    // --- Inserting, copying, deleting and moving ranges of the active sheet
    // (XlsFileRangeEdits.cpp). Rows and columns 1-based (ZvErr 3 / 4 outside
    // the sheet; a range given bottom-up or right-to-left is turned round).
    // Every layer of the sheet follows: cells and the references of formulas
    // (a reference into deleted or overwritten cells becomes #REF!), merged
    // cells, hyperlinks, validations, conditional formats, comments, objects
    // and the cells controls link to, column settings and page breaks; names
    // and the formulas of the other sheets follow through their 3D
    // references. Cells that the edit would push off the sheet: XlsErr 49 /
    // 50, nothing changed. --------------------------------------------------

    // count copies of source inserted at (destRow, destCol), one under the
    // other for the Down modes, side by side for the Right ones; more rows
    // (columns) than the sheet holds: XlsErr 43 (44). A negative count:
    // XlsErr 43 / 44 too.
    void InsertAndCopyRange(const TXlsCellRange& source, int32_t destRow, int32_t destCol, int32_t count,
                            TFlxInsertMode mode, TRangeCopyMode copyMode = TRangeCopyMode::All);
    // Empty cells inserted where the range is.
    void InsertAndCopyRange(const TXlsCellRange& range, TFlxInsertMode mode);
    // The range's cells go and the cells below (Down modes) or right of it
    // (Right modes) close up; the None modes only clear the range.
    void DeleteRange(const TXlsCellRange& range, TFlxInsertMode mode);
    // The range's cells go to (newRow, newCol), overwriting what lies there
    // (None modes). The shifting modes make room at the destination first
    // and close the hole the range leaves; a destination that would cut
    // through the range then: XlsErr 45.
    void MoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol, TFlxInsertMode mode);
    // The steps of these edits reach the names through the formula book.
    friend class TSheetRangeEditor;

    // --- For the engine's own layers -------------------------------------------

    // The model; it exists from construction on, empty until a load.
    TWorkbook& Workbook() const { return *workbook_; }
    // The active sheet; no open file: ZvErr 2.
    TSheet& ActiveSheet() const;
    // A sheet by 1-based index; no open file: ZvErr 2; outside
    // 1..GetSheetCount(): XlsErr 34.
    TSheet& SheetAt(int32_t sheet) const;
    // Only the sheet-index check: with no file every index is out of range.
    TSheet& SheetByIndex(int32_t sheet) const;
    // The names of the model, none before a load (GetNamedRangeCount refuses
    // then; the searches by name answer "not found").
    int32_t DefinedNameCount() const;
    // Outside 1..GetSheetCount(): XlsErr 34.
    void CheckSheetIndex(int32_t sheet) const;
    // No open file: ZvErr 2.
    void CheckOpen() const { ActiveSheet(); }
    // No workbook finished loading: ZvErr 2.
    void CheckLoaded() const;
    // Outside the sheet limits: ZvErr 3 (rows) or ZvErr 4 (columns).
    static void CheckRow(int32_t row);
    static void CheckCol(int32_t col);

private:
    // Text measuring and page layout need a render engine, which this
    // engine has not: a plain exception says so.
    [[noreturn]] static void RaiseNoRenderEngine();
    // ClearFormulaResults without its check, for the end of a load.
    void ForgetFormulaResults();
    // A file or stream at its first byte; fileName names the lone sheet of a
    // BIFF2-4 file (empty: "Sheet").
    void Load(TStream& stream, int32_t format, std::u16string_view fileName);
    // ole2: the stream opened as a compound file, probed once by the caller
    // (nil when it is none).
    bool TryLoadXls(TStream& stream, TOle2File* ole2, bool tryOnly, std::u16string_view fileName);
    bool TryLoadXlsx(TStream& stream, TOle2File* ole2, bool tryOnly, std::u16string_view fileName);
    bool TryLoadPxl(TStream& stream);
    // Runs a binary loader over the cleared workbook.
    TBinLoadOptions BinLoadOptions() const;
    void LoadBinary(TBinLoaderFactory factory, const TBinLoaderArgs& args, bool loneSheet, std::u16string_view fileName,
                    bool& declined);
    // Empties the model; no sheet is active until a load sets one.
    void ClearModel();
    void ClearPropertyCaches();
    // The core and extended property holders, made from the file's
    // property sets when missing.
    TCoreFileProps& EnsurePropertyHolders();
    // After a load: the stored active sheet, or the first when it is out of
    // range. A workbook without sheets is a damaged file (XlsErr 4).
    void ActivateLoadedSheet();
    void CacheActiveSheet(int32_t index);
    std::unique_ptr<TXlsFile> CopyOverModel() const;
    // Notes of BIFF2-7 sheets are stored without a box: each gets one that
    // fits its text, beside its cell (XlsFileComments.cpp).
    void FitOldNoteBoxes();
    // Calculation state is out of date.
    void Touch() { recalcPending_ = true; }
    // A string with its runs, their fonts found or added (XlsFileCellEntry.cpp).
    void StoreRichText(int32_t sheet, int32_t row, int32_t col, int32_t xf, const TRichString& text);
    // Cells, sizes, merged cells and links of another workbook's sheet into
    // a new sheet here (XlsFileCopyFromFile.cpp).
    void CopySheetContent(const TXlsFile& source, int32_t sourceSheet, int32_t destSheet);
    // A source formula cell stored here with its references carried over;
    // false when only its text can carry it.
    bool CopyFormulaTokens(TFormulaCarrier& carrier, const TCellList& sourceCells, const TCellValue& value,
                           int32_t row, int32_t col, int32_t xf);
    // Settings, validations, conditional formats, drawing and comments of
    // another workbook's sheet into the new sheet (XlsFileSheetCopies.cpp).
    void CopySheetObjects(const TXlsFile& source, int32_t sourceSheet, int32_t destSheet);
    // A copy of a sheet of this workbook: what named the source names the
    // copy, its names come along, its drawing gets ids of its own.
    void ArrangeSheetCopy(int32_t sourceSheet, int32_t destSheet);
    // Sheets (0-based position) just inserted in the model: the formula
    // book's sheets, extern sheets and names follow.
    void InsertSheetsInFormulaBook(int32_t position, int32_t count);
    // The cells of a sheet, after the checks of an operation on one cell.
    TCellList& CheckedCells(int32_t sheet, int32_t row, int32_t col);
    TCellValue ReadCell(const TSheet& sheet, int32_t row, int32_t col, int32_t index, int32_t& xf) const;
    // The names, links and extern sheets in the form that can be added to.
    TFormulaBook& EditableFormulaBook();
    void CheckNamedRangeIndex(int32_t index) const;
    void DropCountryForBuiltIn(uint32_t options);
    // Flags by stored name position: the names that formulas outside the
    // sheets first..first+count-1 (0-based) use.
    std::vector<bool> NamesUsedOutside(int32_t firstSheet, int32_t count);

    // Declared before the model, which points to them.
    std::shared_ptr<TFileProps> fileProps_;
    std::shared_ptr<TCustomFormulaList> userFunctions_;
    std::shared_ptr<TWorkbook> workbook_;
    // What formula texts refer to, read again when the workbook changes.
    mutable TFormulaTextSource formulaText_;
    int32_t activeSheetIndex_ = 0;
    TSheet* activeSheet_ = nullptr;
    std::u16string fileName_;
    int32_t recalcMode_ = 0;
    bool recalcPending_ = false;
    bool recalculating_ = false;
    int32_t keptFileFormat_ = FileFormatXls;
    std::vector<uint8_t> keptContainer_;
    // The property sets of keptContainer_, read on first request.
    mutable std::unique_ptr<TDocumentPropertySets> propertySets_;
    bool strictOpenXml_ = false;
    int32_t screenScaling_ = 100;
    int32_t calcIdMode_ = 0;
    int32_t fullCalcOnLoadMode_ = 0;
    std::vector<TCalcStateAndStack> calcStates_;
    TUnsupportedFormulaList* unsupportedList_ = nullptr;
    TUnsupportedFormulaCells* unsupportedCells_ = nullptr;
    std::array<double, 4> scaleFactors_{1.0, 1.0, 1.0, 1.0};
    std::array<double, 2> layoutValues_{0.0, 0.0};
    int32_t layoutOption_ = 0;
    std::array<bool, 3> optionFlags_{};
    std::unique_ptr<TXlsRowColSize> rowColSize_;
    std::shared_ptr<TXlsDrawings> drawings_;
    std::shared_ptr<TXlsChartStore> charts_;

    // --- Copies and views, virtual reading (XlsFileCopies.cpp) ------------------
    bool HasActiveSheet() const;
    // A model of this object's own, when it shared one; then it is cleared.
    void PrepareModelForLoad();
    // Points the model away from this object when others keep it.
    void LeaveModel();
    // After every load: the end-of-reading event.
    void EndReading();
    // In virtual mode, the reader that hands the cells of a load of the
    // workbook to the events; nil otherwise.
    std::unique_ptr<TVirtualReader> CreateVirtualReader(TWorkbook& workbook);
    bool sharesModel_ = false;
    std::vector<uint8_t> macroBytes_;
    std::unique_ptr<TXlsEmbeddedObjects> embeddedObjects_;

    // --- Objects over size changes (XlsFileObjectPlacement.cpp) -----------------
    // Runs a change of the heights or hidden states of rows first..last
    // (widths of columns when rows is false, 1-based) of the active sheet;
    // then objects anchored not to size with their cells keep their size in
    // pixels, and those anchored not to move keep their place too.
    void ResizeKeepingObjects(bool rows, int32_t first, int32_t last, const std::function<void()>& resize);
};

} // namespace zv
