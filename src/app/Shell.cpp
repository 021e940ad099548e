#include "app/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace zv {

namespace {
pid_t gLastOpener = 0;
}

bool ShellOpen(const std::string& utf8Path)
{
    // The opener of an earlier call has long returned: reap it without waiting.
    if (gLastOpener > 0 && ::waitpid(gLastOpener, nullptr, WNOHANG) != 0)
        gLastOpener = 0;
    std::string program = "xdg-open";
    std::string arg = utf8Path;
    // A path starting with "-" must not read as an option.
    if (!arg.empty() && arg[0] == '-')
        arg = "./" + arg;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    gLastOpener = pid;
    return true;
}

} // namespace zv
