#pragma once
// The small HTML subset of rich text: parsing tagged text into plain text and
// tags, encoding text as HTML, colours and the tags that express font changes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/UIColor.h"
#include "core/ZvFont.h"

namespace zv {

class IWorkbookColors;

struct THtmlTag {
    std::u16string Text;   // between "<" and ">", as written
    int32_t Position = 0;  // index in the plain text before which the tag acts
};

// Plain text plus the tags with their positions. Never fails: stray "<" and "&"
// stay as characters, unknown entities stay as written.
class THtmlParsedString {
public:
    explicit THtmlParsedString(std::u16string_view html);
    const std::u16string& Text() const { return text_; }
    const std::vector<THtmlTag>& Tags() const { return tags_; }

private:
    std::u16string text_;
    std::vector<THtmlTag> tags_;
};

// Fonts to restore at closing tags.
class TFontState {
public:
    void Push(const TZvFont& font) { stack_.push_back(font); }
    // EArgumentOutOfRangeException "Index out of bounds" when empty.
    TZvFont Pop();
    // Leaves font alone when the stack is empty.
    void PopInto(TZvFont& font);
    int32_t Count() const { return static_cast<int32_t>(stack_.size()); }

private:
    std::vector<TZvFont> stack_;
};

// Empty text: the empty colour; "#rgb" / "#rrggbb"; one of the 16 HTML names
// (any case); anything else the empty colour.
TUIColor ParseHtmlColor(std::u16string_view text);
// A named colour's name, else "#rrggbb".
std::u16string HtmlColorText(TUIColor color);

bool HtmlEntityToChar(std::u16string_view name, int32_t& code);
// The entity name of a character, empty when it has none.
std::string_view HtmlEntityName(char16_t c);

// closeStyle 1 closes empty tags with " />". Modes: 0 HTML, 1 attribute value
// (line feed as a reference), 2 line feeds as blanks, 3 XML with Office's
// spacerun spans.
std::u16string HtmlEncode(std::u16string_view text, int32_t closeStyle, int32_t mode);
std::u16string HtmlTagClose(int32_t closeStyle);

std::u16string HtmlColorOpenTag(TUIColor color, bool css);
std::u16string HtmlColorCloseTag(bool css);

// A handler may change the font name before it is written.
struct THtmlFontEventArgs {
    const IWorkbookColors* Workbook = nullptr;
    TZvFont Font;
    std::u16string FontName;
};
using THtmlFontHandler = std::function<void(THtmlFontEventArgs&)>;

// The opening tags (or CSS span) for the ways runFont differs from baseFont,
// preceded by the closing text kept from the previous run; closing receives
// this run's closing tags, innermost first.
std::u16string HtmlFontRunTags(const IWorkbookColors* workbook, const TZvFont& baseFont, const TZvFont& runFont,
                               double scaleRun, double scaleBase, bool noSubSup, bool absoluteSize,
                               const THtmlFontHandler& fontHandler, std::u16string& closing, bool css);

} // namespace zv
