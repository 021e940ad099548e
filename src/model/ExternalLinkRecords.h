#pragma once
// The records a binary workbook keeps of the books its formulas refer to:
// SUPBOOK (a book, a DDE or OLE link, this workbook or the add-in
// functions), the EXTERNNAME records of its names, and XCT with its CRN
// records, the values the linked book's cells had when the file was saved.
// Each reader takes one body (CONTINUE parts joined); a count or length that
// runs past the body raises XlsErr 14, a value the record cannot hold XlsErr 4.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteArray.h"
#include "core/CellValue.h"
#include "model/KeptRecord.h"

namespace zv {

struct TSupBookData {
    enum TKind { Self, AddIn, Book, DdeOrOle };
    TKind Kind = Book;
    // Self: the workbook's sheet count as stored; others: the sheet names.
    int32_t SheetCount = 0;
    // Book: the decoded path; DdeOrOle: application, character 3, topic.
    std::u16string Target;
    std::vector<std::u16string> SheetNames;
};

struct TExternNameData {
    uint16_t Options = 0;
    // 1-based sheet of the linked book a name is local to; 0 for the book.
    int32_t Sheet = 0;
    std::u16string Name;

    bool IsBuiltIn() const { return (Options & 0x0001) != 0; }
    // An OLE object or OLE link rather than a DDE item.
    bool IsOle() const { return (Options & 0x0018) != 0; }
};

struct TXctData {
    int32_t CrnCount = 0;
    // 0-based sheet of the linked book; -1 in BIFF5, where the XCTs follow
    // the sheets in order.
    int32_t Sheet = -1;
};

struct TCrnData {
    int32_t Row = 0;
    int32_t FirstCol = 0;
    int32_t LastCol = 0;
    // One per column; a value the record marks empty stays empty.
    std::vector<TCellValue> Values;
};

// EXTERNNAME (0x0023, 0x0223): a name of another workbook, an add-in
// function, or an item of a DDE or OLE link. The readers give 0 or an empty
// name for what the body does not hold.
class TExternNameRecord final : public TMiscRecord<TExternNameRecord> {
public:
    static constexpr int32_t RecordId = 0x0023;
    using TMiscRecord::TMiscRecord;

    // A name of the book (sheetIndex 0) or of its 1-based sheet; empty formula.
    static TRecordPtr<TExternNameRecord> CreateFromName(int32_t sheetIndex, std::u16string_view name);
    // An add-in function: its formula is #REF!.
    static TRecordPtr<TExternNameRecord> CreateWithRefError(std::u16string_view name);
    // An OLE link item: the OLE-link flag and clipboard format 0x3FF.
    static TRecordPtr<TExternNameRecord> CreateOleLink(std::u16string_view name, bool icon, bool wantAdvise,
                                                       bool wantPicture);
    // A DDE link item (an OLE one when ole): clipboard format 0x3FF.
    static TRecordPtr<TExternNameRecord> CreateDdeLink(std::u16string_view name, bool ole, bool wantAdvise,
                                                       bool wantPicture);

    uint16_t GetOptions() const { return static_cast<uint16_t>(Word(0)); }
    bool IsNotOleLink() const { return (GetOptions() & 0x0010) == 0; }
    int32_t GetSheetIndex() const { return static_cast<int32_t>(Word(2)); }
    std::u16string GetName() const;

private:
    static TRecordPtr<TExternNameRecord> Build(uint16_t options, int32_t sheetIndex, std::u16string_view name,
                                               std::initializer_list<uint8_t> formula);
};

TSupBookData ReadSupBook(TByteSpan body);
// A SUPBOOK body whose sheet names from the first that does not read on are
// "INVALID", each passed to unreadable (1-based sheet, the reading error);
// empty when every name reads. A path that does not read still raises.
std::vector<uint8_t> SupBookWithReadableNames(
    TByteSpan body, const std::function<void(int32_t sheet, const std::u16string& error)>& unreadable);
// wide: BIFF8 (characters behind an option byte); else BIFF5 bytes read as
// Latin-1.
TExternNameData ReadExternName(TByteSpan body, bool wide = true);
TXctData ReadXct(TByteSpan body);
TCrnData ReadCrn(TByteSpan body);

// The path of a linked book as SUPBOOK stores it: character 1 starts the
// encoded form (1 and a drive letter or "@" for a volume, 2 the root of the
// same volume, 3 between folders, 4 the parent folder, 5 and a count for a
// URL written as it is); a path without it is returned as stored.
std::u16string DecodeBookPath(std::u16string_view stored);
// The encoded form of a path; DecodeBookPath gives it back.
std::u16string EncodeBookPath(std::u16string_view path);

} // namespace zv
