/*
 * Builds the function and macro-command rows once from the generated tables and answers lookups by
 * name or number. The rows own the data, and the name and number indexes only point into them.
 * Numbers with bit 0x8000 go to the macro slots, others to the worksheet slots.
 * GetFunctionDataById stands apart: it serves placeholder rows from a separate map under a lock,
 * whereas the main tables are constant after construction and need none.
 */
#include "formulas/FunctionData.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "formulas/FunctionTableData.h"
#include "formulas/TextHelpers.h"

namespace zv {

namespace {

// Both V and the dash count as value class. Any other character raises, including a parenthesis
// reached by a malformed class string.
int32_t ClassOfLetter(char16_t c)
{
    switch (c) {
    case u'V':
    case u'-': return 0;
    case u'R': return 1;
    case u'A': return 2;
    default: RaiseZuraVezError(ZvErr::InternalError);
    }
}

// Rows sit behind unique_ptr so that their addresses hold while the vectors are filled. Tokens
// keep those addresses, and the byName keys are views into each row's own Name.
struct TFunctionTables {
    std::vector<std::unique_ptr<TCellFunctionData>> rows;
    std::unordered_map<std::u16string_view, const TCellFunctionData*> byName;
    std::vector<const TCellFunctionData*> byId = std::vector<const TCellFunctionData*>(FunctionIdSlots);
    std::vector<std::unique_ptr<TCellFunctionData>> macros = std::vector<std::unique_ptr<TCellFunctionData>>(MacroFunctionSlots);
    int32_t macroCount = 0;

    TFunctionTables()
    {
        rows.reserve(static_cast<size_t>(WorksheetFunctionRowCount));
        for (int32_t i = 0; i < WorksheetFunctionRowCount; ++i) {
            const TFunctionRow& r = WorksheetFunctionRows[i];
            rows.push_back(std::make_unique<TCellFunctionData>(r.Id, r.Name, r.MinArgCount, r.MaxArgCount,
                                                               r.NotVolatile, r.ReturnClass, r.ParamClasses,
                                                               r.KeepsArrayArguments, r.Future, r.OpenXmlPrefix));
            const TCellFunctionData* row = rows.back().get();
            byName.emplace(row->Name, row);
            // The id indexes the vector unchecked, so every row in the generated table must have
            // an id from 0 to FunctionIdSlots - 1. A new function with a higher number needs that
            // constant raised first.
            byId[static_cast<size_t>(row->Id)] = row;
        }
        for (int32_t i = 0; i < MacroCommandRowCount; ++i) {
            const TMacroRow& m = MacroCommandRows[i];
            macros[static_cast<size_t>(m.Index)] =
                std::make_unique<TCellFunctionData>(MacroFunctionBit + m.Index, m.Name, 0, 255, true, 0, u"V");
            ++macroCount;
        }
    }
};

const TFunctionTables& Tables()
{
    static const TFunctionTables tables;
    return tables;
}

// Rows for numbers the table lacks; they live as long as the process, since
// tokens of any workbook may point at them.
std::mutex unknownLock;
std::map<int32_t, std::unique_ptr<TCellFunctionData>>& UnknownRows()
{
    static std::map<int32_t, std::unique_ptr<TCellFunctionData>> rows;
    return rows;
}

// The table exists before any workbook loads.
[[maybe_unused]] const bool tablesBuilt = (Tables(), true);

} // namespace

// Letters before the parenthesis apply once each, then the group repeats for all further
// arguments. Negative indexes are read as 0.
int32_t TCellFunctionData::GetParamClass(int32_t index) const
{
    const std::u16string& t = ParamClasses;
    const size_t open = t.find(u'(');
    if (t.empty())
        RaiseZuraVezError(ZvErr::InternalError);
    if (open == std::u16string::npos) {
        // Without a group the last letter serves all later arguments: for "RV", index 5 is clamped
        // to 1 and gives V.
        const size_t i = std::min(static_cast<size_t>(std::max(index, 0)), t.size() - 1);
        return ClassOfLetter(t[i]);
    }
    const int64_t p = static_cast<int64_t>(open);
    const int64_t len = static_cast<int64_t>(t.size());
    int64_t i = std::max<int64_t>(index, 0);
    if (i < p)
        return ClassOfLetter(t[static_cast<size_t>(i)]);
    // This counts on the closing parenthesis being the last character; letters after it would be
    // taken as part of the group.
    const int64_t group = len - p - 2;  // letters inside the parentheses
    if (group <= 0)
        RaiseZuraVezError(ZvErr::InternalError);
    // For "RV(RA)", p is 2 and the group has 2 letters, so index 5 gives 3 + (3 % 2) = 4, the
    // letter A.
    i = p + 1 + ((i - p) % group);
    return ClassOfLetter(t[static_cast<size_t>(i)]);
}

int32_t TCellFunctionData::GetMaxArgCount() const
{
    // The limit is asked for on each call, so a change of it takes effect at once: 255 becomes 30,
    // while a maximum of 3 stays 3.
    return GetExcel97Limits() != 0 ? std::min(MaxArgCount, 30) : MaxArgCount;
}

std::u16string TCellFunctionData::GetFuturePrefixedName() const
{
    return Future ? u"_xlfn." + Name : std::u16string();
}

const TCellFunctionData* FindFunctionDataByName(std::u16string_view name)
{
    const auto& byName = Tables().byName;
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : it->second;
}

bool TryGetMacroFunctionData(int32_t index, const TCellFunctionData*& data)
{
    data = nullptr;
    if (index < 0 || index >= MacroFunctionSlots)
        return false;
    data = Tables().macros[static_cast<size_t>(index)].get();
    return data != nullptr;
}

bool TryGetFunctionData(int32_t id, const TCellFunctionData*& data)
{
    data = nullptr;
    // The bit is stripped before the macro lookup: 0x8005 reads macro slot 5. The sign test comes
    // first because a negative number can have this bit set too.
    if (id >= 0 && (id & MacroFunctionBit) != 0)
        return TryGetMacroFunctionData(id & ~MacroFunctionBit, data);
    if (id < 0 || id >= FunctionIdSlots)
        return false;
    // A number inside the range may still have no row, so the slot can be null and the result
    // false.
    data = Tables().byId[static_cast<size_t>(id)];
    return data != nullptr;
}

const TCellFunctionData& GetFunctionData(int32_t id)
{
    const TCellFunctionData* data;
    if (!TryGetFunctionData(id, data))
        RaiseZuraVezError(ZvErr::ParameterOutOfRange, {u"Function id", id, 0, FunctionIdSlots - 1});
    return *data;
}

// The main table is not consulted here, so a number it does have would still get an "Unknown" row;
// callers try TryGetFunctionData first if they want the real one.
const TCellFunctionData& GetFunctionDataById(int32_t id)
{
    std::lock_guard<std::mutex> lock(unknownLock);
    auto& rows = UnknownRows();
    auto it = rows.find(id);
    if (it == rows.end()) {
        auto row = std::make_unique<TCellFunctionData>(id, u"Unknown" + IntToText(id), 0, 255, true, 0,
                                                       u"V");
        it = rows.emplace(id, std::move(row)).first;
    }
    // The reference stays valid after the lock is released, since rows are never erased and each
    // is a separate heap object.
    return *it->second;
}

int32_t WorksheetFunctionCount() { return static_cast<int32_t>(Tables().rows.size()); }
int32_t MacroFunctionCount() { return Tables().macroCount; }

} // namespace zv
