#pragma once
// The records a binary workbook keeps of the books its formulas refer to:
// SUPBOOK (a book, a DDE or OLE link, this workbook or the add-in
// functions), the EXTERNNAME records of its names, and XCT with its CRN
// records, the values the linked book's cells had when the file was saved.
// Each reader takes one body (CONTINUE parts joined); a count or length that
// runs past the body raises XlsErr 14, a value the record cannot hold XlsErr 4.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteArray.h"
#include "core/CellValue.h"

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

TSupBookData ReadSupBook(TByteSpan body);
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
