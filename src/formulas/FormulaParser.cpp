/*
 * Turns the text of a formula into tokens in postfix order, by recursive descent over one shared
 * text position. TBaseFormulaParser holds the grammar: ParseWholeText goes down through the
 * operator levels to ParsePrimary, and operands are pushed before the operator that joins them.
 * TFormulaConvertTextToInternal, entered through Parse, makes the tokens and appends them to a
 * builder that exists only while it parses. Two pieces of state tie the halves together: a stack
 * of white space records, one read ahead of a token and popped when that token is appended, and
 * the index of the last operand, whose class is changed once its use is known.
 */
#include "formulas/FormulaParser.h"

#include <charconv>

#include "core/CellAddress.h"
#include "core/CharClass.h"
#include "core/DefinedNameSyntax.h"
#include "core/FormulaSyntax.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/FunctionCache.h"
#include "formulas/UserDefinedFunctions.h"

namespace zv {

namespace {

// The index picks a character of the formula syntax, and the code compares with these instead of
// literals. By their use below, 11 and 12 enclose an expression or an argument list, 6 parts
// arguments, 9 and 10 enclose arrays, 16 joins a range, 18 ends a sheet prefix, and 19 and 20 are
// the brackets.
char16_t Syn(int index) { return FormulaSyntaxChar(index); }

// Letters beyond ASCII are taken as letters: names and sheets may use any script.
bool IsLetter(char16_t c) { return IsAsciiLetter(c) || c >= 0x80; }
bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }
// A tab is no blank here. ParsePrimary looks up characters up to 0x0D that are not blanks as names
// of one character.
bool IsBlank(char16_t c) { return c == u' ' || IsLineBreak(c); }
bool IsNameChar(char16_t c) { return IsLetter(c) || c == u'_' || c == u'\\' || IsDigit(c); }

// Changes ASCII letters only, one for one, so the length stays the same. ParseFunction counts on
// that when it cuts the name as written out of the text by the length of the upper-case one.
std::u16string Upper(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        c = AsciiUpper(c);
    return out;
}

bool SameAsciiIgnoreCase(std::u16string_view a, std::u16string_view b) { return Upper(a) == Upper(b); }

// Invariant number text: sign, digits, ".", exponent; surrounding spaces allowed.
bool TryInvariantNumber(std::u16string_view text, double& value)
{
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ')
        text.remove_suffix(1);
    if (text.empty() || text.size() > 400)
        return false;
    std::string ascii;
    size_t i = 0;
    bool digits = false;
    if (text[i] == u'+' || text[i] == u'-')
        ascii.push_back(static_cast<char>(text[i++]));
    while (i < text.size() && IsDigit(text[i]))
        ascii.push_back(static_cast<char>(text[i++])), digits = true;
    if (i < text.size() && text[i] == u'.') {
        ascii.push_back('.');
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ascii.push_back(static_cast<char>(text[i++])), digits = true;
    }
    // Digits on one side of the point are enough: "5." and ".5" pass, while "." and "+" fail here.
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ascii.push_back(static_cast<char>(text[i++]));
        bool expDigits = false;
        while (i < text.size() && IsDigit(text[i]))
            ascii.push_back(static_cast<char>(text[i++])), expDigits = true;
        if (!expDigits)
            return false;
    }
    if (i != text.size())
        return false;
    const char* first = ascii.data();
    // from_chars takes a leading minus but no leading plus, so the plus is stepped over.
    if (*first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, ascii.data() + ascii.size(), value);
    // The whole text must be used up and the value must fit a double: "1E999" is well formed but
    // out of range, and gives false.
    return ec == std::errc() && end == ascii.data() + ascii.size();
}

// The number scanner that runs alongside a word.
struct TNumberScan {
    // Valid stays false once it is lost. AtStart lasts until the first digit, so a leading point
    // keeps it set. LastWasExp is true just for the character after an "E", where a sign still
    // belongs to the number.
    bool Valid = true, AtStart = true, LastWasExp = false;
    int32_t Dots = 0, Exps = 0;
    // Takes the characters of the word in order. For "2E-3" the digit ends AtStart, "E" sets
    // LastWasExp, the minus is accepted because of it, and 3 follows. In "2-3" the minus comes
    // without an "E" before it, so ParseWord ends the word there and the minus becomes an
    // operator.
    void Step(char16_t c)
    {
        if (!Valid)
            return;
        const bool wasExp = LastWasExp;
        LastWasExp = false;
        if (AtStart) {
            if (c == u'.' && Dots == 0)
                ++Dots;
            else if (IsDigit(c))
                AtStart = false;
            else
                Valid = false;
            return;
        }
        if (IsDigit(c))
            return;
        if (c == u'.')
            Valid = ++Dots < 2;
        else if (c == u'E' || c == u'e') {
            Valid = ++Exps < 2;
            LastWasExp = true;
        } else if (c == u'+' || c == u'-')
            Valid = wasExp;
        else
            Valid = false;
    }
};

// Counts the depth of nested expressions for the lifetime of the object, so the count also goes
// back when an error unwinds the stack. It bounds the recursion on deeply nested text.
struct TNestingGuard {
    int32_t& Depth;
    explicit TNestingGuard(int32_t& depth, const std::u16string& text) : Depth(depth)
    {
        if (++Depth > MaxFormulaNesting) {
            // The destructor does not run for an object whose constructor throws, so the count is
            // taken back by hand.
            --Depth;
            RaiseZuraVezError(ZvErr::FormulaTooLong, {text});
        }
    }
    ~TNestingGuard() { --Depth; }
};

// Brings a 1-based position back into 1 to count. With a count of 10, 11 becomes 1 and 0 becomes
// 10: (0 - 1) % 10 is -1 in C++, which the correction turns into 9 before the 1 is added again.
int32_t WrapOneBased(int64_t value, int64_t count)
{
    value = (value - 1) % count;
    if (value < 0)
        value += count;
    return static_cast<int32_t>(value + 1);
}

} // namespace

// --- The grammar --------------------------------------------------------------------

TBaseFormulaParser::TBaseFormulaParser(IFormulaParserWorkbook* workbook, std::u16string text, int32_t wantedClass,
                                       bool fileLoad, int32_t sheetIndex)
    : workbook_(workbook), text_(std::move(text)), maxLength_(MaxFormulaLength()), wantedClass_(wantedClass),
      sheetIndex_(sheetIndex), fileLoad_(fileLoad), r1c1_(workbook && workbook->GetReferenceStyle() == 1)
{
}

char16_t TBaseFormulaParser::Peek() const { return PeekAt(pos_); }

// Gives 0 outside the text, so callers may look before the start or past the end without a test.
// Where the end itself matters they ask AtEnd.
char16_t TBaseFormulaParser::PeekAt(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(text_.size()) ? text_[static_cast<size_t>(index)] : 0;
}

// Looks past blanks without moving the position. The operator levels need this: if the next
// character is not their operator, the blanks must still be there for the caller. Gives -1 when
// nothing but blanks is left.
int32_t TBaseFormulaParser::NonBlankIndex() const
{
    int32_t i = pos_;
    while (i < static_cast<int32_t>(text_.size()) && IsBlank(text_[static_cast<size_t>(i)]))
        ++i;
    return i < static_cast<int32_t>(text_.size()) ? i : -1;
}

char16_t TBaseFormulaParser::PeekNonBlank() const
{
    const int32_t i = NonBlankIndex();
    return i < 0 ? 0 : text_[static_cast<size_t>(i)];
}

void TBaseFormulaParser::Advance()
{
    if (!AtEnd())
        ++pos_;
}

void TBaseFormulaParser::UnexpectedChar(char16_t c, int64_t position) const
{
    RaiseZuraVezError(ZvErr::UnexpectedCharacter, {c, position, text_});
}

// Consumes blanks and pushes one record, an empty one too, because the token that follows pops one
// in any case. Spaces ahead of a line break are lost: two spaces, a line break and three spaces
// give 1 break and 3 spaces. A CR LF pair counts as one break, and both counts stop at 255 to fit
// the byte they are stored in.
void TBaseFormulaParser::ReadWhiteSpace()
{
    int32_t breaks = 0, spaces = 0;
    for (;;) {
        while (IsLineBreak(Peek())) {
            const char16_t c = Peek();
            Advance();
            if (c == u'\r' && Peek() == u'\n')
                Advance();
            if (breaks < 255)
                ++breaks;
        }
        spaces = 0;
        while (Peek() == u' ') {
            Advance();
            if (spaces < 255)
                ++spaces;
        }
        if (!IsLineBreak(Peek()))
            break;
    }
    TWhiteSpace w;
    if (breaks > 0 || spaces > 0) {
        // Blanks ahead of a parenthesis get kinds of their own, chosen by the character they lead
        // up to. ParseArguments later tells blanks before a closing parenthesis from others by
        // these kinds.
        const char16_t next = Peek();
        if (next == Syn(11)) {
            w.LineBreakKind = 3;
            w.SpaceKind = 2;
        } else if (next == Syn(12)) {
            w.LineBreakKind = 5;
            w.SpaceKind = 4;
        }
        w.LineBreaks = static_cast<uint8_t>(breaks);
        w.Spaces = static_cast<uint8_t>(spaces);
    }
    whiteSpace_.push_back(w);
}

TWhiteSpace TBaseFormulaParser::PopWhiteSpace()
{
    // Every token pops the record read before it; an empty stack is our fault.
    if (whiteSpace_.empty())
        RaiseZuraVezError(ZvErr::InternalError);
    TWhiteSpace w = whiteSpace_.back();
    whiteSpace_.pop_back();
    return w;
}

// Writes the popped record into the token list, line breaks before spaces; a count of 0 writes
// nothing. It must run before the token it belongs to is added, as Append does.
void TBaseFormulaParser::EmitWhiteSpace()
{
    const TWhiteSpace w = PopWhiteSpace();
    if (w.LineBreaks != 0)
        PushWhiteSpace(w.LineBreaks, w.LineBreakKind);
    if (w.Spaces != 0)
        PushWhiteSpace(w.Spaces, w.SpaceKind);
}

void TBaseFormulaParser::ParseText()
{
    if (fileLoad_) {
        ParseWholeText();
        return;
    }
    // Outside file loading the workbook is told of the start and the end of the parse. EndParse is
    // called on both ways out, with true after an error, so BeginParse is not left open; the error
    // itself goes on to the caller.
    workbook_->BeginParse();
    try {
        ParseWholeText();
    } catch (...) {
        workbook_->EndParse(true);
        throw;
    }
    workbook_->EndParse(false);
}

void TBaseFormulaParser::ParseWholeText()
{
    pos_ = 0;
    whiteSpace_.clear();
    nesting_ = 0;
    // The limit itself is already too long: the longest text accepted has maxLength_ - 1
    // characters.
    if (static_cast<int64_t>(text_.size()) >= maxLength_)
        RaiseZuraVezError(ZvErr::FormulaTooLong, {text_});
    if (Peek() == Syn(9)) {
        // A brace ahead of the equals sign makes the whole text an array formula. The flag becomes
        // the array context of the expression and makes the closing brace compulsory at the end.
        arrayFormula_ = true;
        Advance();
    }
    if (AtEnd() || Peek() != Syn(3))
        RaiseZuraVezError(ZvErr::FormulaMustStartWithEquals, {text_});
    Advance();
    ParseExpression({arrayFormula_, 0, false});
    // The token pushed last is the root of the expression, so this gives the result the class the
    // caller asked for. It can run only now, and outside any array context, since the operators
    // have already converted their own operands.
    ConvertLastOperand(wantedClass_, {false, 0, false}, false);
    if (arrayFormula_) {
        if (Peek() != Syn(10))
            RaiseZuraVezError(ZvErr::UnexpectedEndOfFormula, {text_});
        Advance();
    }
    if (!AtEnd())
        UnexpectedChar(Peek(), pos_);
    // Records and tokens must pair off exactly. One left over means a step of the parser read
    // white space and pushed no token for it.
    if (!whiteSpace_.empty())
        RaiseZuraVezError(ZvErr::InternalError);
}

// Entered again for parentheses and for arguments, so the guard counts both kinds of nesting
// together.
void TBaseFormulaParser::ParseExpression(const TParseContext& context)
{
    TNestingGuard guard(nesting_, text_);
    ParseBinary(1, context);
}

// Levels 1 (comparison) to 5 (power), all left-associative.
void TBaseFormulaParser::ParseBinary(int32_t level, const TParseContext& context)
{
    if (level > 5) {
        ParsePercent(context);
        return;
    }
    // A tighter operator is finished inside this call, which gives the precedence: "1+2*3" becomes
    // 1 2 3 * +. The loop below folds equal operators from the left: "2^3^2" becomes 2 3 ^ 2 ^,
    // that is 64.
    ParseBinary(level + 1, context);
    bool first = true;
    for (;;) {
        const int32_t at = NonBlankIndex();
        if (at < 0)
            return;
        const char16_t c = text_[static_cast<size_t>(at)];
        const char16_t next = PeekAt(at + 1);
        int32_t op = 0, length = 1;
        switch (level) {
        case 1:
            if (c == Syn(31))
                op = 0x0B;
            else if (c == u'<') {
                // The second character is looked at before the operator is settled, so "<=" and
                // "<>" are not read as "<" with a stray character after it; length says how many
                // characters to consume.
                op = next == u'=' ? 0x0A : next == u'>' ? 0x0E : 0x09;
                length = op == 0x09 ? 1 : 2;
            } else if (c == u'>') {
                op = next == u'=' ? 0x0C : 0x0D;
                length = op == 0x0C ? 2 : 1;
            }
            break;
        case 2: op = c == Syn(28) ? 0x08 : 0; break;
        case 3: op = c == Syn(22) ? 0x03 : c == Syn(23) ? 0x04 : 0; break;
        case 4: op = c == Syn(24) ? 0x05 : c == Syn(25) ? 0x06 : 0; break;
        default: op = c == Syn(26) ? 0x07 : 0; break;
        }
        if (op == 0)
            return;
        // The left operand is converted to a value only once an operator is known to follow. A
        // lone operand keeps its class, so that a reference given to a function can stay a
        // reference. From the second round on, the left side is the result of the operator before.
        if (first)
            ConvertLastOperand(0, context, false);
        first = false;
        // The record read here belongs to the operator but waits on the stack while the right
        // operand reads and pops its own. That is why the records form a stack and not a single
        // field.
        ReadWhiteSpace();
        for (int32_t i = 0; i < length; ++i)
            Advance();
        ParseBinary(level + 1, context);
        ConvertLastOperand(0, context, false);
        PushOperator(op);
    }
}

// Percent signs follow their operand and may repeat, as in "5%%". Signs are read further down, so
// they bind tighter than percent and power: "-2^2" becomes 2, unary minus, 2, ^, which is 4.
void TBaseFormulaParser::ParsePercent(const TParseContext& context)
{
    ParseSign(context);
    bool first = true;
    while (PeekNonBlank() == Syn(27)) {
        if (first)
            ConvertLastOperand(0, context, false);
        first = false;
        ReadWhiteSpace();
        Advance();
        PushOperator(0x14);
    }
}

// Collects the leading signs first, each with its own white space record, and pushes them after
// the operand.
void TBaseFormulaParser::ParseSign(const TParseContext& context)
{
    std::vector<bool> minus;
    for (;;) {
        const char16_t c = PeekNonBlank();
        if (c != Syn(22) && c != Syn(23))
            break;
        ReadWhiteSpace();
        Advance();
        minus.push_back(c == Syn(23));
    }
    ParseUnionRange(context);
    if (minus.empty())
        return;
    ConvertLastOperand(0, context, false);
    // The sign nearest the operand goes first: "-+5" gives 5, unary plus, unary minus. The reverse
    // order also matches the stack of records, where the last sign's record lies on top.
    for (size_t i = minus.size(); i-- > 0;)
        PushOperator(minus[i] ? 0x13 : 0x12);
}

void TBaseFormulaParser::ParseUnionRange(const TParseContext& context)
{
    ParseIntersection(context);
    bool first = true;
    for (;;) {
        const char16_t c = PeekNonBlank();
        const bool range = c == Syn(16);
        // In an argument list the union character is left alone, because there it may part
        // arguments. Parentheses lift this, since ParsePrimary starts their content with
        // InArgumentList false.
        if (!range && !(c == Syn(7) && !context.InArgumentList))
            return;
        if (first)
            ConvertLastOperand(1, context, false);
        first = false;
        ReadWhiteSpace();
        Advance();
        // Range and union need references on both sides. The left one is tested after its
        // conversion and the right one below, so "5:A1" fails here before its right side is read.
        if (!LastOperandIsReference())
            UnexpectedChar(c, pos_);
        ParseIntersection(context);
        ConvertLastOperand(1, context, false);
        if (!LastOperandIsReference())
            UnexpectedChar(c, pos_);
        PushReferenceOperator(range ? 0x11 : 0x10);
    }
}

void TBaseFormulaParser::ParseIntersection(const TParseContext& context)
{
    ParsePrimary(context);
    bool first = true;
    // A blank is an operator only between two operands, and only after a reference. In "A1 B1" it
    // intersects; in "A1 +B1" the look ahead finds the plus and leaves the blank to be read as
    // white space.
    while (Peek() == Syn(8) && LastOperandIsReference()) {
        int32_t at = pos_;
        while (at < static_cast<int32_t>(text_.size()) && IsBlank(text_[static_cast<size_t>(at)]))
            ++at;
        const char16_t c = PeekAt(at);
        // "$" too: an absolute reference starts an operand ($A$1:$C$3 $B:$B).
        if (!(IsNameChar(c) || c == u'#' || c == Syn(15) || c == Syn(17) || c == Syn(11) || c == Syn(19)))
            return;
        if (first)
            ConvertLastOperand(1, context, false);
        first = false;
        // One blank is the operator itself and the rest is white space of that operator: for three
        // blanks the record holds 2 spaces. The operand that follows then finds no blanks left and
        // gets an empty record.
        Advance();
        ReadWhiteSpace();
        ParsePrimary(context);
        ConvertLastOperand(1, context, false);
        PushReferenceOperator(0x0F);
    }
}

void TBaseFormulaParser::ParsePrimary(const TParseContext& context)
{
    if (NonBlankIndex() < 0)
        RaiseZuraVezError(ZvErr::UnexpectedEndOfFormula, {text_});
    // The position before the blanks is kept for the missing argument below, which must look as if
    // nothing had been read.
    const int32_t remembered = pos_;
    ReadWhiteSpace();
    const char16_t c = Peek();
    const int32_t start = pos_;
    if (c == Syn(11)) {
        Advance();
        // Array context and function depth carry on inside the parentheses, the argument list does
        // not: a union character works as an operator again here.
        ParseExpression({context.ArrayContext, context.FunctionDepth, false});
        if (PeekNonBlank() != Syn(12))
            RaiseZuraVezError(ZvErr::MissingClosingParenthesis, {text_});
        // Two records are open now. EmitWhiteSpace writes the one just read, ahead of the closing
        // parenthesis, and PushParentheses takes the older one, read ahead of the opening one.
        ReadWhiteSpace();
        Advance();
        EmitWhiteSpace();
        PushParentheses();
    } else if (c == u'"') {
        ParseString();
    } else if (c == Syn(9)) {
        ParseArray();
    } else if (c == Syn(0)) {
        ParseError();
    } else if (IsNameChar(c) || c == u'.') {
        ParseWord(context, start);
    } else if (c == Syn(18) && macroSheet_ && fileLoad_) {
        Advance();
        ParseQualified(context, u"");
    } else if (c == Syn(15)) {
        if (!ScanReference(-1, nullptr)) {
            // Nothing but a reference can begin with this character, so the failure is final. The
            // run is collected just to show the whole word in the error.
            int32_t end = pos_;
            while (end < static_cast<int32_t>(text_.size()) &&
                   (IsNameChar(text_[static_cast<size_t>(end)]) || text_[static_cast<size_t>(end)] == u'$' ||
                    text_[static_cast<size_t>(end)] == u':'))
                ++end;
            RaiseZuraVezError(ZvErr::UnexpectedIdentifier, {Upper(std::u16string_view(text_).substr(static_cast<size_t>(start),
                                                                                  static_cast<size_t>(end - start))),
                                          text_});
        }
    } else if (c == Syn(17)) {
        ParseQuoted(context);
    } else if (c == Syn(19)) {
        ParseBracket(context);
    } else if (c <= 0x0D) {
        // Control characters are looked up as names one character long. The position moves on only
        // after a name is found and pushed.
        const int32_t index = workbook_ ? workbook_->FindName(std::u16string(1, c), sheetIndex_) : -1;
        if (index >= 0) {
            PushName(index);
            Advance();
        }
    } else if (context.InArgumentList && (c == Syn(12) || c == Syn(6)) && remembered > 0 &&
               (PeekAt(remembered - 1) == Syn(11) || PeekAt(remembered - 1) == Syn(6))) {
        // An argument was left out, as in "F(1,)". The record is dropped and the position goes
        // back, because ParseArguments recognises a missing argument by a position that did not
        // move.
        PopWhiteSpace();
        pos_ = remembered;
    } else if (!HandleUnknownChar(c)) {
        UnexpectedChar(c, static_cast<int64_t>(pos_) + 1);
    }
}

void TBaseFormulaParser::ParseString()
{
    Advance();
    std::u16string value;
    for (;;) {
        if (AtEnd())
            RaiseZuraVezError(ZvErr::UnterminatedString, {text_});
        const char16_t c = Peek();
        Advance();
        if (c == u'"') {
            // A doubled quote stands for one quote and reading goes on; a single one ends the
            // text. So "a""b" in quotes gives a"b.
            if (Peek() != u'"')
                break;
            Advance();
        }
        value.push_back(c);
    }
    PushString(value);
}

void TBaseFormulaParser::ParseError()
{
    static const std::pair<const char16_t*, int32_t> errors[] = {
        {u"#NULL!", 0}, {u"#DIV/0!", 7}, {u"#VALUE!", 15}, {u"#REF!", 23},
        {u"#NAME?", 29}, {u"#NUM!", 36}, {u"#N/A", 42},    {u"#GETTING_DATA", 43}};
    std::u16string read;
    // Reads one character at a time until the text equals a code, ignoring case. No code in the
    // table is the start of another, so the first match is the right one. Reading stops with an
    // error as soon as no code starts with what was read: "#NU" still fits two codes, "#NX" none.
    for (;;) {
        if (AtEnd())
            RaiseZuraVezError(ZvErr::UnexpectedIdentifier, {read, text_});
        read.push_back(AsciiUpper(Peek()));
        Advance();
        bool prefix = false;
        for (const auto& [text, code] : errors) {
            const std::u16string_view t(text);
            if (t == read) {
                // A reference error becomes a reference token, not an error constant, so it can
                // still stand where a reference is wanted.
                if (code == 23)
                    PushReferenceError();
                else
                    PushError(code);
                return;
            }
            prefix = prefix || t.starts_with(read);
        }
        if (!prefix)
            RaiseZuraVezError(ZvErr::UnexpectedIdentifier, {read, text_});
    }
}

// Works in two passes: the text is first cut into raw elements by row, then, once the rows are
// known to have equal length, each element is converted to a value.
void TBaseFormulaParser::ParseArray()
{
    Advance();
    std::vector<std::vector<std::u16string>> rows(1);
    std::u16string element;
    // Quotes in the element so far: inside a text ({"a,b"}) a separator or
    // brace is a character of the text, as the printed form writes it.
    size_t quotes = 0;
    for (;;) {
        // An odd number of quotes means the text is still open. In "a""b" the count is 2 after the
        // first inner quote, which looks closed for a moment, but the next quote makes it 3, so a
        // comma after b is still text until the fourth quote.
        const bool inText = !element.empty() && element.front() == u'"' && quotes % 2 == 1;
        if (AtEnd())
            RaiseZuraVezError(inText ? ZvErr::UnterminatedString : ZvErr::MissingClosingParenthesis, {text_});
        const char16_t c = Peek();
        Advance();
        if (c == u'"')
            ++quotes;
        if (inText || (c == u'"' && element.empty())) {
            element.push_back(c);
            continue;
        }
        if (c == Syn(14) || c == Syn(13) || c == Syn(10))
            quotes = 0;
        if (c == Syn(14)) {
            rows.back().push_back(std::move(element));
            element.clear();
        } else if (c == Syn(13)) {
            rows.back().push_back(std::move(element));
            element.clear();
            rows.emplace_back();
        } else if (c == Syn(10)) {
            rows.back().push_back(std::move(element));
            break;
        } else {
            element.push_back(c);
        }
    }
    // The first row sets the width. Closing the array adds the element being read even when it is
    // empty, so "{}" has one row with one empty element, which keeps the default value.
    const size_t cols = rows.front().size();
    for (const auto& row : rows)
        if (row.size() != cols)
            RaiseZuraVezError(ZvErr::ArrayRowsDiffer, {text_});
    TFormulaValueArray2 values(static_cast<int32_t>(rows.size()), static_cast<int32_t>(cols));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t col = 0; col < cols; ++col) {
            const std::u16string& e = rows[r][col];
            TSingleFormulaValue& v = values.At(static_cast<int32_t>(r), static_cast<int32_t>(col));
            if (e.empty())
                continue;
            if (e.front() == u'"') {
                if (e.size() < 2 || e.back() != u'"')
                    RaiseZuraVezError(ZvErr::UnterminatedString, {text_});
                std::u16string s;
                for (size_t i = 1; i + 1 < e.size(); ++i) {
                    if (e[i] == u'"') {
                        // An inner quote must be followed by another one, and the closing quote
                        // may not serve as that partner. The element """ has size 3, so at i = 1
                        // the test 3 >= 3 refuses it.
                        if (i + 2 >= e.size() || e[i + 1] != u'"')
                            RaiseZuraVezError(ZvErr::UnterminatedString, {text_});
                        ++i;
                    }
                    s.push_back(e[i]);
                }
                v = TSingleFormulaValue::FromString(std::move(s));
            } else if (SameAsciiIgnoreCase(e, FormulaSyntaxString(1))) {
                v = TSingleFormulaValue::FromBoolean(true);
            } else if (SameAsciiIgnoreCase(e, FormulaSyntaxString(2))) {
                v = TSingleFormulaValue::FromBoolean(false);
            } else if (e.front() == Syn(0)) {
                v = TSingleFormulaValue::FromError(StringToErrorCode(e, true));
            } else {
                double d = 0;
                // A coded error where the run-time library would raise its own.
                if (!TryInvariantNumber(e, d))
                    RaiseZuraVezError(ZvErr::UnexpectedIdentifier, {e, text_});
                v = TSingleFormulaValue::FromNumber(d);
            }
        }
    PushArray(std::move(values));
}

// Decides whether a word before "[" may be a table. R and C are left out because a bracket after
// them holds a relative row or column, and words that read as a cell or a boolean keep that
// meaning.
bool TBaseFormulaParser::IsTableNameCandidate(const std::u16string& word) const
{
    if (word.empty() || TCellAddress::IsReferenceLike(word))
        return false;
    const std::u16string upper = Upper(word);
    return upper != u"R" && upper != u"C" && upper != FormulaSyntaxString(1) && upper != FormulaSyntaxString(2);
}

// At "[": the text up to the matching "]", the position after it; "'"
// takes the next character literally.
std::u16string TBaseFormulaParser::ReadBracketText()
{
    Advance();
    std::u16string inner;
    int32_t depth = 1;
    for (;;) {
        if (AtEnd())
            RaiseZuraVezError(ZvErr::MissingClosingBracket, {text_});
        const char16_t c = Peek();
        Advance();
        if (c == u'\'' && !AtEnd()) {
            // The quote stays in the result together with the character it protects, so the escape
            // is still visible to whoever reads the text later. A protected bracket does not
            // change the depth.
            inner.push_back(c);
            inner.push_back(Peek());
            Advance();
            continue;
        }
        // Inner brackets are kept and the outermost pair is dropped: "[[a],[b]]" returns
        // "[a],[b]".
        if (c == Syn(19))
            ++depth;
        else if (c == Syn(20) && --depth == 0)
            return inner;
        inner.push_back(c);
    }
}

// Takes the longest word first and then tries its meanings in a fixed order: function, sheet
// prefix, reference, table, number, boolean, name. The order matters where a word fits several:
// "LOG10(" is a function although LOG10 also reads as a cell. Before each attempt the position is
// set to where that attempt starts.
void TBaseFormulaParser::ParseWord(const TParseContext& context, int32_t start)
{
    TNumberScan number;
    int32_t i = start, colon = -1;
    const int32_t length = static_cast<int32_t>(text_.size());
    while (i < length) {
        const char16_t c = text_[static_cast<size_t>(i)];
        bool take = IsNameChar(c) || c == u'$' || c == u'.' || c == u'?' || c == 0x061F;
        // One colon may belong to the word, so that "A1:B2" or a range of sheets before a prefix
        // mark is seen whole. A second colon ends the word.
        if (!take && c == Syn(16) && colon < 0) {
            take = true;
            colon = i;
        }
        if (!take && (c == u'+' || c == u'-') && number.Valid && number.LastWasExp)
            take = true;
        if (!take)
            break;
        number.Step(c);
        ++i;
    }
    pos_ = i;
    const std::u16string word = text_.substr(static_cast<size_t>(start), static_cast<size_t>(i - start));
    const std::u16string upper = Upper(word);

    // A word with a colon is not a function name: in "A1:INDEX(" the reference A1 is taken first,
    // and the colon is left as a range operator with the function on its right.
    if (colon < 0 && Peek() == Syn(11)) {
        ParseFunction(context, upper, nullptr);
        return;
    }
    if (Peek() == Syn(18)) {
        // As written: the book finds its sheets whatever the case, and a sheet it
        // lacks prints back as the file wrote it.
        Advance();
        ParseQualified(context, word);
        return;
    }
    pos_ = start;
    // The word's end is passed as the limit, so the reference must fill the word or stop at its
    // colon. On failure the position is back at start and has to be set to the word's end again.
    if (ScanReference(i, nullptr))
        return;
    pos_ = i;
    if (Peek() == Syn(19) && IsTableNameCandidate(word)) {
        const std::u16string bracket = ReadBracketText();
        PushStructuredReference(-1, word, bracket);
        return;
    }
    double value = 0;
    if (number.Valid && (IsDigit(word[0]) || word[0] == u'.') && TryInvariantNumber(upper, value)) {
        PushNumber(value);
        return;
    }
    if (upper == FormulaSyntaxString(1) || upper == FormulaSyntaxString(2)) {
        PushBoolean(upper == FormulaSyntaxString(1));
        return;
    }
    std::u16string head = word;
    // No reference was found, so the colon joins two separate operands. The word is cut before it
    // and the position goes back, for ParseUnionRange to read the colon as the operator.
    if (colon >= 0) {
        pos_ = colon;
        head = word.substr(0, static_cast<size_t>(colon - start));
    }
    bool builtIn = false;
    const std::u16string mapped = BuiltInNameToInternal(head, builtIn);
    int32_t index = workbook_ ? workbook_->FindName(mapped, sheetIndex_) : -1;
    // An unknown name is an error unless the mode allows adding it, and even then it must be a
    // valid range name that is not a built-in one of one character.
    if (index < 0 && workbook_ && (fileLoad_ || workbook_->GetAcceptUnknownIdentifiers() || namesAsExternal_)) {
        bool oneCharBuiltIn = false;
        if (IsValidRangeName(Upper(head), oneCharBuiltIn) && !oneCharBuiltIn)
            index = workbook_->AddNameForFormula(mapped, 0, 0);
    }
    if (index < 0)
        RaiseZuraVezError(ZvErr::UnexpectedIdentifier, {Upper(head), text_});
    PushName(index);
}

// Reads a quoted sheet prefix, where a doubled quote stands for one. Without the prefix mark after
// it, the text is taken as a name with an empty prefix.
void TBaseFormulaParser::ParseQuoted(const TParseContext& context)
{
    Advance();
    std::u16string quoted;
    for (;;) {
        if (AtEnd())
            RaiseZuraVezError(ZvErr::UnterminatedString, {text_});
        const char16_t c = Peek();
        Advance();
        if (c == Syn(17)) {
            if (Peek() != Syn(17))
                break;
            Advance();
        }
        quoted.push_back(c);
    }
    if (Peek() == Syn(18)) {
        Advance();
        ParseQualified(context, quoted);
        return;
    }
    PushQualifiedName(u"", quoted);
}

// An opening bracket starts either a reference into the table around the cell, such as "[Col]", or
// a prefix with a book, such as "[Book]Sheet1!A1". What follows the matching bracket decides.
void TBaseFormulaParser::ParseBracket(const TParseContext& context)
{
    const int32_t start = pos_;
    int32_t depth = 0;
    for (;;) {
        if (AtEnd())
            RaiseZuraVezError(ZvErr::UnterminatedString, {text_});
        const char16_t c = Peek();
        Advance();
        if (c == Syn(19))
            ++depth;
        else if (c == Syn(20) && --depth == 0)
            break;
    }
    const char16_t next = Peek();
    if (AtEnd() || !(IsNameChar(next) || next == Syn(18))) {
        std::u16string table = workbook_ ? workbook_->GetTableNameAtCell(sheetIndex_, startRow_, startCol_) : u"";
        if (fileLoad_ || (workbook_ && workbook_->GetTable(table))) {
            // The first scan only found the end of the bracket; ReadBracketText has to begin at
            // the bracket again to drop it and handle the escapes.
            pos_ = start;
            const std::u16string bracket = ReadBracketText();
            PushStructuredReference(-1, table, bracket);
            return;
        }
    }
    while (!AtEnd() && Peek() != Syn(18))
        Advance();
    if (AtEnd())
        RaiseZuraVezError(ZvErr::UnterminatedString, {text_});
    const std::u16string prefix = text_.substr(static_cast<size_t>(start), static_cast<size_t>(pos_ - start));
    Advance();
    ParseQualified(context, prefix);
}

// Reads what follows a prefix. The word is scanned ahead to see whether a parenthesis makes it a
// function; otherwise the position returns to its start and a reference is tried, before a quoted
// name, a table and a plain name. The prefix travels along because the tokens need it.
void TBaseFormulaParser::ParseQualified(const TParseContext& context, const std::u16string& prefix)
{
    const int32_t start = pos_;
    while (!AtEnd() && (IsNameChar(Peek()) || Peek() == u'.' || Peek() == Syn(16) || Peek() == u'?'))
        Advance();
    std::u16string word = text_.substr(static_cast<size_t>(start), static_cast<size_t>(pos_ - start));
    if (!word.empty() && Peek() == Syn(11)) {
        ParseFunction(context, Upper(word), &prefix);
        return;
    }
    const int32_t wordEnd = pos_;
    pos_ = start;
    if (ScanReference(-1, &prefix))
        return;
    pos_ = wordEnd;
    if (word.empty() && Peek() == Syn(17)) {
        Advance();
        for (;;) {
            if (AtEnd())
                RaiseZuraVezError(ZvErr::UnterminatedString, {text_});
            const char16_t c = Peek();
            Advance();
            if (c == Syn(17)) {
                if (Peek() != Syn(17))
                    break;
                Advance();
            }
            word.push_back(c);
        }
    } else if (!word.empty() && Peek() == Syn(19) && IsTableNameCandidate(word)) {
        const int32_t externSheet = TableBookExternSheet(prefix);
        const std::u16string bracket = ReadBracketText();
        PushStructuredReference(externSheet, word, bracket);
        return;
    }
    PushQualifiedName(prefix, word);
}

// Tables belong to a book: a prefix may name the book by its plain path, as
// the text of a table of another book shows it.
int32_t TBaseFormulaParser::TableBookExternSheet(const std::u16string& prefix)
{
    if (!workbook_)
        return -1;
    int32_t externSheet = -1, sheet = -1;
    bool ownBook = false;
    workbook_->GetExternSheetForPrefix(prefix, fileLoad_, macroSheet_, externalBooksByName_, externSheet, sheet,
                                       ownBook);
    return externSheet >= 0 ? externSheet
                            : workbook_->GetExternSheetForRange(prefix, fileLoad_, macroSheet_, externalBooksByName_);
}

// Expects the position right behind the name, at the opening parenthesis. Built-in functions are
// looked up first, so a user function cannot replace one of the same name.
void TBaseFormulaParser::ParseFunction(const TParseContext& context, std::u16string upperName,
                                       const std::u16string* prefix)
{
    std::u16string written = text_.substr(static_cast<size_t>(pos_) - upperName.size(), upperName.size());
    if (fileLoad_ && upperName.starts_with(u"_XLFN.")) {
        upperName.erase(0, 6);
        written.erase(0, 6);
    }
    const TCellFunctionData* data = FindFunction(upperName);
    int32_t extra = 0;
    if (!data && workbook_ && !upperName.empty()) {
        const TUserDefinedFunctionContainer* udf = FindUserDefinedFunction(workbook_->UserFunctions(), upperName);
        if (udf || fileLoad_ || workbook_->GetAcceptUnknownIdentifiers()) {
            // A user function is stored as a call of one general function whose first operand is
            // the name of the real one. "F(1,2)" becomes name, 1, 2 and a call with 3 arguments,
            // which is what extra accounts for. An unknown name takes the same path when the mode
            // allows it.
            const std::u16string name = udf ? udf->Function->InternalName : written;
            const int32_t location = udf ? udf->Location : (fileLoad_ ? 0 : 1);
            data = &GetFunctionData(UserDefinedFunctionId);
            if (location == 1) {
                PushName(workbook_->GetNameIndexForFunction(name, 0));
            } else if (prefix) {
                PushQualifiedName(*prefix, name);
            } else {
                int32_t externSheet = -1, nameIndex = -1;
                workbook_->GetAddInFunctionRef(name, externSheet, nameIndex);
                PushNameX(externSheet, nameIndex);
            }
            extra = 1;
            // The name token has used up the record read before the word. The function token needs
            // one as well, so a new record, empty at the parenthesis, is pushed for it.
            ReadWhiteSpace();
        }
    }
    if (!data)
        RaiseZuraVezError(ZvErr::FunctionNotFound, {upperName, text_});
    if (data->Future && workbook_)
        workbook_->GetNameIndexForFunction(u"_xlfn." + data->Name, 1);
    const int32_t count = ParseArguments(context, *data);
    PushFunction(*data, count + extra);
}

// Reads the arguments up to the closing parenthesis and returns their number, missing ones
// included. The caller pushes the function afterwards, so the arguments precede it in the list.
int32_t TBaseFormulaParser::ParseArguments(const TParseContext& context, const TCellFunctionData& data)
{
    Advance();
    TParseContext args{context.ArrayContext, context.FunctionDepth + 1, true};
    int32_t count = 0;
    for (int32_t i = 0;; ++i) {
        const int32_t paramClass = data.GetParamClass(i);
        if (paramClass == 2)
            args.ArrayContext = true;
        const int32_t before = pos_;
        ParseExpression(args);
        // An unmoved position means there was no argument. "F()" has none at all, while "F(,1)"
        // has two: the separator at i = 0 makes the first a missing argument.
        if (pos_ == before) {
            ReadWhiteSpace();
            if (i > 0 || Peek() == Syn(6)) {
                // Before a closing parenthesis ReadWhiteSpace has chosen the kinds for that
                // parenthesis. Here the blanks lead up to the missing argument's own token, so the
                // plain kinds are put back.
                TWhiteSpace& top = whiteSpace_.back();
                top.LineBreakKind = 1;
                top.SpaceKind = 0;
                PushMissingArgument();
                ++count;
            } else {
                EmitWhiteSpace();
            }
        } else {
            ConvertLastOperand(paramClass, args, data.KeepsArrayArguments);
            ++count;
            ReadWhiteSpace();
            // Blanks after an argument belong to no token, so the record is popped here. Those
            // before the closing parenthesis have special kinds and are written out; those with
            // the plain kinds, as before a separator, are dropped.
            const TWhiteSpace w = PopWhiteSpace();
            if (w.LineBreaks != 0 && w.LineBreakKind != 1)
                PushWhiteSpace(w.LineBreaks, w.LineBreakKind);
            if (w.Spaces != 0 && w.SpaceKind != 0)
                PushWhiteSpace(w.Spaces, w.SpaceKind);
        }
        if (AtEnd())
            RaiseZuraVezError(ZvErr::UnexpectedEndOfFormula, {text_});
        const char16_t c = Peek();
        if (c == Syn(6)) {
            Advance();
            if (AtEnd())
                RaiseZuraVezError(ZvErr::UnexpectedEndOfFormula, {text_});
            continue;
        }
        if (c == Syn(12))
            break;
        UnexpectedChar(c, pos_);
    }
    Advance();
    // The limits apply to the written arguments. The extra operand for a user function's name is
    // added by the caller after this check.
    if (count < data.MinArgCount || count > data.GetMaxArgCount())
        RaiseZuraVezError(ZvErr::InvalidParameterCount, {data.Name, data.MinArgCount, data.GetMaxArgCount(), count});
    return count;
}

// --- References ---------------------------------------------------------------------

bool TBaseFormulaParser::ScanA1(TRefPart& part)
{
    if (Peek() == Syn(15)) {
        part.ColAbs = true;
        Advance();
    }
    int64_t col = 0;
    // Stops soon after the value passes the sheet's limit, so a long word cannot overflow it. The
    // range check in ScanReference then refuses the value.
    while (IsAsciiLetter(Peek()) && col <= MaxColumn() + 1) {
        col = col * 26 + (AsciiUpper(Peek()) - u'A' + 1);
        Advance();
    }
    part.HasCol = col > 0;
    part.Col = col;
    // Without letters the dollar belongs to the row: in "$3:$5" it makes the rows absolute.
    if (!part.HasCol && part.ColAbs) {
        part.ColAbs = false;
        part.RowAbs = true;
    } else if (Peek() == Syn(15)) {
        part.RowAbs = true;
        Advance();
    }
    int64_t row = 0;
    bool digits = false;
    while (IsDigit(Peek()) && row <= MaxRow() + 1) {
        row = row * 10 + (Peek() - u'0');
        digits = true;
        Advance();
    }
    part.HasRow = digits;
    part.Row = row;
    return part.HasRow || part.HasCol;
}

// Reads one half in one of three forms: an offset in brackets, an absolute number, or the bare
// letter for the formula's own row or column. start is 0-based and the value 1-based, so with
// start 4 an offset of -2 gives 4 + 1 - 2 = 3. Offsets that leave the sheet wrap around: -1 from
// start 0 is the last one.
bool TBaseFormulaParser::ScanR1C1Part(char16_t letter, bool& has, int64_t& value, bool& abs, int32_t start)
{
    const int32_t begin = pos_;
    if (AsciiUpper(Peek()) != letter)
        return false;
    Advance();
    const int64_t count = letter == Syn(35) ? int64_t{MaxRow()} + 1 : int64_t{MaxColumn()} + 1;
    if (Peek() == Syn(37)) {
        Advance();
        const bool negative = Peek() == Syn(23);
        if (negative)
            Advance();
        int64_t offset = 0;
        bool digits = false;
        while (IsDigit(Peek())) {
            // The cap keeps endless digits from overflowing while the digits are still consumed.
            offset = std::min<int64_t>(offset * 10 + (Peek() - u'0'), 1'000'000'000);
            digits = true;
            Advance();
        }
        if (!digits || Peek() != Syn(38)) {
            // An unfinished bracket is not an offset. Nothing is reported as read and the position
            // returns to the letter.
            pos_ = begin;
            return false;
        }
        Advance();
        value = WrapOneBased(start + 1 + (negative ? -offset : offset), count);
        abs = false;
    } else if (IsDigit(Peek())) {
        int64_t v = 0;
        while (IsDigit(Peek())) {
            v = std::min<int64_t>(v * 10 + (Peek() - u'0'), 1'000'000'000);
            Advance();
        }
        value = v;
        abs = true;
    } else {
        value = start + 1;
        abs = false;
    }
    has = true;
    return true;
}

bool TBaseFormulaParser::ScanR1C1(TRefPart& part)
{
    ScanR1C1Part(Syn(35), part.HasRow, part.Row, part.RowAbs, startRow_);
    ScanR1C1Part(Syn(36), part.HasCol, part.Col, part.ColAbs, startCol_);
    return part.HasRow || part.HasCol;
}

// Reads one corner of a reference in the style in force. On false the position may have moved, and
// the callers put it back.
bool TBaseFormulaParser::ScanRefPart(int32_t, TRefPart& part)
{
    if (Peek() == Syn(0)) {
        for (char16_t c : std::u16string_view(u"#REF!")) {
            if (Peek() != c)
                return false;
            Advance();
        }
        part.Error = true;
        return true;
    }
    if (!(r1c1_ ? ScanR1C1(part) : ScanA1(part)))
        return false;
    // The half that was not written spans the sheet and counts as absolute. Otherwise PushArea
    // would store the sheet's edges as offsets from the formula's cell when references are
    // relative.
    if (!part.HasRow)
        part.RowAbs = true;
    if (!part.HasCol)
        part.ColAbs = true;
    if (allAbsolute_)
        part.RowAbs = part.ColAbs = true;
    return true;
}

bool TBaseFormulaParser::RefEnds(int32_t limit) const
{
    // Inside a word the reference may stop before the limit just at the colon. "A1:INDEX" may so
    // end after A1, while "A1.x" is no reference.
    if (limit >= 0 && pos_ < limit)
        return Peek() == Syn(16);
    return AtEnd() || !IsNameChar(Peek());
}

// Either pushes the token and returns true, or pushes nothing, restores the position and returns
// false, so a caller can go on to another meaning. limit is the end of the word being read, or -1
// for none; prefix is null for a reference without a sheet.
bool TBaseFormulaParser::ScanReference(int32_t limit, const std::u16string* prefix)
{
    const int32_t start = pos_;
    auto fail = [&] {
        pos_ = start;
        return false;
    };
    // After a prefix the reference must not run on into a name ("Sheet1!A1.x").
    auto ends = [&] { return RefEnds(limit) && !(prefix && Peek() == u'.'); };
    TRefPart p;
    if (!ScanRefPart(limit, p))
        return fail();
    if (p.Error) {
        // Without a prefix an error text is left to ParseError, which handles the other codes too.
        if (!prefix || !ends())
            return fail();
        PushReference3dError(*prefix);
        return true;
    }
    // A cell outside the sheet is no error yet: the word may still turn out to be a name.
    if ((p.HasRow && (p.Row < 1 || p.Row > int64_t{MaxRow()} + 1)) ||
        (p.HasCol && (p.Col < 1 || p.Col > int64_t{MaxColumn()} + 1)))
        return fail();
    const bool lone = r1c1_ && p.HasRow != p.HasCol;
    if (!lone || prefix) {
        // If no second half fits, the first cell stands alone and the position is still at the
        // colon, which then acts as a range operator.
        if (Peek() == Syn(16) && ScanSecondHalf(limit, p, prefix))
            return true;
        if (!p.HasRow || !p.HasCol) {
            // In A1 style a single column or row is no reference, so "A" can be a name and "5" a
            // number.
            if (!lone)
                return fail();
        } else {
            if (!ends())
                return fail();
            const int32_t row = static_cast<int32_t>(p.Row - 1), col = static_cast<int32_t>(p.Col - 1);
            if (prefix)
                PushReference3d(*prefix, row, col, p.ColAbs, p.RowAbs);
            else
                PushReference(row, col, p.ColAbs, p.RowAbs);
            return true;
        }
    }
    if (!ends())
        return fail();
    // A lone row or column covers the sheet in the other direction: "R3" gives rows 2 to 2 and
    // columns 0 to MaxColumn().
    int32_t r1 = 0, r2 = MaxRow(), c1 = 0, c2 = MaxColumn();
    if (p.HasRow)
        r1 = r2 = static_cast<int32_t>(p.Row - 1);
    else
        c1 = c2 = static_cast<int32_t>(p.Col - 1);
    const bool rowAbs = p.HasRow ? p.RowAbs : true, colAbs = p.HasCol ? p.ColAbs : true;
    if (prefix)
        PushArea3d(*prefix, r1, r2, c1, c2, rowAbs, rowAbs, colAbs, colAbs);
    else
        PushArea(r1, r2, c1, c2, rowAbs, rowAbs, colAbs, colAbs);
    return true;
}

// Starts at the colon and, on failure, returns there with nothing pushed. Both corners must have
// the same shape: "A:C" gets the first and last row of the sheet, "3:5" the first and last column,
// and a mix such as "A:5" is refused.
bool TBaseFormulaParser::ScanSecondHalf(int32_t limit, const TRefPart& first, const std::u16string* prefix)
{
    const int32_t start = pos_;
    Advance();
    TRefPart q;
    if (!ScanRefPart(limit, q) || q.Error) {
        pos_ = start;
        return false;
    }
    TRefPart a = first;
    if (a.HasCol && !a.HasRow && q.HasCol && !q.HasRow) {
        a.Row = 1;
        q.Row = int64_t{MaxRow()} + 1;
    } else if (a.HasRow && !a.HasCol && q.HasRow && !q.HasCol) {
        a.Col = 1;
        q.Col = int64_t{MaxColumn()} + 1;
    } else if (!(a.HasRow && a.HasCol && q.HasRow && q.HasCol)) {
        pos_ = start;
        return false;
    }
    if (q.Row < 1 || q.Row > int64_t{MaxRow()} + 1 || q.Col < 1 || q.Col > int64_t{MaxColumn()} + 1 ||
        !RefEnds(limit) || (prefix && Peek() == u'.')) {
        pos_ = start;
        return false;
    }
    // From here rows and columns are 0-based. The corners keep the order of the text: "B2:A1"
    // gives r1 = 1 and r2 = 0.
    const int32_t r1 = static_cast<int32_t>(a.Row - 1), r2 = static_cast<int32_t>(q.Row - 1);
    const int32_t c1 = static_cast<int32_t>(a.Col - 1), c2 = static_cast<int32_t>(q.Col - 1);
    if (prefix)
        PushArea3d(*prefix, r1, r2, c1, c2, a.RowAbs, q.RowAbs, a.ColAbs, q.ColAbs);
    else
        PushArea(r1, r2, c1, c2, a.RowAbs, q.RowAbs, a.ColAbs, q.ColAbs);
    return true;
}

// --- Tokens -------------------------------------------------------------------------

TFormulaConvertTextToInternal::TFormulaConvertTextToInternal(IFormulaParserWorkbook* workbook, int32_t sheetIndex,
                                                             std::u16string text, bool raiseOnUnsupported,
                                                             bool relativeRefs)
    : TBaseFormulaParser(workbook, std::move(text), 0, false, sheetIndex), raiseOnUnsupported_(raiseOnUnsupported),
      relativeRefs_(relativeRefs)
{
    // Space, function and array tokens come from a function cache; without a workbook to lend one,
    // the parser needs its own.
    if (!workbook)
        ownCache_ = std::make_unique<TFunctionCache>();
}

std::unique_ptr<TFormulaConvertTextToInternal> TFormulaConvertTextToInternal::CreateForSheetName(
    IFormulaParserWorkbook* workbook, int32_t sheetIndex, std::u16string text, bool raiseOnUnsupported,
    bool relativeRefs, bool fixedSheet, std::u16string fixedSheetName, int32_t wantedClass, bool allAbsolute)
{
    auto p = std::make_unique<TFormulaConvertTextToInternal>(workbook, sheetIndex, std::move(text),
                                                             raiseOnUnsupported, relativeRefs);
    // These settings must be in place before Parse. With a fixed sheet, references written without
    // a sheet are pushed as 3D references to fixedSheetName_.
    p->fixedSheet_ = fixedSheet;
    p->fixedSheetName_ = std::move(fixedSheetName);
    p->wantedClass_ = wantedClass;
    p->allAbsolute_ = allAbsolute;
    return p;
}

void TFormulaConvertTextToInternal::SetFileLoadMode(TPendingStructRefList* pending)
{
    fileLoad_ = true;
    // Turned off whatever style the workbook uses, so texts are read in A1 form in this mode.
    SetR1C1(false);
    pending_ = pending;
}

TFunctionCache& TFormulaConvertTextToInternal::Cache()
{
    return workbook_ ? workbook_->GetFunctionCache() : *ownCache_;
}

// Starts from an empty builder and no last operand. When the parse fails the builder is dropped
// and result_ keeps what it held before; the error goes on to the caller.
void TFormulaConvertTextToInternal::Parse()
{
    lastOperand_ = -1;
    HasUnsupportedTokens = false;
    builder_ = std::make_unique<TParsedTokenListBuilder>();
    try {
        ParseText();
    } catch (...) {
        builder_.reset();
        throw;
    }
    result_ = builder_->ToTokenList();
    result_->TextLength = static_cast<int32_t>(text_.size());
    builder_.reset();
}

void TFormulaConvertTextToInternal::Append(TTokenPtr token)
{
    EmitWhiteSpace();
    const int32_t id = token->GetId();
    const int32_t at = builder_->Add(std::move(token));
    // A parenthesis or attribute token is not remembered as the operand. For "(A1)" the index
    // stays on A1, so a later class change reaches the reference inside the parentheses.
    if (id != ptg::Paren && id != ptg::Attr)
        lastOperand_ = at;
}

void TFormulaConvertTextToInternal::PushUnsupported(int32_t id)
{
    HasUnsupportedTokens = true;
    if (raiseOnUnsupported_)
        RaiseZuraVezError(ZvErr::FormulaCannotBeEvaluated, {text_});
    Append(MakeToken<TUnsupportedToken>(2, id));
}

void TFormulaConvertTextToInternal::PushInteger(int32_t value) { Append(MakeToken<TIntDataToken>(value)); }

void TFormulaConvertTextToInternal::PushNumber(double value)
{
    // Whole numbers from 0 to 65535 get the integer token: "3.0" becomes the integer 3, while 1.5
    // and 65536 stay doubles. The range is tested first because the cast to int32_t is undefined
    // for values that do not fit.
    if (value >= 0 && value <= 65535 && value == static_cast<double>(static_cast<int32_t>(value)))
        PushInteger(static_cast<int32_t>(value));
    else
        Append(MakeToken<TNumDataToken>(value));
}

void TFormulaConvertTextToInternal::PushString(const std::u16string& text)
{
    Append(MakeToken<TStrDataToken>(text, text_, workbook_ && workbook_->GetRaiseOnLongStrings()));
}
void TFormulaConvertTextToInternal::PushBoolean(bool value) { Append(MakeToken<TBoolDataToken>(value)); }
void TFormulaConvertTextToInternal::PushError(int32_t code) { Append(MakeToken<TErrDataToken>(code)); }

void TFormulaConvertTextToInternal::PushName(int32_t nameIndex)
{
    if (namesAsExternal_ && workbook_) {
        PushNameX(workbook_->GetOwnBookExternSheet(), nameIndex);
        return;
    }
    // Tokens count names from 1, the workbook's indexes from 0; PushNameX adds the same 1.
    Append(MakeToken<TNameToken>(ptg::Name, nameIndex + 1));
}

void TFormulaConvertTextToInternal::PushNameX(int32_t externSheet, int32_t nameIndex)
{
    Append(MakeToken<TNameXToken>(ptg::NameX, externSheet, nameIndex + 1));
}

void TFormulaConvertTextToInternal::PushQualifiedName(const std::u16string& prefix, const std::u16string& name)
{
    const std::u16string whole = prefix + u"!" + name;
    if (!workbook_)
        RaiseZuraVezError(ZvErr::InvalidCellInOtherFile, {whole});
    int32_t externSheet = -1, sheet = -1;
    bool ownBook = false;
    workbook_->GetExternSheetForPrefix(prefix, fileLoad_, macroSheet_, externalBooksByName_, externSheet, sheet,
                                       ownBook);
    if (externSheet < 0) {
        // A name belongs to one sheet, never to a range of them (sheet
        // names hold no colon; a book's folder may).
        const size_t book = prefix.rfind(u']');
        if (prefix.find(u':', book == std::u16string::npos ? 0 : book + 1) != std::u16string::npos)
            RaiseZuraVezError(ZvErr::InvalidCell, {prefix});
        RaiseZuraVezError(ZvErr::InvalidCellInOtherFile, {whole});
    }
    int32_t index = -1;
    if (ownBook) {
        // In the own book a missing name is added while a file loads and is an error otherwise.
        // Names of other books are asked for by their extern sheet.
        index = workbook_->FindName(name, sheet + 1);
        if (index < 0 && fileLoad_)
            index = workbook_->AddNameForFormula(name, sheet + 1, 12);
    } else {
        index = workbook_->GetExternNameIndex(externSheet, name);
    }
    if (index < 0)
        RaiseZuraVezError(ZvErr::InvalidCellInOtherFile, {whole});
    PushNameX(externSheet, index);
}

void TFormulaConvertTextToInternal::PushReference(int32_t row, int32_t col, bool colAbs, bool rowAbs)
{
    if (fixedSheet_) {
        PushReference3d(fixedSheetName_, row, col, colAbs, rowAbs);
        return;
    }
    if (!relativeRefs_ || (rowAbs && colAbs)) {
        Append(MakeToken<TRefToken>(ptg::Ref, row, col, rowAbs, colAbs));
        return;
    }
    // Relative parts are stored as offsets from the formula's cell, absolute ones as positions:
    // row 2 seen from row 4 is -2. A fully absolute reference has no offsets and takes the plain
    // token above.
    Append(MakeToken<TRefNToken>(ptg::RefN, rowAbs ? row : row - startRow_, colAbs ? col : col - startCol_, rowAbs, colAbs,
                          2));
}

void TFormulaConvertTextToInternal::PushReferenceError()
{
    if (fixedSheet_) {
        PushReference3dError(u"");
        return;
    }
    Append(MakeToken<TRefToken>(ptg::RefErr, 0, 0, false, false));
}

void TFormulaConvertTextToInternal::PushArea(int32_t row1, int32_t row2, int32_t col1, int32_t col2, bool row1Abs,
                                             bool row2Abs, bool col1Abs, bool col2Abs)
{
    if (fixedSheet_) {
        PushArea3d(fixedSheetName_, row1, row2, col1, col2, row1Abs, row2Abs, col1Abs, col2Abs);
        return;
    }
    if (!relativeRefs_ || (row1Abs && row2Abs && col1Abs && col2Abs)) {
        Append(MakeToken<TAreaToken>(ptg::Area, row1, col1, row1Abs, col1Abs, row2, col2, row2Abs, col2Abs));
        return;
    }
    // The four parts are judged one by one, so an area may mix positions and offsets.
    Append(MakeToken<TAreaNToken>(ptg::AreaN, row1Abs ? row1 : row1 - startRow_, col1Abs ? col1 : col1 - startCol_,
                           row1Abs, col1Abs, row2Abs ? row2 : row2 - startRow_, col2Abs ? col2 : col2 - startCol_,
                           row2Abs, col2Abs, 2));
}

void TFormulaConvertTextToInternal::PushReference3d(const std::u16string& prefix, int32_t row, int32_t col,
                                                    bool colAbs, bool rowAbs)
{
    if (!workbook_)
        RaiseZuraVezError(ZvErr::InvalidCellInOtherFile, {prefix + u"!"});
    const int32_t es = workbook_->GetExternSheetForRange(prefix, fileLoad_, macroSheet_, externalBooksByName_);
    // Unlike on the own sheet, a fully absolute reference also gets the N token here when
    // references are relative.
    if (relativeRefs_)
        Append(MakeToken<TRef3dNToken>(ptg::Ref3d, es, rowAbs ? row : row - startRow_, colAbs ? col : col - startCol_,
                                rowAbs, colAbs, 2));
    else
        Append(MakeToken<TRef3dToken>(ptg::Ref3d, es, row, col, rowAbs, colAbs));
}

void TFormulaConvertTextToInternal::PushReference3dError(const std::u16string& prefix)
{
    if (!workbook_)
        RaiseZuraVezError(ZvErr::InvalidCellInOtherFile, {prefix + u"!"});
    const int32_t es = workbook_->GetExternSheetForRange(prefix, fileLoad_, macroSheet_, externalBooksByName_);
    Append(MakeToken<TRef3dToken>(ptg::RefErr3d, es, 0, 0, false, false));
}

void TFormulaConvertTextToInternal::PushArea3d(const std::u16string& prefix, int32_t row1, int32_t row2, int32_t col1,
                                               int32_t col2, bool row1Abs, bool row2Abs, bool col1Abs, bool col2Abs)
{
    if (!workbook_)
        RaiseZuraVezError(ZvErr::InvalidCellInOtherFile, {prefix + u"!"});
    const int32_t es = workbook_->GetExternSheetForRange(prefix, fileLoad_, macroSheet_, externalBooksByName_);
    if (relativeRefs_)
        Append(MakeToken<TArea3dNToken>(ptg::Area3d, es, row1Abs ? row1 : row1 - startRow_,
                                 col1Abs ? col1 : col1 - startCol_, row1Abs, col1Abs,
                                 row2Abs ? row2 : row2 - startRow_, col2Abs ? col2 : col2 - startCol_, row2Abs,
                                 col2Abs, 2));
    else
        Append(MakeToken<TArea3dToken>(ptg::Area3d, es, row1, col1, row1Abs, col1Abs, row2, col2, row2Abs, col2Abs));
}

void TFormulaConvertTextToInternal::PushStructuredReference(int32_t externSheet, const std::u16string& tableName,
                                                            const std::u16string& bracketText)
{
    auto token = MakeToken<TStructRefToken>(workbook_, fileLoad_, pos_, text_, bracketText, tableName, externSheet,
                                            tableCells_);
    // The pointer is taken before the token moves into the list. The pending record does not own
    // the token; it adds the sheet and cell that the reference was read for.
    TStructRefToken* added = token.get();
    Append(std::move(token));
    if (pending_)
        pending_->push_back({added, bracketText, sheetIndex_, startRow_, startCol_});
}

void TFormulaConvertTextToInternal::PushWhiteSpace(int32_t count, int32_t kind)
{
    // Added directly, not through Append: that would pop another record for the white space
    // itself.
    builder_->Add(SharedToken(Cache().GetSpaceToken(kind, count, false)));
}

void TFormulaConvertTextToInternal::PushParentheses() { Append(SharedToken(TParenToken::Instance())); }

void TFormulaConvertTextToInternal::PushReferenceOperator(int32_t id)
{
    if (id < ptg::Isect || id > ptg::Range) {
        PushUnsupported(id);
        return;
    }
    Append(SharedToken(StaticOperatorToken(id)));
}

void TFormulaConvertTextToInternal::PushOperator(int32_t id)
{
    if ((id >= ptg::Add && id <= ptg::NE) || (id >= ptg::UPlus && id <= ptg::Percent))
        Append(SharedToken(StaticOperatorToken(id)));
    else
        PushUnsupported(id);
}

void TFormulaConvertTextToInternal::PushFunction(const TCellFunctionData& data, int32_t argCount)
{
    // A function whose argument count can differ needs the token form that carries the count, and
    // future functions take it too. The return class then picks the class bits, with the value
    // class for a class outside 0 to 2.
    const int32_t base = data.GetMaxArgCount() != data.MinArgCount || data.Future ? ptg::FuncVar : ptg::Func;
    static const int32_t classBits[] = {0x40, 0x20, 0x60};
    const int32_t bits = data.ReturnClass >= 0 && data.ReturnClass <= 2 ? classBits[data.ReturnClass] : 0x40;
    Append(GetFunctionToken((base & 0x1F) | bits, data, argCount, Cache()));
}

void TFormulaConvertTextToInternal::PushMissingArgument() { Append(SharedToken(MissingArgToken())); }

void TFormulaConvertTextToInternal::PushArray(TFormulaValueArray2 values)
{
    Append(SharedToken(Cache().AddArrayToken(MakeToken<TArrayDataToken>(0x60, std::move(values)))));
}

// Gives 1 for a reference, 2 for an array and 0 for a value. The reference operators have no class
// bits of their own but yield references, so they are recognised by their ids.
int32_t TFormulaConvertTextToInternal::OperandClass(const TBaseParsedToken* token) const
{
    const int32_t raw = token->GetRawId();
    if (raw == -1 || (raw >= ptg::Isect && raw <= ptg::Range))
        return 1;
    switch (raw & 0x60) {
    case 0x20: return 1;
    case 0x60: return 2;
    default: return 0;
    }
}

// Gives the last operand the class its place calls for. Where a value is wanted it becomes a
// value, or an array inside a function call of an array formula, or stays an array if keepArrays
// allows it. Where a reference is wanted, nothing changes except a value in such a call, which
// becomes an array. Otherwise it becomes an array.
void TFormulaConvertTextToInternal::ConvertLastOperand(int32_t wantedClass, const TParseContext& context,
                                                       bool keepArrays)
{
    if (lastOperand_ < 0)
        UnexpectedChar(pos_ > 0 ? PeekAt(pos_ - 1) : u' ', pos_);
    TBaseParsedToken* token = builder_->GetToken(lastOperand_);
    const int32_t current = OperandClass(token);
    int32_t wanted = current;
    const bool arrayCall = context.ArrayContext && context.FunctionDepth > 0;
    switch (wantedClass) {
    case 0: wanted = arrayCall ? 2 : (keepArrays && current == 2) ? 2 : 0; break;
    case 1:
        if (arrayCall && current == 0)
            wanted = 2;
        break;
    default: wanted = 2; break;
    }
    const int32_t id = token->GetId();
    // Ids outside 0x20 to 0x7F have no class to change. For the others the low five bits name the
    // token and the upper ones its class: 0x24 made a value is 0x04 | 0x40 = 0x44.
    if (id < 0x20 || id > 0x7F)
        return;
    static const int32_t classBits[] = {0x40, 0x20, 0x60};
    const int32_t newId = (id & 0x1F) | classBits[wanted];
    if (newId == id)
        return;
    // A token returned by SetId takes the place of the old one at the same index, so lastOperand_
    // stays right; on null the list keeps the token it has.
    if (TTokenPtr changed = token->SetId(newId, &Cache()))
        builder_->SetToken(lastOperand_, std::move(changed));
}

bool TFormulaConvertTextToInternal::LastOperandIsReference() const
{
    return lastOperand_ >= 0 && OperandClass(builder_->GetToken(lastOperand_)) == 1;
}

const TCellFunctionData* TFormulaConvertTextToInternal::FindFunction(const std::u16string& upperName)
{
    return FindFunctionDataByName(upperName);
}

} // namespace zv
