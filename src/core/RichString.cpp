/*
 * Builds and edits strings whose formatting runs sit in a shared, constant array. An edit never
 * changes that array: it copies the runs, moves their first chars along with the text and makes a
 * new string through CreateWithRuns. Runs are stored in the order given, which need not be sorted,
 * so code that depends on order sorts a copy or scans all runs. A string without runs holds a null
 * pointer, which Runs() and RunCount() turn into an empty list.
 */
#include "core/RichString.h"

#include "platform/Exception.h"
#include "core/CharClass.h"

#include <algorithm>
#include <climits>

namespace zv {

namespace {

// Runs of one or the other string moved by a text length; stays inside 32 bits.
int32_t Shifted(int32_t firstChar, int64_t by)
{
    return static_cast<int32_t>(std::clamp<int64_t>(firstChar + by, INT32_MIN, INT32_MAX));
}

TRichString WithRuns(std::u16string text, std::vector<TRTFRun> runs)
{
    return TRichString::CreateWithRuns(std::move(text), std::move(runs));
}

// Changes characters one for one, so a position found in the result is also valid in the original
// text.
std::u16string UpperAscii(std::u16string_view text)
{
    std::u16string result(text);
    for (char16_t& c : result)
        c = AsciiUpper(c);
    return result;
}

// Keeps carried runs strictly ascending: a run on the last one's position replaces it,
// one before it is dropped.
void Carry(std::vector<TRTFRun>& carried, const TRTFRun& run, int64_t shift)
{
    TRTFRun moved{Shifted(run.FirstChar, shift), run.Font};
    if (!carried.empty()) {
        // Two runs can meet when text between them is removed: deleting "X" from "abXcd" moves a
        // run at 3 to 2, where a run at 2 may already be. The later one sets the font of what
        // follows, so it wins.
        if (carried.back().FirstChar == moved.FirstChar) {
            carried.back() = std::move(moved);
            return;
        }
        if (moved.FirstChar < carried.back().FirstChar)
            return;
    }
    carried.push_back(std::move(moved));
}

} // namespace

TRichString TRichString::CreateWithRuns(std::u16string text, std::vector<TRTFRun> runs)
{
    TRichString r(std::move(text));
    // An empty list leaves runs_ null, so "no runs" has one form only.
    if (!runs.empty())
        r.runs_ = std::make_shared<const std::vector<TRTFRun>>(std::move(runs));
    return r;
}

TRichString TRichString::CreateShared(std::u16string text, std::shared_ptr<const std::vector<TRTFRun>> runs)
{
    TRichString r(std::move(text));
    // Sharing works without a lock on the contents because the array is const; the caller must not
    // change it through another pointer.
    if (runs && !runs->empty())
        r.runs_ = std::move(runs);
    return r;
}

TRichString TRichString::CreateFromRunList(std::u16string text, std::span<const TRTFRun> runs)
{
    return CreateWithRuns(std::move(text), std::vector<TRTFRun>(runs.begin(), runs.end()));
}

TRichString TRichString::CreateFromFileRuns(std::u16string text, std::span<const uint8_t> bytes,
                                            const IRunFontSource& fonts)
{
    std::vector<TRTFRun> runs;
    runs.reserve(bytes.size() / 4);
    // The bytes 05 00 02 00 give first char 5 and font index 2. The entries keep the order of the
    // file.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
        const int32_t firstChar = bytes[at] | (bytes[at + 1] << 8);
        const int32_t fontIndex = bytes[at + 2] | (bytes[at + 3] << 8);
        runs.push_back(TRTFRun{firstChar, fonts.GetFont(fontIndex)});
    }
    return CreateWithRuns(std::move(text), std::move(runs));
}

std::vector<uint8_t> TRichString::ToFileRuns(IRunFontSource& fonts) const
{
    std::vector<TRTFRun> runs = GetRuns();
    // The sort has to be stable: runs with the same first char must keep their order for the last
    // one to be the one that wins.
    std::stable_sort(runs.begin(), runs.end(), TRTFFirstCharComparer());
    // Of runs that share a first char the last one wins.
    for (size_t i = runs.size(); i-- > 1;)
        if (runs[i - 1].FirstChar == runs[i].FirstChar)
            runs.erase(runs.begin() + static_cast<ptrdiff_t>(i - 1));
    std::vector<uint8_t> bytes;
    bytes.reserve(runs.size() * 4);
    // Fonts are added only after duplicates are gone, so a font used only by an overridden run is
    // not put into the list.
    for (const TRTFRun& run : runs) {
        const auto firstChar = static_cast<uint16_t>(run.FirstChar);
        const auto font = static_cast<uint16_t>(fonts.AddFont(run.Font));
        bytes.insert(bytes.end(), {static_cast<uint8_t>(firstChar), static_cast<uint8_t>(firstChar >> 8),
                                   static_cast<uint8_t>(font), static_cast<uint8_t>(font >> 8)});
    }
    return bytes;
}

const TRTFRun& TRichString::GetRun(int32_t index) const
{
    // Without runs RunCount() is 0, so each index fails here and the null pointer below is never
    // followed.
    if (index < 0 || index >= RunCount())
        throw ERangeError(u"Range check error");
    return (*runs_)[static_cast<size_t>(index)];
}

// The span points into the shared array, so it must not be used after the last string holding that
// array is gone.
std::span<const TRTFRun> TRichString::Runs() const
{
    return runs_ ? std::span<const TRTFRun>(*runs_) : std::span<const TRTFRun>();
}

TRichString TRichString::Substring(const TRichString& source, int32_t start, std::u16string text)
{
    const int64_t end = int64_t{start} + static_cast<int64_t>(text.size());
    const TRTFRun* inEffect = nullptr;
    // The runs may be unsorted, so all are scanned for the highest first char not beyond start; on
    // a tie the later run wins.
    for (const TRTFRun& run : source.Runs())
        if (run.FirstChar <= start && (!inEffect || run.FirstChar >= inEffect->FirstChar))
            inEffect = &run;
    std::vector<TRTFRun> runs;
    // A run exactly at start is left to the loop below, which would otherwise add it a second
    // time. With runs at 0, 4 and 9, start 2 and a text of 5 characters, the result has runs at 0
    // and 2.
    if (inEffect && inEffect->FirstChar < start)
        runs.push_back(TRTFRun{0, inEffect->Font});
    for (const TRTFRun& run : source.Runs())
        if (run.FirstChar >= start && run.FirstChar <= end)
            runs.push_back(TRTFRun{Shifted(run.FirstChar, -int64_t{start}), run.Font});
    return WithRuns(std::move(text), std::move(runs));
}

TRichString TRichString::Substring(int32_t start, int32_t length) const
{
    // Only the start is moved into the text; the length is not reduced for it, so start -3 with
    // length 5 gives the first 5 characters. substr cuts a length that goes past the end.
    const size_t from = static_cast<size_t>(std::clamp(start, 0, Length()));
    const size_t count = static_cast<size_t>(std::max(length, 0));
    return Substring(*this, static_cast<int32_t>(from), text_.substr(from, count));
}

TRichString TRichString::Concat(const TRichString& a, const TRichString& b)
{
    // When one text is empty the other string is returned with its own runs, and any runs on the
    // empty one are lost.
    if (a.text_.empty())
        return b;
    if (b.text_.empty())
        return a;
    std::vector<TRTFRun> runs = a.GetRuns();
    runs.reserve(runs.size() + static_cast<size_t>(b.RunCount()));
    // With "ab" in front, a run at 0 of the second string moves to 2.
    for (const TRTFRun& run : b.Runs())
        runs.push_back(TRTFRun{Shifted(run.FirstChar, static_cast<int64_t>(a.text_.size())), run.Font});
    return WithRuns(a.text_ + b.text_, std::move(runs));
}

// Searches in hay but copies from text_, so the kept parts retain their case. The result is built
// separately, so replaced text is never searched again.
TRichString TRichString::Replace(std::u16string_view oldText, std::u16string_view newText, bool ignoreCase) const
{
    if (text_.empty())
        return {};
    // An empty search text would match at every position without moving pos forward, and the loop
    // would not end.
    if (oldText.empty())
        return *this;
    const std::u16string hay = ignoreCase ? UpperAscii(text_) : text_;
    const std::u16string needle = ignoreCase ? UpperAscii(oldText) : std::u16string(oldText);

    std::vector<TRTFRun> sorted = GetRuns();
    std::stable_sort(sorted.begin(), sorted.end(), TRTFFirstCharComparer());
    std::vector<TRTFRun> carried;
    // Shared by all calls of carryUpTo, so each run is looked at once; this needs the sorted copy
    // and ranges that only move forward.
    size_t nextRun = 0;
    // Runs from lo to hi, both included; those before lo sat inside a replaced occurrence.
    auto carryUpTo = [&](int64_t lo, int64_t hi, int64_t shift) {
        for (; nextRun < sorted.size() && sorted[nextRun].FirstChar <= hi; ++nextRun)
            if (sorted[nextRun].FirstChar >= lo)
                Carry(carried, sorted[nextRun], shift);
    };

    std::u16string result;
    int64_t shift = 0;
    size_t pos = 0;
    for (;;) {
        const size_t found = hay.find(needle, pos);
        if (found == std::u16string::npos)
            break;
        result.append(text_, pos, found - pos);
        result.append(newText);
        // A run at the first character of the occurrence is included, so the new text takes its
        // font. The call must come before shift changes, since these runs move only by the earlier
        // replacements.
        carryUpTo(static_cast<int64_t>(pos), static_cast<int64_t>(found), shift);
        // Replacing "-" by "--" in "a-b-c" makes shift 1 and then 2, so a run on "b" moves from 2
        // to 3 and one on "c" from 4 to 6.
        shift += static_cast<int64_t>(newText.size()) - static_cast<int64_t>(oldText.size());
        pos = found + oldText.size();
    }
    result.append(text_, pos);
    // The rest of the runs move by the total shift. If nothing was found, pos and shift are 0 and
    // the runs keep their positions.
    carryUpTo(static_cast<int64_t>(pos), INT64_MAX, shift);
    return WithRuns(std::move(result), std::move(carried));
}

bool operator==(const TRichString& a, const TRichString& b)
{
    // Equal run counts are needed before std::equal, which reads as many runs from the second list
    // as the first one has.
    if (a.text_ != b.text_ || a.RunCount() != b.RunCount())
        return false;
    const std::span<const TRTFRun> x = a.Runs();
    const std::span<const TRTFRun> y = b.Runs();
    return std::equal(x.begin(), x.end(), y.begin());
}

} // namespace zv
