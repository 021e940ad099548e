// Protection, passwords and protected ranges set through the workbook object,
// and the record defaults of BOOKEXT and WRITEACCESS.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ErrorCodes.h"
#include "WorkbookFixtures.h"
#include "core/ZuraVezException.h"
#include "model/ProtectedRanges.h"
#include "model/ProtectionRecords.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zvtest::CodeOf;

using test::Bytes;
using test::TBiff8Book;
using test::TRec;
using test::Word;

// Stores protection, password and option values in a workbook built in memory and reads them back.
// Open turns a one-sheet BIFF8 book plus extra records into a compound file and loads it into the
// shared member file. The tests then go through setters and getters of file, and some look beneath
// at the records or lists of the model. Where a call is refused, tests check both the error code
// and that the earlier state still stands. Open has to come first, since a workbook that is not
// open answers with code 1002. The tests without this fixture work on the range list, a single
// range or the password event directly.
class ProtectionSettersTest : public ::testing::Test {
protected:
    // May be called again within one test: the new book then takes the place of the one loaded
    // before.
    void Open(const std::vector<TRec>& globalsRecords = {}, const std::vector<TRec>& sheetRecords = {})
    {
        TBiff8Book book = test::SimpleBook({"Sheet1"});
        // The first two globals records keep their place in front, and the extra ones follow in
        // the order given. The book must therefore already hold at least two records.
        book.Globals.insert(book.Globals.begin() + 2, globalsRecords.begin(), globalsRecords.end());
        for (const TRec& r : sheetRecords)
            test::AddToSheet(book, 0, r);
        // The stream lives only until Open returns, so what the tests read later has to come from
        // what file took in here.
        TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
        file.OpenFromStream(stream);
    }

    // Sets only the name and the cells, so the password hash and the descriptor keep the defaults
    // of a new range.
    static TProtectedRange Range(const std::u16string& name, std::vector<TXlsCellRange> ranges)
    {
        TProtectedRange r;
        r.Name = name;
        r.Ranges = std::move(ranges);
        return r;
    }

    TXlsFile file;
};

// Every option stored reads back, whatever the others are; the records are
// created on the first store.
TEST_F(ProtectionSettersTest, SheetProtectionOptionsRoundTrip)
{
    Open();
    EXPECT_EQ(file.GetProtectedRangeCount(), 0);
    TSheetProtectionOptions o;
    // The pointers stay valid through the loop because o is only assigned to, never replaced by
    // another object.
    bool* const fields[] = {&o.Contents,         &o.Objects,       &o.Scenarios,   &o.FormatCells,
                            &o.FormatColumns,    &o.FormatRows,    &o.InsertColumns, &o.InsertRows,
                            &o.InsertHyperlinks, &o.DeleteColumns, &o.DeleteRows,    &o.SelectLockedCells,
                            &o.Sort,             &o.AutoFilter,    &o.PivotTables,   &o.SelectUnlockedCells};
    // Each pass stores one flag alone and then the other fifteen without it. For i = 3 that is
    // FormatCells alone, then everything but FormatCells. A flag that shares a bit with another,
    // or is stored inverted but read back plainly, fails one of the two comparisons.
    for (size_t i = 0; i < std::size(fields); ++i) {
        SCOPED_TRACE(i);
        o = TSheetProtectionOptions::Empty();
        *fields[i] = true;
        file.SetSheetProtection(o);
        EXPECT_EQ(file.GetSheetProtection(), o);
        o = TSheetProtectionOptions{true, true, true, true, true, true, true, true,
                                    true, true, true, true, true, true, true, true};
        *fields[i] = false;
        file.SetSheetProtection(o);
        EXPECT_EQ(file.GetSheetProtection(), o);
    }
    // Unprotecting keeps PROTECT as a record holding 0.
    file.SetSheetProtection(TSheetProtectionOptions::Empty());
    EXPECT_FALSE(file.GetSheetProtection().Contents);
    EXPECT_FALSE(file.IsSheetPasswordProtected());
}

// A header of a file shorter than its bits is completed before it is changed;
// bits above the known ones stay as the file had them.
TEST_F(ProtectionSettersTest, ShortHeaderIsCompletedBeforeItChanges)
{
    // This body has 2 + 10 + 2 + 1 = 15 bytes and ends just before the two 32-bit values that a
    // full header carries.
    Open({}, {{0x0867, Bytes().u16(0x0867).zeros(10).u16(2).u8(1).v}});
    TSheetProtectionOptions o;
    o.Contents = o.Sort = true;
    file.SetSheetProtection(o);
    EXPECT_EQ(file.GetSheetProtection(), o);
    const TSheet& sheet = file.ActiveSheet();
    // Still one record: the loaded header was completed in place, not joined by a second one. Its
    // size grows from 15 to 15 + 4 + 4 = 23 bytes.
    ASSERT_EQ(sheet.FeatureRecords->Count(), 1);
    const auto* header = dynamic_cast<const TxBaseRecord*>(sheet.FeatureRecords->GetItem(0));
    ASSERT_EQ(header->GetDataSize(), 23);
    EXPECT_EQ(header->GetCardinal(15), 0xFFFFFFFF);
    // 0x0800 is Sort. The two lowest bits mean that objects and scenarios may be edited, the
    // reverse of the option fields, so they are set here because o leaves Objects and Scenarios
    // false.
    EXPECT_EQ(SheetProtectAllowedBits(header->GetData()), 0x0800u | 0x0003u);

    TRecordPtr<TxBaseRecord> fresh = CreateSheetProtectHeader(0x8000 | 0x4400);
    // Storing replaces the bits instead of adding to them: 0x4400 from the creation must be gone
    // when the value reads back as 0x0004.
    SetSheetProtectAllowedBits(*fresh, 0x0004);
    EXPECT_EQ(SheetProtectAllowedBits(fresh->GetData()), 0x0004u);
}

TEST_F(ProtectionSettersTest, PasswordsAreCheckedBeforeAnythingChanges)
{
    Open();
    TSheetProtectionOptions sheet;
    sheet.Contents = true;
    // Sixteen characters, which the sheet and the workbook setter both refuse with code 53 before
    // they store the options passed along.
    const std::u16string tooLong = u"1234567890123456";
    EXPECT_EQ(CodeOf([&] { file.SetSheetPassword(tooLong, sheet); }), 53);
    EXPECT_FALSE(file.GetSheetProtection().Contents);
    file.SetSheetPassword(u"abc", sheet);
    EXPECT_TRUE(file.IsSheetPasswordProtected());
    EXPECT_TRUE(file.GetSheetProtection().Contents);
    // For a sheet, an empty text removes the password.
    file.SetSheetPassword(u"", sheet);
    EXPECT_FALSE(file.IsSheetPasswordProtected());

    // An empty workbook password stores verifier 0: the structure is locked
    // without a password.
    const TWorkbookProtectionOptions structure{false, true};
    EXPECT_EQ(CodeOf([&] { file.SetWorkbookPassword(tooLong, structure); }), 53);
    EXPECT_EQ(file.GetWorkbookProtection(), TWorkbookProtectionOptions::Empty());
    file.SetWorkbookPassword(u"", structure);
    EXPECT_EQ(file.GetWorkbookProtection(), structure);
    EXPECT_FALSE(file.IsWorkbookPasswordProtected());
    file.SetWorkbookPassword(u"book", structure);
    EXPECT_TRUE(file.IsWorkbookPasswordProtected());
    // Changing the flags alone leaves the password in place, so new options can be stored without
    // knowing it.
    file.SetWorkbookProtection(TWorkbookProtectionOptions{true, false});
    EXPECT_EQ(file.GetWorkbookProtection(), (TWorkbookProtectionOptions{true, false}));
    EXPECT_TRUE(file.IsWorkbookPasswordProtected());

    file.SetSharedWorkbookPassword(u"", true);
    EXPECT_TRUE(file.GetSharedWorkbookProtection());
    EXPECT_FALSE(file.IsSharedWorkbookPasswordProtected());
    file.SetSharedWorkbookPassword(u"rev", true);
    EXPECT_TRUE(file.IsSharedWorkbookPasswordProtected());
    // Unlike the workbook flags above, switching shared protection off also ends its password
    // state.
    file.SetSharedWorkbookProtection(false);
    EXPECT_FALSE(file.IsSharedWorkbookPasswordProtected());
}

// A password set here replaces the salted hash an Open XML file stored.
TEST_F(ProtectionSettersTest, PasswordsReplaceStoredHashes)
{
    Open({Word(0x0012, 1)});
    // The hashes go straight into the model because the book opened here is BIFF8. A hash value
    // alone is enough for both password queries to answer true.
    file.Workbook().Globals->WorkbookProtectionHash.HashValue = u"aGFzaA==";
    file.ActiveSheet().ProtectionHash.HashValue = u"aGFzaA==";
    EXPECT_TRUE(file.IsWorkbookPasswordProtected());
    EXPECT_TRUE(file.IsSheetPasswordProtected());
    // Even an empty password has to clear the hash, or the workbook would still count as protected
    // by the old one.
    file.SetWorkbookPassword(u"", TWorkbookProtectionOptions{false, true});
    file.SetSheetPassword(u"", TSheetProtectionOptions::Empty());
    EXPECT_FALSE(file.IsWorkbookPasswordProtected());
    EXPECT_FALSE(file.IsSheetPasswordProtected());
    EXPECT_TRUE(file.GetWorkbookPasswordHash().IsEmpty());
}

TEST_F(ProtectionSettersTest, ProtectedRangesAddAndDelete)
{
    Open();
    file.AddProtectedRange(Range(u"Input 1", {TXlsCellRange::Create(1, 1, 2, 2)}));
    file.AddProtectedRange(Range(u"Totals.all_2", {}));
    ASSERT_EQ(file.GetProtectedRangeCount(), 2);
    // Words that only start like a cell are names.
    for (const char16_t* name : {u"B7 total", u"XFE1", u"R2C3x", u"A0"}) {
        // Each name is accepted as the third range and deleted at once, so index 3 fits on every
        // pass. XFE is one column past the last, XFD, and A0 has no valid row, so neither is a
        // cell.
        file.AddProtectedRange(Range(name, {}));
        file.DeleteProtectedRange(3);
    }
    EXPECT_EQ(file.GetProtectedRange(1).Ranges, std::vector<TXlsCellRange>{TXlsCellRange::Create(1, 1, 2, 2)});
    // The workbook object counts rows and columns from 1, the model from 0: rows and columns 1 to
    // 2 are stored as 0 to 1.
    EXPECT_EQ(file.ActiveSheet().ProtectedRanges.GetItem(0).Ranges[0], TXlsCellRange::Create(0, 0, 1, 1));

    // 1168 is an empty name and 1170 one already taken, ignoring case. 1171 covers bad characters
    // or a bad start, and names that read as a cell in A1 or R1C1 style, down to a bare "rc".
    const struct {
        const char16_t* Name;
        int Code;
    } refused[] = {{u"", 1168},      {u"1st", 1171},     {u"a-b", 1171},  {u" lead", 1171},
                   {u"INPUT 1", 1170}, {u"b7", 1171},      {u"XFD1", 1171}, {u"R2C3", 1171},
                   {u"rc", 1171}};
    for (const auto& c : refused) {
        // Narrows the name one character at a time, which works because these names are plain
        // ASCII.
        SCOPED_TRACE(std::string(c.Name, c.Name + std::char_traits<char16_t>::length(c.Name)));
        EXPECT_EQ(CodeOf([&] { file.AddProtectedRange(Range(c.Name, {})); }), c.Code);
        EXPECT_EQ(file.GetProtectedRangeCount(), 2);
    }

    // Indexes run from 1 to the count, here 2, so 0 and 3 are the nearest wrong ones on either
    // side.
    EXPECT_EQ(CodeOf([&] { file.DeleteProtectedRange(0); }), 1005);
    EXPECT_EQ(CodeOf([&] { file.DeleteProtectedRange(3); }), 1005);
    file.DeleteProtectedRange(1);
    ASSERT_EQ(file.GetProtectedRangeCount(), 1);
    EXPECT_EQ(file.GetProtectedRange(1).Name, u"Totals.all_2");
    // The deleted name is free again, the remaining one still taken.
    file.AddProtectedRange(Range(u"input 1", {}));
    EXPECT_EQ(CodeOf([&] { file.AddProtectedRange(Range(u"totals.ALL_2", {})); }), 1170);
    file.ClearProtectedRanges();
    EXPECT_EQ(file.GetProtectedRangeCount(), 0);
    // An empty list has its own code, 1006, where a wrong index in a filled list gives 1005.
    EXPECT_EQ(CodeOf([&] { file.GetProtectedRange(1); }), 1006);
}

TEST(ProtectedRangeList, CheckAgainstItsOwnIndex)
{
    TProtectedRangeList list;
    TProtectedRange a;
    a.Name = u"First";
    list.Add(a);
    list.CheckRange(a, 0);  // the range at its own index keeps its name
    // At index 1 the same name belongs to another range, the one at 0, and so counts as a
    // duplicate.
    EXPECT_THROW(list.CheckRange(a, 1), EZuraVezCoreException);
    // Loaded ranges keep what the file says, repeated or odd names too.
    TProtectedRange odd;
    odd.Name = u"first";
    list.AddLoaded(odd);
    EXPECT_EQ(list.Count(), 2);
    // Both ranges match without regard to case, and the lookup returns the lower index.
    EXPECT_EQ(list.IndexOf(u"FIRST"), 0);
}

// Deletions in a row, and ranges loaded between them, leave every name
// found at its new place (the first range of a repeated name).
TEST(ProtectedRangeList, NamesFollowDeletionsInARow)
{
    TProtectedRangeList list;
    auto named = [](const char16_t* name) {
        TProtectedRange r;
        r.Name = name;
        return r;
    };
    for (const char16_t* name : {u"A", u"B", u"C", u"D"})
        list.Add(named(name));
    list.AddLoaded(named(u"b"));
    // The list goes from A B C D b to C D b, and the next load makes it C D b a. With the first B
    // gone, a lookup of that name has to move on to the loaded b at index 2.
    list.Delete(0);
    list.Delete(0);
    list.AddLoaded(named(u"a"));
    const struct {
        const char16_t* Name;
        int32_t Index;
    } found[] = {{u"c", 0}, {u"D", 1}, {u"B", 2}, {u"A", 3}};
    for (const auto& f : found)
        EXPECT_EQ(list.IndexOf(f.Name), f.Index);
    // Leaves C b a, so D is free to be added again at index 3 while "c" is still refused.
    list.Delete(1);
    EXPECT_EQ(list.IndexOf(u"D"), -1);
    EXPECT_EQ(list.IndexOf(u"a"), 2);
    list.Add(named(u"D"));
    EXPECT_EQ(list.IndexOf(u"d"), 3);
    EXPECT_THROW(list.Add(named(u"c")), EZuraVezCoreException);
}

TEST(ProtectedRange, RangesHashAndDescriptor)
{
    TProtectedRange r;
    r.Password = u"clear";
    // Setting a hash drops the clear password, so a range does not carry two that disagree.
    r.SetPasswordHash(u"CC1A");
    EXPECT_TRUE(r.Password.empty());
    // Returns the message of the exception, or an empty text if nothing was thrown, so a call that
    // wrongly succeeds fails the comparison.
    const auto code = [](const std::function<void()>& call) -> std::u16string {
        try {
            call();
        } catch (const EZuraVezCoreException& e) {
            return e.Message();
        }
        return u"";
    };
    EXPECT_EQ(code([&] { r.SetRanges(nullptr); }), u"The parameter \"aRanges\" cannot be null.");
    const std::vector<TXlsCellRange> withNull = {TXlsCellRange::Create(1, 1, 1, 1), TXlsCellRange::CreateNull()};
    EXPECT_EQ(code([&] { r.SetRanges(&withNull); }), u"The parameter \"aRanges[1]\" cannot be null.");
    // The list is refused as a whole: the valid first range is not kept either.
    EXPECT_TRUE(r.Ranges.empty());
    const std::vector<TXlsCellRange> empty;
    r.SetRanges(&empty);
    // Comparing the whole object shows that an empty list is accepted and that only the hash
    // differs from a new range.
    EXPECT_EQ(r, [&] {
        TProtectedRange same;
        same.SetPasswordHash(u"CC1A");
        return same;
    }());
    const std::vector<uint8_t> bytes = {1, 2};
    r.SetSecurityDescriptor(&bytes);
    EXPECT_EQ(r.SecurityDescriptor, bytes);
    // Here null clears the value, whereas SetRanges refuses it.
    r.SetSecurityDescriptor(nullptr);
    EXPECT_TRUE(r.SecurityDescriptor.empty());
}

TEST_F(ProtectionSettersTest, WriteAccessUserIsCutAndPadded)
{
    Open();
    file.SetWriteAccessUser(u"nobody");  // no WRITEACCESS: nothing stored
    EXPECT_EQ(file.GetWriteAccessUser(), u"");

    // 2 + 1 + 3 + 106 = 112 bytes, the size the record must still have after the name changes.
    Open({{0x005C, Bytes().u16(3).u8(0).chars("Bob").zeros(106).v}});
    EXPECT_EQ(file.GetWriteAccessUser(), u"Bob");
    const std::u16string forty(40, u'x');
    file.SetWriteAccessUser(forty);
    EXPECT_EQ(file.GetWriteAccessUser(), forty.substr(0, 31));
    const TxBaseRecord& access = *file.Workbook().Globals->FileEncryption.WriteAccess;
    EXPECT_EQ(access.GetDataSize(), 112);
    // This byte was zero when loaded, so 0x20 shows that the rest of the record is filled with
    // spaces.
    EXPECT_EQ(access.GetByte(111), 0x20);
}

TEST_F(ProtectionSettersTest, BookExtDefaultsAndShortRecords)
{
    Open();
    EXPECT_EQ(file.GetBookExtOptions(), TBookExtOptions());
    EXPECT_TRUE(file.GetBookExtOptions().ShowInkAnnotation);
    TRecordPtr<TBookExtRecord> fresh = TBookExtRecord::CreateFromOptions(TBookExtOptions());
    // The full record has 22 bytes, with the last two option bytes at offsets 20 and 21.
    EXPECT_EQ(fresh->GetDataSize(), 22);
    EXPECT_EQ(fresh->GetByte(20), 0x02);
    EXPECT_EQ(fresh->GetWord(0), 0x0863);

    TBookExtOptions all{true, true, true, true, true, true};
    file.SetBookExtOptions(all);
    EXPECT_EQ(file.GetBookExtOptions(), all);

    // A record of 20 bytes has no room for the last two option bytes.
    Open({{0x0863, Bytes().u16(0x0863).zeros(10).u32(20).u32(0x06).v}});
    TBookExtOptions read = file.GetBookExtOptions();
    EXPECT_TRUE(read.HidePivotFieldList && read.FilterPrivacy);
    // Options without a byte in the record read as false, even ShowInkAnnotation, whose default is
    // true.
    EXPECT_FALSE(read.ShowInkAnnotation || read.PromptedSolutions || read.PublishItems);
    file.SetBookExtOptions(all);
    // The store does not lengthen the record: the two options that fit are kept, the other four
    // are dropped, and the size stays 20.
    EXPECT_EQ(file.GetBookExtOptions(), (TBookExtOptions{true, true, false, false, false, false}));
    EXPECT_EQ(file.Workbook().Globals->BookExt->GetDataSize(), 20);
}

TEST_F(ProtectionSettersTest, FileSharingFromHashTexts)
{
    EXPECT_EQ(ReservationHashFromText(u"CC1A"), 0xCC1A);
    EXPECT_EQ(ReservationHashFromText(u"cc1a"), 0xCC1A);
    EXPECT_EQ(ReservationHashFromText(u""), 0);
    // Five digits give 0 instead of a shortened value, while a character that is not hexadecimal
    // throws.
    EXPECT_EQ(ReservationHashFromText(u"CC1A0"), 0);
    EXPECT_THROW(ReservationHashFromText(u"G1"), EZuraVezXlsAdapterException);

    // PROTECT 2 is no protection; WRITEPROT alone is no reservation.
    Open({Word(0x0012, 2), {0x0086, {}}});
    EXPECT_FALSE(file.GetWorkbookProtection().Structure);
    EXPECT_FALSE(file.IsWriteReserved());
    // The loaded 0x0086 record is still there, so this call is enough to make a reservation. After
    // a reservation has been cleared, the same call leaves IsWriteReserved false.
    file.SetReadOnlyRecommended(true);
    EXPECT_TRUE(file.IsWriteReserved());
}

TEST_F(ProtectionSettersTest, CalculationAndWriterModes)
{
    Open();
    EXPECT_FALSE(file.GetDates1904());
    file.SetDates1904(true);
    EXPECT_TRUE(file.GetDates1904());
    EXPECT_FALSE(file.GetIsChartSheet());
    EXPECT_EQ(file.GetCalcIdMode(), 0);  // the writer puts no calcId unless asked
    file.SetCalcIdMode(1);
    EXPECT_EQ(file.GetCalcIdMode(), 1);
    EXPECT_EQ(file.GetFullCalcOnLoadMode(), 0);
    EXPECT_EQ(file.GetTableStyleCount(), 0);
    EXPECT_EQ(file.GetCustomDataCount(), 0);
    TXlsFile closed;
    EXPECT_EQ(CodeOf([&] { closed.SetSheetProtection({}); }), 1002);
    // The range has an empty name, which an open workbook refuses with 1168. Getting 1002 shows
    // that the check for an open file comes first.
    EXPECT_EQ(CodeOf([&] { closed.AddProtectedRange({}); }), 1002);
    EXPECT_EQ(CodeOf([&] { closed.SetDates1904(true); }), 1002);
}

} // namespace
} // namespace zv

namespace zv {
namespace {

TEST(Protection, PasswordEventOnlyWhenAssigned)
{
    TProtection protection;
    TOnPasswordEventArgs args(nullptr);
    EXPECT_FALSE(protection.HasPasswordEvent());
    // Without a handler the call does nothing and leaves the arguments as they were.
    protection.DoPassword(args);
    EXPECT_TRUE(args.Password.empty());
    // The handler receives the arguments by reference, which is how the password gets back to the
    // caller of DoPassword.
    protection.OnPassword = [](TOnPasswordEventArgs& a) { a.Password = u"given"; };
    EXPECT_TRUE(protection.HasPasswordEvent());
    protection.DoPassword(args);
    EXPECT_EQ(args.Password, u"given");
}

} // namespace
} // namespace zv
