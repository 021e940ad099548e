#pragma once
// Formula text to tokens. TBaseFormulaParser recognises one formula written
// as text (A1 or R1C1) with a recursive-descent grammar and hands each
// operand, operator and whitespace attribute, in reverse Polish order, to a
// push operation; TFormulaConvertTextToInternal turns the pushes into a token
// list. The parse is all or nothing: the first error raises.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/FormulaValue.h"
#include "formulas/FunctionData.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/StructRefToken.h"

namespace zv {

class TCustomFormulaList;
class TFunctionCache;

// What the parser asks of the workbook a formula belongs to.
class IFormulaParserWorkbook : public ITableLookup {
public:
    virtual TFunctionCache& GetFunctionCache() = 0;
    // 1: R1C1.
    virtual int32_t GetReferenceStyle() const { return 0; }
    virtual bool GetAcceptUnknownIdentifiers() const { return false; }
    // A text constant over 255 characters raises instead of staying whole.
    virtual bool GetRaiseOnLongStrings() const { return false; }
    // The 0-based index of the name seen from the sheet (1-based; a sheet
    // name hides a workbook name), or -1.
    virtual int32_t FindName(std::u16string_view name, int32_t sheetIndex) const = 0;
    // A name met in a formula; its 0-based index.
    virtual int32_t AddNameForFormula(std::u16string_view name, int32_t sheetIndex, int32_t options) = 0;
    // The extern-sheet entry of a sheet, sheet range or book prefix.
    virtual int32_t GetExternSheetForRange(std::u16string_view prefix, bool fileLoad, bool macroSheet,
                                           bool booksByName) = 0;
    // One sheet only. externSheet below 0 when the prefix cannot be resolved;
    // ownBook with the 0-based sheet when it names a sheet of this workbook.
    virtual void GetExternSheetForPrefix(std::u16string_view prefix, bool fileLoad, bool macroSheet,
                                         bool booksByName, int32_t& externSheet, int32_t& sheetIndex,
                                         bool& ownBook) = 0;
    // 0-based index of a name of another book, or -1.
    virtual int32_t GetExternNameIndex(int32_t externSheet, std::u16string_view name) = 0;
    virtual int32_t GetOwnBookExternSheet() = 0;
    virtual const TCustomFormulaList* UserFunctions() const { return nullptr; }
    // The defined name that carries a workbook function (flag 1: a future
    // function's "_xlfn." name); 0-based.
    virtual int32_t GetNameIndexForFunction(std::u16string_view name, int32_t flag) = 0;
    // The add-in entry of a function name.
    virtual void GetAddInFunctionRef(std::u16string_view name, int32_t& externSheet, int32_t& nameIndex) = 0;
    // Around each text entered (not read from a file): a text that does not
    // parse takes back the books, extern sheets and names it added.
    virtual void BeginParse() {}
    virtual void EndParse(bool /*failed*/) {}
};

struct TWhiteSpace {
    uint8_t LineBreaks = 0;
    int32_t LineBreakKind = 1;
    uint8_t Spaces = 0;
    int32_t SpaceKind = 0;
};

struct TParseContext {
    bool ArrayContext = false;
    int32_t FunctionDepth = 0;
    bool InArgumentList = false;
};

// Deeper nesting of parentheses, calls and signs raises ZvErr 10: the grammar
// recurses, and the text alone allows thousands of levels.
constexpr int32_t MaxFormulaNesting = 1000;

class TBaseFormulaParser {
public:
    TBaseFormulaParser(IFormulaParserWorkbook* workbook, std::u16string text, int32_t wantedClass, bool fileLoad,
                       int32_t sheetIndex);
    virtual ~TBaseFormulaParser() = default;
    TBaseFormulaParser(const TBaseFormulaParser&) = delete;
    TBaseFormulaParser& operator=(const TBaseFormulaParser&) = delete;

protected:
    void ParseText();

    virtual void PushInteger(int32_t value) = 0;
    virtual void PushNumber(double value) = 0;
    virtual void PushString(const std::u16string& text) = 0;
    virtual void PushBoolean(bool value) = 0;
    virtual void PushError(int32_t code) = 0;
    virtual void PushName(int32_t nameIndex) = 0;
    virtual void PushNameX(int32_t externSheet, int32_t nameIndex) = 0;
    virtual void PushQualifiedName(const std::u16string& prefix, const std::u16string& name) = 0;
    virtual void PushReference(int32_t row, int32_t col, bool colAbs, bool rowAbs) = 0;
    virtual void PushReferenceError() = 0;
    virtual void PushArea(int32_t row1, int32_t row2, int32_t col1, int32_t col2, bool row1Abs, bool row2Abs,
                          bool col1Abs, bool col2Abs) = 0;
    virtual void PushReference3d(const std::u16string& prefix, int32_t row, int32_t col, bool colAbs,
                                 bool rowAbs) = 0;
    virtual void PushReference3dError(const std::u16string& prefix) = 0;
    virtual void PushArea3d(const std::u16string& prefix, int32_t row1, int32_t row2, int32_t col1, int32_t col2,
                            bool row1Abs, bool row2Abs, bool col1Abs, bool col2Abs) = 0;
    virtual void PushStructuredReference(int32_t externSheet, const std::u16string& tableName,
                                         const std::u16string& bracketText) = 0;
    virtual void PushWhiteSpace(int32_t count, int32_t kind) = 0;
    virtual void PushParentheses() = 0;
    virtual void PushReferenceOperator(int32_t id) = 0;
    virtual void PushOperator(int32_t id) = 0;
    virtual void PushFunction(const TCellFunctionData& data, int32_t argCount) = 0;
    virtual void PushMissingArgument() = 0;
    virtual void PushArray(TFormulaValueArray2 values) = 0;
    virtual void ConvertLastOperand(int32_t wantedClass, const TParseContext& context, bool keepArrays) = 0;
    virtual bool LastOperandIsReference() const = 0;
    virtual const TCellFunctionData* FindFunction(const std::u16string& upperName) = 0;
    virtual bool HandleUnknownChar(char16_t) { return false; }

    // The record read before the next token; pushes its line breaks, then its spaces.
    void EmitWhiteSpace();
    void SetR1C1(bool value) { r1c1_ = value; }
    char16_t PeekAt(int32_t index) const;
    [[noreturn]] void UnexpectedChar(char16_t c, int64_t position) const;

    IFormulaParserWorkbook* workbook_;
    std::u16string text_;
    int32_t pos_ = 0;
    int32_t maxLength_;
    int32_t wantedClass_;
    int32_t sheetIndex_;
    int32_t startRow_ = 0, startCol_ = 0;
    bool fileLoad_;
    bool r1c1_ = false;
    bool allAbsolute_ = false;
    bool namesAsExternal_ = false;
    bool externalBooksByName_ = false;
    bool macroSheet_ = false;
    bool arrayFormula_ = false;

private:
    struct TRefPart {
        bool HasRow = false, HasCol = false, RowAbs = false, ColAbs = false, Error = false;
        int64_t Row = 0, Col = 0;
    };

    char16_t Peek() const;
    int32_t NonBlankIndex() const;
    char16_t PeekNonBlank() const;
    bool AtEnd() const { return pos_ >= static_cast<int32_t>(text_.size()); }
    void Advance();
    void ReadWhiteSpace();
    TWhiteSpace PopWhiteSpace();

    void ParseWholeText();
    void ParseExpression(const TParseContext& context);
    void ParseBinary(int32_t level, const TParseContext& context);
    void ParsePercent(const TParseContext& context);
    void ParseSign(const TParseContext& context);
    void ParseUnionRange(const TParseContext& context);
    void ParseIntersection(const TParseContext& context);
    void ParsePrimary(const TParseContext& context);
    void ParseWord(const TParseContext& context, int32_t start);
    void ParseString();
    void ParseError();
    void ParseArray();
    void ParseQuoted(const TParseContext& context);
    void ParseBracket(const TParseContext& context);
    void ParseQualified(const TParseContext& context, const std::u16string& prefix);
    int32_t TableBookExternSheet(const std::u16string& prefix);
    void ParseFunction(const TParseContext& context, std::u16string upperName, const std::u16string* prefix);
    int32_t ParseArguments(const TParseContext& context, const TCellFunctionData& data);
    std::u16string ReadBracketText();

    bool ScanRefPart(int32_t limit, TRefPart& part);
    bool ScanA1(TRefPart& part);
    bool ScanR1C1(TRefPart& part);
    bool ScanR1C1Part(char16_t letter, bool& has, int64_t& value, bool& abs, int32_t start);
    bool RefEnds(int32_t limit) const;
    // Scans and pushes a reference or an area; false restores the position.
    bool ScanReference(int32_t limit, const std::u16string* prefix);
    bool ScanSecondHalf(int32_t limit, const TRefPart& first, const std::u16string* prefix);
    bool IsTableNameCandidate(const std::u16string& word) const;

    std::vector<TWhiteSpace> whiteSpace_;
    int32_t nesting_ = 0;
};

class TFormulaConvertTextToInternal final : public TBaseFormulaParser {
public:
    TFormulaConvertTextToInternal(IFormulaParserWorkbook* workbook, int32_t sheetIndex, std::u16string text,
                                  bool raiseOnUnsupported, bool relativeRefs = false);
    // Fixed sheet: references without prefix are taken as written on it.
    static std::unique_ptr<TFormulaConvertTextToInternal>
    CreateForSheetName(IFormulaParserWorkbook* workbook, int32_t sheetIndex, std::u16string text,
                       bool raiseOnUnsupported, bool relativeRefs, bool fixedSheet, std::u16string fixedSheetName,
                       int32_t wantedClass, bool allAbsolute);

    void SetStartCell(int32_t row, int32_t col)
    {
        startRow_ = row;
        startCol_ = col;
    }
    // Formulas from files: A1 always; structured references wait in pending.
    void SetFileLoadMode(TPendingStructRefList* pending);
    void SetExternalBooksByName() { externalBooksByName_ = true; }
    void SetMacroSheetMode() { macroSheet_ = true; }
    // References written R1C1 (or A1), whatever the workbook's style.
    void SetR1C1Mode(bool value) { SetR1C1(value); }
    void SetNamesAsExternal() { namesAsExternal_ = true; }
    // Table columns named in the text are found by their header cells.
    void SetTableCells(const ITableCellText* cells) { tableCells_ = cells; }

    void Parse();
    // The list once; nil afterwards.
    std::unique_ptr<TParsedTokenList> ExtractTokens() { return std::move(result_); }
    bool HasUnsupportedTokens = false;

protected:
    void PushInteger(int32_t value) override;
    void PushNumber(double value) override;
    void PushString(const std::u16string& text) override;
    void PushBoolean(bool value) override;
    void PushError(int32_t code) override;
    void PushName(int32_t nameIndex) override;
    void PushNameX(int32_t externSheet, int32_t nameIndex) override;
    void PushQualifiedName(const std::u16string& prefix, const std::u16string& name) override;
    void PushReference(int32_t row, int32_t col, bool colAbs, bool rowAbs) override;
    void PushReferenceError() override;
    void PushArea(int32_t row1, int32_t row2, int32_t col1, int32_t col2, bool row1Abs, bool row2Abs, bool col1Abs,
                  bool col2Abs) override;
    void PushReference3d(const std::u16string& prefix, int32_t row, int32_t col, bool colAbs, bool rowAbs) override;
    void PushReference3dError(const std::u16string& prefix) override;
    void PushArea3d(const std::u16string& prefix, int32_t row1, int32_t row2, int32_t col1, int32_t col2,
                    bool row1Abs, bool row2Abs, bool col1Abs, bool col2Abs) override;
    void PushStructuredReference(int32_t externSheet, const std::u16string& tableName,
                                 const std::u16string& bracketText) override;
    void PushWhiteSpace(int32_t count, int32_t kind) override;
    void PushParentheses() override;
    void PushReferenceOperator(int32_t id) override;
    void PushOperator(int32_t id) override;
    void PushFunction(const TCellFunctionData& data, int32_t argCount) override;
    void PushMissingArgument() override;
    void PushArray(TFormulaValueArray2 values) override;
    void ConvertLastOperand(int32_t wantedClass, const TParseContext& context, bool keepArrays) override;
    bool LastOperandIsReference() const override;
    const TCellFunctionData* FindFunction(const std::u16string& upperName) override;

private:
    void Append(TTokenPtr token);
    void PushUnsupported(int32_t id);
    int32_t OperandClass(const TBaseParsedToken* token) const;
    TFunctionCache& Cache();

    bool raiseOnUnsupported_;
    bool relativeRefs_;
    bool fixedSheet_ = false;
    std::u16string fixedSheetName_;
    int32_t lastOperand_ = -1;
    TPendingStructRefList* pending_ = nullptr;
    const ITableCellText* tableCells_ = nullptr;
    std::unique_ptr<TFunctionCache> ownCache_;
    std::unique_ptr<TParsedTokenListBuilder> builder_;
    std::unique_ptr<TParsedTokenList> result_;
};

} // namespace zv
