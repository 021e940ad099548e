// pkglist: lists the parts of an Open XML package with their content types and
// the relationships of the package and of each part.
//
//   pkglist FILE
//
// Exit status: 0 listed, 2 usage, 3 the file cannot be read as a package.
#include "containers/OpenXmlNamespaces.h"
#include "app/ToolMain.h"
#include "containers/PackageReader.h"
#include "core/ZuraVezException.h"
#include "platform/Stream.h"
#include "platform/Utf.h"

#include <charconv>
#include <cstdio>
#include <string>

using namespace zv;

namespace {

// Prints a package's main part, content types, zip entries and relationships to standard output as
// UTF-8. Run opens the file and hands one reader to List, which walks the zip entries twice: first
// for sizes and types, then for relationships, written by PrintRelationships. Lines go out as they
// are gathered, so a failure midway leaves a partial listing.
std::string U8(std::u16string_view s) { return Utf16ToUtf8(s); }

std::string Number(uint64_t v)
{
    // The largest uint64_t has 20 digits, so 24 characters are enough. to_chars writes no
    // terminating zero, hence the string is built up to r.ptr.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// An empty part name stands for the package itself. Internal targets are also shown resolved
// against the part; external ones are printed only as written.
void PrintRelationships(TPackageReader& pkg, std::u16string_view part)
{
    for (const TRelationship& r : pkg.Relationships(part).Items()) {
        std::string line = "    " + U8(r.Id) + "  " + U8(r.Type) + "  -> " + U8(r.Target);
        if (r.External)
            line += "  (external)";
        else
            line += "  = " + U8(ResolvePartTarget(part, r.Target));
        std::printf("%s\n", line.c_str());
    }
}

void List(TPackageReader& pkg)
{
    bool strict = false;
    // The transitional relationship type is tried first and the strict one only if that finds
    // nothing; strict stays false when neither does.
    std::u16string main = pkg.GetPackageTarget(GetOpenXmlNamespaces(false).Get(TOpenXmlUri::OfficeDocumentRel));
    if (main.empty()) {
        main = pkg.GetPackageTarget(GetOpenXmlNamespaces(true).Get(TOpenXmlUri::OfficeDocumentRel));
        strict = !main.empty();
    }
    std::printf("main part: %s%s\n", main.empty() ? "(none)" : U8(main).c_str(),
                main.empty() ? "" : strict ? " (strict)" : " (transitional)");

    const TContentTypes& types = pkg.ContentTypes();
    std::printf("\ncontent types by extension:\n");
    for (const auto& [ext, type] : types.Defaults())
        std::printf("  %-10s %s\n", U8(ext).c_str(), U8(type).c_str());
    std::printf("content types by part:\n");
    for (const auto& [name, type] : types.Overrides())
        std::printf("  %s  %s\n", U8(name).c_str(), U8(type).c_str());

    std::printf("\nparts:\n");
    const TZipFileList& entries = pkg.Zip().FileList();
    for (int i = 0; i < entries.Count(); ++i) {
        const TZipFileInfo& e = entries.Items(i);
        const std::u16string part = PackageAbsoluteName(e.Name);
        std::string type;
        // Caught per entry, so a part whose type lookup throws is listed with "? " and the
        // message, and the loop goes on.
        try {
            type = U8(types.Get(part));
        } catch (const EZuraVezException& ex) {
            type = std::string("? ") + ex.what();
        }
        std::printf("  %s  [%s %s -> %s bytes]  %s\n", U8(part).c_str(), e.Method == 8 ? "deflated" : e.Method == 0 ? "stored" : "method",
                    Number(e.CompressedSize).c_str(), Number(e.UncompressedSize).c_str(), type.c_str());
    }

    std::printf("\nrelationships of the package:\n");
    PrintRelationships(pkg, u"");
    for (int i = 0; i < entries.Count(); ++i) {
        const std::u16string part = PackageAbsoluteName(entries.Items(i).Name);
        if (part.ends_with(u".rels") || part == u"/[Content_Types].xml")
            continue;
        if (pkg.Relationships(part).Items().empty())
            continue;
        std::printf("relationships of %s:\n", U8(part).c_str());
        PrintRelationships(pkg, part);
    }
}

} // namespace

namespace {

int Run(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pkglist FILE\n");
        return 2;
    }
    try {
        // Declared before the reader, so the stream is destroyed after it.
        TFileStream file(argv[1]);
        TPackageReader pkg(file);
        List(pkg);
    } catch (const std::exception& e) {
        // Pushes out the buffered part of the listing before the error message, keeping their
        // order when both streams share a terminal.
        std::fflush(stdout);
        std::fprintf(stderr, "pkglist: %s: %s\n", argv[1], e.what());
        return 3;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return vf::GuardedMain("pkglist", 3, [&] { return Run(argc, argv); });
}
