/*
 * Runs one conversion by operating the form without a window. RunCommandLine parses the arguments,
 * queues the file names as dialog answers, wraps the import so that reading failures get a type of
 * their own, and then clicks the form's controls. How that click ends, by returning or by which
 * exception, decides the exit code. The answers are used up as the dialogs ask for them, so the
 * loadings must be queued before the correlations.
 */
#include "app/CommandLine.h"

#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>

#include "core/ZuraVezException.h"
#include "platform/Exception.h"
#include "app/Shell.h"
#include "platform/Utf.h"

namespace vf {

namespace {

constexpr const char* kProgram = "spss2vf";

// The optional members tell "not given" from "given but empty": a second -o is refused even after
// an empty one, and an empty -o cancels the save dialog where a missing one accepts its
// suggestion.
struct TArguments {
    bool Oblique = false;
    std::string Loadings;
    std::string Correlations;
    std::optional<std::string> Output;
    std::optional<std::string> Title;
    std::optional<std::string> Password;
    bool Help = false;
};

// A failure of reading a workbook, told apart from the run's own failures.
class EWorkbookUnreadable : public zv::Exception {
public:
    using zv::Exception::Exception;
};

// A workbook that the password of the run (or the default one) does not
// open is told in the run's own terms.
std::u16string PasswordProblem(const std::u16string& fileName, bool passwordGiven)
{
    // A named local because the argument list below is given its address, which must stay valid
    // during the call.
    const zv::TFormatArg name(fileName);
    std::u16string text = zv::GetXlsAdapterErrorText(zv::XlsErr::PasswordProtected, zv::TFormatArgs(&name, 1));
    return text + (passwordGiven ? u"; the password given with --password does not open it."
                                 : u"; give its password with --password.");
}

// Passes each import on to inner_ and changes only the type and text of what it throws. It keeps a
// reference, so the wrapped import must outlive it.
class TReportingImport : public IGridImport {
public:
    TReportingImport(IGridImport& inner, bool passwordGiven) : inner_(inner), passwordGiven_(passwordGiven) {}
    void Import(zv::TCellGrid& grid, const std::u16string& fileName, const std::u16string& sheetName) override
    {
        // The first matching handler wins, so they go from the most specific type to
        // std::exception. Something thrown that is not a std::exception passes through unchanged.
        try {
            inner_.Import(grid, fileName, sheetName);
        } catch (const zv::EZuraVezXlsAdapterException& e) {
            // Only this error code gets the text about --password; the adapter's other errors keep
            // their own message.
            if (e.ErrorCode() == zv::XlsErr::InvalidPassword)
                throw EWorkbookUnreadable(PasswordProblem(fileName, passwordGiven_));
            throw EWorkbookUnreadable(e.Message());
        } catch (const zv::Exception& e) {
            throw EWorkbookUnreadable(e.Message());
        } catch (const std::exception& e) {
            throw EWorkbookUnreadable(zv::Utf8ToUtf16(e.what()));
        }
    }

private:
    IGridImport& inner_;
    bool passwordGiven_;
};

// Console text: the boxes' CR LF become the terminal's line ends, and other
// control characters (a workbook's text may hold escape sequences) become "?".
std::string ConsoleText(std::u16string_view text)
{
    // The loop looks at UTF-8 bytes. Those of a character beyond ASCII are all 0x80 or higher, so
    // such characters are copied whole.
    std::string utf8 = zv::Utf16ToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        // CR is dropped only directly before LF: "a\r\nb" becomes "a\nb", while a lone CR falls
        // through and becomes "?".
        if (c == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
            continue;
        out.push_back(c == '\n' || c == '\t' || (c >= 0x20 && c != 0x7F) ? utf8[i] : '?');
    }
    return out;
}

// Takes UTF-8 and answers UTF-16. An empty path stays empty. "." and ".." are resolved by text
// alone, without following links: "/a/b/../c.xls" becomes "/a/c.xls". If the absolute path cannot
// be had, the path is returned as given.
std::u16string AbsolutePath(const std::string& path)
{
    if (path.empty())
        return {};
    std::error_code ec;
    auto abs = std::filesystem::absolute(std::filesystem::path(path), ec);
    return zv::Utf8ToUtf16(ec ? path : abs.lexically_normal().string());
}

// Answers each dialog from the arguments, once: a dialog shown again (after a
// failed check) is cancelled. Questions are answered No.
class TCommandLineUserInterface : public zv::IUserInterface {
public:
    TCommandLineUserInterface(std::deque<std::u16string> openAnswers, std::optional<std::u16string> saveAnswer,
                              std::ostream& err)
        : openAnswers_(std::move(openAnswers)), saveAnswer_(std::move(saveAnswer)), err_(err)
    {
    }

    bool Execute(zv::TFileDialog& dialog) override
    {
        // Each open dialog takes the next name from the front of the queue; once it is empty, the
        // dialog counts as cancelled.
        if (dialog.Kind == zv::TFileDialogKind::Open) {
            if (openAnswers_.empty())
                return false;
            dialog.FileName = std::move(openAnswers_.front());
            openAnswers_.pop_front();
            return true;
        }
        if (saveAnswered_)
            return false;
        // Set before the name is worked out, so an attempt that ends in false below also uses up
        // the one answer.
        saveAnswered_ = true;
        // Without -o the dialog's suggestion (the loadings path without its
        // extension) gets ".vf", whatever dots its name holds.
        if (!saveAnswer_) {
            if (dialog.FileName.empty())
                return false;
            dialog.FileName = AbsolutePath(zv::Utf16ToUtf8(dialog.FileName + dialog.DefaultExt));
            return true;
        }
        std::u16string name = *saveAnswer_;
        if (name.empty())
            return false;
        // As the save dialog does: a name without extension gets the default
        // one; a device or a pipe that exists (/dev/stdout) is taken as named.
        std::filesystem::path p(zv::Utf16ToUtf8(name));
        // "out" has no extension and gets the default one, "out." loses its dot first so that it
        // does not end up with two, and "out.v1" stays as typed.
        std::string ext = p.extension().string();
        std::error_code ec;
        const auto kind = std::filesystem::status(p, ec).type();
        // A status that fails for a reason other than a missing file has a type that would pass
        // all three comparisons, hence the test of ec. A folder is not special either: if "out" is
        // a folder, the file is named "out" plus the default extension, beside it.
        const bool special = !ec && kind != std::filesystem::file_type::not_found &&
                             kind != std::filesystem::file_type::regular &&
                             kind != std::filesystem::file_type::directory;
        if (!special && (ext.empty() || ext == ".")) {
            if (!name.empty() && name.back() == u'.')
                name.pop_back();
            name += dialog.DefaultExt;
        }
        dialog.FileName = AbsolutePath(zv::Utf16ToUtf8(name));
        return true;
    }

    zv::TModalResult MessageBox(std::u16string_view text, std::u16string_view caption, zv::TMsgButtons buttons,
                                zv::TMsgIcon) override
    {
        // Both parts go through ConsoleText because they may quote a workbook's text. A box
        // without a Yes/No choice is acknowledged with OK, so the run goes on.
        err_ << kProgram << ": " << ConsoleText(caption) << '\n' << ConsoleText(text) << '\n';
        return buttons == zv::TMsgButtons::YesNo ? zv::TModalResult::No : zv::TModalResult::OK;
    }

    void ShowException(const std::exception& error) override
    {
        // The application's own exceptions carry UTF-16 text; for others what() is read as UTF-8.
        if (auto* e = dynamic_cast<const zv::Exception*>(&error))
            err_ << kProgram << ": " << ConsoleText(e->Message()) << '\n';
        else
            err_ << kProgram << ": " << ConsoleText(zv::Utf8ToUtf16(error.what())) << '\n';
    }

    void ShellExecute(std::u16string_view, std::u16string_view path) override
    {
        zv::ShellOpen(zv::Utf16ToUtf8(path));
    }

private:
    std::deque<std::u16string> openAnswers_;
    std::optional<std::u16string> saveAnswer_;
    bool saveAnswered_ = false;
    std::ostream& err_;
};

// Fills args; answers an error text, empty when the arguments are sound.
std::string ParseArguments(const std::vector<std::string>& args, TArguments& parsed)
{
    bool haveMode = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // True when count more arguments follow position i: with 3 arguments and i = 0, need(2)
        // holds and need(3) does not. The values themselves are not examined, so one may begin
        // with a dash.
        auto need = [&](size_t count) { return i + count < args.size(); };
        if (a == "--help" || a == "-h") {
            parsed.Help = true;
        } else if (a == "--orthogonal" || a == "--oblique") {
            // Refuses the two modes together as well as the same one twice.
            if (haveMode)
                return "give either --orthogonal or --oblique, once";
            haveMode = true;
            parsed.Oblique = a == "--oblique";
            size_t count = parsed.Oblique ? 2 : 1;
            if (!need(count))
                return a + (parsed.Oblique ? " needs the loadings and the correlations workbooks"
                                           : " needs the loadings workbook");
            // Each ++i takes one value, leaving i on the last one used; the loop's own step then
            // reaches the next option.
            parsed.Loadings = args[++i];
            if (parsed.Oblique)
                parsed.Correlations = args[++i];
        } else if (a == "-o") {
            if (parsed.Output)
                return "-o given twice";
            if (!need(1))
                return "-o needs the output file name";
            parsed.Output = args[++i];
        } else if (a == "--title") {
            if (parsed.Title)
                return "--title given twice";
            if (!need(1))
                return "--title needs the dataset title";
            parsed.Title = args[++i];
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // there, and a title with accented letters would be refused.
            for (char c : *parsed.Title)
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                    return "the title must be one line of text";
        } else if (a == "--password") {
            if (parsed.Password)
                return "--password given twice";
            if (!need(1))
                return "--password needs the password that opens the workbooks";
            parsed.Password = args[++i];
        } else {
            return "unknown argument '" + a + "'";
        }
    }
    // --help is the one request that needs no mode.
    if (!parsed.Help && !haveMode)
        return "give --orthogonal or --oblique";
    return {};
}

} // namespace

void PrintUsage(std::ostream& out)
{
    out << "usage: spss2vf --orthogonal LOADINGS [-o OUT.vf] [--title TEXT] [--password P]\n"
           "       spss2vf --oblique LOADINGS CORRELATIONS [-o OUT.vf] [--title TEXT] [--password P]\n"
           "\n"
           "Converts the factor loading matrix that SPSS saved as a workbook (and, for an\n"
           "oblique rotation, the factor correlation matrix) into a Veltrane input file.\n"
           "Without -o the file is LOADINGS without its extension, plus \".vf\"; a name\n"
           "without extension gets \".vf\". TEXT is the dataset title (default\n"
           "\"SPSS/Excel input data\"). P opens password-protected workbooks (one\n"
           "password for the run; without it only the default password is tried).\n"
           "\n"
           "Exit status: 0 the file was written; 1 a check of the run stopped it; 2 usage\n"
           "error; 3 a workbook cannot be read.\n";
}

int RunCommandLine(const std::vector<std::string>& args, IGridImport& import, std::ostream& out, std::ostream& err,
                   const TFormPaths& paths)
{
    TArguments parsed;
    std::string problem = ParseArguments(args, parsed);
    // Tested before Help, so a faulty command line ends as a usage error even when it also asks
    // for help.
    if (!problem.empty()) {
        err << kProgram << ": " << problem << '\n';
        PrintUsage(err);
        return kExitUsage;
    }
    if (parsed.Help) {
        PrintUsage(out);
        return kExitWritten;
    }

    std::deque<std::u16string> openAnswers{AbsolutePath(parsed.Loadings)};
    if (parsed.Oblique)
        openAnswers.push_back(AbsolutePath(parsed.Correlations));
    std::optional<std::u16string> saveAnswer;
    // Left as typed, since Execute has to see its extension and what it names before making it
    // absolute.
    if (parsed.Output)
        saveAnswer = zv::Utf8ToUtf16(*parsed.Output);
    // The interface and the import wrapper are declared before the form that is given them, so
    // they are destroyed after it.
    TCommandLineUserInterface ui(std::move(openAnswers), std::move(saveAnswer), err);
    import.SetOpenPassword(parsed.Password ? zv::Utf8ToUtf16(*parsed.Password) : std::u16string());
    TReportingImport reportingImport(import, parsed.Password.has_value());
    TForm6 form(ui, reportingImport, paths);

    try {
        // The form is set up first, then the title and the rotation are put in, and the click on
        // Create comes last because it starts the conversion with them.
        form.FormCreate();
        if (parsed.Title)
            form.Edit1.SetText(zv::Utf8ToUtf16(*parsed.Title));
        (parsed.Oblique ? form.RadioButton2 : form.RadioButton1).Click();
        form.Create.Click();
    } catch (const zv::EHalt& halt) {
        // Ending the program skips the close handler, as the window does.
        return halt.ExitCode();
    } catch (const EWorkbookUnreadable& e) {
        // This handler must stay ahead of the one for std::exception, which would also catch this
        // type and turn exit code 3 into 1.
        ui.ShowException(e);
        form.FormClose();
        return kExitUnreadable;
    } catch (const std::exception& e) {
        ui.ShowException(e);
        form.FormClose();
        return kExitStopped;
    }
    form.FormClose();
    // The result goes to out, whereas message boxes and failures go to err, so the two can be
    // redirected separately.
    out << zv::Utf16ToUtf8(form.Filecreated.Text()) << ' ' << zv::Utf16ToUtf8(form.OutputFile) << '\n';
    return kExitWritten;
}

} // namespace vf
