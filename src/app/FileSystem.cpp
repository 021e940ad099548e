/*
 * Answers path questions for the application by turning its UTF-16 paths into UTF-8 for
 * std::filesystem. The queries use the error_code overloads, so a file system failure comes back
 * as false and not as an exception. MapWindowsPath builds on UserConfigFolder, which falls back on
 * HomeFolder.
 */
#include "app/FileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/Utf.h"
#include "core/CharClass.h"

namespace zv {

namespace {

std::filesystem::path ToPath(std::u16string_view path)
{
    return std::filesystem::path(Utf16ToUtf8(path));
}

std::string HomeFolder()
{
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it knows no limit, hence the fixed size. The entry's strings lie in
    // buf, so the folder is copied into the returned string before buf goes.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return ".";
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (AsciiLower(text[i]) != AsciiLower(prefix[i]))
            return false;
    return true;
}

} // namespace

std::u16string UserConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative values are to be ignored.
    std::string folder = xdg && xdg[0] == '/' ? std::string(xdg) : HomeFolder() + "/.config";
    // "/home/u/cfg//" becomes "/home/u/cfg", but a lone "/" is kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return Utf8ToUtf16(folder);
}

std::u16string MapWindowsPath(std::u16string_view windowsPath)
{
    constexpr std::u16string_view kPublic = u"c:\\users\\public";
    std::u16string out;
    std::u16string_view rest = windowsPath;
    if (StartsWithNoCase(windowsPath, kPublic) &&
        (windowsPath.size() == kPublic.size() || windowsPath[kPublic.size()] == u'\\')) {
        out = UserConfigFolder();
        rest = windowsPath.substr(kPublic.size());
    }
    for (char16_t c : rest)
        out.push_back(c == u'\\' ? PathDelim : c);
    return out;
}

bool FileExists(std::u16string_view path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(ToPath(path), ec);
}

bool ForceDirectories(std::u16string_view path)
{
    std::error_code ec;
    auto p = ToPath(path);
    std::filesystem::create_directories(p, ec);
    // Asked separately because create_directories also answers false for a folder that already
    // exists.
    return std::filesystem::is_directory(p, ec);
}

std::u16string ExtractFileDir(std::u16string_view path)
{
    size_t pos = path.rfind(PathDelim);
    return pos == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, pos));
}

bool SameFile(std::u16string_view a, std::u16string_view b)
{
    std::error_code ec;
    bool same = std::filesystem::equivalent(ToPath(a), ToPath(b), ec);
    // A missing file makes the comparison fail, which counts as not the same.
    return !ec && same;
}

} // namespace zv
