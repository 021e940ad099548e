// Copies of the workbook object: clones and views (one model, either object
// may go first; a view keeps the workbook's stored active sheet), the objects interface of drawing code,
// and the macro bytes of binary and Open XML workbooks.
#include "TestData.h"
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <sstream>

#include "containers/Ole2File.h"
#include "core/ZuraVezException.h"
#include "drawing/sheetdrawing/EmbeddedObjects.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

// Checks what two TXlsFile objects share when one is made from the other, and what happens to the
// workbook model when either goes away. The copy tests load a file or make one, call Clone or
// CloneAsView, then change, reload or destroy one object and read cells, the active sheet and
// Workbook().Owner() through the other. The model lives as long as one object holds it, while Open
// and NewFile give only the calling object a new one. The macro tests compare stream sizes and
// checksums with a tab-separated table of expected values.
const char* const Loadings = "spss/xls/oblique-12x4-loadings.xls";

// Hands back an owning pointer, so a test can end the object's life with reset() at a chosen
// point.
std::unique_ptr<TXlsFile> Opened(const char* name)
{
    auto file = std::make_unique<TXlsFile>();
    file->Open(Utf8ToUtf16(zvtest::TestData(name)));
    return file;
}

// Reads from the object's own active sheet, so two objects on one model may give different text
// for the same row and column.
std::u16string Text(const TXlsFile& file, int32_t row, int32_t col)
{
    return file.GetCellValue(row, col).ToPlainString();
}

TEST(WorkbookCopies, CloneTakesTheSettingsAndTheWorkbook)
{
    std::unique_ptr<TXlsFile> file = Opened(Loadings);
    file->ErrorActions = 0;
    file->RecoveryMode = 1;
    file->BinaryLoaderOption = 1;
    file->Protection.OpenPassword = u"secret";
    file->SetReferenceStyle(1);
    file->SetScreenScaling(150);
    file->SetScaleFactorA(1.5);
    int32_t ends = 0;
    // Attached after the first load, so that load is not counted. The counter is captured by
    // reference and has to outlive each object that holds the handler.
    file->OnEndReading = [&ends](TExcelFile&, TVirtualCellEndReadingEventArgs&) { ++ends; };

    std::unique_ptr<TExcelFile> made = file->Clone();
    // Clone returns the base type; the cast reaches the TXlsFile members, while made keeps the
    // ownership.
    auto* clone = dynamic_cast<TXlsFile*>(made.get());
    ASSERT_NE(clone, nullptr);
    // False even though both objects hold the same workbook, as the address comparison below
    // shows: the flag is set for views, not for clones.
    EXPECT_FALSE(clone->SharesModel());
    EXPECT_EQ(clone->ErrorActions, 0);
    EXPECT_EQ(clone->RecoveryMode, 1);
    EXPECT_EQ(clone->BinaryLoaderOption, 1);
    EXPECT_EQ(clone->Protection.OpenPassword, u"secret");
    // Protection points back at its file object. A member-wise copy would leave the clone pointing
    // at the original, which is destroyed further down.
    EXPECT_EQ(clone->Protection.Owner, clone);
    EXPECT_EQ(clone->GetReferenceStyle(), 1);
    EXPECT_EQ(clone->GetScreenScaling(), 150);
    EXPECT_EQ(clone->GetScaleFactorA(), 1.5);
    // The same workbook, active sheet, file name and kept format.
    EXPECT_EQ(&clone->Workbook(), &file->Workbook());
    EXPECT_EQ(clone->GetActiveSheetIndex(), file->GetActiveSheetIndex());
    EXPECT_EQ(clone->GetFileName(), file->GetFileName());
    EXPECT_EQ(clone->GetKeptFileFormat(), file->GetKeptFileFormat());
    const std::u16string a1 = Text(*file, 1, 1);
    EXPECT_EQ(Text(*clone, 1, 1), a1);
    clone->SetActiveSheetIndex(1);
    // The clone outlives the original and keeps the workbook; opening again
    // gives it a model of its own, and the events came along.
    file.reset();
    EXPECT_EQ(Text(*clone, 1, 1), a1);
    clone->Open(Utf8ToUtf16(zvtest::TestData(Loadings)));
    // One call in total: only the clone's own Open ran after the handler was attached.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Text(*clone, 1, 1), a1);
    EXPECT_EQ(clone->Workbook().Owner(), clone);
}

// With no workbook loaded the active sheet is 0, below the first valid index of 1, and reading a
// cell throws instead of returning an empty value.
TEST(WorkbookCopies, CloneOfAnObjectWithNoFileHasNoFileEither)
{
    TXlsFile empty;
    std::unique_ptr<TExcelFile> clone = empty.Clone();
    EXPECT_EQ(clone->GetActiveSheetIndex(), 0);
    EXPECT_THROW(clone->GetCellValue(1, 1), EZuraVezCoreException);
    // Either may load on its own without touching the other.
    clone->NewFile(2);
    EXPECT_EQ(clone->GetSheetCount(), 2);
    EXPECT_EQ(empty.GetSheetCount(), 0);
}

TEST(WorkbookCopies, AViewSharesTheModelAndEitherMayGoFirst)
{
    // The view goes first: the owner's model is untouched.
    std::unique_ptr<TXlsFile> owner = Opened(Loadings);
    const std::u16string b2 = Text(*owner, 2, 2);
    {
        // The inner block ends the view's life before the owner is checked again.
        std::unique_ptr<TXlsFile> view = owner->CloneAsView();
        EXPECT_TRUE(view->SharesModel());
        EXPECT_FALSE(owner->SharesModel());
        EXPECT_EQ(&view->Workbook(), &owner->Workbook());
        EXPECT_EQ(view->GetActiveSheetIndex(), owner->GetActiveSheetIndex());
        EXPECT_EQ(view->GetFileName(), owner->GetFileName());
        EXPECT_EQ(Text(*view, 2, 2), b2);
        // A change through one object is seen through the other.
        view->SetCellValueText(2, 2, u"changed", -1);
        EXPECT_EQ(Text(*owner, 2, 2), u"changed");
    }
    EXPECT_EQ(Text(*owner, 2, 2), u"changed");
    EXPECT_EQ(owner->Workbook().Owner(), owner.get());

    // The owner goes first: the view keeps the model, which names no object.
    std::unique_ptr<TXlsFile> view = owner->CloneAsView();
    // Keeps the bare address for comparison after the owner is gone; it stays valid because the
    // view holds the model.
    const TWorkbook* model = &owner->Workbook();
    owner.reset();
    EXPECT_EQ(&view->Workbook(), model);
    // The model's two back pointers to its file object must be cleared when that object dies, or
    // they would dangle. The surviving view does not take over as owner.
    EXPECT_EQ(view->Workbook().Owner(), nullptr);
    EXPECT_EQ(view->Workbook().Globals->File, nullptr);
    EXPECT_EQ(Text(*view, 2, 2), u"changed");
    EXPECT_EQ(view->GetSheetCount(), 1);
}

TEST(WorkbookCopies, OpeningGivesTheOpeningObjectAModelOfItsOwn)
{
    std::unique_ptr<TXlsFile> owner = Opened(Loadings);
    // Text from the first model, used below to tell that the view still reads it after the owner
    // has loaded something else.
    const std::u16string a2 = Text(*owner, 2, 1);
    std::unique_ptr<TXlsFile> view = owner->CloneAsView();

    // The owner opens another file: the view keeps the first model.
    owner->Open(Utf8ToUtf16(zvtest::TestData("spss/xlsx/ortho-15x3-loadings.xlsx")));
    EXPECT_NE(&owner->Workbook(), &view->Workbook());
    EXPECT_EQ(Text(*view, 2, 1), a2);
    EXPECT_EQ(view->Workbook().Owner(), nullptr);
    EXPECT_EQ(owner->Workbook().Owner(), owner.get());
    EXPECT_FALSE(owner->SharesModel());

    // A view that opens a file stops sharing.
    std::unique_ptr<TXlsFile> second = owner->CloneAsView();
    second->NewFile(2);
    EXPECT_FALSE(second->SharesModel());
    EXPECT_EQ(second->GetSheetCount(), 2);
    EXPECT_EQ(second->Workbook().Owner(), second.get());
    EXPECT_EQ(owner->Workbook().Owner(), owner.get());
    // The owner still has its rows, so the view's NewFile replaced only the view's model and did
    // not empty the shared one.
    EXPECT_GT(owner->GetUsedRowCount(), 1);
}

TEST(WorkbookCopies, SheetsRemovedThroughOneObjectAreMissedCleanlyByTheOther)
{
    std::unique_ptr<TXlsFile> owner = std::make_unique<TXlsFile>();
    owner->NewFile(3);
    // The 7 goes on sheet 3. The view then deletes two sheets from sheet 1 on, so sheet 3 becomes
    // sheet 1 while the owner still stands on 3 in a workbook of one sheet.
    owner->SetActiveSheetIndex(3);
    owner->SetCellValueNumber(1, 1, 7, -1);
    std::unique_ptr<TXlsFile> view = owner->CloneAsView();
    view->SetActiveSheetIndex(1);
    view->DeleteSheets(2);
    // The owner's active sheet is gone: a coded error, not a freed sheet.
    try {
        owner->GetCellValue(1, 1);
        ADD_FAILURE() << "expected ZvErr 2";
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(e.ErrorCode(), ZvErr::NoOpenFile);
    }
    // This getter falls back to false where GetCellValue throws, even though the owner has no
    // valid active sheet at this point.
    EXPECT_FALSE(owner->GetHideZeros());
    // Its sheet moved up to the front.
    owner->SetActiveSheetIndex(1);
    EXPECT_EQ(owner->GetCellValue(1, 1).AsNumber(), 7);
}

TEST(WorkbookCopies, EmbeddedObjectsForwardToTheObjectQueries)
{
    std::unique_ptr<TXlsFile> file = Opened("xlsx/sheetjs__comments_stress_test.xlsx");
    for (int32_t sheet = 1; sheet <= file->GetSheetCount(); ++sheet) {
        file->SetActiveSheetIndex(sheet);
        IEmbeddedObjects& objects = file->EmbeddedObjects();
        // The counts are asserted, not just expected, because they bound the loops below: with
        // unequal counts an index valid for one side could be out of range for the other.
        ASSERT_EQ(objects.GetObjectCount(), file->GetObjectCount());
        ASSERT_EQ(objects.GetImageCount(), file->GetImageCount());
        for (int32_t i = 1; i <= objects.GetObjectCount(); ++i) {
            EXPECT_EQ(objects.GetObjectName(i), file->GetObjectName(i));
            EXPECT_EQ(objects.GetObjectShapeId(i), file->GetObjectShapeId(i));
            EXPECT_EQ(objects.GetObjectAnchor(i).Row1, file->GetObjectAnchor(i).Row1);
        }
        for (int32_t i = 1; i <= objects.GetImageCount(); ++i) {
            // Each side fills its own buffer, so both the returned value and the image bytes are
            // compared.
            std::vector<uint8_t> a, b;
            EXPECT_EQ(objects.GetImage(i, a), file->GetImage(i, b));
            EXPECT_EQ(a, b);
            EXPECT_EQ(objects.ObjectIndexOfImage(i), file->ObjectIndexOfImage(i));
        }
    }
    std::unique_ptr<TXlsFile> pictures = Opened("biff8/poi__44593.xls");
    IEmbeddedObjects& objects = pictures->EmbeddedObjects();
    EXPECT_EQ(objects.GetImageCount(), pictures->GetImageCount());
    // Object indexes start at 1, so count + 1 is the first one out of range.
    EXPECT_THROW(objects.GetObjectName(objects.GetObjectCount() + 1), EZuraVezCoreException);
}

// --- Macro bytes ---------------------------------------------------------------

struct TExpectedStream {
    // UTF-8 path, matched against the paths that ListStreams reports.
    std::string Path;
    int64_t Size;
    // CRC-32 as zlib computes it, written in hexadecimal in the table.
    uint32_t Crc;
};

// macrodata.tsv: the streams olefile and zipfile read, by file.
std::vector<TExpectedStream> ExpectedMacroStreams(const std::string& file)
{
    // A table that cannot be opened yields no lines and so an empty result, which the callers
    // notice when they check the number of streams.
    std::ifstream in(zvtest::TestData("wbcore/macrodata.tsv"));
    std::vector<TExpectedStream> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, path, size, crc;
        std::getline(fields, name, '\t');
        std::getline(fields, path, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, crc, '\t');
        // Numbers are parsed only for rows of the requested file. A row ending in 512 and 0000ff00
        // gives Size 512 and Crc 65280, since the last field is read in base 16.
        if (name == file)
            out.push_back({path, std::stoll(size), static_cast<uint32_t>(std::stoul(crc, nullptr, 16))});
    }
    return out;
}

uint32_t Crc32(const std::vector<uint8_t>& bytes)
{
    // The leading 0 is the starting value of the checksum, so an empty buffer gives 0.
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST(WorkbookCopies, MacroBytesOfABinaryWorkbookAreItsProjectStorage)
{
    const std::string name = "biff8/poi__44593.xls";
    std::unique_ptr<TXlsFile> file = Opened(name.c_str());
    // False for a binary workbook as loaded, although GetMacroData returns bytes on the next line;
    // the flag alone does not show that a file has no macros.
    EXPECT_FALSE(file->HasMacroData());
    const std::vector<uint8_t> macros = file->GetMacroData();
    ASSERT_FALSE(macros.empty());

    TMemoryStream stream(macros);
    // The macro bytes form a compound file of their own, which is opened here and read stream by
    // stream.
    TOle2File project(stream);
    std::map<std::string, std::u16string> listed;
    // Maps the readable path, used as the key in the expected table, to the form that SelectStream
    // takes.
    for (const TOle2StreamInfo& info : project.ListStreams())
        listed[Utf16ToUtf8(info.Path)] = info.SelectPath;
    const std::vector<TExpectedStream> expected = ExpectedMacroStreams(name);
    // Equal counts here and a lookup of each expected path below together rule out both lost and
    // extra streams.
    ASSERT_EQ(listed.size(), expected.size());
    for (const TExpectedStream& e : expected) {
        SCOPED_TRACE(e.Path);
        ASSERT_EQ(listed.count(e.Path), 1u);
        // Selecting comes first, since ReadSelectedStream reads whichever stream is current.
        ASSERT_TRUE(project.SelectStream(listed[e.Path], true));
        const TBytes bytes = project.ReadSelectedStream();
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), e.Size);
        EXPECT_EQ(Crc32(bytes), e.Crc);
    }
    // Nothing of the workbook came along.
    EXPECT_FALSE(project.SelectStream(u"Workbook", true));
    // The name starts with the control character 5; the hex escape ends at the S, which is not a
    // hex digit.
    EXPECT_FALSE(project.SelectStream(u"\x05SummaryInformation", true));

    // Bytes set replace the storage; no bytes are ignored.
    file->SetMacroData({});
    EXPECT_FALSE(file->HasMacroData());
    // Three bytes that are no compound file come back unchanged, so the setter stores what it gets
    // without parsing it.
    file->SetMacroData({1, 2, 3});
    EXPECT_TRUE(file->HasMacroData());
    EXPECT_EQ(file->GetMacroData(), (std::vector<uint8_t>{1, 2, 3}));
    // Another load forgets them.
    file->Open(Utf8ToUtf16(zvtest::TestData(Loadings)));
    EXPECT_FALSE(file->HasMacroData());
    EXPECT_TRUE(file->GetMacroData().empty());
}

// Here HasMacroData is true straight after loading, unlike for the binary workbook, and the bytes
// are compared whole as a single table row, without opening them as a compound file.
TEST(WorkbookCopies, MacroBytesOfAnOpenXmlWorkbookAreItsProjectPart)
{
    const std::string name = "xlsx/sheetjs__number_format.xlsm";
    std::unique_ptr<TXlsFile> file = Opened(name.c_str());
    EXPECT_EQ(file->GetKeptFileFormat(), FileFormatXlsm);
    EXPECT_TRUE(file->HasMacroData());
    const std::vector<uint8_t> macros = file->GetMacroData();
    const std::vector<TExpectedStream> expected = ExpectedMacroStreams(name);
    ASSERT_EQ(expected.size(), 1u);
    EXPECT_EQ(static_cast<int64_t>(macros.size()), expected[0].Size);
    EXPECT_EQ(Crc32(macros), expected[0].Crc);

    std::unique_ptr<TXlsFile> plain = Opened("spss/xlsx/ortho-15x3-loadings.xlsx");
    EXPECT_FALSE(plain->HasMacroData());
    EXPECT_TRUE(plain->GetMacroData().empty());
    TXlsFile none;
    // No open file is an error, whereas an open workbook without macros gives an empty vector.
    EXPECT_THROW(none.GetMacroData(), EZuraVezCoreException);
}

} // namespace
} // namespace zv
