/*
 * Runs the command line tool: hands the arguments and a workbook grid import to RunCommandLine
 * inside GuardedMain, after the process format settings are installed.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GridExcelImport.h"
#include "app/ToolMain.h"
#include "platform/ProcessLocale.h"

int main(int argc, char** argv)
{
    return vf::GuardedMain("spss2vf", vf::kExitStopped, [&] {
        zv::InstallProcessFormatSettings();
        // Skips the program name; with argc 0 the range is empty.
        std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        vf::TWorkbookGridImport import;
        return vf::RunCommandLine(args, import, std::cout, std::cerr);
    });
}
