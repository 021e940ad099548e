#pragma once
// File-system queries of the application, and the Windows paths it names
// mapped to the user's folders here. Paths are UTF-16 like all engine text.
#include <string>
#include <string_view>

namespace zv {

// The separator that the application's path scans look for.
constexpr char16_t PathDelim = u'/';

// "c:\Users\Public\<rest>" (any case) becomes "<config>/<rest>", where
// <config> is $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config (the home folder of the password entry when HOME is unset).
// "c:\Users\Public" itself becomes "<config>". Any other path keeps its
// characters with each "\" turned into "/" (relative paths stay relative).
std::u16string MapWindowsPath(std::u16string_view windowsPath);
std::u16string UserConfigFolder();

// A regular file (or a link to one) exists at the path.
bool FileExists(std::u16string_view path);
// Creates the folder and its missing parents; answers false when it cannot.
bool ForceDirectories(std::u16string_view path);
// The part of the path before its last separator (empty when there is none).
std::u16string ExtractFileDir(std::u16string_view path);
// Both paths name one existing file (through links or other spellings).
bool SameFile(std::u16string_view a, std::u16string_view b);

} // namespace zv
