/*
 * Turns the bracketed part of a structured table reference into item flags and column ids, and
 * turns these back into formula text. Table definitions map column ids to positions and take a
 * column's current name from its header cell where one can be read. A token is parsed at once in
 * its constructor, or, when loaded from a file, left blank until the pending list is resolved
 * against the tables. Writing the text looks the ids up again, so a changed header shows up in the
 * formula and a column that is gone gives an error text.
 */
#include "formulas/StructRefToken.h"

#include "core/StringComparer.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {

bool SameTextIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    return GetOrdinalIgnoreCaseComparer().Equals(a, b);
}

bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0xA0; }

// Folds only a to z, by subtracting 32 ('a' 97 becomes 'A' 65), which is enough for the fixed item
// names such as #All. Table and column names go through SameTextIgnoreCase instead.
bool SameAscii(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z')
            x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z')
            y = static_cast<char16_t>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// An apostrophe is dropped and the character after it kept as it is, so a'#b gives a#b. An
// apostrophe at the very end has nothing to escape and stays.
std::u16string Unescape(std::u16string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\'' && i + 1 < text.size())
            ++i;
        out.push_back(text[i]);
    }
    return out;
}

// The reverse of Unescape: a]b becomes a']b. A leading @ is shorthand for the current row only in
// the short form, so the full form leaves that character alone.
std::u16string EscapeColumn(std::u16string_view name, bool fullForm)
{
    std::u16string out;
    for (char16_t c : name) {
        if (c == u'#' || c == u'\'' || c == u'[' || c == u']' || (!fullForm && c == u'@'))
            out.push_back(u'\'');
        out.push_back(c);
    }
    return out;
}

} // namespace

// --- Table definitions ----------------------------------------------------------

void TTableDefinition::AddColumn(TTableColumnDefinition column)
{
    // The position is the count before the push, and the id must be read before the column is
    // moved away.
    positions_[column.Id] = static_cast<int32_t>(columns_.size());
    columns_.push_back(std::move(column));
}

void TTableDefinition::ClearColumns()
{
    columns_.clear();
    positions_.clear();
}

const TTableColumnDefinition& TTableDefinition::GetColumn(int32_t position) const
{
    if (position < 0 || position >= GetColumnCount())
        RaiseZuraVezError(ZvErr::ParameterOutOfRange, {u"columnPosition", position, 0, GetColumnCount() - 1});
    return columns_[static_cast<size_t>(position)];
}

// The position is not checked here, so callers must pass one that exists. The header cell's text
// wins; the stored name serves when there is no cell source, header row or sheet, or when the cell
// is empty or unreadable.
std::u16string TTableDefinition::ColumnName(int32_t position, const ITableCellText* cells, int32_t sheetIndex) const
{
    const TTableColumnDefinition& column = columns_[static_cast<size_t>(position)];
    // A column past the range (a damaged file's) has no header cell.
    if (!cells || !HasHeaderRow || sheetIndex < 1 || position > Range.Right - Range.Left)
        return column.Name;
    std::u16string text;
    if (!cells->GetTableCellText(sheetIndex, Range.Top, Range.Left + position, text) || text.empty())
        return column.Name;
    return text;
}

TTableColumnDefinition TTableDefinition::GetColumnById(int32_t id, const ITableCellText* cells,
                                                       int32_t sheetIndex) const
{
    auto it = positions_.find(id);
    // An unknown id yields an empty name and id -1, which GetText turns into #REF!.
    if (it == positions_.end())
        return {u"", -1};
    return {ColumnName(it->second, cells, sheetIndex), id};
}

int32_t TTableDefinition::GetColumnSheetColumn(int32_t id) const
{
    auto it = positions_.find(id);
    // With the table starting at sheet column 3, the column at position 2 lies at sheet column 5;
    // -1 means the id is unknown.
    return it == positions_.end() ? -1 : Range.Left + it->second;
}

// Compares against the names as shown, header cells included, ignoring case. The first match wins,
// and no match gives id -1.
TTableColumnDefinition TTableDefinition::FindColumnByName(std::u16string_view name, const ITableCellText* cells,
                                                          int32_t sheetIndex) const
{
    for (int32_t i = 0; i < GetColumnCount(); ++i) {
        std::u16string shown = ColumnName(i, cells, sheetIndex);
        if (SameTextIgnoreCase(shown, name))
            return {std::move(shown), columns_[static_cast<size_t>(i)].Id};
    }
    return {u"", -1};
}

bool operator==(const TTableDefinition& a, const TTableDefinition& b)
{
    // Names are compared exactly, case included. positions_ is left out because AddColumn derives
    // it from columns_.
    return a.Name == b.Name && a.Range.Left == b.Range.Left && a.Range.Top == b.Range.Top &&
           a.Range.Right == b.Range.Right && a.Range.Bottom == b.Range.Bottom && a.Comment == b.Comment &&
           a.Style == b.Style && a.HasHeaderRow == b.HasHeaderRow && a.HasTotalsRow == b.HasTotalsRow &&
           a.HasAutoFilter == b.HasAutoFilter && a.columns_ == b.columns_;
}

// --- The token --------------------------------------------------------------------

namespace {

// Tables of other books are not at hand: only the own book's are looked up.
bool OwnBook(const ITableLookup* tables, int32_t externSheet)
{
    return externSheet < 0 || (tables && tables->IsOwnBookExternSheet(externSheet));
}

} // namespace

TStructRefToken::TStructRefToken(const ITableLookup* tables, bool fileLoad, int32_t position,
                                 std::u16string_view formula, std::u16string_view bracketText,
                                 std::u16string tableName, int32_t externSheet, const ITableCellText* cells)
    : ExternSheet(externSheet), TableName(std::move(tableName))
{
    // A token loaded from a file keeps these -1 ids until its arguments are parsed later.
    Args.FirstColumnId = Args.LastColumnId = -1;
    if (fileLoad)
        return;
    const bool ownBook = OwnBook(tables, externSheet);
    const TTableDefinition* table = ownBook && tables ? tables->GetTable(TableName) : nullptr;
    // A table of the own book must exist. For another book the text is still parsed, but without a
    // table, so the column names are kept and the ids stay -1.
    if (!table && ownBook)
        RaiseZuraVezError(ZvErr::TableNotFoundAt, {TableName, position, formula});
    ParseArguments(bracketText, table, cells, table ? tables->GetTableSheetIndex(TableName) : -1);
}

void TStructRefToken::RenameTable(std::u16string_view oldName, std::u16string_view newName)
{
    if (SameTextIgnoreCase(TableName, oldName))
        TableName = newName;
}

// Spacing and ImplicitTable don't count, so two tokens can be the same and still print
// differently. Table names ignore case, while column names must match exactly.
bool TStructRefToken::SameToken(const TBaseParsedToken* other) const
{
    const auto* o = dynamic_cast<const TStructRefToken*>(other);
    return o && o->ExternSheet == ExternSheet && SameTextIgnoreCase(o->TableName, TableName) &&
           o->Args.Items == Args.Items && o->Args.FirstColumnId == Args.FirstColumnId &&
           o->Args.LastColumnId == Args.LastColumnId && o->Args.FirstColumnName == Args.FirstColumnName &&
           o->Args.LastColumnName == Args.LastColumnName;
}

// For [#Totals],[Qty]:[Price] the first element sets the Totals flag, Qty sets both the first and
// last id, and the colon makes Price replace only the last id. Args is reset first, so parsing
// again doesn't pile up flags.
void TStructRefToken::ParseArguments(std::u16string_view text, const TTableDefinition* table,
                                     const ITableCellText* cells, int32_t sheetIndex)
{
    Args = TStructRefArgs{};
    if (table && table->GetColumnCount() > 0) {
        // Without a named column the reference spans the full width of the table, so empty text or
        // a lone item keeps these ids.
        Args.FirstColumnId = table->GetColumn(0).Id;
        Args.LastColumnId = table->GetColumn(table->GetColumnCount() - 1).Id;
    } else {
        Args.FirstColumnId = Args.LastColumnId = -1;
    }
    if (text.empty())
        return;
    const std::u16string refText = TableName + u"[" + std::u16string(text) + u"]";
    auto unexpected = [&](char16_t c, size_t i) {
        // Gives the zero-based place in refText: for table T1 and i = 0 it is 3, just past "T1[".
        RaiseZuraVezError(ZvErr::UnexpectedCharacter, {c, static_cast<int64_t>(TableName.size() + i + 1), refText});
    };
    bool second = false;
    auto element = [&](const std::u16string& e) {
        static const std::pair<const char16_t*, uint8_t> items[] = {{u"#All", structref::All},
                                                                   {u"#Data", structref::Data},
                                                                   {u"#Headers", structref::Headers},
                                                                   {u"#This Row", structref::ThisRow},
                                                                   {u"#Totals", structref::Totals}};
        for (const auto& [name, bit] : items)
            if (SameAscii(e, name)) {
                // Items add up as bits and leave the column ids untouched.
                Args.Items |= bit;
                return;
            }
        int32_t id = -1;
        if (table) {
            id = table->FindColumnByName(e, cells, sheetIndex).Id;
            if (id < 0)
                RaiseZuraVezError(ZvErr::TableColumnNotFound, {e, refText});
        }
        if (!second) {
            Args.FirstColumnId = id;
            Args.FirstColumnName = e;
        } else {
            Args.LastColumnName = e;
        }
        // A single column is its own range end. LastColumnName stays empty then, which is how
        // GetText tells it from a range.
        Args.LastColumnId = id;
    };

    size_t i = 0;
    while (i < text.size() && IsWhite(text[i]))
        ++i;
    if (i > 0)
        Args.SpacesInside = true;
    if (i >= text.size())
        return;
    if (IsWhite(text.back()))
        Args.SpacesInside = true;
    bool list = false;
    // @ stands for the current row and may be followed by nothing, by a bare name as in @Qty, or
    // by a bracketed list as in @[Qty].
    if (text[i] == u'@') {
        Args.Items |= structref::ThisRow;
        ++i;
        while (i < text.size() && IsWhite(text[i]))
            ++i;
        list = i < text.size() && text[i] == u'[';
        if (!list && i >= text.size())
            return;
    } else {
        list = text[i] == u'[';
    }
    if (!list) {
        // Without inner brackets the whole rest is one item or column name, so a comma or colon in
        // it does not separate anything.
        element(Unescape(text.substr(i)));
        return;
    }
    // afterElement makes elements and separators take turns, and rangeSeen allows only one colon.
    bool afterElement = false, rangeSeen = false;
    while (i < text.size()) {
        const char16_t c = text[i];
        if (IsWhite(c)) {
            ++i;
            continue;
        }
        if (c == u',') {
            if (!afterElement)
                unexpected(c, i);
            if (i + 1 < text.size() && IsWhite(text[i + 1]))
                Args.SpaceAfterComma = true;
            afterElement = false;
            ++i;
        } else if (c == u':') {
            if (!afterElement || rangeSeen)
                unexpected(c, i);
            rangeSeen = second = true;
            afterElement = false;
            ++i;
        } else if (c == u'[') {
            if (afterElement)
                unexpected(c, i);
            std::u16string e;
            size_t j = i + 1;
            for (;; ++j) {
                if (j >= text.size())
                    RaiseZuraVezError(ZvErr::MissingClosingBracket, {refText});
                // An escaped character is taken before the test for the closing bracket, so [a']b]
                // reads as the single name a]b.
                if (text[j] == u'\'' && j + 1 < text.size()) {
                    e.push_back(text[++j]);
                    continue;
                }
                if (text[j] == u']')
                    break;
                e.push_back(text[j]);
            }
            element(e);
            afterElement = true;
            i = j + 1;
        } else {
            unexpected(c, i);
        }
    }
}

void TStructRefToken::ResolvePending(const ITableLookup* tables, std::u16string_view bracketText, int32_t sheetIndex,
                                     int32_t row, int32_t col)
{
    // ImplicitTable stays set, so a later call finds the table from the cell again and GetText
    // leaves the name out. A name that was written out is kept.
    if ((TableName.empty() || ImplicitTable) && tables) {
        TableName = tables->GetTableNameAtCell(sheetIndex, row, col);
        ImplicitTable = true;
    }
    // Unlike the constructor, a table that is not found raises nothing here; names are kept with
    // ids of -1.
    const TTableDefinition* table = tables && OwnBook(tables, ExternSheet) ? tables->GetTable(TableName) : nullptr;
    ParseArguments(bracketText, table);
}

// The current row with column Qty of table Sales gives Sales[[#This Row],[Qty]] in full form and
// Sales[@[Qty]] in short form. Items come out in a fixed order, whatever order they were typed in.
std::u16string TStructRefToken::GetText(bool fullForm, const ITableLookup* tables, const ITableCellText* cells) const
{
    const TTableDefinition* table = tables && OwnBook(tables, ExternSheet) ? tables->GetTable(TableName) : nullptr;
    const int32_t sheetIndex = table && cells ? tables->GetTableSheetIndex(TableName) : -1;
    struct TPart {
        std::u16string Text;
        bool Column, RangeEnd, At;
    };
    std::vector<TPart> parts;
    if (Args.Items & structref::All)
        parts.push_back({u"#All", false, false, false});
    if (Args.Items & structref::Headers)
        parts.push_back({u"#Headers", false, false, false});
    if (Args.Items & structref::Data)
        parts.push_back({u"#Data", false, false, false});
    if (Args.Items & structref::Totals)
        parts.push_back({u"#Totals", false, false, false});
    if (Args.Items & structref::ThisRow)
        parts.push_back({fullForm ? u"#This Row" : u"@", false, false, !fullForm});
    if (!Args.FirstColumnName.empty()) {
        std::u16string first = Args.FirstColumnName, last = Args.LastColumnName;
        // Ids take precedence over the names stored at parsing; those are used only when there is
        // no table or id.
        if (table && Args.FirstColumnId >= 0) {
            first = table->GetColumnById(Args.FirstColumnId, cells, sheetIndex).Name;
            if (!last.empty())
                last = table->GetColumnById(Args.LastColumnId, cells, sheetIndex).Name;
            if (first.empty() || (!Args.LastColumnName.empty() && last.empty()))
                return u"#REF!";
        }
        parts.push_back({EscapeColumn(first, fullForm), true, false, false});
        if (!Args.LastColumnName.empty())
            parts.push_back({EscapeColumn(last, fullForm), true, true, false});
    }
    std::u16string body;
    for (size_t i = 0; i < parts.size(); ++i) {
        const TPart& p = parts[i];
        if (i == 0) {
            // Outer white space in a lone name needs inner brackets, since the parser skips
            // leading spaces outside them.
            const bool white = !p.Text.empty() && (IsWhite(p.Text.front()) || IsWhite(p.Text.back()));
            body = white ? u"[" + p.Text + u"]" : p.Text;
            continue;
        }
        // The first part gets its brackets only once a second part follows. A leading [ can only
        // come from the wrapping above, as EscapeColumn puts an apostrophe before a bracket in a
        // name.
        if (i == 1 && !parts[0].At && body.front() != u'[')
            body = u"[" + body + u"]";
        if (p.RangeEnd)
            body += u':';
        else if (!(i == 1 && parts[0].At))
            body += Args.SpaceAfterComma ? u", " : u",";
        body += u"[" + p.Text + u"]";
    }
    // No parts at all also counts as blank, so a whole-table reference prints as Name[] without
    // inner spaces.
    bool blank = true;
    for (char16_t c : body)
        blank = blank && IsWhite(c);
    const std::u16string name = ImplicitTable ? std::u16string() : TableName;
    if (blank)
        return name + u"[]";
    if (Args.SpacesInside)
        body = u" " + body + u" ";
    return name + u"[" + body + u"]";
}

void ResolvePendingStructRefs(const TPendingStructRefList& list, const ITableLookup* tables)
{
    for (const TPendingStructRef& p : list)
        p.Token->ResolvePending(tables, p.BracketText, p.SheetIndex, p.Row, p.Col);
}

} // namespace zv
