#include "platform/FormatSettings.h"

#include <memory>
#include <mutex>

namespace zv {

namespace {

void FillEnglishNames(TFormatSettings& s)
{
    s.ShortMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                         u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    s.LongMonthNames = {u"January", u"February", u"March", u"April", u"May", u"June",
                        u"July", u"August", u"September", u"October", u"November", u"December"};
    s.ShortDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    s.LongDayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
}

thread_local const TZuraVezFormatSettings* tThreadOverride = nullptr;

std::mutex gDefaultLock;
std::unique_ptr<TZuraVezFormatSettings> gDefault;

} // namespace

TFormatSettings TFormatSettings::Invariant()
{
    TFormatSettings s;
    s.CurrencyString = u"\u00A4";
    s.ShortDateFormat = u"MM/dd/yyyy";
    s.LongDateFormat = u"dddd, dd MMMMM yyyy HH:mm:ss";
    s.TimeAMString = u"AM";
    s.TimePMString = u"PM";
    s.ShortTimeFormat = u"HH:mm";
    s.LongTimeFormat = u"HH:mm:ss";
    FillEnglishNames(s);
    return s;
}

TFormatSettings TFormatSettings::EnUS()
{
    TFormatSettings s;
    s.CurrencyString = u"$";
    s.ShortDateFormat = u"M/d/yyyy";
    s.LongDateFormat = u"dddd, MMMM d, yyyy";
    s.TimeAMString = u"AM";
    s.TimePMString = u"PM";
    s.ShortTimeFormat = u"h:mm AM/PM";
    s.LongTimeFormat = u"h:mm:ss AM/PM";
    s.ListSeparator = u',';
    FillEnglishNames(s);
    return s;
}

TZuraVezFormatSettings::TZuraVezFormatSettings(std::u16string localeName, TFormatSettings settings,
                                               int32_t localeId)
    : localeName_(std::move(localeName)), localeId_(localeId), settings_(std::move(settings))
{
}

const TZuraVezFormatSettings& InvariantFormatSettings()
{
    static const TZuraVezFormatSettings invariant(u"", TFormatSettings::Invariant(), 127);
    return invariant;
}

const TZuraVezFormatSettings& GetFormatSettings()
{
    if (tThreadOverride)
        return *tThreadOverride;
    std::lock_guard lock(gDefaultLock);
    if (!gDefault)
        gDefault = std::make_unique<TZuraVezFormatSettings>(u"en-US", TFormatSettings::EnUS(), 1033);
    return *gDefault;
}

void SetDefaultFormatSettings(const TZuraVezFormatSettings& settings)
{
    std::lock_guard lock(gDefaultLock);
    gDefault = std::make_unique<TZuraVezFormatSettings>(settings);
}

TScopedFormatSettings::TScopedFormatSettings(const TFormatSettings& settings, std::u16string localeName)
    : settings_(std::move(localeName), settings, 0), previous_(tThreadOverride)
{
    tThreadOverride = &settings_;
}

TScopedFormatSettings::~TScopedFormatSettings() { tThreadOverride = previous_; }

TFormatSettings GetCurrentFormatSettingsRecord() { return GetFormatSettings().Settings(); }
TFormatSettings GetInvariantFormatSettingsRecord() { return InvariantFormatSettings().Settings(); }

} // namespace zv
