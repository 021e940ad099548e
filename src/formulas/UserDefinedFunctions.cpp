/*
 * Keeps the add-in and user-defined functions that formulas can name, and finds them by shown name
 * or by internal name. A lookup asks three lists in a fixed order: the engine's own add-ins, the
 * workbook's list, then the list registered for the whole process, which is read and changed under
 * a mutex. Containers taken out of the registered list move to a retired list, so pointers from
 * earlier finds stay valid. Nothing is calculated here: the base Evaluate throws.
 */
#include "formulas/UserDefinedFunctions.h"

#include <mutex>

#include "core/ZuraVezException.h"
#include "platform/Exception.h"

namespace zv {

namespace {

// The Analysis ToolPak's worksheet functions: files of the binary format
// call them as add-in functions, and typed formulas may name them.
constexpr const char16_t* kAnalysisFunctions[] = {
    u"ACCRINT",     u"ACCRINTM",    u"AMORDEGRC",  u"AMORLINC",   u"BESSELI",     u"BESSELJ",     u"BESSELK",
    u"BESSELY",     u"BIN2DEC",     u"BIN2HEX",    u"BIN2OCT",    u"COMPLEX",     u"CONVERT",     u"COUPDAYBS",
    u"COUPDAYS",    u"COUPDAYSNC",  u"COUPNCD",    u"COUPNUM",    u"COUPPCD",     u"CUMIPMT",     u"CUMPRINC",
    u"DEC2BIN",     u"DEC2HEX",     u"DEC2OCT",    u"DELTA",      u"DISC",        u"DOLLARDE",    u"DOLLARFR",
    u"DURATION",    u"EDATE",       u"EFFECT",     u"EOMONTH",    u"ERF",         u"ERFC",        u"FACTDOUBLE",
    u"FVSCHEDULE",  u"GCD",         u"GESTEP",     u"HEX2BIN",    u"HEX2DEC",     u"HEX2OCT",     u"IMABS",
    u"IMAGINARY",   u"IMARGUMENT",  u"IMCONJUGATE", u"IMCOS",     u"IMDIV",       u"IMEXP",       u"IMLN",
    u"IMLOG10",     u"IMLOG2",      u"IMPOWER",    u"IMPRODUCT",  u"IMREAL",      u"IMSIN",       u"IMSQRT",
    u"IMSUB",       u"IMSUM",       u"INTRATE",    u"ISEVEN",     u"ISODD",       u"LCM",         u"MDURATION",
    u"MROUND",      u"MULTINOMIAL", u"NETWORKDAYS", u"NOMINAL",   u"OCT2BIN",     u"OCT2DEC",     u"OCT2HEX",
    u"ODDFPRICE",   u"ODDFYIELD",   u"ODDLPRICE",  u"ODDLYIELD",  u"PRICE",       u"PRICEDISC",   u"PRICEMAT",
    u"QUOTIENT",    u"RANDBETWEEN", u"RECEIVED",   u"SERIESSUM",  u"SQRTPI",      u"TBILLEQ",     u"TBILLPRICE",
    u"TBILLYIELD",  u"WEEKNUM",     u"WORKDAY",    u"XIRR",       u"XNPV",        u"YEARFRAC",    u"YIELD",
    u"YIELDDISC",   u"YIELDMAT",
};

// The add-in functions the engine knows itself: the analysis functions, and
// those whose stored name carries the "_xlfn." prefix, written without it.
TCustomFormulaList MakeEngineAddIns()
{
    // Add throws on a duplicate key, so a name entered twice in one of these tables would make the
    // first lookup fail.
    TCustomFormulaList list;
    for (const char16_t* name : kAnalysisFunctions)
        list.Add(std::make_unique<TUserDefinedFunctionContainer>(0, std::make_unique<TUserDefinedFunction>(name)));
    // Functions newer than the binary format whose number it lacks: its
    // files name them with the prefix.
    for (const char16_t* name : {u"NETWORKDAYS.INTL", u"WORKDAY.INTL", u"CHISQ.DIST", u"CHISQ.INV", u"CONFIDENCE.T",
                                 u"COVARIANCE.S", u"ECMA.CEILING", u"ERF.PRECISE", u"ERFC.PRECISE", u"F.DIST", u"F.INV",
                                 u"GAMMALN.PRECISE", u"MODE.MULT", u"PERCENTRANK.EXC", u"T.DIST", u"T.INV"})
        list.Add(std::make_unique<TUserDefinedFunctionContainer>(
            0, std::make_unique<TUserDefinedFunction>(name, u"_xlfn." + std::u16string(name))));
    return list;
}

const TCustomFormulaList& EngineAddIns()
{
    // Built on first use; the language makes that initialization thread-safe, and the list is
    // constant afterwards, so lookups read it without registryLock.
    static const TCustomFormulaList list = MakeEngineAddIns();
    return list;
}

// Guards both Registered() and Retired(). Neither function locks by itself: the caller must hold
// the lock for as long as it uses the list.
std::mutex registryLock;
TCustomFormulaList& Registered()
{
    static TCustomFormulaList list;
    return list;
}

// Containers removed from the registered list; finds answer pointers that
// outlive the lock, so they are never freed while the process runs.
std::vector<std::unique_ptr<TUserDefinedFunctionContainer>>& Retired()
{
    static std::vector<std::unique_ptr<TUserDefinedFunctionContainer>> list;
    return list;
}

} // namespace

void RaiseDoesNotCalculate()
{
    throw Exception(u"ZuraVez does not calculate formulas: the results stored in the file stand.");
}

// Needs no return statement, since the call always throws.
TFormulaValue TUserDefinedFunction::Evaluate(const std::vector<TFormulaValue>&) const { RaiseDoesNotCalculate(); }

// byInternalName_ owns the container; byName_ holds a plain pointer to it, and only when the two
// names differ. A function with the names T.INV and _xlfn.T.INV gets an entry in each map, while
// one with equal names is found through byInternalName_ alone.
void TCustomFormulaList::Add(std::unique_ptr<TUserDefinedFunctionContainer> container)
{
    const TUserDefinedFunction& f = *container->Function;
    const bool distinct = f.Name != f.InternalName;
    // Both keys are checked before either map changes, so a duplicate leaves the list as it was;
    // the rejected container is freed as the exception leaves.
    if (byInternalName_.count(f.InternalName) || (distinct && byName_.count(f.Name)))
        throw Exception(u"Duplicated key in uDictionary");
    // Taken before the move below empties container. The object itself stays where it is, so f and
    // c remain valid.
    const TUserDefinedFunctionContainer* c = container.get();
    byInternalName_.emplace(f.InternalName, std::move(container));
    if (distinct)
        byName_.emplace(f.Name, c);
}

const TUserDefinedFunctionContainer* TCustomFormulaList::GetByInternalName(std::u16string_view internalName) const
{
    auto it = byInternalName_.find(std::u16string(internalName));
    return it == byInternalName_.end() ? nullptr : it->second.get();
}

const TUserDefinedFunctionContainer* TCustomFormulaList::FindByName(std::u16string_view name) const
{
    auto byName = byName_.find(std::u16string(name));
    if (byName != byName_.end())
        return byName->second;
    const TUserDefinedFunctionContainer* c = GetByInternalName(name);
    // A function with equal names has no byName_ entry, so it is accepted here. One whose names
    // differ is refused: asking for _xlfn.T.INV as a shown name gives null.
    if (c && c->Function->Name == c->Function->InternalName)
        return c;
    return nullptr;
}

void TCustomFormulaList::Clear()
{
    // The plain pointers go before the containers they point to. Pointers that callers got from
    // this list are dangling after the call.
    byName_.clear();
    byInternalName_.clear();
}

// The container is destroyed at once, as the result of Take is a temporary; use Take when pointers
// to it may still be in use.
bool TCustomFormulaList::Remove(std::u16string_view internalName) { return Take(internalName) != nullptr; }

// Hands ownership to the caller and removes both keys, so the same names can be added again.
std::unique_ptr<TUserDefinedFunctionContainer> TCustomFormulaList::Take(std::u16string_view internalName)
{
    auto it = byInternalName_.find(std::u16string(internalName));
    if (it == byInternalName_.end())
        return nullptr;
    const TUserDefinedFunction& f = *it->second->Function;
    if (f.Name != f.InternalName) {
        auto n = byName_.find(f.Name);
        // The entry goes only if it points to this very container.
        if (n != byName_.end() && n->second == it->second.get())
            byName_.erase(n);
    }
    // Moved out before the erase, which would otherwise destroy the container.
    std::unique_ptr<TUserDefinedFunctionContainer> taken = std::move(it->second);
    byInternalName_.erase(it);
    return taken;
}

std::vector<std::unique_ptr<TUserDefinedFunctionContainer>> TCustomFormulaList::TakeAll()
{
    std::vector<std::unique_ptr<TUserDefinedFunctionContainer>> taken;
    taken.reserve(byInternalName_.size());
    for (auto& entry : byInternalName_)
        taken.push_back(std::move(entry.second));
    // The loop leaves null pointers under the internal names, and lookups read through them, so
    // both maps must be emptied before the list is used again.
    Clear();
    return taken;
}

const TUserDefinedFunctionContainer* FindUserDefinedFunction(const TCustomFormulaList* workbookList,
                                                             std::u16string_view name)
{
    // Asked first, so neither a workbook nor a registered function can take the place of an engine
    // function with the same shown name.
    if (const auto* c = EngineAddIns().FindByName(name))
        return c;
    if (workbookList)
        if (const auto* c = workbookList->FindByName(name))
            return c;
    // The lock covers the search only; the pointer returned outlives it because removed containers
    // are retired, not freed.
    std::lock_guard<std::mutex> lock(registryLock);
    return Registered().FindByName(name);
}

const TUserDefinedFunctionContainer* FindUserDefinedFunctionByInternalName(const TCustomFormulaList* workbookList,
                                                                           std::u16string_view internalName)
{
    // Same order as the search by shown name, but on the stored key: _xlfn.T.INV is found among
    // the engine's functions here, T.INV is not.
    if (const auto* c = EngineAddIns().GetByInternalName(internalName))
        return c;
    if (workbookList)
        if (const auto* c = workbookList->GetByInternalName(internalName))
            return c;
    std::lock_guard<std::mutex> lock(registryLock);
    return Registered().GetByInternalName(internalName);
}

void AddUserDefinedFunction(int32_t scope, TCustomFormulaList* workbookList, int32_t location,
                            std::unique_ptr<TUserDefinedFunction> function)
{
    auto container = std::make_unique<TUserDefinedFunctionContainer>(location, std::move(function));
    // Scope 0 registers for the whole process; any other scope needs a workbook list, and without
    // one the function is freed on return. Duplicates are refused within one list only, so a
    // workbook may hold a name that is also registered, and its own entry is found first.
    if (scope == 0) {
        std::lock_guard<std::mutex> lock(registryLock);
        Registered().Add(std::move(container));
    } else if (workbookList) {
        workbookList->Add(std::move(container));
    }
}

void ClearRegisteredUserDefinedFunctions()
{
    std::lock_guard<std::mutex> lock(registryLock);
    // Both lists change under the same lock, so no lookup sees the registry half cleared.
    for (auto& container : Registered().TakeAll())
        Retired().push_back(std::move(container));
}

bool RemoveRegisteredUserDefinedFunction(std::u16string_view internalName)
{
    std::lock_guard<std::mutex> lock(registryLock);
    std::unique_ptr<TUserDefinedFunctionContainer> taken = Registered().Take(internalName);
    if (!taken)
        return false;
    // Retired rather than freed, as an earlier find may still hold the pointer; the name itself is
    // free for a new registration.
    Retired().push_back(std::move(taken));
    return true;
}

} // namespace zv
