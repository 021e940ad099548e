#include "biff/NoteRecords.h"

#include <algorithm>

#include "core/ByteReader.h"
#include "model/RecordList.h"
#include "model/Sheet.h"

namespace zv {

TRecordPtr<TNoteRecord> TNoteRecord::CreateFromBody(TByteSpan body)
{
    TByteReader r(body);
    const int32_t row = r.ReadU16();
    const int32_t col = r.ReadU16();
    const uint16_t options = r.ReadU16();
    const uint16_t objId = r.ReadU16();
    std::u16string author;
    if (r.Remaining() >= 3) {
        const size_t count = r.ReadU16();
        const bool wide = (r.ReadU8() & 1) != 0;
        const size_t n = std::min(count, r.Remaining() / (wide ? 2 : 1));
        author.reserve(n);
        for (size_t i = 0; i < n; ++i)
            author.push_back(wide ? static_cast<char16_t>(r.ReadU16()) : static_cast<char16_t>(r.ReadU8()));
    }
    return TRecordPtr<TNoteRecord>(new TNoteRecord(row + 1, col + 1, options, objId, std::move(author)));
}

TRecordPtr<TBaseRecord> TNoteRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TNoteRecord(*this)); }

void AddNoteRecord(TSheet& sheet, TByteSpan body)
{
    TRecordPtr<TNoteRecord> note = TNoteRecord::CreateFromBody(body);
    if (!sheet.Notes)
        sheet.Notes = std::make_unique<TMiscRecordList>();
    sheet.Notes->Add(std::move(note));
}

} // namespace zv
