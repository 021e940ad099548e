#pragma once
// Formula bytes of the older binary formats (BIFF2, BIFF3/4, BIFF5/7 and
// Pocket Excel) rewritten into BIFF8 form, ptg by ptg, so that one reader of
// BIFF8 formulas serves every binary format. BIFF8 stores wider operands
// (column words, function words), Unicode strings and 3-D references through
// an extern-sheet index; the older forms' memory ptgs and jump attributes
// carry byte offsets that no longer hold once operands change width, so they
// are dropped.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ByteArray.h"
#include "core/StringComparer.h"

namespace zv {

class TCodePageDecoder;

// An entry of the extern-sheet table a converted formula refers to: a range
// of this workbook's sheets, or sheets of another workbook by name.
struct TExternSheetEntry {
    bool IsLocal = true;
    int32_t FirstSheet = 0;
    int32_t LastSheet = 0;
    std::u16string BookName;
    std::u16string FirstSheetName;
    std::u16string LastSheetName;
};

// The extern sheets of one load, in the order the converter met them; an
// entry's index is its position.
class TExternSheetList {
public:
    int32_t FindOrAddLocal(int32_t firstSheet, int32_t lastSheet);
    // Names compared ignoring case.
    int32_t FindOrAddExternal(std::u16string_view bookName, std::u16string_view firstSheetName,
                              std::u16string_view lastSheetName);
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // Outside 0..Count-1: "Index out of bounds".
    const TExternSheetEntry& GetEntry(int32_t index) const;
    // The 1-based index of a name of another workbook among that book's
    // names, found (ignoring case) or added.
    int32_t FindOrAddExternalName(std::u16string_view bookName, std::u16string_view name);
    // That book's names in order; empty for a book without names.
    std::vector<std::u16string> ExternalNames(std::u16string_view bookName) const;

private:
    // An entry of another book by its three names, ignoring case.
    struct TExternalKey {
        std::u16string Book, First, Last;
    };
    struct TExternalKeyHash {
        size_t operator()(const TExternalKey& k) const;
    };
    struct TExternalKeyEqual {
        bool operator()(const TExternalKey& a, const TExternalKey& b) const;
    };
    struct TBookNames {
        std::vector<std::u16string> Names;
        std::unordered_map<std::u16string, int32_t, TIgnoreCaseHash, TIgnoreCaseEqual> Index;
    };

    std::vector<TExternSheetEntry> entries_;
    // Each entry by its key: a book may reference thousands of sheets.
    std::map<std::pair<int32_t, int32_t>, int32_t> localIndex_;
    std::unordered_map<TExternalKey, int32_t, TExternalKeyHash, TExternalKeyEqual> externalIndex_;
    std::unordered_map<std::u16string, TBookNames, TIgnoreCaseHash, TIgnoreCaseEqual> bookNames_;
};

// The EXTERNSHEET records of a BIFF5/7 workbook in file order, each with the
// EXTERNNAME records that follow it: 3-D references and external names name
// them by 1-based number. A record that names a sheet of another book holds
// the book's encoded path with the file name in brackets and the sheet after
// them ("C:\dir\[Book.xls]Sheet1"); one without brackets names the book itself.
class TBiff5ExternSheets {
public:
    void AddSheet(std::u16string text) { sheets_.push_back({std::move(text), {}}); }
    // To the last record; none before it: left out.
    void AddName(std::u16string name);
    int32_t Count() const { return static_cast<int32_t>(sheets_.size()); }
    // For a record (1-based) of another book: its path and sheet (empty for
    // the book itself). False for records of this workbook and numbers
    // outside the list.
    bool GetExternal(int32_t number, std::u16string& book, std::u16string& sheet) const;
    // Name (1-based) of a record (1-based); empty when there is none.
    std::u16string NameAt(int32_t number, int32_t name) const;

private:
    std::vector<std::pair<std::u16string, std::vector<std::u16string>>> sheets_;
};

// The texts of the EXTERNSHEET records of a BIFF2-4 file, which its tSheet
// ptgs refer to by 1-based number. An index outside the list answers false
// or an empty text.
class TExternSheetInFileList {
public:
    void Add(std::u16string text)
    {
        texts_.push_back(std::move(text));
        lost_.push_back(false);
    }
    // The place of a record that does not read: references through it
    // read #REF!.
    void AddLost()
    {
        texts_.emplace_back();
        lost_.push_back(true);
    }
    bool IsLost(int32_t index) const { return index >= 0 && index < Count() && lost_[static_cast<size_t>(index)]; }
    int32_t Count() const { return static_cast<int32_t>(texts_.size()); }
    // One character, code 2 or 0.
    bool IsSelfReference(int32_t index) const;
    // Character 1 followed by ":".
    bool HasSameBookPrefix(int32_t index) const;
    // The text, without its leading code character when that is below 10.
    std::u16string GetDocumentName(int32_t index) const;
    // The document's file name without folder and extension; empty for a
    // text of one character or none.
    std::u16string GetSheetName(int32_t index) const;

private:
    std::vector<std::u16string> texts_;
    std::vector<bool> lost_;
};

struct TBiff5ConvertOptions {
    // BIFF2-4 NAME formulas: plain references become 3-D ones.
    bool Names = false;
    // 2 (BIFF2), 3, 4 (BIFF3/4) or 5 (BIFF5/7 and Pocket Excel).
    int32_t Version = 5;
    // Decodes tStr and array-constant strings; nil means code page 1252.
    const TCodePageDecoder* Encoding = nullptr;
    // 1: tStr operands are byte strings to convert; any other value: they
    // are already BIFF8 strings (Pocket Excel passes its file version).
    int32_t ConvertStrings = 1;
    // The EXTERNSHEET texts of a BIFF2-4 file; may be nil.
    const TExternSheetInFileList* InFileSheets = nullptr;
    // Receives the entries of converted 3-D references; may be nil, and then
    // they point at entry 0.
    TExternSheetList* ExternSheets = nullptr;
    // The EXTERNSHEET records of a BIFF5/7 file; may be nil, and then
    // references into other books become reference errors.
    const TBiff5ExternSheets* Biff5Sheets = nullptr;
};

class TBiff5FormulaConverter {
public:
    // Converts the ptgs bytes[start, end); bytes from end on are the extra
    // data (array constants). A ptg or array item it does not know: XlsErr 10
    // with its id; a version that the ptg's layout does not exist in: XlsErr
    // 0; operands past the bytes: XlsErr 14.
    void Convert(TByteSpan bytes, size_t start, size_t end, const TBiff5ConvertOptions& options);

    // The converted ptgs and extra data.
    size_t GetResultLength() const { return ptgs_.size() + extra_.size(); }
    size_t GetExtraLength() const { return extra_.size(); }
    // Writes the ptgs, then the extra data, at the offset; the target must
    // end exactly there.
    void CopyResult(TMutableByteSpan target, size_t offset) const;

    // Where the source's extra data that the conversion read ends; what
    // follows (the texts of a NAME) is no part of the formula.
    size_t SourceExtraEnd() const { return extraEnd_; }

    const TBytes& Ptgs() const { return ptgs_; }
    const TBytes& Extra() const { return extra_; }

private:
    TBytes ptgs_;
    TBytes extra_;
    size_t extraEnd_ = 0;
};

// The record body with the formula whose 16-bit length stands at lengthPos
// (its ptgs right after it, the extra data up to the end of the body)
// converted: the bytes before the ptgs as they were, the new length, the
// converted ptgs and extra data.
TBytes ConvertFormulaInBody(TByteSpan body, size_t lengthPos, const TBiff5ConvertOptions& options);

} // namespace zv
