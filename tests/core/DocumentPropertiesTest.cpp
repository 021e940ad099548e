/*
 * Checks the custom property value type, from creation through clearing, and the comparer that
 * sorts such properties by id and then by format id.
 */
#include "core/DocumentProperties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace zv;

TEST(DocumentCustomProperty, CreateEmptyAndClear)
{
    const TDocumentCustomProperty p = TDocumentCustomProperty::CreateWithTypeName(
        u"Budget", u"{x}", 3, u"12.5", TCustomPropertyKind::Other, u"A1", u"decimal");
    EXPECT_EQ(p.TypeName, u"decimal");
    EXPECT_TRUE(TDocumentCustomProperty::Create(u"n", u"f", 2, u"v", TCustomPropertyKind::Number, u"")
                    .TypeName.empty());

    // A lookup of a missing name is told apart by its kind.
    EXPECT_EQ(TDocumentCustomProperty::CreateEmpty().Kind, TCustomPropertyKind::Other);
    // Clear ends at kind Text while CreateEmpty gives Other, so a cleared property cannot pass for
    // a failed lookup.
    TDocumentCustomProperty cleared = p;
    cleared.Clear();
    EXPECT_EQ(cleared.Kind, TCustomPropertyKind::Text);
    EXPECT_EQ(cleared.PropertyId, 0);
    EXPECT_TRUE(cleared.Name.empty() && cleared.FmtId.empty() && cleared.Value.empty() &&
                cleared.LinkTarget.empty() && cleared.TypeName.empty());
}

TEST(DocumentCustomProperty, ListedByIdThenFormatIdOrdinal)
{
    auto make = [](int32_t id, const char16_t* fmtId) {
        return TDocumentCustomProperty::Create(fmtId, fmtId, id, u"", TCustomPropertyKind::Text, u"");
    };
    // Both sort keys have to work here: id 2 goes before 3, and within id 2 the code units decide,
    // B (0x42) before a (0x61) before b (0x62). A comparison that ignores case would put a first.
    std::vector<TDocumentCustomProperty> list = {make(3, u"{a}"), make(2, u"{b}"), make(2, u"{B}"),
                                                 make(2, u"{a}")};
    std::sort(list.begin(), list.end(), TDocumentCustomPropertyComparer());
    std::vector<std::pair<int32_t, std::u16string>> order;
    for (const TDocumentCustomProperty& p : list)
        order.emplace_back(p.PropertyId, p.FmtId);
    const std::vector<std::pair<int32_t, std::u16string>> expected = {
        {2, u"{B}"}, {2, u"{a}"}, {2, u"{b}"}, {3, u"{a}"}};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(TDocumentCustomPropertyComparer::Compare(make(2, u"{a}"), make(2, u"{a}")), 0);

    // Both neighbours of 1 are refused, so a test for nonzero or for at least 1 would fail.
    EXPECT_TRUE(IsStyleOne(1));
    EXPECT_FALSE(IsStyleOne(0));
    EXPECT_FALSE(IsStyleOne(2));
}
