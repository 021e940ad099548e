/*
 * Checks the settings object of a drawn object, and its variant for cell comments, through their
 * public members. The comment tests build a box with CreateStandard against a fake source of row
 * and column sizes, then read back the anchor, fill, line and text layout. The object tests set
 * fields directly and look at the fallbacks, at what Clone copies and at what SameAs counts as a
 * difference. Copies are probed by changing or releasing the original afterwards, so that a member
 * still shared would show. Each test builds its own objects, so the order in which they run does
 * not matter.
 */
#include <gtest/gtest.h>

#include "core/ZuraVezException.h"
#include "drawingmodel/FakeRowColSize.h"
#include "drawingmodel/shapes/CommentProperties.h"
#include "drawingmodel/shapes/ShapeProperties.h"
#include "drawingmodel/theme/ThemeFonts.h"

namespace zv {
namespace {

using test::FakeRowColSize;

// Builds the range of a single cell. The range's fields run column before row, the reverse of this
// function's parameters, so both corners are swapped here: Cell(5, 10) becomes {true, 10, 5, 10,
// 5}.
TXlsCellRange Cell(int32_t row, int32_t col)
{
    return TXlsCellRange{true, col, row, col, row};
}

TEST(CommentProperties, StandardBoxSitsBesideTheCellsRange)
{
    struct Case {
        int32_t Row, Col;
        TXlsCellRange Range;
        int32_t Row1, Col1, Dy1Px;
    };
    // The box starts one row above the cell and one column past the right edge of the range, not
    // of the cell. For B2 alone that is row 2 - 1 = 1 and column 2 + 1 = 3; for the merged B2:D3
    // the right edge is column 4, so the box starts in column 5.
    const Case cases[] = {
        {2, 2, Cell(2, 2), 1, 3, 8},                      // B2: row above, next column
        {2, 2, TXlsCellRange{true, 2, 2, 4, 3}, 1, 5, 8},  // B2:D3 merged: after D
        {5, 10, Cell(5, 10), 4, 11, 8},
    };
    for (const Case& c : cases) {
        FakeRowColSize sizes;
        const ICommentProperties p = TCommentProperties::CreateStandard(c.Row, c.Col, c.Range, &sizes);
        SCOPED_TRACE(testing::Message() << c.Row << "," << c.Col);
        EXPECT_EQ(p->Anchor.Row1, c.Row1);
        EXPECT_EQ(p->Anchor.Col1, c.Col1);
        EXPECT_EQ(p->Anchor.Dy1Pixels(sizes), c.Dy1Px);
        EXPECT_EQ(p->Anchor.Dx1Pixels(sizes), 14);
        double height = 0, width = 0;
        // CalcSize fills height first and width second; swapping the two arguments would still
        // compile and would turn the comparison below around.
        p->Anchor.CalcSize(sizes, height, width);
        EXPECT_GT(height, 0);
        EXPECT_GT(width, height);  // 130 x 75 pixels
        EXPECT_EQ(p->Anchor.AnchorType, TZvAnchorType::DontMoveAndDontResize);
        EXPECT_TRUE(p->GetHidden());
        EXPECT_FALSE(p->GetAutoSize());
        EXPECT_FALSE(p->LockAspectRatio);
        EXPECT_TRUE(p->AutoLine);
        EXPECT_FALSE(p->AutoPict);
        ASSERT_TRUE(p->Fill && p->Fill->HasFill);
        // The cast gives null for any other kind of fill, and the ASSERT stops the test before the
        // pointer is used.
        const auto* solid = dynamic_cast<const TSolidFill*>(p->Fill->Fill.get());
        ASSERT_NE(solid, nullptr);
        EXPECT_EQ(solid->GetColor().GetSystem(), 21);  // tooltip background
        ASSERT_TRUE(p->Line && p->Line->Line);
        EXPECT_TRUE(p->Line->HasLine);
        EXPECT_FALSE(p->Line->Line->Fill);  // drawn in the default colour, not hidden
        EXPECT_EQ(p->TextProperties, TObjectTextProperties());
    }
}

// For row 1 the usual "row above" would be row 0, which is not a valid row, so the anchor has to
// be held at 1 or more. The column still moves on as usual, from 1 to 2.
TEST(CommentProperties, BoxOfTheFirstRowStaysOnTheSheet)
{
    FakeRowColSize sizes;
    const ICommentProperties p = TCommentProperties::CreateStandard(1, 1, Cell(1, 1), &sizes);
    EXPECT_GE(p->Anchor.Row1, 1);
    EXPECT_EQ(p->Anchor.Col1, 2);
}

// Sizes are required to place the box: a null pointer ends in a core exception with code 2.
// ADD_FAILURE catches the case in which the call returns normally, which would otherwise pass
// unnoticed.
TEST(CommentProperties, WithoutSizesNoFileIsOpen)
{
    try {
        TCommentProperties::CreateStandard(2, 2, Cell(2, 2), nullptr);
        ADD_FAILURE() << "expected ZvErr 2";
    } catch (const EZuraVezCoreException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 2);
    }
}

TEST(CommentProperties, TextLayoutIsNeverMissingAndCopiesStayComments)
{
    FakeRowColSize sizes;
    const ICommentProperties p = TCommentProperties::CreateStandard(3, 3, Cell(3, 3), &sizes);
    TObjectTextProperties centred;
    centred.HAlignment = 2;
    p->SetTextProperties(&centred);
    EXPECT_EQ(p->GetTextProperties().HAlignment, 2);
    // Null means "back to the defaults" and not "leave as is": the alignment of 2 set just before
    // must be gone.
    p->SetTextProperties(nullptr);
    EXPECT_EQ(p->GetTextProperties(), TObjectTextProperties());

    const ICommentProperties copy = p->CloneComment();
    // CloneComment answers through the comment interface, so the concrete class is checked as
    // well; a copy made as a plain object would lose its comment behaviour.
    ASSERT_NE(dynamic_cast<TCommentProperties*>(copy.get()), nullptr);
    EXPECT_TRUE(copy->SameAs(p.get()));
    EXPECT_NE(copy->Fill.get(), p->Fill.get());  // its own fill
    // One changed flag must be enough to break equality. It also shows that the copy's flag is
    // separate, since a shared one would change on both sides and leave them equal.
    copy->SetHidden(false);
    EXPECT_FALSE(copy->SameAs(p.get()));
    // Same settings, another class: not the same object.
    const IObjectProperties plain = NewObjectProperties();
    EXPECT_FALSE(plain->SameAs(p.get()));
}

TEST(ObjectProperties, Defaults)
{
    const IObjectProperties p = NewObjectProperties();
    EXPECT_FALSE(p->LockAspectRatio);
    EXPECT_EQ(p->ShapeId, -1);
    EXPECT_FALSE(p->Hidden);
    // EnsureComboBox returns a reference the caller can use straight away, creating the combo box
    // settings when the object has none yet; the default list shows 8 lines.
    EXPECT_EQ(p->EnsureComboBox().DropLines, 8);
    EXPECT_TRUE(p->Spin.IsEmpty());
    EXPECT_FALSE(p->IsWebExtension());
}

// The child offset and extent are optional. While they are unset the getters answer with the
// shape's own Offset and Extent; once set, the stored value wins even when it is zero, so a test
// for "not zero" could not replace the test for "has a value".
TEST(ObjectProperties, ChildGeometryFallsBackToTheShapesOwn)
{
    const IObjectProperties p = NewObjectProperties();
    p->Offset = {100, 200};
    p->Extent = {300, 400};
    EXPECT_EQ(p->GetChildOffset(), (TDrawingPoint64{100, 200}));
    EXPECT_EQ(p->GetChildExtent(), (TDrawingSize{300, 400}));
    p->ChildOffset = TDrawingPoint64{0, 0};  // a stored chOff at the origin still counts
    p->ChildExtent = TDrawingSize{1, 2};
    EXPECT_EQ(p->GetChildOffset(), (TDrawingPoint64{0, 0}));
    EXPECT_EQ(p->GetChildExtent(), (TDrawingSize{1, 2}));
}

TEST(ObjectProperties, BodyPropertiesCompareByXmlAndGiveTheTextAnchor)
{
    TBodyPr a, b;
    a.Xml = b.Xml = u"<a:bodyPr/>";
    // The inset is assigned on one side only and must not matter: equality and hash both rest on
    // the Xml text, and they have to agree on that for hashed lookups to work.
    b.LeftInset = 0;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());

    struct Case {
        const char16_t* Anchor;
        bool Centred;
        int32_t Expected;
    };
    // The code is 0 for top, 1 for centre and 2 for bottom, with 3 added when the anchor is also
    // centred: u"b" centred gives 2 + 3 = 5, u"dist" centred gives 0 + 3 = 3. A name that is not
    // known, such as u"xyz", counts as top.
    const Case cases[] = {{u"t", false, 0},   {u"ctr", false, 1}, {u"b", false, 2}, {u"b", true, 5},
                          {u"dist", false, 0}, {u"dist", true, 3}, {u"xyz", false, 0}};
    for (const Case& c : cases) {
        TBodyPr body;
        body.TextAnchor = TBodyPr::AnchorFromName(c.Anchor);
        body.AnchorCenter = c.Centred;
        // The message holds just the first character of the name, enough to tell most rows apart.
        EXPECT_EQ(body.GetAnchorText(), c.Expected) << std::string(c.Anchor, c.Anchor + 1);
    }
}

TEST(ObjectProperties, DeepCopyOwnsItsMembersAndChildren)
{
    IObjectProperties group = NewObjectProperties();
    auto parts = std::make_unique<TPartsAndRelationships>(std::vector<uint8_t>{1, 2, 3}, u"application/xml",
                                                          TRelationship{});
    // The address is noted before ownership moves into the extension. Later it serves for
    // comparison only and must not be dereferenced, because the parts go away with the group.
    const TPartsAndRelationships* own = parts.get();
    group->Extension = std::make_unique<TXlsxWebExtension>(u"<ext/>", std::move(parts));
    group->BodyProperties = std::make_unique<TBodyPr>();
    group->EnsureComboBox().Selection = {true, false};
    // The test keeps its own reference to the child after adding it to the group, so it can change
    // the child once the group is gone.
    IObjectProperties child = NewObjectProperties();
    child->ShapeText = TDrawingRichString::CreateFromString(u"inner");
    group->Children.push_back(child);

    const IObjectProperties copy = group->Clone();
    // Releasing the original and then editing its child separates a deep copy from a shallow one:
    // the copy must still say "inner" and still hold its bytes.
    group.reset();
    child->ShapeText = TDrawingRichString::CreateFromString(u"changed");
    ASSERT_TRUE(copy->Extension);
    EXPECT_EQ(copy->Extension->Xml, u"<ext/>");
    EXPECT_TRUE(copy->IsWebExtension());
    // The web extension's parts are the copy's own.
    const auto* web = dynamic_cast<const TXlsxWebExtension*>(copy->Extension.get());
    ASSERT_TRUE(web && web->Parts);
    EXPECT_NE(web->Parts.get(), own);
    EXPECT_EQ(web->Parts->Bytes, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_TRUE(copy->ComboBox);
    EXPECT_EQ(copy->ComboBox->Selection.size(), 2u);
    ASSERT_EQ(copy->Children.size(), 1u);
    EXPECT_NE(copy->Children[0].get(), child.get());
    EXPECT_EQ(copy->Children[0]->ShapeText.GetText(), u"inner");
}

TEST(ObjectProperties, FullCreationTakesEveryValueGiven)
{
    const TClientAnchor anchor = TClientAnchor::Create(TZvAnchorType::MoveDontResize, 2, 10, 3, 20, 5, 30, 6, 40);
    TImageColorSettings colors;
    colors.TransparentColor = 0xFF;
    TImageFlags flags;
    flags.Print = false;
    // The text layout is passed by pointer because it may be absent; the second creation below
    // passes null and gets the defaults.
    const TObjectTextProperties text = TObjectTextProperties::CreateFromValues(false, 2, 1, 0);
    const IObjectProperties p = NewObjectPropertiesFull(anchor, TCropArea{1, 2, 3, 4}, u"a.png", u"Box", u"alt",
                                                        u"title", u"Macro1", colors, flags, &text, nullptr, nullptr,
                                                        true, true, true);
    EXPECT_EQ(p->Anchor.Row1, 2);
    EXPECT_EQ(p->Anchor.Col2, 6);
    EXPECT_EQ(p->ShapeName, u"Box");
    EXPECT_EQ(p->FileName, u"a.png");
    EXPECT_EQ(p->Macro, u"Macro1");
    // The colour settings and flags are spread over the object's own fields, so the transparent
    // colour and Print are read from the object directly.
    EXPECT_EQ(p->TransparentColor, 0xFF);
    EXPECT_FALSE(p->Print);
    EXPECT_EQ(p->TextProperties, text);
    EXPECT_TRUE(p->AutoSize && p->Hidden && p->Is3D);
    EXPECT_EQ(p->ShapeId, -1);
    EXPECT_TRUE(p->Children.empty());
    // No text properties: the defaults.
    const IObjectProperties d = NewObjectPropertiesFull(anchor, TCropArea{}, u"", u"", u"", u"", u"", colors, flags,
                                                        nullptr, nullptr, nullptr, false, false, false);
    EXPECT_EQ(d->TextProperties, TObjectTextProperties::Create());
}

} // namespace
} // namespace zv

namespace zv {
namespace {

TEST(ObjectProperties, TextIsRichAndTakesTheShapesFontReference)
{
    const IObjectProperties p = NewObjectProperties();
    const TDrawingTextContext none;
    EXPECT_TRUE(p->GetText(none).IsEmpty());

    TDrawingRichString xy;
    xy.SetParagraphs({TDrawingTextParagraph::CreateFromText(u"x", {}, {}),
                      TDrawingTextParagraph::CreateFromText(u"y", {}, {})});
    p->ShapeText = xy;
    // The context holds only a pointer to the font scheme, so the scheme is declared first and
    // outlives it.
    const TThemeFontScheme fonts;
    TDrawingTextContext context;
    context.Fonts = &fonts;
    EXPECT_EQ(p->GetText(context).Value(), u"x\ny");
    // Paragraphs are joined by a line feed, and without a font reference the text needs no
    // formatting runs at all.
    EXPECT_EQ(p->GetText(context).RunCount(), 0);
    // The style's font reference (major) gives the theme's heading font.
    p->ShapeProperties = NewShapeProperties();
    p->ShapeProperties->SetShapeFont(std::make_shared<TShapeFont>(2, TDrawingColor::FromRgb(255, 0, 0)));
    // The same text now carries one run, because the font reference supplies a font that differs
    // from having none. The result depends on the shape's properties at the time of the call, so
    // nothing is stored in ShapeText.
    const TRichString themed = p->GetText(context);
    ASSERT_EQ(themed.RunCount(), 1);
    EXPECT_EQ(themed.GetRun(0).Font.Name, u"Cambria");
}

TEST(ObjectProperties, EffectsAndHyperlinksAreCopiedAndCompared)
{
    const IObjectProperties p = NewObjectProperties();
    p->Effects = NewShapeEffects(2, TDrawingColor::FromTheme(4));
    p->ClickHyperlink.Target = u"https://example.com/";
    p->ClickHyperlink.Tooltip = u"tip";
    p->HoverHyperlink.Target = u"#Sheet1!A1";
    p->HoverHyperlink.History = false;
    p->EffectXml = TEffectProperties::Create(u"<a:effectLst/>");
    p->ShapeText = TDrawingRichString::CreateFromString(u"text");

    const IObjectProperties copy = p->Clone();
    ASSERT_TRUE(copy->Effects);
    EXPECT_NE(copy->Effects.get(), p->Effects.get());
    EXPECT_EQ(copy->Effects->StyleIndex, 2);
    EXPECT_EQ(copy->ClickHyperlink.Tooltip, u"tip");
    EXPECT_FALSE(copy->HoverHyperlink.History);
    // This is the baseline for the table below: an untouched copy is equal, so each later
    // inequality comes from the single change applied.
    EXPECT_TRUE(copy->SameAs(p.get()));

    struct Change {
        const char* What;
        void (*Apply)(TObjectProperties&);
    };
    // Each entry alters one member. The first keeps the theme colour 4 and moves only the style
    // index from 2 to 1, and the second drops the effects, so a present object is also compared
    // with a missing one.
    const Change changes[] = {
        {"effects", [](TObjectProperties& o) { o.Effects = NewShapeEffects(1, TDrawingColor::FromTheme(4)); }},
        {"no effects", [](TObjectProperties& o) { o.Effects = nullptr; }},
        {"tooltip", [](TObjectProperties& o) { o.ClickHyperlink.Tooltip = u"other"; }},
        {"hover history", [](TObjectProperties& o) { o.HoverHyperlink.History = true; }},
        {"text", [](TObjectProperties& o) { o.ShapeText = TDrawingRichString::CreateFromString(u"other"); }},
        {"effect xml", [](TObjectProperties& o) { o.EffectXml = TEffectProperties::Empty(); }},
    };
    for (const Change& c : changes) {
        // A fresh clone for every entry keeps the changes from piling up, which would let a member
        // missing from the comparison hide behind an earlier one.
        const IObjectProperties changed = p->Clone();
        c.Apply(*changed);
        EXPECT_FALSE(changed->SameAs(p.get())) << c.What;
    }
}

} // namespace
} // namespace zv
