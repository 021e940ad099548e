// Prints the OfficeArt drawings of a binary workbook: the records of the
// drawing groups and of every sheet's drawing in file order (depth, id,
// instance, body length), and the pictures of the blip store (index, kind,
// size and CRC-32 of the bytes given out).
//   escherdump FILE
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

#include <zlib.h>

#include <cstdio>
#include <string>

using namespace zv;

namespace {

const char* KindName(TXlsImgType kind)
{
    // Indexed by the enum's numeric value, so the names must stay in the order of TXlsImgType:
    // value 3 prints "png".
    static const char* names[] = {"emf", "wmf", "jpeg", "png", "bmp", "pict", "tiff", "gif", "unknown"};
    return names[static_cast<int>(kind)];
}

// Walks the tree depth by depth through ForEachEscherRecord. A null root prints nothing, so
// callers can pass Root() unchecked.
void PrintTree(const TEscherRecord* root)
{
    if (!root)
        return;
    ForEachEscherRecord(*root, [](const TEscherRecord& r, int depth) {
        std::printf("record\t%d\t0x%04X\t%d\t%d\n", depth, r.Id, r.GetInstance(), r.Length);
    });
}

void PrintPictures(const TDrawingGroup& group)
{
    const TEscherBStoreRecord* store = group.GetBStore();
    // Blip indices start at 1, hence the inclusive bound. The store test sits in the loop
    // condition, so a group with no store prints no pictures.
    for (int32_t i = 1; store && i <= store->GetCount(); ++i) {
        const TEscherBSERecord* entry = store->GetEntry(i);
        // A skipped entry still uses up its index: if entry 2 is null, the lines go from 1 to 3.
        if (!entry)
            continue;
        TBytes bytes;
        const TXlsImgType kind = entry->SaveBlip(&bytes);
        // The inner call yields zlib's starting value, 0, so a picture with no bytes prints size 0
        // and CRC 00000000.
        const uLong crc = crc32(crc32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size()));
        std::printf("picture\t%d\t%s\t%zu\t%08lx\n", i, KindName(kind), bytes.size(), crc);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: escherdump FILE\n");
        return 2;
    }
    try {
        TXlsFile file;
        file.OpenFile(Utf8ToUtf16(argv[1]), FileFormatAutomatic);
        TWorkbook& book = file.Workbook();
        TDrawingGroup group(TDrawingGroup::SheetGroupId, 0);
        TDrawingGroup hfGroup(TDrawingGroup::HeaderFooterGroupId, 14);
        // Both groups are loaded before any sheet, because each sheet's tree below is loaded
        // against one of them.
        group.LoadFromRecords(book.Globals->DrawingGroup);
        hfGroup.LoadFromRecords(book.Globals->HeaderImageGroup);
        std::printf("group\tsheet\n");
        PrintTree(group.Root());
        PrintPictures(group);
        if (hfGroup.Root()) {
            std::printf("group\theader-footer\n");
            PrintTree(hfGroup.Root());
            PrintPictures(hfGroup);
        }
        for (int32_t i = 0; i < book.Sheets->Count(); ++i) {
            TSheet* sheet = book.Sheets->GetSheet(i);
            // Sheet numbers count from 0, unlike picture indices, and the line appears even for a
            // sheet with no drawing.
            std::printf("sheet\t%d\n", i);
            if (sheet->Drawing) {
                TEscherDrawingTree tree;
                tree.LoadFromRecords(*sheet->Drawing, group, sheet->IsChart());
                PrintTree(tree.Root());
            }
            if (sheet->HeaderImages && sheet->HeaderImages->Count() > 0) {
                TEscherDrawingTree tree;
                // Header images go with hfGroup, not the group used for the sheet's own drawing.
                tree.LoadFromRecords(*sheet->HeaderImages, hfGroup, false);
                std::printf("header-footer\t%d\n", i);
                PrintTree(tree.Root());
            }
        }
    } catch (const Exception& e) {
        // Records printed before the exception remain in the output, so exit code 3 can follow a
        // partial dump.
        std::fprintf(stderr, "error: %s\n", e.what());
        return 3;
    }
    return 0;
}
