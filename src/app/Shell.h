#pragma once
// The shell's "open" verb: hands a document to the desktop's opener.
#include <string>

namespace zv {

// Starts xdg-open on the path (no shell in between, so the path is never
// interpreted) and does not wait for it. Answers false when it cannot start.
bool ShellOpen(const std::string& utf8Path);

} // namespace zv
