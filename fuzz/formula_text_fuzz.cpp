// Formula text: the input, taken as UTF-8 (or as UTF-16 when the first byte
// is 0xFF), is parsed in file-load mode against a small book with sheets,
// a name and a table, its structured references resolved, and the tokens
// printed back in both text forms. The R1C1 reading is tried as well.
// Good seeds: the formula texts of tests/data/parser/xlsx_formulas.tsv.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaToText.h"
#include "platform/FormatSettings.h"

namespace {

std::u16string Decode(const uint8_t* data, size_t size)
{
    std::u16string text;
    if (size > 0 && data[0] == 0xFF) {
        for (size_t i = 1; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        return text;
    }
    for (size_t i = 0; i < size; ++i)
        text.push_back(static_cast<char16_t>(data[i]));
    return text;
}

void ParseAndPrint(const std::u16string& text, bool fileLoad)
{
    zv::TFormulaBook book;
    book.AddSheet(u"Sheet1");
    book.AddSheet(u"My Sheet");
    book.AddName(u"Rate", 0);
    zv::TTableDefinition table;
    table.Name = u"Table1";
    table.Range = zv::TXlsCellRange::Create(1, 1, 20, 2);
    table.AddColumn({u"Col", 1});
    table.AddColumn({u"a b", 2});
    book.AddTable(std::move(table), 1);
    try {
        zv::TPendingStructRefList pending;
        zv::TFormulaConvertTextToInternal parser(&book, 1, text, true, fileLoad);
        if (fileLoad)
            parser.SetFileLoadMode(&pending);
        parser.SetStartCell(4, 1);
        parser.Parse();
        auto tokens = parser.ExtractTokens();
        zv::ResolvePendingStructRefs(pending, &book);
        zv::TFormulaTextOptions storage;
        storage.StorageForm = true;
        zv::TFormulaConvertInternalToText::AsStringEx(*tokens, 4, 1, nullptr, &book, storage,
                                                      zv::DefaultFormulaDisplaySettings());
        zv::TFormulaConvertInternalToText::AsString(*tokens, 4, 1, nullptr, &book,
                                                    zv::DefaultFormulaDisplaySettings());
    } catch (const zv::EZuraVezException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static zv::TScopedFormatSettings settings(zv::TFormatSettings::EnUS());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 20000)
        return 0;
    const std::u16string text = Decode(data, size);
    ParseAndPrint(text, true);
    ParseAndPrint(text, false);
    return 0;
}
