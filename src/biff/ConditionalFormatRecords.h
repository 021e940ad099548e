#pragma once
// The conditional formats of a BIFF8 sheet: a CONDFMT (or CONDFMT12) record
// gives the cell ranges, the CF (or CF12) records after it its rules; CFEX
// records add what later versions know (priority, stop-if-true, the rule's
// template) to rules stored in plain CF records. The loader is fed the
// records of one sheet in file order and, when the sheet ends, leaves one
// conditional format per CONDFMT in the sheet's list, the rules' differential
// formats merged into the workbook's.
//
// Formulas are BIFF8 tokens relative to the first cell of the format's
// bounds; they are kept as their text.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ByteArray.h"
#include "model/ConditionalFormatDXF.h"
#include "model/DXFRecord.h"

namespace zv {

class IFormulaGlobals;
class TByteReader;
class TFormatRecordList;
class IFormulaNameList;
class IWorkbookNames;
class TFunctionCache;
class TWorkbookGlobals;

// What the formulas of the records need.
struct TCfFormulaContext {
    const IFormulaNameList* Names = nullptr;
    const IFormulaGlobals* Globals = nullptr;
    TFunctionCache* Cache = nullptr;
    // The extern-sheet table and the sheet (0-based) being read: the value
    // formulas of CF12 records name their own sheet through it.
    const IWorkbookNames* References = nullptr;
    int32_t Sheet = -1;
    std::u16string FileName;  // for the reports of formulas that do not read
};

// Reads a DXFN block at the reader's position into dxf; the formats the block
// names join the workbook's format list (when given).
void ReadDxfn(TByteReader& r, TDXFRecord& dxf, TFormatRecordList* formats);

class TXlsConditionalFormatLoader {
public:
    TXlsConditionalFormatLoader(TConditionalFormatDXFList& list, TWorkbookGlobals& globals, TCfFormulaContext context);
    ~TXlsConditionalFormatLoader();

    // CONDFMT (headerSize 0) and CONDFMT12 (headerSize 12).
    void AddCondFmt(TByteSpan body, size_t headerSize);
    // Ignored before any CONDFMT.
    void AddCF(TByteSpan body);
    // Joins the format a CFEX named, else the last one; dropped without one.
    void AddCF12(TByteSpan body);
    void AddCFEx(TByteSpan body);
    // Sets the rules of every format and moves their differential formats
    // into the workbook's list.
    void Finish();

private:
    struct TRuleList {
        int32_t Format;  // index in the sheet's list
        std::vector<TConditionalFormatRuleDXF> Rules;
        int32_t FirstRow = 0, FirstCol = 0;  // 0-based base cell of the formulas
    };

    // Formula bytes at the reader's position; empty text for length 0. A
    // value formula (of a scale, bar or icon threshold) holds no relative
    // reference and shows a reference to its own sheet without the sheet.
    std::u16string ReadFormula(TByteReader& r, size_t length, const TRuleList& list, bool* otherSheets,
                               bool valueFormula = false);
    TConditionalFormatValueObjectDXF ReadValueObject(TByteReader& r, const TRuleList& list);
    int32_t NewDxf();
    void ReadDxfn12(TByteReader& r, int32_t dxfIndex);
    void ApplyTemplate(TConditionalFormatRuleDXF& rule, int32_t templ, TByteSpan params);
    void ReadTypeData(TByteReader& r, int32_t type, TConditionalFormatRuleDXF& rule, const TRuleList& list);
    // true when the CFEX applied (its nID known).
    bool ApplyCFEx(TByteSpan body);

    TConditionalFormatDXFList& list_;
    TWorkbookGlobals& globals_;
    TCfFormulaContext context_;
    std::vector<TRuleList> lists_;
    std::vector<TRecordPtr<TDXFRecord>> dxfs_;
    std::unordered_map<int32_t, size_t> byId_;
    int32_t nextCF12_ = -1;  // index in lists_
    std::vector<std::vector<uint8_t>> pendingCFEx_;
};

} // namespace zv
