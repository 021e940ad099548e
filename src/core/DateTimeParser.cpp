/*
 * Reads dates and times out of text by trying patterns one after another. The Exact functions
 * match the caller's patterns strictly; the other parse functions go through Lenient, which picks
 * built-in lists by the order of day, month and year in the settings and tries a date, a date with
 * a time, and a time with a date. Each attempt is a fresh TMatcher that walks pattern and text
 * together, collects fields and lets Build combine them once the text is used up. TextRemains,
 * meaning the pattern fitted but text is left, tells Lenient to add a second pattern. ISO 8601
 * durations have a separate parser.
 */
#include "core/DateTimeParser.h"

#include "core/CharClass.h"
#include "core/NumberConversions.h"
#include "core/StrUtils.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"

#include <cmath>
#include <optional>
#include <vector>

namespace zv {

TDateTimeFormatInfo TDateTimeFormatInfo::FromSettings(const TFormatSettings& s)
{
    TDateTimeFormatInfo info;
    info.ShortDatePattern = s.ShortDateFormat;
    info.ShortDatePattern2 = s.ShortDateFormat;
    info.AMDesignator = s.TimeAMString;
    info.PMDesignator = s.TimePMString;
    info.TimeSeparator = s.TimeSeparator;
    info.DateSeparator = s.DateSeparator;
    info.LongMonthNames = s.LongMonthNames;
    info.ShortMonthNames = s.ShortMonthNames;
    info.LongDayNames = s.LongDayNames;
    info.ShortDayNames = s.ShortDayNames;
    return info;
}

const TDateTimeFormatInfo& TDateTimeFormatInfo::Invariant()
{
    // Built once and kept for the life of the process, since each matcher holds a reference to it.
    static const TDateTimeFormatInfo invariant = FromSettings(InvariantFormatSettings().Settings());
    return invariant;
}

namespace {

using TList = std::vector<std::u16string_view>;

// The Japanese form closes its last literal: a quote left open never ends,
// and such a pattern would match no text at all.

const TList kYearMonthDay = {u"yyyy/M/dT", u"M/yyyy/dT", u"yyyy'年'M'月'd'日'", u"yyyy/MMMM/d", u"yyyy/d/MMM",
                             u"MMMM/d/yyyy", u"d/MMM/yyyy", u"MMMM/yyyy/d", u"d/yyyy/MMM", u"yy/MMMM/d",
                             u"yy/d/MMM", u"MMM/yy/d"};
// As in the other lists, an entry ending in T needs that letter in the text. In "2019-12-30T10:00"
// the first entry takes the date and the T, and a time pattern takes the rest.
const TList kYearDayMonth = {u"yyyy/M/dT", u"M/yyyy/dT", u"yyyy'年'M'月'd'日'", u"yyyy/d/MMMM", u"yyyy/MMM/d",
                             u"d/MMMM/yyyy", u"MMM/d/yyyy", u"d/yyyy/MMMM", u"MMM/yyyy/d", u"yy/d/M"};
const TList kDayMonthYear = {u"yyyy/M/dT", u"M/yyyy/dT", u"yyyy'年'M'月'd'日'", u"yyyy/MMMM/d", u"yyyy/d/MMM",
                             u"d/MMMM/yyyy", u"MMM/d/yyyy", u"MMMM/yyyy/d", u"d/yyyy/MMM", u"d/MMMM/yy",
                             u"yy/MMM/d", u"d/yy/MMM", u"yy/d/MMM", u"MMM/d/yy", u"MMM/yy/d"};
const TList kMonthDayYear = {u"yyyy/M/dT", u"M/yyyy/dT", u"yyyy'年'M'月'd'日'", u"yyyy/MMMM/d", u"yyyy/d/MMM",
                             u"MMMM/d/yyyy", u"d/MMM/yyyy", u"MMMM/yyyy/d", u"d/yyyy/MMM", u"MMMM/d/yy",
                             u"MMM/yy/d", u"d/MMM/yy", u"yy/MMM/d", u"d/yy/MMM", u"yy/d/MMM"};
const TList kOtherOrder = {u"yyyy/M/dT", u"yyyy/M/d", u"M/yyyy/dT", u"M/yyyy/d", u"yyyy'年'M'月'd'日'",
                           u"yyyy'-'M'-'dT", u"yyyy'-'M'-'d"};
// The first entry that uses up the text wins. For "10:15:30" the entries with a fraction fail for
// want of a point and those with zzz for want of a sign, so "H:m:s" is the first to fit.
const TList kTimes = {u"H:m:s.fff zzz", u"H:m:s.fffffffzzz", u"H:m:s.fffffff", u"H:m:s.ffffff",
                      u"H:m:s.ffffffzzz", u"H:m:s.fffff", u"H:m:s.ffff", u"H:m:s.fff", u"H:m:s.ff", u"H:m:s.f",
                      u"H:m:s tt zzz", u"H:m:szzz", u"H:m:s", u"H:mzzz", u"H:m", u"H tt", u"H'時'm'分's'秒'"};
// Two-field forms, tried when no full date fits. "5/3" becomes 5 March through "d/MMMM" here, and
// 3 May through "MMMM/d" in the next list. Build fills in the missing field.
const TList kShortDayFirst = {u"d/MMMM", u"MMM/yy", u"yyyy/MMMM"};
const TList kShortOther = {u"MMMM/d", u"d/MMM", u"yyyy/MMMM"};
// The longest fraction must come first. Digits beyond the count of f are skipped, so with the
// one-digit pattern in front ".25" would be read as 0.2; in this order it fails down to "ff" and
// gives 0.25.
const std::u16string kIsoPatterns[] = {
    u"yyyy-MM-ddTHH:mm:ss.fffffffK", u"yyyy-MM-ddTHH:mm:ss.ffffffK", u"yyyy-MM-ddTHH:mm:ss.fffffK",
    u"yyyy-MM-ddTHH:mm:ss.ffffK",    u"yyyy-MM-ddTHH:mm:ss.fffK",    u"yyyy-MM-ddTHH:mm:ss.ffK",
    u"yyyy-MM-ddTHH:mm:ss.fK",       u"yyyy-MM-ddTHH:mm:ssK",        u"yyyy-MM-ddTHH:mmK",
    u"yyyy-MM-dd"};

// One attempt to match a text; fresh state per attempt.
class TMatcher {
public:
    // Keeps a view of the text and a reference to info, so both must outlive the matcher.
    TMatcher(std::u16string_view text, const TDateTimeFormatInfo& info, bool lenient, int style)
        : text_(text), info_(info), invariant_(TDateTimeFormatInfo::Invariant()), lenient_(lenient),
          style_(style)
    {
    }

    // Runs one or two patterns over the same text; an empty second pattern means there is none.
    // Both write to the same fields, so a field read by the second replaces the one from the
    // first.
    TPatternMatch Run(std::u16string_view first, std::u16string_view second, TDateTime& result)
    {
        result = 0;
        // With a pattern ending in T, neither day names nor AM/PM words are skipped around the
        // fields.
        allowNames_ = !(EndsWithT(first) || EndsWithT(second));
        if (style_ & dtsAllowLeadingWhite)
            SkipWhite();
        if (!Pattern(first) || (!second.empty() && !Pattern(second)))
            return TPatternMatch::Fail;
        if (lenient_)
            SkipTrailingWords();
        if (style_ & dtsAllowTrailingWhite)
            SkipWhite();
        if (pos_ < text_.size()) {
            // Strict matching has to use the whole text. The test for position 0 also protects the
            // look at the character before it.
            if (!lenient_ || pos_ == 0)
                return TPatternMatch::Fail;
            const char16_t before = text_[pos_ - 1], next = text_[pos_];
            // A rest may only start at a real boundary. If a two-digit year takes "20" out of
            // "2019", digits stand on both sides of the cut, and the pattern has failed instead of
            // leaving "19" to a time pattern.
            const bool bothDigits = IsDigit(before) && IsDigit(next);
            const bool bothLetters = CharIsLetter(before) && CharIsLetter(next);
            return bothDigits || bothLetters ? TPatternMatch::Fail : TPatternMatch::TextRemains;
        }
        // Fields that make no real date, such as 31 April, count as a failed match, so the caller
        // moves on to its next pattern.
        return Build(result) ? TPatternMatch::Success : TPatternMatch::Fail;
    }

private:
    static bool EndsWithT(std::u16string_view p) { return !p.empty() && p.back() == u'T'; }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // Gives 0 at the end of the text. Since a separator from the settings could also be 0,
    // comparisons with one test AtEnd as well.
    char16_t Peek() const { return AtEnd() ? 0 : text_[pos_]; }

    void SkipWhite()
    {
        while (!AtEnd() && CharIsWhiteSpace(text_[pos_]))
            ++pos_;
    }

    bool SkipWhiteOrCommas()
    {
        const size_t start = pos_;
        while (!AtEnd() && (CharIsWhiteSpace(text_[pos_]) || text_[pos_] == u','))
            ++pos_;
        return pos_ > start;
    }

    // A name compared ignoring ASCII case; whole word when asked.
    bool MatchesName(std::u16string_view name, bool wholeWord) const
    {
        // An empty name never matches; otherwise settings without AM and PM words would match at
        // every position. The subtraction cannot wrap because pos_ stays within the text.
        if (name.empty() || text_.size() - pos_ < name.size())
            return false;
        for (size_t i = 0; i < name.size(); ++i)
            if (AsciiUpper(text_[pos_ + i]) != AsciiUpper(name[i]))
                return false;
        if (wholeWord) {
            const size_t end = pos_ + name.size();
            // A letter right after the name means that it is only the start of a longer word.
            if (end < text_.size() && CharIsLetter(text_[end]))
                return false;
        }
        return true;
    }

    // Looks a name up from the last entry to the first; in lenient mode the
    // invariant names count too, the longer of an entry's names first.
    template <size_t N>
    int ReadName(const std::array<std::u16string, N>* lists[], int listCount, bool wholeWord)
    {
        // Returns the index of the entry found and moves past it, or -1 with the position
        // unchanged. When several entries match, the last one wins.
        for (int e = static_cast<int>(N) - 1; e >= 0; --e) {
            std::u16string_view best;
            for (int l = 0; l < listCount; ++l) {
                const std::u16string& name = (*lists[l])[static_cast<size_t>(e)];
                // Taking the longest name of an entry matters: if "Mar" were taken from "March",
                // the "ch" would stay behind and break the rest of the match.
                if (name.size() > best.size() && MatchesName(name, wholeWord))
                    best = name;
            }
            if (!best.empty()) {
                pos_ += best.size();
                return e;
            }
        }
        return -1;
    }

    int ReadMonthName(bool longNames, bool shortNames, bool wholeWord = false)
    {
        // Four slots are enough: long and short names, each from the settings and from the
        // invariant info.
        const std::array<std::u16string, 12>* lists[4];
        int n = 0;
        if (longNames) {
            lists[n++] = &info_.LongMonthNames;
            if (lenient_) lists[n++] = &invariant_.LongMonthNames;
        }
        if (shortNames) {
            lists[n++] = &info_.ShortMonthNames;
            if (lenient_) lists[n++] = &invariant_.ShortMonthNames;
        }
        // The result counts from 0 for the first month, so Element adds 1 before storing it.
        return ReadName<12>(lists, n, wholeWord);
    }

    int ReadDayName(bool longNames, bool shortNames, bool wholeWord)
    {
        const std::array<std::u16string, 7>* lists[4];
        int n = 0;
        if (longNames) {
            lists[n++] = &info_.LongDayNames;
            if (lenient_) lists[n++] = &invariant_.LongDayNames;
        }
        if (shortNames) {
            lists[n++] = &info_.ShortDayNames;
            if (lenient_) lists[n++] = &invariant_.ShortDayNames;
        }
        return ReadName<7>(lists, n, wholeWord);
    }

    // 0 AM, 1 PM, -1 none.
    int ReadDesignator(bool wholeWord)
    {
        const std::u16string_view none;
        // The settings' own words come first and the invariant ones second. Outside lenient mode
        // the second slot is empty and so matches nothing.
        const std::u16string_view am[2] = {info_.AMDesignator,
                                           lenient_ ? std::u16string_view(invariant_.AMDesignator) : none};
        const std::u16string_view pm[2] = {info_.PMDesignator,
                                           lenient_ ? std::u16string_view(invariant_.PMDesignator) : none};
        for (int i = 0; i < 2; ++i) {
            if (MatchesName(am[i], wholeWord)) {
                pos_ += am[i].size();
                return 0;
            }
            if (MatchesName(pm[i], wholeWord)) {
                pos_ += pm[i].size();
                return 1;
            }
        }
        return -1;
    }

    bool SetDayOfWeek(int dow)
    {
        // A day name may be repeated, but two different ones contradict each other and fail the
        // match.
        if (dayOfWeek_ >= 0 && dayOfWeek_ != dow)
            return false;
        dayOfWeek_ = dow;
        return true;
    }

    bool SetDesignator(int ampm)
    {
        // The same rule for AM and PM: repeating one is accepted, mixing both is not.
        if (ampm_ >= 0 && ampm_ != ampm)
            return false;
        ampm_ = ampm;
        return true;
    }

    // Before the first field of a pattern: universal-time marks, designators,
    // day names, white space and commas, in any order.
    bool SkipLeadingWords()
    {
        // Goes round until a pass moves nothing, which also ends the loop. In "Monday, 5 March"
        // the first pass takes the name, the second the comma and space, and the third stops at
        // the digit.
        for (;;) {
            const size_t start = pos_;
            SkipWhiteOrCommas();
            // Asks for a whole word, so a longer word that merely begins with these letters is
            // left alone.
            if (MatchesName(u"GMT", true)) {
                pos_ += 3;
                utc_ = true;
            } else if (MatchesName(u"Z", true)) {
                pos_ += 1;
                utc_ = true;
            } else if (allowNames_) {
                const int ampm = ReadDesignator(true);
                if (ampm >= 0) {
                    if (!SetDesignator(ampm))
                        return false;
                } else {
                    const int dow = ReadDayName(true, true, true);
                    if (dow >= 0 && !SetDayOfWeek(dow))
                        return false;
                }
            }
            if (pos_ == start)
                return true;
        }
    }

    // After the last pattern: a designator or universal-time mark written
    // after the time ("12:30 PM") belongs to it.
    void SkipTrailingWords()
    {
        for (;;) {
            const size_t start = pos_;
            SkipWhite();
            bool consumed = false;
            if (MatchesName(u"GMT", true)) {
                pos_ += 3;
                utc_ = consumed = true;
            } else if (MatchesName(u"Z", true)) {
                pos_ += 1;
                // A designator is taken only if none was read so far. A second one stays in the
                // text, where the rest of the match has to deal with it.
                utc_ = consumed = true;
            } else if (allowNames_ && ampm_ < 0) {
                ampm_ = ReadDesignator(true);
                consumed = ampm_ >= 0;
            }
            if (!consumed) {
                // White space before further text stays for the boundary test.
                if (!AtEnd())
                    pos_ = start;
                return;
            }
        }
    }

    // Reads minDigits..maxDigits digits (greedy).
    bool ReadNumber(int minDigits, int maxDigits, int& value, int* digitsRead = nullptr)
    {
        // Stops at maxDigits even when more digits follow. Digits are used up also when too few
        // are found, which does no harm because a failed element ends the attempt. The callers ask
        // for four digits at most, so the value cannot overflow.
        int n = 0;
        value = 0;
        while (n < maxDigits && !AtEnd() && IsDigit(text_[pos_])) {
            value = value * 10 + (text_[pos_] - u'0');
            ++pos_;
            ++n;
        }
        if (digitsRead)
            *digitsRead = n;
        return n >= minDigits;
    }

    // With free inner white space a two-digit field may be written with one digit, so "dd" also
    // takes "5".
    int MinDigits(int fixedWidth) const { return (style_ & dtsAllowInnerWhite) ? 1 : fixedWidth; }

    static size_t Run(std::u16string_view p, size_t i)
    {
        // Length of the run of equal characters at i. It is the width of a field; literals ignore
        // it and advance one character at a time.
        size_t n = 1;
        while (i + n < p.size() && p[i + n] == p[i])
            ++n;
        return n;
    }

    bool Pattern(std::u16string_view p)
    {
        // White space at the ends of the pattern is dropped when the style lets the text have any
        // amount there, since the pattern would otherwise demand some.
        if (style_ & dtsAllowLeadingWhite)
            while (!p.empty() && CharIsWhiteSpace(p.front()))
                p.remove_prefix(1);
        if (style_ & dtsAllowTrailingWhite)
            while (!p.empty() && CharIsWhiteSpace(p.back()))
                p.remove_suffix(1);
        if (lenient_ && !SkipLeadingWords())
            return false;
        const bool freeWhite = lenient_ || (style_ & dtsAllowInnerWhite);
        size_t i = 0;
        while (i < p.size()) {
            const char16_t c = p[i];
            if (CharIsWhiteSpace(c)) {
                while (i < p.size() && CharIsWhiteSpace(p[i]))
                    ++i;
                if (freeWhite) {
                    // Lenient mode accepts missing white space, so "10PM" fits "H tt". With merely
                    // a free inner style at least one white-space character or comma must be
                    // there.
                    if (!SkipWhiteOrCommas() && !lenient_)
                        return false;
                } else {
                    // A strict run of pattern white space, however long, stands for exactly one
                    // white-space character or comma.
                    if (AtEnd() || !(CharIsWhiteSpace(Peek()) || Peek() == u','))
                        return false;
                    ++pos_;
                }
                continue;
            }
            // White space of the text where the pattern has none is skipped
            // too when white space is free (a lenient "/" sees it itself).
            if (c == u'/') {
                ++i;
                if (freeWhite && !lenient_)
                    SkipWhite();
                if (!DateSeparator())
                    return false;
                continue;
            }
            if (freeWhite)
                SkipWhite();
            // Element moves i itself, because a quoted literal or an optional fraction spans more
            // than this run.
            const size_t n = Run(p, i);
            if (!Element(p, i, n))
                return false;
        }
        return true;
    }

    bool DateSeparator()
    {
        // Strict matching wants exactly the separator of the settings, whichever character that
        // is.
        if (!lenient_) {
            if (Peek() != info_.DateSeparator || AtEnd())
                return false;
            ++pos_;
            return true;
        }
        // Lenient matching takes nearly any punctuation, so "5-3-2019" fits "d/MMMM/yyyy". The
        // colon and the time separator are left out; otherwise "10:15" could be read as a day and
        // a month.
        auto isSeparator = [&](char16_t ch) {
            return !IsDigit(ch) && !CharIsLetter(ch) && ch != info_.TimeSeparator && ch != u':' &&
                   !CharIsWhiteSpace(ch);
        };
        // White space or commas are a separator by themselves, as in "5 March 2019". One
        // punctuation mark may follow them, as in "5 - March".
        if (SkipWhiteOrCommas()) {
            if (!AtEnd() && isSeparator(Peek()))
                ++pos_;
            return true;
        }
        if (AtEnd() || !isSeparator(Peek()))
            return false;
        ++pos_;
        return true;
    }

    // One pattern element at p[i] repeated n times; advances i.
    bool Element(std::u16string_view p, size_t& i, size_t n)
    {
        // Day and month numbers are stored unchecked, and Build rejects impossible dates. Hours,
        // minutes and seconds are range-checked here.
        const char16_t c = p[i];
        int v = 0;
        switch (c) {
        case u'd':
            i += n;
            // One or two letters mean a day number, more mean a day name.
            if (n <= 2) {
                if (!ReadNumber(n == 1 ? 1 : MinDigits(2), 2, v))
                    return false;
                day_ = v;
                return true;
            }
            {
                // A strict pattern separates long names (four letters or more) from short ones
                // (three); lenient matching takes either.
                const int dow = lenient_ ? ReadDayName(true, true, false) : ReadDayName(n >= 4, n == 3, false);
                return dow >= 0 && SetDayOfWeek(dow);
            }
        case u'M':
            i += n;
            if (n == 1 || (n == 2 && !lenient_)) {
                if (!ReadNumber(n == 1 ? 1 : MinDigits(2), 2, v))
                    return false;
                month_ = v;
                return true;
            }
            if (n == 2)
                return false;  // lenient lists never use MM
            // Lets the lenient lists serve numeric months too: "d/MMMM/yyyy" reads "5/3/2019" as 5
            // March 2019. The result of ReadNumber needs no test because a digit is known to be
            // there.
            if (lenient_ && n >= 4 && IsDigit(Peek())) {
                ReadNumber(1, 2, v);
                month_ = v;
                return true;
            }
            v = lenient_ ? ReadMonthName(true, true) : ReadMonthName(n >= 4, n == 3);
            if (v < 0)
                return false;
            month_ = v + 1;
            return true;
        case u'y': {
            i += n;
            int digits = 0;
            bool ok;
            if (n == 1) ok = ReadNumber(1, 2, v, &digits);
            else if (n == 2) ok = ReadNumber(MinDigits(2), 2, v, &digits);
            else ok = ReadNumber(lenient_ ? 3 : MinDigits(4), 4, v, &digits);
            if (!ok)
                return false;
            // Years of one or two digits fall between 1930 and 2029: 29 gives 2029, 30 gives 1930.
            // The test counts the digits read and not the pattern letters, so it also covers a
            // short year that "yyyy" accepted.
            if (digits <= 2)
                v += v < 30 ? 2000 : 1900;
            year_ = v;
            return true;
        }
        case u'h':
        case u'H':
            i += n;
            if (!ReadNumber(n == 1 ? 1 : MinDigits(2), 2, v))
                return false;
            if (c == u'h') {
                if (v > 12)
                    return false;
                // 12 on a twelve-hour clock is stored as 0, so that Build only has to add 12 for
                // PM: 12 PM gives 0 + 12 = 12, and 12 AM stays 0.
                hour_ = v == 12 ? 0 : v;
                hour24_ = false;
            } else {
                if (v > 23)
                    return false;
                hour_ = v;
                hour24_ = true;
            }
            return true;
        case u'm':
        case u's':
            i += n;
            if (!ReadNumber(n == 1 ? 1 : MinDigits(2), 2, v) || v > 59)
                return false;
            (c == u'm' ? minute_ : second_) = v;
            return true;
        case u'f':
        case u'F':
            i += n;
            return Fraction(c == u'f', n);
        case u't':
            i += n;
            return Designator(n);
        case u'z':
            i += n;
            return ZoneOffset(n);
        case u'K':
            ++i;
            return ZoneK();
        case u':':
            ++i;
            // The pattern's colon stands for the time separator of the settings. A real colon is
            // accepted besides it only in lenient mode.
            if (!AtEnd() && (Peek() == info_.TimeSeparator || (lenient_ && Peek() == u':'))) {
                ++pos_;
                return true;
            }
            return false;
        case u'.':
            ++i;
            if (Peek() == u'.' && !AtEnd()) {
                ++pos_;
                return true;
            }
            // ".FFF": the whole fraction is optional.
            if (i < p.size() && p[i] == u'F') {
                // Skips the F letters along with the point, so a text that ends after the seconds
                // still fits.
                i += Run(p, i);
                return true;
            }
            return false;
        case u'\'':
        case u'"': {
            // A quote that is never closed fails the match at once.
            const size_t close = p.find(c, i + 1);
            if (close == std::u16string_view::npos)
                return false;
            const std::u16string_view lit = p.substr(i + 1, close - i - 1);
            i = close + 1;
            // Quoted text has to match exactly, including case, unlike the names.
            if (text_.substr(pos_, lit.size()) != lit)
                return false;
            pos_ += lit.size();
            return true;
        }
        case u'\\':
            if (i + 1 >= p.size())
                return false;
            // Steps over the backslash and the character it escapes; p[i - 1] is then that
            // character.
            i += 2;
            if (AtEnd() || Peek() != p[i - 1])
                return false;
            ++pos_;
            return true;
        case u'%':
            // A percent sign takes nothing from the text; the pattern letter after it is handled
            // on the next round.
            ++i;
            return true;
        default:
            ++i;
            // Any other character stands for itself and must match in case, which includes the T
            // of the date patterns.
            if (AtEnd() || Peek() != c)
                return false;
            ++pos_;
            return true;
        }
    }

    bool Fraction(bool exact, size_t n)
    {
        // More than seven fraction letters are refused.
        if (n > 7)
            return false;
        int digits = 0;
        double value = 0, scale = 1;
        // Reads at most n digits and keeps the scale in step: "25" gives 25 / 100 = 0.25.
        while (digits < static_cast<int>(n) && !AtEnd() && IsDigit(Peek())) {
            value = value * 10 + (Peek() - u'0');
            scale *= 10;
            ++pos_;
            ++digits;
        }
        // f needs all n digits, or one if inner white space is free. F accepts any number of
        // digits, even none.
        if (exact && digits < (style_ & dtsAllowInnerWhite ? 1 : static_cast<int>(n)))
            return false;
        while (!AtEnd() && IsDigit(Peek()))
            ++pos_;  // finer digits are read and ignored
        fraction_ = value / scale;
        return true;
    }

    bool Designator(size_t n)
    {
        // Settings without an AM word have nothing to read here, so no text is used up. Strict
        // matching records AM. Lenient matching leaves the designator open, so that a word after
        // the time can still set it.
        if (info_.AMDesignator.empty() && (AtEnd() || !CharIsLetter(Peek()))) {
            if (!lenient_)
                return SetDesignator(0);
            return true;
        }
        if (n == 1) {
            if (AtEnd())
                return false;
            const char16_t ch = AsciiUpper(Peek());
            // An empty designator gives 0, which no ordinary character equals.
            auto first = [](std::u16string_view d) { return d.empty() ? char16_t(0) : AsciiUpper(d[0]); };
            int ampm = -1;
            // AM is tested first, so it wins when both words begin with the same letter.
            if (ch == first(info_.AMDesignator) || (lenient_ && ch == first(invariant_.AMDesignator)))
                ampm = 0;
            else if (ch == first(info_.PMDesignator) || (lenient_ && ch == first(invariant_.PMDesignator)))
                ampm = 1;
            if (ampm < 0)
                return false;
            ++pos_;
            return SetDesignator(ampm);
        }
        const int ampm = ReadDesignator(false);
        return ampm >= 0 && SetDesignator(ampm);
    }

    bool ZoneOffset(size_t n)
    {
        if (AtEnd() || (Peek() != u'+' && Peek() != u'-'))
            return false;
        // The offset is read and checked for range, while the hour and minute fields stay as
        // written in the text.
        ++pos_;
        int hours = 0, minutes = 0;
        if (n == 1)
            return ReadNumber(1, 2, hours) && hours <= 23;
        if (n == 2)
            return ReadNumber(MinDigits(2), 2, hours) && hours <= 23;
        if (!ReadNumber(1, 2, hours) || hours > 23)
            return false;
        // From three letters on, minutes follow the hours, with or without a separator: "+05:30"
        // and "+0530" both fit. Lenient matching also accepts the hours alone, as in "+5".
        if (!AtEnd() && (Peek() == info_.TimeSeparator || Peek() == u':'))
            ++pos_;
        else if (lenient_ && !IsDigit(Peek()))
            return true;
        return ReadNumber(2, 2, minutes) && minutes <= 59;
    }

    bool ZoneK()
    {
        // Accepts Z, an offset or nothing, so one ISO pattern covers texts with and without a
        // zone. This Z is case-sensitive.
        if (Peek() == u'Z' && !AtEnd()) {
            ++pos_;
            utc_ = true;
            return true;
        }
        if (AtEnd() || (Peek() != u'+' && Peek() != u'-'))
            return true;  // no zone at all
        ++pos_;
        int hours = 0, minutes = 0;
        // Unlike zzz, the hours here need exactly two digits.
        if (!ReadNumber(2, 2, hours) || hours > 23)
            return false;
        if (!AtEnd() && Peek() == info_.TimeSeparator)
            ++pos_;
        return ReadNumber(2, 2, minutes) && minutes <= 59;
    }

    bool Build(TDateTime& result)
    {
        // A field of -1 was not in the text; missing time fields count as 0.
        int hour = hour_ < 0 ? 0 : hour_;
        if (ampm_ >= 0 && hour_ >= 0) {
            // With a 24-hour field, strict matching refuses a designator that contradicts the
            // hour: both 10 with PM and 15 with AM fail.
            if (!lenient_ && hour24_ && ((ampm_ == 1 && hour < 12) || (ampm_ == 0 && hour > 11)))
                return false;
            // 3 PM becomes 15 and 12 AM becomes 0. An hour that already suits its designator, such
            // as 15 with PM, is left as it is.
            if (ampm_ == 1 && hour < 12)
                hour += 12;
            else if (ampm_ == 0 && hour == 12)
                hour = 0;
        }
        TDateTime date = 0;
        if (year_ < 0 && month_ < 0 && day_ < 0) {
            // A time without a date gets day 0 if the style asks for that, otherwise today.
            date = (style_ & dtsNoCurrentDateDefault) ? 0 : Today();
        } else {
            // A missing year is the current one, and a missing month or day is 1, so "2019/March"
            // gives 1 March 2019.
            const int year = year_ >= 0 ? year_ : DecodeDateTime(Today()).Year;
            if (!TryEncodeDate(year, month_ >= 0 ? month_ : 1, day_ >= 0 ? day_ : 1, date))
                return false;
        }
        // A day name has to agree with the date. DayOfWeek counts from 1, the name lists from 0.
        if (dayOfWeek_ >= 0 && DayOfWeek(date) != dayOfWeek_ + 1)
            return false;
        const int minute = minute_ < 0 ? 0 : minute_;
        const int second = second_ < 0 ? 0 : second_;
        if (hour > 23)
            return false;
        // Whole milliseconds of the fraction; a fraction above 0.999 rounds.
        const int64_t ms = fraction_ <= 0.999 ? static_cast<int64_t>(fraction_ * 1000)
                                              : static_cast<int64_t>(std::llround(fraction_ * 1000));
        // ms can be 1000 after rounding, as with a fraction of 0.9996; the sum then simply carries
        // it into the next second.
        const int64_t total = ((hour * 60LL + minute) * 60 + second) * 1000 + ms;
        int64_t dateMs;
        if (!TryDateTimeToMilliseconds(date, dateMs))
            return false;
        result = MillisecondsToDateTime(dateMs + total);
        return true;
    }

    std::u16string_view text_;
    const TDateTimeFormatInfo& info_;
    const TDateTimeFormatInfo& invariant_;
    bool lenient_;
    int style_;
    bool allowNames_ = true;
    // Next character to read; it never goes beyond the size of the text, which the substr calls
    // and size subtractions depend on.
    size_t pos_ = 0;
    // -1 means not read, which keeps a missing field apart from a zero that was written.
    int year_ = -1, month_ = -1, day_ = -1;
    int hour_ = -1, minute_ = -1, second_ = -1;
    // Whether the hour came from H and not h; the strict check of the designator in Build needs
    // it.
    bool hour24_ = false;
    double fraction_ = 0;
    int ampm_ = -1;
    int dayOfWeek_ = -1;
    bool utc_ = false;
};

TPatternMatch Match(std::u16string_view text, std::u16string_view first, std::u16string_view second,
                    const TDateTimeFormatInfo& info, bool lenient, int style, TDateTime& result)
{
    TMatcher m(text, info, lenient, style);
    return m.Run(first, second, result);
}

// Chooses the list by where d, M and y first occur in the short date pattern: "dd.MM.yyyy" gives
// day, month, year, and "yyyy-MM-dd" gives year, month, day. If a letter is missing, only the
// forms that begin with a year or spell out a fixed order are left.
const TList& OrderList(const std::u16string& pattern)
{
    const size_t d = pattern.find(u'd');
    size_t m = pattern.find(u'M');
    if (m == std::u16string::npos)
        m = pattern.find(u'm');
    const size_t y = pattern.find(u'y');
    if (d == std::u16string::npos || m == std::u16string::npos || y == std::u16string::npos)
        return kOtherOrder;
    if (y < m) {
        if (m < d)
            return kYearMonthDay;
        if (y < d)
            return kYearDayMonth;
        return kOtherOrder;
    }
    if (d < m)
        return kDayMonthYear;
    if (d < y)
        return kMonthDayYear;
    // Month, year, day: an order that has no list of its own.
    return kOtherOrder;
}

const std::u16string kNotValid = u"String was not recognized as a valid DateTime.";

// The lenient front end. On failure, message tells why.
bool Lenient(std::u16string_view text, const TFormatSettings& settings, int style, TDateTime& result,
             std::u16string& message)
{
    result = 0;
    // Set in advance, so every failure has a message; only an undefined day and month order
    // replaces it.
    message = kNotValid;
    if (text.empty())
        return false;
    const std::u16string& shortDate = settings.ShortDateFormat;
    const size_t d = shortDate.find(u'd');
    size_t m = shortDate.find(u'M');
    if (m == std::u16string::npos)
        m = shortDate.find(u'm');
    // Needs day and month only, whereas OrderList also wants a year. With a pattern such as "d/M"
    // the dates come from kOtherOrder, yet the short forms are still tried.
    const bool orderKnown = d != std::u16string::npos && m != std::u16string::npos;
    // Every pattern of the lists holds a number field: a text without digits
    // is no date, and most texts of a sheet end here.
    if (text.find_first_of(u"0123456789") == std::u16string_view::npos) {
        if (!orderKnown)
            message = u"Order of month and date is not defined by " + shortDate;
        return false;
    }
    // Made only after the digit test, because it copies all month and day names.
    const TDateTimeFormatInfo info = TDateTimeFormatInfo::FromSettings(settings);
    const TList& dates = OrderList(info.ShortDatePattern);
    for (std::u16string_view date : dates) {
        const TPatternMatch r = Match(text, date, u"", info, true, style, result);
        if (r == TPatternMatch::Success)
            return true;
        // The date fitted and more text follows, so the same date is tried again with each time
        // pattern. Every attempt starts from the beginning of the text.
        if (r == TPatternMatch::TextRemains)
            for (std::u16string_view time : kTimes)
                if (Match(text, date, time, info, true, style, result) == TPatternMatch::Success)
                    return true;
    }
    // Without a known order a text like "5/3" cannot be decided, so the short forms and the
    // patterns beginning with a time are not tried.
    if (!orderKnown) {
        message = u"Order of month and date is not defined by " + info.ShortDatePattern;
        result = 0;
        return false;
    }
    const TList& shortForms = d < m ? kShortDayFirst : kShortOther;
    for (std::u16string_view form : shortForms)
        if (Match(text, form, u"", info, true, style, result) == TPatternMatch::Success)
            return true;
    // Last come a time alone and a time followed by a date, as in "10:15 5/3/2019". A second
    // pattern is tried only if the time fitted and left some text.
    for (std::u16string_view time : kTimes) {
        const TPatternMatch r = Match(text, time, u"", info, true, style, result);
        if (r == TPatternMatch::Success)
            return true;
        if (r != TPatternMatch::TextRemains)
            continue;
        for (std::u16string_view form : shortForms)
            if (Match(text, time, form, info, true, style, result) == TPatternMatch::Success)
                return true;
        // Dates ending in T are passed over, since they expect a time to follow. No entry of the
        // lists is empty, which back() relies on.
        for (std::u16string_view date : dates)
            if (date.back() != u'T' && Match(text, time, date, info, true, style, result) == TPatternMatch::Success)
                return true;
    }
    result = 0;
    return false;
}

} // namespace

TPatternMatch MatchDateTimePattern(std::u16string_view text, std::u16string_view firstPattern,
                                   std::u16string_view secondPattern, const TDateTimeFormatInfo& info,
                                   bool lenient, int style, TDateTime& result)
{
    return Match(text, firstPattern, secondPattern, info, lenient, style, result);
}

bool TryParseDateTime(std::u16string_view text, const TFormatSettings& settings, int style, TDateTime& result)
{
    std::u16string message;
    return Lenient(text, settings, style, result, message);
}

TDateTime ParseDateTime(std::u16string_view text, const TFormatSettings& settings, int style)
{
    TDateTime result;
    std::u16string message;
    // The message from Lenient becomes the text of the exception.
    if (!Lenient(text, settings, style, result, message))
        throw EConvertError(message);
    return result;
}

TDateTime ParseDateTimeByKind(std::u16string_view text, int settingsKind)
{
    // Only 1 selects the settings of GetFormatSettings; every other value means the invariant
    // ones.
    const TFormatSettings& s =
        settingsKind == 1 ? GetFormatSettings().Settings() : InvariantFormatSettings().Settings();
    return ParseDateTime(text, s, dtsNoCurrentDateDefault);
}

bool TryParseDateTimeCurrent(std::u16string_view text, TDateTime& result)
{
    return TryParseDateTime(text, GetFormatSettings().Settings(), dtsNoCurrentDateDefault, result);
}

bool TryParseDateTimeExact(std::u16string_view text, std::span<const std::u16string> patterns,
                           const TFormatSettings& settings, TDateTime& result, int style)
{
    result = 0;
    const TDateTimeFormatInfo info = TDateTimeFormatInfo::FromSettings(settings);
    for (const std::u16string& pattern : patterns) {
        // An empty pattern counts as blank as well. It has to be skipped because it would match an
        // empty text and give a date that nobody wrote.
        bool blank = true;
        for (char16_t c : pattern)
            blank = blank && CharIsWhiteSpace(c);
        if (blank)
            continue;
        // The first pattern that fits decides the result, so the caller's order matters when a
        // text fits several.
        if (Match(text, pattern, u"", info, false, style, result) == TPatternMatch::Success)
            return true;
    }
    result = 0;
    return false;
}

bool TryParseDateTimeExactCurrent(std::u16string_view text, std::span<const std::u16string> patterns,
                                  TDateTime& result)
{
    return TryParseDateTimeExact(text, patterns, GetFormatSettings().Settings(), result, dtsNoCurrentDateDefault);
}

TDateTime ParseIso8601DateTime(std::u16string_view text)
{
    TDateTime result;
    // Because of the last pattern a date alone is accepted too; its time is then midnight.
    if (!TryParseDateTimeExact(text, kIsoPatterns, InvariantFormatSettings().Settings(), result,
                               dtsNoCurrentDateDefault))
        throw EZuraVezException(u"Can't parse the ISO8601 Date \"" + std::u16string(text) + u"\"");
    return result;
}

// Reads a duration of weeks, days, hours, minutes and seconds into days: "P1DT12H" gives 1 + 12 /
// 24 = 1.5, and "-P1W" gives -7. Years and months, which have no fixed length in days, are
// refused. On failure days keeps its old value.
bool TryParseIsoDuration(std::u16string_view text, double& days)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (negative)
        ++i;
    if (i >= text.size() || text[i] != u'P')
        return false;
    ++i;
    bool inTime = false, any = false;
    double total = 0;
    char16_t lastUnit = 0;
    while (i < text.size()) {
        if (text[i] == u'T') {
            // A second T is an error.
            if (inTime)
                return false;
            inTime = true;
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < text.size() && ((text[i] >= u'0' && text[i] <= u'9') || text[i] == u'.'))
            ++i;
        // Each unit needs a number before it, and a number at the very end has no unit.
        if (i == start || i >= text.size())
            return false;
        const std::optional<double> number = TryParseDouble(text.substr(start, i - start), InvariantFormatSettings().Settings());
        if (!number)
            return false;
        const char16_t unit = text[i++];
        // Units in their order, each once: W D, then after T: H M S.
        static constexpr std::u16string_view DateUnits = u"WD", TimeUnits = u"HMS";
        const std::u16string_view units = inTime ? TimeUnits : DateUnits;
        const size_t at = units.find(unit);
        // A unit must come later in its list than the one before, so "PT5M1H" fails: M is at 1 and
        // H at 0. After the T the last date unit is not found in the time list and sets no limit,
        // so the order starts anew.
        if (at == std::u16string_view::npos || (lastUnit != 0 && units.find(lastUnit) != std::u16string_view::npos &&
                                                 units.find(lastUnit) >= at))
            return false;
        lastUnit = unit;
        // Both arrays follow the order of DateUnits and TimeUnits, because one index serves the
        // letter and its factor.
        static constexpr double DaysPerDateUnit[] = {7, 1};
        static constexpr double DaysPerTimeUnit[] = {1.0 / 24, 1.0 / 1440, 1.0 / 86400};
        total += *number * (inTime ? DaysPerTimeUnit[at] : DaysPerDateUnit[at]);
        any = true;
    }
    // A bare "P" or "PT" has no value and fails, as does a sum too large for a double.
    if (!any || !std::isfinite(total))
        return false;
    days = negative ? -total : total;
    return true;
}

} // namespace zv
