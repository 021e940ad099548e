// The custom XML items of a package: items found by position through
// deletions anywhere, and the lowest free item number, against a plain list
// that walks every name.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "model/PackageParts.h"

using namespace zv;

namespace {

std::u16string CustomXmlItemName(const std::string& middle)
{
    const std::string name = "/customXml/item" + middle + ".xml";
    return std::u16string(name.begin(), name.end());
}

// The lowest number no name holds, by a walk over the names.
int32_t PlainFreeItemNumber(const std::vector<TCustomDataStorage>& items)
{
    for (int32_t n = 1;; ++n) {
        bool used = false;
        for (const TCustomDataStorage& item : items)
            used = used || CustomXmlItemNumber(item.PartName) == n;
        if (!used)
            return n;
    }
}

uint32_t NextCustomXmlRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

} // namespace

TEST(CustomXmlItems, ItemNumbersOfPartNames)
{
    struct TCase {
        const char16_t* Name;
        int32_t Number;
    } cases[] = {
        {u"/customXml/item1.xml", 1},           {u"/customXml/item42.xml", 42},
        {u"/customXml/item999999999.xml", 999999999}, {u"/customXml/item01.xml", 0},
        {u"/customXml/item0.xml", 0},           {u"/customXml/item.xml", 0},
        {u"/customXml/itemx.xml", 0},           {u"/customXml/item1000000000.xml", 0},
        {u"/customXml/itemProps1.xml", 0},      {u"/customxml/item1.xml", 0},
        {u"/customXml/item1.xm", 0},            {u"", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name, c.Name + std::u16string(c.Name).size()));
        EXPECT_EQ(CustomXmlItemNumber(c.Name), c.Number);
    }
}

// Random adds (of loaded names, look-alikes and numbers far out, and of the
// free number as the workbook adds), deletions anywhere and clears: every
// answer and every item in its place as the plain list has them.
TEST(CustomXmlItems, AddsAndDeletionsAnswerAsAPlainList)
{
    TCustomXmlItems items;
    std::vector<TCustomDataStorage> plain;
    uint32_t state = 20261216;
    for (int32_t step = 0; step < 6000; ++step) {
        SCOPED_TRACE(step);
        // Phases of growth and of shrinking, so that many deletions in a row
        // close the gaps now and then.
        const bool growing = (step / 300) % 2 == 0;
        const uint32_t roll = NextCustomXmlRandom(state) % 100;
        if (roll == 0) {
            items.clear();
            plain.clear();
        } else if (plain.empty() || (growing ? roll < 70 : roll < 25)) {
            TCustomDataStorage item;
            switch (NextCustomXmlRandom(state) % 6) {
            case 0: item.PartName = CustomXmlItemName("0" + std::to_string(NextCustomXmlRandom(state) % 9)); break;
            case 1: item.PartName = CustomXmlItemName("x"); break;
            case 2: item.PartName = CustomXmlItemName(std::to_string(1 + NextCustomXmlRandom(state) % 400)); break;
            case 3: item.PartName = CustomXmlItemName("999999999"); break;
            default: item.PartName = CustomXmlItemName(std::to_string(items.FreeItemNumber())); break;
            }
            item.Bytes = {static_cast<uint8_t>(step)};
            plain.push_back(item);
            items.push_back(std::move(item));
        } else {
            const size_t position = NextCustomXmlRandom(state) % plain.size();
            plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(position));
            items.Erase(position);
        }
        ASSERT_EQ(items.size(), plain.size());
        ASSERT_EQ(items.empty(), plain.empty());
        ASSERT_EQ(items.FreeItemNumber(), PlainFreeItemNumber(plain));
        if (step % 7 == 0)
            for (size_t i = 0; i < plain.size(); ++i) {
                ASSERT_EQ(items[i].PartName, plain[i].PartName) << i;
                ASSERT_EQ(items[i].Bytes, plain[i].Bytes) << i;
            }
    }
}
