// Prints everything the engine knows of a workbook, section by section (see
// app/WorkbookDump.h for the line format):
//   wbdump FILE [--sheet NAME] [--password P]
// --sheet limits the sheet sections to one sheet; --password opens an
// encrypted workbook. A workbook that cannot be
// opened, or a sheet name it lacks, prints the engine's message to standard
// error and exits 3.
#include <cstdio>
#include <exception>
#include <string>

#include "app/WorkbookDump.h"
#include "platform/Exception.h"
#include "platform/ProcessLocale.h"
#include "platform/Utf.h"
#include "workbook/TextOpenOptions.h"
#include "workbook/XlsFile.h"

namespace {

constexpr int ExitUnreadable = 3;

void Usage() { std::fputs("usage: wbdump FILE [--sheet NAME] [--password P]\n", stderr); }

} // namespace

int main(int argc, char** argv)
{
    zv::InstallProcessFormatSettings();
    std::string file, sheet, password;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--sheet" || a == "--password") && i + 1 < argc) {
            (a == "--sheet" ? sheet : password) = argv[++i];
        } else if (file.empty() && !a.empty() && a[0] != '-') {
            file = a;
        } else {
            Usage();
            return 2;
        }
    }
    if (file.empty()) {
        Usage();
        return 2;
    }
    try {
        zv::TXlsFile workbook;
        workbook.Protection.OpenPassword = zv::Utf8ToUtf16(password);
        zv::OpenByFileName(workbook, zv::Utf8ToUtf16(file));
        vf::TWorkbookDumpOptions options;
        options.Sheet = zv::Utf8ToUtf16(sheet);
        const std::string out = vf::DumpWorkbook(workbook, options);
        std::fwrite(out.data(), 1, out.size(), stdout);
    } catch (const zv::Exception& e) {
        std::fprintf(stderr, "%s\n", zv::Utf16ToUtf8(e.Message()).c_str());
        return ExitUnreadable;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return ExitUnreadable;
    }
    return 0;
}
