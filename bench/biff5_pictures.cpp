// The pictures of a BIFF5 sheet read one by one, as the grid import reads
// them: the count, then each picture's bytes and properties. The sheet
// holds N small Windows metafiles, each an OBJ with its IMDATA record; the
// workbook is built in memory. The time should grow linearly with the
// pictures. Prints figures; never fails.
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

#include "../tests/workbook/WorkbookFixtures.h"

#include <chrono>
#include <cstdio>
#include <exception>

using namespace zv;

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Pictures anchored past the sheet's last column stay with their records
// (the drawing cannot place them), so that their queries and deletions
// read those records.
std::vector<uint8_t> Biff5Workbook(unsigned pictures, bool pastLastColumn = false)
{
    test::TBiff8Book book;
    book.Globals = {test::Bof(5, 0x0500), {0x0085, test::Bytes().u32(0).u16(0).u8(6).chars("Sheet1").v},
                    test::Eof()};
    book.Sheets.push_back({test::Bof(0x10, 0x0500)});
    for (unsigned i = 0; i < pictures; ++i) {
        const unsigned row = (i * 3) % 60000;
        test::Bytes obj;
        obj.u32(1).u16(8).u16(i + 1).u16(0x06);
        const unsigned col = pastLastColumn ? 0xFFF0u : 1u;
        for (unsigned v : {col, 0u, row, 0u, col + 2, 0u, row + 2, 0u})
            obj.u16(v);
        obj.zeros(8);
        book.Sheets[0].push_back({0x005D, obj.v});
        // A placeable-header-less metafile: 8 bytes of picture header, then
        // the metafile itself, different for each picture.
        test::Bytes wmf;
        wmf.u16(8).u16(100).u16(50).u16(0).u16(1).u16(9).u16(0).u16(3).u32(i).zeros(64);
        test::Bytes imdata;
        imdata.u16(2).u16(1).u32(static_cast<uint32_t>(wmf.v.size())).append(wmf.v);
        book.Sheets[0].push_back({0x007F, imdata.v});
    }
    book.Sheets[0].push_back(test::Eof());
    return test::CompoundFile({{u"Book", book.Build()}});
}

double ReadAll(unsigned pictures)
{
    const std::vector<uint8_t> bytes = Biff5Workbook(pictures);
    TMemoryStream stream(bytes);
    TXlsFile file;
    file.OpenFromStream(stream);
    const auto start = std::chrono::steady_clock::now();
    const int32_t count = file.GetImageCount();
    size_t total = 0;
    std::vector<uint8_t> out;
    for (int32_t i = 1; i <= count; ++i) {
        file.GetImage(i, out);
        total += out.size() + static_cast<size_t>(file.GetImageProperties(i).Anchor.Row1);
    }
    const double seconds = Seconds(start);
    if (count != static_cast<int32_t>(pictures) || total == 0)
        std::printf("wrong count: %d of %u\n", count, pictures);
    return seconds;
}

// The pictures deleted one by one from the first, the count read between
// deletions as a caller checking what is left would.
double DeleteAll(unsigned pictures, bool pastLastColumn = false)
{
    const std::vector<uint8_t> bytes = Biff5Workbook(pictures, pastLastColumn);
    TMemoryStream stream(bytes);
    TXlsFile file;
    file.OpenFromStream(stream);
    const auto start = std::chrono::steady_clock::now();
    for (unsigned left = pictures; left > 0; --left) {
        if (file.GetImageCount() != static_cast<int32_t>(left))
            std::printf("wrong count: %d of %u\n", file.GetImageCount(), left);
        file.DeleteImage(1);
    }
    const double seconds = Seconds(start);
    if (file.GetImageCount() != 0)
        std::printf("pictures left: %d\n", file.GetImageCount());
    return seconds;
}

} // namespace

int main()
{
    try {
        const unsigned n = 1000;
        const double small = ReadAll(n), large = ReadAll(8 * n);
        std::printf("BIFF5 pictures read one by one: %u in %.3f s, %u in %.3f s, ratio %.1f\n", n, small, 8 * n,
                    large, large / small);
        const double deleteSmall = DeleteAll(n), deleteLarge = DeleteAll(8 * n);
        std::printf("BIFF5 pictures deleted one by one: %u in %.3f s, %u in %.3f s, ratio %.1f\n", n, deleteSmall,
                    8 * n, deleteLarge, deleteLarge / deleteSmall);
        const double keptSmall = DeleteAll(n, true), keptLarge = DeleteAll(8 * n, true);
        std::printf("BIFF5 pictures past the last column deleted one by one: %u in %.3f s, %u in %.3f s, "
                    "ratio %.1f\n",
                    n, keptSmall, 8 * n, keptLarge, keptLarge / keptSmall);
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
    }
    return 0;
}
