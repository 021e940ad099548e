#include "openxml/XlsxConnections.h"

#include <string>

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
    const std::u16string_view value = reader.GetAttribute(name);
    int32_t i = 0;
    for (std::u16string_view n : names) {
        if (n == value)
            return i;
        ++i;
    }
    return defaultValue;
}

std::u16string Text(TOpenXmlReader& reader, std::u16string_view name) { return std::u16string(reader.GetAttribute(name)); }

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
    ForEachNamedChild(reader, [&](std::u16string_view name) {
        // "m" is a table reference left empty.
        const bool byIndex = name == u"x", byName = name == u"s", missing = name == u"m";
        auto table = std::make_unique<TDataConnectionTable>();
        if (byIndex)
            table->SetIndex(std::optional<int32_t>(reader.GetAttributeAsInt(u"v", 0)));
        else if (byName)
            table->Name = Text(reader, u"v");
        if (byIndex || byName || missing)
            tables.Add(std::move(table));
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
    web->HtmlFormat = static_cast<THtmlFormat>(EnumAttribute(reader, u"htmlFormat", {u"none", u"rtf", u"all"}, 0));
    web->EditPage = Text(reader, u"editPage");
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
    text->FileType = static_cast<TTextFileType>(
        EnumAttribute(reader, u"fileType", {u"mac", u"win", u"dos", u"lin", u"other"}, 1));
    text->CharacterSet = Text(reader, u"characterSet");
    text->FirstRow = reader.GetAttributeAsInt(u"firstRow", 1);
    text->SourceFile = Text(reader, u"sourceFile");
    text->Delimited = reader.GetAttributeAsBool(u"delimited", true);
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

std::unique_ptr<TDataConnection> ReadConnection(TOpenXmlReader& reader)
{
    auto c = std::make_unique<TDataConnection>();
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

IDataConnections ReadDataConnections(std::u16string_view xml)
{
    IDataConnections connections = CreateDataConnections();
    if (xml.empty())
        return connections;
    const std::string utf8 = Utf16ToUtf8(xml);
    TMemoryStream stream(std::vector<uint8_t>(utf8.begin(), utf8.end()));
    std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateFromXmlStream(stream, false);
    try {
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
