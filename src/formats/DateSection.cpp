// Date and time chunks, elapsed times, locale prefixes and the locale-dependent
// built-in formats.
#include "core/DateSerial.h"
#include "core/ErrorCodes.h"
#include "core/MessageTables.h"
#include "formats/NumberFormatInternal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

namespace zv::nf {

namespace {

// Writes v in decimal, padded with zeros. minDigits counts digits without the sign, so -5 with 2
// digits gives "-05".
void AppendInt(std::u16string& out, long long v, int minDigits)
{
    char buf[24];
    bool neg = v < 0;
    // Negating in unsigned arithmetic also works for the smallest long long, whose positive value
    // does not fit the signed type.
    unsigned long long u = neg ? 0ULL - (unsigned long long)v : (unsigned long long)v;
    auto r = std::to_chars(buf, buf + sizeof buf, u);
    int len = int(r.ptr - buf);
    if (neg)
        out += u'-';
    for (int i = len; i < minDigits; ++i)
        out += u'0';
    for (int i = 0; i < len; ++i)
        out += char16_t(buf[i]);
}

// Turns a day number, with day 0 on 30 December 1899, into date fields. Years run from March here,
// so the leap day falls at the end of a year. For day 25569, z is 719468, era 4, doe 135080, yoe
// 369 and doy 306; mp is 10, which gives day 1 and month 1, and the year 1969 rises to 1970.
void CivilFromDateTimeDay(long long dtDay, TDateFields& f)
{
    // Days since 1 March of year 0 (proleptic Gregorian), after H. Hinnant.
    long long z = dtDay - 25569 + 719468;
    // Integer division truncates towards zero; the shift for negative z makes it round down, so
    // that doe stays within 0 to 146096.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long d = doy - (153 * mp + 2) / 5 + 1;
    long long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so they add one.
    f.Year = int(y + (m <= 2));
    f.Month = int(m);
    f.Day = int(d);
    // Sunday is 0: day 1, 31 December 1899, gives (1 + 6) % 7 = 0. The second modulo lifts
    // negative remainders for days before the start.
    f.DayOfWeek = int(((dtDay + 6) % 7 + 7) % 7);
}

// rem is the time of day in units of 1/scale second. The division drops the fraction of a second,
// which the callers store separately in Frac.
void TimeFromUnits(long long rem, long long scale, TDateFields& f)
{
    long long secs = rem / scale;
    f.Hour = int(secs / 3600);
    f.Minute = int(secs / 60 % 60);
    f.Second = int(secs % 60);
}

// Tells the case of the first matching letter in the designator: 1 for lower, 2 for upper, 0 when
// the letter does not occur. AppendCased takes the result as its mode, where 0 leaves the letters
// as the pattern wrote them.
int CaseOf(const std::u16string& designator, char16_t lower)
{
    for (char16_t c : designator) {
        if (c == lower)
            return 1;
        if (c == char16_t(lower - 32))
            return 2;
    }
    return 0;
}

void AppendCased(std::u16string& out, std::u16string_view letters, int mode)
{
    for (char16_t c : letters) {
        if (mode == 1 && c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
        else if (mode == 2 && c >= u'a' && c <= u'z')
            c = char16_t(c - 32);
        out += c;
    }
}

// Falls back to the message table when the culture has no designator. The fallbacks are static
// because a reference is returned.
const std::u16string& Designator(const std::u16string& s, int which)
{
    static const std::u16string am(ZvMessageText(ZvMessage{2}));
    static const std::u16string pm(ZvMessageText(ZvMessage{3}));
    if (!s.empty())
        return s;
    return which == 0 ? am : pm;
}

struct TPatternSlot {
    uint64_t Hash = 0;
    std::u16string Text;
    std::unique_ptr<TCompiledSection> Compiled;
};

// The hash picks the cache slot and gives a quick mismatch test. CompiledPattern compares the text
// as well, so a collision costs a recompile and not a wrong pattern.
uint64_t HashText(std::u16string_view s)
{
    uint64_t h = 1469598103934665603ULL;
    for (char16_t c : s) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}

// Compiles a pattern once and keeps it in a cache of 32 slots per thread, so no lock is needed. A
// pattern has one possible slot and replaces whatever is there, so the returned reference holds
// only until another pattern on the same thread takes that slot.
const TCompiledSection& CompiledPattern(std::u16string_view pattern)
{
    thread_local std::array<TPatternSlot, 32> cache;
    uint64_t h = HashText(pattern);
    TPatternSlot& slot = cache[h % cache.size()];
    if (!slot.Compiled || slot.Hash != h || slot.Text != pattern) {
        // Compiled before the text and hash are stored: should the compile throw, the slot still
        // describes its former pattern.
        slot.Compiled = CompileSection(pattern, 0);
        slot.Text.assign(pattern);
        slot.Hash = h;
    }
    return *slot.Compiled;
}

bool IsHex(char16_t c, unsigned& v)
{
    if (c >= u'0' && c <= u'9')
        v = c - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c - u'A' + 10;
    else
        return false;
    return true;
}

} // namespace

// ---- Settings of a locale prefix ----------------------------------------------

const TFormatSettings* CultureSettingsForLcid(uint32_t lcid)
{
    // The map is shared by all threads, hence the lock. Entries are not erased and the settings
    // live behind pointers, so the returned address stays valid after the lock is released.
    static std::mutex lock;
    static std::map<uint32_t, std::unique_ptr<TFormatSettings>> cultures;
    std::lock_guard guard(lock);
    auto it = cultures.find(lcid);
    if (it != cultures.end())
        return it->second.get();
    std::unique_ptr<TFormatSettings> settings;
    if (const char* name = CultureNameOfLcid(lcid)) {
        auto s = std::make_unique<TFormatSettings>();
        if (TFormatSettings::TryFromLocale(name, *s))
            settings = std::move(s);
    }
    // The raw pointer must be taken before the move into the map. A null is stored as well, so
    // that an unknown or unloadable locale is looked up just once.
    const TFormatSettings* result = settings.get();
    cultures.emplace(lcid, std::move(settings));
    return result;
}

// Reads a prefix such as "[$€-407]": the currency is "€", the culture is that of hex 407 and end
// lies after the bracket. A false return leaves the outputs untouched; on true, culture may still
// be null.
bool ParseLocalePrefix(std::u16string_view s, size_t p, size_t& end, std::u16string_view& currency,
                       const TFormatSettings*& culture)
{
    const size_t n = s.size();
    // At least four characters must be left, so "[$]" is no prefix.
    if (p + 1 >= n || s[p] != u'[' || s[p + 1] != u'$' || n - p < 4)
        return false;
    culture = nullptr;
    size_t q = p + 2;
    size_t r = s.find_first_of(u"-]", q);
    // Without a dash or a closing bracket the whole rest of the format is taken as currency text.
    if (r == std::u16string_view::npos) {
        currency = s.substr(q);
        end = n;
        return true;
    }
    currency = s.substr(q, r - q);
    if (s[r] == u']') {
        end = r + 1;
        return true;
    }
    size_t close = s.find(u']', r + 1);
    if (close == std::u16string_view::npos) {
        end = n;
        return true;
    }
    end = close + 1;
    // At most the last four characters before the bracket are read, and none from before the dash.
    // In "[$-1010409]" that leaves "0409"; in "[$-409]" the start is held at the "4".
    size_t from = std::max(r + 1, close >= 4 ? close - 4 : size_t(0));
    if (from >= close)
        return true;
    unsigned value = 0;
    for (size_t i = from; i < close; ++i) {
        unsigned digit;
        // A character that is not hex makes the culture unknown, but the text is still consumed as
        // a prefix.
        if (!IsHex(s[i], digit))
            return true;
        value = value * 16 + digit;
    }
    culture = CultureSettingsForLcid(value & 0xFFFF);
    return true;
}

bool ParseColorName(std::u16string_view word, TFormatColor& color)
{
    struct TNamed {
        const char16_t* Name;
        uint32_t Argb;
    };
    static const TNamed named[] = {
        {u"BLACK", 0xFF000000}, {u"CYAN", 0xFF00FFFF}, {u"BLUE", 0xFF0000FF},  {u"GREEN", 0xFF008000},
        {u"MAGENTA", 0xFFFF00FF}, {u"RED", 0xFFFF0000}, {u"WHITE", 0xFFFFFFFF}, {u"YELLOW", 0xFFFFFF00},
    };
    // Folds only the first argument, so the second has to be in capitals already, as the table's
    // names are.
    auto equalsUpper = [&](std::u16string_view a, std::u16string_view b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (AsciiUpper(a[i]) != b[i])
                return false;
        return true;
    };
    for (const auto& c : named) {
        if (equalsUpper(word, c.Name)) {
            color.Kind = TFormatColor::TKind::Argb;
            color.Argb = c.Argb;
            color.PaletteIndex = 0;
            return true;
        }
    }
    // Accepts one to three digits after the word. "Color7" and "color007" both give palette colour
    // 7, while "Color0" and "Color57" are rejected. The length limit also keeps n from
    // overflowing.
    if (word.size() >= 6 && word.size() <= 8 && equalsUpper(word.substr(0, 5), u"COLOR")) {
        int n = 0;
        for (size_t i = 5; i < word.size(); ++i) {
            if (word[i] < u'0' || word[i] > u'9')
                return false;
            n = n * 10 + (word[i] - u'0');
        }
        if (n < 1 || n > 56)
            return false;
        color.Kind = TFormatColor::TKind::Palette;
        color.PaletteIndex = n;
        color.Argb = 0;
        return true;
    }
    return false;
}

// ---- Serial numbers and fields -------------------------------------------------

bool SerialOutOfRange(bool dates1904, double v) { return IsSerialDateOutOfRange(dates1904, 1, v); }

// Splits a serial number into fields. roundDigits is the number of second decimals shown; a
// negative value means milliseconds, and more than 3 are held at 3. The division into day and rest
// relies on a serial of zero or more.
void SerialToFields(double serial, bool dates1904, int roundDigits, TDateFields& f)
{
    static const long long pow10[] = {1, 10, 100, 1000};
    const int n = roundDigits < 0 ? 3 : std::min(roundDigits, 3);
    const long long scale = pow10[n];
    const long long perDay = 86400 * scale;
    const double t = serial * double(perDay);
    // The time is rounded to the decimals the format shows before it is split
    // into fields, so 0.96 s under "ss.0" carries into the seconds ("01.0"),
    // never a fraction of two digits. Ties of shown decimals of a second go to
    // even; whole units away from zero.
    const long long total = n > 0 && roundDigits > 0 ? (long long)std::nearbyint(t) : std::llround(t);
    // Since rounding came first, a carry reaches the day: 1.999999 in whole seconds is
    // 172799.9136, rounded to 172800, so the day is 2 and the time 0:00:00.
    long long day = total / perDay;
    long long rem = total % perDay;
    f.HasTimeOfDay = rem != 0;
    TimeFromUnits(rem, scale, f);
    f.Frac = int(rem % scale);
    f.FracDigits = n;
    if (dates1904) {
        // Serial 0 of the 1904 system is 1 January 1904, which is day 1462 when counted from 30
        // December 1899.
        CivilFromDateTimeDay(day + 1462, f);
    } else if (day == 60) {
        // The 29 February 1900 that the 1900 system counts but the calendar lacks.
        CivilFromDateTimeDay(60, f);
        f.Month = 2;
        f.Day = 29;
    } else {
        // Before the extra leap day the serials are one behind the calendar count: serial 1
        // becomes day 2, 1 January 1900. From 61 on, 1 March 1900, both agree.
        CivilFromDateTimeDay(day < 60 ? day + 1 : day, f);
    }
}

// Splits a date-time double whose fraction counts forward within the day even when the number is
// negative: -1.25 is day -1, 29 December 1899, at 6:00. Hence the absolute value of the fraction.
bool DateTimeToFields(double dateTime, TDateFields& f)
{
    // NaN, infinities and magnitudes above four million are turned away before the conversion to
    // integers; f is then unchanged.
    if (!std::isfinite(dateTime) || std::fabs(dateTime) > 4.0e6)
        return false;
    double whole = std::trunc(dateTime);
    long long ms = std::llround(std::fabs(dateTime - whole) * 86400000.0);
    long long day = (long long)whole;
    // Rounding to milliseconds can fill the day: a fraction of 0.9999999999 gives 86400000, which
    // has to become midnight of the next day.
    if (ms >= 86400000) {
        ms -= 86400000;
        ++day;
    }
    CivilFromDateTimeDay(day, f);
    TimeFromUnits(ms, 1000, f);
    f.Frac = int(ms % 1000);
    f.FracDigits = 3;
    f.HasTimeOfDay = ms != 0;
    return true;
}

// ---- Date chunks ---------------------------------------------------------------

namespace {

// Tells whether the next date letter from q on is an S, which makes an M before it minutes. In
// "mm:ss" the S is met first; in "mm/dd" the D ends the search. Quoted and escaped characters are
// passed over, and a bracket or an unclosed quote means no. U is the format in capitals, with the
// same positions as the original.
bool SecondsAhead(std::u16string_view U, size_t q)
{
    const size_t n = U.size();
    while (q < n) {
        char16_t c = U[q];
        if (c == u'"') {
            size_t close = U.find(u'"', q + 1);
            if (close == std::u16string_view::npos)
                return false;
            q = close + 1;
            continue;
        }
        if (c == u'\\') {
            q += 2;
            continue;
        }
        if (c == u'S')
            return true;
        if (c == u'[' || c == u']' || c == u'D' || c == u'M' || c == u'Y' || c == u'H')
            return false;
        ++q;
    }
    return false;
}

bool AmPmAt(std::u16string_view U, size_t q)
{
    return StartsWithAt(U, q, u"AM/PM") || StartsWithAt(U, q, u"A/P") || StartsWithAt(U, q, u"AMPM");
}

// The first "a" after an hour token (quoted text skipped, up to the next "h")
// decides whether the hour takes the 12-hour clock.
bool AmPmAhead(std::u16string_view U, size_t q)
{
    const size_t n = U.size();
    while (q < n) {
        char16_t c = U[q];
        if (c == u'"') {
            size_t close = U.find(u'"', q + 1);
            if (close == std::u16string_view::npos)
                return false;
            q = close + 1;
            continue;
        }
        if (c == u'H')
            return false;
        if (c == u'A')
            return AmPmAt(U, q);
        ++q;
    }
    return false;
}

// Appends tokens to a chunk. Texts go into one shared pool and tokens refer to them by start and
// length, so the pool may grow without harming earlier tokens.
class TChunkBuilder {
public:
    explicit TChunkBuilder(TDateChunk& chunk) : chunk_(chunk) {}
    void Lit(std::u16string_view text)
    {
        if (text.empty())
            return;
        // Neighbouring literals join into one token, which works only while the last literal's
        // text ends exactly at the end of the pool.
        if (!chunk_.Toks.empty() && chunk_.Toks.back().Kind == TDateTokKind::Lit &&
            chunk_.Toks.back().LitStart + chunk_.Toks.back().LitLen == chunk_.Pool.size()) {
            chunk_.Toks.back().LitLen += uint32_t(text.size());
        } else {
            chunk_.Toks.push_back({TDateTokKind::Lit, 0, uint32_t(chunk_.Pool.size()), uint32_t(text.size())});
        }
        chunk_.Pool.append(text);
    }
    void Tok(TDateTokKind kind, uint8_t arg = 0) { chunk_.Toks.push_back({kind, arg, 0, 0}); }
    // Keeps the letters as the format spells them. For AM/PM, arg is the length of one half, by
    // which the renderer cuts the text.
    void Letters(TDateTokKind kind, std::u16string_view letters, uint8_t arg)
    {
        chunk_.Toks.push_back({kind, arg, uint32_t(chunk_.Pool.size()), uint32_t(letters.size())});
        chunk_.Pool.append(letters);
    }

private:
    TDateChunk& chunk_;
};

} // namespace

// Reads date and time tokens from p until the text ends, a bracket that is no locale prefix comes,
// or a dot follows a date or time. S gives the text to copy and U the same text in capitals for
// matching. hasDate, hasTime and end are written only on success, but chunk and cultures may hold
// partial results after a false return, so the caller has to discard them.
bool ScanDateChunk(std::u16string_view S, std::u16string_view U, size_t p, bool afterElapsed, bool& hasDate,
                   bool& hasTime, TDateChunk& chunk, std::vector<const TFormatSettings*>& cultures, size_t& end)
{
    const size_t n = S.size();
    TChunkBuilder b(chunk);
    // Work on copies, so that a scan that finds no date leaves the caller's flags alone.
    bool date = hasDate, time = hasTime;
    bool hourPending = false;  // an hour token not yet followed by minutes
    bool ampmWritten = false;
    bool counted = false;      // a D, Y, M, H, S or AM/PM token was met

    // An M run is minutes after an hour ("h:mm"), after an elapsed time, or, when at most two
    // letters long, with seconds next ("mm:ss"). "mmm ss" therefore keeps its month name.
    auto isMinutes = [&](size_t pos, size_t run) {
        return hourPending || afterElapsed || (run <= 2 && SecondsAhead(U, pos + run));
    };
    auto monthOrMinute = [&](size_t pos, size_t run, bool setFlags) {
        bool minutes = isMinutes(pos, run);
        if (setFlags) {
            if (hourPending || afterElapsed)
                time = true;
            else
                date = true;
        }
        if (minutes) {
            b.Tok(run == 1 ? TDateTokKind::Minute : TDateTokKind::Minute2);
            // The hour explains just one M run: in "h:mm mm" the second run is a month again.
            hourPending = false;
        } else {
            static const TDateTokKind months[] = {TDateTokKind::Month, TDateTokKind::Month2, TDateTokKind::MonthShort,
                                                  TDateTokKind::MonthLong, TDateTokKind::MonthInitial};
            // Runs of one to five index the table directly; longer ones all give the long month
            // name and must not reach it.
            b.Tok(run >= 6 ? TDateTokKind::MonthLong : months[run - 1]);
        }
    };
    auto runOf = [&](size_t pos) {
        size_t r = 1;
        while (pos + r < n && U[pos + r] == U[pos])
            ++r;
        return r;
    };
    // One letter of the date alphabet, as "*c" writes it: no flags.
    auto oneLetter = [&](char16_t c, size_t pos) {
        switch (c) {
        case u'D': b.Tok(TDateTokKind::Day); break;
        case u'M': monthOrMinute(pos, 1, false); break;
        case u'Y': b.Tok(TDateTokKind::Year2); break;
        case u'H':
            b.Tok((ampmWritten || AmPmAhead(U, pos + 1)) ? TDateTokKind::Hour12 : TDateTokKind::Hour);
            hourPending = true;
            break;
        case u'N': b.Tok(TDateTokKind::Minute); break;
        case u'S': b.Tok(TDateTokKind::Second); break;
        case u'E': b.Tok(TDateTokKind::Era1); break;
        case u'C': b.Tok(TDateTokKind::DateAndTime); break;
        default: return false;
        }
        return true;
    };

    while (p < n) {
        size_t prefixEnd;
        std::u16string_view currency;
        const TFormatSettings* culture;
        // Has to come before the test for a bracket, because a locale prefix belongs to the chunk
        // while other brackets end it.
        if (ParseLocalePrefix(S, p, prefixEnd, currency, culture)) {
            b.Lit(currency);
            if (culture)
                cultures.push_back(culture);
            p = prefixEnd;
            continue;
        }
        const char16_t c = U[p];
        // The bracket is not consumed: end will point at it for the caller.
        if (c == u'[')
            break;
        switch (c) {
        case u'M': {
            size_t r = runOf(p);
            monthOrMinute(p, r, true);
            counted = true;
            p += r;
            continue;
        }
        case u'D': {
            size_t r = runOf(p);
            static const TDateTokKind days[] = {TDateTokKind::Day, TDateTokKind::Day2, TDateTokKind::DayShort,
                                                TDateTokKind::DayLong, TDateTokKind::ShortDate};
            // One to four letters give the day number or name, five the culture's short date and
            // six or more its long date.
            b.Tok(r >= 6 ? TDateTokKind::LongDate : days[r - 1]);
            date = counted = true;
            p += r;
            continue;
        }
        case u'Y': {
            size_t r = runOf(p);
            b.Tok(r <= 2 ? TDateTokKind::Year2 : TDateTokKind::Year4);
            date = counted = true;
            p += r;
            continue;
        }
        case u'H': {
            size_t r = runOf(p);
            // The 12-hour clock applies if an AM/PM token was written earlier or is the first A
            // ahead, so both "AM/PM h" and "h AM/PM" use it.
            bool twelve = ampmWritten || AmPmAhead(U, p + r);
            if (r == 1)
                b.Tok(twelve ? TDateTokKind::Hour12 : TDateTokKind::Hour);
            else
                b.Tok(twelve ? TDateTokKind::Hour12x2 : TDateTokKind::Hour2);
            hourPending = true;
            time = counted = true;
            p += r;
            continue;
        }
        case u'S': {
            size_t r = runOf(p);
            b.Tok(r == 1 ? TDateTokKind::Second : TDateTokKind::Second2);
            time = counted = true;
            p += r;
            continue;
        }
        case u'A': {
            if (StartsWithAt(U, p, u"AM/PM")) {
                b.Letters(TDateTokKind::AmPm, S.substr(p, 5), 2);
                ampmWritten = counted = true;
                p += 5;
                continue;
            }
            if (StartsWithAt(U, p, u"A/P")) {
                b.Letters(TDateTokKind::AmPm, S.substr(p, 3), 1);
                ampmWritten = counted = true;
                p += 3;
                continue;
            }
            // Bare AMPM counts as a designator only when neither of its Ms would be read as
            // minutes. In "h:mm AMPM" the minutes have already used up the hour, so it does; in "h
            // AMPM" the hour is still pending and the letters are read one by one.
            if (StartsWithAt(U, p, u"AMPM") && !isMinutes(p + 1, 1) && !isMinutes(p + 3, 1)) {
                b.Tok(TDateTokKind::AmPmDesignator);
                ampmWritten = counted = true;
                p += 4;
                continue;
            }
            size_t r = runOf(p);
            // Three As give the short day name and four or more the long one; shorter runs are
            // plain text. None of them sets counted, so they do not make a date by themselves.
            if (r >= 4)
                b.Tok(TDateTokKind::DayLong);
            else if (r == 3)
                b.Tok(TDateTokKind::DayShort);
            else
                b.Lit(S.substr(p, r));
            p += r;
            continue;
        }
        case u'/':
            b.Tok(TDateTokKind::DateSep);
            ++p;
            continue;
        case u':':
            b.Tok(TDateTokKind::TimeSep);
            ++p;
            continue;
        case u'\\':
            if (p + 1 >= n) {
                // A backslash at the very end has nothing to escape and is dropped.
                ++p;
            } else if (S[p + 1] == u'"') {
                // An escaped quote writes nothing, but both characters must be skipped or the
                // quote would open a quoted text.
                p += 2;
            } else {
                // A surrogate pair is taken whole; cutting it would leave half a character in the
                // output.
                size_t len = (IsHighSurrogate(S[p + 1]) && p + 2 < n && IsLowSurrogate(S[p + 2])) ? 2 : 1;
                b.Lit(S.substr(p + 1, len));
                p += 1 + len;
            }
            continue;
        case u'"': {
            size_t close = S.find(u'"', p + 1);
            // A missing closing quote makes the rest of the format literal.
            size_t stop = close == std::u16string_view::npos ? n : close;
            b.Lit(S.substr(p + 1, stop - p - 1));
            p = close == std::u16string_view::npos ? n : close + 1;
            continue;
        }
        case u'_':
            if (p + 1 < n) {
                // The width of the following character is not measured: it is skipped, as two
                // units for a surrogate pair, and one space stands for it.
                b.Lit(u" ");
                p += (IsHighSurrogate(S[p + 1]) && p + 2 < n && IsLowSurrogate(S[p + 2])) ? 3 : 2;
            } else {
                ++p;
            }
            continue;
        case u'*':
            if (p + 1 < n) {
                // The character after the star is written once, not repeated to fill the cell. A
                // date letter acts as its token here, anything else as text.
                if (oneLetter(U[p + 1], p + 1)) {
                    // Like their runs, "*n", "*e" and "*c" alone make no date.
                    counted = counted || std::u16string_view(u"DMYHS").find(U[p + 1]) != std::u16string_view::npos;
                    p += 2;
                } else {
                    size_t len = (IsHighSurrogate(S[p + 1]) && p + 2 < n && IsLowSurrogate(S[p + 2])) ? 2 : 1;
                    b.Lit(S.substr(p + 1, len));
                    p += 1 + len;
                }
            } else {
                ++p;
            }
            continue;
        case u'.':
            // A dot closes the chunk once a date or time is known, including through the flags
            // passed in; before that it is plain text.
            if (date || time) {
                if (p + 1 < n && S[p + 1] == u'0') {
                    size_t z = 0;
                    while (p + 1 + z < n && S[p + 1 + z] == u'0')
                        ++z;
                    // All zeros are consumed but at most three count, so ".00000" shows
                    // milliseconds.
                    int digits = int(std::min<size_t>(z, 3));
                    b.Tok(TDateTokKind::DecimalSep);
                    b.Tok(TDateTokKind::FracSeconds, uint8_t(digits));
                    chunk.FracDigits = digits;
                    p += 1 + z;
                } else {
                    b.Lit(u".");
                    ++p;
                }
                // Leaves both the switch and the loop; a break would end just the switch.
                goto done;
            }
            b.Lit(u".");
            ++p;
            continue;
        case u'C':
            b.Tok(TDateTokKind::DateAndTime);
            p += runOf(p);
            continue;
        case u'N': {
            size_t r = runOf(p);
            b.Tok(r == 1 ? TDateTokKind::Minute : TDateTokKind::Minute2);
            p += r;
            continue;
        }
        case u'E': {
            size_t r = runOf(p);
            b.Tok(r == 1 ? TDateTokKind::Era1 : r == 2 ? TDateTokKind::Era2 : TDateTokKind::Era4);
            p += r;
            continue;
        }
        case u'\'': {
            size_t q = p + 1;
            // Stops at a bracket too and leaves it in place, so that a locale prefix after an
            // unclosed apostrophe is still seen.
            while (q < n && S[q] != u'\'' && S[q] != u'[')
                ++q;
            b.Lit(S.substr(p + 1, q - p - 1));
            p = (q < n && S[q] == u'\'') ? q + 1 : q;
            continue;
        }
        default:
            b.Lit(S.substr(p, 1));
            ++p;
            continue;
        }
    }
done:
    // Text, separators, day names from A runs and the letters C, N and E are not enough: without
    // one of the counted tokens the caller has to treat the text as something else.
    if (!counted)
        return false;
    hasDate = date;
    hasTime = time;
    end = p;
    return true;
}

std::vector<uint8_t> DateChunkStarts(std::u16string_view S, std::u16string_view U, bool dateOrTime)
{
    // The scan's steps up to its first date or time token, from the end
    // back: a step's answer is the answer where it lands. The steps are
    // those of ScanDateChunk before any such token (no hour pending, no
    // AM/PM written, the flags as given).
    const size_t n = S.size();
    // The extra element for the position after the text stays 0: a scan that gets there has met no
    // date token. Steps that land on n can then read it without a test.
    std::vector<uint8_t> counts(n + 1, 0);
    std::vector<size_t> runEnd(n + 1, n);
    auto charLen = [&](size_t q) {
        return (IsHighSurrogate(S[q]) && q + 1 < n && IsLowSurrogate(S[q + 1])) ? size_t(2) : size_t(1);
    };
    // Going backwards works because each step lands at a higher position, whose answer is already
    // known. A position marked 1 is one where ScanDateChunk would return true, so a change to its
    // steps must be repeated here.
    for (size_t p = n; p-- > 0;) {
        runEnd[p] = p + 1 < n && U[p + 1] == U[p] ? runEnd[p + 1] : p + 1;
        size_t prefixEnd;
        std::u16string_view currency;
        const TFormatSettings* culture;
        if (ParseLocalePrefix(S, p, prefixEnd, currency, culture)) {
            counts[p] = counts[prefixEnd];
            continue;
        }
        size_t next = p + 1;
        switch (U[p]) {
        // Leaves the 0 in place, as the scan stops at such a bracket.
        case u'[': continue;
        case u'M':
        case u'D':
        case u'Y':
        case u'H':
        case u'S': counts[p] = 1; continue;
        case u'A':
            // The bare AMPM test is the scan's isMinutes with no hour pending: its Ms lie at p + 1
            // and p + 3, so the search for seconds begins one further on.
            if (StartsWithAt(U, p, u"AM/PM") || StartsWithAt(U, p, u"A/P") ||
                (StartsWithAt(U, p, u"AMPM") && !SecondsAhead(U, p + 2) && !SecondsAhead(U, p + 4))) {
                counts[p] = 1;
                continue;
            }
            next = runEnd[p];
            break;
        case u'C':
        case u'N':
        case u'E': next = runEnd[p]; break;
        case u'\\':
            if (p + 1 < n)
                next = S[p + 1] == u'"' ? p + 2 : p + 1 + charLen(p + 1);
            break;
        case u'"': {
            const size_t close = S.find(u'"', p + 1);
            next = close == std::u16string_view::npos ? n : close + 1;
            break;
        }
        case u'_':
            if (p + 1 < n)
                next = p + 1 + charLen(p + 1);
            break;
        case u'*':
            if (p + 1 < n) {
                const char16_t letter = U[p + 1];
                if (std::u16string_view(u"DMYHS").find(letter) != std::u16string_view::npos) {
                    counts[p] = 1;
                    continue;
                }
                // The scan reads N, E and C after a star as tokens that do not count, so the walk
                // goes on behind them. Other characters are literals of one or two units.
                next = std::u16string_view(u"NEC").find(letter) != std::u16string_view::npos ? p + 2
                                                                                             : p + 1 + charLen(p + 1);
            }
            break;
        case u'.':
            // With a date or time already known the dot ends the scan, so the answer stays 0.
            // Otherwise it is text and the next position decides.
            if (dateOrTime)
                continue;
            break;
        case u'\'': {
            size_t q = p + 1;
            while (q < n && S[q] != u'\'' && S[q] != u'[')
                ++q;
            next = q < n && S[q] == u'\'' ? q + 1 : q;
            break;
        }
        default: break;
        }
        counts[p] = counts[next];
    }
    return counts;
}

// Writes the tokens in order. Names and AM/PM designators come from rs.Names but separators from
// rs.Base, so the two may belong to different cultures. depth is 0 for a format itself and higher
// inside a culture's own pattern.
void RenderDateChunk(const TDateChunk& chunk, const TDateFields& f, const TRenderSettings& rs, std::u16string& out,
                     int depth)
{
    const TFormatSettings& names = *rs.Names;
    const std::u16string& am = Designator(names.TimeAMString, 0);
    const std::u16string& pm = Designator(names.TimePMString, 1);
    // Month and weekday are clamped because they index the name arrays.
    const int month = std::clamp(f.Month, 1, 12) - 1;
    const int dow = std::clamp(f.DayOfWeek, 0, 6);
    const int year2 = (f.Year < 0 ? -f.Year : f.Year) % 100;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = f.Hour % 12 == 0 ? 12 : f.Hour % 12;
    for (const TDateTok& t : chunk.Toks) {
        switch (t.Kind) {
        case TDateTokKind::Lit: out.append(chunk.Pool, t.LitStart, t.LitLen); break;
        case TDateTokKind::DateSep: if (rs.Base->DateSeparator) out += rs.Base->DateSeparator; break;
        case TDateTokKind::TimeSep: if (rs.Base->TimeSeparator) out += rs.Base->TimeSeparator; break;
        case TDateTokKind::Year2: case TDateTokKind::Era2: AppendInt(out, year2, 2); break;
        case TDateTokKind::Year4: case TDateTokKind::Era4: AppendInt(out, f.Year, 4); break;
        case TDateTokKind::Era1: AppendInt(out, year2, 1); break;
        case TDateTokKind::Month: AppendInt(out, f.Month, 1); break;
        case TDateTokKind::Month2: AppendInt(out, f.Month, 2); break;
        case TDateTokKind::MonthShort: out += names.ShortMonthNames[size_t(month)]; break;
        case TDateTokKind::MonthLong: out += names.LongMonthNames[size_t(month)]; break;
        case TDateTokKind::MonthInitial: {
            const std::u16string& name = names.LongMonthNames[size_t(month)];
            // Takes the first character whole when it is a surrogate pair; an empty name writes
            // nothing.
            if (!name.empty())
                out.append(name, 0, (IsHighSurrogate(name[0]) && name.size() > 1) ? 2 : 1);
            break;
        }
        case TDateTokKind::Minute: AppendInt(out, f.Minute, 1); break;
        case TDateTokKind::Minute2: AppendInt(out, f.Minute, 2); break;
        case TDateTokKind::Day: AppendInt(out, f.Day, 1); break;
        case TDateTokKind::Day2: AppendInt(out, f.Day, 2); break;
        case TDateTokKind::DayShort: out += names.ShortDayNames[size_t(dow)]; break;
        case TDateTokKind::DayLong: out += names.LongDayNames[size_t(dow)]; break;
        case TDateTokKind::ShortDate:
            // The culture's pattern may itself hold a short-date, long-date or date-and-time
            // token. Below the top level these write nothing, which ends the recursion after one
            // step.
            if (depth == 0)
                RenderPattern(names.ShortDateFormat, f, rs, out, depth + 1);
            break;
        case TDateTokKind::LongDate:
            if (depth == 0)
                RenderPattern(names.LongDateFormat, f, rs, out, depth + 1);
            break;
        case TDateTokKind::Hour: AppendInt(out, f.Hour, 1); break;
        case TDateTokKind::Hour2: AppendInt(out, f.Hour, 2); break;
        case TDateTokKind::Hour12: AppendInt(out, hour12, 1); break;
        case TDateTokKind::Hour12x2: AppendInt(out, hour12, 2); break;
        case TDateTokKind::Second: AppendInt(out, f.Second, 1); break;
        case TDateTokKind::Second2: AppendInt(out, f.Second, 2); break;
        case TDateTokKind::AmPm: {
            // With "AM/PM" and Arg 2 the halves are units 0 to 1 and everything from 3 on; with
            // "A/P" and Arg 1 they are unit 0 and unit 2. The + 1 skips the slash. The letters are
            // the format's own, but their case follows the culture's designator.
            std::u16string_view letters(chunk.Pool.data() + t.LitStart, t.LitLen);
            if (f.Hour < 12)
                AppendCased(out, letters.substr(0, t.Arg), CaseOf(am, u'a'));
            else
                AppendCased(out, letters.substr(size_t(t.Arg) + 1), CaseOf(pm, u'p'));
            break;
        }
        case TDateTokKind::AmPmDesignator: out += f.Hour < 12 ? am : pm; break;
        case TDateTokKind::DateAndTime:
            if (depth == 0) {
                RenderPattern(names.ShortDateFormat, f, rs, out, depth + 1);
                // The time follows only if it is not midnight, so a pure date shows without it.
                if (f.HasTimeOfDay) {
                    out += u' ';
                    RenderPattern(names.LongTimeFormat, f, rs, out, depth + 1);
                }
            }
            break;
        case TDateTokKind::DecimalSep: out += rs.Decimal(); break;
        case TDateTokKind::FracSeconds: {
            static const int pow10[] = {1, 10, 100, 1000};
            // Cuts the stored fraction down to the decimals shown: Frac 456 with 3 digits and Arg
            // 1 drops two and writes 4. This truncates, so any rounding must have been done when
            // the fields were made. AppendInt restores leading zeros, as in "05" for 56 with Arg
            // 2.
            int drop = std::clamp(f.FracDigits - int(t.Arg), 0, 3);
            AppendInt(out, f.Frac / pow10[drop], t.Arg);
            break;
        }
        }
    }
}

// Renders a culture's date or time pattern through the cached compile. Literals and date chunks
// are written; other operations of the compiled section are passed over.
void RenderPattern(std::u16string_view pattern, const TDateFields& f, const TRenderSettings& rs, std::u16string& out,
                   int depth)
{
    const TCompiledSection& cs = CompiledPattern(pattern);
    for (const TOp& op : cs.Ops) {
        if (op.Kind == TOpKind::Literal)
            out.append(cs.Pool, op.Arg, op.Len);
        else if (op.Kind == TOpKind::DateChunk)
            RenderDateChunk(cs.Chunks[op.Arg], f, rs, out, depth);
    }
}

} // namespace zv::nf

namespace zv {

// Rebuilds the culture's short date from its order, letter counts and first separator instead of
// copying it. "d. M. yyyy" gives "d\.m\.yyyy": the first letter sets the order, and the space
// after the dot is dropped because one character is taken as separator.
std::u16string GetBuiltInShortDateFormat()
{
    const std::u16string& p = GetFormatSettings().Settings().ShortDateFormat;
    auto isDateLetter = [](char16_t c) {
        c = AsciiUpper(c);
        return c == u'D' || c == u'M' || c == u'Y';
    };
    std::u16string sep = u"/";
    size_t i = 0;
    while (i < p.size() && !isDateLetter(p[i]))
        ++i;
    while (i < p.size() && isDateLetter(p[i]))
        ++i;
    // A slash stays bare so that it is rendered as the date separator. Any other character is
    // escaped, since a dot or a dash should appear as itself. If nothing follows the first run of
    // letters, the slash remains.
    if (i < p.size() && p[i] != u'/')
        sep = std::u16string(u"\\") + p[i];
    int years = 0, months = 0, days = 0;
    char16_t first = 0;
    for (char16_t c : p) {
        char16_t u = AsciiUpper(c);
        if (u == u'Y')
            ++years;
        else if (u == u'M')
            ++months;
        else if (u == u'D')
            ++days;
        else
            continue;
        if (!first)
            first = u;
    }
    // A pattern without date letters gets a fixed month-first format.
    if (!first)
        return u"mm/dd/yyyy";
    // Four or more Ys give a four-digit year and anything less two digits. Months and days shrink
    // to one or two letters, so a month name in the pattern becomes a number.
    std::u16string y = years >= 4 ? u"yyyy" : u"yy";
    std::u16string m = months >= 2 ? u"mm" : u"m";
    std::u16string d = days >= 2 ? u"dd" : u"d";
    if (first == u'D')
        return d + sep + m + sep + y;
    if (first == u'M')
        return m + sep + d + sep + y;
    return y + sep + m + sep + d;
}

// Joins the short date with hours and minutes; seconds and an AM/PM part of the culture's time are
// left out. "HH:mm:ss" adds " hh:mm" and "H.mm.ss" adds " h\.mm".
std::u16string GetBuiltInDateTimeFormat()
{
    const std::u16string& t = GetFormatSettings().Settings().LongTimeFormat;
    std::u16string hour = u"hh";
    std::u16string sep;
    size_t h = t.find_first_of(u"hH");
    if (h != std::u16string::npos) {
        hour = (h + 1 < t.size() && (t[h + 1] == u'h' || t[h + 1] == u'H')) ? u"hh" : u"h";
        size_t r = h;
        while (r < t.size() && (t[r] == u'h' || t[r] == u'H'))
            ++r;
        if (r < t.size()) {
            char16_t c = AsciiUpper(t[r]);
            // A letter of the time itself right after the hours is no separator, so the minutes
            // then follow directly. A colon stays bare to act as the time separator; other
            // characters are escaped.
            if (c != u'H' && c != u'M' && c != u'S' && c != u'T')
                sep = t[r] == u':' ? std::u16string(u":") : std::u16string(u"\\") + t[r];
        }
    }
    return GetBuiltInShortDateFormat() + u" " + hour + sep + u"mm";
}

} // namespace zv
