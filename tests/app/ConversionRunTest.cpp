// The conversion run: grids filled by hand, the written bytes compared.
#include "AppTestSupport.h"
#include "TestData.h"
#include "platform/FormatSettings.h"

using namespace vftest;

namespace {

// Joins the lines with CR LF between them; the last one gets its own line end only on request, as
// the written file ends with one only for some factor counts. {"a", "b"} with false gives
// "a\r\nb", with true "a\r\nb\r\n".
std::string CrLf(const std::vector<std::string>& lines, bool endsWithLineEnd)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || endsWithLineEnd)
            out += "\r\n";
    }
    return out;
}

// One form driven through fake dialogs and a fake import inside a temporary folder. The tests
// register sheets and queue dialog answers first, then click, since the clicks do all the work
// synchronously.
class ConversionRun : public ::testing::Test {
protected:
    ConversionRun() : form(ui, import, {dir.File16("cfg/SPSS-pathkon.dat"), dir.File16("start")}) {}

    // Chooses the workbooks and the output through the dialogs, then presses Create.
    void Run(const Sheet& loadings, const Sheet* correlations = nullptr)
    {
        // The form asks again for a chosen name that does not exist on disk, so an empty file must
        // stand there; the cells come from the sheet registered under the same path.
        WriteBytes(dir.File("loads.xlsx"), "");
        import.Sheets[dir.File16("loads.xlsx")] = loadings;
        // Answers are used in the order the dialogs open: loadings, then correlations for the
        // oblique choice, then the output.
        ui.DialogAnswers = {dir.File16("loads.xlsx")};
        if (correlations) {
            WriteBytes(dir.File("corr.xlsx"), "");
            import.Sheets[dir.File16("corr.xlsx")] = *correlations;
            ui.DialogAnswers.push_back(dir.File16("corr.xlsx"));
        }
        // The output's answer goes last, and the whole queue must be complete before the radio
        // button is clicked, because that click opens all the dialogs.
        ui.DialogAnswers.push_back(dir.File16("out.vf"));
        (correlations ? form.RadioButton2 : form.RadioButton1).Click();
        // A failed ASSERT leaves only Run, not the test that called it; the checks after the call
        // still execute then.
        ASSERT_TRUE(form.Create.Visible());
        form.Create.Click();
    }

    // A run that a check ends: answers the last message shown. The output
    // file is left as it was before the run.
    std::u16string RunHalted(const Sheet& loadings, const Sheet* correlations = nullptr)
    {
        // The state before the run is recorded so that both cases can be checked: no file must
        // appear where none was, and an older file must keep its bytes.
        const bool existed = std::filesystem::exists(dir.File("out.vf"));
        const std::string before = existed ? ReadBytes(dir.File("out.vf")) : "";
        try {
            Run(loadings, correlations);
        } catch (const zv::EHalt& halt) {
            // The halt arrives as an exception, so the test program goes on and can look at the
            // exit code and the folder.
            EXPECT_EQ(halt.ExitCode(), vf::kAbortExitCode);
            EXPECT_EQ(std::filesystem::exists(dir.File("out.vf")), existed) << "an aborted run left its file";
            if (existed) {
                EXPECT_EQ(ReadBytes(dir.File("out.vf")), before);
            }
            // The last message is the one that explains the stop. An empty text stands for a halt
            // without a message and makes the caller's comparison fail.
            return ui.Messages.empty() ? u"" : ui.Messages.back().Text;
        }
        // Reached when Run returns normally, also after its own ASSERT on the Create button
        // failed.
        ADD_FAILURE() << "the run was not stopped";
        return {};
    }

    // The name is fixed because Run always answers the save dialog with out.vf.
    std::string Output() const { return ReadBytes(dir.File("out.vf")); }

    // The order of these members matters: the form's initializer takes ui and import and builds
    // its paths from dir, so these three have to be constructed before it, and they are destroyed
    // after it.
    TempDir dir;
    FakeUi ui;
    FakeImport import;
    vf::TForm6 form;
};

// Texts as the SPSS sheets display them (number formats "#.000" and "0.000").
const std::vector<std::vector<std::u16string>> kOrtho15x3 = {
    {u"Anxiety_scale_1", u".247", u"-.771", u"-.681"}, {u"x2", u".588", u".255", u".916"},
    {u"V3", u".292", u".285", u"-.921"},               {u"x4", u"-.830", u"-.589", u".189"},
    {u"x5", u"-.330", u".651", u"-.506"},              {u"Anxiety_scale_6", u"-.789", u"-.421", u".942"},
    {u"Anxiety_scale_7", u".395", u".490", u"-.401"},  {u"V8", u".120", u"-.189", u"-.216"},
    {u"x9", u".660", u"-.544", u"-.057"},              {u"V10", u"-.195", u".126", u".529"},
    {u"q11", u"-.310", u"-.318", u".490"},             {u"q12", u"-.694", u"-.758", u"-.067"},
    {u"x13", u"-.612", u"-.592", u"-.588"},            {u"V14", u".512", u".273", u"-.200"},
    {u"Anxiety_scale_15", u"-.949", u"-.372", u"-.550"},
};

// One row for each variable: its name, then its loading on each of the four factors. The names
// cover the 8-character name field from several sides: longer than it, shorter, and exactly 8
// characters with an accented letter, as in "résumé_3".
const std::vector<std::vector<std::u16string>> kOblique12x4 = {
    {u"Anxiety_scale_1", u"0.272", u"0.362", u"-0.517", u"0.307"},
    {u"score2", u"0.908", u"-0.642", u"-0.838", u"-0.808"},
    {u"r\u00e9sum\u00e9_3", u"0.607", u"-0.181", u"-0.915", u"0.607"},
    {u"V4", u"0.017", u"0.930", u"0.849", u"0.306"},
    {u"r\u00e9sum\u00e9_5", u"0.075", u"0.111", u"0.733", u"-0.625"},
    {u"score6", u"-0.189", u"0.319", u"-0.044", u"0.078"},
    {u"q7", u"0.430", u"0.905", u"-0.453", u"0.696"},
    {u"Anxiety_scale_8", u"0.330", u"-0.470", u"-0.260", u"0.139"},
    {u"item9", u"-0.609", u"0.613", u"-0.888", u"-0.528"},
    {u"score10", u"-0.867", u"0.517", u"0.481", u"-0.612"},
    {u"Anxiety_scale_11", u"-0.430", u"-0.425", u"0.194", u"-0.851"},
    {u"score12", u"-0.250", u"-0.414", u"0.374", u"-0.494"},
};

// The matrix is symmetric, so a test with it cannot tell rows from columns;
// ObliqueSmallMatrixTakesColumnsAsRows uses an unsymmetric one for that.
const std::vector<std::vector<std::u16string>> kCorrelations4 = {
    {u"1.000", u"-0.042", u"0.059", u"-0.382"},
    {u"-0.042", u"1.000", u"0.320", u"-0.336"},
    {u"0.059", u"0.320", u"1.000", u"0.128"},
    {u"-0.382", u"-0.336", u"0.128", u"1.000"},
};

} // namespace

TEST_F(ConversionRun, OrthogonalSpssSheetGivesTheExpectedFile)
{
    Run(LoadingsSheet(kOrtho15x3));
    EXPECT_EQ(Output(), ReadBytes(zvtest::TestData("spss/expected/ortho-15x3.vf")));
    // The counts come from the sheet's size, not from the user, and are shown in Edit4 and Edit5
    // as well.
    EXPECT_EQ(form.NFac, 3);
    EXPECT_EQ(form.NVar, 15);
    EXPECT_EQ(form.Edit4.Text(), u"15");
    EXPECT_EQ(form.Edit5.Text(), u"3");
    EXPECT_EQ(form.Filecreated.Text(), u"- Veltrane Input File Created -");
    // After a finished run Create gives way to Newfile, and the matrix choice is hidden, so the
    // next conversion has to start with Newfile.
    EXPECT_FALSE(form.Create.Visible());
    EXPECT_TRUE(form.Newfile.Visible());
    EXPECT_FALSE(form.GroupBox1.Visible());
}

TEST_F(ConversionRun, ObliqueSpssSheetsGiveTheExpectedFile)
{
    // Passing a correlation sheet is what makes Run click RadioButton2 and queue the third dialog
    // answer.
    Sheet correlations = CorrelationSheet(kCorrelations4);
    Run(LoadingsSheet(kOblique12x4), &correlations);
    // The names hold "é", written as the code page's byte 0xE9.
    EXPECT_EQ(Output(), ReadBytes(zvtest::TestData("spss/expected/oblique-12x4.vf")));
    // Each workbook is imported once, the loadings before the correlations.
    EXPECT_EQ(import.Imported, (std::vector<std::u16string>{dir.File16("loads.xlsx"), dir.File16("corr.xlsx")}));
}

TEST_F(ConversionRun, TenVariablesNamesAndDecimalCommas)
{
    // The omega has no place in the code page the file is written in and comes out as "?", both
    // here and in a variable name below.
    form.Edit1.SetText(u"My data \u03a9");
    // Ten variables fill exactly one output line. The loadings try the accepted spellings: a
    // decimal comma, an empty cell read as 0, a missing leading zero, exponents, a plus sign,
    // leading blanks and "-0", which is written without its sign.
    Run(LoadingsSheet({
        {u"Anxiety_item", u"0,734"},
        {u"abc", u""},
        {u"two\r\nlines", u"-.05"},
        {u"\u03a9mega", u"1e-1"},
        {u"r\u00e9s", u"+.25"},
        {u"v6", u"-0"},
        {u"v7", u"12"},
        {u"v8", u"  0.5"},
        {u"v9", u"-1.5E+1"},
        {u"v10", u"0.0000000000000005"},
    }));
    // Each name takes 8 characters, cut or padded with blanks: "Anxiety_item" becomes "Anxiety_".
    // The CR and the LF inside a name turn into one blank each, so "two\r\nlines" gives "two  lin"
    // and cannot break the line.
    std::string names = "Anxiety_abc     two  lin?mega   r\xe9s     v6      v7      v8      v9      v10     ";
    // Every value is 20 characters wide with 15 decimals, so 0.734 has three blanks before it and
    // -15 has one. The last loading, 5 in the 16th decimal, rounds up to 0.000000000000001.
    std::string loadings = "   0.734000000000000   0.000000000000000  -0.050000000000000   0.100000000000000"
                           "   0.250000000000000   0.000000000000000  12.000000000000000   0.500000000000000"
                           " -15.000000000000000   0.000000000000001";
    // The second line holds the factor count in 2 places and the variable count in 3, so 1 and 10
    // give " 1 10". Without a correlation sheet the single factor gets a correlation of 1, and
    // that short last line has no line end.
    EXPECT_EQ(Output(), CrLf({"My data ?", " 1 10", names, "(10F20.15)", "(10F20.15)", loadings,
                              "   1.000000000000000"},
                             false));
}

TEST_F(ConversionRun, ObliqueSmallMatrixTakesColumnsAsRows)
{
    // Output row i is column i of the sheet's matrix.
    Sheet correlations = CorrelationSheet({{u"1", u"0.25"}, {u"-0.5", u"1"}});
    // The loadings are turned as well: the file has one line for each factor, so the first one
    // holds .1, .2 and .3, the first loadings of a, b and c.
    Run(LoadingsSheet({{u"a", u".1", u".4"}, {u"b", u".2", u".5"}, {u"c", u".3", u".6"}}), &correlations);
    EXPECT_EQ(Output(), CrLf({"SPSS/Excel input data", " 2  3", "a       b       c       ", "(10F20.15)",
                              "(10F20.15)", "   0.100000000000000   0.200000000000000   0.300000000000000",
                              "   0.400000000000000   0.500000000000000   0.600000000000000",
                              "   1.000000000000000  -0.500000000000000",
                              "   0.250000000000000   1.000000000000000"},
                             false));
}

TEST_F(ConversionRun, CorrelationTextsFollowTheRegionalSettings)
{
    // With a comma as decimal separator and a point for thousands, "0,25" must be read as 0.25 in
    // the correlation sheet.
    zv::TFormatSettings german = zv::TFormatSettings::EnUS();
    german.DecimalSeparator = u',';
    german.ThousandSeparator = u'.';
    // The settings have to be in place before Run, as the texts are converted during the click on
    // Create.
    zv::TScopedFormatSettings pin(german);
    Sheet correlations = CorrelationSheet({{u"1", u"0,25"}, {u"0,25", u"1"}});
    // The loadings mix ".1" and "0,4" under the same settings: they accept either decimal sign,
    // while the correlations follow the regional one.
    Run(LoadingsSheet({{u"a", u".1", u"0,4"}}), &correlations);
    std::string out = Output();
    // This is the second correlation row. The text is only searched for, so the rest of the file
    // does not matter here.
    EXPECT_NE(out.find("   0.250000000000000   1.000000000000000"), std::string::npos) << out;
}

TEST_F(ConversionRun, LineEndsByFactorCount)
{
    // Each correlation row ends its own line when it fills whole lines, so the
    // file ends with CR LF for 10, 20 and 30 factors only; no line is ever empty.
    for (int factors : {1, 9, 10, 11, 20, 30, 35}) {
        SCOPED_TRACE(factors);
        // Each count needs its own form: a finished run hides Create, and a radio button that is
        // already checked opens no dialogs.
        TempDir local;
        FakeUi localUi;
        FakeImport localImport;
        vf::TForm6 localForm(localUi, localImport, {local.File16("s.dat"), local.File16("d")});
        std::vector<std::vector<std::u16string>> variables;
        // Twelve variables need two lines of ten fields, which gives the factors * 2 in the line
        // count below.
        for (int v = 0; v < 12; ++v) {
            std::vector<std::u16string> row{u"v"};
            for (int f = 0; f < factors; ++f)
                row.push_back(u"0.5");
            variables.push_back(row);
        }
        WriteBytes(local.File("l.xls"), "");
        localImport.Sheets[local.File16("l.xls")] = LoadingsSheet(variables);
        localUi.DialogAnswers = {local.File16("l.xls"), local.File16("o.vf")};
        localForm.RadioButton1.Click();
        localForm.Create.Click();
        std::string out = ReadBytes(local.File("o.vf"));

        // A correlation row has as many values as there are factors, so it fills whole lines just
        // when the count is a multiple of 10.
        bool endsWithCrLf = factors % 10 == 0;
        EXPECT_EQ(out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0, endsWithCrLf);
        EXPECT_EQ(out.find("\r\n\r\n"), std::string::npos);
        // Division rounded up: 10 factors give 19 / 10 = 1 line, 11 give 20 / 10 = 2.
        size_t linesPerRow = static_cast<size_t>((factors + 9) / 10);
        size_t lineEnds = 0;
        // The search goes on 2 characters further, behind the pair just found, so each CR LF
        // counts once.
        for (size_t p = out.find("\r\n"); p != std::string::npos; p = out.find("\r\n", p + 2))
            ++lineEnds;
        // Title and counts, two lines of names, two format lines, then the loadings and the
        // correlations. For 11 factors this is 6 + 22 + 22 = 50 lines and 49 line ends; for 10 it
        // is 6 + 20 + 10 = 36 of both.
        size_t lines = 2 + 2 + 2 + factors * 2 + factors * linesPerRow;
        EXPECT_EQ(lineEnds, endsWithCrLf ? lines : lines - 1);
        // The last correlation row: 1.0 in its last column.
        std::string lastRow = out.substr(out.rfind("\r\n", out.size() - 3) + 2);
        // The last 20 characters before any closing CR LF are the last field. The search for the
        // row's start begins 3 characters before the end so that it does not find that closing CR
        // LF itself.
        EXPECT_EQ(lastRow.substr(lastRow.find_last_not_of("\r\n") + 1 - 20, 20), "   1.000000000000000");
    }
}

TEST_F(ConversionRun, CountLimits)
{
    struct Case {
        int Variables;
        int Factors;
        std::u16string Message; // empty: the run passes
    };
    // The texts are compared whole, line breaks and limits included, so a changed limit needs a
    // changed message here too.
    const std::u16string tooManyVars =
        u"The number of variables in the SPSS loadings file\r\nis greater than the maximum number allowed "
        u"(350).\r\nThe program will now abort.";
    const std::u16string tooManyFactors =
        u"The number of factors in the SPSS loadings file\r\nis greater than the maximum number allowed "
        u"(35).\r\nThe program will now abort.";
    // Both limits are inclusive: 350 variables and 35 factors pass, one more stops the run. With
    // both exceeded the message about the variables appears, so that check comes first.
    for (const Case& c : {Case{350, 3, u""}, Case{351, 3, tooManyVars}, Case{12, 35, u""},
                          Case{12, 36, tooManyFactors}, Case{351, 36, tooManyVars}}) {
        SCOPED_TRACE(testing::Message() << c.Variables << " x " << c.Factors);
        TempDir local;
        FakeUi localUi;
        FakeImport localImport;
        vf::TForm6 localForm(localUi, localImport, {local.File16("s.dat"), local.File16("d")});
        // A row has one cell more than there are factors, for the name; the name's text does not
        // matter here and is ".5" too.
        std::vector<std::vector<std::u16string>> variables(static_cast<size_t>(c.Variables),
                                                           std::vector<std::u16string>(c.Factors + 1, u".5"));
        WriteBytes(local.File("l.xls"), "");
        localImport.Sheets[local.File16("l.xls")] = LoadingsSheet(variables);
        localUi.DialogAnswers = {local.File16("l.xls"), local.File16("o.vf")};
        localForm.RadioButton1.Click();
        if (c.Message.empty()) {
            localForm.Create.Click();
            EXPECT_TRUE(std::filesystem::exists(local.File("o.vf")));
            EXPECT_TRUE(localUi.Messages.empty());
        } else {
            // The checks halt the program from inside the click, after exactly one message and
            // before any output file is left behind.
            EXPECT_THROW(localForm.Create.Click(), zv::EHalt);
            ASSERT_EQ(localUi.Messages.size(), 1u);
            EXPECT_EQ(localUi.Messages[0].Text, c.Message);
            EXPECT_EQ(localUi.Messages[0].Caption, u"Error");
            EXPECT_FALSE(std::filesystem::exists(local.File("o.vf")));
        }
        // Both counts are shown even when the run is stopped. In the case 351 x 36 the variable
        // check ends it, and Edit5 still holds 36.
        EXPECT_EQ(localForm.Edit4.Text(), zv::Utf8ToUtf16(std::to_string(c.Variables)));
        EXPECT_EQ(localForm.Edit5.Text(), zv::Utf8ToUtf16(std::to_string(c.Factors)));
    }
}

TEST_F(ConversionRun, SheetsTooSmallStopBeforeAnyFile)
{
    const std::u16string noVars =
        u"The number of variables in the SPSS loadings file\r\nis equal to zero - something is wrong with the input "
        u"file!\r\nThe program will now abort.";
    const std::u16string noFactors =
        u"The number of factors in the SPSS loadings file\r\nis equal to zero - something is wrong with the input "
        u"file!\r\nThe program will now abort.";
    // The grids are built by hand instead of through LoadingsSheet, because their bare size is
    // what is tested.
    struct Case {
        Sheet Grid;
        std::u16string Message;
    };
    // Five rows: no variable. Four rows gave -1 variables, which used to pass.
    for (const Case& c : {Case{Sheet(5, {u"a", u".5"}), noVars}, Case{Sheet(4, {u"a", u".5"}), noVars},
                          Case{Sheet(1, {u"a", u".5"}), noVars}, Case{Sheet(6, {u"a"}), noFactors},
                          Case{Sheet(6, std::vector<std::u16string>{}), noFactors}}) {
        // The trace shows the row count. Two cases have 6 rows: one with only a name column, one
        // with no columns at all; both get past the variable check and must fail for their
        // factors.
        SCOPED_TRACE(c.Grid.size());
        TempDir local;
        FakeUi localUi;
        FakeImport localImport;
        vf::TForm6 localForm(localUi, localImport, {local.File16("s.dat"), local.File16("d")});
        WriteBytes(local.File("l.xls"), "");
        localImport.Sheets[local.File16("l.xls")] = c.Grid;
        localUi.DialogAnswers = {local.File16("l.xls"), local.File16("o.vf")};
        localForm.RadioButton1.Click();
        EXPECT_THROW(localForm.Create.Click(), zv::EHalt);
        ASSERT_EQ(localUi.Messages.size(), 1u);
        EXPECT_EQ(localUi.Messages[0].Text, c.Message);
        EXPECT_FALSE(std::filesystem::exists(local.File("o.vf")));
    }
}

TEST_F(ConversionRun, AllEmptyFactorStopsAndKeepsTheOlderFile)
{
    // RunHalted finds this file, remembers its bytes and compares them after the halt.
    WriteBytes(dir.File("out.vf"), "an older file");
    // The second factor's cells are empty, "0" and empty, which all read as zero; the first factor
    // has real loadings. The message must therefore name factor 2, counted from 1.
    std::u16string message = RunHalted(LoadingsSheet({{u"a", u".5", u""}, {u"b", u".4", u"0"}, {u"c", u".3", u""}}));
    EXPECT_EQ(message, u"All loadings for factor <2> are equal to zero!\r\nsomething is wrong with the input "
                       u"file.\r\nThe program will now abort.");
}

TEST_F(ConversionRun, AllZeroCorrelationsStop)
{
    // Only the second factor is all zero; the 1 keeps the first one valid, so the message shows
    // which factor was found.
    Sheet correlations = CorrelationSheet({{u"1", u"0"}, {u"0", u"0"}});
    std::u16string message = RunHalted(LoadingsSheet({{u"a", u".5", u".4"}}), &correlations);
    EXPECT_EQ(message, u"All correlations for factor <2> are equal to zero!\r\nsomething is wrong with the input "
                       u"file.\r\nThe program will now abort.");
}

TEST_F(ConversionRun, LoadingThatIsNoNumberNamesItsCell)
{
    // The bad text is the second variable's loading on the second factor. The grid counts columns
    // and rows from 0, so column 2, row 4 is the cell C5 of the sheet.
    std::u16string message = RunHalted(LoadingsSheet({{u"a", u".5", u".1"}, {u"b", u".4", u"0.7x4"}}));
    EXPECT_EQ(message, u"The loading \"0.7x4\" in grid column 2, row 4 (sheet cell C5) is not a number.\r\n"
                       u"something is wrong with the input file.\r\nThe program will now abort.");
}

TEST_F(ConversionRun, CorrelationThatIsNoNumberPassesTheConversionError)
{
    // A correlation sheet narrower than the factor count reads as empty texts.
    for (auto [matrix, message] :
         {std::pair{std::vector<std::vector<std::u16string>>{{u"1", u"abc"}, {u"abc", u"1"}},
                    u"'abc' is not a valid floating point value"},
          std::pair{std::vector<std::vector<std::u16string>>{{u"1"}, {u"0.5"}}, u"'' is not a valid floating point value"}}) {
        // As in the tests above, each case gets a fresh folder and form, so no file or checked
        // button is carried over.
        TempDir local;
        FakeUi localUi;
        FakeImport localImport;
        vf::TForm6 localForm(localUi, localImport, {local.File16("s.dat"), local.File16("d")});
        WriteBytes(local.File("l.xls"), "");
        WriteBytes(local.File("c.xls"), "");
        localImport.Sheets[local.File16("l.xls")] = LoadingsSheet({{u"a", u".5", u".4"}});
        localImport.Sheets[local.File16("c.xls")] = CorrelationSheet(matrix);
        localUi.DialogAnswers = {local.File16("l.xls"), local.File16("c.xls"), local.File16("o.vf")};
        localForm.RadioButton2.Click();
        // The exception is caught by hand because its text has to be compared as well as its type;
        // a bad correlation raises a conversion error and does not halt the program like a bad
        // loading.
        try {
            localForm.Create.Click();
            ADD_FAILURE() << "no conversion error";
        } catch (const zv::EConvertError& e) {
            EXPECT_EQ(e.Message(), message);
        }
        // The error comes up during the run, yet no partly written output may stay behind.
        EXPECT_FALSE(std::filesystem::exists(local.File("o.vf")));
        // The window stays as it was for another try.
        EXPECT_EQ(localForm.Filecreated.Text(), u" Working ");
        // Create stays visible, so the user can correct the workbook and press it again.
        EXPECT_TRUE(localForm.Create.Visible());
    }
}

TEST_F(ConversionRun, ImportFailureWhileWritingRemovesTheFileAndCanBeRepeated)
{
    Sheet loadings = LoadingsSheet({{u"a", u".5", u".4"}});
    // The correlation workbook exists on disk, which satisfies the dialog, but has no sheet
    // registered yet.
    WriteBytes(dir.File("corr.xlsx"), "");
    import.Sheets[dir.File16("loads.xlsx")] = loadings;
    WriteBytes(dir.File("loads.xlsx"), "");
    ui.DialogAnswers = {dir.File16("loads.xlsx"), dir.File16("corr.xlsx"), dir.File16("out.vf")};
    form.RadioButton2.Click();
    // No sheet registered for the correlations: the import raises.
    EXPECT_THROW(form.Create.Click(), zv::EFOpenError);
    // The failed import must not leave a half-written file that could pass for a result.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.vf")));

    import.Sheets[dir.File16("corr.xlsx")] = CorrelationSheet({{u"1", u"0.5"}, {u"0.5", u"1"}});
    // The second click uses the file names already chosen: all three dialog answers were used up
    // by the radio button.
    form.Create.Click();
    EXPECT_EQ(form.Filecreated.Text(), u"- Veltrane Input File Created -");
    // The default title has 21 characters, and with its CR LF that makes the 23 compared here.
    EXPECT_EQ(Output().substr(0, 23), "SPSS/Excel input data\r\n");
}

TEST_F(ConversionRun, OutputThatCannotBeCreatedRaisesTheInOutError)
{
    WriteBytes(dir.File("loads.xlsx"), "");
    import.Sheets[dir.File16("loads.xlsx")] = LoadingsSheet({{u"a", u".5"}});
    // The folder "missing" is not created for the output; the name passes the save dialog, and the
    // error appears only when Create tries to open the file.
    ui.DialogAnswers = {dir.File16("loads.xlsx"), dir.File16("missing/out.vf")};
    form.RadioButton1.Click();
    try {
        form.Create.Click();
        ADD_FAILURE() << "no error";
    } catch (const zv::EInOutError& e) {
        // The exception carries the error code and the full path, so the message tells the user
        // which name failed.
        EXPECT_EQ(e.ErrorCode(), 3);
        EXPECT_EQ(e.Message(), u"Invalid file name - " + dir.File16("missing/out.vf"));
    }
}
