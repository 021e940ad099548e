/*
 * Holds XML fragments as records and copies, compares and collects them. Text entering a record
 * through either Create first passes StripAlternateContent, which puts the content of the Fallback
 * branches in place of each AlternateContent element it matches. That step runs an XML reader and
 * a plain text search side by side: the reader supplies the branches, the search the positions,
 * and both must meet the same elements in the same order.
 */
#include "openxml/FutureStorage.h"

#include <algorithm>

#include "containers/XmlReader.h"
#include "platform/Stream.h"
#include "platform/Utf.h"

namespace zv {

TRecordPtr<TFutureStorageRecord> TFutureStorageRecord::Create(std::u16string_view xml)
{
    TRecordPtr<TFutureStorageRecord> r(new TFutureStorageRecord());
    r->Xml = StripAlternateContent(xml);
    return r;
}

TRecordPtr<TBaseRecord> TFutureStorageRecord::Clone() const
{
    return TRecordPtr<TBaseRecord>(new TFutureStorageRecord(*this));
}

namespace {

// Index of the next "<prefix:AlternateContent" start tag from pos, npos when none.
size_t FindAlternateContent(std::u16string_view xml, size_t pos)
{
    static constexpr std::u16string_view Local = u":AlternateContent";
    for (;;) {
        const size_t at = xml.find(Local, pos);
        if (at == std::u16string_view::npos)
            return at;
        // The match starts at the colon, so the tag's start is looked for backwards. The tests
        // below turn away end tags, longer names such as AlternateContentX, and matches where
        // something other than a plain prefix stands in between.
        const size_t lt = xml.rfind(u'<', at);
        const size_t after = at + Local.size();
        const bool nameEnds = after < xml.size() && (xml[after] == u' ' || xml[after] == u'>' || xml[after] == u'/' ||
                                                     xml[after] == u'\t' || xml[after] == u'\r' || xml[after] == u'\n');
        if (lt != std::u16string_view::npos && nameEnds && xml[lt + 1] != u'/') {
            const std::u16string_view prefix = xml.substr(lt + 1, at - lt - 1);
            if (!prefix.empty() && prefix.find_first_of(u" <>/\"'=") == std::u16string_view::npos)
                return lt;
        }
        pos = after;
    }
}

} // namespace

std::u16string TFutureStorageRecord::StripAlternateContent(std::u16string_view xml)
{
    // Most of the cost is in the reader, so a text without the element is returned as it is,
    // unparsed.
    size_t at = FindAlternateContent(xml, 0);
    if (at == std::u16string_view::npos)
        return std::u16string(xml);
    // The fragment is a standalone element: an XML reader over it finds the
    // AlternateContent's branches with their namespaces declared.
    std::u16string out;
    const std::string utf8 = Utf16ToUtf8(xml);
    TMemoryStream stream(std::vector<uint8_t>(utf8.begin(), utf8.end()));
    TXmlReader reader(stream);
    size_t copied = 0;
    // Walk the tags; the reader's own positions are not exposed, so the
    // AlternateContent elements are matched in order against the text.
    while (reader.NextTag()) {
        // An element without a prefix is passed over because the text search needs the colon;
        // counting it here would put the two out of step.
        if (reader.IsEndTag() || reader.LocalName() != u"AlternateContent" || reader.Prefix().empty())
            continue;
        if (at == std::u16string_view::npos)
            break;
        out.append(xml.substr(copied, at - copied));
        const bool empty = reader.IsEmptyElement();
        // Copied, as it is still compared after the reader has moved on.
        std::u16string raw(reader.RawName());
        if (!empty) {
            if (!reader.NextTag())
                return out;
            // Goes over the direct children up to the end tag of the same raw name. An empty child
            // adds nothing; every other is read whole, and only the inner XML of a Fallback is
            // kept.
            while (!(reader.IsEndTag() && reader.RawName() == raw)) {
                const bool fallback = reader.LocalName() == u"Fallback";
                if (reader.IsEmptyElement()) {
                    if (!reader.NextTag())
                        return out;
                    continue;
                }
                std::u16string inner = reader.ReadInnerXml();
                if (fallback)
                    out.append(inner);
                if (!reader.NextTag())
                    return out;
            }
        }
        // Past the AlternateContent in the text: its end tag, or the
        // self-closing start tag.
        const std::u16string endTag = u"</" + raw + u">";
        size_t end;
        if (empty) {
            end = xml.find(u"/>", at);
            end = end == std::u16string_view::npos ? xml.size() : end + 2;
        } else {
            // Nested AlternateContent elements are taken whole by the
            // inner-XML reads above, so the matching end tag is the first
            // one after the last nested one.
            size_t search = at;
            int depth = 0;
            end = xml.size();
            for (;;) {
                // Searching from search + 1 keeps the tag just handled from being found again.
                // With one nested element, its start raises depth to 1, its end lowers it to 0,
                // and the next end tag is the outer one.
                const size_t open = xml.find(u"<" + raw, search + 1);
                const size_t close = xml.find(endTag, search + 1);
                // Without an end tag, end stays at the text's length and nothing more is copied.
                if (close == std::u16string_view::npos)
                    break;
                if (open != std::u16string_view::npos && open < close) {
                    ++depth;
                    search = open;
                    continue;
                }
                if (depth == 0) {
                    end = close + endTag.size();
                    break;
                }
                --depth;
                search = close;
            }
        }
        // The search resumes behind the whole element, so nested ones the reader has already
        // consumed are not matched again.
        copied = end;
        at = FindAlternateContent(xml, copied);
    }
    out.append(xml.substr(std::min(copied, xml.size())));
    return out;
}

TRecordPtr<TWorkbookOrSheetExtLstRecord> TWorkbookOrSheetExtLstRecord::Create(std::u16string_view xml,
                                                                               std::u16string uri, TParentTag parent)
{
    TRecordPtr<TWorkbookOrSheetExtLstRecord> r(new TWorkbookOrSheetExtLstRecord());
    r->Xml = StripAlternateContent(xml);
    r->uri_ = std::move(uri);
    r->parent_ = std::move(parent);
    return r;
}

TRecordPtr<TBaseRecord> TWorkbookOrSheetExtLstRecord::Clone() const
{
    return TRecordPtr<TBaseRecord>(new TWorkbookOrSheetExtLstRecord(*this));
}

bool TFutureStorage::Equals(const TFutureStorage& other) const
{
    // Equal counts also keep the index valid for other in the loop. Records are compared place by
    // place, so their order matters.
    if (Count() != other.Count())
        return false;
    for (int32_t i = 0; i < Count(); ++i)
        if (GetRecord(i) != other.GetRecord(i))
            return false;
    return true;
}

void AddFutureStorageRecord(std::unique_ptr<TFutureStorage>& storage, TRecordPtr<TFutureStorageRecord> record)
{
    // A null record returns before the storage is made, so a storage created here always has a
    // record.
    if (!record)
        return;
    if (!storage)
        storage = std::make_unique<TFutureStorage>();
    storage->Add(std::move(record));
}

std::unique_ptr<TFutureStorage> CloneFutureStorage(const TFutureStorage* storage)
{
    if (!storage)
        return nullptr;
    auto copy = std::make_unique<TFutureStorage>();
    // Clone returns the base record type. The cast back is unchecked and relies on a clone being
    // of the same kind as its source.
    for (int32_t i = 0; i < storage->Count(); ++i)
        copy->Add(StaticRecordCast<TFutureStorageRecord>(storage->GetRecord(i)->Clone()));
    return copy;
}

} // namespace zv
