/*
 * Reads property sets out of the kept compound file on demand and caches each one that loads. Ids
 * choose between the two streams, while the user-defined properties come from a separate read of
 * the second one.
 */
#include "workbook/DocumentPropertySets.h"

#include "containers/Ole2File.h"
#include "platform/Stream.h"

namespace zv {

namespace {
constexpr char16_t SummaryStream[] = u"\u0005SummaryInformation";
constexpr char16_t DocumentSummaryStream[] = u"\u0005DocumentSummaryInformation";
} // namespace

std::unique_ptr<TOle2Properties> TDocumentPropertySets::Read(std::u16string_view stream, bool skipPartLists,
                                                             int32_t section) const
{
    // Zero bytes are no compound file, so this returns before TOle2File tries to parse them.
    if (container_.empty())
        return nullptr;
    TMemoryStream source(container_);
    TOle2File file(source);
    // A stream the kept copy left out, empty, as damaged (which the load
    // reported) is no set.
    if (!file.SelectStream(stream, true) || file.GetSize() == 0)
        return nullptr;
    auto properties = std::make_unique<TOle2Properties>();
    properties->Load(file, skipPartLists, section);
    return properties;
}

const TOle2Properties* TDocumentPropertySets::SetOf(int32_t id, uint32_t& idInSet)
{
    // Ids from 65535 up are rebased: 65537 becomes 2 in the document summary set. idInSet is set
    // even when the result is null.
    if (id < DocumentSummaryBase) {
        idInSet = static_cast<uint32_t>(id);
        if (!summary_)
            summary_ = Read(SummaryStream, false, 0);
        return summary_.get();
    }
    idInSet = static_cast<uint32_t>(id - DocumentSummaryBase);
    if (!documentSummary_)
        documentSummary_ = Read(DocumentSummaryStream, true, 0);
    return documentSummary_.get();
}

const TOle2Properties* TDocumentPropertySets::UserDefined()
{
    // A null result is not remembered, so the next call reads again.
    if (!userDefined_)
        userDefined_ = Read(DocumentSummaryStream, false, 1);
    return userDefined_.get();
}

} // namespace zv
