// The members every workbook object owns (protection, document properties),
// what it hands to each load (the decryption data, the binary loader
// option, the file name of a file stream) and what a new file keeps.
#include <gtest/gtest.h>

#include <string>

#include "TestData.h"
#include "containers/crypto/EncryptionData.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormat.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "model/ModelTestUtil.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/EmptyFiles.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

TEST(WorkbookMembers, EncryptionKindTakesTheKnownEnginesOnly)
{
    TXlsFile file;
    EXPECT_EQ(file.Protection.GetEncryptionKind(), EncryptionKindStandard);
    for (int32_t kind : {EncryptionKindXor, EncryptionKindStrong, EncryptionKindStandard}) {
        file.Protection.SetEncryptionKind(kind);
        EXPECT_EQ(file.Protection.GetEncryptionKind(), kind);
    }
    file.Protection.SetEncryptionKind(EncryptionKindStrong);
    for (int32_t kind : {-1, 3, 100}) {
        SCOPED_TRACE(kind);
        test::ExpectXlsErr([&] { file.Protection.SetEncryptionKind(kind); }, 54);
        EXPECT_EQ(file.Protection.GetEncryptionKind(), EncryptionKindStrong);
    }
    file.Protection.OpenPassword = u"secret";
    EXPECT_EQ(file.Protection.GetOpenPassword(), u"secret");
    // A clone takes the kind with the password.
    const std::unique_ptr<TExcelFile> clone = file.Clone();
    EXPECT_EQ(clone->Protection.GetEncryptionKind(), EncryptionKindStrong);
    EXPECT_EQ(clone->Protection.GetOpenPassword(), u"secret");
    EXPECT_EQ(clone->Protection.Owner, clone.get());
}

TEST(WorkbookMembers, ProtectionAnswersWhatTheWorkbookStores)
{
    TXlsFile file;
    EXPECT_EQ(file.Protection.Owner, &file);
    // The owner's checks hold: no file, no answer.
    test::ExpectZvErr([&] { file.Protection.GetReadOnlyRecommended(); }, 2);
    test::ExpectZvErr([&] { file.Protection.GetWorkbookHasPassword(); }, 2);
    test::ExpectZvErr([&] { file.Protection.GetSharedWorkbookHasPassword(); }, 2);

    file.NewFile(1);
    EXPECT_FALSE(file.Protection.GetReadOnlyRecommended());
    EXPECT_FALSE(file.Protection.GetWorkbookHasPassword());
    EXPECT_FALSE(file.Protection.GetSharedWorkbookHasPassword());

    file.SetReadOnlyRecommended(true);
    EXPECT_TRUE(file.Protection.GetReadOnlyRecommended());
    // A password alone protects nothing; with structure protection it does.
    file.SetWorkbookPassword(u"book", {});
    EXPECT_FALSE(file.Protection.GetWorkbookHasPassword());
    file.SetWorkbookPassword(u"book", {false, true});
    EXPECT_TRUE(file.Protection.GetWorkbookHasPassword());
    file.SetSharedWorkbookPassword(u"rev", true);
    EXPECT_TRUE(file.Protection.GetSharedWorkbookHasPassword());
    file.SetSharedWorkbookPassword(u"rev", false);
    EXPECT_FALSE(file.Protection.GetSharedWorkbookHasPassword());

    // Settings of no workbook answer no.
    const TProtection alone;
    EXPECT_FALSE(alone.GetReadOnlyRecommended() || alone.GetWorkbookHasPassword() ||
                 alone.GetSharedWorkbookHasPassword());
}

TEST(WorkbookMembers, DocumentPropertiesAndDecryptionDataKnowTheObject)
{
    TXlsFile file;
    EXPECT_EQ(file.DocumentProperties.Owner, &file);
    file.Protection.OpenPassword = u"pw";
    TEncryptionData data(&file.Protection);
    EXPECT_EQ(data.GetProtectionOption(), &file);
    EXPECT_EQ(data.Password, u"pw");
    EXPECT_FALSE(data.HasPasswordEvent());
    EXPECT_EQ(TEncryptionData(nullptr).GetProtectionOption(), nullptr);

    // The password request names the workbook object being opened.
    const TCoreExcelFile* asked = nullptr;
    file.Protection.OpenPassword.clear();
    file.Protection.OnPassword = [&asked](TOnPasswordEventArgs& e) {
        asked = e.WorkbookFile;
        e.Password = u"password";
    };
    file.Open(Utf8ToUtf16(zvtest::TestData("encrypted/poi__password.xls")));
    EXPECT_EQ(asked, &file);
}

// sheetjs__1904.xls keeps XF extensions whose checksum matches its XF records.
TEST(WorkbookMembers, BinaryLoaderOptionOneLeavesXFExtensionsUnapplied)
{
    const std::u16string path = Utf8ToUtf16(zvtest::TestData("biff8/sheetjs__1904.xls"));
    TXlsFile applied;
    applied.Open(path);
    TXlsFile unapplied;
    unapplied.BinaryLoaderOption = 1;
    unapplied.Open(path);
    ASSERT_EQ(applied.GetCellFormatCount(), unapplied.GetCellFormatCount());
    int32_t differ = 0;
    for (int32_t xf = 0; xf < applied.GetCellFormatCount(); ++xf) {
        TZvFormat a, u;
        applied.GetFormatRecord(xf, a);
        unapplied.GetFormatRecord(xf, u);
        differ += !(a == u);
    }
    EXPECT_GT(differ, 0);
    // The option reaches every load, not only the first.
    TXlsFile again;
    again.BinaryLoaderOption = 1;
    again.NewFile(1);
    again.Open(path);
    for (int32_t xf = 0; xf < applied.GetCellFormatCount(); ++xf) {
        TZvFormat u, v;
        unapplied.GetFormatRecord(xf, u);
        again.GetFormatRecord(xf, v);
        EXPECT_TRUE(u == v) << "XF " << xf;
    }
}

TEST(WorkbookMembers, FileStreamsNameTheWorkbook)
{
    const std::string path = zvtest::TestData("biff2-4/poi__testEXCEL_4.xls");
    TXlsFile file;
    TFileStream stream(path);
    file.OpenFromStream(stream);
    EXPECT_EQ(file.GetFileName(), Utf8ToUtf16(path));
    EXPECT_EQ(file.GetActiveSheetName(), u"poi__testEXCEL_4");
    // A failed open keeps no name.
    TMemoryStream text(std::vector<uint8_t>{'n', 'o', ' ', 'b', 'o', 'o', 'k'});
    EXPECT_THROW(file.OpenFromStream(text), EZuraVezXlsAdapterException);
    EXPECT_EQ(file.GetFileName(), u"");
}

TEST(WorkbookMembers, NewFilesKeepTheOneEmptyContainer)
{
    const std::vector<uint8_t> empty = EmptyWorkbookContainer();
    for (int32_t version = 0; version <= 5; ++version) {
        SCOPED_TRACE(version);
        TXlsFile file;
        file.NewFile(2, version);
        EXPECT_EQ(file.KeptContainer(), empty);
    }
}

TEST(WorkbookMembers, AViewMovesOnlyItsOwnActiveSheet)
{
    TXlsFile owner;
    owner.NewFile(3);
    const std::unique_ptr<TXlsFile> view = owner.CloneAsView();
    view->SetActiveSheetIndex(3);
    EXPECT_EQ(view->GetActiveSheetIndex(), 3);
    EXPECT_EQ(owner.GetActiveSheetIndex(), 1);
    EXPECT_EQ(owner.Workbook().ActiveSheet(), 0);
    EXPECT_TRUE(owner.GetSheetSelected(1));
    EXPECT_FALSE(owner.GetSheetSelected(3));
    // The owner's choice is the workbook's.
    owner.SetActiveSheetIndex(2);
    EXPECT_EQ(owner.Workbook().ActiveSheet(), 1);
    EXPECT_TRUE(view->GetSheetSelected(2));
    EXPECT_EQ(view->GetActiveSheetIndex(), 3);
}

TEST(WorkbookMembers, SheetKindsAndSelectedFlags)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__34775.xls")));
    EXPECT_EQ(file.GetSheetKind(1), SheetKindWorksheet);
    EXPECT_EQ(file.GetSheetKind(2), SheetKindChart);
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__60405.xls")));
    EXPECT_EQ(file.GetSheetKind(2), SheetKindMacroSheet);

    file.NewFile(3);
    file.SetSheetSelected(3, true);
    EXPECT_TRUE(file.GetSheetSelected(1));
    EXPECT_FALSE(file.GetSheetSelected(2));
    EXPECT_TRUE(file.GetSheetSelected(3));
    file.SetSheetSelected(1, false);
    EXPECT_FALSE(file.GetSheetSelected(1));
    for (int32_t sheet : {0, 4}) {
        test::ExpectXlsErr([&] { file.GetSheetSelected(sheet); }, 34);
        test::ExpectXlsErr([&] { file.SetSheetSelected(sheet, true); }, 34);
        test::ExpectXlsErr([&] { file.GetSheetKind(sheet); }, 34);
    }
}

// A sheet selected beside the active one, then made active in turn: each
// activation deselects just the sheets selected since the last, not every
// sheet of the book, and leaves that one alone selected.
TEST(WorkbookMembers, SelectingSheetsOneByOneWalksNoWholeList)
{
    TXlsFile file;
    file.NewFile(40);
    file.SetActiveSheetIndex(1);
    const uint64_t walks = file.Workbook().Sheets->WholeListWalks().Selection;
    for (int32_t sheet = 2; sheet <= 40; ++sheet) {
        file.SetSheetSelected(sheet, true);
        EXPECT_TRUE(file.GetSheetSelected(sheet - 1));
        file.SetActiveSheetIndex(sheet);
        EXPECT_FALSE(file.GetSheetSelected(sheet - 1));
        EXPECT_TRUE(file.GetSheetSelected(sheet));
    }
    EXPECT_EQ(file.Workbook().Sheets->WholeListWalks().Selection, walks);
    // Deselected by itself, then selected again and activated away from.
    file.SetSheetSelected(40, false);
    file.SetSheetSelected(7, true);
    file.SetSheetSelected(9, true);
    file.SetActiveSheetIndex(3);
    for (int32_t sheet = 1; sheet <= 40; ++sheet)
        EXPECT_EQ(file.GetSheetSelected(sheet), sheet == 3) << sheet;
    EXPECT_EQ(file.Workbook().Sheets->WholeListWalks().Selection, walks);
}

TEST(WorkbookMembers, OutlineLevelOfOneRow)
{
    TXlsFile file;
    file.NewFile(1);
    file.SetRowOutlineLevel(3, 2);
    EXPECT_EQ(file.GetRowOutlineLevel(3), 2);
    EXPECT_EQ(file.GetRowOutlineLevel(2), 0);
    EXPECT_EQ(file.GetRowOutlineLevel(4), 0);
    test::ExpectZvErr([&] { file.SetRowOutlineLevel(0, 1); }, 3);
}

// An Open XML workbook that asks for a full calculation on load is not
// calculated here: the stored results stand and the calculation is pending.
TEST(WorkbookMembers, StoredRecalculationFlagLeavesResultsStanding)
{
    TXlsFile file;
    file.Open(Utf8ToUtf16(zvtest::TestData("appearance/formats.xlsx")));
    EXPECT_TRUE(file.GetStoredRecalcFlag());
    EXPECT_TRUE(file.GetRecalcPending());
    EXPECT_FALSE(file.IsRecalculating());
    EXPECT_EQ(file.GetRecalcMode(), 0);
    // A binary file never asks for it.
    file.Open(Utf8ToUtf16(zvtest::TestData("biff8/poi__60405.xls")));
    EXPECT_FALSE(file.GetStoredRecalcFlag());
    EXPECT_FALSE(file.GetRecalcPending());
}

} // namespace
} // namespace zv
