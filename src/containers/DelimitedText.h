#pragma once
// Delimited text files (CSV and tab-separated): the bytes decoded to UTF-16
// and the text cut into records and fields. One pass over the text, so an
// unterminated quote or a very long line costs no more than its length.
#include "core/ByteArray.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// A byte-order mark (with detectBom) chooses UTF-8 or UTF-16; otherwise the
// given code page decodes (0: UTF-8, or 1252 when the bytes are no valid
// UTF-8, as files saved by older programs are). The mark itself is dropped.
std::u16string DecodeDelimitedText(TByteSpan bytes, int codePage, bool detectBom);

// The candidate (",", ";", tab, "|") met most often outside quotes in the
// first record; fallback when none is there.
char16_t DetectDelimiter(std::u16string_view text, char16_t fallback);

// Where a field ended.
enum class TFieldEnd { Delimiter, RecordEnd, TextEnd };

// Reads fields in order. A field that starts with the quote character runs to
// the next lone quote: doubled quotes stand for one, delimiters and line
// breaks inside belong to the field (line breaks as LF), and text after the
// closing quote is added as it stands. Records end at CR LF, LF or CR; a
// final line break opens no further record.
class TDelimitedTextReader {
public:
    TDelimitedTextReader(std::u16string_view text, char16_t delimiter, char16_t quote = u'"');
    bool AtEnd() const { return pos_ >= text_.size(); }
    // The next field into field (replaced); where it ended.
    TFieldEnd ReadField(std::u16string& field);

private:
    void ReadQuoted(std::u16string& field);
    TFieldEnd EndAfterField();

    std::u16string_view text_;
    size_t pos_ = 0;
    char16_t delimiter_;
    char16_t quote_;
};

} // namespace zv
