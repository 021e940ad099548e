/*
 * Checks how recovery reports reach a listener and when they are freed. NotifyAndFree takes
 * ownership of a report, calls the listener if one is set and the trace is enabled, and destroys
 * the report in every tested outcome, even when the listener throws. Listener and switch are
 * shared by the whole process, so each test that uses them restores both.
 */
#include "core/ZuraVezErrorInfo.h"

#include "core/ZuraVezException.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zv;

namespace {

// Counts live reports so a test can see that each one was freed.
int gLive = 0;

class TCountedReport : public TRecoveryInvalidFormat {
public:
    TCountedReport() : TRecoveryInvalidFormat(GetXlsMessage(XlsErr::InvalidFormat), u"book.xls", u"0.00;;;@")
    {
        ++gLive;
    }
    ~TCountedReport() override { --gLive; }
};

// Puts back the start-up state, no listener and enabled, even when a failed ASSERT leaves the test
// early. The first test expects exactly that state, in whatever order the tests run.
struct TListenerScope {
    ~TListenerScope()
    {
        ZuraVezTrace::SetOnError(nullptr);
        ZuraVezTrace::SetEnabled(true);
    }
};

} // namespace

TEST(ZuraVezTrace, OnFromStartUpAndDroppedWithoutListener)
{
    TListenerScope restore;
    EXPECT_TRUE(ZuraVezTrace::Enabled());
    EXPECT_FALSE(IsZuraVezTraceActive());
    TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TCountedReport>());
    EXPECT_EQ(gLive, 0);
}

TEST(ZuraVezTrace, ListenerGetsTheReportWhileEnabled)
{
    TListenerScope restore;
    std::vector<std::u16string> seen;
    // The report is destroyed before NotifyAndFree returns, so the listener copies its texts and
    // must not keep the reference.
    ZuraVezTrace::SetOnError([&](const TZuraVezErrorInfo& info) {
        EXPECT_EQ(info.ErrorKind, ZuraVezError::RecoveryInvalidFormat);
        const auto& r = dynamic_cast<const TRecoveryInvalidFormat&>(info);
        seen.push_back(r.Message + u"|" + r.FileName + u"|" + r.FormatString);
    });
    EXPECT_TRUE(IsZuraVezTraceActive());
    TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TCountedReport>());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], u"The file has an invalid format.|book.xls|0.00;;;@");
    EXPECT_EQ(gLive, 0);

    ZuraVezTrace::SetEnabled(false);
    EXPECT_FALSE(IsZuraVezTraceActive());
    TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TCountedReport>());
    EXPECT_EQ(seen.size(), 1u) << "a disabled trace calls no listener";
    EXPECT_EQ(gLive, 0);
}

TEST(ZuraVezTrace, ListenerThatRaisesStillFreesTheReport)
{
    TListenerScope restore;
    ZuraVezTrace::SetOnError([](const TZuraVezErrorInfo&) { throw std::runtime_error("listener failed"); });
    EXPECT_THROW(TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TCountedReport>()), std::runtime_error);
    // The exception has passed through NotifyAndFree, and the count shows that the report was
    // destroyed on the way.
    EXPECT_EQ(gLive, 0);
}

TEST(ZuraVezTrace, ReportKinds)
{
    const TXlsxMissingPartError missing(
        GetXlsAdapterErrorText(XlsErr::MissingPart, std::initializer_list<TFormatArg>{u"a.xlsx", u"/xl/styles.xml"}),
        u"a.xlsx", u"/xl/styles.xml");
    // The kinds are compared as plain numbers, so reordering the enumeration or inserting into it
    // fails here.
    EXPECT_EQ(static_cast<int>(missing.ErrorKind), 259);
    EXPECT_EQ(missing.Message, u"The file \"a.xlsx\" doesn't contain the part \"/xl/styles.xml\".");
    EXPECT_EQ(static_cast<int>(TXlsTooManyPageBreaksError(u"", u"").ErrorKind), 256);
    EXPECT_EQ(static_cast<int>(TXlsxInvalidNameError(u"", u"", u"", u"").ErrorKind), 258);
    const TRecoveryInvalidNameError name(GetXlsMessage(XlsErr::InvalidFileName), u"b.xls", 3, u"why");
    EXPECT_EQ(static_cast<int>(name.ErrorKind), 1536);
    EXPECT_EQ(name.NameIndex, 3);
    EXPECT_EQ(static_cast<int>(TRecoveryInvalidFormulaTokens(u"", u"").ErrorKind), 1537);
}
