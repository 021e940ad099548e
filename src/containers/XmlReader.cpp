/*
 * Reads XML forward, one tag at a time, from a buffered input of 16-bit units. NextTag passes over
 * text and makes a start or end tag current: its name goes to name_, its attributes become spans
 * into arena_, and its declarations are bound in ns_. The text and capture methods then consume an
 * element's content. Views of names and attributes last until the next tag is read. Open element
 * names form a stack that end tags are checked against, and a namespace level is popped one tag
 * late.
 */
#include "containers/XmlReader.h"

#include "containers/XmlException.h"

#include <algorithm>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {

namespace {

bool IsWhitespace(char16_t c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; }

// A name ends at whitespace, "/", "=" or ">"; "<" cannot be part of one either.
bool IsNameEnd(char16_t c)
{
    // The characters that end a name lie below 0x40, so one comparison lets letters through
    // without the other tests.
    return c < 0x40 && (c == u' ' || c == u'\n' || c == u'\r' || c == u'\t' || c == u'/' || c == u'=' ||
                        c == u'>' || c == u'<');
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Called after an append, so a text is refused once it has grown past the limit; a length equal to
// the limit is accepted.
void CheckLength(size_t length, size_t limit = TXmlReader::MaxTextLength)
{
    if (length > limit)
        RaiseXmlError(XmlErr::InvalidXmlFile);
}

const char16_t* FindChar(const char16_t* p, const char16_t* e, char16_t c)
{
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
    while (e - p >= 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // The mask holds two bits for each 16-bit unit, so the lowest set bit is halved: a match
        // in unit 3 sets bits 6 and 7, and 6 >> 1 gives 3.
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(x, needle));
        if (mask != 0)
            return p + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
        p += 8;
    }
#endif
    // Takes the last seven units or fewer, or the whole range where SSE2 is absent.
    for (; p < e; ++p)
        if (*p == c)
            return p;
    return nullptr;
}

void AppendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        // Splits a code point above U+FFFF into a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // whose upper part 0x3D gives 0xD83D and whose low ten bits 0x200 give 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

bool IsEscapePattern(std::u16string_view s, size_t i)
{
    // The length test comes first so that the seven units can be indexed. Hex digits of either
    // case count, but the x must be small, as in DecodeEscape.
    return i + 7 <= s.size() && s[i] == u'_' && s[i + 1] == u'x' && HexValue(s[i + 2]) >= 0 &&
           HexValue(s[i + 3]) >= 0 && HexValue(s[i + 4]) >= 0 && HexValue(s[i + 5]) >= 0 && s[i + 6] == u'_';
}

bool NeedsEscape(std::u16string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        // These cases must match the switch in AppendAttributeValue: one missing here would let a
        // value be written out raw.
        if (c == u'"' || c == u'&' || c == u'<' || c == u'>' || (c < 0x20 && c != u'\t') || c > 0xFFFD ||
            IsEscapePattern(s, i))
            return true;
    }
    return false;
}

void AppendHexUnit(std::u16string& out, char16_t c)
{
    static const char16_t kHex[] = u"0123456789ABCDEF";
    out += u"_x";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kHex[(c >> shift) & 0xF]);
    out.push_back(u'_');
}

// Attribute-mode escaping of a value written back as XML.
void AppendAttributeValue(std::u16string& out, std::u16string_view s)
{
    if (!NeedsEscape(s)) {
        out += s;
        return;
    }
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        switch (c) {
        case u'"': out += u"&quot;"; break;
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'\n': out += u"&#xA;"; break;
        default:
            // Control characters other than tab and newline go out as _xhhhh_, a carriage return
            // as _x000D_. The text _x0041_ goes out as _x005F_x0041_, which DecodeEscape reads
            // back as _x0041_ and not as A.
            if ((c < 0x20 && c != u'\t') || c > 0xFFFD)
                AppendHexUnit(out, c);
            else if (IsEscapePattern(s, i))
                out += u"_x005F_";  // keeps an existing pattern from being decoded
            else
                out.push_back(c);
        }
    }
}

} // namespace

TXmlReader::TXmlReader(TStream& stream, size_t chunkSize) : in_(stream, chunkSize) {}

// Ends the life of attribute views, which point into arena_. name_ is left alone, because
// CaptureContent still needs it when its end tag becomes current.
void TXmlReader::BeginTag()
{
    endTag_ = false;
    emptyElement_ = false;
    atts_.clear();
    arena_.clear();
}

// The level of an end tag or an empty element outlives that tag by one step, so its prefixes can
// be looked up while it is current. In <a><b/></a> the level of b goes when </a> is read, and that
// of a at the end of input.
void TXmlReader::PopPending()
{
    if (popPending_) {
        ns_.PopLevel();
        popPending_ = false;
    }
}

char16_t TXmlReader::ReadInTag()
{
    // Markup may not break off, so running out of input is an error here. The test must precede
    // the unchecked read.
    if (in_.Eof())
        RaiseXmlError(XmlErr::EndOfXmlFile);
    return in_.ReadUnchecked();
}

char16_t TXmlReader::PeekInTag()
{
    if (in_.Eof())
        RaiseXmlError(XmlErr::EndOfXmlFile);
    return in_.Buffer()[in_.Position()];
}

void TXmlReader::SkipWhitespace()
{
    // Used inside a tag, so the end of input raises. On return an unread unit that is not
    // whitespace is in the buffer.
    for (;;) {
        const char16_t* b = in_.Buffer();
        size_t p = in_.Position();
        const size_t e = in_.End();
        while (p < e && IsWhitespace(b[p]))
            ++p;
        in_.SetPosition(p);
        if (p < e)
            return;
        if (!in_.Fill())
            RaiseXmlError(XmlErr::EndOfXmlFile);
    }
}

// Appends to out, so that ReadAttribute can put a name behind earlier text in the arena. The unit
// that ends the name stays unread, and an empty name is refused.
void TXmlReader::ReadName(std::u16string& out)
{
    const size_t start = out.size();
    {
        // Most names of a sheet are one letter ("c", "v", "r", "s", "t"):
        // taken without the general loop when the buffer holds the name's end.
        const char16_t* b = in_.Buffer();
        const size_t p = in_.Position();
        // The unit after the letter must be in the buffer too: a letter at the buffer's end may
        // begin a longer name.
        if (p + 1 < in_.End() && !IsNameEnd(b[p]) && IsNameEnd(b[p + 1])) {
            out.push_back(b[p]);
            in_.SetPosition(p + 1);
            return;
        }
    }
    // A name may be split over two buffers, so each pass appends the part at hand; start shows at
    // the end whether anything was added.
    for (;;) {
        const char16_t* b = in_.Buffer();
        size_t p = in_.Position();
        const size_t e = in_.End();
        const size_t s = p;
        while (p < e && !IsNameEnd(b[p]))
            ++p;
        out.append(b + s, p - s);
        CheckLength(out.size());
        in_.SetPosition(p);
        if (p < e)
            break;
        if (!in_.Fill())
            RaiseXmlError(XmlErr::EndOfXmlFile);
    }
    if (out.size() == start)
        RaiseXmlError(XmlErr::InvalidXmlFile);
}

// Moves to the next start or end tag and returns false at the end of input. Comments, CDATA
// sections and processing instructions are passed over on the way.
bool TXmlReader::NextTag()
{
    BeginTag();
    for (;;) {
        // Text between tags is passed over.
        for (;;) {
            const char16_t* b = in_.Buffer();
            const size_t p = in_.Position();
            const size_t e = in_.End();
            if (const char16_t* f = FindChar(b + p, b + e, u'<')) {
                in_.SetPosition(static_cast<size_t>(f - b) + 1);
                break;
            }
            in_.SetPosition(e);
            if (!in_.Fill()) {
                // The level of the last end tag is still pending here. Without this pop a complete
                // document would show a depth of 1 and be refused.
                PopPending();
                // A part cut short must not read as a complete one.
                if (ns_.Depth() > 0)
                    RaiseXmlError(XmlErr::EndOfXmlFile);
                return false;
            }
        }
        const char16_t c = PeekInTag();
        if (c == u'!') {
            in_.Skip();
            SkipBang();
            continue;
        }
        if (c == u'?') {
            in_.Skip();
            SkipProcessingInstruction();
            continue;
        }
        if (c == u'/') {
            in_.Skip();
            // The tag before may have left its level pending. That one goes now, and this end tag
            // marks its own for the next step.
            PopPending();
            popPending_ = true;
            endTag_ = true;
            name_.clear();
            ReadName(name_);
            colon_ = name_.rfind(u':');
            ReadEndTagRest();
            CloseElement(name_);
            return true;
        }
        ReadStartTag();
        return true;
    }
}

// openNames_ holds the open names end to end and openStarts_ where each begins. Inside <a><bc>
// they are abc and 0, 1, so </bc> is compared with the text from 1, which is then cut off.
void TXmlReader::CloseElement(std::u16string_view name)
{
    // An end tag must name the innermost open element: "<v>5</w>" is no XML.
    if (openStarts_.empty() || std::u16string_view(openNames_).substr(openStarts_.back()) != name)
        RaiseXmlError(XmlErr::InvalidXmlFile);
    openNames_.resize(openStarts_.back());
    openStarts_.pop_back();
}

void TXmlReader::ReadEndTagRest()
{
    SkipWhitespace();
    if (ReadInTag() != u'>')
        RaiseXmlError(XmlErr::InvalidXmlFile);
}

void TXmlReader::ReadStartTag()
{
    // The pending level must go before the new one is pushed, or siblings would nest and the depth
    // would grow with their number.
    PopPending();
    if (ns_.Depth() >= MaxDepth)
        RaiseXmlError(XmlErr::InvalidXmlFile);
    ns_.PushLevel();
    name_.clear();
    ReadName(name_);
    colon_ = name_.rfind(u':');
    for (;;) {
        SkipWhitespace();
        const char16_t c = PeekInTag();
        if (c == u'>') {
            in_.Skip();
            // An element with content goes on the name stack for its end tag to take off. The
            // empty element below has no end tag and is not pushed.
            openStarts_.push_back(static_cast<uint32_t>(openNames_.size()));
            openNames_ += name_;
            return;
        }
        if (c == u'/') {
            in_.Skip();
            if (ReadInTag() != u'>')
                RaiseXmlError(XmlErr::InvalidXmlFile);
            emptyElement_ = true;
            // The element's declarations stay visible while "/>" is current.
            popPending_ = true;
            return;
        }
        ReadAttribute();
    }
}

// Lays name and value one after the other in arena_ and keeps them as offsets, because the arena
// may move as it grows. The first attribute r:id="x" has its name at 0, 4 long, and its value at
// 4, 1 long.
void TXmlReader::ReadAttribute()
{
    const size_t nameOff = arena_.size();
    ReadName(arena_);
    const size_t nameLen = arena_.size() - nameOff;
    SkipWhitespace();
    if (ReadInTag() != u'=')
        RaiseXmlError(XmlErr::InvalidXmlFile);
    SkipWhitespace();
    const char16_t quote = ReadInTag();
    if (quote != u'"' && quote != u'\'')
        RaiseXmlError(XmlErr::InvalidXmlFile);
    const size_t valueOff = arena_.size();
    ReadAttributeValue(quote);

    // The views are made after both reads, since one taken earlier could point at memory the arena
    // has left.
    const std::u16string_view name(arena_.data() + nameOff, nameLen);
    const std::u16string_view value(arena_.data() + valueOff, arena_.size() - valueOff);
    const size_t colon = name.rfind(u':');
    if (colon == std::u16string_view::npos ? name == u"xmlns" : name.substr(0, colon) == u"xmlns") {
        // A declaration, not an attribute: it binds at this element's depth.
        ns_.Add(colon == std::u16string_view::npos ? std::u16string_view() : name.substr(colon + 1), value);
        // Cut back after Add has used the views, so a declaration leaves no text among the
        // attributes.
        arena_.resize(nameOff);
        return;
    }
    // A colon offset equal to the name's length marks a name without a prefix.
    atts_.push_back(TAttSpan{static_cast<uint32_t>(nameOff), static_cast<uint32_t>(nameLen),
                             static_cast<uint32_t>(colon == std::u16string_view::npos ? nameLen : colon),
                             static_cast<uint32_t>(valueOff), static_cast<uint32_t>(arena_.size() - valueOff)});
}

// Copies runs of plain text whole and stops at the closing quote, a reference or a possible
// escape. The other kind of quote is plain text.
void TXmlReader::ReadAttributeValue(char16_t quote)
{
    for (;;) {
        const char16_t* b = in_.Buffer();
        size_t p = in_.Position();
        const size_t e = in_.End();
        const size_t s = p;
        char16_t c = 0;
        while (p < e) {
            c = b[p];
            if (c == quote || c == u'&' || c == u'_')
                break;
            ++p;
        }
        arena_.append(b + s, p - s);
        CheckLength(arena_.size());
        if (p == e) {
            in_.SetPosition(p);
            if (!in_.Fill())
                RaiseXmlError(XmlErr::EndOfXmlFile);
            continue;
        }
        // The unit that stopped the run is consumed first, since both decoders expect it to have
        // been read.
        in_.SetPosition(p + 1);
        if (c == quote)
            return;
        if (c == u'&')
            DecodeReference(arena_);
        else
            DecodeEscape(arena_);
    }
}

// Appends the character the reference stands for: &#x41; and &#65; both give A. A name other than
// the five handled here raises an error.
void TXmlReader::DecodeReference(std::u16string& out)
{
    // "&" has been read; the reference must end with ";" within 11 characters.
    char16_t ref[11];
    size_t n = 0;
    for (;;) {
        const char16_t c = ReadInTag();
        if (c == u';')
            break;
        // Markup or space ends no reference: the ";" is missing.
        if (n == 11 || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || IsWhitespace(c))
            RaiseXmlError(XmlErr::InvalidXmlFile);
        ref[n++] = c;
    }
    const std::u16string_view name(ref, n);
    if (name == u"amp") out.push_back(u'&');
    else if (name == u"lt") out.push_back(u'<');
    else if (name == u"gt") out.push_back(u'>');
    else if (name == u"quot") out.push_back(u'"');
    else if (name == u"apos") out.push_back(u'\'');
    else if (n >= 2 && ref[0] == u'#') {
        const bool hex = ref[1] == u'x';
        const size_t first = hex ? 2 : 1;
        // A bare "#x" has no digits; a bare "#" has already failed the n >= 2 test.
        if (first >= n)
            RaiseXmlError(XmlErr::InvalidXmlFile);
        char32_t cp = 0;
        for (size_t i = first; i < n; ++i) {
            const int d = hex ? HexValue(ref[i]) : (ref[i] >= u'0' && ref[i] <= u'9' ? ref[i] - u'0' : -1);
            if (d < 0)
                RaiseXmlError(XmlErr::InvalidXmlFile);
            cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
            // Past U+10FFFF there is no character; stopping here also keeps
            // the value from overflowing.
            if (cp > 0x10FFFF)
                RaiseXmlError(XmlErr::InvalidXmlFile);
        }
        // Surrogate code points are no characters either.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            RaiseXmlError(XmlErr::InvalidXmlFile);
        AppendCodePoint(out, cp);
    } else {
        // No document type is read, so no other entity can be defined.
        RaiseXmlError(XmlErr::InvalidXmlFile);
    }
}

void TXmlReader::DecodeEscape(std::u16string& out)
{
    // "_" has been read. "_xhhhh_" gives the code unit U+hhhh; a pattern that
    // breaks off stays in the text as written.
    char16_t got[5];
    // k counts the units matched after the underscore: x at 0, hex digits at 1 to 4, the closing
    // underscore at 5. So _x0041_ gives A.
    for (size_t k = 0; k < 6; ++k) {
        if (in_.Eof()) {
            out.push_back(u'_');
            out.append(got, k);
            return;
        }
        const char16_t c = in_.ReadUnchecked();
        const bool ok = k == 0 ? c == u'x' : k < 5 ? HexValue(c) >= 0 : c == u'_';
        if (!ok) {
            out.push_back(u'_');
            out.append(got, k);
            // The unit that did not fit may be a quote, a "<" or the start of a real escape, so
            // the caller must see it again. In __x0041_ the first underscore stays text and the
            // second begins an escape, giving _A.
            in_.Unread(c);
            return;
        }
        if (k < 5)
            got[k] = c;
    }
    out.push_back(static_cast<char16_t>((HexValue(got[1]) << 12) | (HexValue(got[2]) << 8) |
                                        (HexValue(got[3]) << 4) | HexValue(got[4])));
}

void TXmlReader::SkipBang()
{
    // "<!" has been read: a comment or a CDATA section. A document type
    // declaration is refused, so no entity is ever defined or expanded.
    const char16_t c = ReadInTag();
    if (c == u'-') {
        if (ReadInTag() != u'-')
            RaiseXmlError(XmlErr::InvalidXmlFile);
        // XML allows no "--" inside a comment, so the first one met must be followed by ">".
        SkipThrough(u"--", nullptr);
        if (in_.Eof())
            RaiseXmlError(XmlErr::EndOfXmlFile);
        if (in_.ReadUnchecked() != u'>')
            RaiseXmlError(XmlErr::InvalidXmlFile);
        return;
    }
    if (c == u'[') {
        for (const char16_t expected : std::u16string_view(u"CDATA["))
            if (ReadInTag() != expected)
                RaiseXmlError(XmlErr::InvalidXmlFile);
        // Passed over whole, so that a "<" inside the section is not taken for a tag.
        SkipThrough(u"]]>", nullptr);
        return;
    }
    RaiseXmlError(XmlErr::InvalidXmlFile);
}

void TXmlReader::SkipProcessingInstruction()
{
    SkipThrough(u"?>", nullptr);
}

// Slides a window of the last three units over the input, so a terminator split between two
// buffers is found and a run such as "]]]>" still ends correctly. With keep, what is read is
// appended, terminator included.
void TXmlReader::SkipThrough(std::u16string_view terminator, std::u16string* keep)
{
    // Reads up to and including terminator (at most three characters).
    char16_t window[3] = {0, 0, 0};
    const size_t n = terminator.size();
    size_t seen = 0;
    for (;;) {
        const char16_t* b = in_.Buffer();
        size_t p = in_.Position();
        const size_t e = in_.End();
        const size_t s = p;
        bool done = false;
        while (p < e) {
            const char16_t c = b[p++];
            window[0] = window[1];
            window[1] = window[2];
            window[2] = c;
            // seen counts from this call, so units read earlier cannot form part of the
            // terminator. One of two units is compared with the window's tail, from window + 1.
            if (++seen >= n && std::u16string_view(window + 3 - n, n) == terminator) {
                done = true;
                break;
            }
        }
        if (keep) {
            keep->append(b + s, p - s);
            CheckLength(keep->size());
        }
        in_.SetPosition(p);
        if (done)
            return;
        if (!in_.Fill())
            RaiseXmlError(XmlErr::EndOfXmlFile);
    }
}

// Compares the full name, prefix included, then moves on. It does not tell a start tag from an end
// tag.
void TXmlReader::ExpectTag(std::u16string_view name)
{
    if (name_ != name)
        RaiseXmlError(XmlErr::InvalidXmlFile);
    NextTag();
}

// Ends on the tag after the current element. An end tag or an empty element has no content left,
// so there it is a single NextTag.
bool TXmlReader::SkipElement()
{
    if (!endTag_ && !emptyElement_)
        CaptureContent(nullptr);
    return NextTag();
}

// For x:row this gives row and Prefix gives x. Both are views into name_ and end when the next
// name is read.
std::u16string_view TXmlReader::LocalName() const
{
    const std::u16string_view n(name_);
    return colon_ == std::u16string::npos ? n : n.substr(colon_ + 1);
}

std::u16string_view TXmlReader::Prefix() const
{
    const std::u16string_view n(name_);
    return colon_ == std::u16string::npos ? std::u16string_view() : n.substr(0, colon_);
}

// Zero stands for a longer local name, so a caller can switch on the result. A prefix does not
// count.
char16_t TXmlReader::SingleCharName() const
{
    const std::u16string_view local = LocalName();
    return local.size() == 1 ? local[0] : char16_t(0);
}

// An unprefixed element takes the default namespace, or an empty result if there is none. A prefix
// that is not bound raises an error.
std::u16string_view TXmlReader::NamespaceURI()
{
    const std::u16string_view prefix = Prefix();
    if (prefix.empty()) {
        const std::u16string* uri = ns_.Lookup(prefix);
        return uri ? std::u16string_view(*uri) : std::u16string_view();
    }
    return LookupNamespace(prefix);
}

// An empty prefix gives an empty result and not the default namespace, which is why NamespaceURI
// looks that one up itself.
std::u16string_view TXmlReader::LookupNamespace(std::u16string_view prefix)
{
    if (prefix.empty())
        return {};
    const std::u16string* uri = ns_.Lookup(prefix);
    if (!uri)
        RaiseXmlError(XmlErr::NamespaceNotFound);
    return *uri;
}

std::u16string_view TXmlReader::AttPrefix(const TAttSpan& a) const
{
    return a.Colon == a.NameLen ? std::u16string_view() : std::u16string_view(arena_.data() + a.NameOff, a.Colon);
}

std::u16string_view TXmlReader::AttLocal(const TAttSpan& a) const
{
    // For r:id, Colon is 1 and NameLen 4, so the local name starts at 2 and is 2 long.
    const uint32_t start = a.Colon == a.NameLen ? 0 : a.Colon + 1;
    return std::u16string_view(arena_.data() + a.NameOff + start, a.NameLen - start);
}

std::u16string_view TXmlReader::AttValue(const TAttSpan& a) const
{
    return std::u16string_view(arena_.data() + a.ValueOff, a.ValueLen);
}

// Prefixes are ignored: asking for id also finds r:id, and the first match wins. A missing
// attribute and an empty value both come back empty; HasAttribute tells them apart.
std::u16string_view TXmlReader::GetAttribute(std::u16string_view name)
{
    for (const TAttSpan& a : atts_)
        if (AttLocal(a) == name)
            return AttValue(a);
    return {};
}

bool TXmlReader::HasAttribute(std::u16string_view name) const
{
    for (const TAttSpan& a : atts_)
        if (AttLocal(a) == name)
            return true;
    return false;
}

// Prefixes are resolved on asking and not while the tag is read, since a declaration may stand
// after the attribute that uses it. An unbound prefix is no match and raises nothing. An empty ns
// compares local names alone.
std::u16string_view TXmlReader::GetAttributeNS(std::u16string_view name, std::u16string_view ns)
{
    if (ns.empty())
        return GetAttribute(name);
    for (const TAttSpan& a : atts_) {
        if (AttLocal(a) != name)
            continue;
        const std::u16string_view prefix = AttPrefix(a);
        if (prefix.empty())
            continue;  // an unprefixed attribute is in no namespace
        const std::u16string* uri = ns_.Lookup(prefix);
        if (uri && *uri == ns)
            return AttValue(a);
    }
    return {};
}

// The result's views point into arena_ and last until the next tag is read; GetAttributes makes
// copies that live longer.
TXmlAttView TXmlReader::Attribute(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= atts_.size())
        RaiseIndexOutOfBounds();
    const TAttSpan& a = atts_[static_cast<size_t>(index)];
    return TXmlAttView{AttLocal(a), AttValue(a), AttPrefix(a)};
}

std::vector<TXmlAtt> TXmlReader::GetAttributes() const
{
    std::vector<TXmlAtt> out;
    out.reserve(atts_.size());
    for (const TAttSpan& a : atts_)
        out.push_back(TXmlAtt{std::u16string(AttLocal(a)), std::u16string(AttValue(a)), std::u16string(AttPrefix(a))});
    return out;
}

// Expects a start tag to be current. On true the reader stands on the end tag, or still on the
// empty element. On false a child element came first: the text before it is dropped and NextTag
// will give the child.
bool TXmlReader::ReadText(std::u16string& text)
{
    text.clear();
    if (emptyElement_)
        return true;
    for (;;) {
        const char16_t* b = in_.Buffer();
        size_t p = in_.Position();
        const size_t e = in_.End();
        const size_t s = p;
        char16_t c = 0;
        while (p < e) {
            c = b[p];
            if (c == u'<' || c == u'&' || c == u'_' || c == u'\r')
                break;
            ++p;
        }
        text.append(b + s, p - s);
        CheckLength(text.size());
        if (p == e) {
            in_.SetPosition(p);
            if (!in_.Fill())
                RaiseXmlError(XmlErr::EndOfXmlFile);
            continue;
        }
        in_.SetPosition(p + 1);
        switch (c) {
        case u'&':
            DecodeReference(text);
            break;
        case u'_':
            DecodeEscape(text);
            break;
        case u'\r':
            // CR LF and a lone CR both end a line with LF.
            text.push_back(u'\n');
            // The line feed may lie in the next buffer, so Eof is asked before looking at it.
            if (!in_.Eof() && in_.Buffer()[in_.Position()] == u'\n')
                in_.Skip();
            break;
        default: {
            const char16_t next = PeekInTag();
            if (next == u'/') {
                in_.Skip();
                // Takes the end tag with the same steps as NextTag, so the call that follows finds
                // the same state.
                BeginTag();
                PopPending();
                popPending_ = true;
                endTag_ = true;
                name_.clear();
                ReadName(name_);
                colon_ = name_.rfind(u':');
                ReadEndTagRest();
                CloseElement(name_);
                return true;
            }
            if (next == u'!') {
                in_.Skip();
                const char16_t k = ReadInTag();
                if (k == u'-') {
                    if (ReadInTag() != u'-')
                        RaiseXmlError(XmlErr::InvalidXmlFile);
                    SkipThrough(u"--", nullptr);
                    if (ReadInTag() != u'>')
                        RaiseXmlError(XmlErr::InvalidXmlFile);
                } else if (k == u'[') {
                    for (const char16_t expected : std::u16string_view(u"CDATA["))
                        if (ReadInTag() != expected)
                            RaiseXmlError(XmlErr::InvalidXmlFile);
                    // Section text is kept as it stands: "&amp;" inside it adds five characters.
                    // Neither a section nor a comment ends the text, so a<![CDATA[<b>]]>c gives
                    // a<b>c.
                    SkipThrough(u"]]>", &text);
                    for (int i = 0; i < 3; ++i)
                        text.pop_back();  // the "]]>" itself
                } else {
                    RaiseXmlError(XmlErr::InvalidXmlFile);
                }
                break;
            }
            if (next == u'?') {
                in_.Skip();
                SkipProcessingInstruction();
                break;
            }
            // A child element: leave it for NextTag.
            in_.Unread(u'<');
            text.clear();
            return false;
        }
        }
    }
}

// Gives the element's text and moves on, so name and attributes are then those of the tag after
// the element. The view lies in text_, which NextTag leaves alone but the next value read
// overwrites. A child element raises an error.
std::u16string_view TXmlReader::ReadValueView()
{
    if (emptyElement_) {
        text_.clear();
    } else if (!ReadText(text_)) {
        RaiseXmlError(XmlErr::InvalidXmlFile);
    }
    NextTag();
    return text_;
}

std::u16string TXmlReader::ReadValue()
{
    return std::u16string(ReadValueView());
}

// Takes an optional sign and 1 to 18 digits, with whitespace allowed around them. The reader is
// already past the element when a bad number raises.
int64_t TXmlReader::ReadValueAsInt()
{
    std::u16string_view v = ReadValueView();
    while (!v.empty() && IsWhitespace(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && IsWhitespace(v.back()))
        v.remove_suffix(1);
    bool negative = false;
    if (!v.empty() && (v.front() == u'-' || v.front() == u'+')) {
        negative = v.front() == u'-';
        v.remove_prefix(1);
    }
    // The largest value of 18 digits, 999999999999999999, fits in int64_t, so the loop needs no
    // overflow test. The sign is already off and does not count.
    if (v.empty() || v.size() > 18)
        RaiseXmlError(XmlErr::InvalidXmlFile);
    int64_t n = 0;
    for (const char16_t c : v) {
        if (c < u'0' || c > u'9')
            RaiseXmlError(XmlErr::InvalidXmlFile);
        n = n * 10 + (c - u'0');
    }
    return negative ? -n : n;
}

// Serves CaptureContent, which needs markup as written: nothing is decoded, and attributes are not
// split up.
void TXmlReader::CaptureTag(std::u16string& tag)
{
    // "<" has been read; the markup is read whole into tag.
    tag.clear();
    tag.push_back(u'<');
    if (in_.Eof())
        RaiseXmlError(XmlErr::EndOfXmlFile);
    const char16_t first = in_.Buffer()[in_.Position()];
    if (first == u'!') {
        tag.push_back(in_.ReadUnchecked());
        if (in_.Eof())
            RaiseXmlError(XmlErr::EndOfXmlFile);
        const char16_t k = in_.ReadUnchecked();
        tag.push_back(k);
        if (k == u'-') {
            if (in_.Eof())
                RaiseXmlError(XmlErr::EndOfXmlFile);
            if (in_.ReadUnchecked() != u'-')
                RaiseXmlError(XmlErr::InvalidXmlFile);
            tag.push_back(u'-');
            // The search begins after the opening "<!--", so its dashes cannot serve as the
            // closing ones.
            SkipThrough(u"-->", &tag);
        } else if (k == u'[') {
            SkipThrough(u"]]>", &tag);
            if (tag.compare(0, 9, u"<![CDATA[") != 0)
                RaiseXmlError(XmlErr::InvalidXmlFile);
        } else {
            RaiseXmlError(XmlErr::InvalidXmlFile);
        }
        return;
    }
    if (first == u'?') {
        SkipThrough(u"?>", &tag);
        return;
    }
    // A start or end tag: through its ">", quoted values passed over whole.
    char16_t quote = 0;
    for (;;) {
        const char16_t* b = in_.Buffer();
        size_t p = in_.Position();
        const size_t e = in_.End();
        const size_t s = p;
        bool done = false;
        while (p < e) {
            const char16_t c = b[p++];
            // A ">" inside quotes does not end the tag, as in <a b="x>y">. quote lives outside the
            // loops, so an open value may run on into the next buffer.
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                done = true;
                break;
            }
        }
        tag.append(b + s, p - s);
        CheckLength(tag.size());
        in_.SetPosition(p);
        if (done)
            return;
        if (!in_.Fill())
            RaiseXmlError(XmlErr::EndOfXmlFile);
    }
}

// Copies the content to out, or just passes over it when out is null. Nested elements go on the
// name stack but open no level in ns_, so declarations inside the content are copied and not
// bound.
void TXmlReader::CaptureContent(std::u16string* out)
{
    // Runs to the end tag of the current start tag (the innermost open
    // element), each end tag on the way closing the element it names.
    const size_t base = openStarts_.size();
    std::u16string& tag = scratch_;
    for (;;) {
        for (;;) {
            const char16_t* b = in_.Buffer();
            const size_t p = in_.Position();
            const size_t e = in_.End();
            const char16_t* f = FindChar(b + p, b + e, u'<');
            const size_t stop = f ? static_cast<size_t>(f - b) : e;
            if (out) {
                out->append(b + p, stop - p);
                CheckLength(out->size(), MaxCaptureLength);
            }
            if (f) {
                in_.SetPosition(stop + 1);
                break;
            }
            in_.SetPosition(e);
            if (!in_.Fill())
                RaiseXmlError(XmlErr::EndOfXmlFile);
        }
        CaptureTag(tag);
        const bool isEnd = tag.size() > 1 && tag[1] == u'/';
        if (tag.size() > 1 && tag[1] != u'!' && tag[1] != u'?') {
            const size_t start = isEnd ? 2 : 1;
            size_t stop = start;
            while (stop < tag.size() && !IsNameEnd(tag[stop]))
                ++stop;
            const std::u16string_view tagName = std::u16string_view(tag).substr(start, stop - start);
            if (isEnd) {
                CloseElement(tagName);
                // base counts the current element too, so falling below it means its own end tag
                // was met. The break comes before the append and keeps that tag out:
                // <a>x<c>y</c></a> gives x<c>y</c>, with the stack at 1, 2, 1, 0.
                if (openStarts_.size() < base)
                    break;
            } else if (!(tag.size() >= 2 && tag[tag.size() - 2] == u'/')) {
                if (tagName.empty())
                    RaiseXmlError(XmlErr::InvalidXmlFile);
                // A tag ending in "/>" does not get here, as no end tag would take its name off
                // again.
                openStarts_.push_back(static_cast<uint32_t>(openNames_.size()));
                openNames_ += tagName;
                // Nesting inside captured content does not show in the depth of ns_, so the total
                // length of the open names is bounded instead.
                CheckLength(openNames_.size(), MaxCaptureLength);
            }
        }
        if (out) {
            out->append(tag);
            CheckLength(out->size(), MaxCaptureLength);
        }
    }
    // The final end tag is now the current tag.
    BeginTag();
    // name_ still holds the start tag's name, which CloseElement has just found equal to this end
    // tag's. The element's level stays pending, as after other end tags.
    endTag_ = true;
    popPending_ = true;
}

// Leaves the reader on the element's end tag, with references in the result not decoded. On an end
// tag or an empty element it reads nothing and returns an empty text.
std::u16string TXmlReader::ReadInnerXml()
{
    std::u16string out;
    if (!endTag_ && !emptyElement_)
        CaptureContent(&out);
    return out;
}

// An empty prefix writes the default namespace. ReadOuterXml asks for the spaced form for the
// element's own declarations and the tight one for those it adds.
void TXmlReader::AppendDeclaration(std::u16string& out, std::u16string_view prefix, std::u16string_view uri,
                                   bool spaced) const
{
    out += u" xmlns";
    if (!prefix.empty()) {
        out.push_back(u':');
        out += prefix;
    }
    out += spaced ? u" = \"" : u"=\"";
    AppendAttributeValue(out, uri);
    out.push_back(u'"');
}

void TXmlReader::CollectDeclarations(std::u16string_view raw, std::vector<std::u16string_view>& declaredList,
                                     std::u16string& decls)
{
    // Every "prefix:" in the content whose prefix is in scope gets declared,
    // so the element can stand alone. A prefix holds no ":": only a token's
    // first colon can end one. The prefixes declared are looked up in a set,
    // however many the element declares.
    std::unordered_set<std::u16string_view> declared(declaredList.begin(), declaredList.end());
    size_t start = 0;
    bool colonSeen = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char16_t c = raw[i];
        // A token begins after "<" or whitespace. In r:id="a:b" the first colon yields r and the
        // second is passed over.
        if (c == u'<' || IsWhitespace(c)) {
            start = i + 1;
            colonSeen = false;
        } else if (c == u':' && !colonSeen) {
            colonSeen = true;
            const std::u16string_view prefix = raw.substr(start, i - start);
            if (prefix.empty() || prefix == u"xml" || declared.contains(prefix))
                continue;
            // A word before a colon in plain text gets here as well. If it happens to be a bound
            // prefix, a declaration is added that the content does not need.
            if (const std::u16string* uri = ns_.Find(prefix)) {
                AppendDeclaration(decls, prefix, *uri, false);
                declared.insert(prefix);
                // The new entries point into raw, so the caller must keep that text alive while it
                // uses the list.
                declaredList.push_back(prefix);
            }
        }
    }
}

// Writes the current element so that it can stand alone, then moves to the tag after it. The start
// tag holds the name, the element's own declarations, those its names need, those its content
// needs, and last the attributes. On an end tag nothing is read and the result is empty.
std::u16string TXmlReader::ReadOuterXml()
{
    if (endTag_)
        return {};
    std::u16string out = u"<";
    out += name_;
    // Declarations made on this element, then those its own names need.
    std::vector<std::u16string_view> declared;
    std::unordered_set<std::u16string_view> declaredSet;
    std::vector<std::u16string> prefixes;  // owns what declared points at besides content
    for (const TNamespaceAndLevel* d : ns_.DeclarationsAtCurrentLevel()) {
        AppendDeclaration(out, d->Prefix, d->Uri, true);
        declared.push_back(d->Prefix);
        declaredSet.insert(d->Prefix);
    }
    // Room for each attribute's prefix and the element's own. Were the vector to grow, its strings
    // would move, and views of short ones held in declared would dangle.
    prefixes.reserve(atts_.size() + 1);
    auto declare = [&](std::u16string_view prefix) {
        // "xml" is bound by definition and must not be declared.
        if (prefix.empty() || prefix == u"xml" || declaredSet.contains(prefix))
            return;
        if (const std::u16string* uri = ns_.Find(prefix)) {
            AppendDeclaration(out, prefix, *uri, false);
            prefixes.emplace_back(prefix);
            declared.push_back(prefixes.back());
            declaredSet.insert(prefixes.back());
        }
    };
    for (const TAttSpan& a : atts_)
        declare(AttPrefix(a));
    declare(Prefix());

    // Attributes are built apart: declarations found in the content go before them, yet are known
    // only after CaptureContent, which clears atts_.
    std::u16string atts;
    for (const TAttSpan& a : atts_) {
        atts.push_back(u' ');
        const std::u16string_view prefix = AttPrefix(a);
        if (!prefix.empty()) {
            atts += prefix;
            atts.push_back(u':');
        }
        atts += AttLocal(a);
        atts += u" = \"";
        AppendAttributeValue(atts, AttValue(a));
        atts.push_back(u'"');
    }

    // Saved now because CaptureContent ends in BeginTag, which resets emptyElement_.
    const bool empty = emptyElement_;
    const std::u16string name = name_;
    std::u16string content;
    if (!empty) {
        CaptureContent(&content);
        // Runs while the element's namespace level is still pending; the NextTag below pops it.
        CollectDeclarations(content, declared, out);
    }
    out += atts;
    if (empty)
        out += u" /";
    out.push_back(u'>');
    if (!empty) {
        out += content;
        out += u"</";
        out += name;
        out.push_back(u'>');
    }
    NextTag();
    return out;
}

// Shows the unread units without consuming them. The view points into the input buffer, so it must
// be used before the reader moves on.
std::u16string_view TXmlReader::BufferedAhead()
{
    const size_t left = in_.Available();
    return std::u16string_view(in_.Buffer() + in_.Position(), left);
}

void TXmlReader::SkipBuffered(size_t count)
{
    // This does not refill the buffer, so a caller may skip no more than what is already there.
    if (count > in_.End() - in_.Position())
        RaiseXmlError(XmlErr::UnexpectedError);
    in_.SetPosition(in_.Position() + count);
}

// Returns the input as written up to a start or end tag with the given local name, which stays
// unread. A colon is required, so an unprefixed name does not match; with ns given, the prefix
// must be bound to it. At the end of input the text so far is returned and nothing raises.
std::u16string TXmlReader::ReadRawUntil(std::u16string_view name, std::u16string_view ns)
{
    std::u16string out;
    std::u16string& piece = scratch_;
    for (;;) {
        for (;;) {
            const char16_t* b = in_.Buffer();
            const size_t p = in_.Position();
            const size_t e = in_.End();
            const char16_t* f = FindChar(b + p, b + e, u'<');
            const size_t stop = f ? static_cast<size_t>(f - b) : e;
            out.append(b + p, stop - p);
            CheckLength(out.size());
            if (f) {
                in_.SetPosition(stop + 1);
                break;
            }
            in_.SetPosition(e);
            if (!in_.Fill()) {
                BeginTag();
                return out;
            }
        }
        piece.clear();
        piece.push_back(u'<');
        if (!in_.Eof() && in_.Buffer()[in_.Position()] == u'/')
            piece.push_back(in_.ReadUnchecked());
        const size_t nameStart = piece.size();
        // Goes unit by unit, since the name may run into the next buffer. The unit that ends it is
        // looked at but not consumed, so pushing piece back restores the whole tag.
        while (!in_.Eof() && !IsNameEnd(in_.Buffer()[in_.Position()])) {
            piece.push_back(in_.ReadUnchecked());
            CheckLength(piece.size());
        }
        const std::u16string_view tagName = std::u16string_view(piece).substr(nameStart);
        // For "</x:row" the tag name is x:row and the colon is at 1, so row is compared with name.
        const size_t colon = tagName.find(u':');
        if (colon != std::u16string_view::npos && tagName.substr(colon + 1) == name) {
            const std::u16string* uri = ns.empty() ? nullptr : ns_.Find(tagName.substr(0, colon));
            if (ns.empty() || (uri && *uri == ns)) {
                // Leave the tag for the next NextTag.
                in_.PushBack(piece.data(), piece.size());
                BeginTag();
                return out;
            }
        }
        // Not the tag sought: its beginning joins the result, and the rest of it follows as text
        // in the next search for "<".
        out += piece;
        if (in_.Eof()) {
            BeginTag();
            return out;
        }
    }
}

} // namespace zv
