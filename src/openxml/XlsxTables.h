#pragma once
// The table parts of Open XML sheets, the pivot cache definitions of the
// workbook part and the pivot table parts of sheets, read into the models
// of model/XlsxTables.h and model/XlsxPivots.h; and the structured
// references of formulas, bound to the tables once every sheet is read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formulas/StructRefToken.h"
#include "model/XlsxPivots.h"
#include "model/BaseRecord.h"
#include "model/XlsxTables.h"

namespace zv {

class TFormulaBook;
class TOpenXmlReader;
class TParsedTokenList;
class TSheet;
class TWorkbook;
class TWorkbookGlobals;

// Formulas whose structured references wait for the tables: the bracket
// text of each reference, in token order, with the cell it is read from.
class TXlsxTableReferences {
public:
    // A formula cell of a sheet (1-based); found again by its cell.
    void AddCell(int32_t sheet, int32_t row, int32_t col, std::vector<std::u16string> brackets);
    // A formula that a table keeps.
    void AddFormula(std::shared_ptr<TParsedTokenList> tokens, int32_t sheet, int32_t row, int32_t col,
                    std::vector<std::u16string> brackets);
    bool Empty() const { return cells_.empty() && formulas_.empty(); }
    // Binds every waiting reference to its table; a reference that does
    // not fit its table keeps the columns it names.
    void Resolve(TWorkbook& workbook, const ITableLookup& tables);

private:
    struct TCell {
        int32_t Sheet, Row, Col;
        std::vector<std::u16string> Brackets;
    };
    struct TFormula {
        std::shared_ptr<TParsedTokenList> Tokens;
        TCell At;
    };
    std::vector<TCell> cells_;
    std::vector<TFormula> formulas_;
};

// The bracket texts of a parse's pending references, in order.
std::vector<std::u16string> PendingBracketTexts(const TPendingStructRefList& pending);

// What a formula sees of a table.
TTableDefinition ToTableDefinition(const TXlsxTable& table);

class TXlsxTableReader {
public:
    TXlsxTableReader(TOpenXmlReader& reader, TWorkbook& workbook, TFormulaBook& book,
                     TXlsxTableReferences& references)
        : reader_(reader), workbook_(workbook), book_(book), references_(references)
    {
    }
    // The reader stands on tableParts; sheetIndex is 1-based.
    void ReadTableParts(TSheet& sheet, int32_t sheetIndex);

private:
    void LoadTablePart(TSheet& sheet, int32_t sheetIndex);
    std::unique_ptr<TXlsxTable> ReadTable(const TSheet& sheet, int32_t sheetIndex);
    void ReadAutoFilter(TXlsxTable& table);
    void ReadColumns(TXlsxTable& table, int32_t sheetIndex);
    std::unique_ptr<TXlsxTableColumn> ReadColumn(const TXlsxTable& table, int32_t sheetIndex);
    std::unique_ptr<TXlsxTableFormula> ReadFormula(int32_t sheetIndex, int32_t row, int32_t col);
    std::unique_ptr<TTableColumnXmlProp> ReadXmlColumnPr();
    void ReadStyleInfo(TXlsxTable& table);
    void LoadQueryTable(TXlsxTable& table);

    TOpenXmlReader& reader_;
    TWorkbook& workbook_;
    TFormulaBook& book_;
    TXlsxTableReferences& references_;
};

// The reader stands on a pivotCaches element (of the workbook, of one of
// its extensions, or the timeline caches): every pivotCache child with its
// definition part joins the list.
void ReadXlsxPivotCaches(TOpenXmlReader& reader, TXlsxPivotCacheList& caches, bool timeline);
// The pivot caches of the workbook's extension list, given as the XML text
// it is kept as: x14 and x15 pivotCaches join their own lists, the x15
// timeline pivot caches the main one. The slicer caches (x14 and x15) and
// timeline caches it names are kept as their parts' root text. Related parts
// are read through partReader, which stands in the workbook part.
void ReadXlsxExtensionPivotCaches(TOpenXmlReader& partReader, std::u16string_view extLstXml,
                                  TWorkbookGlobals& globals);
// The pivot table parts related to the open sheet part.
void ReadXlsxSheetPivotTables(TOpenXmlReader& reader, TSheet& sheet, TXlsxPivotCacheList& caches);

// A query table of a sheet (an external data range outside a table): its
// part's root element kept whole.
class TXlsxQueryTableRecord final : public TXlsxBaseRecord {
public:
    static TRecordPtr<TXlsxQueryTableRecord> Create() { return TRecordPtr<TXlsxQueryTableRecord>(new TXlsxQueryTableRecord()); }
    TRecordPtr<TBaseRecord> Clone() const override { return TRecordPtr<TBaseRecord>(new TXlsxQueryTableRecord(*this)); }

    std::u16string PartName;
    std::u16string Xml;

private:
    TXlsxQueryTableRecord() = default;
    TXlsxQueryTableRecord(const TXlsxQueryTableRecord&) = default;
    ~TXlsxQueryTableRecord() override = default;
};

// The query-table parts related to the open sheet part, in relationship
// order, onto the sheet's query-table list. A part that does not read is
// reported and left out.
void ReadXlsxSheetQueryTables(TOpenXmlReader& reader, TSheet& sheet);

int32_t TotalsRowFunctionFromName(std::u16string_view name);
int32_t TableTypeFromName(std::u16string_view name);

} // namespace zv
