/*
 * Drives the conversion window up to the point where a file can be written: it collects the
 * workbook names and the output name, and keeps the last folder between sessions. A click on a
 * matrix type resets the shared open dialog, runs the choosers for the inputs, then the save
 * dialog, which ends by showing the Create button. CreateClick works from the names gathered this
 * way. LastDir ties the steps together: FormCreate loads it, each accepted input updates it,
 * FormClose stores it. Answering No to a retry question leaves through zv::EHalt, so code after a
 * chooser can rely on its name being set.
 */
#include "app/Form6.h"

#include "app/FileSystem.h"
#include "platform/Utf.h"

namespace vf {

namespace {

// Paths are kept in Windows form and pass through MapWindowsPath before use.
constexpr std::u16string_view kSettingsFile = u"c:\\Users\\Public\\Veltrane\\SPSS-pathkon.dat";
constexpr std::u16string_view kDefaultFolder = u"c:\\Users\\public\\Veltrane";
constexpr std::u16string_view kHelpPage = u"HTML\\index.html";

constexpr std::u16string_view kOrthoSetup = u"Orthogonally rotated/unrotated Factor Matrix Setup";
constexpr std::u16string_view kObliqueSetup = u"Obliquely Rotated Factor Matrix Setup";
constexpr std::u16string_view kOrthoLoadingsTitle = u"Orthogonal SPSS Factor Loading Matrix Excel File?";
constexpr std::u16string_view kObliqueLoadingsTitle = u"Oblique SPSS Factor Loading Matrix Excel File?";
constexpr std::u16string_view kObliqueCorrelationTitle = u"Oblique SPSS Factor Correlation Matrix Excel File?";

constexpr std::u16string_view kNotExistCaption = u"File does not exist!";
constexpr std::u16string_view kNotExist =
    u"The file you have specified does not exist - if you want to respecify the name choose Yes, otherwise the "
    u"program will abort (No).";
// The oblique path uses this wording for a missing file, the orthogonal path the one above. A
// dialog cancelled without any file gets the one-line text on both paths.
constexpr std::u16string_view kNotExistCrLf =
    u"The file you have specified does not exist \r\n if you want to respecify the name choose Yes, otherwise the "
    u"program will abort (No).";
constexpr std::u16string_view kNoNameCaption = u"No filename specified to save the data";
constexpr std::u16string_view kNoName =
    u"You have not chosen a file name - if you want to respecify the name choose Yes, otherwise the program will "
    u"abort (No).";
constexpr std::u16string_view kNoNameCrLf =
    u"You have not chosen a file name \r\n if you want to respecify the name choose Yes, otherwise the program will "
    u"abort (No).";
constexpr std::u16string_view kSameCaption = u"Same files chosen for two different matrices";
constexpr std::u16string_view kSame =
    u"You have chosen the same filename for the factor correlation matrix \r\nas well as the factor loading matrix - "
    u"please respecify the files ...";
// Saving over a workbook would destroy it before (or while) it is read.
constexpr std::u16string_view kOutputIsInputCaption = u"Input file chosen to save the data";
constexpr std::u16string_view kOutputIsInput =
    u"You have chosen one of the input workbooks as the file to save the data to - if you want to respecify the "
    u"name choose Yes, otherwise the program will abort (No).";

// Dialog suggestion: the loadings name without its extension. A name without
// one stays whole (cutting a fixed number of characters made "q/ab" "q/.vf"),
// and a leading dot names a hidden file, not an extension.
std::u16string SuggestedOutputName(const std::u16string& loadings)
{
    const size_t nameStart = loadings.rfind(zv::PathDelim) + 1;  // npos + 1 is 0
    const size_t dot = loadings.rfind(u'.');
    // One comparison covers two cases. In "/a.b/load" the dot (2) lies in the folder part, before
    // the name at 5; in "/q/.load" it is the name's first character (3 and 3). Both stay whole,
    // while "/q/ab.xlsx" has its dot at 5, past 3, and becomes "/q/ab".
    if (dot == std::u16string::npos || dot <= nameStart)
        return loadings;
    return loadings.substr(0, dot);
}

} // namespace

TFormPaths TFormPaths::ForCurrentUser()
{
    return {zv::MapWindowsPath(kSettingsFile), zv::MapWindowsPath(kDefaultFolder)};
}

// The interface and the importer are held by reference, so both must outlive the window.
TForm6::TForm6(zv::IUserInterface& ui, IGridImport& import, TFormPaths paths)
    : GroupBox1(u"GroupBox1", u"Type of Input Matrix"),
      RadioButton1(u"RadioButton1", u"Orthogonal (unrotated or Varimax) loadings matrix"),
      RadioButton2(u"RadioButton2", u"Oblique (promax, direct oblimin etc.) loadings matrix"),
      Label1(u"Label1", u"Dataset Title 80 chars max.", false),
      Edit1(u"Edit1", u"SPSS/Excel input data", false),
      GroupBox2(u"GroupBox2", u"", false),
      Label2(u"Label2", u"Input Loading Matrix filepath and name"),
      Edit2(u"Edit2"),
      Label3(u"Label3", u"Input Factor Correlation Matrix filepath and name"),
      Edit3(u"Edit3"),
      Label6(u"Label6", u"Save the Veltrane Input File to:"),
      Edit6(u"Edit6"),
      Label4(u"Label4", u"Number of variables:"),
      Edit4(u"Edit4", u"0"),
      Label5(u"Label5", u"Number of Factors:"),
      Edit5(u"Edit5", u"0"),
      Filecreated(u"Filecreated", u"- Veltrane Input File Created - ", false),
      Create(u"Create", u"Create the Veltrane file", false),
      Newfile(u"Newfile", u"Create a new Veltrane file", false),
      helpb(u"helpb"),
      sgrid1(5, 5, 1, 1),
      ui_(ui),
      import_(import),
      paths_(std::move(paths))
{
    RadioButton1.SetGroup({&RadioButton1, &RadioButton2});
    RadioButton2.SetGroup({&RadioButton1, &RadioButton2});
    // The handlers capture this, which stays valid because the class can be neither copied nor
    // moved.
    RadioButton1.OnClick = [this] { RadioButton1Click(); };
    RadioButton2.OnClick = [this] { RadioButton2Click(); };
    Create.OnClick = [this] { CreateClick(); };
    Newfile.OnClick = [this] { NewfileClick(); };
    helpb.OnClick = [this] { HelpbClick(); };

    OpenDialog1.Kind = zv::TFileDialogKind::Open;
    OpenDialog1.Filter = u"Excel Files (97-2003)|*.xls;*.xlsx";
    OpenDialog1.DefaultExt = u".xlsx";
    SaveDialog1.Kind = zv::TFileDialogKind::Save;
    SaveDialog1.Filter = u"Veltrane Input File (*.vf)|*.vf";
    SaveDialog1.DefaultExt = u".vf";
    SaveDialog1.Title = u"Save the Veltrane Formatted Input File";
    SaveDialog1.OverwritePrompt = true;
}

// Restores LastDir. On a first run there is no settings file and the default folder serves; a file
// that cannot be read is reported, and the window carries on with an empty LastDir.
void TForm6::FormCreate()
{
    if (!zv::FileExists(paths_.SettingsFile)) {
        LastDir = paths_.DefaultFolder;
        return;
    }
    try {
        LastDir = zv::ReadAnsiFirstLine(zv::Utf16ToUtf8(paths_.SettingsFile));
    } catch (const zv::Exception& e) {
        LastDir.clear();
        ui_.ShowException(e);
    }
}

void TForm6::FormClose()
{
    // A missing folder is created; when the file still cannot be written the
    // failure is shown once and the window closes all the same.
    std::u16string folder = zv::ExtractFileDir(paths_.SettingsFile);
    // A settings path without a folder part leaves nothing to create.
    if (!folder.empty())
        zv::ForceDirectories(folder);
    zv::TAnsiTextWriter settings;
    try {
        settings.Rewrite(zv::Utf16ToUtf8(paths_.SettingsFile));
        settings.WriteLn(LastDir);
        settings.Close();
    } catch (const zv::Exception& e) {
        settings.Abandon();
        ui_.ShowException(e);
    }
}

// Any answer other than Yes counts as No, and the callers then abort.
bool TForm6::AskRetry(std::u16string_view text, std::u16string_view caption)
{
    return ui_.MessageBox(text, caption, zv::TMsgButtons::YesNo, zv::TMsgIcon::Error) == zv::TModalResult::Yes;
}

void TForm6::Abort()
{
    // Thrown rather than exiting directly, so that the stack unwinds: when a check fails during
    // writing, CreateClick's handler discards the partial output file and passes the exception on.
    throw zv::EHalt(kAbortExitCode);
}

void TForm6::AbortWithError(std::u16string_view text)
{
    // The message has to come first, since the exception carries only the exit code.
    zv::ShowErrorDialog(ui_, text);
    Abort();
}

void TForm6::LastFolderOf(std::u16string_view path)
{
    // A name without any folder tells nothing of the folder: keep the last one.
    size_t pos = path.rfind(zv::PathDelim);
    // The delimiter is kept: "/data/x.xlsx" gives "/data/", and a file in the root gives "/"
    // instead of an empty folder.
    if (pos != std::u16string_view::npos)
        LastDir = std::u16string(path.substr(0, pos + 1));
}

// Tells whether a name is one of the chosen workbooks. An empty entry means that no such matrix
// was chosen and is skipped; identical names match without asking SameFile.
bool TForm6::IsInputFile(const std::u16string& name) const
{
    for (const std::u16string* input : {&LoadingsFile, &CorrelationFile})
        if (!input->empty() && (*input == name || zv::SameFile(*input, name)))
            return true;
    return false;
}

// Returns only with a LoadingsFile set; otherwise it leaves through EHalt. The callers clear
// LoadingsFile first, so that a cancelled dialog leads to the retry question instead of silently
// reusing an earlier workbook. They also set the dialog's title and folder.
void TForm6::ChooseLoadingsFile(std::u16string_view notExistText)
{
    for (;;) {
        if (ui_.Execute(OpenDialog1) && !OpenDialog1.FileName.empty()) {
            // Only a file that exists is kept, so that cancelling the next
            // dialog cannot carry a missing file into the run.
            if (!zv::FileExists(OpenDialog1.FileName)) {
                // A Yes restarts the loop and reopens the dialog; nothing has been stored yet, so
                // the missing name leaves no trace in the window or in LastDir.
                if (AskRetry(notExistText, kNotExistCaption))
                    continue;
                Abort();
            }
            LoadingsFile = OpenDialog1.FileName;
            Edit2.SetText(LoadingsFile);
            LastFolderOf(LoadingsFile);
        }
        if (LoadingsFile.empty()) {
            if (AskRetry(kNotExist, kNotExistCaption))
                continue;
            Abort();
        }
        return;
    }
}

// Same contract as ChooseLoadingsFile, for the second matrix: the caller clears CorrelationFile
// and sets the dialog's title beforehand. LastDir ends up at this workbook's folder, so the save
// dialog starts there.
void TForm6::ChooseCorrelationFile()
{
    for (;;) {
        if (ui_.Execute(OpenDialog1) && !OpenDialog1.FileName.empty()) {
            if (!zv::FileExists(OpenDialog1.FileName)) {
                if (AskRetry(kNotExistCrLf, kNotExistCaption))
                    continue;
                Abort();
            }
            CorrelationFile = OpenDialog1.FileName;
            Edit3.SetText(CorrelationFile);
            LastFolderOf(CorrelationFile);
        }
        if (CorrelationFile.empty()) {
            if (AskRetry(kNotExist, kNotExistCaption))
                continue;
            Abort();
        }
        return;
    }
}

// Needs LoadingsFile and LastDir, so it runs after the input choosers. OutputFile is assigned only
// once a name has passed the checks.
void TForm6::ChooseOutputFile(std::u16string_view noNameText)
{
    for (;;) {
        // Set again on each round, so that a retry starts from the suggestion and not from the
        // rejected name.
        SaveDialog1.InitialDir = LastDir;
        SaveDialog1.FileName = SuggestedOutputName(LoadingsFile);
        if (ui_.Execute(SaveDialog1) && !SaveDialog1.FileName.empty()) {
            // CreateClick opens the output before it imports the correlation workbook, so a shared
            // name would leave nothing to import.
            if (IsInputFile(SaveDialog1.FileName)) {
                if (AskRetry(kOutputIsInput, kOutputIsInputCaption))
                    continue;
                Abort();
            }
            break;
        }
        if (AskRetry(noNameText, kNoNameCaption))
            continue;
        Abort();
    }
    OutputFile = SaveDialog1.FileName;
    Edit6.SetText(OutputFile);
    // Shown last, when the names the conversion needs are in place.
    Create.Show();
}

// Orthogonal factors need no correlation workbook: its controls are hidden, and CreateClick fills
// in an identity matrix instead.
void TForm6::RadioButton1Click()
{
    GroupBox2.SetText(std::u16string(kOrthoSetup));
    GroupBox2.Show();
    Label1.Show();
    Edit1.Show();
    Label3.Hide();
    Edit3.Hide();

    // Clearing both the stored name and the dialog's name makes this a fresh choice, even when the
    // button is clicked a second time.
    LoadingsFile.clear();
    OpenDialog1.Title = kOrthoLoadingsTitle;
    OpenDialog1.FilterIndex = 1;
    OpenDialog1.FileName.clear();
    OpenDialog1.InitialDir = LastDir;
    ChooseLoadingsFile(kNotExist);
    ChooseOutputFile(kNoName);
}

// Asks for two workbooks and repeats the pair until they differ; only then is the output name
// requested.
void TForm6::RadioButton2Click()
{
    GroupBox2.SetText(std::u16string(kObliqueSetup));
    GroupBox2.Show();
    Label3.Show();
    Edit3.Show();
    Label1.Show();
    Edit1.Show();

    LoadingsFile.clear();
    OpenDialog1.Title = kObliqueLoadingsTitle;
    OpenDialog1.FilterIndex = 1;
    OpenDialog1.FileName.clear();
    OpenDialog1.InitialDir = LastDir;
    for (;;) {
        ChooseLoadingsFile(kNotExistCrLf);

        CorrelationFile.clear();
        // Both matrices share one dialog, so its title and name must be reset between them.
        OpenDialog1.Title = kObliqueCorrelationTitle;
        OpenDialog1.FilterIndex = 1;
        OpenDialog1.FileName.clear();
        // ChooseLoadingsFile has just updated LastDir, so the second dialog opens beside the
        // loadings workbook. With an empty LastDir the dialog keeps its previous folder.
        if (!LastDir.empty())
            OpenDialog1.InitialDir = LastDir;
        ChooseCorrelationFile();

        // SameFile is asked as well because two different names may lead to one file.
        if (LoadingsFile != CorrelationFile && !zv::SameFile(LoadingsFile, CorrelationFile))
            break;
        // There is only an OK here: the way out is to cancel the next dialog and answer No.
        ui_.MessageBox(kSame, kSameCaption, zv::TMsgButtons::OK, zv::TMsgIcon::Error);
        Edit2.SetText(u"");
        Edit3.SetText(u"");
        // Both names go, not just the second, because either one may have been the mistake. The
        // dialog then gets its loadings title back for the next round.
        CorrelationFile.clear();
        LoadingsFile.clear();
        OpenDialog1.Title = kObliqueLoadingsTitle;
        OpenDialog1.FilterIndex = 1;
        OpenDialog1.FileName.clear();
    }
    ChooseOutputFile(kNoNameCrLf);
}

// Returns the window to the choice of matrix type after a finished run, undoing what CreateClick
// hid and showed. LastDir is kept, so the next dialogs start in the folder used last. OutputFile
// and Phi also keep their old contents; the next run assigns both before using them.
void TForm6::NewfileClick()
{
    CorrelationFile.clear();
    LoadingsFile.clear();
    NFac = 0;
    NVar = 0;
    Edit2.SetText(u"");
    Edit3.SetText(u"");
    Edit6.SetText(u"");
    Edit4.SetText(u"0");
    Edit5.SetText(u"0");
    Create.Hide();
    Newfile.Hide();
    sgrid1.Clear();
    Filecreated.Hide();
    GroupBox2.Hide();
    RadioButton1.SetChecked(false);
    RadioButton2.SetChecked(false);
    GroupBox1.Show();
}

void TForm6::HelpbClick()
{
    // The path is relative, unlike the settings paths, and is mapped at the click.
    ui_.ShellExecute(u"open", zv::MapWindowsPath(kHelpPage));
}

} // namespace vf
