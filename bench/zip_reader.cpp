// Reading every entry of a large workbook package through the zip reader,
// against zlib inflating the same compressed bytes on its own. Prints MB/s of
// inflated data; never fails.
#include "containers/ZippyReader.h"
#include "platform/Stream.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace zv;

#include "BenchData.h"
#include "ByteView.h"

namespace {

// Opens its own reader on each call, so reading the package's directory is part of the measured
// time. The entries are inflated piece by piece into one 64 KB buffer, the same size as on the
// zlib side, and their bytes are counted and then overwritten.
uint64_t ReadEveryEntry(TStream& archive)
{
    TZippyReader zip(true);
    zip.Open(&archive, false);
    std::vector<uint8_t> buf(64 * 1024);
    uint64_t total = 0;
    for (int i = 0; i < zip.FileList().Count(); ++i) {
        auto entry = zip.OpenEntryInfo(zip.FileList().Items(i));
        for (int64_t n; (n = entry->Read(buf.data(), static_cast<int64_t>(buf.size()))) > 0;)
            total += static_cast<uint64_t>(n);
    }
    return total;
}

// zlib alone: the compressed bytes of each entry, inflated from memory.
uint64_t InflateWithZlib(const std::vector<uint8_t>& file, const TZipFileList& list)
{
    std::vector<uint8_t> out(64 * 1024);
    uint64_t total = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TZipFileInfo& e = list.Items(i);
        const uint8_t* h = file.data() + e.LocalHeaderOffset;
        // The data starts behind the local header: 30 fixed bytes, then a name and an extra field
        // whose lengths stand at 26 and 28. At offset 0 with the 19-byte name [Content_Types].xml
        // and no extra field that is 49. The lengths are read here because the local extra field
        // may differ from the one in the central directory.
        const size_t start = e.LocalHeaderOffset + 30 + (h[26] | (h[27] << 8)) + (h[28] | (h[29] << 8));
        // A stored entry has nothing to inflate; its size is added so that the total can still
        // match the zip reader's.
        if (e.Method == 0) {
            total += e.CompressedSize;
            continue;
        }
        z_stream z{};
        // Negative window bits ask for raw deflate data, as zip entries hold it, without zlib's
        // header and checksum; 15 is the full 32 KB window.
        inflateInit2(&z, -15);
        z.next_in = const_cast<uint8_t*>(file.data() + start);
        z.avail_in = e.CompressedSize;
        int rc;
        // Z_OK means that more is to come, so the output buffer is handed over afresh.
        // Z_STREAM_END or an error ends the loop. The bytes are added before the code is tested,
        // or the last, partly filled buffer would be missing from the total.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            total += out.size() - z.avail_out;
        } while (rc == Z_OK);
        inflateEnd(&z);
    }
    return total;
}

// Runs f five times and keeps the shortest time; result is that of the last run.
template <typename F>
double BestSeconds(F&& f, uint64_t& result)
{
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        result = f();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        best = std::min(best, d.count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? zvbench::RequireFile(argv[1]) : zvbench::BenchFile("mixed_100k.xlsx");
    std::vector<uint8_t> file;
    {
        // The inner scope closes the file once its bytes are in memory, before anything is timed.
        TFileStream f(path);
        file.resize(static_cast<size_t>(f.Size()));
        f.Read(file.data(), f.Size());
    }
    zvbench::TByteView view(file);
    // Stays open for its file list, which InflateWithZlib uses to find the entries. The directory
    // is thus read outside the zlib timing.
    TZippyReader zip(true);
    zip.Open(&view, false);

    uint64_t ours = 0, zlibOnly = 0, fromFile = 0;
    // Each round makes a new view, so no read position is carried over from the round before.
    const double oursSecs = BestSeconds([&] { zvbench::TByteView v(file); return ReadEveryEntry(v); }, ours);
    const double zlibSecs = BestSeconds([&] { return InflateWithZlib(file, zip.FileList()); }, zlibOnly);
    const double fileSecs = BestSeconds([&] { TFileStream f(path); return ReadEveryEntry(f); }, fromFile);
    // All three speeds are worked out from the zip reader's byte count; the line for zlib says
    // whether its own count agrees.
    const double mb = static_cast<double>(ours) / (1 << 20);
    std::printf("%s: %d entries, %.1f MB inflated from %.1f MB\n", path.c_str(), zip.FileList().Count(), mb,
                static_cast<double>(file.size()) / (1 << 20));
    std::printf("zip reader (memory): %8.1f MB/s  (%.3f s)\n", mb / oursSecs, oursSecs);
    std::printf("zip reader (file):   %8.1f MB/s  (%.3f s)\n", mb / fileSecs, fileSecs);
    std::printf("zlib inflate alone:  %8.1f MB/s  (%.3f s, %s)\n", mb / zlibSecs, zlibSecs,
                zlibOnly == ours ? "same bytes" : "BYTE COUNTS DIFFER");
    return 0;
}
