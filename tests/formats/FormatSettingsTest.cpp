// Regional settings from ICU, the Windows locale table, and rendering under them.
#include "RenderHelpers.h"

#include <cstdlib>
#include <cstring>
#include <optional>

using namespace zv;
using namespace zv::test;

namespace {

TEST(FormatSettings, GermanSettingsFromIcu)
{
    TFormatSettings de;
    // The rest of the test reads these settings, so a failure to load them ends it here.
    ASSERT_TRUE(TFormatSettings::TryFromLocale("de-DE", de));
    EXPECT_EQ(de.DecimalSeparator, u',');
    EXPECT_EQ(de.ThousandSeparator, u'.');
    EXPECT_EQ(de.DateSeparator, u'.');
    EXPECT_EQ(de.TimeSeparator, u':');
    EXPECT_EQ(de.ListSeparator, u';');
    EXPECT_EQ(de.ShortDateFormat, u"dd.MM.yyyy");
    EXPECT_EQ(de.LongMonthNames[0], u"Januar");
    EXPECT_EQ(de.LongDayNames[0], u"Sonntag");
    EXPECT_EQ(de.CurrencyString, u"\u20AC");
    EXPECT_EQ(de.CurrencyDecimals, 2);

    TScopedFormatSettings pin(de, u"de-DE");
    // Serial 43831 is Wednesday, 1 January 2020, and 1.5 / 86400 is one and a half seconds as part
    // of a day. Separators written in a format are placeholders: the slashes of m/d/yy come out as
    // points, and the point of ss.00 as a comma.
    ExpectCases({
        {1234.5, u"#,##0.00", "1.234,50"},
        {0.5, u"", "0,5"},
        {1e20, u"", "1E+20"},
        {2.5, u"General", "2,5"},
        {12345, u"0.0E+00", "1,2E+04"},
        // Condition values stay invariant: "0.5" with a point.
        {0.25, u"[<0.5]\"lo\";\"hi\"", "lo"},
        {0.75, u"[<0.5]\"lo\";\"hi\"", "hi"},
        {43831, u"m/d/yy", "1.1.20"},
        {43831, u"mmmm", "Januar"},
        {43831, u"dddd", "Mittwoch"},
        {1.5 / 86400, u"ss.00", "01,50"},
        {43831.5, u"h:mm", "12:00"},
    });
    // The locale's dd.MM.yyyy is turned into a number format: the month letters become lower case,
    // and the points are escaped so that they stay plain text and are not read as decimal points.
    EXPECT_EQ(GetBuiltInShortDateFormat(), u"dd\\.mm\\.yyyy");
    EXPECT_EQ(GetBuiltInDateTimeFormat(), u"dd\\.mm\\.yyyy hh:mm");
    TNumberFormatResult r;
    // An empty format shows the short date followed by the long time; 0.75 of a day is 18:00.
    RenderDateTime(43831 + 0.75, u"", false, r);
    EXPECT_EQ(r.Text, u"01.01.2020 18:00:00");
}

TEST(FormatSettings, EnUSIsTheWindowsTable)
{
    const TFormatSettings us = TFormatSettings::EnUS();
    EXPECT_EQ(us.ShortDateFormat, u"M/d/yyyy");
    // Letter case and an underscore in place of the hyphen make no difference to the lookup.
    for (const char* name : {"en-US", "en_US", "EN-us"}) {
        TFormatSettings s = TFormatSettings::FromLocale(name);
        EXPECT_EQ(s.ShortDateFormat, us.ShortDateFormat) << name;
        EXPECT_EQ(s.LongTimeFormat, us.LongTimeFormat) << name;
        EXPECT_EQ(s.CurrencyString, us.CurrencyString) << name;
    }
    // A language ICU has no data for: TryFromLocale refuses, FromLocale gives en-US.
    TFormatSettings untouched = TFormatSettings::Invariant();
    // A refused name must leave the output argument untouched, which is why it starts with the
    // invariant settings, whose MM/dd/yyyy differs from the en-US form.
    EXPECT_FALSE(TFormatSettings::TryFromLocale("xx-YY", untouched));
    EXPECT_EQ(untouched.ShortDateFormat, u"MM/dd/yyyy");
    EXPECT_FALSE(TFormatSettings::TryFromLocale("", untouched));
    EXPECT_EQ(TFormatSettings::FromLocale("xx-YY").ShortDateFormat, u"M/d/yyyy");
}

TEST(FormatSettings, OtherCulturesThroughIcu)
{
    TFormatSettings fr = TFormatSettings::FromLocale("fr-FR");
    EXPECT_EQ(fr.DecimalSeparator, u',');
    EXPECT_EQ(fr.ShortDateFormat, u"dd/MM/yyyy");
    EXPECT_EQ(fr.LongMonthNames[0], u"janvier");

    TFormatSettings ja = TFormatSettings::FromLocale("ja-JP");
    EXPECT_EQ(ja.ShortDateFormat, u"yyyy/MM/dd");
    EXPECT_EQ(ja.TimeAMString, u"\u5348\u524D");
    EXPECT_EQ(ja.CurrencyDecimals, 0);
    {
        // The inner block ends this pin before the Spanish one is set up below.
        TScopedFormatSettings pin(ja, u"ja-JP");
        // 0.75 is 18:00, so the hour shows as 6 and the marker is the Japanese text for the
        // afternoon.
        EXPECT_EQ(Render(0.75, u"h:mm AMPM"), "6:00 \u5348\u5F8C");
        EXPECT_EQ(Render(43831, u"yyyy\"\u5E74\"m\"\u6708\"d\"\u65E5\""), "2020\u5E741\u67081\u65E5");
    }

    // Quoted words of ICU patterns stay words ("d 'de' MMMM" in Spanish).
    TFormatSettings es = TFormatSettings::FromLocale("es-ES");
    TScopedFormatSettings pin(es, u"es-ES");
    // The code F800 asks for the long date of the settings in force, whatever else the format
    // might say.
    EXPECT_EQ(Render(43831, u"[$-F800]"), "mi\u00E9rcoles, 1 de enero de 2020");
}

TEST(FormatSettings, WindowsLocaleTable)
{
    EXPECT_STREQ(CultureNameOfLcid(1031), "de-DE");
    EXPECT_STREQ(CultureNameOfLcid(0x409), "en-US");
    // 1034 and 3082 share one name, so the way back cannot be unique: LcidOfCultureName gives 1034
    // for it below.
    EXPECT_STREQ(CultureNameOfLcid(1034), "es-ES");
    EXPECT_STREQ(CultureNameOfLcid(3082), "es-ES");
    EXPECT_STREQ(CultureNameOfLcid(21514), "es-US");
    EXPECT_STREQ(CultureNameOfLcid(9225), "en-029");
    EXPECT_EQ(CultureNameOfLcid(0), nullptr);
    EXPECT_EQ(CultureNameOfLcid(1072), nullptr);
    // 0xF800 marks the long date in formats and is no culture, so it has no name. Callers must be
    // ready for the null pointer.
    EXPECT_EQ(CultureNameOfLcid(0xF800), nullptr);
    EXPECT_EQ(LcidOfCultureName("de-DE"), 1031);
    EXPECT_EQ(LcidOfCultureName("de_de"), 1031);
    EXPECT_EQ(LcidOfCultureName("es-ES"), 1034);
    EXPECT_EQ(LcidOfCultureName("tzm-Latn-DZ"), 2143);
    // A language without a region is not matched to one of its regions; 0 stands for not found.
    EXPECT_EQ(LcidOfCultureName("de"), 0);
    EXPECT_EQ(LcidOfCultureName(""), 0);

    TZuraVezFormatSettings fr = MakeFormatSettings("fr_FR");
    // The name is kept in its normal form with a hyphen, not as it was passed in.
    EXPECT_EQ(fr.LocaleName(), u"fr-FR");
    EXPECT_EQ(fr.GetLocaleId(), 1036);
    EXPECT_EQ(fr.Settings().DecimalSeparator, u',');
    TZuraVezFormatSettings unknown = MakeFormatSettings("xx-YY");
    // Name and id fall back together, so an unknown culture never leaves a name that disagrees
    // with its id.
    EXPECT_EQ(unknown.LocaleName(), u"en-US");
    EXPECT_EQ(unknown.GetLocaleId(), 1033);
}

// Keeps one environment variable's value for the length of a scope and puts it back at the end,
// even when an assertion leaves the test early. The environment belongs to the whole process, so
// changes left behind would reach later tests.
class TEnvironment {
public:
    explicit TEnvironment(const char* name) : name_(name)
    {
        // The text is copied, because the pointer from getenv may become invalid once the variable
        // is changed.
        if (const char* v = std::getenv(name))
            saved_ = v;
    }
    ~TEnvironment()
    {
        // A variable that did not exist is removed again, since setting it to an empty text would
        // be a different state.
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    void Set(const char* value) { setenv(name_, value, 1); }

private:
    // The name is not copied, so the string passed in must outlive the object; the test below
    // passes literals.
    const char* name_;
    // No value means that the variable was not set, which is distinct from a variable set to an
    // empty text.
    std::optional<std::string> saved_;
};

TEST(FormatSettings, ProcessLocaleName)
{
    // The three guards must exist before the first unsetenv, or they would save the cleared state.
    TEnvironment all("LC_ALL"), time("LC_TIME"), lang("LANG");
    unsetenv("LC_ALL");
    unsetenv("LC_TIME");
    unsetenv("LANG");
    EXPECT_EQ(ProcessLocaleName(), "en-US");
    // The encoding after the point is cut off and the underscore becomes a hyphen; further down, a
    // modifier such as @euro goes too.
    lang.Set("de_DE.UTF-8");
    EXPECT_EQ(ProcessLocaleName(), "de-DE");
    // LC_TIME wins over LANG, and LC_ALL over both, so each step overrides the ones before without
    // clearing them.
    time.Set("fr_CA.UTF-8@euro");
    EXPECT_EQ(ProcessLocaleName(), "fr-CA");
    // C and POSIX give en-US directly. They do not fall through to fr_CA, which is still set in
    // LC_TIME.
    all.Set("C.UTF-8");
    EXPECT_EQ(ProcessLocaleName(), "en-US");
    all.Set("POSIX");
    EXPECT_EQ(ProcessLocaleName(), "en-US");
}

TEST(FormatSettings, InstallingDefaultsKeepsEarlierOnesAlive)
{
    // A caller holding the settings in force while another thread, or a
    // later step, installs new ones must still read them.
    const TZuraVezFormatSettings before = GetFormatSettings();
    const TZuraVezFormatSettings& held = GetFormatSettings();
    const std::u16string name = held.LocaleName();
    SetDefaultFormatSettings(MakeFormatSettings("de-DE"));
    EXPECT_EQ(GetFormatSettings().Settings().DecimalSeparator, u',');
    EXPECT_EQ(held.LocaleName(), name);
    EXPECT_EQ(held.Settings().DecimalSeparator, before.Settings().DecimalSeparator);
    // The defaults are shared by the whole process, so the former ones go back for the tests that
    // follow.
    SetDefaultFormatSettings(before);
    EXPECT_EQ(GetFormatSettings().LocaleName(), name);
}

} // namespace
