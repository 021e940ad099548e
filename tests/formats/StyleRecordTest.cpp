// Cell styles: STYLE and STYLEEXT records, built-in names and formats, and
// the style list's lookups.
#include "FormatTablesSupport.h"

using namespace zv;
using namespace zv::test;

namespace {

// Builds STYLE and STYLEEXT bodies field by field, so the tests can feed known bytes to the record
// classes and also cut them short. Parsed records are checked directly, while the list tests
// mostly start from CreateBuiltIn and CreateUser and then look styles up by name or by XF index.
// Each test makes its own list, so call order matters just within a test, where the style added
// last on an XF gives that XF its name. Bad input is checked by error number.
std::vector<uint8_t> BuiltInStyleBody(unsigned xf, unsigned id, unsigned level)
{
    Bytes b;
    // Bit 15 marks the built-in form, so xf has to stay below 0x8000. Id and level take one byte
    // each and no name follows.
    b.u16(0x8000 | xf).u8(id).u8(level);
    return b.v;
}

// The user form leaves bit 15 clear and stores a 16-bit character count, a zero flag byte and one
// byte per character: "Mine" gives 2 + 2 + 1 + 4 = 9 bytes.
std::vector<uint8_t> UserStyleBody(unsigned xf, const std::string& name)
{
    Bytes b;
    b.u16(xf).u16(static_cast<unsigned>(name.size())).u8(0).chars8(name);
    return b.v;
}

// Twelve header bytes come first, then four single bytes, a 16-bit length and two bytes per
// character. Whatever is in props follows the name and should come back as ExtraProperties.
std::vector<uint8_t> StyleExBody(unsigned flags, unsigned category, unsigned id, unsigned level,
                                 const std::u16string& name, std::vector<uint8_t> props = {})
{
    Bytes b;
    b.u16(0x0892).u16(0).u32(0).u32(0);
    b.u8(flags).u8(category).u8(id).u8(level).u16(static_cast<unsigned>(name.size())).chars16(name);
    b.v.insert(b.v.end(), props.begin(), props.end());
    return b.v;
}

TEST(StyleRecord, BuiltInAndUserStyleBodies)
{
    // Levels are stored from 0 but named from 1, so level byte 2 reads as RowLevel_3.
    auto row = TStyleRecord::Create(0x293, nullptr, nullptr, BuiltInStyleBody(7, 1, 2));
    EXPECT_EQ(U8(row->Name), "RowLevel_3");
    EXPECT_EQ(row->BuiltInId, 1);
    EXPECT_EQ(row->Level, 2);
    EXPECT_EQ(row->XFIndex, 7);

    EXPECT_EQ(U8(TStyleRecord::Create(0x293, nullptr, nullptr, BuiltInStyleBody(0, 60, 255))->Name), "INTERNAL__60");
    // Level byte 255 means no level and becomes -1, yet the name is still made from the raw byte:
    // 255 + 1 = 256.
    auto noLevel = TStyleRecord::Create(0x293, nullptr, nullptr, BuiltInStyleBody(0, 2, 255));
    EXPECT_EQ(U8(noLevel->Name), "ColLevel_256");
    EXPECT_EQ(noLevel->Level, -1);
    auto normal = TStyleRecord::Create(0x293, nullptr, nullptr, BuiltInStyleBody(0, 0, 255));
    EXPECT_EQ(U8(normal->Name), "Normal");
    EXPECT_EQ(normal->Category, 0);  // until a STYLEEXT says otherwise

    // The first word is 0x7FFF: bit 15 is clear, so this is a user style, and the XF index keeps
    // just the low 12 bits.
    auto user = TStyleRecord::Create(0x293, nullptr, nullptr, UserStyleBody(0x0FFF | 0x7000, "Mine"));
    EXPECT_EQ(U8(user->Name), "Mine");
    EXPECT_EQ(user->BuiltInId, -1);
    EXPECT_EQ(user->XFIndex, 0x0FFF);

    // The built-in bit is set but the level byte is absent, so the body must be refused.
    ExpectXlsErr([] { TStyleRecord::Create(0x293, nullptr, nullptr, std::vector<uint8_t>{0, 0x80, 1}); }, 14);
    // The count still says four characters while three are left.
    auto cut = UserStyleBody(1, "Mine");
    cut.pop_back();
    ExpectXlsErr([&] { TStyleRecord::Create(0x293, nullptr, nullptr, cut); }, 14);
}

TEST(StyleRecord, XFIndexGoesThroughTheMap)
{
    TXFRecordList styleXFs, cellXFs;
    TBiff8XFMap map(styleXFs, cellXFs);
    TXFValues style;
    style.IsStyle = true;
    TXFValues cell;
    map.AddXF(TXFRecord::CreateFromValues(style));  // file 0 -> style 0
    map.AddXF(TXFRecord::CreateFromValues(cell));   // file 1 -> cell 0
    map.AddXF(TXFRecord::CreateFromValues(style));  // file 2 -> style 1
    // File index 2 is the second style XF, hence 1. Index 1 names a cell XF and 9 lies past the
    // three mapped entries, so both fall back to style XF 0.
    EXPECT_EQ(TStyleRecord::Create(0x293, nullptr, &map, BuiltInStyleBody(2, 3, 255))->XFIndex, 1);
    EXPECT_EQ(TStyleRecord::Create(0x293, nullptr, &map, BuiltInStyleBody(1, 3, 255))->XFIndex, 0);
    EXPECT_EQ(TStyleRecord::Create(0x293, nullptr, &map, BuiltInStyleBody(9, 3, 255))->XFIndex, 0);
}

// Matching ignores case and outer spaces. An outline name needs a level suffix in range, returned
// from 0: colLevel_4 gives id 2, level 3, while suffixes 0 and 10 are refused.
TEST(StyleRecord, BuiltInIdsFromNames)
{
    struct TCase {
        const char16_t* Name;
        int32_t Id, Level;
    } cases[] = {
        {u" heading 1 ", 16, -1}, {u"NORMAL", 0, -1},      {u"RowLevel_1", 1, 0}, {u"colLevel_4", 2, 3},
        {u"RowLevel_0", -1, -1},  {u"RowLevel_10", -1, -1}, {u"INTERNAL__60", -1, -1}, {u"Comma [0]", 6, -1},
        {u"60% - Accent6", 52, -1}, {u"Explanatory Text", 53, -1}, {u"", -1, -1},
    };
    for (const TCase& c : cases) {
        // Starting from 99 shows that the lookup writes level even when it finds no style.
        int32_t level = 99;
        EXPECT_EQ(BuiltInStyleIdFromName(c.Name, level), c.Id) << U8(c.Name);
        EXPECT_EQ(level, c.Level) << U8(c.Name);
    }
    EXPECT_EQ(GetBuiltInStyleCategory(29), 4);
    EXPECT_EQ(GetBuiltInStyleCategory(54), 0);
}

TEST(StyleRecordList, LookupsByNameAndByXF)
{
    TStyleRecordList styles;
    styles.Add(TStyleRecord::CreateBuiltIn(0, 0, -1));
    styles.Add(TStyleRecord::CreateUser(u"Mine", 3, false));
    styles.Add(TStyleRecord::CreateUser(u"Other", 3, false));
    EXPECT_EQ(styles.FindStyleXF(u"normal"), 0);
    EXPECT_EQ(styles.FindStyleXF(u"MINE"), 3);
    EXPECT_EQ(styles.FindStyleXF(u"Missing"), -1);
    EXPECT_EQ(styles.FindStyleXF(u""), -1);
    // An overlong name is simply not found here, whereas SetStyle raises an error for it.
    EXPECT_EQ(styles.FindStyleXF(std::u16string(256, u'a')), -1);
    // Mine and Other share XF 3, and the one added later names it.
    EXPECT_EQ(U8(styles.GetStyleNameForXF(3)), "Other");
    EXPECT_EQ(U8(styles.GetStyleNameForXF(9)), "");
    EXPECT_EQ(U8(styles.GetStyleNameForXF(0)), "Normal");

    // The normal style is the one added last with XF 0.
    styles.Add(TStyleRecord::CreateUser(u"Plain", 0, false));
    EXPECT_EQ(U8(styles.GetStyleNameForXF(0)), "Plain");

    // Repointing a style moves its name to the new XF.
    styles.SetStyle(u"other", 7);
    EXPECT_EQ(U8(styles.GetStyleNameForXF(7)), "Other");
    EXPECT_EQ(U8(styles.GetStyleNameForXF(3)), "Mine");
    // The list is kept in name order, so the last item is Plain on XF 0. Deleting it must leave
    // the name of XF 7 alone.
    styles.Delete(styles.Count() - 1);
    EXPECT_EQ(U8(styles.GetStyleNameForXF(7)), "Other");

}

TEST(StyleRecordList, ANormalStyleRepointedElsewhereNoLongerNamesXFZero)
{
    TStyleRecordList styles;
    styles.Add(TStyleRecord::CreateBuiltIn(0, 0, -1));
    styles.SetStyle(u"Normal", 5);
    EXPECT_EQ(U8(styles.GetStyleNameForXF(5)), "Normal");
    EXPECT_EQ(U8(styles.GetStyleNameForXF(0)), "");
    // Another style left on XF 0 names it.
    styles.Add(TStyleRecord::CreateUser(u"First", 0, false));
    styles.Add(TStyleRecord::CreateUser(u"Second", 0, false));
    // Second was the later one on XF 0. Once it moves to 4, the name must fall back to First.
    styles.SetStyle(u"Second", 4);
    EXPECT_EQ(U8(styles.GetStyleNameForXF(0)), "First");
}

TEST(StyleRecordList, SetStyleCreatesOrRepointsAndChecksTheName)
{
    TStyleRecordList styles;
    // The lower-case name is recognised as built-in id 17 and stored in its standard spelling.
    styles.SetStyle(u"heading 2", 4);
    TStyleRecord* heading = styles.TryGetStyle(u"Heading 2");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->BuiltInId, 17);
    EXPECT_EQ(U8(heading->Name), "Heading 2");
    // Both fields are filled so that the next SetStyle can be seen to reset them. It changes the
    // same record, so the heading pointer stays usable.
    heading->ExtraProperties = {1, 2};
    heading->Placeholder = true;
    styles.SetStyle(u"HEADING 2", 5);
    EXPECT_EQ(heading->XFIndex, 5);
    EXPECT_TRUE(heading->ExtraProperties.empty());
    EXPECT_FALSE(heading->Placeholder);

    styles.SetStyle(u"Beta", 1);
    styles.SetStyle(u"alpha", 2);
    // Items sort by name without regard to case, so alpha precedes Beta although it was added
    // later.
    EXPECT_EQ(U8(styles.GetItem(0)->Name), "alpha");
    EXPECT_EQ(styles.GetItem(1)->BuiltInId, -1);

    ExpectZvErr([&] { styles.SetStyle(u"", 1); }, 154);
    ExpectZvErr([&] { styles.SetStyle(std::u16string(256, u'x'), 1); }, 155);
    ExpectZvErr([] { TStyleRecord::CreateUser(u"", 1, false); }, 154);
    // Heading 2, Beta and alpha remain; the refused calls added nothing.
    EXPECT_EQ(styles.Count(), 3);
}

TEST(StyleRecordList, OutlineStylesFillTheGaps)
{
    TStyleRecordList styles;
    styles.Add(TStyleRecord::CreateBuiltIn(1, 20, 1));  // RowLevel_2 exists
    styles.EnsureOutlineStyles();
    // Seven row and seven column levels make 14. A missing style gets XF 1 + 2 * (level - 1), plus
    // 1 for columns, so ColLevel_7 gets 1 + 12 + 1 = 14; the existing RowLevel_2 keeps 20.
    EXPECT_EQ(styles.Count(), 14);
    EXPECT_EQ(styles.FindStyleXF(u"RowLevel_1"), 1);
    EXPECT_EQ(styles.FindStyleXF(u"ColLevel_1"), 2);
    EXPECT_EQ(styles.FindStyleXF(u"RowLevel_2"), 20);
    EXPECT_EQ(styles.FindStyleXF(u"ColLevel_7"), 14);
    EXPECT_TRUE(styles.TryGetStyle(u"ColLevel_7")->Placeholder);
    // A placeholder takes no bytes when records are sized.
    EXPECT_EQ(styles.TryGetStyle(u"ColLevel_7")->TotalSize(), 0);
}

TEST(StyleRecordList, StyleExtensionsApplyToTheStyleOfTheSameName)
{
    TStyleRecordList styles;
    styles.Add(TStyleRecord::CreateBuiltIn(16, 1, -1));
    styles.Add(TStyleRecord::CreateUser(u"Mine", 2, false));

    styles.ApplyStyleEx(*MakeRecord<TStyleExRecord>(StyleExBody(0x01 | 0x04, 3, 16, 0xFF, u"Heading 1", {9, 9, 9})));
    const TStyleRecord* heading = styles.TryGetStyle(u"Heading 1");
    EXPECT_TRUE(heading->Custom);
    EXPECT_FALSE(heading->Hidden);
    EXPECT_EQ(heading->Category, 3);
    EXPECT_EQ(heading->BuiltInId, 16);
    EXPECT_EQ(heading->ExtraProperties, (std::vector<uint8_t>{9, 9, 9}));

    // The name must match exactly; case differences leave the style alone.
    styles.ApplyStyleEx(*MakeRecord<TStyleExRecord>(StyleExBody(0x02, 0, 0, 0, u"MINE")));
    EXPECT_FALSE(styles.TryGetStyle(u"Mine")->Hidden);
    // This body ends right after the name, so the style has no extra properties.
    styles.ApplyStyleEx(*MakeRecord<TStyleExRecord>(StyleExBody(0x02, 0, 0, 0, u"Mine")));
    EXPECT_TRUE(styles.TryGetStyle(u"Mine")->Hidden);
    EXPECT_TRUE(styles.TryGetStyle(u"Mine")->ExtraProperties.empty());
    // An extension whose name no style carries is ignored without an error.
    styles.ApplyStyleEx(*MakeRecord<TStyleExRecord>(StyleExBody(0, 0, 0, 0, u"Nobody")));

    auto cut = StyleExBody(0, 0, 0, 0, u"Mine");
    // Dropping one byte leaves half of the last two-byte character.
    cut.resize(cut.size() - 1);
    ExpectXlsErr([&] { styles.ApplyStyleEx(*MakeRecord<TStyleExRecord>(cut)); }, 14);
}

TEST(StyleRecord, BuiltInStyleFormats)
{
    const TZvFormat normal = GetBuiltInStyleFormat(0);
    EXPECT_TRUE(normal.IsStyle);
    EXPECT_EQ(U8(normal.Font.Name), "Calibri");
    // Font sizes are in twentieths of a point, so 220 is 11 points.
    EXPECT_EQ(normal.Font.Size, 220);
    EXPECT_TRUE(normal.Locked);

    EXPECT_EQ(U8(GetBuiltInStyleFormat(6).Format), "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)");

    const TZvFormat hyperlink = GetBuiltInStyleFormat(8);
    EXPECT_TRUE(hyperlink.Font.Color.Equal(TExcelColor::FromTheme(10)));
    EXPECT_EQ(hyperlink.Font.Underline, TUnderlineKind::Single);
    EXPECT_EQ(hyperlink.VAlignment, 0);
    EXPECT_FALSE(hyperlink.Locked);

    const TZvFormat title = GetBuiltInStyleFormat(15);
    EXPECT_EQ(U8(title.Font.Name), "Cambria");
    EXPECT_EQ(title.Font.Scheme, TFontSchemeKind::Major);
    EXPECT_TRUE(title.Font.Style.Has(TFontStyle::Bold));

    const TZvFormat heading2 = GetBuiltInStyleFormat(17);
    EXPECT_EQ(heading2.Borders.Bottom.Style, 5);
    // The tints are multiples of 1/32767: 16383 / 32767 gives 0.499984740745262.
    EXPECT_TRUE(heading2.Borders.Bottom.Color.Equal(TExcelColor::FromThemeTint(4, 0.499984740745262)));
    EXPECT_EQ(heading2.Borders.Top.Style, 0);

    const TZvFormat note = GetBuiltInStyleFormat(10);
    EXPECT_EQ(note.Fill.Pattern, TZvFillPattern::PatternSolid);
    EXPECT_TRUE(note.Fill.FgColor.Equal(TExcelColor::FromRgbTint(0xFF, 0xFF, 0xCC, 0)));
    EXPECT_EQ(note.Borders.Left.Style, 1);

    // Accent ids run in fours from 29: Accent3 starts at 29 + 2 * 4 = 37, and its 60% variant is
    // 37 + 3 = 40. Theme colours run from 4 for Accent1, so Accent3 uses 6.
    const TZvFormat accent3 = GetBuiltInStyleFormat(40);  // 60% - Accent3
    EXPECT_TRUE(accent3.Fill.FgColor.Equal(TExcelColor::FromThemeTint(6, 0.399975585192419)));
    EXPECT_TRUE(accent3.Font.Color.Equal(TExcelColor::FromTheme(0)));
    const TZvFormat accent6 = GetBuiltInStyleFormat(50);  // 20% - Accent6
    EXPECT_TRUE(accent6.Fill.FgColor.Equal(TExcelColor::FromThemeTint(9, 0.799981688894314)));

    // An id just past the named styles gets the Normal format, while a negative id gives an empty
    // one.
    EXPECT_TRUE(GetBuiltInStyleFormat(54).Equal(normal));
    EXPECT_TRUE(GetBuiltInStyleFormat(-1).IsNone());
}

} // namespace
