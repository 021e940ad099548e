// Lists the streams of a compound file, or writes one stream's bytes out.
//   ole2list FILE            one line per stream: size, a tab, its path
//   ole2list FILE STREAM     the bytes of STREAM (a name, or a path as listed)
// Control characters in names are shown as \xNN, as in the listing.
#include "containers/Ole2File.h"
#include "app/ToolMain.h"
#include "platform/Exception.h"
#include "platform/Utf.h"

#include <charconv>
#include <cstdio>
#include <string>

using namespace zv;

namespace {

std::string Printable(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (c < 0x20 || c == u'\\') {
            static constexpr char16_t kHex[] = u"0123456789ABCDEF";
            out += u"\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += c;
        }
    }
    return Utf16ToUtf8(out);
}

int List(TOle2File& file)
{
    for (const TOle2StreamInfo& s : file.ListStreams()) {
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, s.Size);
        std::printf("%.*s\t%s\n", static_cast<int>(end - digits), digits, Printable(s.Path).c_str());
    }
    return 0;
}

int Dump(TOle2File& file, const std::string& wanted)
{
    bool found = false;
    for (const TOle2StreamInfo& s : file.ListStreams()) {
        if (Printable(s.Path) == wanted) {
            found = file.SelectStream(s.SelectPath, true);
            break;
        }
    }
    if (!found)
        found = file.SelectStream(Utf8ToUtf16(wanted), true);
    if (!found) {
        std::fprintf(stderr, "ole2list: no stream \"%s\"\n", wanted.c_str());
        return 1;
    }
    const TBytes bytes = file.ReadSelectedStream();
    if (bytes.empty())
        return 0;
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() ? 0 : 1;
}

} // namespace

namespace {

int Run(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: ole2list FILE [STREAM]\n");
        return 2;
    }
    try {
        auto file = TOle2File::OpenFile(argv[1]);
        return argc == 3 ? Dump(*file, argv[2]) : List(*file);
    } catch (const Exception& e) {
        std::fprintf(stderr, "ole2list: %s: %s\n", argv[1], e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return vf::GuardedMain("ole2list", 1, [&] { return Run(argc, argv); });
}
