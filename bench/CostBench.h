// What the load and format cost benchmarks share: the case table, its run
// at n and 8n with the report of both times and their ratio, the open-and-
// dump step, and the Open XML package they build in memory. Header only:
// each benchmark is one program.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/WorkbookDump.h"
#include "platform/Stream.h"
#include "workbook/XlsFile.h"

#include "../tests/workbook/WorkbookFixtures.h"

namespace zvbench {

inline double Seconds(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One case: makes the work for a size (untimed) and answers what to time.
using TPrepare = std::function<std::function<void()>(int64_t n)>;

struct TCase {
    const char* Name;
    const char* Unit;
    int64_t N;
    TPrepare Prepare;
};

// How wide the name, n and unit columns print, so a program's lines align.
struct TColumns {
    int Name;
    int N;
    int Unit;
};

inline void Measure(const TCase& c, int64_t n, const TColumns& w)
{
    try {
        const std::function<void()> small = c.Prepare(n);
        const double a = Seconds(small);
        const std::function<void()> large = c.Prepare(8 * n);
        const double b = Seconds(large);
        std::printf("%-*s %*lld %-*s %9.4f s   %8lld: %9.4f s   ratio %6.1f\n", w.Name, c.Name, w.N,
                    static_cast<long long>(n), w.Unit, c.Unit, a, static_cast<long long>(8 * n), b,
                    a > 0 ? b / a : 0.0);
    } catch (const std::exception& e) {
        std::printf("%-*s error: %s\n", w.Name, c.Name, e.what());
    }
    std::fflush(stdout);
}

// The program's arguments, [case [n]]: every case at its default n when none
// is named.
inline int RunCases(int argc, char** argv, const std::vector<TCase>& cases, const TColumns& w)
{
    const std::string only = argc > 1 ? argv[1] : "";
    const int64_t n = argc > 2 ? std::atoll(argv[2]) : 0;
    for (const TCase& c : cases)
        if (only.empty() || only == c.Name)
            Measure(c, n > 0 ? n : c.N, w);
    return 0;
}

// With BENCH_SHOW set, what a case read goes to stderr, to check that the
// file built holds what the case means.
inline void Show(const std::string& dump)
{
    if (std::getenv("BENCH_SHOW"))
        std::fwrite(dump.data(), 1, dump.size(), stderr);
}

// Opens the workbook and reads all it holds, as the dump tool does: what is
// read when asked for, not at the open, is timed too.
inline std::function<void()> OpenAndDump(std::vector<uint8_t> file)
{
    return [file = std::move(file)] {
        zv::TMemoryStream stream(file);
        zv::TXlsFile workbook;
        workbook.OpenFromStream(stream);
        Show(vf::DumpWorkbook(workbook, {}));
    };
}

// --- Open XML packages ---------------------------------------------------------------

inline const std::string kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const std::string kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline const std::string kChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
inline const std::string kContentBase = "application/vnd.openxmlformats-officedocument.";

// A package of the parts given (name without the leading slash, content,
// content type) and their relationships (source part, id, type, target; a
// target starting "http" or "file" is external).
struct TXlsxBench {
    std::vector<std::tuple<std::string, std::string, std::string>> Parts;
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> Rels;

    std::vector<uint8_t> Build() const { return zv::test::ZipArchive(Entries()); }

    // The zip entries: content types, relationships, then the parts.
    std::vector<std::pair<std::string, std::string>> Entries() const
    {
        std::string types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" ContentType=\"application/"
                            "vnd.openxmlformats-package.relationships+xml\"/>"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                            "<Default Extension=\"png\" ContentType=\"image/png\"/>";
        for (const auto& [name, xml, type] : Parts)
            if (!type.empty())
                types += "<Override PartName=\"/" + name + "\" ContentType=\"" +
                         (type.rfind("application/", 0) == 0 ? type : kContentBase + type) + "\"/>";
        std::vector<std::pair<std::string, std::string>> entries{{"[Content_Types].xml", types + "</Types>"}};
        std::map<std::string, std::string> rels;
        rels[""] = "<Relationship Id=\"rId1\" Type=\"" + kRelNs + "/officeDocument\" Target=\"xl/workbook.xml\"/>";
        for (const auto& [source, id, type, target] : Rels)
            rels[source] += "<Relationship Id=\"" + id + "\" Type=\"" + kRelNs + "/" + type + "\" Target=\"" + target +
                            (target.rfind("http", 0) == 0 || target.rfind("file", 0) == 0 ? "\" TargetMode=\"External" : "") +
                            "\"/>";
        for (const auto& [source, list] : rels) {
            const size_t slash = source.rfind('/');
            const std::string name = source.empty() ? "_rels/.rels"
                                                    : source.substr(0, slash + 1) + "_rels/" + source.substr(slash + 1) + ".rels";
            entries.push_back({name, "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                                         list + "</Relationships>"});
        }
        for (const auto& [name, xml, type] : Parts)
            entries.push_back({name, xml});
        return entries;
    }
};

}  // namespace zvbench
