/*
 * Checks the XML decoder and the pull reader built on it by comparing text dumps, values and error
 * codes. A typical case turns a string into bytes, puts a stream and a TXmlReader over them, moves
 * with NextTag, and compares what Dump wrote or the code XmlErrorOf caught. The document kDoc and
 * its expected dump kDocDump serve the tests on encodings, chunk ends, cuts and random edits, so
 * the two must change together. Call order matters: ReadValue, SkipElement and ReadOuterXml
 * already stop on the tag after the element, and a further NextTag passes over that tag.
 */
#include "containers/XmlException.h"
#include "containers/XmlReader.h"
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace zv;
using namespace zvtest;

namespace {

// One line per tag; the text of every "t" element is read with ReadText.
std::string Dump(TXmlReader& r)
{
    std::string out;
    // The parts are views and may point into temporaries made for the call, which last only until
    // that statement ends. The text is therefore copied into the result at once.
    auto add = [&out](std::initializer_list<std::string_view> parts) {
        for (std::string_view p : parts)
            out.append(p);
    };
    while (r.NextTag()) {
        if (r.IsEndTag()) {
            add({"</", U8(r.RawName()), ">"});
            continue;
        }
        add({"<", U8(r.RawName()), "{", U8(r.NamespaceURI()), "}"});
        for (int i = 0; i < r.AttributeCount(); ++i) {
            const TXmlAttView a = r.Attribute(i);
            add({" ", U8(a.Prefix), a.Prefix.empty() ? "" : ":", U8(a.LocalName), "=", U8(a.Value)});
        }
        // An empty element is written with "/>" and gets no end tag later, because NextTag reports
        // none for it.
        add({r.IsEmptyElement() ? "/>" : ">"});
        if (!r.IsEmptyElement() && r.LocalName() == u"t") {
            std::u16string text;
            // When ReadText succeeds it has consumed the end tag, so NextTag will not report it
            // and it is written here. When it returns false a child tag came first, and the next
            // NextTag reports that child.
            if (r.ReadText(text))
                add({"[", U8(text), "]</", U8(r.RawName()), ">"});
            else
                add({"[child]"});
        }
    }
    return out;
}

// The two sizes cut the input independently: chunk is the size of the decoder's buffer, maxRead
// limits what one stream read gives. The default limit is far above the length of the documents
// used here, so it cuts nothing.
std::string DumpBytes(std::vector<uint8_t> bytes, size_t chunk = TXmlStreamReader::ByteBufferSize,
                      int64_t maxRead = 1 << 30)
{
    TTrickleStream s(std::move(bytes), maxRead);
    TXmlReader r(s, chunk);
    return Dump(r);
}

// Only XML exceptions are turned into a code. An exception of another type passes through and
// fails the test that called this.
XmlErr XmlErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EZuraVezXmlException& e) {
        return e.ErrorCode();
    }
    ADD_FAILURE() << "no XML error raised";
    // The failure is already recorded above; this value just gives the caller something to
    // compare.
    return XmlErr{-1};
}

// The stream and reader are built inside the lambda because the reader's constructor can raise as
// well. Dump reads text only in elements named "t", so a case about text content has to use that
// name.
XmlErr ParseError(const std::string& doc)
{
    return XmlErrorOf([&] {
        TMemoryStream s(Bytes(doc));
        TXmlReader r(s);
        Dump(r);
    });
}

// Every feature the decoder and the reader must carry across a chunk end.
const std::string kDoc =
    "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>\r\n"
    "<!-- a comment -->\n"
    "<root xmlns=\"urn:d\" xmlns:p=\"urn:p\" a='1' p:b=\"x&amp;y_x0041_\">\n"
    "  <p:e attr=\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 &#x1F600;\"/>\n"
    "  <t>H\xC3\xA9llo &lt;w&gt; &#65;&#x1F600; a_x000D_b_x00G1_<![CDATA[<raw>&amp;]]><!-- c -->\r\n"
    "x&#13;y\rz</t>\n"
    "  <q xmlns:p=\"urn:p2\"><p:r/></q>\n"
    "  <p:s/>\n"
    "</root>\n";

// Declarations, comments and xmlns attributes leave no trace in the dump. In p:b, "&amp;" gives
// "&" and "_x0041_" gives "A", hence "x&yA". In the text, "_x000D_" and "&#13;" give a carriage
// return that stays, while a literal "\r\n" or lone "\r" becomes "\n". "_x00G1_" stays as written
// because G is no hex digit, and CDATA keeps its "&amp;" undecoded.
const std::string kDocDump =
    "<root{urn:d} a=1 p:b=x&yA><p:e{urn:p} attr=\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 \xF0\x9F\x98\x80/>"
    "<t{urn:d}>[H\xC3\xA9llo <w> A\xF0\x9F\x98\x80 a\rb_x00G1_<raw>&amp;\nx\ry\nz]</t>"
    "<q{urn:d}><p:r{urn:p2}/></q><p:s{urn:p}/></root>";

const TEnc kAllEncodings[] = {TEnc::Utf8, TEnc::Utf8Bom, TEnc::Utf16LE, TEnc::Utf16LEBom, TEnc::Utf16BE,
                              TEnc::Utf16BEBom};

} // namespace

TEST(XmlStreamReader, DetectsEncodingFromFirstBytesOnly)
{
    struct Case { TEnc enc; TXmlStreamReader::TEncodingKind kind; };
    const Case cases[] = {
        {TEnc::Utf8, TXmlStreamReader::TEncodingKind::Utf8},
        {TEnc::Utf8Bom, TXmlStreamReader::TEncodingKind::Utf8},
        {TEnc::Utf16LE, TXmlStreamReader::TEncodingKind::Utf16LE},
        {TEnc::Utf16LEBom, TXmlStreamReader::TEncodingKind::Utf16LE},
        {TEnc::Utf16BE, TXmlStreamReader::TEncodingKind::Utf16BE},
        {TEnc::Utf16BEBom, TXmlStreamReader::TEncodingKind::Utf16BE},
    };
    for (const Case& c : cases) {
        // Without a byte order mark the leading "<" has to tell the encodings apart: 3C followed
        // by "a" in UTF-8, 3C 00 in little-endian UTF-16, 00 3C in big-endian.
        TMemoryStream s(Encode("<a>\xC3\xA9</a>", c.enc));
        TXmlStreamReader r(s);
        EXPECT_EQ(r.Encoding(), c.kind);
        // The eight characters are exactly the document, so a byte order mark must not come
        // through as a character of its own.
        EXPECT_EQ(r.ReadChars(8), u"<a>\u00E9</a>");
        EXPECT_TRUE(r.Eof());
    }

    TMemoryStream empty;
    // An empty input is simply at its end, while one or two bytes make the constructor itself
    // raise, as the loop below checks.
    EXPECT_TRUE(TXmlStreamReader(empty).Eof());
    for (const std::string tiny : {"<", "<a"}) {
        TMemoryStream s(Bytes(tiny));
        EXPECT_EQ(XmlErrorOf([&] { TXmlStreamReader r(s); }), XmlErr::EndOfXmlFile);
    }
    TMemoryStream s(Bytes("<a/>"));
    TXmlStreamReader r(s);
    EXPECT_EQ(r.Read(), u'<');
    // The character put back is the next one read, so the four characters below start with "<"
    // again.
    r.Unread(u'<');
    EXPECT_EQ(r.ReadChars(4), u"<a/>");
    EXPECT_EQ(XmlErrorOf([&] { r.Peek(); }), XmlErr::EndOfXmlFile);
}

TEST(XmlStreamReader, InvalidBytesBecomeReplacementCharacters)
{
    // A stray continuation byte, an overlong "<", an encoded surrogate and a
    // lead byte cut off by the end of the part.
    TMemoryStream s(Bytes("ab\x80\xC0\xBC\xED\xA0\x80z\xE2\x82"));
    TXmlStreamReader r(s);
    // One replacement comes out per bad byte, not per bad sequence: 80 gives one, C0 BC two and ED
    // A0 80 three. With "ab" before and "z" after, that makes nine characters.
    EXPECT_EQ(r.ReadChars(9), u"ab\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz");
    // E2 82 begins a valid three-byte character, so it can only be judged when the input ends. It
    // then gives two replacements, again one per byte.
    EXPECT_EQ(r.ReadChars(2), u"\uFFFD\uFFFD");
    EXPECT_TRUE(r.Eof());

    // An unpaired surrogate in UTF-16 and an odd last byte.
    TMemoryStream s16(std::vector<uint8_t>{0x3C, 0x00, 0x00, 0xD8, 0x41, 0x00, 0x00, 0xDC, 0x42});
    TXmlStreamReader r16(s16);
    // The units are "<", a lone high surrogate, "A" and a lone low surrogate, and the byte 42 is
    // left over. Each faulty item gives one replacement, five characters in all.
    EXPECT_EQ(r16.ReadChars(5), u"<\uFFFDA\uFFFD\uFFFD");
    EXPECT_TRUE(r16.Eof());
}

TEST(XmlStreamReader, CharactersCutByTheRealChunkEndDecodeWhole)
{
    // 3-byte and 4-byte UTF-8 characters and UTF-16 surrogate pairs across the
    // 33536-byte chunk end, with the cut moved through every byte of them.
    for (int shift = 0; shift < 4; ++shift) {
        std::string body(static_cast<size_t>(shift), 'a');
        // One round adds 7 bytes in UTF-8 and 6 in UTF-16, so the body is 42,000 or 36,000 bytes
        // and passes the chunk end. With shift 1 in UTF-8, 3 + 1 + 4790 * 7 = 33534, so the end
        // falls after two bytes of a 3-byte character. With shift 2 in UTF-16, it falls between
        // the halves of a surrogate pair.
        for (int i = 0; i < 6000; ++i)
            body += "\xE2\x82\xAC\xF0\x9F\x98\x80";
        const std::string doc = "<t>" + body + "</t>";
        const std::u16string expected = Utf8ToUtf16(body);
        for (TEnc enc : {TEnc::Utf8, TEnc::Utf16LE, TEnc::Utf16BE}) {
            TMemoryStream s(Encode(doc, enc));
            TXmlReader r(s);
            ASSERT_TRUE(r.NextTag());
            std::u16string text;
            ASSERT_TRUE(r.ReadText(text));
            EXPECT_EQ(text, expected) << "shift " << shift;
        }
    }
}

TEST(XmlReader, EveryEncodingReadsTheSameDocument)
{
    // The XML declaration names windows-1252 in every variant. The equal dumps show that this name
    // has no effect and that the bytes alone decide the encoding.
    for (TEnc enc : kAllEncodings)
        EXPECT_EQ(DumpBytes(Encode(kDoc, enc)), kDocDump) << static_cast<int>(enc);
}

TEST(XmlReader, ChunkEndsAndShortReadsAtEveryOffset)
{
    // Chunks of 4 to 40 bytes put a chunk end at every offset of the
    // document; reads of one byte at a time make the stream give little.
    for (TEnc enc : kAllEncodings) {
        const std::vector<uint8_t> bytes = Encode(kDoc, enc);
        for (size_t chunk = 4; chunk <= 40; ++chunk)
            ASSERT_EQ(DumpBytes(bytes, chunk), kDocDump) << "encoding " << static_cast<int>(enc) << " chunk " << chunk;
        EXPECT_EQ(DumpBytes(bytes, TXmlStreamReader::ByteBufferSize, 1), kDocDump);
        // Both cuts together: filling 7 bytes from reads of at most 3 takes at least three reads,
        // so a short read must not be taken for the end of the input.
        EXPECT_EQ(DumpBytes(bytes, 7, 3), kDocDump);
    }
}

TEST(XmlReader, TruncatedDocumentsEndWithAnError)
{
    const std::vector<uint8_t> full = Bytes(kDoc);
    const size_t rootStart = kDoc.find("<root");
    // The 7 is the length of "</root>", so rootEnd is the offset just after the root. Only a line
    // end follows it.
    const size_t rootEnd = kDoc.find("</root>") + 7;
    for (size_t cut = 0; cut < full.size(); ++cut) {
        std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        for (size_t chunk : {size_t(5), TXmlStreamReader::ByteBufferSize}) {
            // Three ranges of cut are told apart. From rootEnd on, the whole dump must come out.
            // Up to rootStart, an empty dump or an error will do. In between, only an error is
            // accepted, never a partial dump.
            try {
                const std::string dump = DumpBytes(part, chunk);
                if (cut >= rootEnd)
                    EXPECT_EQ(dump, kDocDump);
                else
                    EXPECT_TRUE(cut <= rootStart && dump.empty()) << "cut at " << cut << " read as " << dump;
            } catch (const EZuraVezXmlException&) {
                EXPECT_LT(cut, rootEnd);
            }
        }
    }
}

// Wherever the input stops inside the root, in a tag, a name, a value, a
// reference, a comment or text, read tag by tag, skipped or captured, the
// error is the end-of-input one.
TEST(XmlReader, ACutAnywhereGivesTheEndOfInputError)
{
    const std::vector<uint8_t> full = Bytes(kDoc);
    const size_t rootStart = kDoc.find("<root");
    const size_t rootEnd = kDoc.find("</root>") + 7;
    const std::function<void(TXmlReader&)> readers[] = {
        [](TXmlReader& r) { Dump(r); },
        [](TXmlReader& r) {
            // Depth 2 means a child of the root. SkipElement stops on the tag after the child and
            // the loop's NextTag moves past it, so this reader mixes skipping with reading tag by
            // tag.
            while (r.NextTag())
                if (!r.IsEndTag() && r.Depth() == 2)
                    r.SkipElement();
        },
        [](TXmlReader& r) {
            if (r.NextTag())
                r.ReadOuterXml();
        },
    };
    // The first cut keeps just the "<" of the root, since with less the input may end without an
    // error. The last one lacks only the final ">".
    for (size_t cut = rootStart + 1; cut < rootEnd; ++cut) {
        const std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        for (const auto& read : readers)
            EXPECT_EQ(XmlErrorOf([&] {
                          TMemoryStream s(part);
                          TXmlReader r(s, 7);
                          read(r);
                      }),
                      XmlErr::EndOfXmlFile)
                << "cut at " << cut;
    }
}

// An end tag must close the innermost open element, whichever way the
// reader passes over it.
TEST(XmlReader, EndTagsMustMatchTheirStartTags)
{
    // Names are compared as written. The prefixes p and q stand for the same URI and still do not
    // match, and "v" differs from "V". A lone "</r>" has no open element to close.
    for (const char* doc : {"<r><v>5</w></r>", "<r><a><b></a></b></r>", "<r></r></r>", "</r>",
                            "<p:r xmlns:p=\"urn:p\" xmlns:q=\"urn:p\"></q:r>", "<r><t>text</u></r>",
                            "<r><v>5</V></r>"}) {
        SCOPED_TRACE(doc);
        EXPECT_EQ(ParseError(doc), XmlErr::InvalidXmlFile);
    }
    const auto skipped = [](const std::string& doc, bool outer) {
        return XmlErrorOf([&] {
            TMemoryStream s(Bytes(doc));
            TXmlReader r(s);
            r.NextTag();
            r.NextTag();
            if (outer)
                r.ReadOuterXml();
            else
                r.SkipElement();
            // The error may come during the skip or capture, or only later, so the rest of the
            // document is read too.
            while (r.NextTag()) {
            }
        });
    };
    for (const std::string doc : {"<r><a><b></c></a><x/></r>", "<r><a><b></a></r>", "<r><a></b></a></r>"}) {
        SCOPED_TRACE(doc);
        EXPECT_EQ(skipped(doc, false), XmlErr::InvalidXmlFile);
        EXPECT_EQ(skipped(doc, true), XmlErr::InvalidXmlFile);
    }
    // Space before ">" and namesakes nested inside are no mismatch.
    EXPECT_EQ(DumpBytes(Bytes("<r><v>5</v ><a><a/><a></a ></a></r >")),
              "<r{}><v{}></v><a{}><a{}/><a{}></a></a></r>");
}

TEST(XmlReader, ReferencesAndEscapes)
{
    struct Case { const char* xml; const char16_t* text; };
    // Escapes are matched from the left and each uses up its closing underscore. "_x005F_x0041_"
    // gives "_" for its first seven characters, and "x0041_" then has no opening underscore and
    // stays. In "__x0041_" the first underscore starts no escape. An escape needs a small x, four
    // hex digits and both underscores. The CDATA section ends at the first "]]>", so the earlier
    // "]]" and one more "]" belong to the text.
    const Case ok[] = {
        {"&amp;&lt;&gt;&quot;&apos;", u"&<>\"'"},
        {"&#65;&#x42;&#x00043;&#0000000068;", u"ABCD"},
        {"&#x1F600;", u"\U0001F600"},
        {"&#x10FFFF;", u"\U0010FFFF"},
        {"a_x000D_b", u"a\rb"},
        {"_x005F_x0041_", u"_x0041_"},
        {"__x0041_", u"_A"},
        {"_x00G1_ _x12_ _X0041_ _x0041", u"_x00G1_ _x12_ _X0041_ _x0041"},
        {"a\r\nb\rc\nd", u"a\nb\nc\nd"},
        {"x<!-- gone -->y<?pi here?>z", u"xyz"},
        {"<![CDATA[a]]b]]]>&amp;", u"a]]b]&"},
    };
    for (const Case& c : ok) {
        TMemoryStream s(Bytes(std::string("<v>") + c.xml + "</v>"));
        TXmlReader r(s);
        ASSERT_TRUE(r.NextTag());
        EXPECT_EQ(r.ReadValue(), c.text) << c.xml;
        // ReadValue has already passed the end tag, and with no tag left NextTag returns false.
        EXPECT_FALSE(r.NextTag());
    }

    // Attribute values decode the same references but keep their line ends.
    TMemoryStream s(Bytes("<v a=\"1\r\n&#10;_x0032_&apos;\" b='\"'/>"));
    TXmlReader r(s);
    ASSERT_TRUE(r.NextTag());
    EXPECT_EQ(r.GetAttribute(u"a"), u"1\r\n\n2'");
    EXPECT_EQ(r.GetAttribute(u"b"), u"\"");

    // Refused here are a capital X, numbers above 10FFFF, surrogates (56320 is DC00), references
    // without digits or with a wrong digit, names other than the five predefined ones, and
    // references with no semicolon.
    const char* bad[] = {
        "&#X41;", "&#x110000;", "&#99999999;", "&#xD800;", "&#xDFFF;", "&#56320;", "&#;", "&#x;", "&#12a;",
        "&nbsp;", "&lol9;", "&amp", "&ampampampampamp;",
    };
    for (const char* b : bad)
        EXPECT_EQ(ParseError(std::string("<r><t>") + b + "</t></r>"), XmlErr::InvalidXmlFile) << b;
    EXPECT_EQ(ParseError("<r a=\"&#x110000;\"/>"), XmlErr::InvalidXmlFile);
}

TEST(XmlReader, NamespacesFollowTheirScope)
{
    TMemoryStream s(Bytes("<root xmlns=\"urn:d\" xmlns:p=\"urn:p\">"
                          "<a xmlns:q=\"urn:q\"><q:b/><p:c xmlns:p=\"urn:p2\" xmlns=\"urn:d2\"><e/></p:c><p:f/></a>"
                          "<g/></root>"));
    TXmlReader r(s);
    ASSERT_TRUE(r.NextTag());
    EXPECT_EQ(r.LookupNamespace(u"p"), u"urn:p");  // fills the lookup cache
    ASSERT_TRUE(r.NextTag());  // a
    ASSERT_TRUE(r.NextTag());  // q:b
    EXPECT_EQ(r.NamespaceURI(), u"urn:q");
    EXPECT_EQ(r.LocalName(), u"b");
    EXPECT_EQ(r.Prefix(), u"q");
    EXPECT_EQ(r.SingleCharName(), u'b');
    ASSERT_TRUE(r.NextTag());  // p:c redefines p and the default namespace
    EXPECT_EQ(r.NamespaceURI(), u"urn:p2");
    // The earlier lookup gave "urn:p" for the same prefix, so a cached result must not outlive a
    // new declaration. After "</p:c>" the outer value has to come back, as p:f shows.
    EXPECT_EQ(r.LookupNamespace(u"p"), u"urn:p2");
    ASSERT_TRUE(r.NextTag());  // e
    EXPECT_EQ(r.NamespaceURI(), u"urn:d2");
    ASSERT_TRUE(r.NextTag());  // </p:c>: its declarations are still in force
    EXPECT_TRUE(r.IsEndTag());
    EXPECT_EQ(r.NamespaceURI(), u"urn:p2");
    ASSERT_TRUE(r.NextTag());  // p:f
    EXPECT_EQ(r.NamespaceURI(), u"urn:p");
    EXPECT_EQ(r.LookupNamespace(u"q"), u"urn:q");
    ASSERT_TRUE(r.NextTag());  // </a>
    EXPECT_EQ(r.LookupNamespace(u"q"), u"urn:q");
    ASSERT_TRUE(r.NextTag());  // g: q went out of scope with a
    EXPECT_EQ(r.NamespaceURI(), u"urn:d");
    EXPECT_EQ(XmlErrorOf([&] { r.LookupNamespace(u"q"); }), XmlErr::NamespaceNotFound);
    // The empty prefix gives an empty string although the default namespace here is "urn:d"; the
    // default is seen through NamespaceURI. The prefix "xml" resolves without being declared.
    EXPECT_EQ(r.LookupNamespace(u""), u"");
    EXPECT_EQ(r.LookupNamespace(u"xml"), u"xml");

    EXPECT_EQ(ParseError("<r><u:x/></r>"), XmlErr::NamespaceNotFound);
}

TEST(XmlReader, AttributesByNameAndNamespace)
{
    std::string tag = "<r xmlns:x=\"urn:x\" r:id=\"rel\" id=\"plain\" x:v=\"xv\"";
    for (int i = 1; i <= 12; ++i)
        tag += " k" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    // Declared after the attribute that uses it: it still applies.
    tag += " r:w=\"rw\" xmlns:r=\"urn:r\"/>";
    TMemoryStream s(Bytes(tag));
    TXmlReader r(s);
    ASSERT_TRUE(r.NextTag());
    // r:id, id, x:v, twelve k attributes and r:w make 16. The two xmlns declarations are not
    // counted.
    EXPECT_EQ(r.AttributeCount(), 16);
    EXPECT_EQ(r.GetAttribute(u"id"), u"rel");  // first with that local name, any prefix
    EXPECT_EQ(r.GetAttributeNS(u"id", u"urn:r"), u"rel");
    EXPECT_EQ(r.GetAttributeNS(u"v", u"urn:x"), u"xv");
    // The local name exists, but under another namespace. The result is empty, with no fallback to
    // a match by local name.
    EXPECT_EQ(r.GetAttributeNS(u"v", u"urn:r"), u"");
    EXPECT_EQ(r.GetAttribute(u"k12"), u"12");
    EXPECT_EQ(r.GetAttributeNS(u"w", u"urn:r"), u"rw");
    EXPECT_TRUE(r.HasAttribute(u"k11"));
    EXPECT_FALSE(r.HasAttribute(u"xmlns"));
    // An absent attribute reads as an empty string and raises nothing; HasAttribute tells it from
    // one that is present but empty.
    EXPECT_EQ(r.GetAttribute(u"missing"), u"");
    const std::vector<TXmlAtt> all = r.GetAttributes();
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(all[0].Prefix, u"r");
    EXPECT_EQ(all[15].LocalName, u"w");

    // Space is refused after "<", after "</" and between "/" and ">", although "</v >" is accepted
    // elsewhere in these tests.
    const char* bad[] = {"<r a/>", "<r a=1/>", "<r a=\"1\"/ >", "<r =\"1\"/>", "< r/>", "<r></ r>"};
    for (const char* b : bad)
        EXPECT_EQ(ParseError(b), XmlErr::InvalidXmlFile) << b;
    // A value never closed runs to the end of the input.
    EXPECT_EQ(ParseError("<r a=\"1/>"), XmlErr::EndOfXmlFile);
}

TEST(XmlReader, HostileDocumentsEndQuickly)
{
    // Each level multiplies by ten, so lol9 would stand for 1000 copies of lol. The document has
    // to be refused, not expanded.
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n"
        " <!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
        " <!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">\n"
        " <!ENTITY lol9 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n]>\n"
        "<lolz>&lol9;</lolz>";
    EXPECT_EQ(ParseError(laughs), XmlErr::InvalidXmlFile);
    EXPECT_EQ(ParseError("<r><!ENTITY x \"y\"></r>"), XmlErr::InvalidXmlFile);

    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // The tags are never closed, so reading to the end would give EndOfXmlFile. The other code
    // shows that the reader stopped at its depth limit first.
    EXPECT_EQ(ParseError(deep), XmlErr::InvalidXmlFile);
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    // Skipping does not count depth against the limit: it only counts.
    TMemoryStream s(Bytes(deep));
    TXmlReader r(s);
    ASSERT_TRUE(r.NextTag());
    r.SkipElement();
    EXPECT_TRUE(r.Eof());

    // The two codes separate input that stops too early from input that is malformed: an unclosed
    // construct gives EndOfXmlFile, while "--" inside a comment or a misspelt CDATA gives
    // InvalidXmlFile.
    EXPECT_EQ(ParseError("<r><!-- never closed"), XmlErr::EndOfXmlFile);
    EXPECT_EQ(ParseError("<r><?pi never closed"), XmlErr::EndOfXmlFile);
    EXPECT_EQ(ParseError("<r><![CDATA[never closed"), XmlErr::EndOfXmlFile);
    EXPECT_EQ(ParseError("<r><!-- a -- b --></r>"), XmlErr::InvalidXmlFile);
    EXPECT_EQ(ParseError("<r><![CDATX[x]]></r>"), XmlErr::InvalidXmlFile);
    EXPECT_EQ(ParseError("<r><a>"), XmlErr::EndOfXmlFile);
    EXPECT_EQ(ParseError("<r><a"), XmlErr::EndOfXmlFile);
    EXPECT_EQ(ParseError("<r a=\"x"), XmlErr::EndOfXmlFile);
    EXPECT_EQ(ParseError("<r><t>text"), XmlErr::EndOfXmlFile);
}

// A part made up as it is read: head, then filler bytes without end.
class TEndlessXmlStream : public TStream {
public:
    TEndlessXmlStream(std::string head, char filler) : head_(std::move(head)), filler_(filler) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        auto* out = static_cast<char*>(buffer);
        const size_t n = static_cast<size_t>(count);
        // pos_ keeps growing after the head is used up, so it is compared first; the unsigned
        // difference would otherwise wrap. A first read of 10 bytes with the head "<r><t>" takes 6
        // from it and fills 4.
        const size_t fromHead = pos_ < head_.size() ? std::min(n, head_.size() - pos_) : 0;
        std::memcpy(out, head_.data() + pos_, fromHead);
        std::memset(out + fromHead, filler_, n - fromHead);
        pos_ += n;
        return count;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(pos_); }
    int64_t Size() const override { return INT64_MAX; }

private:
    std::string head_;
    char filler_;
    size_t pos_ = 0;
};

TEST(XmlReader, OversizedItemsAreRefused)
{
    // Without an end in sight, the reader stops at its length limit instead
    // of growing a buffer without bound.
    const char* heads[] = {"<r v=\"", "<r><t>"};
    for (const char* head : heads) {
        TEndlessXmlStream s(head, 'x');
        TXmlReader r(s);
        EXPECT_EQ(XmlErrorOf([&] {
                      // With the open attribute value the first NextTag raises. With the open text
                      // both calls succeed and ReadValue meets the limit.
                      ASSERT_TRUE(r.NextTag());
                      ASSERT_TRUE(r.NextTag());
                      if (r.LocalName() == u"t")
                          r.ReadValue();
                  }),
                  XmlErr::InvalidXmlFile)
            << head;
    }
}

TEST(XmlReader, MangledDocumentsGiveCodedErrorsOnly)
{
    // Single-byte changes all over the document: every outcome is a clean
    // read or an XML error, never a crash or another failure.
    const std::vector<uint8_t> base = Encode(kDoc, TEnc::Utf8);
    uint32_t seed = 12345;
    // The shift drops the lowest bits, which repeat after very few steps. The seed is fixed, so
    // the same 3000 documents are made on each run.
    auto next = [&] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    const uint8_t interesting[] = {'<', '>', '/', '&', ';', '_', 'x', '"', '\'', '=', ':', '!', '?', '-', ']', 0x80, 0xF0, 0};
    for (int iter = 0; iter < 3000; ++iter) {
        std::vector<uint8_t> doc = base;
        const int edits = 1 + static_cast<int>(next() % 3);
        for (int k = 0; k < edits; ++k)
            doc[next() % doc.size()] = interesting[next() % sizeof(interesting)];
        TMemoryStream s(doc);
        // Only XML exceptions are caught. An exception of another type leaves the test and fails
        // it.
        try {
            TXmlReader r(s, 4 + next() % 60);
            int n = 0;
            while (r.NextTag()) {
                if (r.IsEndTag())
                    continue;
                // The counter rotates the calls over the start tags met: the second is captured,
                // the third skipped, the first and fourth just read.
                switch (n++ % 4) {
                case 1: r.ReadOuterXml(); break;
                case 2: r.SkipElement(); break;
                default: break;
                }
            }
        } catch (const EZuraVezXmlException&) {
        }
    }
}

TEST(XmlReader, ValuesOfSimpleElements)
{
    TMemoryStream s(Bytes("<r><v> 42 </v><e/><c><x/></c><n>-7</n><z>1.5</z></r>"));
    TXmlReader r(s);
    ASSERT_TRUE(r.NextTag());
    ASSERT_TRUE(r.NextTag());
    EXPECT_EQ(r.ReadValue(), u" 42 ");
    EXPECT_EQ(r.RawName(), u"e");  // the tag after the end tag
    EXPECT_EQ(r.ReadValue(), u"");
    EXPECT_EQ(r.RawName(), u"c");
    // The old content shows that ReadText clears its output even when it returns false.
    std::u16string text = u"stale";
    EXPECT_FALSE(r.ReadText(text));  // a child comes first
    EXPECT_TRUE(text.empty());
    ASSERT_TRUE(r.NextTag());
    EXPECT_EQ(r.RawName(), u"x");
    ASSERT_TRUE(r.NextTag());
    ASSERT_TRUE(r.NextTag());
    EXPECT_EQ(r.ReadValueAsInt(), -7);
    // The reader now stands on z, whose value 1.5 must be refused rather than cut to 1.
    EXPECT_EQ(XmlErrorOf([&] { r.ReadValueAsInt(); }), XmlErr::InvalidXmlFile);

    TMemoryStream s2(Bytes("<r><v>a<b/>c</v></r>"));
    TXmlReader r2(s2);
    r2.NextTag();
    r2.NextTag();
    EXPECT_EQ(XmlErrorOf([&] { r2.ReadValue(); }), XmlErr::InvalidXmlFile);

    TMemoryStream s3(Bytes("<r><a/><b>x</b></r>"));
    TXmlReader r3(s3);
    r3.NextTag();
    r3.NextTag();
    // ExpectTag checks the name and moves to the next tag, so the second call meets b and raises.
    r3.ExpectTag(u"a");
    EXPECT_EQ(r3.RawName(), u"b");
    EXPECT_EQ(XmlErrorOf([&] { r3.ExpectTag(u"a"); }), XmlErr::InvalidXmlFile);
}

TEST(XmlReader, OuterXmlStandsAlone)
{
    const std::string doc =
        "<r xmlns:x=\"urn:x\" xmlns:y=\"urn:y\" xmlns:z=\"urn:z\">"
        "<x:a k=\"1\" y:m=\"&quot;v_x005F_x0041_\" xml:space=\"preserve\">"
        "<x:a/><x:a q=\"2\" z:w='&gt;'/><b>t&amp;</b><!-- </x:a> --><![CDATA[</x:a>]]>"
        "<x:a><c z:w=\"3\"/></x:a></x:a>"
        "<n/></r>";
    TMemoryStream s(Bytes(doc));
    TXmlReader r(s);
    r.NextTag();
    r.NextTag();
    // Prefixes used anywhere inside are declared on the copied start tag, even z, which only inner
    // elements use; "xml" needs no declaration. That start tag is rewritten with " = " between
    // name and value, while the content is copied as it stands, quotes included. The "</x:a>" in
    // the comment and in the CDATA section must not end the element.
    const std::u16string outer = r.ReadOuterXml();
    EXPECT_EQ(U8(outer),
              "<x:a xmlns:y=\"urn:y\" xmlns:x=\"urn:x\" xmlns:z=\"urn:z\" k = \"1\" y:m = \"&quot;v_x005F_x0041_\""
              " xml:space = \"preserve\"><x:a/><x:a q=\"2\" z:w='&gt;'/><b>t&amp;</b><!-- </x:a> --><![CDATA[</x:a>]]>"
              "<x:a><c z:w=\"3\"/></x:a></x:a>");
    EXPECT_EQ(r.RawName(), u"n");

    // Read back on its own, every prefix resolves and the values come back.
    std::string utf8 = U8(outer);
    TMemoryStream back(Bytes(utf8));
    TXmlReader rb(back);
    ASSERT_TRUE(rb.NextTag());
    EXPECT_EQ(rb.NamespaceURI(), u"urn:x");
    EXPECT_EQ(rb.GetAttributeNS(u"m", u"urn:y"), u"\"v_x0041_");

    TMemoryStream s2(Bytes("<r xmlns:p=\"urn:p\"><p:e a=\"1\"/><d xmlns=\"urn:d\" xmlns:q=\"urn:q\"><q:x/></d>"
                           "<i><p:j>x</p:j><i/></i><k/></r>"));
    TXmlReader r2(s2);
    r2.NextTag();
    r2.NextTag();
    EXPECT_EQ(U8(r2.ReadOuterXml()), "<p:e xmlns:p=\"urn:p\" a = \"1\" />");
    // The declarations d carries itself are written once, as its attributes, and not added again.
    EXPECT_EQ(U8(r2.ReadOuterXml()), "<d xmlns = \"urn:d\" xmlns:q = \"urn:q\"><q:x/></d>");
    EXPECT_EQ(r2.RawName(), u"i");
    // Unlike ReadOuterXml, this adds no declaration for p and leaves the reader on the end tag of
    // the element, so one NextTag is needed to reach k.
    EXPECT_EQ(U8(r2.ReadInnerXml()), "<p:j>x</p:j><i/>");
    EXPECT_TRUE(r2.IsEndTag());
    EXPECT_EQ(r2.RawName(), u"i");
    ASSERT_TRUE(r2.NextTag());
    EXPECT_EQ(r2.RawName(), u"k");

    EXPECT_EQ(XmlErrorOf([&] {
                  TMemoryStream t(Bytes("<r><a><a></a>"));
                  TXmlReader rt(t);
                  rt.NextTag();
                  rt.NextTag();
                  rt.SkipElement();
              }),
              XmlErr::EndOfXmlFile);
}

TEST(XmlReader, SkipElementCountsNestedNamesakes)
{
    // The ">" inside the quoted y value must not end that tag, and the empty "<a/>" must not raise
    // the count, or the skip would stop at the wrong "</a>".
    TMemoryStream s(Bytes("<r><a x=\"1\"><a/><b><a>in</a></b><a y='>'></a></a><after/></r>"));
    TXmlReader r(s);
    r.NextTag();
    r.NextTag();
    r.SkipElement();
    EXPECT_EQ(r.RawName(), u"after");
    EXPECT_FALSE(r.IsEndTag());
}

TEST(XmlReader, RawTextUpToAPrefixedTag)
{
    TMemoryStream s(Bytes("<r xmlns:x=\"urn:x\"><d>text <b>bold</b> <y:end/>more<x:endless/><x:end a=\"1\"/></d></r>"));
    TXmlReader r(s);
    r.NextTag();
    r.NextTag();
    // The tag must match in full: "y:end" has another prefix and "x:endless" only begins with the
    // name. The matching tag is not consumed, so the next NextTag reports it with its attributes.
    EXPECT_EQ(U8(r.ReadRawUntil(u"end", u"urn:x")), "text <b>bold</b> <y:end/>more<x:endless/>");
    ASSERT_TRUE(r.NextTag());
    EXPECT_EQ(r.RawName(), u"x:end");
    EXPECT_EQ(r.GetAttribute(u"a"), u"1");
}
