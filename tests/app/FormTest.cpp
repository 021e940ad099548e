// The window's handlers: settings file, dialogs and their questions.
#include "AppTestSupport.h"

using namespace vftest;

namespace {

const std::u16string kNotExist =
    u"The file you have specified does not exist - if you want to respecify the name choose Yes, otherwise the "
    u"program will abort (No).";
// The wording for a missing correlation workbook: it differs from the text above only in having a
// line break in place of the dash.
const std::u16string kNotExistCrLf =
    u"The file you have specified does not exist \r\n if you want to respecify the name choose Yes, otherwise the "
    u"program will abort (No).";

// The form with fake dialogs and no run prepared: each test queues its own answers, then calls a
// handler or clicks a control and looks at what was asked and stored.
class Form : public ::testing::Test {
protected:
    // The settings file lies in a folder that does not exist at first, and the second path is the
    // folder used when there are no settings. The two empty workbooks let their names pass the
    // form's check for existence.
    Form() : form(ui, import, {dir.File16("cfg/Veltrane/SPSS-pathkon.dat"), u"/default/Veltrane"})
    {
        WriteBytes(dir.File("loads.xlsx"), "");
        WriteBytes(dir.File("corr.xlsx"), "");
    }

    // Gives the texts in the order they were shown, so a test can compare the whole sequence of
    // questions at once.
    std::vector<std::u16string> MessageTexts() const
    {
        std::vector<std::u16string> texts;
        for (const auto& m : ui.Messages)
            texts.push_back(m.Text);
        return texts;
    }

    // The form is declared last because it is built from the three members above it.
    TempDir dir;
    FakeUi ui;
    FakeImport import;
    vf::TForm6 form;
};

} // namespace

TEST_F(Form, StartsWithOnlyTheMatrixChoice)
{
    EXPECT_EQ(vf::TForm6::Caption, u"SPSS Output to Veltrane Input-file conversion utility v.1.4");
    EXPECT_TRUE(form.GroupBox1.Visible());
    // The loop goes through the common base class, and the control's name in the failure message
    // tells which one was visible.
    for (const zv::TControl* c : std::vector<const zv::TControl*>{&form.GroupBox2, &form.Create, &form.Label1,
                                                                   &form.Edit1, &form.Filecreated, &form.Newfile})
        EXPECT_FALSE(c->Visible()) << zv::Utf16ToUtf8(c->Name());
    EXPECT_FALSE(form.RadioButton1.Checked());
    EXPECT_FALSE(form.RadioButton2.Checked());
    EXPECT_EQ(form.Edit1.Text(), u"SPSS/Excel input data");
    EXPECT_EQ(form.sgrid1.RowCount(), 5);
    EXPECT_EQ(form.sgrid1.FixedRows(), 1);
    EXPECT_EQ(form.sgrid1.FixedCols(), 1);
}

TEST_F(Form, SettingsFileGivesTheLastFolder)
{
    // No file and an empty file are different cases: the first gives the default folder, the
    // second an empty one.
    struct Case {
        const char* Content; // nullptr: no file
        std::u16string LastDir;
    };
    // Only the first line counts, ended by CR LF or by LF alone, so an empty first line gives an
    // empty folder whatever follows. The bytes are read in the code page: 0xE9 becomes "é".
    for (const Case& c : {Case{nullptr, u"/default/Veltrane"}, Case{"/data/spss/\r\nignored\r\n", u"/data/spss/"},
                          Case{"/data/a\nb", u"/data/a"}, Case{"", u""}, Case{"\r\n/later", u""},
                          Case{"/d\xe9j\xe0/", u"/d\u00e9j\u00e0/"}}) {
        SCOPED_TRACE(c.Content ? c.Content : "(none)");
        // The folder is cleared for each case, so no settings file from the case before can be
        // read.
        std::filesystem::remove_all(dir.File("cfg"));
        if (c.Content) {
            std::filesystem::create_directories(dir.File("cfg/Veltrane"));
            WriteBytes(dir.File("cfg/Veltrane/SPSS-pathkon.dat"), c.Content);
        }
        // The same form is used again, so the handler must replace the folder from the case
        // before, even with an empty text.
        form.FormCreate();
        EXPECT_EQ(form.LastDir, c.LastDir);
    }
    // A missing settings file is a normal start and must not be reported as a failure.
    EXPECT_TRUE(ui.Failures.empty());
}

TEST_F(Form, CloseWritesTheLastFolderAndCreatesItsFolder)
{
    // The folder cfg/Veltrane does not exist yet, so closing has to create it. The accented
    // letters are written as single bytes, the reverse of what FormCreate reads.
    form.LastDir = u"/data/d\u00e9j\u00e0/";
    form.FormClose();
    EXPECT_EQ(ReadBytes(dir.File("cfg/Veltrane/SPSS-pathkon.dat")), "/data/d\xe9j\xe0/\r\n");
    // The second text is shorter than the first, so the comparison would show an appended line or
    // a rest of the old one.
    form.LastDir = u"/x";
    form.FormClose();
    EXPECT_EQ(ReadBytes(dir.File("cfg/Veltrane/SPSS-pathkon.dat")), "/x\r\n");
    EXPECT_TRUE(ui.Failures.empty());
}

TEST_F(Form, CloseReportsAnUnwritableSettingsFileOnceAndCloses)
{
    // A plain file named cfg stands in the way, so the folder for the settings cannot be created.
    WriteBytes(dir.File("cfg"), "a file where the folder should be");
    EXPECT_NO_THROW(form.FormClose());
    // The whole list is compared: there must be exactly one report, and the exception must not
    // leave FormClose, or the window could not close.
    EXPECT_EQ(ui.Failures,
              std::vector<std::u16string>{u"Invalid file name - " + dir.File16("cfg/Veltrane/SPSS-pathkon.dat")});
}

TEST_F(Form, OrthogonalChoiceSetsFoldersAndSuggestsTheOutputName)
{
    struct Case {
        std::string Workbook;
        std::string Suggested;
    };
    // The suggested name is the workbook's without its extension, whether that has three or four
    // letters; "ab" has none and stays whole.
    for (const Case& c : {Case{"loads.xlsx", "loads"}, Case{"loads.xls", "loads"}, Case{"f.csv", "f"}, Case{"ab", "ab"}}) {
        SCOPED_TRACE(c.Workbook);
        FakeUi localUi;
        // A new form for each case, because a button that is already checked would open no
        // dialogs.
        vf::TForm6 local(localUi, import, {dir.File16("s.dat"), u"/start"});
        // There is no s.dat, so the last folder starts as /start, which the first dialog must then
        // open in.
        local.FormCreate();
        WriteBytes(dir.File(c.Workbook), "");
        localUi.DialogAnswers = {dir.File16(c.Workbook), dir.File16("out.vf")};
        local.RadioButton1.Click();

        ASSERT_EQ(localUi.Dialogs.size(), 2u);
        EXPECT_EQ(localUi.Dialogs[0].Title, u"Orthogonal SPSS Factor Loading Matrix Excel File?");
        EXPECT_EQ(localUi.Dialogs[0].InitialDir, u"/start");
        EXPECT_EQ(localUi.Dialogs[0].FileName, u"");
        EXPECT_EQ(localUi.Dialogs[1].Kind, zv::TFileDialogKind::Save);
        EXPECT_EQ(localUi.Dialogs[1].Title, u"Save the Veltrane Formatted Input File");
        // Choosing the workbook has already moved the last folder, so the save dialog opens beside
        // the workbook and no longer in /start.
        EXPECT_EQ(localUi.Dialogs[1].InitialDir, zv::Utf8ToUtf16(dir.Path() + "/"));
        EXPECT_EQ(localUi.Dialogs[1].FileName, dir.File16(c.Suggested));

        // The last folder keeps its closing separator, as LastFolderOf stores it.
        EXPECT_EQ(local.LastDir, zv::Utf8ToUtf16(dir.Path() + "/"));
        EXPECT_EQ(local.LoadingsFile, dir.File16(c.Workbook));
        EXPECT_EQ(local.Edit2.Text(), dir.File16(c.Workbook));
        EXPECT_EQ(local.OutputFile, dir.File16("out.vf"));
        EXPECT_EQ(local.Edit6.Text(), dir.File16("out.vf"));
        EXPECT_EQ(local.GroupBox2.Text(), u"Orthogonally rotated/unrotated Factor Matrix Setup");
        EXPECT_TRUE(local.GroupBox2.Visible() && local.Edit1.Visible() && local.Label1.Visible());
        // The controls for the correlation workbook stay hidden, since this choice has none.
        EXPECT_FALSE(local.Edit3.Visible() || local.Label3.Visible());
        EXPECT_TRUE(local.Create.Visible());
        EXPECT_TRUE(localUi.Messages.empty());
    }
}

TEST_F(Form, MissingWorkbookAsksAgainAndNoEndsTheProgram)
{
    // Yes after a missing name, then a cancelled dialog: the missing name is
    // not kept, so the empty-name question follows; No ends the program.
    ui.DialogAnswers = {dir.File16("nope.xlsx"), u""};
    // Yes opens the dialog again, and No halts. Two questions are expected, one for each dialog
    // answer.
    ui.MessageAnswers = {zv::TModalResult::Yes, zv::TModalResult::No};
    try {
        form.RadioButton1.Click();
        ADD_FAILURE() << "not ended";
    } catch (const zv::EHalt& halt) {
        EXPECT_EQ(halt.ExitCode(), vf::kAbortExitCode);
    }
    EXPECT_EQ(MessageTexts(), (std::vector<std::u16string>{kNotExist, kNotExist}));
    EXPECT_EQ(ui.Messages[0].Caption, u"File does not exist!");
    EXPECT_EQ(ui.Messages[0].Buttons, zv::TMsgButtons::YesNo);
    // The name must not be stored before it has passed the check.
    EXPECT_TRUE(form.LoadingsFile.empty());
    // Halting this way does not go through FormClose, so no settings are written and their folder
    // is not created.
    EXPECT_FALSE(std::filesystem::exists(dir.File("cfg")));
}

TEST_F(Form, CancelledSaveDialogAsksAgain)
{
    // The empty answer stands for a cancelled dialog. Yes repeats only the save dialog; the
    // workbook already chosen is kept.
    ui.DialogAnswers = {dir.File16("loads.xlsx"), u"", dir.File16("out.vf")};
    ui.MessageAnswers = {zv::TModalResult::Yes};
    form.RadioButton1.Click();
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Text, u"You have not chosen a file name - if you want to respecify the name choose Yes, "
                                   u"otherwise the program will abort (No).");
    EXPECT_EQ(ui.Messages[0].Caption, u"No filename specified to save the data");
    EXPECT_EQ(form.OutputFile, dir.File16("out.vf"));

    // Oblique: the same question with a line break, and No ends the program.
    vf::TForm6 oblique(ui, import, {dir.File16("s.dat"), u"/start"});
    // Both forms share this ui, so the first form's message has to be removed before the count
    // below.
    ui.Messages.clear();
    // No message answer is queued any more, and the question then ends the program as No does.
    ui.DialogAnswers = {dir.File16("loads.xlsx"), dir.File16("corr.xlsx"), u""};
    EXPECT_THROW(oblique.RadioButton2.Click(), zv::EHalt);
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Text, u"You have not chosen a file name \r\n if you want to respecify the name choose Yes, "
                                   u"otherwise the program will abort (No).");
}

TEST_F(Form, OutputOverAnInputWorkbookIsRefused)
{
    // "./corr.xlsx" is the correlation workbook in another spelling. Comparing the bare texts
    // would miss it, and the output would overwrite the input.
    ui.DialogAnswers = {dir.File16("loads.xlsx"), dir.File16("corr.xlsx"), dir.File16("./corr.xlsx"),
                        dir.File16("out.vf")};
    ui.MessageAnswers = {zv::TModalResult::Yes};
    form.RadioButton2.Click();
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Caption, u"Input file chosen to save the data");
    EXPECT_EQ(form.OutputFile, dir.File16("out.vf"));
}

TEST_F(Form, ObliqueChoiceRestartsWhenBothFilesAreTheSame)
{
    form.FormCreate();
    // The first two answers name the same file, so both choices start over: answers three and four
    // are a new pair, and the fifth is the output.
    ui.DialogAnswers = {dir.File16("loads.xlsx"), dir.File16("loads.xlsx"), dir.File16("loads.xlsx"),
                        dir.File16("sub/corr.xlsx"), dir.File16("out.vf")};
    std::filesystem::create_directories(dir.File("sub"));
    WriteBytes(dir.File("sub/corr.xlsx"), "");
    form.RadioButton2.Click();

    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Text, u"You have chosen the same filename for the factor correlation matrix \r\nas well "
                                   u"as the factor loading matrix - please respecify the files ...");
    EXPECT_EQ(ui.Messages[0].Caption, u"Same files chosen for two different matrices");
    // There is only an OK button: the user cannot keep the pair, and the dialogs follow again
    // without a question.
    EXPECT_EQ(ui.Messages[0].Buttons, zv::TMsgButtons::OK);
    std::vector<std::u16string> titles;
    for (const auto& d : ui.Dialogs)
        titles.push_back(d.Title);
    const std::u16string loadings = u"Oblique SPSS Factor Loading Matrix Excel File?";
    const std::u16string correlations = u"Oblique SPSS Factor Correlation Matrix Excel File?";
    // The restart goes back to the loadings dialog and does not just repeat the second one.
    EXPECT_EQ(titles, (std::vector<std::u16string>{loadings, correlations, loadings, correlations,
                                                   u"Save the Veltrane Formatted Input File"}));
    EXPECT_EQ(ui.Dialogs[0].InitialDir, u"/default/Veltrane");
    EXPECT_EQ(form.LoadingsFile, dir.File16("loads.xlsx"));
    EXPECT_EQ(form.CorrelationFile, dir.File16("sub/corr.xlsx"));
    EXPECT_EQ(form.Edit3.Text(), dir.File16("sub/corr.xlsx"));
    // The last folder is the correlation workbook's.
    EXPECT_EQ(form.LastDir, zv::Utf8ToUtf16(dir.Path() + "/sub/"));
    EXPECT_EQ(form.GroupBox2.Text(), u"Obliquely Rotated Factor Matrix Setup");
    EXPECT_TRUE(form.Edit3.Visible() && form.Label3.Visible());
}

TEST_F(Form, ObliqueMissingCorrelationUsesTheTextWithALineBreak)
{
    // The loadings workbook exists, so the only message comes from the correlation dialog; with no
    // answer queued it ends the program.
    ui.DialogAnswers = {dir.File16("loads.xlsx"), dir.File16("nope.xlsx")};
    EXPECT_THROW(form.RadioButton2.Click(), zv::EHalt);
    EXPECT_EQ(MessageTexts(), std::vector<std::u16string>{kNotExistCrLf});
}

TEST_F(Form, ClickingTheCheckedButtonDoesNothing)
{
    // Just two answers are queued, enough for one click; the second click must not ask for more.
    ui.DialogAnswers = {dir.File16("loads.xlsx"), dir.File16("out.vf")};
    form.RadioButton1.Click();
    form.RadioButton1.Click();
    EXPECT_EQ(ui.Dialogs.size(), 2u);
    EXPECT_TRUE(form.RadioButton1.Checked());

    // Changing to the other button does start its dialogs. The list is not cleared, so the 3 new
    // ones make 5 in all.
    ui.DialogAnswers = {dir.File16("loads.xlsx"), dir.File16("corr.xlsx"), dir.File16("out.vf")};
    form.RadioButton2.Click();
    EXPECT_EQ(ui.Dialogs.size(), 5u);
    EXPECT_TRUE(form.RadioButton2.Checked());
    EXPECT_FALSE(form.RadioButton1.Checked());
}

TEST_F(Form, NewFileResetsTheWindow)
{
    import.Sheets[dir.File16("loads.xlsx")] = LoadingsSheet({{u"a", u".5"}});
    ui.DialogAnswers = {dir.File16("loads.xlsx"), dir.File16("out.vf")};
    form.Edit1.SetText(u"title");
    form.RadioButton1.Click();
    form.Create.Click();
    ASSERT_TRUE(form.Newfile.Visible());
    // Taken after the run, when the grid has grown for the sheet, to compare with the size after
    // the reset.
    int32_t rows = form.sgrid1.RowCount();

    form.Newfile.Click();
    EXPECT_TRUE(form.LoadingsFile.empty() && form.CorrelationFile.empty());
    // The counts return to zero, and the edits show "0" rather than an empty text.
    EXPECT_EQ(form.NFac, 0);
    EXPECT_EQ(form.NVar, 0);
    EXPECT_EQ(form.Edit4.Text(), u"0");
    EXPECT_EQ(form.Edit5.Text(), u"0");
    EXPECT_TRUE(form.Edit2.Text().empty() && form.Edit3.Text().empty() && form.Edit6.Text().empty());
    EXPECT_FALSE(form.Create.Visible() || form.Newfile.Visible() || form.Filecreated.Visible() ||
                 form.GroupBox2.Visible());
    EXPECT_TRUE(form.GroupBox1.Visible());
    EXPECT_FALSE(form.RadioButton1.Checked() || form.RadioButton2.Checked());
    EXPECT_EQ(form.sgrid1.Cells(0, 3), u"");
    // The reset empties the cells but does not shrink the grid, so code that runs afterwards
    // cannot take the row count for the number of filled rows.
    EXPECT_EQ(form.sgrid1.RowCount(), rows);
    // Kept for the next run.
    EXPECT_EQ(form.OutputFile, dir.File16("out.vf"));
    EXPECT_EQ(form.Edit1.Text(), u"title");
}

TEST_F(Form, HelpOpensTheHelpPage)
{
    form.helpb.Click();
    ASSERT_EQ(ui.ShellCalls.size(), 1u);
    EXPECT_EQ(ui.ShellCalls[0].first, u"open");
    // The path is relative, so which page opens depends on the folder it is resolved against.
    EXPECT_EQ(ui.ShellCalls[0].second, u"HTML/index.html");
}

TEST_F(Form, LastFolderOfKeepsTheFolderWithItsSeparator)
{
    // A known starting value, to see that each call below either replaces the folder or leaves it.
    form.LastDir = u"/before";
    form.LastFolderOf(u"/a/b/c.xls");
    EXPECT_EQ(form.LastDir, u"/a/b/");
    // A bare file name has no folder part and must not wipe out the folder remembered so far.
    form.LastFolderOf(u"c.xls");
    EXPECT_EQ(form.LastDir, u"/a/b/");
    // For a file directly under the root the folder is the separator itself, not an empty text.
    form.LastFolderOf(u"/c.xls");
    EXPECT_EQ(form.LastDir, u"/");
}
