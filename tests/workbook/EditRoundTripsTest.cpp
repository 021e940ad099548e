// Edits that cancel out, on every workbook of the corpus and every sheet:
// rows inserted then deleted, columns likewise, a sheet copied then the copy
// deleted. The workbook reads as before: cells, formulas of every sheet,
// names and the sheets' items. An edit that raises changes nothing.
#include "TestData.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/SheetLimits.h"
#include "core/XlsCellRange.h"
#include "core/ZuraVezException.h"
#include "platform/Utf.h"
#include "workbook/CorpusFingerprint.h"
#include "workbook/RangeEditModes.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

void ExpectSame(const test::TFingerprint& got, const test::TFingerprint& want)
{
    EXPECT_EQ(got.Cells, want.Cells);
    EXPECT_EQ(got.Formulas, want.Formulas);
    EXPECT_EQ(got.Items, want.Items);
    EXPECT_EQ(got.Names, want.Names);
}

struct TEdit {
    const char* Name;
    // The edit and its undoing on the sheet; the sheet is active.
    std::function<void(TXlsFile&, int32_t sheet)> Do, Undo;
};

TEST(EditRoundTrips, EditsThatCancelOutLeaveEveryCorpusWorkbookAsItWas)
{
    const TXlsCellRange rows = TXlsCellRange::Create(2, 1, 3, 1);
    const TXlsCellRange cols = TXlsCellRange::Create(1, 2, 1, 3);
    const TXlsCellRange lower = TXlsCellRange::Create(6, 1, 9, 1);
    // Rows 2-4 (or columns B-C) whole: their heights (widths) come along, so
    // the objects of the copies sit as their sources do.
    const TXlsCellRange copied = TXlsCellRange::Create(2, 1, 4, MaxColumn() + 1);
    const TXlsCellRange copiedCols = TXlsCellRange::Create(1, 2, MaxRow() + 1, 3);
    const TEdit edits[] = {
        {"rows", [&](TXlsFile& f, int32_t) { f.InsertAndCopyRange(rows, TFlxInsertMode::ShiftRowDown); },
         [&](TXlsFile& f, int32_t) { f.DeleteRange(rows, TFlxInsertMode::ShiftRowDown); }},
        {"columns", [&](TXlsFile& f, int32_t) { f.InsertAndCopyRange(cols, TFlxInsertMode::ShiftColRight); },
         [&](TXlsFile& f, int32_t) { f.DeleteRange(cols, TFlxInsertMode::ShiftColRight); }},
        {"cells down", [&](TXlsFile& f, int32_t) { f.InsertAndCopyRange(rows, TFlxInsertMode::ShiftRangeDown); },
         [&](TXlsFile& f, int32_t) { f.DeleteRange(rows, TFlxInsertMode::ShiftRangeDown); }},
        {"rows further down", [&](TXlsFile& f, int32_t) { f.InsertAndCopyRange(lower, TFlxInsertMode::ShiftRowDown); },
         [&](TXlsFile& f, int32_t) { f.DeleteRange(lower, TFlxInsertMode::ShiftRowDown); }},
        {"rows copied",
         [&](TXlsFile& f, int32_t) { f.InsertAndCopyRange(copied, 8, 1, 2, TFlxInsertMode::ShiftRowDown); },
         [&](TXlsFile& f, int32_t) { f.DeleteRange(TXlsCellRange::Create(8, 1, 13, 1), TFlxInsertMode::ShiftRowDown); }},
        {"columns copied",
         [&](TXlsFile& f, int32_t) { f.InsertAndCopyRange(copiedCols, 1, 5, 1, TFlxInsertMode::ShiftColRight); },
         [&](TXlsFile& f, int32_t) { f.DeleteRange(TXlsCellRange::Create(1, 5, 1, 6), TFlxInsertMode::ShiftColRight); }},
        // Far out, where no corpus sheet has cells, and back.
        {"cells moved",
         [&](TXlsFile& f, int32_t) { f.MoveRange(TXlsCellRange::Create(2, 1, 5, 3), 16000, 200, TFlxInsertMode::NoneDown); },
         [&](TXlsFile& f, int32_t) {
             f.MoveRange(TXlsCellRange::Create(16000, 200, 16003, 202), 2, 1, TFlxInsertMode::NoneDown);
         }},
        {"sheet copy", [](TXlsFile& f, int32_t sheet) { f.InsertAndCopySheets(sheet, sheet + 1, 1); },
         [](TXlsFile& f, int32_t sheet) {
             f.SetActiveSheetIndex(sheet + 1);
             f.DeleteSheets(1);
         }},
    };
    int32_t edited = 0;
    for (const zvtest::TManifestRow& row : zvtest::Manifest()) {
        const std::string path = zvtest::TestData(row.Path);
        if (std::filesystem::file_size(path) > 150'000)
            continue;
        SCOPED_TRACE(row.Path);
        TXlsFile file;
        file.Protection.OpenPassword = Utf8ToUtf16(row.Password);
        try {
            file.Open(Utf8ToUtf16(path));
        } catch (const EZuraVezException&) {
            continue;  // refused or damaged
        }
        const test::TFingerprint before = test::ReadFingerprint(file);
        for (int32_t sheet = 1; sheet <= file.GetSheetCount(); ++sheet)
            for (const TEdit& edit : edits) {
                SCOPED_TRACE(std::string(edit.Name) + " on sheet " + std::to_string(sheet));
                // A workbook with a VBA project keeps its sheets (XlsErr 47).
                if (edit.Undo && std::string(edit.Name) == "sheet copy" && file.HasMacros())
                    continue;
                file.SetActiveSheetIndex(sheet);
                try {
                    edit.Do(file, sheet);
                } catch (const EZuraVezException&) {
                    ExpectSame(test::ReadFingerprint(file), before);  // refused: nothing changed
                    continue;
                }
                file.SetActiveSheetIndex(sheet);
                edit.Undo(file, sheet);
                ExpectSame(test::ReadFingerprint(file), before);
                ++edited;
            }
    }
    EXPECT_GT(edited, 300);
}

} // namespace
} // namespace zv
