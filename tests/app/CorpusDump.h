#pragma once
// The whole workbook dump of a file of tests/data, opened plainly (no password,
// default settings), made once per test program: the corpus tests each keep a
// few kinds of line of the same dumps, and loading and dumping every workbook
// again for each of them was most of the program's time.
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "app/WorkbookDump.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zvtest {

struct TCorpusDump {
    std::exception_ptr OpenError;  // what the open raised
    std::exception_ptr DumpError;  // what the dump raised
    std::string Dump;
};

// The workbook at path (as TestData gives it, or a directory entry's path),
// opened and dumped at the first call.
inline const TCorpusDump& CorpusDumpEntry(const std::string& path)
{
    static std::map<std::string, TCorpusDump> dumps;
    const std::string key = std::filesystem::path(path).lexically_normal().string();
    auto found = dumps.find(key);
    if (found == dumps.end()) {
        TCorpusDump entry;
        zv::TXlsFile workbook;
        try {
            workbook.Open(zv::Utf8ToUtf16(path));
        } catch (...) {
            entry.OpenError = std::current_exception();
        }
        if (!entry.OpenError) {
            try {
                entry.Dump = vf::DumpWorkbook(workbook, {});
            } catch (...) {
                entry.DumpError = std::current_exception();
            }
        }
        found = dumps.emplace(key, std::move(entry)).first;
    }
    return found->second;
}

// The dump; a workbook that does not open, or whose dump raises, raises the
// same exception at every call.
inline const std::string& CorpusDump(const std::string& path)
{
    const TCorpusDump& entry = CorpusDumpEntry(path);
    if (entry.OpenError)
        std::rethrow_exception(entry.OpenError);
    if (entry.DumpError)
        std::rethrow_exception(entry.DumpError);
    return entry.Dump;
}

// False when the open raised the engine's exception (any other raises here).
inline bool CorpusOpens(const std::string& path)
{
    const TCorpusDump& entry = CorpusDumpEntry(path);
    if (!entry.OpenError)
        return true;
    try {
        std::rethrow_exception(entry.OpenError);
    } catch (const zv::Exception&) {
        return false;
    }
}

}  // namespace zvtest
