/*
 * Converts between the XML text of a workbook's data connections and the connection objects of the
 * model, in both directions. Reading goes top down: the root loop hands each connection element to
 * a function that takes its attributes first and then passes each known child to a reader of its
 * own. Writing mirrors this through a small text builder that tracks the open elements. The two
 * halves share no tables: the defaults that the writer leaves out and the order of the enumeration
 * names are spelled out in both, so a change on one side needs the same change on the other.
 */
#include "openxml/XlsxConnections.h"

#include <charconv>
#include <string>
#include <vector>

#include "core/ZuraVezException.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XmlChildren.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/Utf.h"

namespace zv {

namespace {

// The position of the attribute's value in the names, or the default.
int32_t EnumAttribute(TOpenXmlReader& reader, std::u16string_view name, std::initializer_list<std::u16string_view> names,
                      int32_t defaultValue)
{
    // The match is exact and case-sensitive, so "mdy" would not find "MDY". Text that is in no
    // position of the list gives the default instead of an error.
    const std::u16string_view value = reader.GetAttribute(name);
    int32_t i = 0;
    for (std::u16string_view n : names) {
        if (n == value)
            return i;
        ++i;
    }
    return defaultValue;
}

// Copies the attribute into a string of its own, so the model does not depend on the reader's text
// once the reader moves on.
std::u16string Text(TOpenXmlReader& reader, std::u16string_view name) { return std::u16string(reader.GetAttribute(name)); }

// Takes the attributes while the reader stands on the element, then skips it. The skip has to come
// last: afterwards the reader is past the element and its attributes are gone. A missing
// commandType counts as 2, the same value the writer leaves out.
std::unique_ptr<TDataConnectionDbProperties> ReadDbPr(TOpenXmlReader& reader)
{
    auto db = std::make_unique<TDataConnectionDbProperties>();
    db->Connection = Text(reader, u"connection");
    db->Command = Text(reader, u"command");
    db->ServerCommand = Text(reader, u"serverCommand");
    db->CommandType = reader.GetAttributeAsInt(u"commandType", 2);
    reader.SkipElement();
    return db;
}

// Here an absent flag does not always mean false: localRefresh and the four server formatting
// flags default to true, so an element without attributes still turns them on. The writer passes
// the same defaults, and writes for instance localRefresh only as "0".
std::unique_ptr<TDataConnectionOlapProperties> ReadOlapPr(TOpenXmlReader& reader)
{
    auto olap = std::make_unique<TDataConnectionOlapProperties>();
    olap->Local = reader.GetAttributeAsBool(u"local", false);
    olap->LocalConnection = Text(reader, u"localConnection");
    olap->LocalRefresh = reader.GetAttributeAsBool(u"localRefresh", true);
    olap->SendLocale = reader.GetAttributeAsBool(u"sendLocale", false);
    olap->RowDrillCount = reader.GetAttributeAsInt(u"rowDrillCount", 0);
    olap->ServerFill = reader.GetAttributeAsBool(u"serverFill", true);
    olap->ServerNumberFormat = reader.GetAttributeAsBool(u"serverNumberFormat", true);
    olap->ServerFont = reader.GetAttributeAsBool(u"serverFont", true);
    olap->ServerFontColor = reader.GetAttributeAsBool(u"serverFontColor", true);
    reader.SkipElement();
    return olap;
}

void ReadWebTables(TOpenXmlReader& reader, TDataConnectionTables& tables)
{
    // Appends the table references in file order. An "x" child carries an index in its v attribute
    // and an "s" child a name in the same attribute; a child of another name adds nothing to the
    // list.
    ForEachNamedChild(reader, [&](std::u16string_view name) {
        // "m" is a table reference left empty.
        const bool byIndex = name == u"x", byName = name == u"s", missing = name == u"m";
        auto table = std::make_unique<TDataConnectionTable>();
        if (byIndex)
            table->SetIndex(std::optional<int32_t>(reader.GetAttributeAsInt(u"v", 0)));
        else if (byName)
            table->Name = Text(reader, u"v");
        // The "m" entry is added although nothing was set on it, which keeps its place in the
        // list; WriteWebPr recognises it by having neither an index nor a name.
        if (byIndex || byName || missing)
            tables.Add(std::move(table));
        // Runs for every child, known or not, since reading attributes does not move the reader
        // forward.
        reader.SkipElement();
    });
}

std::unique_ptr<TDataConnectionWebQueryProperties> ReadWebPr(TOpenXmlReader& reader)
{
    auto web = std::make_unique<TDataConnectionWebQueryProperties>();
    web->Xml = reader.GetAttributeAsBool(u"xml", false);
    web->SourceData = reader.GetAttributeAsBool(u"sourceData", false);
    web->ParsePre = reader.GetAttributeAsBool(u"parsePre", false);
    web->Consecutive = reader.GetAttributeAsBool(u"consecutive", false);
    web->FirstRow = reader.GetAttributeAsBool(u"firstRow", false);
    web->Xl97 = reader.GetAttributeAsBool(u"xl97", false);
    web->TextDates = reader.GetAttributeAsBool(u"textDates", false);
    web->Xl2000 = reader.GetAttributeAsBool(u"xl2000", false);
    web->Url = Text(reader, u"url");
    web->Post = Text(reader, u"post");
    web->HtmlTables = reader.GetAttributeAsBool(u"htmlTables", false);
    // The position in the name list is cast straight to the enumeration: "rtf" is at position 1
    // and becomes the enumerator with value 1. The list must therefore follow the numbering of
    // THtmlFormat.
    web->HtmlFormat = static_cast<THtmlFormat>(EnumAttribute(reader, u"htmlFormat", {u"none", u"rtf", u"all"}, 0));
    web->EditPage = Text(reader, u"editPage");
    // Must follow the attribute reads above, because walking the children moves the reader off the
    // webPr start tag. Each branch has to consume its child; ReadWebTables does so through its own
    // walk.
    ForEachNamedChild(reader, [&](std::u16string_view name) {
        if (name == u"tables")
            ReadWebTables(reader, web->Tables);
        else
            reader.SkipElement();
    });
    return web;
}

std::unique_ptr<TDataConnectionTextImportProperties> ReadTextPr(TOpenXmlReader& reader)
{
    auto text = std::make_unique<TDataConnectionTextImportProperties>();
    text->Prompt = reader.GetAttributeAsBool(u"prompt", true);
    // An absent or unknown fileType gives position 1, "win", and not the first name.
    text->FileType = static_cast<TTextFileType>(
        EnumAttribute(reader, u"fileType", {u"mac", u"win", u"dos", u"lin", u"other"}, 1));
    text->CharacterSet = Text(reader, u"characterSet");
    text->FirstRow = reader.GetAttributeAsInt(u"firstRow", 1);
    text->SourceFile = Text(reader, u"sourceFile");
    text->Delimited = reader.GetAttributeAsBool(u"delimited", true);
    // HasAttribute tells a missing separator from one given as empty text. Missing means "." here
    // and "," for thousands, while an empty attribute stays empty; the writer keeps the difference
    // by writing every value other than these two, the empty one included.
    text->Decimal = reader.HasAttribute(u"decimal") ? Text(reader, u"decimal") : u".";
    text->Thousands = reader.HasAttribute(u"thousands") ? Text(reader, u"thousands") : u",";
    text->Tab = reader.GetAttributeAsBool(u"tab", true);
    text->Space = reader.GetAttributeAsBool(u"space", false);
    text->Comma = reader.GetAttributeAsBool(u"comma", false);
    text->Semicolon = reader.GetAttributeAsBool(u"semicolon", false);
    text->Consecutive = reader.GetAttributeAsBool(u"consecutive", false);
    text->Qualifier = static_cast<TTextQualifier>(
        EnumAttribute(reader, u"qualifier", {u"doubleQuote", u"singleQuote", u"none"}, 0));
    text->Delimiter = Text(reader, u"delimiter");
    ForEachNamedChild(reader, [&](std::u16string_view name) {
        if (name != u"textFields") {
            reader.SkipElement();
            return;
        }
        // A second walk inside the first: the outer one finds textFields, this one its fields. It
        // consumes the whole textFields element, which is why the outer callback does not skip
        // after it.
        ForEachNamedChild(reader, [&](std::u16string_view child) {
            if (child == u"textField") {
                auto field = std::make_unique<TDataConnectionTextField>();
                field->Position = reader.GetAttributeAsInt(u"position", 0);
                field->Type = EnumAttribute(reader, u"type",
                                            {u"general", u"text", u"MDY", u"DMY", u"YMD", u"MYD", u"DYM", u"YDM",
                                             u"skip", u"EMD"},
                                            0);
                text->TextFields.Add(std::move(field));
            }
            reader.SkipElement();
        });
    });
    return text;
}

// Attributes that hold the parameter's value are all read regardless of parameterType, so a file
// that gives several of them keeps several.
std::unique_ptr<TDataConnectionParameters> ReadParameters(TOpenXmlReader& reader)
{
    auto parameters = std::make_unique<TDataConnectionParameters>();
    ForEachNamedChild(reader, [&](std::u16string_view name) {
        if (name == u"parameter") {
            auto p = std::make_unique<TDataConnectionParameter>();
            p->Name = Text(reader, u"name");
            p->SqlType = reader.GetAttributeAsInt(u"sqlType", 0);
            p->ParameterType = EnumAttribute(reader, u"parameterType", {u"prompt", u"value", u"cell"}, 0);
            p->RefreshOnChange = reader.GetAttributeAsBool(u"refreshOnChange", false);
            p->Prompt = Text(reader, u"prompt");
            // The typed values are set only when their attribute is there. That way a parameter
            // with the value false or 0 differs from one with no value, and the writer can test
            // for presence and still write "0".
            if (reader.HasAttribute(u"boolean"))
                p->Boolean = reader.GetAttributeAsBool(u"boolean", false);
            if (reader.HasAttribute(u"double"))
                p->Double = reader.GetAttributeAsDouble(u"double", 0);
            if (reader.HasAttribute(u"integer"))
                p->Integer = reader.GetAttributeAsInt(u"integer", 0);
            p->String = Text(reader, u"string");
            p->Cell = Text(reader, u"cell");
            parameters->Add(std::move(p));
        }
        reader.SkipElement();
    });
    return parameters;
}

// Reads one connection element and leaves the reader past it. Attributes come first, then the
// children, each of which becomes a part object owned by the connection. Children of other names,
// such as an extLst, are skipped and so do not come back when the connection is written.
std::unique_ptr<TDataConnection> ReadConnection(TOpenXmlReader& reader)
{
    auto c = std::make_unique<TDataConnection>();
    // Read as a 64-bit number, because the schema's unsigned 32-bit ids can exceed the int32_t
    // range.
    c->Id = reader.GetAttributeAsInt64(u"id", 0);
    c->SourceFile = Text(reader, u"sourceFile");
    c->ConnectionFile = Text(reader, u"odcFile");
    c->KeepAlive = reader.GetAttributeAsBool(u"keepAlive", false);
    c->Interval = reader.GetAttributeAsInt64(u"interval", 0);
    c->Name = Text(reader, u"name");
    c->Description = Text(reader, u"description");
    c->Type = reader.GetAttributeAsInt(u"type", 0);
    c->ReconnectionMethod = reader.GetAttributeAsInt(u"reconnectionMethod", 1);
    c->RefreshedVersion = static_cast<uint8_t>(reader.GetAttributeAsInt(u"refreshedVersion", 0));
    c->MinRefreshableVersion = static_cast<uint8_t>(reader.GetAttributeAsInt(u"minRefreshableVersion", 0));
    c->SavePassword = reader.GetAttributeAsBool(u"savePassword", false);
    c->New = reader.GetAttributeAsBool(u"new", false);
    c->Deleted = reader.GetAttributeAsBool(u"deleted", false);
    c->OnlyUseConnectionFile = reader.GetAttributeAsBool(u"onlyUseConnectionFile", false);
    c->Background = reader.GetAttributeAsBool(u"background", false);
    c->RefreshOnLoad = reader.GetAttributeAsBool(u"refreshOnLoad", false);
    c->SaveData = reader.GetAttributeAsBool(u"saveData", false);
    c->Credentials = static_cast<TConnectionCredentials>(
        EnumAttribute(reader, u"credentials", {u"integrated", u"none", u"stored", u"prompt"}, 0));
    c->SingleSignOnId = Text(reader, u"singleSignOnId");
    ForEachNamedChild(reader, [&](std::u16string_view name) {
        if (name == u"dbPr")
            c->SetDbProperties(ReadDbPr(reader));
        else if (name == u"olapPr")
            c->SetOlapProperties(ReadOlapPr(reader));
        else if (name == u"webPr")
            c->SetWebQueryProperties(ReadWebPr(reader));
        else if (name == u"textPr")
            c->SetTextImportProperties(ReadTextPr(reader));
        else if (name == u"parameters")
            c->SetParameters(ReadParameters(reader));
        else
            reader.SkipElement();
    });
    return c;
}

} // namespace

namespace {

constexpr std::u16string_view kSpreadsheetNs = u"http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Builds one element at a time: attributes go on the open tag until a child
// or the end closes it.
class TXmlText {
public:
    // Closing the parent's start tag first is what allows a child to follow its attributes. The
    // name is copied to the stack, as Close needs it later for the end tag.
    void Open(std::u16string_view name)
    {
        CloseTag();
        text_ += u'<';
        text_ += name;
        open_ = true;
        stack_.emplace_back(name);
    }
    // Valid only between Open and the next Open or Close, while the start tag still accepts
    // attributes; nothing checks this. The value is escaped here, so callers pass plain text.
    void Text(std::u16string_view name, std::u16string_view value)
    {
        text_ += u' ';
        text_ += name;
        text_ += u"=\"";
        for (const char16_t c : value) {
            switch (c) {
            case u'&': text_ += u"&amp;"; break;
            case u'<': text_ += u"&lt;"; break;
            case u'>': text_ += u"&gt;"; break;
            case u'"': text_ += u"&quot;"; break;
            // Line breaks and tabs go out as character references because an XML parser turns raw
            // ones in an attribute value into spaces, which would flatten a multi-line command.
            case u'\n': text_ += u"&#10;"; break;
            case u'\r': text_ += u"&#13;"; break;
            case u'\t': text_ += u"&#9;"; break;
            default: text_ += c; break;
            }
        }
        text_ += u'"';
    }
    // For attributes where empty and absent mean the same to the reader.
    void TextIf(std::u16string_view name, std::u16string_view value)
    {
        if (!value.empty())
            Text(name, value);
    }
    // Writes nothing when the value equals the default, so the default given must be the one the
    // reader assumes for a missing attribute. Callers pass -1 for attributes they want written
    // even when 0.
    void Number(std::u16string_view name, int64_t value, int64_t defaultValue)
    {
        if (value != defaultValue)
            Text(name, Utf8ToUtf16(std::to_string(value)));
    }
    void Flag(std::u16string_view name, bool value, bool defaultValue)
    {
        if (value != defaultValue)
            Text(name, value ? u"1" : u"0");
    }
    // The reverse of EnumAttribute: for fileType, value 2 gives "dos" and the default 1 gives no
    // attribute. A value outside the list is left out too, and then reads back as the default.
    void Choice(std::u16string_view name, int32_t value, std::initializer_list<std::u16string_view> names,
                int32_t defaultValue)
    {
        if (value != defaultValue && value >= 0 && static_cast<size_t>(value) < names.size())
            Text(name, names.begin()[value]);
    }
    // Ends the innermost element, and needs a matching Open before it since the stack must not be
    // empty. With the start tag still open there was no child, and the short empty form is used;
    // otherwise the name on the stack gives the end tag. Opening a, then b, and closing twice
    // makes b an empty element and a one with an end tag.
    void Close()
    {
        if (open_) {
            text_ += u"/>";
            open_ = false;
        } else {
            text_ += u"</" + stack_.back() + u'>';
        }
        stack_.pop_back();
    }
    // Moves the text out, so the builder is finished after this call; call it once every element
    // has been closed.
    std::u16string Take() { return std::move(text_); }

private:
    void CloseTag()
    {
        if (open_)
            text_ += u'>';
        open_ = false;
    }
    std::u16string text_;
    // Names of the elements not yet ended, the innermost last.
    std::vector<std::u16string> stack_;
    // True while the last start tag still lacks its closing bracket. Only the innermost element
    // can be in this state, so one flag serves the whole stack.
    bool open_ = false;
};

std::u16string DoubleText(double value)
{
    char buffer[32];
    // Gives the shortest text that reads back as the same double, such as 0.1, and uses a decimal
    // point whatever the locale. The buffer gets no terminating zero, hence the string is built
    // from the two ends.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? Utf8ToUtf16(std::string(buffer, end)) : u"0";
}

void WriteWebPr(TXmlText& x, const TDataConnectionWebQueryProperties& web)
{
    x.Open(u"webPr");
    x.Flag(u"xml", web.Xml, false);
    x.Flag(u"sourceData", web.SourceData, false);
    x.Flag(u"parsePre", web.ParsePre, false);
    x.Flag(u"consecutive", web.Consecutive, false);
    x.Flag(u"firstRow", web.FirstRow, false);
    x.Flag(u"xl97", web.Xl97, false);
    x.Flag(u"textDates", web.TextDates, false);
    x.Flag(u"xl2000", web.Xl2000, false);
    x.TextIf(u"url", web.Url);
    x.TextIf(u"post", web.Post);
    x.Flag(u"htmlTables", web.HtmlTables, false);
    x.Choice(u"htmlFormat", static_cast<int32_t>(web.HtmlFormat), {u"none", u"rtf", u"all"}, 0);
    x.TextIf(u"editPage", web.EditPage);
    if (web.Tables.Count() > 0) {
        x.Open(u"tables");
        // The count is at least 1 here, so the default of -1 never suppresses the attribute.
        x.Number(u"count", web.Tables.Count(), -1);
        for (int32_t i = 0; i < web.Tables.Count(); ++i) {
            const TDataConnectionTable& t = web.Tables.GetItem(i);
            // The order of the tests decides: an index wins over a name, and a table with neither
            // becomes "m". The index is optional, so this asks whether one is set, and index 0
            // still goes out as "x".
            if (t.GetIndex()) {
                x.Open(u"x");
                x.Number(u"v", *t.GetIndex(), -1);
            } else if (!t.Name.empty()) {
                x.Open(u"s");
                x.Text(u"v", t.Name);
            } else {
                x.Open(u"m");
            }
            x.Close();
        }
        x.Close();
    }
    x.Close();
}

void WriteTextPr(TXmlText& x, const TDataConnectionTextImportProperties& text)
{
    x.Open(u"textPr");
    x.Flag(u"prompt", text.Prompt, true);
    x.Choice(u"fileType", static_cast<int32_t>(text.FileType), {u"mac", u"win", u"dos", u"lin", u"other"}, 1);
    x.TextIf(u"characterSet", text.CharacterSet);
    x.Number(u"firstRow", text.FirstRow, 1);
    x.TextIf(u"sourceFile", text.SourceFile);
    x.Flag(u"delimited", text.Delimited, true);
    // Compared with the default instead of tested for emptiness: an empty separator has to be
    // written, or it would read back as ".".
    if (text.Decimal != u".")
        x.Text(u"decimal", text.Decimal);
    if (text.Thousands != u",")
        x.Text(u"thousands", text.Thousands);
    x.Flag(u"tab", text.Tab, true);
    x.Flag(u"space", text.Space, false);
    x.Flag(u"comma", text.Comma, false);
    x.Flag(u"semicolon", text.Semicolon, false);
    x.Flag(u"consecutive", text.Consecutive, false);
    x.Choice(u"qualifier", static_cast<int32_t>(text.Qualifier), {u"doubleQuote", u"singleQuote", u"none"}, 0);
    x.TextIf(u"delimiter", text.Delimiter);
    if (text.TextFields.Count() > 0) {
        x.Open(u"textFields");
        x.Number(u"count", text.TextFields.Count(), -1);
        for (int32_t i = 0; i < text.TextFields.Count(); ++i) {
            const TDataConnectionTextField& f = text.TextFields.GetItem(i);
            x.Open(u"textField");
            x.Choice(u"type", f.Type,
                     {u"general", u"text", u"MDY", u"DMY", u"YMD", u"MYD", u"DYM", u"YDM", u"skip", u"EMD"}, 0);
            x.Number(u"position", f.Position, 0);
            x.Close();
        }
        x.Close();
    }
    x.Close();
}

void WriteParameters(TXmlText& x, const TDataConnectionParameters& parameters)
{
    x.Open(u"parameters");
    // An existing but empty parameter list is written with a count of 0, since the connection
    // distinguishes it from having no list.
    x.Number(u"count", parameters.Count(), -1);
    for (int32_t i = 0; i < parameters.Count(); ++i) {
        const TDataConnectionParameter& p = parameters.GetItem(i);
        x.Open(u"parameter");
        x.TextIf(u"name", p.Name);
        x.Number(u"sqlType", p.SqlType, 0);
        x.Choice(u"parameterType", p.ParameterType, {u"prompt", u"value", u"cell"}, 0);
        x.Flag(u"refreshOnChange", p.RefreshOnChange, false);
        x.TextIf(u"prompt", p.Prompt);
        if (p.Boolean)
            x.Text(u"boolean", *p.Boolean ? u"1" : u"0");
        if (p.Double)
            x.Text(u"double", DoubleText(*p.Double));
        if (p.Integer)
            x.Text(u"integer", Utf8ToUtf16(std::to_string(*p.Integer)));
        x.TextIf(u"string", p.String);
        x.TextIf(u"cell", p.Cell);
        x.Close();
    }
    x.Close();
}

// Writes one connection with its parts. Attributes must all precede the first part, because
// opening a child ends the start tag. The parts follow in the sequence the spreadsheet schema
// prescribes: dbPr, olapPr, webPr, textPr, parameters.
void WriteConnection(TXmlText& x, const TDataConnection& c)
{
    x.Open(u"connection");
    x.Number(u"id", c.Id, -1);
    x.TextIf(u"sourceFile", c.SourceFile);
    x.TextIf(u"odcFile", c.ConnectionFile);
    x.Flag(u"keepAlive", c.KeepAlive, false);
    x.Number(u"interval", c.Interval, 0);
    x.TextIf(u"name", c.Name);
    x.TextIf(u"description", c.Description);
    // Written for type 0 as well, unlike most numbers here, because the default passed is -1.
    x.Number(u"type", c.Type, -1);
    x.Number(u"reconnectionMethod", c.ReconnectionMethod, 1);
    x.Number(u"refreshedVersion", c.RefreshedVersion, -1);
    x.Number(u"minRefreshableVersion", c.MinRefreshableVersion, 0);
    x.Flag(u"savePassword", c.SavePassword, false);
    x.Flag(u"new", c.New, false);
    x.Flag(u"deleted", c.Deleted, false);
    x.Flag(u"onlyUseConnectionFile", c.OnlyUseConnectionFile, false);
    x.Flag(u"background", c.Background, false);
    x.Flag(u"refreshOnLoad", c.RefreshOnLoad, false);
    x.Flag(u"saveData", c.SaveData, false);
    x.Choice(u"credentials", static_cast<int32_t>(c.Credentials), {u"integrated", u"none", u"stored", u"prompt"}, 0);
    x.TextIf(u"singleSignOnId", c.SingleSignOnId);
    // A null part means the connection has none, and no element is written. The connection string
    // is written even when empty, while the other texts of dbPr are dropped.
    if (const TDataConnectionDbProperties* db = c.DbProperties()) {
        x.Open(u"dbPr");
        x.Text(u"connection", db->Connection);
        x.TextIf(u"command", db->Command);
        x.TextIf(u"serverCommand", db->ServerCommand);
        x.Number(u"commandType", db->CommandType, 2);
        x.Close();
    }
    if (const TDataConnectionOlapProperties* olap = c.OlapProperties()) {
        x.Open(u"olapPr");
        x.Flag(u"local", olap->Local, false);
        x.TextIf(u"localConnection", olap->LocalConnection);
        x.Flag(u"localRefresh", olap->LocalRefresh, true);
        x.Flag(u"sendLocale", olap->SendLocale, false);
        x.Number(u"rowDrillCount", olap->RowDrillCount, 0);
        x.Flag(u"serverFill", olap->ServerFill, true);
        x.Flag(u"serverNumberFormat", olap->ServerNumberFormat, true);
        x.Flag(u"serverFont", olap->ServerFont, true);
        x.Flag(u"serverFontColor", olap->ServerFontColor, true);
        x.Close();
    }
    if (const TDataConnectionWebQueryProperties* web = c.WebQueryProperties())
        WriteWebPr(x, *web);
    if (const TDataConnectionTextImportProperties* text = c.TextImportProperties())
        WriteTextPr(x, *text);
    if (const TDataConnectionParameters* parameters = c.Parameters())
        WriteParameters(x, *parameters);
    x.Close();
}

} // namespace

// Returns the part's text without an XML declaration. No connections give an empty string rather
// than an empty root element, which ReadDataConnections turns back into an empty collection.
std::u16string WriteDataConnections(const TDataConnections& connections)
{
    if (connections.Count() == 0)
        return {};
    TXmlText x;
    x.Open(u"connections");
    // Declared once as the default namespace on the root; the unprefixed elements inside inherit
    // it.
    x.Text(u"xmlns", kSpreadsheetNs);
    for (int32_t i = 0; i < connections.Count(); ++i)
        WriteConnection(x, connections.GetItem(i));
    x.Close();
    return x.Take();
}

// Always returns a collection, possibly an empty one, unless it throws. An error in any connection
// discards those already read, as the collection is returned only at the end.
IDataConnections ReadDataConnections(std::u16string_view xml)
{
    IDataConnections connections = CreateDataConnections();
    if (xml.empty())
        return connections;
    const std::string utf8 = Utf16ToUtf8(xml);
    // Declared before the reader, so it is destroyed after it and outlives the reader that works
    // on it.
    TMemoryStream stream(std::vector<uint8_t>(utf8.begin(), utf8.end()));
    std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateFromXmlStream(stream, false);
    try {
        // A text without any element, or with a root of another name, counts as having no
        // connections and is not reported as an error. Only the local name is compared, so a
        // prefix on the root makes no difference.
        if (!reader->NextTag() || reader->GetLocalName() != u"connections")
            return connections;
        ForEachNamedChild(*reader, [&](std::u16string_view name) {
            if (name == u"connection")
                connections->Add(ReadConnection(*reader));
            else
                reader->SkipElement();
        });
    } catch (const EConvertError& e) {
        // A number of the part that is no number is a damaged part.
        throw EZuraVezXlsAdapterException(GetXlsMessage(XlsErr::InvalidFile) + u" (" + e.Message() + u")",
                                          XlsErr::InvalidFile);
    }
    return connections;
}

} // namespace zv
