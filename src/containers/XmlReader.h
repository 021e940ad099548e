#pragma once
// The engine's forward-only XML reader. It moves from tag to tag, gives the
// current tag's names and attributes with their namespaces, reads the text of
// simple elements and can capture the raw XML of an element it is not asked
// to understand. It builds no tree: names and attribute values live in
// buffers that are reused for every tag, so the texts it hands out as views
// stay valid only until the reader moves on.
#include "containers/NamespaceStack.h"
#include "containers/XmlStreamReader.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

struct TXmlAtt {
    std::u16string LocalName;
    std::u16string Value;
    std::u16string Prefix;
};

struct TXmlAttView {
    std::u16string_view LocalName;
    std::u16string_view Value;
    std::u16string_view Prefix;
};

class TXmlReader {
public:
    // Deeper nesting is refused: readers of drawings and rich text recurse by
    // element, and no real part comes near this.
    static constexpr int MaxDepth = 4096;
    // Longest name, tag or text taken in, and longest element captured
    // whole: a part may inflate to gigabytes, and no real one holds a single
    // item near these.
    static constexpr size_t MaxTextLength = size_t(1) << 24;
    static constexpr size_t MaxCaptureLength = size_t(1) << 27;

    explicit TXmlReader(TStream& stream, size_t chunkSize = TXmlStreamReader::ByteBufferSize);
    TXmlReader(const TXmlReader&) = delete;
    TXmlReader& operator=(const TXmlReader&) = delete;

    // Moves to the next start or end tag; false at the end of the input. The
    // input ending while elements are still open is an error, not an end.
    bool NextTag();
    bool Eof() { return in_.Eof(); }
    // Moves on when the current raw name is name, else "Invalid XML file.".
    void ExpectTag(std::u16string_view name);
    // Passes over the current element and moves to the tag after it; false
    // when the input ends there.
    bool SkipElement();

    std::u16string_view RawName() const { return name_; }
    std::u16string_view LocalName() const;
    std::u16string_view Prefix() const;
    bool IsEndTag() const { return endTag_; }
    bool IsEmptyElement() const { return emptyElement_; }
    char16_t SingleCharName() const;
    int Depth() const { return ns_.Depth(); }

    // The namespace of the current tag (the innermost default one without a
    // prefix). An undeclared prefix raises "Namespace not found.".
    std::u16string_view NamespaceURI();
    // An empty prefix gives the empty text.
    std::u16string_view LookupNamespace(std::u16string_view prefix);

    // By local name, any prefix; the empty text when absent.
    std::u16string_view GetAttribute(std::u16string_view name);
    // By local name and the namespace its prefix is bound to (an empty
    // namespace matches any prefix).
    std::u16string_view GetAttributeNS(std::u16string_view name, std::u16string_view ns);
    bool HasAttribute(std::u16string_view name) const;
    int AttributeCount() const { return static_cast<int>(atts_.size()); }
    TXmlAttView Attribute(int index) const;
    std::vector<TXmlAtt> GetAttributes() const;

    // The text of a simple element (empty for an empty element); the reader
    // then stands on the tag after the element's end tag. A child element
    // raises "Invalid XML file.".
    std::u16string ReadValue();
    // As ReadValue, the text valid until the reader moves on.
    std::u16string_view ReadValueView();
    int64_t ReadValueAsInt();
    // The decoded text up to the next end tag, which becomes the current tag;
    // false (and an empty text) when a child start tag comes first, which is
    // then read by the next NextTag.
    bool ReadText(std::u16string& text);
    // The raw content of the current element; the reader is left on its end tag.
    std::u16string ReadInnerXml();
    // The current element as standalone XML, with the namespace declarations
    // it needs on its start tag; the reader then moves to the next tag.
    std::u16string ReadOuterXml();
    // The decoded characters that follow the current tag and are already
    // buffered (decoding the next chunk when none is), for a caller that
    // scans plain markup itself; the view is valid until the reader moves.
    // Such a caller may only pass over whole elements that declare no
    // namespace, with SkipBuffered, so the reader's state stays as it was.
    std::u16string_view BufferedAhead();
    void SkipBuffered(size_t count);
    // Raw text up to the first tag written prefix:name (with ns given, a prefix
    // bound to ns); that tag is read by the next NextTag.
    std::u16string ReadRawUntil(std::u16string_view name, std::u16string_view ns);

private:
    struct TAttSpan {
        uint32_t NameOff, NameLen, Colon;  // Colon: index of ':' in the name, or NameLen
        uint32_t ValueOff, ValueLen;
    };

    void BeginTag();
    void PopPending();
    void ReadStartTag();
    void ReadEndTagRest();
    void CloseElement(std::u16string_view name);
    void ReadName(std::u16string& out);
    void ReadAttribute();
    void ReadAttributeValue(char16_t quote);
    void SkipWhitespace();
    char16_t ReadInTag();
    char16_t PeekInTag();
    void SkipBang();
    void SkipProcessingInstruction();
    void SkipThrough(std::u16string_view terminator, std::u16string* keep);
    void DecodeReference(std::u16string& out);
    void DecodeEscape(std::u16string& out);
    void CaptureContent(std::u16string* out);
    void CaptureTag(std::u16string& tag);
    void CollectDeclarations(std::u16string_view raw, std::vector<std::u16string_view>& declared,
                             std::u16string& decls);
    void AppendDeclaration(std::u16string& out, std::u16string_view prefix, std::u16string_view uri,
                           bool spaced) const;
    std::u16string_view AttPrefix(const TAttSpan& a) const;
    std::u16string_view AttLocal(const TAttSpan& a) const;
    std::u16string_view AttValue(const TAttSpan& a) const;

    TXmlStreamReader in_;
    TNamespaceStack ns_;
    std::u16string name_;
    size_t colon_ = std::u16string::npos;
    bool endTag_ = false;
    bool emptyElement_ = false;
    bool popPending_ = false;
    // Raw names of the open elements, back to back, and where each starts.
    std::u16string openNames_;
    std::vector<uint32_t> openStarts_;
    // Attribute names and values of the current tag, back to back.
    std::u16string arena_;
    std::vector<TAttSpan> atts_;
    std::u16string text_;
    std::u16string scratch_;
};

} // namespace zv
