// Reading speed of the compound-file reader: the whole "Workbook" stream in
// one call, and record by record (4-byte header, then the body) as the BIFF
// reader does; and the cost of the copy without the workbook stream that every
// binary load keeps. Prints figures; never fails.
#include "containers/Ole2File.h"
#include "core/ByteReader.h"
#include "platform/Stream.h"

#include <chrono>
#include <cstdio>
#include <string>

using namespace zv;

#include "BenchData.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Takes three averages over kRounds. Each round opens the file anew, so the times include building
// the TOle2File and not only the reads or the copy.
void Measure(const std::string& path)
{
    constexpr int kRounds = 20;
    int64_t size = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        TFileStream stream(path);
        TOle2File file(stream);
        file.SelectStream(u"Workbook");
        size = static_cast<int64_t>(file.ReadSelectedStream().size());
    }
    const double whole = Seconds(start) / kRounds;

    int64_t records = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        TFileStream stream(path);
        TOle2File file(stream);
        file.SelectStream(u"Workbook");
        uint8_t header[4];
        TBytes body(8224);
        // Reset in each round, so the printed count is that of one pass and not of all 20.
        records = 0;
        while (!file.Eof(3)) {
            file.Read(header, 4);
            // A BIFF header is a 16-bit record type followed by a 16-bit body length, so the
            // length starts at byte 2.
            const uint16_t length = TByteReader::Load16(header + 2);
            // The length comes from the file: a body larger than the buffer or than the bytes left
            // ends the pass before Read is asked for it, and records keeps the count reached so
            // far.
            if (length > body.size() || length > file.GetSize() - file.GetPosition())
                break;
            file.Read(body.data(), length);
            ++records;
        }
    }
    const double byRecord = Seconds(start) / kRounds;
    size_t copied = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        TFileStream stream(path);
        TOle2File file(stream);
        copied = file.CopyWithStreamCleared(u"Workbook").size();
    }
    const double copy = Seconds(start) / kRounds;
    // Rates are in millions of bytes per second: 8,000,000 bytes in 0.004 s print as 2000 MB/s.
    std::printf("%s\n  stream %.2f MB: whole %.2f ms (%.0f MB/s); %lld records %.2f ms (%.0f MB/s)\n"
                "  copy without the workbook stream: %.3f ms, %.3f MB\n",
                path.c_str(), size / 1e6, whole * 1e3, size / 1e6 / whole, static_cast<long long>(records),
                byRecord * 1e3, size / 1e6 / byRecord, copy * 1e3, static_cast<double>(copied) / 1e6);
}

} // namespace

int main()
{
    const std::string files[] = {zvbench::BenchFile("mixed_65k.xls"), zvbench::TestDataFile("biff8/poi__44593.xls"),
                                 zvbench::TestDataFile("biff8/edr__Test10x10000.xls")};
    for (const std::string& file : files) {
        // The try stands inside the loop, so a file that cannot be read prints its message and the
        // next one is still measured.
        try {
            Measure(file);
        } catch (const std::exception& e) {
            std::printf("%s: %s\n", file.c_str(), e.what());
        }
    }
}
