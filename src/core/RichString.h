#pragma once
// Text with formatting runs, as cells, shared strings, comments and text boxes hold it.
#include "core/ZvFont.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// From FirstChar on (0-based, UTF-16 code units) the text uses Font; characters
// before the first run use the font of the cell format that shows the string.
struct TRTFRun {
    int32_t FirstChar = 0;
    TZvFont Font;

    static TRTFRun Create(int32_t firstChar, const TZvFont& font) { return TRTFRun{firstChar, font}; }
    void Clear() { *this = TRTFRun(); }
    friend bool operator==(const TRTFRun& a, const TRTFRun& b)
    {
        return a.FirstChar == b.FirstChar && a.Font.Equal(b.Font);
    }
};

// Orders runs by first char.
struct TRTFFirstCharComparer {
    static int Compare(const TRTFRun& a, const TRTFRun& b)
    {
        return a.FirstChar < b.FirstChar ? -1 : (a.FirstChar > b.FirstChar ? 1 : 0);
    }
    bool operator()(const TRTFRun& a, const TRTFRun& b) const { return a.FirstChar < b.FirstChar; }
};

// The workbook's font list as run entries of the binary format refer to it.
class IRunFontSource {
public:
    // Never raises: an index outside the list gives font 0.
    virtual TZvFont GetFont(int32_t index) const = 0;
    // The index of an equal font, adding it when the list has none.
    virtual int32_t AddFont(const TZvFont& font) = 0;

protected:
    ~IRunFontSource() = default;
};

class TRichString {
public:
    TRichString() = default;
    explicit TRichString(std::u16string text) : text_(std::move(text)) {}

    static TRichString CreateEmpty() { return {}; }
    static TRichString Create(std::u16string text) { return TRichString(std::move(text)); }
    static TRichString FromString(std::u16string text) { return TRichString(std::move(text)); }
    static TRichString CreateWithRuns(std::u16string text, std::vector<TRTFRun> runs);
    // Shares the run array instead of copying it.
    static TRichString CreateShared(std::u16string text, std::shared_ptr<const std::vector<TRTFRun>> runs);
    static TRichString CreateFromRunList(std::u16string text, std::span<const TRTFRun> runs);
    // Run entries of the binary format: 4 bytes each, first char and font index as
    // 16-bit little-endian values; a trailing partial entry is ignored.
    static TRichString CreateFromFileRuns(std::u16string text, std::span<const uint8_t> bytes,
                                          const IRunFontSource& fonts);
    // Sorted by first char; of runs sharing a first char the last one stays.
    std::vector<uint8_t> ToFileRuns(IRunFontSource& fonts) const;

    const std::u16string& Value() const { return text_; }
    const std::u16string& ToString() const { return text_; }
    int32_t Length() const { return static_cast<int32_t>(text_.size()); }
    int32_t RunCount() const { return runs_ ? static_cast<int32_t>(runs_->size()) : 0; }
    // ERangeError outside 0..RunCount - 1.
    const TRTFRun& GetRun(int32_t index) const;
    std::vector<TRTFRun> GetRuns() const { return runs_ ? *runs_ : std::vector<TRTFRun>(); }
    std::span<const TRTFRun> Runs() const;

    bool IsEmpty() const { return text_.empty() && RunCount() == 0; }
    void Clear() { *this = TRichString(); }

    // The rich string of `text`, the part of source's text that starts at start:
    // the run in effect at start moves to 0, runs up to the end of the part follow.
    static TRichString Substring(const TRichString& source, int32_t start, std::u16string text);
    // Start and length are clipped to the text.
    TRichString Substring(int32_t start, int32_t length) const;
    // b's runs follow a's, shifted by a's length.
    static TRichString Concat(const TRichString& a, const TRichString& b);
    // Every occurrence replaced; runs move with the text, runs inside a replaced
    // occurrence are dropped. IgnoreCase compares ASCII letters without case.
    TRichString Replace(std::u16string_view oldText, std::u16string_view newText, bool ignoreCase) const;

    // Exact text, same runs in the same order.
    friend bool operator==(const TRichString& a, const TRichString& b);

private:
    std::u16string text_;
    std::shared_ptr<const std::vector<TRTFRun>> runs_;  // null when there are none
};

} // namespace zv
