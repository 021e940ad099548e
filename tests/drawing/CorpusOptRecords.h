/*
 * Opens the manifest's plain BIFF8 workbooks one at a time, builds the drawing group's tree and
 * then the sheet trees that load against it, and hands matching records to a callback. Group
 * records are visited before those of the sheets, which follow in sheet order.
 */
#pragma once
// Every OPT record (0xF00B) of the corpus's binary workbooks: those of the
// drawing group and of every sheet drawing, with the workbook they belong to.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestData.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv::test {

// The references given to visit last only for the call: the workbook, group and trees are
// destroyed before the next file opens.
inline void ForEachCorpusOptRecord(
    const std::function<void(TXlsFile& file, const TDrawingGroup& group, const TEscherRecord& opt)>& visit)
{
    for (const auto& row : zvtest::ManifestRows()) {
        const std::string& path = row[0];
        // Kind and folder must both match, so a path under "encrypted/" is skipped whatever its
        // kind.
        if (row[1] != "biff8" || path.rfind("biff8/", 0) != 0 || !path.ends_with(".xls"))
            continue;
        SCOPED_TRACE(path);
        TXlsFile file;
        try {
            file.OpenFile(Utf8ToUtf16(zvtest::TestData(path)), FileFormatAutomatic);
        } catch (const EZuraVezException&) {
            continue;  // files that do not open are the loader tests' concern
        }
        TWorkbook& book = file.Workbook();
        TDrawingGroup group(TDrawingGroup::SheetGroupId, 0);
        // Outside the try block, so a drawing that fails to load raises its error to the caller.
        group.LoadFromRecords(book.Globals->DrawingGroup);
        // Owns the records that roots points into, so it must outlive the walk.
        std::vector<std::unique_ptr<TEscherDrawingTree>> trees;
        std::vector<const TEscherRecord*> roots{group.Root()};
        for (int32_t i = 0; i < book.Sheets->Count(); ++i) {
            TSheet* sheet = book.Sheets->GetSheet(i);
            if (!sheet->Drawing || sheet->Drawing->Count() == 0)
                continue;
            trees.push_back(std::make_unique<TEscherDrawingTree>());
            trees.back()->LoadFromRecords(*sheet->Drawing, group, sheet->IsChart());
            roots.push_back(trees.back()->Root());
        }
        // A root is null where no tree was built, as for a workbook without a drawing group.
        for (const TEscherRecord* root : roots)
            if (root)
                ForEachEscherRecord(*root, [&](const TEscherRecord& r, int) {
                    if (r.Id == 0xF00B)
                        visit(file, group, r);
                });
    }
}

} // namespace zv::test
