// Control links following range edits: as text (Open XML) and as the BIFF8
// tokens of OBJ records, moved the way a cell formula's references are.
#include <gtest/gtest.h>

#include <vector>

#include "core/SheetLimits.h"
#include "drawing/sheetdrawing/ControlLinks.h"
#include "platform/Utf.h"

namespace zv {
namespace {

// Edits 0-based: rows at row 2 (row 3 in the text) of every column, columns
// at column 1 (B) of every row, a move of B2:C3 to E5.
TLinkEdit Rows(int32_t count)
{
    return {TLinkEdit::Insert, TXlsCellRange::Create(2, 0, 2, MaxColumn()), count, 0, 0, 0};
}
TLinkEdit Cols(int32_t count)
{
    return {TLinkEdit::Insert, TXlsCellRange::Create(0, 1, MaxRow(), 1), 0, count, 0, 0};
}
TLinkEdit MoveB2C3ToE5() { return {TLinkEdit::Move, TXlsCellRange::Create(1, 1, 2, 2), 0, 0, 4, 4}; }

struct TTextCase {
    const char* Name;
    TLinkEdit Edit;
    const char16_t* Before;
    const char16_t* After;
};

TEST(ControlLinks, TextLinksFollowTheEdit)
{
    const TTextCase cases[] = {
        {"above the inserted rows", Rows(2), u"$A$2", u"$A$2"},
        {"at the inserted rows", Rows(2), u"$A$3", u"$A$5"},
        {"relative below", Rows(2), u"B10", u"B12"},
        {"area spanning", Rows(2), u"$C$1:$C$5", u"$C$1:$C$7"},
        {"deleted cell", Rows(-2), u"$A$4", u"#REF!"},
        {"below the deleted rows", Rows(-2), u"$A$5", u"$A$3"},
        {"area losing rows", Rows(-2), u"$C$1:$C$5", u"$C$1:$C$3"},
        {"area deleted whole", Rows(-2), u"$C$3:$D$4", u"#REF!"},
        {"pushed off the sheet", Rows(3), u"A1048575", u"#REF!"},
        {"columns inserted", Cols(1), u"$B$1:$C$2", u"$C$1:$D$2"},
        {"column deleted", Cols(-1), u"Sheet1!$B$7", u"Sheet1!#REF!"},
        {"own sheet in another case", Rows(1), u"sheet1!$A$9", u"sheet1!$A$10"},
        {"quoted own sheet", Rows(1), u"'Sheet1'!A9:B9", u"'Sheet1'!A10:B10"},
        {"another sheet stays", Rows(1), u"Other!$A$9", u"Other!$A$9"},
        {"moved with the range", MoveB2C3ToE5(), u"$C$3", u"$F$6"},
        {"area moved whole", MoveB2C3ToE5(), u"B2:C3", u"E5:F6"},
        {"overwritten", MoveB2C3ToE5(), u"$F$6", u"#REF!"},
        {"area partly moved stays", MoveB2C3ToE5(), u"A1:C3", u"A1:C3"},
        {"no reference stays", Rows(2), u"Sheet1!!$$A", u"Sheet1!!$$A"},
        {"empty stays", Rows(2), u"", u""},
    };
    for (const TTextCase& c : cases)
        EXPECT_EQ(Utf16ToUtf8(ArrangeLinkText(c.Before, c.Edit, u"Sheet1")), Utf16ToUtf8(c.After)) << c.Name;
}

TEST(ControlLinks, RowsMoveOnlyUnderTheEditedColumns)
{
    // Cells inserted at B3:C3 shifting down: column A and D stay.
    const TLinkEdit edit{TLinkEdit::Insert, TXlsCellRange::Create(2, 1, 2, 2), 1, 0, 0, 0};
    EXPECT_EQ(ArrangeLinkText(u"A5", edit, u"S"), u"A5");
    EXPECT_EQ(ArrangeLinkText(u"C5", edit, u"S"), u"C6");
    EXPECT_EQ(ArrangeLinkText(u"B5:C9", edit, u"S"), u"B6:C10");
    EXPECT_EQ(ArrangeLinkText(u"A5:C9", edit, u"S"), u"A5:C9");
}

struct TTokenCase {
    const char* Name;
    TLinkEdit Edit;
    TBytes Before;
    TBytes After;
};

TEST(ControlLinks, TokenLinksFollowTheEdit)
{
    // tRef $A$4 (0x24, row 3, column 0 absolute); tArea $C$1:$C$5; tRef3d
    // of extern sheet 0 (the edited one) and 1 (another).
    const TTokenCase cases[] = {
        {"ref moves", Rows(2), {0x24, 3, 0, 0, 0}, {0x24, 5, 0, 0, 0}},
        {"relative flags kept", Rows(2), {0x44, 3, 0, 1, 0xC0}, {0x44, 5, 0, 1, 0xC0}},
        {"ref deleted", Rows(-2), {0x24, 3, 0, 0, 0}, {0x2A, 3, 0, 0, 0}},
        {"area grows", Rows(1), {0x25, 0, 0, 4, 0, 2, 0, 2, 0}, {0x25, 0, 0, 5, 0, 2, 0, 2, 0}},
        {"area deleted", Rows(-3), {0x25, 2, 0, 4, 0, 2, 0, 2, 0}, {0x2B, 2, 0, 4, 0, 2, 0, 2, 0}},
        {"3d of the sheet", Rows(1), {0x3A, 0, 0, 3, 0, 0, 0}, {0x3A, 0, 0, 4, 0, 0, 0}},
        {"3d deleted", Rows(-2), {0x3A, 0, 0, 3, 0, 0, 0}, {0x3C, 0, 0, 3, 0, 0, 0}},
        {"3d of another sheet", Rows(1), {0x3A, 1, 0, 3, 0, 0, 0}, {0x3A, 1, 0, 3, 0, 0, 0}},
        {"3d area moved", MoveB2C3ToE5(), {0x3B, 0, 0, 1, 0, 2, 0, 1, 0, 2, 0},
         {0x3B, 0, 0, 4, 0, 5, 0, 4, 0, 5, 0}},
        // Formulas of several ptgs: every reference moves, whatever stands
        // between them (a string, a choose's jump table, a function).
        {"each reference of a formula", Rows(2), {0x24, 3, 0, 0, 0, 0x44, 4, 0, 1, 0xC0, 0x03},
         {0x24, 5, 0, 0, 0, 0x44, 6, 0, 1, 0xC0, 0x03}},
        {"past strings and jumps", Rows(1),
         {0x17, 2, 1, 'a', 0, 'b', 0, 0x19, 0x04, 1, 0, 4, 0, 8, 0, 0x3A, 0, 0, 3, 0, 0, 0, 0x22, 2, 100, 0},
         {0x17, 2, 1, 'a', 0, 'b', 0, 0x19, 0x04, 1, 0, 4, 0, 8, 0, 0x3A, 0, 0, 4, 0, 0, 0, 0x22, 2, 100, 0}},
        {"a name and a number pass", Rows(1), {0x23, 1, 0, 0, 0, 0x1F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x24, 3, 0, 0, 0},
         {0x23, 1, 0, 0, 0, 0x1F, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x24, 4, 0, 0, 0}},
        {"an extended ptg ends the walk", Rows(2), {0x24, 3, 0, 0, 0, 0x18, 0x19, 0x24, 3, 0, 0, 0},
         {0x24, 5, 0, 0, 0, 0x18, 0x19, 0x24, 3, 0, 0, 0}},
        {"a string past the end", Rows(2), {0x24, 3, 0, 0, 0, 0x17, 9, 0, 'a'}, {0x24, 5, 0, 0, 0, 0x17, 9, 0, 'a'}},
        {"cut short stays", Rows(2), {0x24, 3, 0}, {0x24, 3, 0}},
        {"no reference stays", Rows(2), {0x1E, 5, 0}, {0x1E, 5, 0}},
        {"error form stays", Rows(2), {0x2A, 3, 0, 0, 0}, {0x2A, 3, 0, 0, 0}},
    };
    for (const TTokenCase& c : cases) {
        TBytes tokens = c.Before;
        ArrangeLinkTokens(tokens, c.Edit, [](int32_t externSheet) { return externSheet == 0; });
        EXPECT_EQ(tokens, c.After) << c.Name;
    }
}

TEST(ControlLinks, CopiedSheetsMapEveryThreeDReference)
{
    // tRef3d of extern sheet 1, a name, tAreaErr3d of extern sheet 1, tRef3d
    // of extern sheet 2: the entries of the source sheet (1) take the copy's.
    TBytes tokens{0x3A, 1, 0, 3, 0, 0, 0, 0x23, 1, 0, 0, 0, 0x3D, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x3A, 2, 0, 0, 0, 0, 0};
    // The same walk read only: the extern sheets in token order.
    std::vector<int32_t> read;
    const TBytes before = tokens;
    ForEachLinkExternSheet(tokens, [&read](int32_t externSheet) { read.push_back(externSheet); });
    EXPECT_EQ(read, (std::vector<int32_t>{1, 1, 2}));
    EXPECT_EQ(tokens, before);
    MapLinkExternSheet(tokens, [](int32_t externSheet) { return externSheet == 1 ? 7 : externSheet; });
    EXPECT_EQ(tokens, (TBytes{0x3A, 7, 0, 3, 0, 0, 0, 0x23, 1, 0, 0, 0, 0x3D, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x3A, 2,
                              0, 0, 0, 0, 0}));
}

// A link built from its text: one reference or area token, 3-D when the
// link names a sheet (its extern sheet given), rows and columns 0-based
// with their relative flags (0x8000 row, 0x4000 column).
TEST(ControlLinks, TokensBuiltFromLinkTexts)
{
    struct TBuildCase {
        const char16_t* Text;
        int32_t ExternSheet;
        TBytes Tokens;
    };
    const TBuildCase cases[] = {
        {u"$B$3", -1, {0x24, 2, 0, 1, 0}},
        {u"B3", -1, {0x24, 2, 0, 1, 0xC0}},
        {u"$B3", -1, {0x24, 2, 0, 1, 0x80}},
        {u"$A$1:$B$4", -1, {0x25, 0, 0, 3, 0, 0, 0, 1, 0}},
        {u"Sheet2!$C$2", 1, {0x3A, 1, 0, 1, 0, 2, 0}},
        {u"Sheet2!A1:$B$2", 4, {0x3B, 4, 0, 0, 0, 1, 0, 0, 0xC0, 1, 0}},
        {u"not a cell", -1, {}},
    };
    for (const TBuildCase& c : cases)
        EXPECT_EQ(LinkTokens(c.Text, c.ExternSheet), c.Tokens) << Utf16ToUtf8(c.Text);
}

TEST(ControlLinks, ReferenceTexts)
{
    for (const char16_t* text : {u"A1", u"$A$1:$B$3", u"Sheet1!A1", u"'My sheet'!$A$1:B2"})
        EXPECT_TRUE(IsLinkReferenceText(text)) << Utf16ToUtf8(text);
    for (const char16_t* text : {u"", u"A", u"A1:", u"A1:Sheet2!B2", u"Sheet1!!$$A", u"SUM(A1)", u"A0"})
        EXPECT_FALSE(IsLinkReferenceText(text)) << Utf16ToUtf8(text);
}

} // namespace
} // namespace zv
