#pragma once
// Reads an Open XML spreadsheet package part by part into the workbook
// model, in the BIFF8 shape the binary loader produces: the workbook part,
// styles, shared strings and every sheet with its cells, views, columns,
// merged cells and hyperlinks. The workbook model calls the part operations
// in package order (TWorkbook::LoadFromXlsx).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "formulas/FormulaBook.h"
#include "model/CellRecords.h"
#include "model/Workbook.h"
#include "openxml/XlsxCharts.h"

namespace zv {

enum class TXlsImgType : int32_t;
class TFormulaBook;
class TFormulaRecord;
class TXlsxSheetFormulas;
class TXlsxTableReferences;

class TPageSetup;
class TXlsxSheetObjectLoader;
struct TXlsxLegacyInfo;
struct TxSSTRecord;

class TOpenXmlReader;
class TSheet;
class TSST;
class TWorkbookGlobals;
struct TZvBorders;
class TZvFillPattern;
class TDXFRecord;
class TDXFRecordList;
struct TDxfBorderOptions;
struct TDxfFillOptions;
struct TZvOutsideBorders;

// A text cell of type "str": the text is kept in the cell.
class TxLabelRecord final : public TCellRecord {
public:
    static constexpr int32_t RecordId = 0x0204;
    explicit TxLabelRecord(std::u16string text) : Text(std::move(text)) {}
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSizeNoHeaders() const override { return 0; }
    int32_t RecordKind() const override { return RecordKindString; }
    TNumericValue GetNumericValue() const override { return {3, 255, Text.empty() ? 0.0 : 1.0}; }

    std::u16string Text;

private:
    TxLabelRecord(const TxLabelRecord&) = default;
    ~TxLabelRecord() override = default;
};

// What the workbook object hands the loader.
struct TXlsxLoadOptions {
    std::u16string FileName;
    uint8_t ErrorActions = 0x10;
    bool RecoveryMode = false;
    // The workbook object's screen scaling in percent.
    int32_t ScreenScaling = 100;
};

// A defined name as the workbook part gives it; the formula is read later.
struct TXlsxDefinedName {
    std::u16string Name;  // built-in names as their one-character code
    int32_t Options = 0;
    int32_t LocalSheetId = -1;
    std::u16string Formula;
    std::u16string Comment;
    TNameExtraTexts Texts;
};

class TXlsxRecordLoader final : public IXlsxPartLoader {
public:
    TXlsxRecordLoader(TOpenXmlReader& reader, TXlsxLoadOptions options);
    ~TXlsxRecordLoader();

    void ReadTheme(TWorkbook& workbook) override;
    void ReadWorkbookPart(TWorkbook& workbook, bool& macroEnabled) override;
    void ReadDocumentProperties(TWorkbook& workbook) override;
    void ReadCustomParts(TWorkbook& workbook) override;
    int32_t ExternalLinkCount() const override { return static_cast<int32_t>(externalLinkIds_.size()); }
    void ReadExternalLink(TWorkbook& workbook, int32_t index) override;
    void ReadDefinedNames(TWorkbook& workbook) override;
    void ReadStyles(TWorkbook& workbook) override;
    void ReadConnections(TWorkbook& workbook) override;
    void ReadXmlMaps(TWorkbook& workbook) override;
    void ReadSharedStrings(TWorkbook& workbook) override;
    void ReadSheet(TWorkbook& workbook, int32_t index, const std::u16string& relId) override;
    void ReadVbaProject(TWorkbook& workbook) override;
    // In virtual mode the cells of the sheets go to the reader.
    IVirtualReader* GetVirtualReader() const override { return virtualReader_; }
    void SetVirtualReader(IVirtualReader* reader) { virtualReader_ = reader; }
    // Binds the structured references of the formulas to the tables.
    void AfterSheets(TWorkbook& workbook) override;

    // The children of a chart part's c:printSettings (the reader on it) in a
    // new page setup: headerFooter and pageSetup as a worksheet's,
    // pageMargins with the attributes l, r, t and b; others skipped.
    std::unique_ptr<TPageSetup> LoadChartPrintSettings();

    const std::vector<TXlsxDefinedName>& DefinedNames() const { return names_; }
    const std::vector<std::u16string>& ExternalLinkIds() const { return externalLinkIds_; }

    // The fill and border readers of the styles part; the reader stands on
    // the fill or border start tag and ends after the element.
    // With given flags the element belongs to a differential format: the
    // flags record what it gives, and a patternFill starts solid.
    static void ReadFill(TOpenXmlReader& reader, TZvFillPattern& fill, TDxfFillOptions* given = nullptr);
    static void ReadBorder(TOpenXmlReader& reader, TZvBorders& borders, TDxfBorderOptions* given = nullptr,
                           TZvOutsideBorders* outside = nullptr);
    // The dxf elements of a dxfs element, appended to the list.
    void LoadDxfs(TDXFRecordList& list);
    // One dxf element.
    TRecordPtr<TDXFRecord> ReadDxf();
    // Width in characters to 1/256 of a character, ties to even; a width
    // past the int32 range is reported and taken to its end.
    static int32_t ColumnWidthToInternal(double width, std::u16string_view fileName = {});
    // A size as int32; outside the range (or NaN) reported and clamped.
    static int32_t ClampSize(double value, std::u16string_view what, std::u16string_view fileName);
    // The default column width from baseColWidth and the default font's
    // digit width in pixels.
    static double DefaultColumnWidthFromBase(double baseWidth, double digitWidth);

private:
    struct TSheetState;

    void ReadWorkbook(TWorkbookGlobals& globals);
    void ReadSheets(TWorkbookGlobals& globals);
    void ReadBookViews(TWorkbookGlobals& globals);
    void ReadWorkbookPr(TWorkbookGlobals& globals);
    void ReadCalcPr(TWorkbookGlobals& globals);
    void ReadDefinedNamesElement(TWorkbookGlobals& globals);

    void ReadStyleSheet(TWorkbookGlobals& globals);
    void ReadNumFmts(TWorkbookGlobals& globals);
    void ReadFonts(TWorkbookGlobals& globals);
    void ReadFills(TWorkbookGlobals& globals);
    void ReadBorders(TWorkbookGlobals& globals);
    void ReadXfList(TWorkbookGlobals& globals, bool isStyle);
    void ReadCellStyles(TWorkbookGlobals& globals);
    void ReadColors(TWorkbookGlobals& globals);

    void ReadWorksheetElement(TWorkbook& workbook, TSheet& sheet);
    void ReadSheetData(TSheetState& state);
    void ReadRow(TSheetState& state);
    void ReadCell(TSheetState& state, int32_t row, int32_t col);
    // The plain cells that follow the current tag, taken straight from the
    // reader's buffer; stops before the first one needing the long way.
    void ReadPlainCells(TSheetState& state, int32_t row, int32_t& lastCol);
    static int32_t CellXF(const TSheetState& state, int32_t xf);
    static int32_t CellTypeOf(std::u16string_view t);
    // The text of the shared string a formula result names; an index the
    // table lacks is reported and leaves value empty (false).
    bool SharedStringText(TSheetState& state, std::u16string& value);
    void StoreCellValue(TSheetState& state, int32_t row, int32_t col, int32_t xf, int32_t type, bool hasValue,
                        std::u16string_view value, const TxSSTRecord* inlineText);
    // A cell value that is no value of its type, kept as text and reported.
    TRecordPtr<TBaseRowColRecord> KeptAsText(int32_t type, std::u16string_view value, int32_t row, int32_t col) const;
    // The run entries of a rich text as the shared string table holds them;
    // the runs' fonts join the workbook's.
    static void SharedStringRuns(TWorkbookGlobals& globals, const TxSSTRecord& text, std::vector<uint8_t>& runBytes);
    // Sheet properties (XlsxSheetProperties.cpp): options, synchronised
    // scrolling cell, tab colour and SHEETEXT flags, code name, filter mode.
    void ReadSheetPr(TSheet& sheet);
    // The picture element: the sheet's background picture.
    void ReadBackgroundPicture(TSheet& sheet);
    void ReadSheetFormatPr(TWorkbookGlobals& globals, TSheet& sheet);
    void ReadSheetViews(TSheet& sheet);
    void ReadSheetView(TSheet& sheet);
    void ReadCols(TSheet& sheet);
    void ReadMergeCells(TSheet& sheet);
    // The sheet's autofilter: its column count, its "_FilterDatabase" name
    // when the workbook part gave none, and the element kept whole.
    void ReadSheetAutoFilter(TWorkbook& workbook, TSheet& sheet);
    void ReadHyperlinks(TSheet& sheet);
    // Printing (XlsxPageSetup.cpp).
    void ReadBreaks(TSheet& sheet, bool rows);
    void ReadPrintOptions(TSheet& sheet);
    void ReadPageMargins(TPageSetup& page, const char16_t* left, const char16_t* right, const char16_t* top,
                         const char16_t* bottom);
    void ReadPageSetup(TPageSetup& page);
    void ReadHeaderFooter(TPageSetup& page);
    void ReadSheetProtection(TSheet& sheet);
    void ReadWorkbookProtection(TWorkbookGlobals& globals);
    void ReadFileSharing(TWorkbookGlobals& globals);
    // The BOOKEXT options of workbookPr, when it gives any.
    void ReadBookExt(TWorkbookGlobals& globals);
    void ReadProtectedRanges(TSheet& sheet);
    // The four attributes of a password stored as a salted hash.
    TPasswordHash ReadPasswordHash(const char16_t* algorithm, const char16_t* hash, const char16_t* salt,
                                   const char16_t* spinCount);
    void KeepSheetElement(TSheet& sheet);
    void KeepGlobalsElement(TWorkbookGlobals& globals);

    // The background picture last kept: the sheet, the record and its place
    // in the sheet's records, so that the next one replaces it at once.
    const TSheet* backgroundSheet_ = nullptr;
    const TBaseRecord* background_ = nullptr;
    int32_t backgroundAt_ = -1;
    // The background pictures read, by part name: sheets showing one part
    // share its bytes. Reading it again for each sheet spent the package's
    // inflate budget again and lost the later sheets' pictures.
    struct TBackgroundPart {
        TSharedBytes Bytes;
        TXlsImgType Kind;
        bool Usable = false;
    };
    std::map<std::u16string, TBackgroundPart> backgroundParts_;
    // The picture parts the charts read, likewise.
    TXlsxChartPictureParts chartPictureParts_;

    TOpenXmlReader& reader_;
    TXlsxLoadOptions options_;
    IVirtualReader* virtualReader_ = nullptr;
    // Pictures, shapes and comments (XlsxSheetObjects.cpp): the drawing
    // elements of the sheet being read, and the loader that builds them.
    std::unique_ptr<TXlsxLegacyInfo> sheetDrawings_;
    std::unique_ptr<TXlsxSheetObjectLoader> sheetObjects_;
    void ReadSheetObjects(TWorkbook& workbook, TSheet& sheet);
    // The charts of the sheet's frames (XlsxCharts.cpp), the sheet last added.
    void ReadSheetCharts(TWorkbook& workbook, TSheet& sheet);
    // Control links that do not parse are reported and kept as text
    // (XlsxControlBuild.cpp); sheetIndex 1-based.
    void CheckControlLinks(TWorkbook& workbook, TSheet& sheet, int32_t sheetIndex);
    void NoteSheetDrawing();
    std::vector<std::u16string> externalLinkIds_;
    std::vector<TXlsxDefinedName> names_;
    // The scopes (0-based sheets) of the filter database names among names_,
    // noted as they are read: each sheet's filter asks, and a walk of every
    // name per sheet cost the count of names for each.
    std::unordered_set<int32_t> filterDatabaseScopes_;
    // What the formulas of the workbook refer to: sheets, external links and
    // defined names (XlsxDefinedNames.cpp); made once the links are read.
    std::shared_ptr<TFormulaBook> formulaBook_;
    // The external-link parts read, until the book takes them.
    std::vector<TFormulaBook::TBook> externalLinks_;
    void ReadExternalBook(TFormulaBook::TBook& link, bool dates1904);
    void ReadExternalCells(TFormulaBook::TBook& link, bool dates1904);
    void ReadExternalCell(TFormulaBook::TBook& link, int32_t sheet, int32_t row, int32_t& lastCol, bool dates1904);
    void ReadDdeOrOleLink(TFormulaBook::TBook& link, bool dde);
    // Formulas whose structured references wait for the tables (XlsxTables.cpp).
    std::shared_ptr<TXlsxTableReferences> tableReferences_;
    TXlsxTableReferences& TableReferences();
    int64_t expandedFormulaCells_ = 0;
    TFormulaBook& FormulaBook(TWorkbook& workbook);
    TXlsxSheetFormulas& SheetFormulas(TSheetState& state);
    void PlaceFormulaCell(TSheetState& state, int32_t row, int32_t col, int32_t xf, TRecordPtr<TFormulaRecord> formula,
                          bool hasValue, int32_t type);
};

// Loaders for readers outside a workbook's load (a chart part's print
// settings, the built-in table styles): without shared strings or virtual
// reader; a missing part is reported, never raised.
class TXlsxRecordLoaderFactory {
public:
    std::unique_ptr<TXlsxRecordLoader> CreateLoader(TOpenXmlReader& reader, std::u16string fileName = {}) const;
};

// The process's factory.
const TXlsxRecordLoaderFactory& XlsxRecordLoaderFactory();

// A chart part's c:printSettings kept as XML, read as a page setup; nil
// (reported) when it does not read.
std::unique_ptr<TPageSetup> ReadXlsxChartPrintSettings(std::u16string_view xml);

} // namespace zv
