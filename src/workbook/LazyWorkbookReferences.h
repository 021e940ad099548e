#pragma once
// The sheets, links and names an object formula (a control's link, a
// chart's series) reads, taken from the workbook's records only when the
// formula asks: most name a cell of their own sheet and need none of them,
// and reading them all costs every sheet and name of the workbook, so a
// listing of each sheet's objects would cost the square of the sheets.
#include <cstdint>
#include <optional>
#include <string>

#include "formulas/Biff8FormulaReader.h"
#include "formulas/FormulaToText.h"
#include "formulas/FormulaWorkbookReferences.h"

namespace zv {

class TWorkbookGlobals;

// The sheet and name texts of a table the derived class reads when first
// asked (its Table()).
template <class TDerived>
class TFormulaGlobalsOnDemand : public IFormulaGlobals {
public:
    std::u16string GetSheetPrefix(int32_t externSheet, bool storageForm) const override
    {
        return Table().GetSheetPrefix(externSheet, storageForm);
    }
    bool IsDeletedExternSheet(int32_t externSheet) const override { return Table().IsDeletedExternSheet(externSheet); }
    std::u16string GetNameText(int32_t index, bool storageForm) const override
    {
        return Table().GetNameText(index, storageForm);
    }
    std::u16string GetNameXText(int32_t externSheet, int32_t nameIndex, bool storageForm) const override
    {
        return Table().GetNameXText(externSheet, nameIndex, storageForm);
    }

protected:
    decltype(auto) Table() const { return static_cast<const TDerived&>(*this).Read(); }
};

class TLazyWorkbookReferences final : public TFormulaGlobalsOnDemand<TLazyWorkbookReferences>,
                                      public IFormulaNameList {

public:
    // The globals must outlive the object and stay unchanged while it is used.
    explicit TLazyWorkbookReferences(const TWorkbookGlobals& globals) : globals_(globals) {}

    // IFormulaNameList: the names, for a future function called through its
    // "_xlfn." name.
    int32_t NameCount() const override { return Read().NameCount(); }
    std::u16string NameText(int32_t index) const override { return Read().NameText(index); }

private:
    friend class TFormulaGlobalsOnDemand<TLazyWorkbookReferences>;
    const TFormulaWorkbookReferences& Read() const
    {
        if (!references_)
            references_.emplace(globals_);
        return *references_;
    }

    const TWorkbookGlobals& globals_;
    mutable std::optional<TFormulaWorkbookReferences> references_;
};

} // namespace zv
