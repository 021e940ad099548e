/*
 * Lets code that needs a user interface and a workbook import run without a window or real
 * workbooks. A test fills the answer queues of FakeUi and registers sheets in FakeImport before
 * the run, then reads the vectors in which both recorded their calls. LoadingsSheet and
 * CorrelationSheet build the tables to register, and the File16 names of TempDir serve as their
 * keys. ReadBytes and WriteBytes handle the real files beside them.
 */
#pragma once
// Fakes for the window's logic: a scripted user interface, an import that
// fills the grid by hand, and a scratch folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/Form6.h"
#include "platform/Exception.h"
#include "platform/Utf.h"

namespace vftest {

using Sheet = std::vector<std::vector<std::u16string>>; // rows of cell texts

struct ShownMessage {
    std::u16string Text;
    std::u16string Caption;
    zv::TMsgButtons Buttons;
};

struct ShownDialog {
    zv::TFileDialogKind Kind;
    std::u16string Title;
    std::u16string InitialDir;
    std::u16string FileName; // as suggested when shown
};

class FakeUi : public zv::IUserInterface {
public:
    // Answers of the dialogs in order; an empty answer cancels the dialog.
    std::deque<std::u16string> DialogAnswers;
    // Taken from the front, and only by boxes that offer more than OK.
    std::deque<zv::TModalResult> MessageAnswers; // default No
    std::vector<ShownMessage> Messages;
    std::vector<ShownDialog> Dialogs;
    std::vector<std::u16string> Failures;
    std::vector<std::pair<std::u16string, std::u16string>> ShellCalls;

    // The dialog is recorded before it is answered, so the record holds the suggested name and not
    // the chosen one. An exhausted queue cancels just as an empty answer does.
    bool Execute(zv::TFileDialog& dialog) override
    {
        Dialogs.push_back({dialog.Kind, dialog.Title, dialog.InitialDir, dialog.FileName});
        if (DialogAnswers.empty())
            return false;
        std::u16string answer = DialogAnswers.front();
        DialogAnswers.pop_front();
        if (answer.empty())
            return false;
        dialog.FileName = answer;
        return true;
    }
    zv::TModalResult MessageBox(std::u16string_view text, std::u16string_view caption, zv::TMsgButtons buttons,
                                zv::TMsgIcon) override
    {
        Messages.push_back({std::u16string(text), std::u16string(caption), buttons});
        if (buttons == zv::TMsgButtons::OK)
            return zv::TModalResult::OK;
        if (MessageAnswers.empty())
            return zv::TModalResult::No;
        auto answer = MessageAnswers.front();
        MessageAnswers.pop_front();
        return answer;
    }
    void ShowException(const std::exception& error) override
    {
        // The project's own exceptions carry UTF-16 text; the what() of others is taken as UTF-8.
        auto* e = dynamic_cast<const zv::Exception*>(&error);
        Failures.push_back(e ? e->Message() : zv::Utf8ToUtf16(error.what()));
    }
    void ShellExecute(std::u16string_view verb, std::u16string_view path) override
    {
        ShellCalls.emplace_back(verb, path);
    }
};

// Fills the grid with the sheet registered for a file name: counts become
// the sheet's size, as the import does.
class FakeImport : public vf::IGridImport {
public:
    // Looked up by the exact name passed to Import, so another spelling of the same path is not
    // found.
    std::map<std::u16string, Sheet> Sheets;
    std::vector<std::u16string> Imported;
    std::u16string Password;

    void SetOpenPassword(const std::u16string& password) override { Password = password; }

    void Import(zv::TCellGrid& grid, const std::u16string& fileName, const std::u16string& sheetName) override
    {
        // Recorded before the lookup, so a failed import is listed too.
        Imported.push_back(fileName);
        EXPECT_TRUE(sheetName.empty());
        auto it = Sheets.find(fileName);
        // A file without a registered sheet plays the unreadable workbook.
        if (it == Sheets.end())
            throw zv::EFOpenError(u"Cannot open file \"" + fileName + u"\"");
        const Sheet& sheet = it->second;
        // Rows may differ in length and the widest sets the column count: rows of 1, 2 and 3 texts
        // give 3 columns. Cells beyond the end of a short row are not set.
        size_t cols = 0;
        for (const auto& row : sheet)
            cols = std::max(cols, row.size());
        grid.SetColCount(static_cast<int32_t>(cols));
        grid.SetRowCount(static_cast<int32_t>(sheet.size()));
        for (size_t r = 0; r < sheet.size(); ++r)
            for (size_t c = 0; c < sheet[r].size(); ++c)
                grid.SetCells(static_cast<int32_t>(c), static_cast<int32_t>(r), sheet[r][c]);
    }
};

// The SPSS loadings layout: title, two header rows, one row per variable
// (name, then one text per factor), two footnotes.
inline Sheet LoadingsSheet(const std::vector<std::vector<std::u16string>>& variables)
{
    // The first variable decides the number of factors, its name not counted: {a, .5, .25} gives
    // 2.
    size_t factors = variables.empty() ? 0 : variables[0].size() - 1;
    Sheet sheet{{u"Rotated Component Matrixa"}, {u"", u"Component"}, {u""}};
    // Headers are one digit, so factor 10 is headed "0" and factor 11 "1".
    for (size_t f = 1; f <= factors; ++f)
        sheet[2].push_back(std::u16string(1, static_cast<char16_t>(u'0' + f % 10)));
    for (const auto& v : variables)
        sheet.push_back(v);
    sheet.push_back({u"Extraction Method: Principal Component Analysis."});
    sheet.push_back({u"Rotation Method: Varimax with Kaiser Normalization."});
    return sheet;
}

// The SPSS correlation layout: title, header, the matrix with row labels, a footnote.
inline Sheet CorrelationSheet(const std::vector<std::vector<std::u16string>>& matrix)
{
    Sheet sheet{{u"Component Correlation Matrix"}, {u"Component"}};
    for (size_t i = 0; i < matrix.size(); ++i) {
        // The same label heads column i + 1 and starts row i + 2, so the matrix values begin at
        // column 1, row 2.
        sheet[1].push_back(std::u16string(1, static_cast<char16_t>(u'1' + i)));
        std::vector<std::u16string> row{std::u16string(1, static_cast<char16_t>(u'1' + i))};
        row.insert(row.end(), matrix[i].begin(), matrix[i].end());
        sheet.push_back(row);
    }
    sheet.push_back({u"Extraction Method: Principal Component Analysis."});
    return sheet;
}

class TempDir {
public:
    TempDir()
    {
        // mkdtemp replaces the X's in place, so it needs a writable buffer and not a literal.
        std::string templ = (std::filesystem::temp_directory_path() / "vfapp-XXXXXX").string();
        path_ = ::mkdtemp(templ.data());
    }
    ~TempDir()
    {
        // With an error code a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::u16string File16(const std::string& name) const { return zv::Utf8ToUtf16(File(name)); }

private:
    std::string path_;
};

// A file that cannot be opened reads as an empty string without a test failure; where the
// difference matters, check that the file exists.
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces existing content, but creates no folders: the parent must exist.
inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

} // namespace vftest
