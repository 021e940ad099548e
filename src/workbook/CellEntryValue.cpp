#include "workbook/CellEntryValue.h"

#include "biff/LabelRecords.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaRecord.h"
#include "formulas/StructRefToken.h"
#include "formulas/FormulaWorkbookReferences.h"
#include "model/CellList.h"
#include "model/CellRecords.h"
#include "model/RkNumber.h"
#include "model/SST.h"
#include "model/WorkbookGlobals.h"
#include "openxml/XlsxRecordLoader.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <typeinfo>

namespace zv {

namespace {

// The workbook's fonts as run entries name them; reading never adds one.
class TFontSource final : public IRunFontSource {
public:
    explicit TFontSource(const TFontRecordList& fonts) : fonts_(fonts) {}
    TZvFont GetFont(int32_t index) const override { return fonts_.GetFont(index); }
    int32_t AddFont(const TZvFont&) override { RaiseZuraVezError(ZvErr::InternalError); }

private:
    const TFontRecordList& fonts_;
};

// A code that names no error value reads as #N/A rather than as a value the
// rest of the engine does not know.
TZvFormulaErrorValue ErrorValue(int32_t code)
{
    return IsErrorCode(code) ? static_cast<TZvFormulaErrorValue>(code) : TZvFormulaErrorValue::ErrNA;
}

TRichString RichText(std::u16string_view text, std::span<const uint8_t> runBytes, const TWorkbookGlobals& globals)
{
    if (runBytes.empty())
        return TRichString(std::u16string(text));
    return TRichString::CreateFromFileRuns(std::u16string(text), runBytes, TFontSource(globals.Fonts));
}

} // namespace

TFormulaTextSource::TFormulaTextSource() = default;
TFormulaTextSource::~TFormulaTextSource() = default;

void TFormulaTextSource::SetTableCells(std::unique_ptr<ITableCellText> cells)
{
    tableCells_ = std::move(cells);
    Settings.TableCells = tableCells_.get();
}

const IFormulaGlobals& TFormulaTextSource::References(const TWorkbookGlobals& globals)
{
    if (globals.TextFormulaGlobals) {
        if (auto* book = dynamic_cast<TFormulaBook*>(globals.TextFormulaGlobals.get()))
            book->SetUserFunctions(UserFunctions);
        return *globals.TextFormulaGlobals;
    }
    // The sheet list's stamp (it moves with every change of a name or of the
    // order) and the counts of the kept records tell whether what the
    // formulas refer to changed since the last read. Each formula asks:
    // spelling out every sheet name here cost the count of sheets per cell.
    std::u16string signature;
    const uint64_t stamp = globals.BoundSheets.NamesStamp();
    for (int shift = 0; shift < 64; shift += 16)
        signature += static_cast<char16_t>((stamp >> shift) & 0xFFFF);
    signature += static_cast<char16_t>(globals.SheetCount() & 0xFFFF);
    signature += static_cast<char16_t>(globals.References.Count() & 0xFFFF);
    signature += static_cast<char16_t>(globals.Names.Count() & 0xFFFF);
    signature += static_cast<char16_t>(globals.OtherRecords.Count() & 0xFFFF);
    // A cache the globals took since: the names read again point into it.
    const bool otherCache = references_ && globals.FunctionCache && references_->SharedCache() != globals.FunctionCache;
    if (!references_ || globals_ != &globals || signature != signature_ || otherCache) {
        references_ = std::make_unique<TFormulaWorkbookReferences>(globals);
        globals_ = &globals;
        signature_ = std::move(signature);
    }
    references_->SetUserFunctions(UserFunctions);
    return *references_;
}

TFormulaBook& TFormulaTextSource::Editable(TWorkbookGlobals& globals)
{
    if (auto book = std::dynamic_pointer_cast<TFormulaBook>(globals.TextFormulaGlobals))
        return *book;
    References(globals);
    auto book = references_->ToFormulaBook();
    book->SetUserFunctions(UserFunctions);
    globals.TextFormulaGlobals = book;
    if (!globals.FunctionCache)
        globals.FunctionCache = book->SharedCache();
    return *book;
}

void TFormulaTextSource::SheetRenamed(const TWorkbookGlobals& globals, int32_t sheet)
{
    if (auto book = std::dynamic_pointer_cast<TFormulaBook>(globals.TextFormulaGlobals))
        book->RenameSheet(sheet, globals.GetSheetName(sheet));
}

const IWorkbookNames& TFormulaTextSource::Names(const TWorkbookGlobals& globals)
{
    if (const auto* names = dynamic_cast<const IWorkbookNames*>(globals.TextFormulaGlobals.get()))
        return *names;
    References(globals);
    return *references_;
}

TCellValue CellEntryValue(const TCell& entry, const TWorkbookGlobals& globals, const TCellList* cells,
                          TFormulaTextSource* formulas)
{
    std::optional<TFormulaCellListView> view;
    if (cells && formulas)
        view.emplace(*cells);
    return CellEntryValueWithArrays(entry, globals, view ? &*view : nullptr, formulas);
}

TCellValue CellEntryValueWithArrays(const TCell& entry, const TWorkbookGlobals& globals,
                                    const IFormulaCellList* arrays, TFormulaTextSource* formulas)
{
    if (entry.IsCompact())
        return TCellValue::FromNumber(RKToDouble(entry.GetRK()));
    const TBaseRowColRecord* record = entry.GetRecord();
    if (!record)
        return {};
    // Numbers without an RK form, strings and formulas are the common
    // records: found by their class (each is final) without walking the
    // class tree.
    static_assert(std::is_final_v<TNumberRecord> && std::is_final_v<TSSTEntry> && std::is_final_v<TFormulaRecord>);
    const std::type_info& type = typeid(*record);
    if (type == typeid(TNumberRecord))
        return TCellValue::FromNumber(static_cast<const TNumberRecord*>(record)->Value);
    const TSSTEntry* sst = type == typeid(TSSTEntry) ? static_cast<const TSSTEntry*>(record) : nullptr;
    const TFormulaRecord* formula =
        type == typeid(TFormulaRecord) ? static_cast<const TFormulaRecord*>(record) : nullptr;
    if (sst)
        return TCellValue::FromRichString(RichText(sst->Text(), sst->RunBytes(), globals));
    if (const auto* number = dynamic_cast<const TNumberRecord*>(record))
        return TCellValue::FromNumber(number->Value);
    if (const auto* rk = dynamic_cast<const TRKRecord*>(record))
        return TCellValue::FromNumber(RKToDouble(rk->RK));
    if (const auto* boolErr = dynamic_cast<const TBoolErrRecord*>(record))
        return boolErr->IsError() ? TCellValue::FromError(ErrorValue(boolErr->ErrorCode()))
                                  : TCellValue::FromBoolean(boolErr->AsBoolean());
    if (formula) {
        if (!formulas) {
            TFormulaDisplaySettings noText;
            noText.NoFormulaText = true;
            return formula->GetValue(nullptr, nullptr, noText);
        }
        return formula->GetValue(arrays, &formulas->References(globals), formulas->Settings);
    }
    if (const auto* label = dynamic_cast<const TLabelRecord*>(record))
        return TCellValue::FromString(label->Text);
    if (const auto* label = dynamic_cast<const TxLabelRecord*>(record))
        return TCellValue::FromString(label->Text);
    if (const auto* rich = dynamic_cast<const TRStringRecord*>(record))
        return TCellValue::FromRichString(RichText(rich->Text, rich->RunBytes, globals));
    // Blanks, and records that hold no value of their own.
    return {};
}

} // namespace zv
