// The worksheet function table and the user-defined function registry.
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "formulas/FunctionData.h"
#include "formulas/UserDefinedFunctions.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zv;

// Checks the built-in function table by id, name and column values, then the two places a
// user-defined function can live: a workbook's own list and the registry shared by the whole
// process. Table rows are compared by address as well as by content, because callers keep pointers
// to them. The registry and the old-limits switch are global state, so a test that changes them
// has to put them back before the next test runs. Several tests use threads to show that the first
// creation of a row, registration, lookup and removal may happen at the same time.
TEST(FunctionTable, HoldsTheGeneratedRows)
{
    EXPECT_EQ(WorksheetFunctionCount(), 465);
    EXPECT_EQ(MacroFunctionCount(), 396);
}

TEST(FunctionTable, LookupsByIdAndName)
{
    // Name lookup matches case exactly: "SUM" is found and "sum" is not, so a caller has to pass
    // the upper-case form.
    const TCellFunctionData* d = FindFunctionDataByName(u"SUM");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Id, 4);
    EXPECT_EQ(FindFunctionDataByName(u"sum"), nullptr);

    struct Case {
        int32_t id;
        const char16_t* name;  // nullptr: not found
    };
    // Ids from 0x8000 are macro functions, for example 0x8000 + 324 is VBAActivate. Both ranges
    // have gaps: 202 and 0x8012 have no row although neighbouring ids do. 624 is the first number
    // past the worksheet range, and -1 must be refused rather than used as an index.
    const Case cases[] = {{0x8000, u"BEEP"}, {0x8012, nullptr}, {0x8329, nullptr}, {0x8000 + 324, u"VBAActivate"},
                          {624, nullptr},    {-1, nullptr},     {103, u"LINKS"}, {202, nullptr},     {607, u"CUMPRINC"},
                          {255, u"USER.DEFINED"}};
    for (const Case& c : cases) {
        const TCellFunctionData* row;
        // The row pointer starts uninitialized and is read only in the branch where a row is
        // expected.
        EXPECT_EQ(TryGetFunctionData(c.id, row), c.name != nullptr) << c.id;
        if (c.name) {
            EXPECT_EQ(row->Name, c.name);
        }
    }
    // Unlike TryGetFunctionData, this lookup throws for an id without a row, and the message has
    // to name the valid range 0 - 623.
    try {
        GetFunctionData(700);
        FAIL();
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(e.ErrorCode(), ZvErr::ParameterOutOfRange);
        EXPECT_NE(e.Message().find(u"Function id"), std::u16string::npos);
        EXPECT_NE(e.Message().find(u"0 - 623"), std::u16string::npos);
    }
}

TEST(FunctionTable, Columns)
{
    // Future and OpenXmlPrefix are separate flags: CONCAT has both, while IFERROR is a future
    // function stored under its plain name. Code must not derive one from the other.
    EXPECT_TRUE(GetFunctionData(599).Future && GetFunctionData(599).OpenXmlPrefix);    // CONCAT
    EXPECT_TRUE(GetFunctionData(480).Future && !GetFunctionData(480).OpenXmlPrefix);   // IFERROR
    EXPECT_EQ(GetFunctionData(599).GetFuturePrefixedName(), u"_xlfn.CONCAT");
    // A function that is not a future one has an empty prefixed name, not its plain name.
    EXPECT_EQ(GetFunctionData(4).GetFuturePrefixedName(), u"");
    EXPECT_EQ(GetFunctionData(29).ReturnClass, 1);  // INDEX
    EXPECT_EQ(GetFunctionData(83).ReturnClass, 2);  // TRANSPOSE
    EXPECT_TRUE(GetFunctionData(74).Volatile);      // NOW
    EXPECT_FALSE(GetFunctionData(4).Volatile);
    EXPECT_TRUE(GetFunctionData(86).KeepsArrayArguments);
    EXPECT_FALSE(GetFunctionData(97).KeepsArrayArguments);
}

TEST(FunctionTable, ParameterClassesRepeatTheirGroup)
{
    struct Case {
        int32_t id;  // function whose classes are tested
        std::vector<int32_t> classes;
    };
    // Classes are 0 for V and 1 for R. The group in parentheses repeats without end, so SUMIFS
    // "RRV(RV)" gives 1, 1, 0 and then 1, 0, 1, 0. A text without a group repeats its last letter:
    // argument 4 of INDEX is still V.
    const Case cases[] = {
        {600, {0, 1, 0, 1, 0, 1}},     // IFS "VR(VR)"
        {481, {1, 0, 1, 0}},           // COUNTIFS "(RV)"
        {482, {1, 1, 0, 1, 0, 1, 0}},  // SUMIFS "RRV(RV)"
        {29, {1, 0, 0, 0, 0}},         // INDEX "RVVV": beyond the text the last letter
        {10, {0}},                     // NA "-"
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < c.classes.size(); ++i)
            EXPECT_EQ(GetFunctionData(c.id).GetParamClass(static_cast<int32_t>(i)), c.classes[i]) << c.id << " " << i;
    EXPECT_EQ(GetFunctionData(4).GetParamClass(10), 1);
}

TEST(FunctionTable, MaxArgumentsUnderTheOldLimits)
{
    EXPECT_EQ(GetFunctionData(4).GetMaxArgCount(), 255);
    // The old limits cap the count at 30 when it is read. SUM drops from 255 to 30, while IF keeps
    // its own smaller maximum of 3.
    SetExcel97Limits(1);
    EXPECT_EQ(GetFunctionData(4).GetMaxArgCount(), 30);
    EXPECT_EQ(GetFunctionData(1).GetMaxArgCount(), 3);
    // The switch stays on for the whole process, so leaving it set would change the argument
    // limits seen by later tests.
    SetExcel97Limits(0);
}

TEST(FunctionTable, UnknownRowsAreMadeOncePerNumber)
{
    // Id 400 has no table row, so one is made on demand: its name is built from the number, it
    // takes 0 to 255 arguments, and its parameters have class 0. A second request must return the
    // same object.
    const TCellFunctionData& a = GetFunctionDataById(400);
    EXPECT_EQ(a.Name, u"Unknown400");
    EXPECT_EQ(a.MinArgCount, 0);
    EXPECT_EQ(a.MaxArgCount, 255);
    EXPECT_EQ(a.GetParamClass(3), 0);
    EXPECT_EQ(&GetFunctionDataById(400), &a);

    std::vector<const TCellFunctionData*> seen(8);
    std::vector<std::thread> threads;
    // Eight threads ask for a row that has not been made yet. Each writes only its own slot, and
    // the slots are read after the joins, so the sole contest is over creating the row, which must
    // happen once.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &GetFunctionDataById(401); });
    for (auto& t : threads)
        t.join();
    for (const auto* s : seen)
        EXPECT_EQ(s, seen[0]);
}

TEST(UserDefinedFunctions, NamesAndInternalNames)
{
    // An entry has a shown name and an internal name. FindByName looks only at the first and
    // GetByInternalName only at the second, both ignoring case.
    TCustomFormulaList list;
    list.Add(std::make_unique<TUserDefinedFunctionContainer>(
        0, std::make_unique<TUserDefinedFunction>(u"NETWORKDAYS.INTL", u"_xlfn.NETWORKDAYS.INTL")));
    list.Add(std::make_unique<TUserDefinedFunctionContainer>(1, std::make_unique<TUserDefinedFunction>(u"MyFunc")));

    EXPECT_TRUE(list.FindByName(u"networkdays.intl"));
    EXPECT_FALSE(list.FindByName(u"_xlfn.NETWORKDAYS.INTL"));
    EXPECT_TRUE(list.GetByInternalName(u"_XLFN.networkdays.intl"));
    EXPECT_EQ(list.FindByName(u"MYFUNC")->Location, 1);
    try {
        // The duplicate test ignores case too, so "myfunc" collides with "MyFunc". The add must
        // throw rather than replace the entry.
        list.Add(std::make_unique<TUserDefinedFunctionContainer>(0, std::make_unique<TUserDefinedFunction>(u"myfunc")));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Duplicated key in uDictionary");
    }
    // Remove takes the internal name and must drop the entry from both lookups. An unknown name
    // gives false, not an exception.
    EXPECT_TRUE(list.Remove(u"_xlfn.NETWORKDAYS.INTL"));
    EXPECT_FALSE(list.FindByName(u"NETWORKDAYS.INTL"));
    EXPECT_FALSE(list.GetByInternalName(u"_xlfn.NETWORKDAYS.INTL"));
    EXPECT_FALSE(list.Remove(u"nothing"));
}

TEST(UserDefinedFunctions, WorkbookListBeforeRegisteredFunctionsUnderTheLock)
{
    TCustomFormulaList workbook;
    // The same name goes into the workbook list with location 1 and into the registry with
    // location 0, so the location found tells which one answered. The workbook wins, and the
    // registry is asked only when the workbook lacks the name.
    AddUserDefinedFunction(1, &workbook, 1, std::make_unique<TUserDefinedFunction>(u"Shared"));
    AddUserDefinedFunction(0, nullptr, 0, std::make_unique<TUserDefinedFunction>(u"Shared"));
    AddUserDefinedFunction(0, nullptr, 0, std::make_unique<TUserDefinedFunction>(u"OnlyGlobal"));
    EXPECT_EQ(FindUserDefinedFunction(&workbook, u"shared")->Location, 1);
    EXPECT_EQ(FindUserDefinedFunction(nullptr, u"shared")->Location, 0);
    EXPECT_TRUE(FindUserDefinedFunction(&workbook, u"OnlyGlobal"));
    EXPECT_FALSE(FindUserDefinedFunction(&workbook, u"Missing"));

    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    // Thread 0 registers at k = 0, 20, ... 180, which makes the ten names FA to FJ, while all
    // eight threads keep looking up a name that stays registered. 8 * 200 lookups give 1600 hits,
    // and one miss during an insertion would lower that count.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&found, i] {
            for (int k = 0; k < 200; ++k) {
                if (i == 0 && k % 20 == 0)
                    AddUserDefinedFunction(0, nullptr, 0,
                                           std::make_unique<TUserDefinedFunction>(u"F" + std::u16string(1, char16_t(u'A' + k / 20))));
                if (FindUserDefinedFunction(nullptr, u"OnlyGlobal"))
                    ++found;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(found.load(), 1600);
    EXPECT_TRUE(FindUserDefinedFunction(nullptr, u"FJ"));
    ClearRegisteredUserDefinedFunctions();
}

TEST(UserDefinedFunctions, AFoundRegisteredFunctionOutlivesItsRemoval)
{
    AddUserDefinedFunction(0, nullptr, 0, std::make_unique<TUserDefinedFunction>(u"Shown", u"Stored"));
    AddUserDefinedFunction(0, nullptr, 0, std::make_unique<TUserDefinedFunction>(u"Other"));
    // Lookup returns a plain pointer that the caller may go on using, so removing or clearing must
    // not destroy the container behind it.
    const TUserDefinedFunctionContainer* held = FindUserDefinedFunction(nullptr, u"shown");
    const TUserDefinedFunctionContainer* other = FindUserDefinedFunctionByInternalName(nullptr, u"OTHER");
    ASSERT_TRUE(held && other);
    // The removal runs on another thread and is joined at once, so it has finished before the
    // pointers are read again.
    std::thread([] { EXPECT_TRUE(RemoveRegisteredUserDefinedFunction(u"stored")); }).join();
    ClearRegisteredUserDefinedFunctions();
    // Under ASan a freed container would fault here.
    EXPECT_EQ(held->Function->InternalName, u"Stored");
    EXPECT_EQ(other->Function->Name, u"Other");
    EXPECT_FALSE(FindUserDefinedFunction(nullptr, u"Shown"));
    EXPECT_FALSE(RemoveRegisteredUserDefinedFunction(u"Stored"));
}
