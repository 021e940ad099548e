/*
 * Checks basic building blocks of the core library: freeing and replacing owned objects, equality
 * of possibly null pointers, optional values, text encoding, named resources and the dictionary.
 * Two probe classes make object lifetime visible by writing to a bool in the running test from
 * their destructors. The sample resource is registered by a namespace-scope object, so it is in
 * place before the test that opens it runs.
 */
#include "core/ColorKindNames.h"
#include "core/Nullable.h"
#include "core/Resources.h"
#include "core/UnicodeEncodingNoBom.h"
#include "core/Uri.h"
#include "core/ZuraVezObject.h"
#include "core/uDictionary.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>

using namespace zv;

namespace {

class TProbe : public TZuraVezObject {
public:
    TProbe(int value, std::unique_ptr<TProbe>* watched = nullptr, bool* sawNull = nullptr)
        : value_(value), watched_(watched), sawNull_(sawNull) {}
    ~TProbe() override
    {
        // Looks at the owning pointer while the object is still being destroyed, which shows
        // whether the owner was cleared first. Probes built from a value alone hold null pointers
        // here and skip this.
        if (watched_ && sawNull_)
            *sawNull_ = *watched_ == nullptr;
    }
    bool Equals(const TZuraVezObject& other) const override
    {
        const auto* p = dynamic_cast<const TProbe*>(&other);
        return p && p->value_ == value_;
    }

private:
    int value_;
    std::unique_ptr<TProbe>* watched_;
    bool* sawNull_;
};

class TShared : public TRefCountObject {
public:
    explicit TShared(bool* freed) : freed_(freed) {}
    // Writes through freed_ without a null test, so the bool must exist and outlive the last
    // reference.
    ~TShared() override { *freed_ = true; }

private:
    bool* freed_;
};

const uint8_t kSample[] = {'a', 'b', 'c'};
const TResourceRegistration kSampleResource(u"CoreTest.sample", kSample);

} // namespace

TEST(BaseTypes, LifetimeHelpers)
{
    std::unique_ptr<TProbe> empty;
    FreeAndClear(empty);
    EXPECT_EQ(empty, nullptr);

    bool sawNull = false;
    std::unique_ptr<TProbe> held;
    // The probe receives the address of the variable that owns it. sawNull is declared before held
    // so that it is still alive whenever the destructor writes to it.
    held = std::make_unique<TProbe>(1, &held, &sawNull);
    FreeAndClear(held);
    EXPECT_TRUE(sawNull) << "the variable is cleared before the object is freed";

    auto target = std::make_unique<TProbe>(1);
    auto source = std::make_unique<TProbe>(2);
    TProbe* moved = source.get();
    ReplaceOwnedObject(target, source);
    EXPECT_EQ(target.get(), moved);
    EXPECT_EQ(source, nullptr);

    bool freed = false;
    {
        TRef<TShared> a = std::make_shared<TShared>(&freed);
        TRef<TShared> b = a;
        a.reset();
        EXPECT_FALSE(freed);
    }
    EXPECT_TRUE(freed) << "a shared object dies with its last reference";
}

TEST(BaseTypes, Equality)
{
    TProbe one(1), otherOne(1), two(2);
    EXPECT_TRUE(ObjectEquals(nullptr, nullptr));
    EXPECT_FALSE(ObjectEquals(&one, nullptr));
    EXPECT_FALSE(ObjectEquals(nullptr, &one));
    EXPECT_TRUE(ObjectEquals(&one, &otherOne));
    EXPECT_FALSE(ObjectEquals(&one, &two));
    bool freed = false;
    auto shared = std::make_shared<TShared>(&freed);
    EXPECT_TRUE(InterfaceEquals(shared, shared));
    EXPECT_FALSE(InterfaceEquals(shared, nullptr));
    EXPECT_TRUE(InterfaceEquals(TRef<TRefCountObject>(), TRef<TRefCountObject>()));
}

TEST(BaseTypes, SmallValueTypes)
{
    Nullable<int> none;
    EXPECT_FALSE(none.HasValue());
    EXPECT_THROW(none.Value(), EInvalidOperation);
    EXPECT_EQ(none.GetValueOrDefault(7), 7);
    Nullable<int> zero = 0;
    EXPECT_TRUE(zero.HasValue());
    EXPECT_FALSE(zero == none) << "a stored 0 differs from no value";
    Nullable<int> copy = zero;
    EXPECT_TRUE(copy == zero);

    TUri uri = TUri::Create(u"http://x/", 2);
    EXPECT_EQ(uri.Text(), u"http://x/");
    uri.Clear();
    EXPECT_EQ(uri, TUri());

    EXPECT_TRUE(IsThemeColorIndexValid(-1));
    EXPECT_TRUE(IsThemeColorIndexValid(0));
    EXPECT_TRUE(IsThemeColorIndexValid(11));
    EXPECT_FALSE(IsThemeColorIndexValid(12));
    EXPECT_FALSE(IsThemeColorIndexValid(-2));
    EXPECT_EQ(ColorKindName(3), u"Indexed");
    EXPECT_EQ(ColorKindName(4), u"");

    TUnicodeEncodingNoBom enc;
    EXPECT_TRUE(enc.GetPreamble().empty());
    // U+20AC becomes AC 20, low byte first, and "A" becomes 41 00; no byte order mark goes in
    // front.
    const std::vector<uint8_t> bytes = enc.GetBytes(u"A\u20AC");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x41, 0, 0xAC, 0x20}));
    // Three bytes hold one whole 16-bit unit; the odd last byte is dropped, not turned into a
    // character.
    const uint8_t odd[] = {0x41, 0, 0x42};
    EXPECT_EQ(enc.GetString(odd), u"A");
}

TEST(BaseTypes, NamedResources)
{
    // The resource was registered with a dot and is opened here with an underscore, so the lookup
    // must accept both spellings for one name.
    auto s = OpenResourceStream(u"CoreTest_sample");
    // Zero-filled because Read adds no terminator and EXPECT_STREQ needs one after the third byte.
    char buf[8] = {};
    EXPECT_EQ(s->Read(buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(s->Read(buf, 1), 0);
    EXPECT_THROW(s->Write(buf, 1), EWriteError);
    EXPECT_EQ(FindResource(u"CoreTest.sample").size(), 3u);
    EXPECT_TRUE(FindResource(u"Missing.xml").empty());
    EXPECT_THROW(OpenResourceStream(u"Missing.xml"), EResNotFound);
}

TEST(BaseTypes, Dictionary)
{
    TuDictionary<std::u16string, int> d;
    // Keys go in unsorted so that the walk below can tell insertion order ("cab") from sorted
    // order ("abc").
    d.Add(u"c", 3);
    d.Add(u"a", 1);
    d.Add(u"b", 2);
    EXPECT_FALSE(d.TryAdd(u"a", 9));
    try {
        d.Add(u"a", 9);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Duplicated key in uDictionary");
    }
    try {
        d.Get(u"z");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Key not found in uDictionary");
    }
    std::u16string order;
    for (const auto& [k, v] : d)
        order += k;
    EXPECT_EQ(order, u"cab");
    d.AddOrSetValue(u"a", 10);
    EXPECT_EQ(d.Get(u"a"), 10);
    EXPECT_TRUE(d.Remove(u"c"));
    EXPECT_FALSE(d.Remove(u"c"));
    EXPECT_EQ(d.Count(), 2u);
    EXPECT_EQ(d.Get(u"b"), 2) << "the moved entry is still found";
    int v = 0;
    EXPECT_TRUE(d.TryGetValue(u"b", v));
    EXPECT_EQ(v, 2);
}
