#pragma once
// The conversion window: its controls and texts, the state of a run, the
// settings file that remembers the last folder, and the handlers. It is
// written against the user-interface layer, so any front end can drive it.
#include <cstdint>
#include <string>
#include <vector>

#include "app/GridImport.h"
#include "app/CellGrid.h"
#include "app/TextFile.h"
#include "app/UserInterface.h"

namespace vf {

// Where the window keeps its settings and where dialogs start without them.
struct TFormPaths {
    std::u16string SettingsFile;
    std::u16string DefaultFolder;
    // The application's Windows paths mapped to this user's folders.
    static TFormPaths ForCurrentUser();
};

// Exit code of a run that a check or the user's No ends.
constexpr int kAbortExitCode = 1;

class TForm6 {
public:
    TForm6(zv::IUserInterface& ui, IGridImport& import, TFormPaths paths = TFormPaths::ForCurrentUser());
    TForm6(const TForm6&) = delete;
    TForm6& operator=(const TForm6&) = delete;

    static constexpr std::u16string_view Caption = u"SPSS Output to Veltrane Input-file conversion utility v.1.4";

    // Controls, as laid out on the window.
    zv::TControl GroupBox1;
    zv::TRadioButton RadioButton1;
    zv::TRadioButton RadioButton2;
    zv::TControl Label1;
    zv::TControl Edit1;
    zv::TControl GroupBox2;
    zv::TControl Label2;
    zv::TControl Edit2;
    zv::TControl Label3;
    zv::TControl Edit3;
    zv::TControl Label6;
    zv::TControl Edit6;
    zv::TControl Label4;
    zv::TControl Edit4;
    zv::TControl Label5;
    zv::TControl Edit5;
    zv::TControl Filecreated;
    zv::TButton Create;
    zv::TButton Newfile;
    zv::TButton helpb;
    zv::TCellGrid sgrid1;
    zv::TFileDialog OpenDialog1;
    zv::TFileDialog SaveDialog1;

    // State of the window and of the last run.
    std::u16string LoadingsFile;
    std::u16string CorrelationFile;
    std::u16string OutputFile;
    std::u16string LastDir;
    int32_t NFac = 0;
    int32_t NVar = 0;
    std::vector<std::vector<double>> Phi; // 1-based in both dimensions

    // Handlers. A check that ends the program raises zv::EHalt; failures of
    // the import and of the output file pass as exceptions, and the output
    // file they interrupt is removed.
    void FormCreate();
    // Always completes: a settings file that cannot be written is reported once.
    void FormClose();
    void RadioButton1Click();
    void RadioButton2Click();
    void CreateClick();
    void NewfileClick();
    void HelpbClick();
    void LastFolderOf(std::u16string_view path);

private:
    void WriteNameBlock();
    void WriteFormatLines();
    void WriteLoadingBlock();
    void WriteCorrelationBlock();

    // The retry question: true for Yes.
    bool AskRetry(std::u16string_view text, std::u16string_view caption);
    [[noreturn]] void Abort();
    [[noreturn]] void AbortWithError(std::u16string_view text);
    void ChooseLoadingsFile(std::u16string_view notExistText);
    void ChooseCorrelationFile();
    void ChooseOutputFile(std::u16string_view noNameText);
    bool IsInputFile(const std::u16string& name) const;
    // Writes an item; every tenth (except where the caller says) ends the line.
    void WriteItem(std::u16string_view item, bool mayEndLine);
    double LoadingAt(int32_t col, int32_t row);

    zv::IUserInterface& ui_;
    IGridImport& import_;
    TFormPaths paths_;
    zv::TAnsiTextWriter textFile_;
    int32_t counter_ = 0;
};

} // namespace vf
