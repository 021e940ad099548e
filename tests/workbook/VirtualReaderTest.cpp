// Virtual-mode reading of a BIFF8 stream: every cell reaches the event in
// file order, none stays in the model, and the handler chooses the sheets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "biff/BiffByteSource.h"
#include "biff/XlsRecordLoader.h"
#include "core/ZuraVezException.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "platform/Utf.h"
#include "workbook/VirtualReader.h"
#include "workbook/WorkbookFixtures.h"

namespace zv {
namespace {

using namespace zv::test;

// Sheets One (A1 1, B1 2, A2 3), Two (A1 20) and
// Three (A1 30, A2 "x").
std::vector<uint8_t> ThreeSheets()
{
    TBiff8Book book = SimpleBook({"One", "Two", "Three"});
    AddToSheet(book, 0, Number(0, 0, 15, 1));
    AddToSheet(book, 0, Number(0, 1, 15, 2));
    AddToSheet(book, 0, Number(1, 0, 15, 3));
    AddToSheet(book, 1, Number(0, 0, 15, 20));
    AddToSheet(book, 2, Number(0, 0, 15, 30));
    AddToSheet(book, 2, Label(1, 0, 15, "x"));
    return book.Build();
}

struct TSeen {
    std::vector<std::string> Cells;
};

std::string Text(const TVirtualCellReadEventArgs& a)
{
    const TVirtualCellValue& c = a.Cell();
    std::string value = c.Value.IsNumber() ? std::to_string(static_cast<int>(c.Value.AsNumber()))
                                           : Utf16ToUtf8(c.Value.ToStringValue());
    return std::to_string(c.Sheet) + ":" + std::to_string(c.Row) + ":" + std::to_string(c.Col) + "=" + value + "@" +
           Utf16ToUtf8(a.SheetName());
}

std::unique_ptr<TWorkbook> LoadVirtually(const std::vector<uint8_t>& stream,
                                         TVirtualReader::TStartReadingHandler onStart,
                                         TVirtualReader::TCellReadHandler onCell)
{
    auto book = std::make_unique<TWorkbook>(nullptr, nullptr);
    TWorkbookGlobals& globals = *book->Globals;
    TMemoryByteSource source(stream);
    globals.CreateXFMap();
    TVirtualReader reader(*book, std::move(onStart), std::move(onCell));
    try {
        TXlsRecordLoader loader(source, globals);
        loader.VirtualReader = &reader;
        book->LoadFromStream(loader, nullptr);
        loader.AfterLoad(globals);
        loader.EndLoad();
    } catch (...) {
        globals.FreeXFMap();
        throw;
    }
    globals.FreeXFMap();
    return book;
}

int32_t StoredCells(const TWorkbook& book)
{
    int32_t count = 0;
    for (int32_t i = 0; i < book.Sheets->Count(); ++i)
        count += book.Sheets->GetSheet(i)->Cells->Count();
    return count;
}

TEST(VirtualReader, CellsArriveInOrderAndStayOutOfTheModel)
{
    std::vector<std::string> seen;
    auto book = LoadVirtually(ThreeSheets(), nullptr, [&](TVirtualCellReadEventArgs& a) { seen.push_back(Text(a)); });
    // The last cell of a sheet is handed over after its EOF and names the
    // sheet read next.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:1:1=1@One", "1:1:2=2@One", "1:2:1=3@Two", "2:1:1=20@Three",
                                              "3:1:1=30@Three", "3:2:1=x@"}));
    ASSERT_EQ(book->Sheets->Count(), 3);
    EXPECT_EQ(StoredCells(*book), 0);
}

TEST(VirtualReader, TheHandlerChoosesTheSheets)
{
    {
        // No sheet named at the start: no cell events, empty sheets.
        int32_t events = 0;
        auto book = LoadVirtually(
            ThreeSheets(), [](TVirtualCellStartReadingEventArgs& a) { a.SheetToRead.clear(); },
            [&](TVirtualCellReadEventArgs&) { ++events; });
        EXPECT_EQ(events, 0);
        EXPECT_EQ(book->Sheets->Count(), 3);
        EXPECT_EQ(book->Globals->SheetCount(), 3);
    }
    {
        // Cancel on the first cell of One and go to Three: Two is an empty
        // placeholder.
        std::vector<std::string> seen;
        auto book = LoadVirtually(ThreeSheets(), nullptr, [&](TVirtualCellReadEventArgs& a) {
            seen.push_back(Text(a));
            if (a.Cell().Sheet == 1) {
                a.Stop = true;
                a.SetSheetName(u"Three");
            }
        });
        EXPECT_EQ(seen, (std::vector<std::string>{"1:1:1=1@One", "3:1:1=30@Three", "3:2:1=x@"}));
        EXPECT_EQ(book->Sheets->Count(), 3);
        EXPECT_EQ(StoredCells(*book), 0);
    }
    {
        // Starting at Two, then asking for One again: XlsErr 90.
        try {
            LoadVirtually(
                ThreeSheets(), [](TVirtualCellStartReadingEventArgs& a) { a.SheetToRead = u"Two"; },
                [&](TVirtualCellReadEventArgs& a) { a.SetSheetName(u"One"); });
            ADD_FAILURE() << "expected XlsErr 90";
        } catch (const EZuraVezXlsAdapterException& e) {
            EXPECT_EQ(static_cast<int>(e.ErrorCode()), 90);
        }
    }
}

} // namespace
} // namespace zv
