// Table styles as the workbook object hands them out: sections, equality
// and hash codes by what the flags give.
#include <gtest/gtest.h>

#include <random>

#include "core/ZuraVezException.h"
#include "model/TableStyles.h"
#include "model/CustomTableStyle.h"
#include "model/DXFRecord.h"

using namespace zv;

TEST(CustomTableStyle, FormatsCompareByWhatTheirFlagsGive)
{
    TTableFormat a, b;
    a.FontColor = TExcelColor::FromArgb(0xFFFF0000);  // colour flag clear: not compared
    b.FontColor = TExcelColor::FromArgb(0xFF0000FF);
    EXPECT_TRUE(a.Equals(b));
    // Equal formats must hash alike, so the hash has to leave out the unflagged colour just as
    // Equals does.
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    // A stored colour alone makes no font; HasFont goes by the flags.
    EXPECT_FALSE(a.HasFont());
    a.FontColorGiven = b.FontColorGiven = true;
    EXPECT_FALSE(a.Equals(b));
    b.FontColor = a.FontColor;
    EXPECT_TRUE(a.Equals(b));

    a.BorderGiven[TblHorizontal] = true;
    a.Borders[TblHorizontal] = TZvOneBorder::Create(1, TExcelColor::FromTheme(0));
    EXPECT_TRUE(a.HasBorders());
    EXPECT_FALSE(a.Equals(b));
}

TEST(CustomTableStyle, SectionsAreCheckedClonedAndCompared)
{
    // The second argument is the pivot flag: setting pivot on the copy at the end makes the two
    // styles differ, so it must be false here. The style record in the next test takes its table
    // flag in that place, so the two argument orders must not be mixed up.
    TCustomTableStyle style(u"Mine", false, true);
    EXPECT_EQ(TCustomTableStyle::SectionCount(), 28);
    // These are the nearest values outside 0 to 27 on either side. ADD_FAILURE lets the second one
    // run even if the first is accepted.
    for (int32_t bad : {-1, 28}) {
        try {
            style.NewSection(bad);
            ADD_FAILURE() << bad;
        } catch (const EZuraVezCoreException& e) {
            EXPECT_EQ(e.ErrorCode(), ZvErr::ParameterOutOfRange);
            const std::string text = e.what();
            EXPECT_NE(text.find("section"), std::string::npos) << text;
            EXPECT_NE(text.find("0 - 27"), std::string::npos) << text;
        }
    }
    EXPECT_THROW(style.GetSection(28), EZuraVezCoreException);
    style.NewSection(TseWholeTable).StripeSize = 1;
    std::shared_ptr<TCustomTableStyle> copy = style.Clone();
    ASSERT_TRUE(copy->GetSection(TseWholeTable));
    // The whole table is section 0 and the only one created, so the other 27 must come back empty.
    for (int32_t i = 1; i < 28; ++i)
        EXPECT_FALSE(copy->GetSection(i)) << i;
    // Names count ignoring case, in Equals as well as in the hash.
    copy->SetName(u"MINE");
    EXPECT_TRUE(style.Equals(*copy));
    EXPECT_EQ(style.GetHashCode(), copy->GetHashCode());
    // The copy owns its sections: one added to it must not appear in the source, or the two would
    // still be equal.
    copy->NewSection(TseHeaderRow);
    EXPECT_FALSE(style.Equals(*copy));
    copy->RemoveSection(TseHeaderRow);
    EXPECT_TRUE(style.Equals(*copy));
    copy->SetIsPivot(true);
    EXPECT_FALSE(style.Equals(*copy));
}

TEST(CustomTableStyle, BuiltFromAStyleRecordAndItsDifferentialFormats)
{
    TDXFRecordList dxfs;
    TRecordPtr<TDXFRecord> bold = TDXFRecord::Create();
    bold->EnsureFont();
    bold->Font.Style.Include(TFontStyle::Bold);
    // Style holds the bits and StyleMask says which of them are given. BoldGiven comes from the
    // mask, the FontStyle of 1 from the bits.
    bold->FontOptions.StyleMask = 1;
    dxfs.Add(std::move(bold));
    TXlsxTableStyleRecord record(u"Mine", true, false);
    record.SetElement(TseHeaderRow, 1, 0);
    // The arguments are the element, its stripe size and the index of its format, so two elements
    // can share format 0.
    record.SetElement(TseFirstRowStripe, 3, 0);
    record.SetElement(TseTotalRow, 1, 5);  // past the formats: no section
    std::shared_ptr<TCustomTableStyle> style = TCustomTableStyle::FromRecord(record, dxfs);
    EXPECT_EQ(style->GetName(), u"Mine");
    EXPECT_TRUE(style->GetIsTable());
    EXPECT_FALSE(style->GetIsPivot());
    ASSERT_TRUE(style->GetSection(TseHeaderRow));
    EXPECT_TRUE(style->GetSection(TseHeaderRow)->Format.BoldGiven);
    EXPECT_EQ(style->GetSection(TseHeaderRow)->Format.FontStyle, 1);
    EXPECT_EQ(style->GetSection(TseFirstRowStripe)->StripeSize, 3);
    EXPECT_FALSE(style->GetSection(TseTotalRow));
}

TEST(TableStyleList, EditsAgreeWithAPlainList)
{
    // Random adds, deletes, renames and replacements over a few names (so
    // that names repeat and differ in case) against a plain vector: a name
    // finds its latest style, positions close up after a delete.
    TXlsxTableStyleRecordList list;
    std::vector<std::u16string> plain;
    const std::u16string names[] = {u"Red", u"RED", u"Blue", u"green", u"Gold", u"Teal", u"x"};
    auto upper = [](std::u16string s) {
        for (char16_t& c : s)
            if (c >= u'a' && c <= u'z')
                c = static_cast<char16_t>(c - 32);
        return s;
    };
    // A fixed seed repeats the same sequence on each run, so the step printed with a failure can
    // be reached again.
    std::mt19937 rng(5);
    for (int step = 0; step < 600; ++step) {
        const std::u16string name = names[rng() % std::size(names)];
        const int32_t count = static_cast<int32_t>(plain.size());
        const int32_t at = count > 0 ? static_cast<int32_t>(rng() % count) : 0;
        // An empty list has nothing to delete, rename or replace and so gets an add. Otherwise two
        // of five rolls add and one deletes, which lets the list grow over the 600 steps.
        switch (count == 0 ? 0 : rng() % 5) {
        case 0:
        case 1:
            list.Add(std::make_unique<TXlsxTableStyleRecord>(name, true, false));
            plain.push_back(name);
            break;
        case 2:
            list.Delete(at);
            plain.erase(plain.begin() + at);
            break;
        case 3:
            list.Rename(at, name);
            plain[static_cast<size_t>(at)] = name;
            break;
        default:
            list.Replace(at, std::make_unique<TXlsxTableStyleRecord>(name, false, true));
            plain[static_cast<size_t>(at)] = name;
            break;
        }
        ASSERT_EQ(list.Count(), static_cast<int32_t>(plain.size())) << step;
        for (size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(list.GetItem(static_cast<int32_t>(i)).Name, plain[i]) << step;
        for (const std::u16string& n : names) {
            // The last match wins. With Red, Blue, RED the answer for Red is 2, and after position
            // 2 is deleted it falls back to 0.
            int32_t latest = -1;
            for (size_t i = 0; i < plain.size(); ++i)
                if (upper(plain[i]) == upper(n))
                    latest = static_cast<int32_t>(i);
            ASSERT_EQ(list.IndexOf(n), latest) << step;
            // Compares addresses: Find must return the very record held at that position, or null
            // for a name no style has.
            ASSERT_EQ(list.Find(n), latest < 0 ? nullptr : &list.GetItem(latest)) << step;
        }
    }
    EXPECT_THROW(list.GetItem(list.Count()), EArgumentOutOfRangeException);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear must drop the names too; one left behind would still give a position in an empty list.
    EXPECT_EQ(list.IndexOf(u"Red"), -1);
}

TEST(TableStyleList, LongRunsOfDeletionsPackTheSlotsAndKeepTheAnswers)
{
    // Hundreds of styles under a few names (each name held many times),
    // then most deleted from the front, the back and the middle: the slots
    // are packed along the way; every position and every name answers as
    // in a plain list.
    TXlsxTableStyleRecordList list;
    std::vector<std::u16string> plain;
    const std::u16string names[] = {u"Red", u"blue", u"Gold", u"Teal"};
    // ASSERT returns only from this lambda, which must therefore return void; after a failed check
    // the test itself goes on.
    const auto check = [&](int round) {
        ASSERT_EQ(list.Count(), static_cast<int32_t>(plain.size())) << round;
        for (size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(list.GetItem(static_cast<int32_t>(i)).Name, plain[i]) << round;
        for (const std::u16string& n : names) {
            int32_t latest = -1;
            for (size_t i = 0; i < plain.size(); ++i)
                if (plain[i] == n)
                    latest = static_cast<int32_t>(i);
            ASSERT_EQ(list.IndexOf(n), latest) << round;
        }
    };
    std::mt19937 rng(11);
    for (int round = 0; round < 4; ++round) {
        while (plain.size() < 300) {
            const std::u16string& name = names[rng() % std::size(names)];
            list.Add(std::make_unique<TXlsxTableStyleRecord>(name, true, true));
            plain.push_back(name);
        }
        // 260 deletions take the 300 styles down to 40, so there is a position to delete
        // throughout, and the next round adds onto what is left.
        for (int k = 0; k < 260; ++k) {
            const int32_t count = static_cast<int32_t>(plain.size());
            const int32_t at = k % 3 == 0 ? 0 : k % 3 == 1 ? count - 1 : static_cast<int32_t>(rng() % count);
            list.Delete(at);
            plain.erase(plain.begin() + at);
            // Checks at k = 0, 20 and so on up to 240, 13 times in a round, catch a wrong answer
            // between deletions and not just at the end.
            if (k % 20 == 0)
                check(round);
        }
        check(round);
    }
}
