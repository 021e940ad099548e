// Kept fragments: AlternateContent wrappers give way to their Fallback.
#include <gtest/gtest.h>

#include "openxml/FutureStorage.h"

using namespace zv;

TEST(FutureStorage, StripAlternateContent)
{
    const std::u16string plain = u"<ext uri=\"{X}\" xmlns=\"urn:a\"><a b=\"1\"/>text</ext>";
    // Text that holds no AlternateContent has to come through Create unchanged, attributes and
    // text node included.
    EXPECT_EQ(TFutureStorageRecord::Create(plain)->Xml, plain);
    const std::u16string wrapped =
        u"<ext xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        u"xmlns:x14=\"urn:x14\"><before/><mc:AlternateContent><mc:Choice Requires=\"x14\"><x14:new/></mc:Choice>"
        u"<mc:Fallback><old a=\"1\"/></mc:Fallback></mc:AlternateContent><after/>"
        u"<mc:AlternateContent><mc:Choice Requires=\"x14\"><x14:gone/></mc:Choice></mc:AlternateContent></ext>";
    // The first wrapper gives way to the children of its Fallback, in place between before and
    // after. The second has a Choice but no Fallback, so it vanishes whole. The root keeps its
    // xmlns:x14 declaration although nothing uses the prefix any more.
    EXPECT_EQ(TFutureStorageRecord::StripAlternateContent(wrapped),
              u"<ext xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
              u"xmlns:x14=\"urn:x14\"><before/><old a=\"1\"/><after/></ext>");
}

TEST(FutureStorage, AddAndClone)
{
    std::unique_ptr<TFutureStorage> storage;
    // Adding a null record must not create the storage: no records means a null pointer, and
    // cloning that gives null again.
    AddFutureStorageRecord(storage, nullptr);
    EXPECT_FALSE(storage);
    EXPECT_FALSE(CloneFutureStorage(storage.get()));
    for (const char16_t* xml : {u"<a/>", u"<b/>", u"<c/>"})
        AddFutureStorageRecord(storage, TFutureStorageRecord::Create(xml));
    std::unique_ptr<TFutureStorage> copy = CloneFutureStorage(storage.get());
    ASSERT_EQ(copy->Count(), 3);
    EXPECT_EQ(copy->GetRecord(2)->Xml, u"<c/>");
    EXPECT_NE(copy->GetRecord(0), storage->GetRecord(0));
    EXPECT_TRUE(storage->Equals(*storage));
    // The copy carries the same three XML texts and still compares unequal, so equal text is not
    // enough for Equals.
    EXPECT_FALSE(storage->Equals(*copy));
    auto ext = TWorkbookOrSheetExtLstRecord::Create(u"<ext/>", u"{URI}");
    // Clone returns a more general record type, hence the cast; the URI is held beside the XML and
    // must survive.
    EXPECT_EQ(StaticRecordCast<TWorkbookOrSheetExtLstRecord>(ext->Clone())->GetExtUri(), u"{URI}");
}
