// Where the benchmarks find their workbooks. The large ones are not in the repository:
// they live in ../shared/bench beside the checkout (or in ZV_BENCH_DATA). A benchmark
// without its workbook says so and exits with status 2.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zvbench {

inline std::string RequireFile(const std::string& path)
{
    if (!std::filesystem::is_regular_file(path)) {
        std::fprintf(stderr,
                     "%s: benchmark workbook missing (the large workbooks live in ../shared/bench beside the "
                     "checkout, or in the folder ZV_BENCH_DATA names)\n",
                     path.c_str());
        std::exit(2);
    }
    return path;
}

// A large benchmark workbook, by file name.
inline std::string BenchFile(const std::string& name)
{
    const char* dir = std::getenv("ZV_BENCH_DATA");
    return RequireFile((dir && *dir ? std::string(dir) : std::string(ZV_SOURCE_DIR "/../shared/bench")) + "/" + name);
}

// A workbook of the tests' data.
inline std::string TestDataFile(const std::string& relative)
{
    return RequireFile(std::string(ZV_SOURCE_DIR "/tests/data/") + relative);
}

}  // namespace zvbench
