// Named styles, theme colours and fonts, defined names by text, conditional
// formats, counts and the default sizes and outline options of a sheet at the
// workbook object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ErrorCodes.h"
#include "TestData.h"
#include "WorkbookFixtures.h"
#include "core/HslColor.h"
#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/theme/ThemeFonts.h"
#include "model/StyleRecord.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace zv {
namespace {

using zvtest::CodeOf;

using test::Bytes;
using test::TBiff8Book;
using test::TRec;
using test::Word;

// Loads a one-sheet book with the given records into the caller's object. It may be called again
// on the same object, which then holds the new book. The stream is local and gone on return.
void OpenBook(TXlsFile& file, const std::vector<TRec>& sheetRecords)
{
    TBiff8Book book = test::SimpleBook({"Sheet1"});
    for (const TRec& r : sheetRecords)
        test::AddToSheet(book, 0, r);
    TMemoryStream stream(test::CompoundFile({{u"Workbook", book.Build()}}));
    file.OpenFromStream(stream);
}

// Takes a path relative to the test data folder and converts it to UTF-16, which Open expects.
void OpenCorpus(TXlsFile& file, const std::string& path) { file.Open(Utf8ToUtf16(zvtest::TestData(path))); }

TEST(BuiltInStyles, NamesAndNumbers)
{
    // Spaces around the name and its case are ignored. Outline styles carry their level in the
    // name: "RowLevel_3" is number 1 with level 3, and "ColLevel_7" is number 2 with level 7.
    // Levels 0 and 12 and a missing level are not built-in names.
    const struct {
        const char16_t* Name;
        bool Found;
        int32_t Number, Level;
    } cases[] = {
        {u"Normal", true, 0, 0},      {u" normal ", true, 0, 0},   {u"RowLevel_3", true, 1, 3},
        {u"ColLevel_7", true, 2, 7},  {u"RowLevel_0", false, 0, 0}, {u"RowLevel_12", false, 0, 0},
        {u"RowLevel_", false, 0, 0},  {u"Comma", true, 3, 0},      {u"Currency [0]", true, 7, 0},
        {u"My style", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Starts both at -5, a value no case expects, so the check fails if a miss leaves the
        // outputs unwritten instead of setting them to 0.
        int32_t number = -5, level = -5;
        EXPECT_EQ(TXlsFile::TryGetBuiltInStyle(c.Name, number, level), c.Found);
        EXPECT_EQ(number, c.Number);
        EXPECT_EQ(level, c.Level);
    }
    // The way back, from number and level to the name. A number without a name gets a made-up one
    // instead of an error.
    EXPECT_EQ(TXlsFile::GetBuiltInStyleName(1, 3), u"RowLevel_3");
    EXPECT_EQ(TXlsFile::GetBuiltInStyleName(2, 1), u"ColLevel_1");
    EXPECT_EQ(TXlsFile::GetBuiltInStyleName(3, 0), u"Comma");
    EXPECT_EQ(TXlsFile::GetBuiltInStyleName(60, 0), u"INTERNAL__60");
}

TEST(NamedStyles, AddRenameAndDelete)
{
    TXlsFile file;
    OpenBook(file, {});
    // The book brings styles of its own, so the later counts are compared with this start value.
    const int32_t before = file.GetStyleCount();
    ASSERT_GE(before, 1);
    // Style indexes run from 1 to the count; both calls fall just outside.
    EXPECT_EQ(CodeOf([&] { file.GetStyleName(0); }), 1156);
    EXPECT_EQ(CodeOf([&] { file.GetStyleName(before + 1); }), 1156);

    // Takes a complete format from an existing style and changes two fields, so the new style
    // differs from "Normal" in known places.
    TZvFormat format = file.GetStyleFormat(u"Normal", false);
    format.Font.Size = 400;
    format.Format = u"0.000";
    file.SetStyle(u"Mine", format);
    ASSERT_EQ(file.GetStyleCount(), before + 1);
    EXPECT_EQ(file.GetStyleFormat(u"mine", false).Format, u"0.000");
    EXPECT_EQ(file.GetStyleFormat(u"Mine", false).Font.Size, 400);
    // With true the style comes back as a format for a cell: it is no longer marked as a style and
    // names "Mine" as its parent.
    const TZvFormat asCell = file.GetStyleFormat(u"Mine", true);
    EXPECT_FALSE(asCell.IsStyle);
    EXPECT_EQ(asCell.Parent, u"Mine");
    // Set again: the same style and style XF, the new format.
    format.Format = u"0%";
    file.SetStyle(u"MINE", format);
    EXPECT_EQ(file.GetStyleCount(), before + 1);
    EXPECT_EQ(file.GetStyleFormat(u"Mine", false).Format, u"0%");

    // A name no style has: a built-in name's default format, else the reset one.
    EXPECT_EQ(file.GetStyleFormat(u"Percent", false).Format, GetBuiltInStyleFormat(5).Format);
    // An unknown name raises no error; its format is compared with a freshly reset one.
    TZvFormat reset;
    reset.Reset();
    EXPECT_EQ(file.GetStyleFormat(u"No such style", false).Format, reset.Format);

    // Renaming checks the new name first, then the old, then built-in names.
    EXPECT_EQ(CodeOf([&] { file.RenameStyle(u"Mine", u"Normal"); }), 1157);
    // "Other" is free, so this call gets past the first check and fails on the old name.
    EXPECT_EQ(CodeOf([&] { file.RenameStyle(u"Nobody", u"Other"); }), 1156);
    // "Mine" exists and "Comma" is not yet taken in this book, so what stops the call is that
    // "Comma" is a built-in name. A built-in style cannot give up its name either, as the next
    // call shows.
    EXPECT_EQ(CodeOf([&] { file.RenameStyle(u"Mine", u"Comma"); }), 1158);
    EXPECT_EQ(CodeOf([&] { file.RenameStyle(u"Normal", u"Other"); }), 1158);
    file.RenameStyle(u"Mine", u"Yours");
    EXPECT_EQ(file.GetStyleFormat(u"Yours", false).Format, u"0%");
    // Looks in the style list itself: the old name must be gone, not left beside the new one.
    EXPECT_EQ(file.Workbook().Globals->Styles.FindStyleXF(u"Mine"), -1);

    // "Normal" cannot be deleted, and "Mine" no longer exists after the rename. The delete that
    // succeeds spells the name in another case.
    EXPECT_EQ(CodeOf([&] { file.DeleteStyle(u"Normal"); }), 1159);
    EXPECT_EQ(CodeOf([&] { file.DeleteStyle(u"Mine"); }), 1156);
    file.DeleteStyle(u"yours");
    EXPECT_EQ(file.GetStyleCount(), before);
    EXPECT_EQ(CodeOf([&] { file.SetStyle(u"", format); }), 1154);
}

// New styles take their place in name order, as a sort of the whole list
// would put them, also after a rename or a file's own order broke it.
TEST(NamedStyles, NewStylesStandInNameOrder)
{
    TXlsFile file;
    OpenBook(file, {});
    const TZvFormat format = file.GetStyleFormat(u"Normal", false);
    // Reads the list afresh at each call, so it shows the order as it stands at that moment.
    auto names = [&] {
        std::vector<std::u16string> out;
        for (int32_t i = 1; i <= file.GetStyleCount(); ++i)
            out.push_back(file.GetStyleName(i));
        return out;
    };
    // Takes a copy and sorts it with the library's own comparer, which ignores case. The sort is
    // stable, so names that compare equal would keep their places.
    auto sorted = [](std::vector<std::u16string> list) {
        std::stable_sort(list.begin(), list.end(), [](const std::u16string& a, const std::u16string& b) {
            return GetOrdinalIgnoreCaseComparer().Compare(a, b) < 0;
        });
        return list;
    };
    // Upper and lower case are mixed on purpose: in a plain comparison of code units "Bravo" and
    // "Heading 2" would come before "alpha".
    for (const char16_t* name : {u"delta", u"Bravo", u"Heading 2", u"foxtrot", u"alpha"})
        file.SetStyle(name, format);
    EXPECT_EQ(names(), sorted(names()));
    // Renamed in place: out of order until the next new style sorts them.
    file.RenameStyle(u"foxtrot", u"Able");
    // Taken while "Able" still stands in the place of "foxtrot". Adding the new name at the end
    // and sorting gives the order that the next SetStyle has to produce.
    std::vector<std::u16string> expected = names();
    expected.push_back(u"Charlie");
    file.SetStyle(u"Charlie", format);
    EXPECT_EQ(names(), sorted(expected));
    // A deletion followed by two additions: the gap left by "Bravo" must not upset the places of
    // the new names.
    file.DeleteStyle(u"Bravo");
    file.SetStyle(u"bravo2", format);
    file.SetStyle(u"Zulu", format);
    EXPECT_EQ(names(), sorted(names()));
    EXPECT_EQ(file.GetStyleFormat(u"BRAVO2", false).Format, format.Format);
}

// Styles set, deleted and renamed in any mix, in and out of name order:
// each deletion takes its own style, and the list answers as a map of names.
TEST(NamedStyles, DeletionsInAnyMixAnswerAsAMapOfNames)
{
    TXlsFile file;
    OpenBook(file, {});
    // These styles stay untouched, so the expected count is this number plus the size of the map.
    const int32_t builtIn = file.GetStyleCount();
    TZvFormat format = file.GetStyleFormat(u"Normal", false);
    std::map<std::u16string, std::u16string> kept;  // upper-cased name -> number format
    // Handles the letters a to z, which is enough for the names made here. It gives both spellings
    // of a name the same key.
    const auto upper = [](std::u16string name) {
        for (char16_t& c : name)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
        return name;
    };
    // The seed is fixed, so a failing step comes back in the next run.
    std::mt19937 random(5);
    // Gives the name in upper or lower case at random, so that the same style is reached through
    // both spellings.
    const auto nameOf = [&](uint32_t k) {
        std::u16string name = u"s" + Utf8ToUtf16(std::to_string(k));
        if (random() % 2)
            name = upper(name);
        return name;
    };
    // Needs a non-empty map, since it takes a remainder by the map's size. The callers below make
    // sure of that.
    const auto anyKept = [&] {
        auto it = kept.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(random() % kept.size()));
        return it->first;
    };
    for (int32_t step = 0; step < 600; ++step) {
        // Four in ten steps set a style, four delete one and two rename one. An empty map forces a
        // set, so the other branches always find a style to work on.
        const uint32_t kind = random() % 10;
        if (kind < 4 || kept.empty()) {
            const std::u16string name = nameOf(random() % 300);
            // Puts the step number into the format, such as 0.0"17" at step 17, so that no two
            // sets store the same text and a mixed-up style is noticed.
            format.Format = u"0.0\"" + Utf8ToUtf16(std::to_string(step)) + u"\"";
            file.SetStyle(name, format);
            kept[upper(name)] = format.Format;
        } else if (kind < 8) {
            const std::u16string name = anyKept();
            // The key is upper-cased, so this passes either "S12" or "s12" for the same style.
            file.DeleteStyle(random() % 2 ? name : u"s" + name.substr(1));
            kept.erase(name);
            EXPECT_EQ(file.Workbook().Globals->Styles.FindStyleXF(name), -1) << "step " << step;
        } else {
            const std::u16string from = anyKept();
            // New names come from 300 to 599 while sets use 0 to 299, so a rename can clash with
            // an earlier rename but not with a set.
            const std::u16string to = nameOf(300 + random() % 300);
            // A name already taken, which may be the style's own, would be refused. The step is
            // dropped before the list is touched.
            if (kept.count(upper(to)))
                continue;
            file.RenameStyle(from, to);
            // Copied before the old key is erased; reading it afterwards would create an empty
            // entry.
            kept[upper(to)] = kept[from];
            kept.erase(from);
        }
        // Stops the test at once on a wrong count, because the lookups that follow would then fail
        // without adding anything.
        ASSERT_EQ(file.GetStyleCount(), builtIn + static_cast<int32_t>(kept.size())) << "step " << step;
        for (int k = 0; k < 3 && !kept.empty(); ++k) {
            const std::u16string name = anyKept();
            EXPECT_EQ(file.GetStyleFormat(name, false).Format, kept[name]) << "step " << step;
        }
        // Looking up known names cannot reveal an entry too many. Now and then the whole list is
        // therefore read by position and compared with the map; the test on S and a digit leaves
        // out styles the book brought along.
        if (step % 50 == 49) {
            std::map<std::u16string, std::u16string> listed;
            for (int32_t i = 1; i <= file.GetStyleCount(); ++i)
                if (const std::u16string name = upper(file.GetStyleName(i)); name.size() > 1 && name[0] == u'S' && name[1] >= u'0' && name[1] <= u'9')
                    listed[name] = file.GetStyleFormatByIndex(i).Format;
            EXPECT_EQ(listed, kept) << "step " << step;
        }
        // Ends at the first failing step, since later steps build on a state that is already
        // wrong.
        if (HasFailure())
            return;
    }
}

// Runs of new styles and deletions with only reads by name between, then
// reads by position: the list answers as a plain list in name order, and each
// cell format names the style it was based on, or "Normal" once that is gone.
TEST(NamedStyles, RunsOfEditsAnswerAsAPlainListInNameOrder)
{
    TXlsFile file;
    OpenBook(file, {});
    const auto upper = [](std::u16string name) {
        for (char16_t& c : name)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - u'a' + u'A');
        return name;
    };
    // The plain list that serves as the model. It starts with the book's own styles, whose order
    // is taken as found.
    std::vector<std::u16string> order;  // upper-cased names in list order
    for (int32_t i = 1; i <= file.GetStyleCount(); ++i)
        order.push_back(upper(file.GetStyleName(i)));
    std::map<std::u16string, std::u16string> formats;  // upper-cased user style -> number format
    // Remembers the parent each written cell should name. Rows are never used twice, so an entry
    // changes only when its style is deleted.
    std::map<int32_t, std::u16string> parentOfRow;     // cell row -> upper-cased parent style
    // A plain comparison is enough because the names are upper-cased before they enter the list.
    const auto byName = [](const std::u16string& a, const std::u16string& b) { return a < b; };
    TZvFormat format = file.GetStyleFormat(u"Normal", false);
    std::mt19937 random(11);
    const auto anyKept = [&] {
        auto it = formats.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(random() % formats.size()));
        return it->first;
    };
    int32_t row = 0;
    for (int32_t round = 0; round < 60; ++round) {
        // Runs of 1 to 25 edits without a read by position between them, so work put off until
        // such a read would build up.
        const uint32_t run = 1 + random() % 25;
        for (uint32_t step = 0; step < run; ++step) {
            // Half of the steps set a style, three in ten delete one, one puts a new cell on a
            // style and one reads a format by name.
            const uint32_t kind = random() % 10;
            if (kind < 5 || formats.empty()) {
                std::u16string name = u"s" + Utf8ToUtf16(std::to_string(random() % 200));
                if (random() % 2)
                    name = upper(name);
                // A run has at most 25 steps, so round * 100 + step is different for each edit:
                // round 3, step 7 gives 307.
                format.Format = u"0.0\"" + Utf8ToUtf16(std::to_string(round * 100 + step)) + u"\"";
                file.SetStyle(name, format);
                // Only a new name enters the list and causes a sort. Setting an existing style
                // changes its format and leaves its place alone.
                if (!formats.count(upper(name))) {
                    order.push_back(upper(name));
                    std::stable_sort(order.begin(), order.end(), byName);
                }
                formats[upper(name)] = format.Format;
            } else if (kind < 8) {
                const std::u16string name = anyKept();
                file.DeleteStyle(random() % 2 ? name : u"s" + name.substr(1));
                formats.erase(name);
                // The name is sure to be found, since a user style enters the list and the map in
                // the same step.
                order.erase(std::find(order.begin(), order.end(), name));
                // Cells lose their parent for good: if a style of the same name is added later,
                // they stay on "Normal".
                for (auto& [r, parent] : parentOfRow)
                    if (parent == name)
                        parent = u"NORMAL";
            } else if (kind < 9) {
                const std::u16string name = anyKept();
                // Any cell format will do as a start, because its parent is replaced at once. Cell
                // A1 may be empty or already on a style.
                TZvFormat onStyle = file.GetCellFormatRecord(1, 1);
                onStyle.Parent = name;
                ++row;
                // AddFormat returns the index of the format in the workbook, and the cell is
                // written with that index.
                file.SetCellValue(row, 1, TCellValue::FromNumber(row), file.AddFormat(onStyle));
                parentOfRow[row] = name;
            } else {
                const std::u16string name = anyKept();
                EXPECT_EQ(file.GetStyleFormat(name, false).Format, formats[name]) << "round " << round;
            }
        }
        // The counts must agree before the loop below, which uses the file's count to index the
        // model list.
        ASSERT_EQ(file.GetStyleCount(), static_cast<int32_t>(order.size())) << "round " << round;
        for (int32_t i = 1; i <= file.GetStyleCount(); ++i) {
            const std::u16string name = upper(file.GetStyleName(i));
            ASSERT_EQ(name, order[i - 1]) << "round " << round << ", style " << i;
            // Formats are known for the styles set here; for the book's own styles only name and
            // place are compared.
            if (formats.count(name)) {
                EXPECT_EQ(file.GetStyleFormatByIndex(i).Format, formats[name]) << "round " << round;
            }
        }
        // Reads the parents of all cells written so far, old rounds included, so a later deletion
        // that shifts a style cannot go unnoticed.
        for (const auto& [r, parent] : parentOfRow)
            EXPECT_EQ(upper(file.GetCellFormatRecord(r, 1).Parent), parent) << "round " << round << ", row " << r;
        if (HasFailure())
            return;
    }
}

// A style changed by name reaches the cells based on it; "Normal" is style XF
// 0, which carries the workbook's default font.
TEST(NamedStyles, CellsBasedOnAStyleSeeItsChange)
{
    TXlsFile file;
    OpenBook(file, {});
    // XF 0 puts this cell on the workbook's default cell format, which follows "Normal".
    file.SetCellValue(1, 1, TCellValue::FromNumber(1.5), 0);
    TZvFormat mine = file.GetStyleFormat(u"Normal", false);
    file.SetStyle(u"Mine", mine);
    // Takes the format of the first cell and changes its parent, so the two cells differ in the
    // style they follow.
    TZvFormat onMine = file.GetCellFormatRecord(1, 1);
    onMine.Parent = u"Mine";
    file.SetCellValue(2, 1, TCellValue::FromNumber(2.5), file.AddFormat(onMine));

    const struct {
        const char16_t* Style;
        int32_t Row;
    } cases[] = {{u"Normal", 1}, {u"Mine", 2}};
    for (const auto& c : cases) {
        // Starts from the style as it is and changes font and number format, which are the parts
        // compared in the cell afterwards.
        TZvFormat format = file.GetStyleFormat(c.Style, false);
        format.Font.Name = u"Courier New";
        format.Font.Size = 360;
        format.Format = u"0.000";
        file.SetStyle(c.Style, format);
        // The cell is read again without having been written: the new values can only have come
        // through its style.
        const TZvFormat cell = file.GetCellFormatRecord(c.Row, 1);
        EXPECT_EQ(cell.Font.Name, u"Courier New") << c.Row;
        EXPECT_EQ(cell.Font.Size, 360) << c.Row;
        EXPECT_EQ(cell.Format, u"0.000") << c.Row;
    }
    // Changing "Normal" also changes the default font, and the style still sits at XF 0: it was
    // updated in place and not added anew.
    EXPECT_EQ(file.Workbook().Globals->GetDefaultFont().Name, u"Courier New");
    EXPECT_EQ(file.Workbook().Globals->Styles.FindStyleXF(u"Normal"), 0);
}

// A workbook whose "Normal" style is gone takes style XF 0's font.
TEST(WorkbookCounts, DefaultFontAndCounts)
{
    TXlsFile file;
    OpenCorpus(file, "biff8/poi__15228.xls");
    EXPECT_EQ(file.GetFontCount(), 40);  // xlrd lists 41 with the missing index 4
    EXPECT_EQ(file.GetCellFormatCount(), file.Workbook().Globals->CellXFs.Count());
    // As long as "Normal" exists, its font and the one of style XF 0 agree in this file, which
    // gives the starting point for the deletion.
    EXPECT_EQ(file.GetDefaultFont(), file.GetStyleXF0Font());
    // Works on the list in the model, because DeleteStyle at the interface refuses to remove
    // "Normal".
    TStyleRecordList& styles = file.Workbook().Globals->Styles;
    for (int32_t i = 0; i < styles.Count(); ++i)
        if (styles.GetItem(i)->Name == u"Normal")
            styles.Delete(i);
    EXPECT_EQ(file.GetDefaultFont(), file.GetStyleXF0Font());
    // Without an open book the font count is simply 0, but the count of cell formats raises an
    // error.
    TXlsFile closed;
    EXPECT_EQ(closed.GetFontCount(), 0);
    EXPECT_EQ(CodeOf([&] { closed.GetCellFormatCount(); }), 1002);
}

// The palette entries cell formats use in poi__15228.xls, as xlrd 1.2.0 reads
// its XF, FONT and fill records (font colours, lines of borders, pattern and
// background colours of patterned fills).
TEST(WorkbookCounts, UsedPaletteColoursOfACorpusFile)
{
    TXlsFile file;
    OpenCorpus(file, "biff8/poi__15228.xls");
    const std::vector<bool> used = file.GetUsedPaletteColors();
    // One entry more than the 56 colours, so that the palette index can be used directly; entry 0
    // belongs to no colour.
    ASSERT_EQ(used.size(), 57u);
    std::vector<int32_t> indexes;
    for (size_t i = 0; i < used.size(); ++i)
        if (used[i]) {
            indexes.push_back(static_cast<int32_t>(i));
        }
    EXPECT_EQ(indexes, (std::vector<int32_t>{1, 2, 11, 34, 36, 47, 49}));
}

// The RGB colours of an Open XML workbook's formats take palette entries
// no format uses; the entries in use keep their colours.
TEST(WorkbookCounts, OptimizedPaletteHoldsTheFormatsColours)
{
    TXlsFile file;
    OpenCorpus(file, "xlsx/poi__ConditionalFormattingSamples.xlsx");
    // Taken before the palette is changed, since it decides which entries must come through
    // untouched.
    const std::vector<bool> used = file.GetUsedPaletteColors();
    std::vector<TUIColor> before;
    // This list counts from 0, so colour i is found at i - 1, while the list of used entries is
    // read at i.
    for (int32_t i = 1; i <= 56; ++i)
        before.push_back(file.GetPaletteColor(i));
    std::vector<TUIColor> rgbs;
    for (int32_t xf = 0; xf < file.GetCellFormatCount(); ++xf) {
        TZvFormat format;
        file.GetFormatRecord(xf, format);
        // Collects RGB colours alone. A font colour always counts, a fill colour only where the
        // pattern is 2. The upper byte is set to FF, so that the colour compares as fully opaque.
        for (const TExcelColor* c : {&format.Font.Color, &format.Fill.FgColor})
            if (c->GetColorType() == TColorType::RGB && (c != &format.Fill.FgColor || format.Fill.Pattern == 2))
                rgbs.push_back(TUIColor::FromArgbUnsigned(static_cast<uint32_t>(c->GetRgb()) | 0xFF000000u));
    }
    // Without this check a file with no RGB colours would pass the loop below without testing
    // anything.
    ASSERT_FALSE(rgbs.empty());
    file.OptimizeColorPalette();
    for (const TUIColor& rgb : rgbs)
        EXPECT_TRUE(file.IsColorInPalette(rgb)) << std::hex << rgb.ToArgbUnsigned();
    // The new colours may replace unused entries only; a change to a used one would recolour
    // formats that refer to it by index.
    for (int32_t i = 1; i <= 56; ++i) {
        if (used[static_cast<size_t>(i)]) {
            EXPECT_EQ(file.GetPaletteColor(i), before[static_cast<size_t>(i - 1)]) << i;
        }
    }
}

TEST(SheetOptions, DefaultRowHeightFlags)
{
    TXlsFile file;
    OpenBook(file, {});
    // A sheet without the record has automatic height and visible rows.
    EXPECT_TRUE(file.GetDefaultRowHeightAutomatic());
    EXPECT_FALSE(file.GetDefaultRowsHidden());
    file.SetDefaultRowsHidden(true);
    file.SetDefaultRowHeightAutomatic(false);
    file.SetDefaultRowHeight(400);
    EXPECT_TRUE(file.GetDefaultRowsHidden());
    EXPECT_FALSE(file.GetDefaultRowHeightAutomatic());
    // Showing the rows again clears one flag and must not reset the height of 400.
    file.SetDefaultRowsHidden(false);
    EXPECT_EQ(file.GetDefaultRowHeight(), 400);

    // The value 3 sets both flags: bit 1 says the height is not automatic, bit 2 that the rows are
    // hidden.
    OpenBook(file, {test::DefaultRowHeight(0x03, 300)});
    EXPECT_FALSE(file.GetDefaultRowHeightAutomatic());
    EXPECT_TRUE(file.GetDefaultRowsHidden());
    // Turning automatic height on has to leave the other flag alone, so the rows stay hidden.
    file.SetDefaultRowHeightAutomatic(true);
    EXPECT_TRUE(file.GetDefaultRowHeightAutomatic());
    EXPECT_TRUE(file.GetDefaultRowsHidden());
}

// Columns whose width was set keep it; automatic ones follow a standard
// width in use, or keep theirs as set widths when the sheet counts characters.
TEST(SheetOptions, SetDefaultColWidth)
{
    TXlsFile file;
    // The character count is the default 8, so the standard width of 2500 is in use. The first
    // column is automatic and has that width; the second has option 0x02, which marks a width that
    // was set.
    OpenBook(file, {Word(0x0055, 8), Word(0x0099, 2500), test::ColInfo(0, 0, 2500, 15, 0),
                    test::ColInfo(1, 1, 4000, 15, 0x02)});
    file.SetDefaultColWidth(3000);
    EXPECT_EQ(file.GetDefaultColWidth(), 3000);
    // The automatic column follows to 3000, the set one stays at 4000, and column 5, which has no
    // record, takes the new default.
    EXPECT_EQ(file.GetColWidthAt(1), 3000);
    EXPECT_EQ(file.GetColWidthAt(2), 4000);
    EXPECT_EQ(file.GetColWidthAt(5), 3000);

    // Ten characters and no standard width: here the sheet counts characters, and the column's
    // 2925 is the width that comes from them.
    OpenBook(file, {Word(0x0055, 10), test::ColInfo(0, 0, 2925, 15, 0)});
    file.SetDefaultColWidth(3000);
    EXPECT_EQ(file.GetColWidthAt(1), 2925);
    // The column keeps its old width, and option 0x02 now marks it as set, so it no longer depends
    // on the default.
    EXPECT_EQ(file.GetColOptions(1) & 0x02, 0x02);
    EXPECT_EQ(file.GetDefaultColWidth(), 3000);
}

TEST(SheetOptions, OutlineFlags)
{
    TXlsFile file;
    // In 0x04C1 the bits 0x40 for summary rows below and 0x80 for summary columns to the right are
    // set, and 0x20 for automatic styles is clear.
    OpenBook(file, {Word(0x0081, 0x04C1)});
    EXPECT_TRUE(file.GetOutlineSummaryRowsBelow());
    EXPECT_TRUE(file.GetOutlineSummaryColsRight());
    EXPECT_FALSE(file.GetOutlineAutomaticStyles());
    // Two flags are changed in opposite directions and the third is read between them: a setter
    // may touch its own bit alone.
    file.SetOutlineSummaryRowsBelow(false);
    file.SetOutlineAutomaticStyles(true);
    EXPECT_FALSE(file.GetOutlineSummaryRowsBelow());
    EXPECT_TRUE(file.GetOutlineSummaryColsRight());
    EXPECT_TRUE(file.GetOutlineAutomaticStyles());
    file.SetOutlineSummaryColsRight(false);
    EXPECT_FALSE(file.GetOutlineSummaryColsRight());
    TXlsFile closed;
    // With no book open there is no sheet to ask, so reading and writing both raise an error.
    EXPECT_EQ(CodeOf([&] { closed.GetOutlineSummaryRowsBelow(); }), 1002);
    EXPECT_EQ(CodeOf([&] { closed.SetDefaultColWidth(2000); }), 1002);
}

// Conditional formats of poi__29982.xls ("Plan1": three formats,
// tests/data/condfmt/poi__29982.xls.cf.txt), 1-based at the interface.
TEST(ConditionalFormats, GetDeleteAndClear)
{
    TXlsFile file;
    OpenCorpus(file, "biff8/poi__29982.xls");
    file.SetActiveSheetByName(u"Plan1");
    // At least two are needed, because one is deleted and the next must then be there to compare.
    ASSERT_GE(file.GetConditionalFormatCount(), 2);
    const int32_t count = file.GetConditionalFormatCount();
    // Kept in a local object so that its ranges can still be compared after the format has been
    // deleted.
    const TConditionalFormat first = file.GetConditionalFormat(1);
    ASSERT_FALSE(first.Ranges.empty());
    EXPECT_EQ(first.Ranges[0], TXlsCellRange::Create(82, 12, 82, 12));  // L82
    EXPECT_EQ(CodeOf([&] { file.GetConditionalFormat(0); }), 1005);
    EXPECT_EQ(CodeOf([&] { file.GetConditionalFormat(count + 1); }), 1005);
    // The formats behind the deleted one move up, so index 1 now gives what was the second.
    file.DeleteConditionalFormat(1);
    EXPECT_EQ(file.GetConditionalFormatCount(), count - 1);
    EXPECT_NE(file.GetConditionalFormat(1).Ranges, first.Ranges);
    file.ClearConditionalFormats();
    EXPECT_EQ(file.GetConditionalFormatCount(), 0);
    // Deleting from an empty list has a code of its own, different from the one for reading
    // outside the list.
    EXPECT_EQ(CodeOf([&] { file.DeleteConditionalFormat(1); }), 1006);
}

// Names of calamine__OOM_alloc.xls (tests/data/wbdump/names.tsv): a local
// _FilterDatabase on "Data" and Print_Area on three sheets.
TEST(NamedRanges, ByTextAndScope)
{
    TXlsFile file;
    OpenCorpus(file, "biff8/calamine__OOM_alloc.xls");
    // The positions are looked up instead of written down, and serve as scopes below.
    const int32_t data = file.FindSheetIndex(u"Data", true);
    const int32_t report = file.FindSheetIndex(u"Weekly Report", true);
    // Scope 0 with this method also finds a name that belongs to a sheet. Case is ignored, and the
    // stored spelling comes back.
    const TXlsFile::TNamedRangeText any = file.GetNamedRange(std::u16string_view(u"print_area"), 0);
    EXPECT_EQ(any.Name, u"Print_Area");
    // The prefix "_xlnm." that Open XML puts before built-in names is accepted, although the
    // stored name lacks it. With a sheet as scope, that sheet's own print area is returned.
    const TXlsFile::TNamedRangeText area = file.GetNamedRange(std::u16string_view(u"_xlnm.Print_Area"), report);
    EXPECT_EQ(area.SheetIndex, report);
    EXPECT_EQ(area.Formula, u"'Weekly Report'!$A$1:$W$87");
    // A name only local to another sheet is not found in this scope.
    EXPECT_TRUE(file.GetNamedRange(std::u16string_view(u"_FilterDatabase"), report).Name.empty());
    // FindNamedRange treats scope 0 more strictly than the text lookup above: a name local to a
    // sheet is not found there and gives -1.
    EXPECT_EQ(file.FindNamedRange(u"_FilterDatabase", 0), -1);
    const int32_t index = file.FindNamedRange(u"_FilterDatabase", data);
    ASSERT_GT(index, 0);
    // The index found this way can be passed on directly, as both methods count from 1. The sheet
    // name stands without quotes here, while the one with a space above needed them.
    EXPECT_EQ(file.GetNamedRange(index).Formula, u"Data!$A$53:$G$77");
    // The local name is found with 0 as second argument and its own sheet as third. With the other
    // sheet in either place the result is an empty name, not an error.
    EXPECT_EQ(file.GetNamedRangeInScope(u"_FilterDatabase", 0, data).SheetIndex, data);
    EXPECT_TRUE(file.GetNamedRangeInScope(u"_FilterDatabase", 0, report).Name.empty());
    EXPECT_TRUE(file.GetNamedRangeInScope(u"_FilterDatabase", report, data).Name.empty());
}

TEST(ThemeAtTheInterface, NearestColourFontsAndReplacement)
{
    TXlsFile file;
    OpenBook(file, {});
    // Index 4 is accent1. Its real colour depends on the theme, so it is read from the file and
    // not written here as a number.
    const TUIColor accent1 = file.GetThemeColor(4).ToColor(&file);
    // Starts at a value that is no valid tint, so an exact match has to write the 0 itself.
    double tint = 9;
    EXPECT_EQ(file.NearestThemeColor(accent1, tint), 4);
    EXPECT_EQ(tint, 0);
    // accent1 lightened by 40 %: accent1 with the tint that gets there.
    const THslColor hsl = THslColor::FromColor(accent1);
    // Changes the luminance alone and keeps hue and saturation, which is how a tint works. The
    // search has to find its way back to the same base colour.
    const TUIColor lighter =
        THslColor::Create(hsl.Hue, hsl.Saturation, ApplyTintToLuminance(hsl.Luminance, 0.4)).ToColor();
    EXPECT_EQ(file.NearestThemeColor(lighter, tint), 4);
    // Compared with a tolerance, because the lightened colour was rounded to whole RGB values and
    // the tint cannot be recovered exactly.
    EXPECT_NEAR(tint, 0.4, 0.01);
    // White is lt1 (index 0) itself, not a tinted other colour.
    EXPECT_EQ(file.NearestThemeColor(TUIColor::FromRgb(255, 255, 255), tint), 0);
    EXPECT_EQ(tint, 0);

    TThemeFont font;
    // This typeface differs from the one both books start with, as the last check on the second
    // book confirms.
    font.Latin.Typeface = u"Gill Sans";
    file.SetThemeFont(2, font);
    EXPECT_EQ(file.GetThemeFont(2)->Latin.Typeface, u"Gill Sans");
    // Fonts 1 and 2 are separate; setting one leaves the other as it was.
    EXPECT_NE(file.GetThemeFont(1)->Latin.Typeface, u"Gill Sans");
    file.SetThemeFont(3, font);  // no such font: nothing happens
    EXPECT_EQ(file.GetThemeFont(0), nullptr);
    EXPECT_EQ(file.GetThemeFont(3), nullptr);
    // A second book opened afterwards must show its own font. If the default theme were one shared
    // object, the change made above would appear here too.
    TXlsFile other;
    OpenBook(other, {});
    EXPECT_NE(other.GetThemeFont(2)->Latin.Typeface, u"Gill Sans");

    // A null theme brings the default back, and the replaced font goes with the old theme. The
    // untouched book gives the value to expect.
    file.SetTheme(nullptr);
    EXPECT_EQ(file.GetThemeFont(2)->Latin.Typeface, other.GetThemeFont(2)->Latin.Typeface);
    // The clone keeps the two books apart: the colour is changed in the copy, and the last check
    // shows that the book it came from still has its first accent1.
    ITheme copy = other.GetTheme()->Clone();
    copy->GetElements()->GetColorScheme()->SetColor(4, TDrawingColor::FromRgb(1, 2, 3));
    file.SetTheme(copy);
    EXPECT_EQ(file.GetThemeColor(4).ToColor(&file), TUIColor::FromRgb(1, 2, 3));
    EXPECT_EQ(other.GetThemeColor(4).ToColor(&other), accent1);
}

} // namespace
} // namespace zv
