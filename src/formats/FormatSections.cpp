// Splitting a format string into sections, choosing the section for a number,
// and compiling a section into the operations the renderer replays.
#include "formats/NumberFormatInternal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zv::nf {

// The copy is made code unit by code unit, so it has the same length as the input. The section
// compiler depends on this to use one index for both the original and the uppercase text.
std::u16string AsciiUpperCopy(std::u16string_view s)
{
    std::u16string u(s);
    for (char16_t& c : u)
        c = AsciiUpper(c);
    return u;
}

bool StartsWithAt(std::u16string_view s, size_t p, std::u16string_view what)
{
    // The range check comes first because s.size() - p is unsigned and would wrap for a p past the
    // end; compare would throw there.
    return p <= s.size() && s.size() - p >= what.size() && s.compare(p, what.size(), what) == 0;
}

namespace {

// Condition values are read with the invariant settings: '[<0.5]' always uses a point.
bool TryParseInvariantNumber(std::u16string_view text, double& value)
{
    size_t a = 0, b = text.size();
    while (a < b && text[a] == u' ')
        ++a;
    while (b > a && text[b - 1] == u' ')
        --b;
    // The 64 limit keeps the copy inside the 72-byte buffer; an all-space value ends here too.
    if (a == b || b - a > 64)
        return false;
    char buf[72];
    size_t n = 0;
    for (size_t i = a; i < b; ++i) {
        char16_t c = text[i];
        // Only these characters get through, so narrowing to char loses nothing and from_chars
        // never meets the words "inf" or "nan", which it would accept.
        bool ok = (c >= u'0' && c <= u'9') || c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-';
        if (!ok)
            return false;
        buf[n++] = char(c);
    }
    const char* first = buf;
    // from_chars rejects a leading plus sign, so it is stepped over here.
    if (*first == '+')
        ++first;
    auto r = std::from_chars(first, buf + n, value, std::chars_format::general);
    // The whole text has to be used up: "1.5.2" stops at the second point and fails, and "1e999"
    // fails as out of range.
    return r.ec == std::errc() && r.ptr == buf + n && std::isfinite(value);
}

// Takes q just past the '['. For "[<=0.5]" the operator moves q on by two and the text up to ']'
// gives 0.5. op may already be written when the result is false, so callers must test the result
// before using op or value.
bool ParseCondition(std::u16string_view f, size_t q, TCondOp& op, double& value)
{
    // Guarantees that both characters read below exist.
    if (!(f.size() > q + 2))
        return false;
    char16_t c0 = f[q], c1 = f[q + 1];
    // Two-character operators are tested before their one-character prefixes; otherwise "<=5"
    // would be read as '<' followed by the unparsable "=5".
    if (c0 == u'<' && c1 == u'=') {
        op = TCondOp::LessEq;
        q += 2;
    } else if (c0 == u'<' && c1 == u'>') {
        op = TCondOp::NotEq;
        q += 2;
    } else if (c0 == u'>' && c1 == u'=') {
        op = TCondOp::GreaterEq;
        q += 2;
    } else if (c0 == u'<') {
        op = TCondOp::Less;
        ++q;
    } else if (c0 == u'=') {
        op = TCondOp::Eq;
        ++q;
    } else if (c0 == u'>') {
        op = TCondOp::Greater;
        ++q;
    } else {
        return false;
    }
    size_t close = f.find(u']', q);
    if (close == std::u16string_view::npos)
        return false;
    return TryParseInvariantNumber(f.substr(q, close - q), value);
}

// x is the number being formatted and v the constant from the condition. TCondOp::None falls to
// the default and matches nothing.
bool CondMatches(TCondOp op, double v, double x)
{
    switch (op) {
    case TCondOp::Less: return x < v;
    case TCondOp::LessEq: return x <= v;
    case TCondOp::NotEq: return x != v;
    case TCondOp::Eq: return x == v;
    case TCondOp::GreaterEq: return x >= v;
    case TCondOp::Greater: return x > v;
    default: return false;
    }
}

// Supplies NoSign for a section picked by its own condition. "[<0]" and "[<=-5]" admit no positive
// number and give true, while "[<5]" admits both signs and gives false. An equality gives true for
// whatever value it names.
bool CondNoSign(TCondOp op, double v)
{
    switch (op) {
    case TCondOp::Less:
    case TCondOp::LessEq: return v <= 0;
    case TCondOp::Eq: return true;
    default: return false;
    }
}

// The counterpart for an unconditional second section, which receives what the first section's
// condition refused. After "[>0]" only zero and negatives remain, so the result is true; after
// "[>100]" both 50 and -5 can arrive, so it is false.
bool CondComplementNoSign(TCondOp op, double v)
{
    switch (op) {
    case TCondOp::Less:
    case TCondOp::LessEq:
    case TCondOp::NotEq: return true;
    case TCondOp::Greater:
    case TCondOp::GreaterEq: return v <= 0;
    default: return false;
    }
}

// Four characters per step: the lookup runs for every cell.
uint64_t HashFormat(std::u16string_view s)
{
    // Mixing in the length separates texts that would otherwise feed the same values through the
    // loops.
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ s.size();
    size_t i = 0;
    for (; i + 4 <= s.size(); i += 4) {
        uint64_t block;
        // memcpy reads four 16-bit units without alignment or aliasing trouble. The value depends
        // on the machine's byte order, so it suits in-process use only.
        std::memcpy(&block, s.data() + i, 8);
        h = (h ^ block) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    for (; i < s.size(); ++i)
        h = (h ^ s[i]) * 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 29;
    return h;
}

// Walks one section from left to right and appends operations to the TCompiledSection it was
// given. Literal text gathers in lit_ and is written out before the next operation, which keeps
// the output in source order. S is only a view, so the section text must outlive the compiler.
class TSectionCompiler {
public:
    TSectionCompiler(std::u16string_view s, TCompiledSection& cs) : S(s), U(AsciiUpperCopy(s)), cs_(cs)
    {
        // Records the last place where a date letter or digit placeholder occurs, so Run can skip
        // those scans in the tail of the section.
        for (size_t i = 0; i < S.size(); ++i) {
            char16_t c = U[i];
            if (c == u'D' || c == u'Y' || c == u'M' || c == u'H' || c == u'S' || c == u'A' || c == u'*')
                lastDateLetter_ = long(i);
            if (c == u'0' || c == u'#' || c == u'?')
                lastPlaceholder_ = long(i);
        }
    }

    // Each pass tries the token kinds in a fixed order, and one pass may consume several of them.
    // p only moves when something is recognised, which is how the end of the loop detects an
    // unknown character.
    void Run(size_t p)
    {
        const size_t n = S.size();
        cs_.SystemLongDate = U.find(u"[$-F800]") != std::u16string::npos;
        cs_.SystemLongTime = !cs_.SystemLongDate && U.find(u"[$-F400]") != std::u16string::npos;
        size_t elapsedHourEnd = std::u16string::npos;
        while (p < n) {
            const size_t passStart = p;
            size_t end;
            std::u16string_view currency;
            const TFormatSettings* culture;
            if (ParseLocalePrefix(S, p, end, currency, culture)) {
                // The currency text is added before the SetLocale operation, whose flush then
                // places it ahead of the locale change.
                lit_.append(currency);
                if (culture)
                    Op({TOpKind::SetLocale, 0, 0, culture});
                p = end;
            }
            // Handles elapsed-time brackets made of one repeated letter: "[hh]" gives letter H
            // with count 2. A mixed run such as "[hm]" fails the ']' test and is dropped by the
            // general bracket step below.
            if (p + 1 < n && U[p] == u'[' && (U[p + 1] == u'H' || U[p + 1] == u'M' || U[p + 1] == u'S')) {
                char16_t letter = U[p + 1];
                size_t q = p + 1;
                while (q < n && U[q] == letter)
                    ++q;
                if (q < n && U[q] == u']') {
                    Op({TOpKind::Elapsed, letter, uint32_t(q - p - 1)});
                    hasTime_ = true;
                    if (letter == u'S')
                        cs_.RoundDigits = std::max(cs_.RoundDigits, 0);
                    p = q + 1;
                    // Remembers the spot right after "[h]". In "[h]:mm" the colon is not a literal
                    // token, so p is still here at the date step, which then scans without asking
                    // DateChunkAt and tells ScanDateChunk that elapsed hours came just before.
                    if (letter == u'H')
                        elapsedHourEnd = p;
                }
            }
            // Any other bracket is skipped. Only the "[$" form leaves text behind: what stands
            // between the '$' and the first '-' or ']'. Without a closing bracket the rest of the
            // section is consumed.
            if (p < n && S[p] == u'[') {
                if (p + 1 < n && S[p + 1] == u'$') {
                    size_t r = S.find_first_of(u"-]", p + 2);
                    lit_.append(S.substr(p + 2, (r == std::u16string_view::npos ? n : r) - (p + 2)));
                }
                size_t close = S.find(u']', p);
                p = close == std::u16string_view::npos ? n : close + 1;
            }
            if (p < n)
                p += LiteralToken(S, p, lit_);
            if (p < n && long(p) <= lastDateLetter_ && (p == elapsedHourEnd || DateChunkAt(p))) {
                TDateChunk chunk;
                std::vector<const TFormatSettings*> cultures;
                size_t chunkEnd;
                if (ScanDateChunk(S, U, p, p == elapsedHourEnd, hasDate_, hasTime_, chunk, cultures, chunkEnd)) {
                    // Locale changes found inside the chunk go out first, so they are in force
                    // when the chunk is replayed.
                    for (const TFormatSettings* c : cultures)
                        Op({TOpKind::SetLocale, 0, 0, c});
                    // Only chunks that show seconds influence rounding, and the largest fraction
                    // length among them wins.
                    for (const TDateTok& t : chunk.Toks)
                        if (t.Kind == TDateTokKind::Second || t.Kind == TDateTokKind::Second2 ||
                            t.Kind == TDateTokKind::FracSeconds)
                            cs_.RoundDigits = std::max(cs_.RoundDigits, chunk.FracDigits);
                    cs_.Chunks.push_back(std::move(chunk));
                    Op({TOpKind::DateChunk, uint32_t(cs_.Chunks.size() - 1)});
                    p = chunkEnd;
                }
            }
            // Numeric parts are considered only while the section has shown no date or time.
            if (!hasDate_ && !hasTime_) {
                if (p >= n) {
                    ZeroShown(false);
                } else {
                    std::unique_ptr<TNumericPart> part;
                    if (long(p) <= lastPlaceholder_ && PlaceholderAt(p))
                        part = CompileNumeric(S, p, true);
                    if (part && part->HasPlaceholders) {
                        cs_.Numerics.push_back(std::move(part));
                        Op({TOpKind::Numeric, uint32_t(cs_.Numerics.size() - 1)});
                        // A numeric part takes the whole remainder of the section, so nothing
                        // after it is tokenised here.
                        p = n;
                    } else {
                        ZeroShown(true);
                    }
                }
            }
            if (p < n && S[p] == u'@') {
                Op({TOpKind::At});
                cs_.AtSeen = true;
                ++p;
            }
            // No step consumed anything in this pass. Unless the word General starts here, the
            // section ends with a Fallback operation; without the break the loop would never
            // finish.
            if (p == passStart) {
                if (StartsWithAt(U, p, u"GENERAL")) {
                    Op({TOpKind::General});
                    p += 7;
                    continue;
                }
                Op({TOpKind::Fallback});
                break;
            }
        }
        // Text gathered after the last operation would be lost without this flush.
        FlushLiteral();
        cs_.HasDate = hasDate_;
        cs_.HasTime = hasTime_;
    }

private:
    // Whether a date chunk (numeric part) read from p would find its token:
    // a scan that finds none runs to the section's end, so asking at each
    // position would make the section's compilation quadratic.
    bool DateChunkAt(size_t p)
    {
        const bool dateOrTime = hasDate_ || hasTime_;
        // The table depends on whether a date or time has been seen, so it is rebuilt when that
        // differs from the state it was made for. An empty table means not yet built.
        if (dateStarts_.empty() || dateStartsFor_ != dateOrTime) {
            dateStarts_ = DateChunkStarts(S, U, dateOrTime);
            dateStartsFor_ = dateOrTime;
        }
        return dateStarts_[p] != 0;
    }
    bool PlaceholderAt(size_t p)
    {
        if (placeholderStarts_.empty())
            placeholderStarts_ = PlaceholderStarts(S);
        return placeholderStarts_[p] != 0;
    }

    void FlushLiteral()
    {
        if (lit_.empty())
            return;
        // The operation stores offset and length in the shared pool: with "ab" already pooled,
        // adding "cd" records 2 and 2.
        cs_.Ops.push_back({TOpKind::Literal, uint32_t(cs_.Pool.size()), uint32_t(lit_.size())});
        cs_.Pool += lit_;
        lit_.clear();
    }
    void Op(TOp op)
    {
        FlushLiteral();
        cs_.Ops.push_back(op);
    }
    void ZeroShown(bool value)
    {
        // With no text pending, a second ZeroShown in a row replaces the value of the first, so
        // the latest one counts.
        if (lit_.empty() && !cs_.Ops.empty() && cs_.Ops.back().Kind == TOpKind::ZeroShown) {
            cs_.Ops.back().Arg = value;
            return;
        }
        Op({TOpKind::ZeroShown, value});
    }

    std::u16string_view S;
    std::u16string U;
    TCompiledSection& cs_;
    std::u16string lit_;
    bool hasDate_ = false, hasTime_ = false;
    // -1 means none found. The comparisons are signed, so no position then passes the limit test.
    long lastDateLetter_ = -1, lastPlaceholder_ = -1;
    std::vector<uint8_t> dateStarts_, placeholderStarts_;
    bool dateStartsFor_ = false;
};

} // namespace

// Appends the text of one literal token to lit and returns how many code units it used, or 0 if p
// starts something else. p must be inside s. The digit 0 is missing from the list because it is a
// placeholder.
size_t LiteralToken(std::u16string_view s, size_t p, std::u16string& lit)
{
    const size_t n = s.size();
    const char16_t c = s[p];
    auto charLen = [&](size_t q) {
        return (IsHighSurrogate(s[q]) && q + 1 < n && IsLowSurrogate(s[q + 1])) ? size_t(2) : size_t(1);
    };
    switch (c) {
    case u' ': case u'$': case u'(': case u')': case u'!': case u'^': case u'&': case u'\'': case u'-':
    case u'\u00B4': case u'~': case u'{': case u'}': case u'=': case u'<': case u'>': case u'/':
    case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': case u'8': case u'9':
        lit += c;
        return 1;
    case u'\\':
    case u'*': {
        // An escape character at the very end is consumed and adds nothing.
        if (p + 1 >= n)
            return 1;
        // A surrogate pair counts as one character, so it is never split.
        size_t len = charLen(p + 1);
        lit.append(s.substr(p + 1, len));
        return 1 + len;
    }
    case u'_':
        if (p + 1 >= n)
            return 1;
        // The character after '_' is consumed but only a single space is output, whatever that
        // character is.
        lit += u' ';
        return 1 + charLen(p + 1);
    case u'"': {
        size_t close = s.find(u'"', p + 1);
        // An unclosed quote takes everything to the end of the section as text.
        if (close == std::u16string_view::npos) {
            lit.append(s.substr(p + 1));
            return n - p;
        }
        lit.append(s.substr(p + 1, close - p - 1));
        return close + 1 - p;
    }
    default:
        return 0;
    }
}

std::unique_ptr<TCompiledSection> CompileSection(std::u16string_view text, size_t start)
{
    auto cs = std::make_unique<TCompiledSection>();
    // An overlong section is not analysed at all; its only operation is Fallback.
    if (text.size() > MaxInterpretedSection) {
        cs->Ops.push_back({TOpKind::Fallback});
        return cs;
    }
    TSectionCompiler compiler(text, *cs);
    compiler.Run(start);
    return cs;
}

std::unique_ptr<TFormatSections> ParseFormatSections(std::u16string_view f)
{
    auto fs = std::make_unique<TFormatSections>();
    fs->FormatText.assign(f);
    const size_t n = f.size();
    if (n > 0) {
        // i scans, s is the start of the current section and j its index.
        size_t j = 0, s = 0, i = 0;
        bool quoted = false, stopped = false;
        while (i < n) {
            char16_t c = f[i];
            if (quoted) {
                quoted = c != u'"';
                ++i;
                continue;
            }
            if (c == u'"') {
                quoted = true;
                ++i;
            } else if (c == u'*' || c == u'_' || c == u'\\') {
                // Skips the escaped character as well, so "\;" does not split. i may step past n,
                // which simply ends the loop.
                i += 2;
            } else if (c == u'[') {
                TCondOp op;
                double v;
                // A condition belongs to the section being scanned; a later valid one in the same
                // section replaces it.
                if (ParseCondition(f, i + 1, op, v)) {
                    fs->Sections[j].Cond = op;
                    fs->Sections[j].CondValue = v;
                }
                size_t close = f.find(u']', i + 1);
                i = close == std::u16string_view::npos ? n : close + 1;
            } else if (c == u';') {
                if (i > s)
                    fs->Sections[j].Text.assign(f.substr(s, i - s));
                fs->Count = int(j) + 1;
                // The fourth separator ends the scan, which keeps j at 3 or below. In "a;b;c;d;e"
                // the "e" is ignored.
                if (fs->Count == 4) {
                    stopped = true;
                    break;
                }
                s = i + 1;
                ++j;
                ++i;
            } else {
                ++i;
            }
        }
        if (!stopped) {
            // A trailing separator still opens a section: "0;" has Count 2 with empty text in the
            // second.
            if (s < n)
                fs->Sections[j].Text.assign(f.substr(s));
            fs->Count = int(j) + 1;
        }
    }

    // The first section holding "@" becomes the text section.
    bool moved = false;
    for (int k = 0; k < 3 && k < fs->Count; ++k) {
        if (fs->Sections[k].Text.find(u'@') != std::u16string::npos) {
            fs->Sections[3].Text = fs->Sections[k].Text;
            fs->Sections[3].Cond = fs->Sections[k].Cond;
            fs->Sections[3].CondValue = fs->Sections[k].CondValue;
            fs->Defined[3] = true;
            // Everything from the text section's old place up to slot 2 is emptied. "0;@" ends
            // with "0" in slot 0, "@" in slot 3, slots 1 and 2 undefined and Count 4.
            for (int e = k; e < 3; ++e) {
                fs->Sections[e].Text.clear();
                fs->Sections[e].Cond = TCondOp::None;
                fs->Defined[e] = false;
            }
            fs->Count = 4;
            moved = true;
            break;
        }
        fs->Defined[k] = true;
    }
    if (!moved) {
        for (int k = 0; k < 4; ++k)
            fs->Defined[k] = k < std::min(fs->Count, 3);
    }

    for (int k = 0; k < 4; ++k) {
        TSectionInfo& sec = fs->Sections[k];
        const std::u16string& t = sec.Text;
        if (!t.empty() && t[0] == u'[') {
            size_t close = t.find(u']');
            // Only a bracket at the very start can be a colour. In "[Red]0.00" the close is at 4,
            // the name is the three characters from 1, and ColorEnd becomes 5.
            if (close != std::u16string::npos && ParseColorName(std::u16string_view(t).substr(1, close - 1), sec.Color)) {
                sec.ColorEnd = close + 1;
                std::u16string rest = AsciiUpperCopy(std::u16string_view(t).substr(close + 1));
                sec.ColorOnlyOrGeneral = rest.empty() || rest == u"GENERAL";
            }
        }
        // The full text is passed with ColorEnd as the start, so compilation begins after the
        // colour. Undefined sections are not compiled here.
        if (fs->Defined[k])
            sec.Compiled = CompileSection(t, sec.ColorEnd);
    }
    return fs;
}

// The reference stays valid only until another format on the same thread lands in the same slot,
// so callers must not keep it across further calls. Being per thread, the cache needs no lock.
const TFormatSections& GetFormatSections(std::u16string_view format)
{
    struct TSlot {
        uint64_t Hash = 0;
        std::unique_ptr<TFormatSections> Value;
    };
    // A small direct-mapped cache: the import meets a handful of formats, and a
    // hostile file with thousands of them only costs re-parsing.
    thread_local std::array<TSlot, 256> cache;
    uint64_t h = HashFormat(format);
    TSlot& slot = cache[h % cache.size()];
    // The hash is a quick first test; comparing the text ensures that two formats with equal
    // hashes are never confused.
    if (!slot.Value || slot.Hash != h || slot.Value->FormatText != format) {
        slot.Value = ParseFormatSections(format);
        slot.Hash = h;
    }
    return *slot.Value;
}

// Explicit conditions are tried first, in section order, and the first match wins. Only when none
// matches do the sign rules choose among unconditional sections.
TSelection SelectSection(const TFormatSections& fs, double x)
{
    TSelection sel;
    for (int k = 0; k < fs.Count; ++k) {
        const TSectionInfo& s = fs.Sections[k];
        if (s.Cond != TCondOp::None && CondMatches(s.Cond, s.CondValue, x)) {
            sel.Found = true;
            sel.NoSign = CondNoSign(s.Cond, s.CondValue);
            sel.Index = k;
            sel.Undefined = !fs.Defined[k];
            return sel;
        }
    }
    auto hasCond = [&](int k) { return fs.Sections[k].Cond != TCondOp::None; };
    int k;
    bool noSign = false;
    // With two sections zero uses the first; with three or more it passes both sign tests and
    // reaches the third.
    if (!hasCond(0) && (x > 0 || fs.Count <= 1 || (x == 0 && fs.Count <= 2))) {
        k = 0;
    } else if (!hasCond(1) && (x < 0 || fs.Count <= 2) && fs.Defined[1]) {
        k = 1;
        // The negative section drops the sign by default. If the first section has a condition,
        // this one may also receive positive numbers, so the complement decides.
        noSign = true;
        if (fs.Count == 2 && hasCond(0))
            noSign = CondComplementNoSign(fs.Sections[0].Cond, fs.Sections[0].CondValue);
    } else {
        k = !hasCond(2) ? 2 : 3;
        // For "0;@" and -3, slots 1 and 2 are undefined, so the number returns to slot 0 with
        // NoSign false.
        if (!fs.Defined[k])
            k = 0;
    }
    if (hasCond(k))
        return sel;  // the default rules landed on a condition that failed
    sel.Found = true;
    sel.NoSign = noSign;
    sel.Index = k;
    // The chosen slot can still be undefined: for the format "@" a positive number selects slot 0,
    // which was emptied when the text section moved.
    sel.Undefined = !fs.Defined[k];
    return sel;
}

} // namespace zv::nf
