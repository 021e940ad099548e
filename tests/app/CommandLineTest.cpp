// The command-line front end: arguments, exit codes and what it prints.
#include "TestData.h"
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <sstream>

#include "AppTestSupport.h"
#include "app/CommandLine.h"
#include "app/GridExcelImport.h"

using namespace vftest;

namespace {

// GoogleTest builds a new fixture for each test, so the scratch folder, the registered sheets and
// the settings start afresh. The workbooks on disk are empty because their content comes from the
// fake import; they only have to exist for the run's own file checks.
class CommandLine : public ::testing::Test {
protected:
    CommandLine()
    {
        WriteBytes(dir.File("loads.xls"), "");
        WriteBytes(dir.File("corr.xls"), "");
        import.Sheets[dir.File16("loads.xls")] = LoadingsSheet({{u"a", u".5", u".25"}, {u"b", u".4", u".75"}});
        import.Sheets[dir.File16("corr.xls")] = CorrelationSheet({{u"1", u"0.5"}, {u"0.5", u"1"}});
    }

    // Clears the printed text of the previous run, but not the import: Imported keeps growing over
    // the runs of one test. The settings path lies in the scratch folder, so the user's own
    // settings are not touched.
    int Run(std::vector<std::string> args)
    {
        out.str("");
        err.str("");
        return vf::RunCommandLine(args, import, out, err, {dir.File16("cfg/SPSS-pathkon.dat"), u"/default"});
    }

    // Empty when no run has written the settings.
    std::string Settings() const { return ReadBytes(dir.File("cfg/SPSS-pathkon.dat")); }

    TempDir dir;
    FakeImport import;
    std::ostringstream out;
    std::ostringstream err;
};

} // namespace

// The lists cover missing workbooks, both modes at once, options without their value or given
// twice, a title with a line break and an unknown option.
TEST_F(CommandLine, UsageErrors)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {},
             {"--orthogonal"},
             {"--oblique", "a.xls"},
             {"--orthogonal", "a.xls", "--oblique", "b.xls", "c.xls"},
             {"--orthogonal", "a.xls", "-o"},
             {"--orthogonal", "a.xls", "-o", "x", "-o", "y"},
             {"--orthogonal", "a.xls", "--title", "two\nlines"},
             {"--orthogonal", "a.xls", "--bogus"},
             {"--orthogonal", "a.xls", "--password"},
             {"--orthogonal", "a.xls", "--password", "x", "--password", "y"},
         }) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(Run(args), vf::kExitUsage);
        EXPECT_NE(err.str().find("usage: spss2vf --orthogonal LOADINGS"), std::string::npos);
    }
    // Imported is not cleared between runs, so this one check after the loop covers all the
    // argument lists: none got as far as reading a workbook.
    EXPECT_TRUE(import.Imported.empty());
}

// Requested help counts as success and goes to the output stream, whereas the usage text after a
// mistake goes to the error stream.
TEST_F(CommandLine, HelpPrintsUsage)
{
    EXPECT_EQ(Run({"--help"}), vf::kExitWritten);
    EXPECT_NE(out.str().find("spss2vf --oblique LOADINGS CORRELATIONS [-o OUT.vf] [--title TEXT]"),
              std::string::npos);
    EXPECT_TRUE(err.str().empty());
}

TEST_F(CommandLine, OrthogonalWritesBesideTheWorkbookWithoutOutputName)
{
    // The title arrives as UTF-8, with two bytes for the accented letter, and is written to the
    // file as the single byte E9.
    ASSERT_EQ(Run({"--orthogonal", dir.File("loads.xls"), "--title", "Caf\xc3\xa9 study"}), vf::kExitWritten)
        << err.str();
    std::string file = ReadBytes(dir.File("loads.vf"));
    // 19 bytes: 10 of title, a line end of 2, 5 for the counts of two variables and two factors,
    // and another line end of 2.
    EXPECT_EQ(file.substr(0, 19), "Caf\xe9 study\r\n 2  2\r\n");
    EXPECT_NE(out.str().find(dir.File("loads.vf")), std::string::npos);
    // The window's close handler ran: the folder of the workbook is remembered.
    EXPECT_EQ(Settings(), dir.Path() + "/\r\n");
}

TEST_F(CommandLine, ObliqueWithOutputNameWithoutExtension)
{
    ASSERT_EQ(Run({"--oblique", dir.File("loads.xls"), dir.File("corr.xls"), "-o", dir.File("result")}),
              vf::kExitWritten)
        << err.str();
    std::string file = ReadBytes(dir.File("result.vf"));
    // The second row of the matrix, 0.5 and 1, with 15 decimals in fields 20 characters wide.
    EXPECT_NE(file.find("   0.500000000000000   1.000000000000000"), std::string::npos);
    // The order matters: the loadings are read before the correlations.
    EXPECT_EQ(import.Imported, (std::vector<std::u16string>{dir.File16("loads.xls"), dir.File16("corr.xls")}));
}

TEST_F(CommandLine, ChecksEndTheRunWithStatusOne)
{
    // One variable more than the 350 allowed.
    std::vector<std::vector<std::u16string>> tooMany(351, {u"v", u".5"});
    import.Sheets[dir.File16("big.xls")] = LoadingsSheet(tooMany);
    WriteBytes(dir.File("big.xls"), "");
    struct Case {
        std::vector<std::string> Args;
        std::string Printed;
    };
    // In turn: too many variables, a missing workbook, one file given for both matrices, and an
    // output that is also the input.
    for (const Case& c : std::vector<Case>{
             {{"--orthogonal", dir.File("big.xls"), "-o", dir.File("o.vf")},
              "spss2vf: Error\nThe number of variables in the SPSS loadings file\nis greater than the maximum "
              "number allowed (350).\nThe program will now abort.\n"},
             {{"--orthogonal", dir.File("missing.xls"), "-o", dir.File("o.vf")},
              "spss2vf: File does not exist!\nThe file you have specified does not exist - if you want"},
             {{"--oblique", dir.File("loads.xls"), dir.File("loads.xls"), "-o", dir.File("o.vf")},
              "spss2vf: Same files chosen for two different matrices\n"},
             {{"--orthogonal", dir.File("loads.xls"), "-o", dir.File("loads.xls")},
              "spss2vf: Input file chosen to save the data\n"},
         }) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        EXPECT_EQ(Run(c.Args), vf::kExitStopped);
        // Only the beginning is compared, because a message may go on after the part listed here.
        EXPECT_EQ(err.str().substr(0, c.Printed.size()), c.Printed);
        EXPECT_FALSE(std::filesystem::exists(dir.File("o.vf")));
        // Ending the program skips the close handler.
        EXPECT_FALSE(std::filesystem::exists(dir.File("cfg")));
    }
    // The last case names loads.xls as its output, which the check for o.vf in the loop does not
    // cover.
    EXPECT_EQ(ReadBytes(dir.File("loads.xls")), "") << "an input workbook was overwritten";
}

TEST_F(CommandLine, UnreadableWorkbookEndsWithStatusThree)
{
    // The file exists but has no registered sheet, so it passes the existence check and the import
    // throws. A file that does not exist ends with kExitStopped instead, as in the test above.
    WriteBytes(dir.File("damaged.xls"), "not a workbook");
    EXPECT_EQ(Run({"--orthogonal", dir.File("damaged.xls"), "-o", dir.File("o.vf")}), vf::kExitUnreadable);
    EXPECT_EQ(err.str(), "spss2vf: Cannot open file \"" + dir.File("damaged.xls") + "\"\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.vf")));
}

TEST_F(CommandLine, ConversionErrorOfACorrelationEndsWithStatusOne)
{
    import.Sheets[dir.File16("corr.xls")] = CorrelationSheet({{u"1", u"x"}, {u"x", u"1"}});
    // The import itself succeeds here; the text "x" fails only when it is converted to a number,
    // hence kExitStopped and not kExitUnreadable.
    EXPECT_EQ(Run({"--oblique", dir.File("loads.xls"), dir.File("corr.xls"), "-o", dir.File("o.vf")}),
              vf::kExitStopped);
    EXPECT_EQ(err.str(), "spss2vf: 'x' is not a valid floating point value\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.vf")));
}

TEST_F(CommandLine, WorkbookTextReachesTheConsoleWithoutControlCharacters)
{
    import.Sheets[dir.File16("loads.xls")] = LoadingsSheet({{u"a", u"\x1b]0;title\x07\r1"}});
    // The escape, bell and carriage return characters in the cell must each come out as "?", so
    // that text from a workbook cannot steer the terminal.
    EXPECT_EQ(Run({"--orthogonal", dir.File("loads.xls"), "-o", dir.File("o.vf")}), vf::kExitStopped);
    // Grid positions count from 0 and start with the title row: after three heading rows the first
    // variable is row 3, and its first loading is column 1, which is B4 in the sheet.
    EXPECT_NE(err.str().find("The loading \"?]0;title??1\" in grid column 1, row 3 (sheet cell B4)"),
              std::string::npos)
        << err.str();
}

TEST_F(CommandLine, PasswordReachesTheImport)
{
    // The password is given as UTF-8 and must reach the import as UTF-16, C3 A4 becoming U+00E4.
    EXPECT_EQ(Run({"--oblique", dir.File("loads.xls"), dir.File("corr.xls"), "--password", "p\xc3\xa4ss", "-o",
                   dir.File("o.vf")}),
              vf::kExitWritten);
    EXPECT_EQ(import.Password, u"p\u00e4ss");
    EXPECT_EQ(import.Imported.size(), 2u);
    // The same import object is used again, so a run without the option has to reset the password;
    // otherwise the earlier one would still be there.
    EXPECT_EQ(Run({"--orthogonal", dir.File("loads.xls"), "-o", dir.File("o.vf")}), vf::kExitWritten);
    EXPECT_EQ(import.Password, u"");
}

TEST_F(CommandLine, EncryptedWorkbookNeedsItsPassword)
{
    // The real import over a workbook encrypted with "password" (not an
    // SPSS matrix: once it opens, the run's own checks stop it).
    const std::string file = std::filesystem::path(zvtest::TestData("encrypted/poi__password.xls")).lexically_normal().string();
    vf::TWorkbookGridImport real;
    // The fixture's Run is tied to the fake import, so this one passes the real one. It clears
    // only err, the stream checked here.
    auto run = [&](std::vector<std::string> args) {
        err.str("");
        return vf::RunCommandLine(args, real, out, err, {dir.File16("cfg/SPSS-pathkon.dat"), u"/default"});
    };
    EXPECT_EQ(run({"--orthogonal", file, "-o", dir.File("o.vf")}), vf::kExitUnreadable);
    EXPECT_EQ(err.str(), "spss2vf: File \"" + file + "\" is password protected; give its password with --password.\n");
    // The exit code is the same with no password and with a wrong one; only the message tells them
    // apart.
    EXPECT_EQ(run({"--orthogonal", file, "--password", "wrong", "-o", dir.File("o.vf")}), vf::kExitUnreadable);
    EXPECT_EQ(err.str(), "spss2vf: File \"" + file +
                             "\" is password protected; the password given with --password does not open it.\n");
    // The right password gets past the import, so the status changes from unreadable to stopped.
    EXPECT_EQ(run({"--orthogonal", file, "--password", "password", "-o", dir.File("o.vf")}), vf::kExitStopped);
    // The word is the password and also part of the workbook's name, so the message may contain
    // neither.
    EXPECT_EQ(err.str().find("password"), std::string::npos) << err.str();
    EXPECT_FALSE(std::filesystem::exists(dir.File("o.vf")));
}

// The names in the scratch folder, but for the settings folder that a run
// may have written (a temporary file left behind shows here).
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "cfg")
            names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order; sorting lets callers compare with a written list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(CommandLine, DefaultOutputNameDropsOnlyAnExtension)
{
    struct Case {
        std::string Loadings;
        std::string Output;
    };
    // WriteBytes creates no folders, so the one for "v1.2/data" has to exist first.
    std::filesystem::create_directories(dir.File("v1.2"));
    // Only the part after the last dot of the file name goes: "two.dots.xlsm" keeps "two.dots". A
    // dot in a folder name or at the start of the name begins no extension, and names as short as
    // "ab" stay whole.
    for (const Case& c : std::vector<Case>{{"loads.xlsx", "loads.vf"},
                                           {"loads.xls", "loads.vf"},
                                           {"two.dots.xlsm", "two.dots.vf"},
                                           {"ab", "ab.vf"},
                                           {"in3", "in3.vf"},
                                           {"v1.2/data", "v1.2/data.vf"},
                                           {".hidden", ".hidden.vf"}}) {
        SCOPED_TRACE(c.Loadings);
        WriteBytes(dir.File(c.Loadings), "");
        import.Sheets[dir.File16(c.Loadings)] = LoadingsSheet({{u"a", u".5"}});
        ASSERT_EQ(Run({"--orthogonal", dir.File(c.Loadings)}), vf::kExitWritten) << err.str();
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.File(c.Output)));
        // The printed name matters as well as the file: the first two cases share loads.vf, so in
        // the second the file is already there.
        EXPECT_EQ(out.str(), "- Veltrane Input File Created - " + dir.File(c.Output) + "\n");
    }
}

TEST_F(CommandLine, FailedWriteLeavesTheTargetAsItWas)
{
    // A factor of zeros stops the run while the file is being written, a
    // correlation that is no number after the loadings were written.
    import.Sheets[dir.File16("zeros.xls")] = LoadingsSheet({{u"a", u"0"}, {u"b", u"0"}});
    WriteBytes(dir.File("zeros.xls"), "");
    import.Sheets[dir.File16("badcorr.xls")] = CorrelationSheet({{u"1", u"x"}, {u"x", u"1"}});
    WriteBytes(dir.File("badcorr.xls"), "");
    // The first two runs aim at an existing file, the third at a new one, which must not appear at
    // all.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--orthogonal", dir.File("zeros.xls"), "-o", dir.File("old.vf")},
             {"--oblique", dir.File("loads.xls"), dir.File("badcorr.xls"), "-o", dir.File("old.vf")},
             {"--orthogonal", dir.File("zeros.xls"), "-o", dir.File("new.vf")}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        // Written anew for each run, so that one failure does not spoil the next check.
        WriteBytes(dir.File("old.vf"), "the previous run\r\n");
        // Set explicitly, so the later comparison does not depend on the umask.
        std::filesystem::permissions(dir.File("old.vf"), std::filesystem::perms(0640));
        EXPECT_EQ(Run(args), vf::kExitStopped);
        EXPECT_EQ(ReadBytes(dir.File("old.vf")), "the previous run\r\n");
        // The exact list shows both that new.vf was not created and that no temporary file stayed
        // behind.
        EXPECT_EQ(FolderNames(dir.Path()),
                  (std::vector<std::string>{"badcorr.xls", "corr.xls", "loads.xls", "old.vf", "zeros.xls"}));
    }
    // A finished run replaces the file and keeps its permissions.
    ASSERT_EQ(Run({"--orthogonal", dir.File("loads.xls"), "-o", dir.File("old.vf")}), vf::kExitWritten);
    // 23 bytes: the 21 of the title used when --title is not given, and the line end.
    EXPECT_EQ(ReadBytes(dir.File("old.vf")).substr(0, 23), "SPSS/Excel input data\r\n");
    EXPECT_EQ(std::filesystem::status(dir.File("old.vf")).permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(FolderNames(dir.Path()),
              (std::vector<std::string>{"badcorr.xls", "corr.xls", "loads.xls", "old.vf", "zeros.xls"}));
}

TEST_F(CommandLine, TargetsThatCannotBeWrittenStayUntouched)
{
    // A device whose writes fail: our own node where we may make one (as
    // root), else the system's, which an ordinary user cannot remove.
    std::string device = dir.File("full");
    // Creating a device node needs privileges, so failure is expected for ordinary users. Major 1,
    // minor 7 is the Linux full device, where writing reports that no space is left.
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        device = "/dev/full";
    std::filesystem::create_directories(dir.File("folder.vf"));
    struct Case {
        std::string Output;
        std::string Printed;
    };
    // Three different failures: the target opens but takes no data, the target is a folder, and
    // the target's folder does not exist.
    for (const Case& c : std::vector<Case>{
             {device, "spss2vf: Disk full\n"},
             {dir.File("folder.vf"), "spss2vf: File access denied\n"},
             {dir.File("missing/o.vf"), "spss2vf: Invalid file name - " + dir.File("missing/o.vf") + "\n"}}) {
        SCOPED_TRACE(c.Output);
        EXPECT_EQ(Run({"--orthogonal", dir.File("loads.xls"), "-o", c.Output}), vf::kExitStopped);
        EXPECT_EQ(err.str(), c.Printed);
    }
    // A run that replaced its target by renaming, or deleted it after the error, would leave no
    // character device here.
    struct stat st {};
    ASSERT_EQ(::stat(device.c_str(), &st), 0) << "the device node was removed";
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder.vf")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder.vf")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
    // The names are not compared with a full list, because "full" is among them only where the
    // node could be made.
    for (const std::string& name : FolderNames(dir.Path()))
        EXPECT_EQ(name.find(".~"), std::string::npos) << name;
}
