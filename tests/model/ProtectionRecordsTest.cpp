// The protection records in their classes: what each answers from a stored
// body, what the builders store, and that a copy keeps the class.
#include "model/ProtectionRecords.h"
#include "ModelTestUtil.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace zv;
using namespace zv::test;

namespace {

// The bodies here have no continuation, so an empty pointer is passed for it. The result is null
// for an id without a protection class.
TRecordPtr<TxBaseRecord> Create(int32_t id, std::vector<uint8_t> body)
{
    TRecordPtr<TContinueRecord> none;
    return CreateProtectionRecord(id, body, none);
}

} // namespace

TEST(ProtectionRecords, FlagRecordsAnswerProtectedOnlyForExactlyOne)
{
    const struct {
        int32_t Id;
        std::vector<uint8_t> Body;
        bool Protected;
    } cases[] = {
        {0x0012, {1, 0}, true},       // PROTECT
        {0x0019, {1, 0}, true},       // WINDOWPROTECT
        {0x0063, {1, 0}, true},       // OBJPROTECT
        {0x00DD, {1, 0}, true},       // SCENPROTECT
        {0x01AF, {1, 0}, true},       // PROT4REV
        {0x0012, {0, 0}, false},
        {0x0012, {2, 0}, false},      // not exactly 1
        {0x0012, {1, 1}, false},      // 0x0101
        {0x0019, {1}, false},         // short body
        {0x0019, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        const TRecordPtr<TxBaseRecord> record = Create(c.Id, c.Body);
        // The cast to the common base shows that the factory chose a flag class; a plain record
        // would give null and end the test before it is used.
        const auto* flag = dynamic_cast<const TBaseProtectRecord*>(record.get());
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(flag->GetId(), c.Id);
        EXPECT_EQ(flag->GetProtected(), c.Protected);
        const TRecordPtr<TBaseRecord> copy = record->Clone();
        // typeid looks up the dynamic type only through a reference to the object; applied to the
        // pointers it would compare their declared types and prove nothing about the copy.
        const TBaseRecord& copied = *copy;
        const TBaseRecord& original = *record;
        EXPECT_EQ(typeid(copied), typeid(original));
    }
    // Setting grows a short body and writes 1 or 0.
    TRecordPtr<TxBaseRecord> shortOne = Create(0x01AF, {});
    auto& flag = static_cast<TBaseProtectRecord&>(*shortOne);
    flag.SetProtected(true);
    EXPECT_EQ(flag.Data, (std::vector<uint8_t>{1, 0}));
    // Clearing writes a zero word and keeps both bytes; the body does not shrink back to empty.
    flag.SetProtected(false);
    EXPECT_EQ(flag.Data, (std::vector<uint8_t>{0, 0}));
    EXPECT_TRUE(TWindowProtectRecord::CreateDefault(true)->GetProtected());
    EXPECT_EQ(TProtectRecord::CreateDefault()->Data, (std::vector<uint8_t>{0, 0}));
    // Another id has no protection class.
    EXPECT_EQ(Create(0x0014, {1, 0}), nullptr);
}

TEST(ProtectionRecords, PasswordWriteProtAndFileSharing)
{
    const auto password = Create(0x0013, {0x8B, 0xCC});
    ASSERT_NE(dynamic_cast<const TPasswordRecord*>(password.get()), nullptr);
    // Stored low byte first: 8B CC reads as 0xCC8B.
    EXPECT_EQ(static_cast<const TPasswordRecord&>(*password).GetHash(), 0xCC8B);
    EXPECT_TRUE(static_cast<const TPasswordRecord&>(*password).HasPassword());
    // A hash of zero counts as no password, and so does a body too short to hold the 16-bit hash,
    // as the next line checks.
    EXPECT_FALSE(static_cast<const TPasswordRecord&>(*Create(0x0013, {0, 0})).HasPassword());
    EXPECT_FALSE(static_cast<const TPasswordRecord&>(*Create(0x0013, {7})).HasPassword());
    EXPECT_EQ(TPasswordRecord::CreateFromHash(0x1234)->Data, (std::vector<uint8_t>{0x34, 0x12}));

    // The record has an empty body, so its class is all there is to recognise.
    EXPECT_NE(dynamic_cast<const TWriteProtRecord*>(Create(0x0086, {}).get()), nullptr);
    EXPECT_EQ(TWriteProtRecord::CreateDefault()->GetDataSize(), 0);

    // Read-only word, reservation hash, then the user name.
    const TRecordPtr<TxBaseRecord> built = CreateFileSharingRecord(true, 0xABCD, u"Ann");
    const auto* sharing = dynamic_cast<const TFileSharingRecord*>(built.get());
    ASSERT_NE(sharing, nullptr);
    EXPECT_TRUE(sharing->IsReadOnlyRecommended());
    EXPECT_EQ(sharing->GetPasswordHash(), 0xABCD);
    // Three bytes hold the read-only word and half of the hash. Setting the flag rewrites the word
    // in place, and the length stays 3.
    const auto read = Create(0x005B, {2, 0, 5});
    auto& stored = static_cast<TFileSharingRecord&>(*read);
    EXPECT_FALSE(stored.IsReadOnlyRecommended());  // 2 is not "yes"
    EXPECT_EQ(stored.GetPasswordHash(), 0);        // hash word cut short
    stored.SetReadOnlyRecommended(true);
    EXPECT_TRUE(stored.IsReadOnlyRecommended());
    EXPECT_EQ(stored.GetDataSize(), 3);
}

TEST(ProtectionRecords, BookExtOptionsByTheirBits)
{
    const TRecordPtr<TBookExtRecord> fresh = TBookExtRecord::CreateDefault();
    EXPECT_EQ(fresh->GetDataSize(), 22);
    // The body repeats the record id in its first word and holds its own length, 22, as 32 bits at
    // offset 12.
    EXPECT_EQ(fresh->GetWord(0), 0x0863);
    EXPECT_EQ(fresh->GetCardinal(12), 22);
    EXPECT_EQ(fresh->GetOptions(), TBookExtOptions());
    // Ink annotations are shown by default, so a fresh record is not one with all its options off.
    EXPECT_TRUE(fresh->GetShowInkAnnotation());

    // Each setter changes its own bit only; the bits a body holds besides
    // the options stay.
    const struct {
        // Member pointers let one loop drive every setter with its getter, next to the byte and
        // bit where the option is stored.
        void (TBookExtRecord::*Set)(bool);
        bool (TBookExtRecord::*Get)() const;
        int32_t At;
        uint8_t Bit;
    } options[] = {
        {&TBookExtRecord::SetHidePivotFieldList, &TBookExtRecord::GetHidePivotFieldList, 16, 0x02},
        {&TBookExtRecord::SetFilterPrivacy, &TBookExtRecord::GetFilterPrivacy, 16, 0x04},
        {&TBookExtRecord::SetPromptedSolutions, &TBookExtRecord::GetPromptedSolutions, 20, 0x01},
        {&TBookExtRecord::SetShowInkAnnotation, &TBookExtRecord::GetShowInkAnnotation, 20, 0x02},
        {&TBookExtRecord::SetPublishItems, &TBookExtRecord::GetPublishItems, 21, 0x02},
        {&TBookExtRecord::SetShowPivotChartFilter, &TBookExtRecord::GetShowPivotChartFilter, 21, 0x04},
    };
    for (const auto& o : options) {
        std::vector<uint8_t> body(22, 0);
        // 0x81 sets two bits of byte 16 that belong to none of the options listed, to show that
        // the setters leave them alone.
        body[16] = 0x81;
        auto record = StaticRecordCast<TBookExtRecord>(Create(0x0863, body));
        ASSERT_TRUE(record);
        const uint8_t before = record->GetByte(o.At);
        (record.get()->*o.Set)(true);
        EXPECT_TRUE((record.get()->*o.Get)());
        // For the filter privacy this is 0x81 | 0x04 = 0x85. For options in bytes 20 and 21 the
        // value before is 0.
        EXPECT_EQ(record->GetByte(o.At), before | o.Bit);
        // Checked for all options, so a setter for byte 20 or 21 that disturbed byte 16 would be
        // noticed too.
        EXPECT_EQ(record->GetByte(16) & 0x81, 0x81);
        (record.get()->*o.Set)(false);
        EXPECT_FALSE((record.get()->*o.Get)());
    }

    // A 20-byte record has no option bytes 20 and 21: they read false and
    // their setters do nothing.
    auto shorter = StaticRecordCast<TBookExtRecord>(Create(0x0863, std::vector<uint8_t>(20, 0)));
    shorter->SetShowInkAnnotation(true);
    shorter->SetShowPivotChartFilter(true);
    // Byte 16 lies within the 20 bytes, so this setter does take effect; it accounts for the
    // single true in the options below.
    shorter->SetFilterPrivacy(true);
    // Unlike SetProtected on a flag record, these setters do not grow a short body.
    EXPECT_EQ(shorter->GetDataSize(), 20);
    EXPECT_EQ(shorter->GetOptions(), (TBookExtOptions{false, true, false, false, false, false}));
    const TRecordPtr<TBaseRecord> copy = shorter->Clone();
    EXPECT_NE(dynamic_cast<const TBookExtRecord*>(copy.get()), nullptr);
}
