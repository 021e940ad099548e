// Every formula text of the corpus, parsed as a loader parses it and printed
// back in the stored form, must give the same text. The texts: the <f>
// elements of the Open XML workbooks (tests/data/parser/xlsx_formulas.tsv, made
// by extract_xlsx_formulas.py beside it) and the texts LibreOffice wrote for
// the binary workbooks (tests/data/formulas). Differences are listed below
// with their reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestData.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaToText.h"
#include "platform/Utf.h"

namespace zv {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Split(const std::string& line, char sep)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = line.find(sep, start);
        parts.push_back(line.substr(start, at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// Texts that do not come back unchanged, with what comes back instead (a
// leading "!" marks a text that is rejected with that error code).
const std::map<std::string, std::string>& Differences()
{
    static const std::map<std::string, std::string> differences = {
        // The function table decides which functions carry "_xlfn." in the
        // stored form: it marks ISO.CEILING as prefixed, where the files say
        // otherwise. The newer functions the table lacks are add-in calls
        // whose stored name has the prefix, also where a file left it out.
        {"ISO.CEILING(F1)", "_xlfn.ISO.CEILING(F1)"},
        {"ECMA.CEILING(B2,2)", "_xlfn.ECMA.CEILING(B2,2)"},
        {"NETWORKDAYS.INTL(C20,D20,C25)", "_xlfn.NETWORKDAYS.INTL(C20,D20,C25)"},
        {"WORKDAY.INTL(C20,123,17)", "_xlfn.WORKDAY.INTL(C20,123,17)"},
        // Quotes around a name without a sheet are optional and not kept.
        {"'Dec' Profit", "Dec Profit"},
        // LibreOffice's own texts for calls it could not name, its "~" union
        // and an empty call it wrote for a one-argument function: no formula
        // text of the application, so the parser rejects them.
        {"#NAME!()", "!13"},
        {"#NAME!(C47)", "!13"},
        {"(#NAME?,C48)", "!14"},
        {"(#NAME?,C49)", "!14"},
        {"AREAS((B7:D14~E2~F4:H16))", "!17"},
        {"ERROR.TYPE()", "!19"},
    };
    return differences;
}

std::string Expected(const std::string& text)
{
    auto it = Differences().find(text);
    return it == Differences().end() ? text : it->second;
}

struct TResult {
    int Total = 0;
    std::vector<std::string> Failures;
};

void Check(TFormulaBook& book, const std::string& where, const std::string& text, TResult& result)
{
    ++result.Total;
    try {
        TPendingStructRefList pending;
        TFormulaConvertTextToInternal p(&book, 1, u"=" + Utf8ToUtf16(text), true);
        p.SetFileLoadMode(&pending);
        p.Parse();
        auto tokens = p.ExtractTokens();
        ResolvePendingStructRefs(pending, &book);
        TFormulaTextOptions o;
        o.StorageForm = true;
        const std::string back = Utf16ToUtf8(TFormulaConvertInternalToText::AsStringEx(
            *tokens, 0, 0, nullptr, &book, o, DefaultFormulaDisplaySettings()));
        if (back != Expected(text))
            result.Failures.push_back(where + ": " + text + " -> " + back);
    } catch (const EZuraVezCoreException& e) {
        if (Expected(text) != "!" + std::to_string(static_cast<int>(e.ErrorCode())))
            result.Failures.push_back(where + ": " + text + " raised " + Utf16ToUtf8(e.Message()));
    } catch (const EZuraVezException& e) {
        result.Failures.push_back(where + ": " + text + " raised " + Utf16ToUtf8(e.Message()));
    }
}

TEST(FormulaTextCorpus, OpenXmlFormulasPrintBackUnchanged)
{
    std::ifstream in(zvtest::TestDataDir() + "parser/xlsx_formulas.tsv", std::ios::binary);
    ASSERT_TRUE(in) << "tests/data/parser/xlsx_formulas.tsv";
    std::map<std::string, std::unique_ptr<TFormulaBook>> books;
    TResult result;
    std::string line;
    while (std::getline(in, line)) {
        const auto f = Split(line, '\t');
        if (f.size() != 3)
            continue;
        auto& book = books[f[0]];
        if (!book)
            book = std::make_unique<TFormulaBook>();
        if (f[1] == "!sheets") {
            for (const auto& s : Split(zvtest::Unescape(f[2]), '|'))
                book->AddSheet(Utf8ToUtf16(s));
            continue;
        }
        Check(*book, f[0] + " " + f[1], zvtest::Unescape(f[2]), result);
    }
    EXPECT_GT(result.Total, 6000);
    for (const auto& failure : result.Failures)
        ADD_FAILURE() << failure;
}

TEST(FormulaTextCorpus, BinaryWorkbookFormulasPrintBackUnchanged)
{
    TResult result;
    for (const auto& entry : fs::directory_iterator(zvtest::TestDataDir() + "formulas")) {
        // The damaged workbook's "formulas" are bytes of other records.
        if (entry.path().extension() != ".tsv" || entry.path().filename() == "edr__Test_Issue_12556_corrupt.tsv")
            continue;
        TFormulaBook book;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        std::set<std::string> seen;
        while (std::getline(in, line)) {
            const auto f = Split(line, '\t');
            if (f.size() < 4 || !seen.insert(f[3]).second)
                continue;
            Check(book, entry.path().filename().string() + " " + f[1], zvtest::Unescape(f[3]), result);
        }
    }
    EXPECT_GT(result.Total, 100);
    for (const auto& failure : result.Failures)
        ADD_FAILURE() << failure;
}

} // namespace
} // namespace zv
