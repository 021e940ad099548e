// The conversion run behind the "Create the Veltrane file" button and the
// writers of the output file.
#include <charconv>

#include "app/Form6.h"
#include "platform/FormatSettings.h"
#include "app/NumberText.h"
#include "platform/Utf.h"

namespace vf {

namespace {

constexpr int32_t kMaxVariables = 350;
constexpr int32_t kMaxFactors = 35;
constexpr size_t kNameWidth = 8;
constexpr int kValueWidth = 20;
constexpr int kValueDecimals = 15;

constexpr std::u16string_view kTooManyVariables =
    u"The number of variables in the SPSS loadings file\r\nis greater than the maximum number allowed (350).\r\n"
    u"The program will now abort.";
constexpr std::u16string_view kNoVariables =
    u"The number of variables in the SPSS loadings file\r\nis equal to zero - something is wrong with the input "
    u"file!\r\nThe program will now abort.";
constexpr std::u16string_view kNoFactors =
    u"The number of factors in the SPSS loadings file\r\nis equal to zero - something is wrong with the input "
    u"file!\r\nThe program will now abort.";
constexpr std::u16string_view kTooManyFactors =
    u"The number of factors in the SPSS loadings file\r\nis greater than the maximum number allowed (35).\r\n"
    u"The program will now abort.";
constexpr std::u16string_view kZeroTail = u"> are equal to zero!\r\nsomething is wrong with the input file.\r\n"
                                          u"The program will now abort.";

std::u16string IntText(int64_t value)
{
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::u16string(buf, res.ptr);
}

std::u16string PadLeft(std::u16string text, size_t width)
{
    if (text.size() < width)
        text.insert(0, width - text.size(), u' ');
    return text;
}

// Exactly 8 characters. A line break or other control character in a cell
// would split the fixed-width name block, so it becomes a blank.
std::u16string Name8(std::u16string_view text)
{
    std::u16string name(text.substr(0, kNameWidth));
    for (char16_t& c : name)
        if (c < 0x20 || c == 0x7F)
            c = u' ';
    name.resize(kNameWidth, u' ');
    return name;
}

// "B6" for grid column 1, row 5: sheet cell A1 lies in grid cell (0, 0).
std::u16string SheetCellName(int32_t col, int32_t row)
{
    std::u16string letters;
    for (int64_t n = int64_t{col} + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char16_t>(u'A' + (n - 1) % 26));
    return letters + IntText(int64_t{row} + 1);
}

bool IsBlank(std::u16string_view text)
{
    return text.find_first_not_of(u' ') == std::u16string_view::npos;
}

} // namespace

void TForm6::CreateClick()
{
    Filecreated.SetText(u" Working ");
    Filecreated.Show();
    Filecreated.Repaint();

    import_.Import(sgrid1, LoadingsFile, u"");
    NFac = sgrid1.ColCount() - 1;
    NVar = sgrid1.RowCount() - 5;
    Edit4.SetText(IntText(NVar));
    Edit5.SetText(IntText(NFac));

    // A sheet of fewer than five rows (or no columns) gives a count below
    // zero: it is as wrong as zero and must stop here, before any file exists.
    if (NVar > kMaxVariables)
        AbortWithError(kTooManyVariables);
    if (NVar <= 0)
        AbortWithError(kNoVariables);
    if (NFac <= 0)
        AbortWithError(kNoFactors);
    if (NFac > kMaxFactors)
        AbortWithError(kTooManyFactors);

    // Sized after the checks, so that a hostile sheet width cannot ask for a huge matrix.
    Phi.assign(static_cast<size_t>(NFac) + 2, std::vector<double>(static_cast<size_t>(NFac) + 2, 0.0));

    textFile_.Rewrite(zv::Utf16ToUtf8(OutputFile));
    try {
        textFile_.WriteLn(Edit1.Text());
        textFile_.WriteLn(PadLeft(IntText(NFac), 2) + PadLeft(IntText(NVar), 3));
        WriteNameBlock();
        WriteFormatLines();
        WriteLoadingBlock();

        if (RadioButton1.Checked()) {
            for (int32_t i = 1; i <= NFac; ++i)
                for (int32_t j = 1; j <= NFac; ++j)
                    Phi[i][j] = i == j ? 1.0 : 0.0;
        } else {
            sgrid1.Clear();
            import_.Import(sgrid1, CorrelationFile, u"");
            const zv::TFormatSettings& settings = zv::GetFormatSettings().Settings();
            for (int32_t i = 1; i <= NFac; ++i)
                for (int32_t c = 1; c <= NFac; ++c)
                    Phi[i][c] = zv::StrToFloat(sgrid1.Cells(c, i + 1), settings);
        }

        WriteCorrelationBlock();
        textFile_.Close();
    } catch (...) {
        // No half-written file may stay behind.
        textFile_.Abandon();
        throw;
    }

    Filecreated.SetText(u"- Veltrane Input File Created -");
    Create.Hide();
    Newfile.Show();
    GroupBox1.Hide();
}

void TForm6::WriteItem(std::u16string_view item, bool mayEndLine)
{
    ++counter_;
    if (counter_ == 11 && mayEndLine) {
        textFile_.WriteLn(item);
        counter_ = 1;
    } else {
        textFile_.Write(item);
    }
}

void TForm6::WriteNameBlock()
{
    textFile_.Write(Name8(sgrid1.Cells(0, 3)));
    counter_ = 2;
    for (int32_t row = 4; row <= NVar + 2; ++row)
        WriteItem(Name8(sgrid1.Cells(0, row)), row != NVar + 2);
}

void TForm6::WriteFormatLines()
{
    textFile_.WriteLn();
    textFile_.WriteLn(u"(10F20.15)");
    textFile_.Write(u"(10F20.15)");
}

double TForm6::LoadingAt(int32_t col, int32_t row)
{
    const std::u16string cell = sgrid1.Cells(col, row);
    if (IsBlank(cell))
        return 0;
    std::u16string text = cell;
    for (char16_t& c : text)
        if (c == u',')
            c = u'.';
    double value = 0;
    if (zv::TryParseDecimal(text, value))
        return value;
    // Taking the digits before a stray character would write a wrong value
    // that looks right: stop and name the cell instead.
    std::u16string shown = cell.size() > 80 ? cell.substr(0, 80) + u"..." : cell;
    AbortWithError(u"The loading \"" + shown + u"\" in grid column " + IntText(col) + u", row " + IntText(row) +
                   u" (sheet cell " + SheetCellName(col, row) + u") is not a number.\r\n" +
                   u"something is wrong with the input file.\r\nThe program will now abort.");
}

void TForm6::WriteLoadingBlock()
{
    for (int32_t f = 1; f <= NFac; ++f) {
        textFile_.WriteLn();
        counter_ = 1;
        int32_t zeros = 0;
        for (int32_t row = 3; row <= NVar + 2; ++row) {
            double value = LoadingAt(f, row);
            if (value == 0)
                ++zeros;
            WriteItem(zv::FormatFixed(value, kValueWidth, kValueDecimals), row != NVar + 2);
        }
        if (zeros == NVar)
            AbortWithError(u"All loadings for factor <" + IntText(f) + std::u16string(kZeroTail));
    }
}

void TForm6::WriteCorrelationBlock()
{
    for (int32_t i = 1; i <= NFac; ++i) {
        counter_ = 1;
        int32_t zeros = 0;
        // A row of 10, 20 or 30 values has already ended its last line.
        if (i == 1 || (NFac != 10 && NFac != 20 && NFac != 30))
            textFile_.WriteLn();
        for (int32_t j = 1; j <= NFac; ++j) {
            double value = Phi[j][i];
            if (value == 0)
                ++zeros;
            WriteItem(zv::FormatFixed(value, kValueWidth, kValueDecimals), true);
        }
        if (zeros == NFac)
            AbortWithError(u"All correlations for factor <" + IntText(i) + std::u16string(kZeroTail));
    }
}

} // namespace vf
