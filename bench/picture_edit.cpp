// Pictures changed in memory through the workbook object: N distinct PNG
// pictures added to an empty sheet (the first making its drawing), the
// count asked after each as a caller adding in a loop does, every picture
// read back, then all deleted from the first. Also one picture added to the
// corpus sheet with five pictures and read back. Prints figures; never fails.
#include "workbook/XlsFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/Utf.h"

using namespace zv;

#include "BenchData.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A PNG signature and header with the number as its width: each one a
// picture of its own for the blip store.
std::vector<uint8_t> Png(uint32_t n)
{
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int shift : {24, 16, 8, 0})
        b.push_back(static_cast<uint8_t>(n >> shift));
    b.insert(b.end(), {0, 0, 0, 1, 8, 6, 0, 0, 0});
    b.resize(b.size() + 4096, 0x5A);  // a small picture's worth of bytes
    return b;
}

TImageProperties At(int32_t row)
{
    TImageProperties p;
    p.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, row, 0, 1, 0, row + 2, 0, 3, 0);
    return p;
}

void Run(int32_t count)
{
    TXlsFile file;
    file.NewFile(1);
    std::vector<std::vector<uint8_t>> pictures;
    for (int32_t i = 0; i < count; ++i)
        pictures.push_back(Png(static_cast<uint32_t>(i)));

    auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < count; ++i) {
        file.AddImage(pictures[static_cast<size_t>(i)], TXlsImgType::Png, At(1 + 3 * i));
        if (file.GetImageCount() != i + 1)
            std::printf("wrong count\n");
    }
    const double add = Seconds(start);

    start = std::chrono::steady_clock::now();
    size_t bytes = 0;
    std::vector<uint8_t> out;
    TXlsImgType type = TXlsImgType::Unknown;
    for (int32_t i = 1; i <= count; ++i) {
        file.GetImageData(i, u"", type, out);
        bytes += out.size();
    }
    const double read = Seconds(start);

    start = std::chrono::steady_clock::now();
    while (file.GetImageCount() > 0)
        file.DeleteImage(1);
    const double remove = Seconds(start);
    std::printf("%6d pictures: add %8.1f us each, read %6.1f us each (%zu bytes), delete %8.1f us each\n", count,
                add / count * 1e6, read / count * 1e6, bytes, remove / count * 1e6);
}

} // namespace

int main()
{
    try {
        for (int32_t count : {10, 100, 1000, 4000})
            Run(count);
        const std::string path = zvbench::TestDataFile("biff8/poi__SimpleWithImages-mac.xls");
        const int rounds = 200;
        double best = 1e9;
        for (int i = 0; i < rounds; ++i) {
            TXlsFile file;
            file.OpenFile(Utf8ToUtf16(path), FileFormatAutomatic);
            const auto start = std::chrono::steady_clock::now();
            file.AddImage(Png(1), TXlsImgType::Png, At(20));
            std::vector<uint8_t> out;
            TXlsImgType type = TXlsImgType::Unknown;
            file.GetImageData(file.GetImageCount(), u"", type, out);
            best = std::min(best, Seconds(start));
        }
        std::printf("corpus sheet with 5 pictures: add and read one, best of %d: %6.1f us\n", rounds, best * 1e6);
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
    }
    return 0;
}
