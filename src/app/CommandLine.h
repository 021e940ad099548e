#pragma once
// The command-line front end: drives the window's handlers with the dialogs
// answered from the arguments and the message boxes printed.
#include <iosfwd>
#include <string>
#include <vector>

#include "app/Form6.h"
#include "app/GridImport.h"

namespace vf {

// Exit codes of the program.
constexpr int kExitWritten = 0;
constexpr int kExitStopped = 1;   // a check of the run, a No, an output or conversion failure
constexpr int kExitUsage = 2;
constexpr int kExitUnreadable = 3; // a workbook cannot be read

void PrintUsage(std::ostream& out);

// args excludes the program name. Answers the exit code.
int RunCommandLine(const std::vector<std::string>& args, IGridImport& import, std::ostream& out, std::ostream& err,
                   const TFormPaths& paths = TFormPaths::ForCurrentUser());

} // namespace vf
