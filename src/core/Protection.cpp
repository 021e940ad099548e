/*
 * Answers questions about a workbook's stored protection by passing them to the owner, and checks
 * new settings before they replace the old ones.
 */
#include "core/Protection.h"

#include "core/NumberConversions.h"
#include "core/ZuraVezException.h"

namespace zv {

void TProtection::SetEncryptionKind(int32_t kind)
{
    // Relies on the kinds being consecutive, 0 to 2; a kind added at either end needs this test
    // changed.
    if (kind < EncryptionKindXor || kind > EncryptionKindStrong)
        RaiseXlsAdapterError(XlsErr::UnsupportedEncryption);
    encryptionKind_ = kind;
}

// A cross-cast to an interface the owner may also implement. It gives null without an owner or
// when the owner lacks the interface, so the getters test it before calling.
const IStoredProtection* TProtection::Stored() const { return dynamic_cast<const IStoredProtection*>(Owner); }

bool TProtection::GetReadOnlyRecommended() const
{
    const IStoredProtection* stored = Stored();
    return stored && stored->GetReadOnlyRecommended();
}

bool TProtection::GetWorkbookHasPassword() const
{
    const IStoredProtection* stored = Stored();
    return stored && stored->IsWorkbookPasswordProtected();
}

bool TProtection::GetSharedWorkbookHasPassword() const
{
    const IStoredProtection* stored = Stored();
    return stored && stored->IsSharedWorkbookPasswordProtected();
}

void TProtectedRange::SetRanges(const std::vector<TXlsCellRange>* ranges)
{
    if (!ranges)
        RaiseZuraVezError(ZvErr::NullParameter, {u"aRanges"});
    // The whole list is checked before the assignment below, so a null range at index 2 leaves the
    // old ranges in place.
    for (size_t i = 0; i < ranges->size(); ++i)
        if ((*ranges)[i].IsNull())
            RaiseZuraVezError(ZvErr::NullParameter, {u"aRanges[" + IntToStr(static_cast<int64_t>(i)) + u"]"});
    Ranges = *ranges;
}

} // namespace zv
